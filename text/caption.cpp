/*
 * Types a caption onto the screen character by character, holds it and fades it out.
 * Caption_Create copies the text, makes a surface and a coverage buffer and arms the reveal and
 * cursor counters. Caption_Draw then renders the text once, blends as much of it as is revealed
 * and advances the counters: the end of the reveal arms the fade, and the end of the fade makes
 * the caption inactive.
 */
#include "text/caption.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/mask_ops.h"
#include "gfx/surface.h"
#include "text/glyph_colours.h"
#include "text/glyph_render.h"
#include "text/sjis.h"

CaptionSprite g_TimeCaption;
CaptionSprite g_ChapterCaption;
CaptionSprite g_SpareCaptions[2];

namespace {

constexpr u32 kRevealDelayMs = 1500;
constexpr u32 kMsPerCharacter = 100;
constexpr u32 kCursorPeriodMs = 500;
constexpr u32 kFadePeriodMs = 1000;
constexpr u32 kHoldMs = 2000;
constexpr i32 kMargin = 4;  // the text sits 4 pixels inside its slot

// alpha points into the block that alphaRaw owns, so only alphaRaw is freed. Both become null,
// which makes a repeated call harmless.
void FreeAlpha(CaptionSprite& c) {
  std::free(c.alphaRaw);
  c.alphaRaw = nullptr;
  c.alpha = nullptr;
}

// Starts from a cleared counter, so no progress of an earlier run carries over. Without a delay it
// counts as started at once.
void Arm(ProgressCounter& p, i32 loops, u32 period, u32 delay) {
  p = ProgressCounter{};
  p.loops = loops;
  p.period = period;
  p.delay = delay;
  p.started = delay == 0;
  p.active = 1;
}

u32 TextBytes(const CaptionSprite& c) { return (u32)strnlen(c.text, sizeof c.text - 1); }

}  // namespace

CaptionSprite* Caption_Get(int caption) {
  switch (caption) {
    case CAPTION_TIME:
      return &g_TimeCaption;
    case CAPTION_CHAPTER:
      return &g_ChapterCaption;
    case CAPTION_SPARE_FIRST:
      return &g_SpareCaptions[0];
    case CAPTION_SPARE_FIRST + 1:
      return &g_SpareCaptions[1];
    default:
      return nullptr;
  }
}

void Caption_Create(CaptionSprite* cp, int slot, i32 x, i32 y, const char* text) {
  if (!cp) return;
  CaptionSprite& c = *cp;
  c.active = 1;
  c.needsRender = 1;
  c.x = x;
  c.y = y;
  c.cellWidth = CAPTION_CELL_WIDTH;
  c.glyphHeight = CAPTION_GLYPH_HEIGHT;
  c.colour = CAPTION_COLOUR;
  c.slot = (u32)slot;
  // Our own copy: the caller's text may be a buffer that is gone when it returns.
  std::memset(c.text, 0, sizeof c.text);
  // A null text is treated as an empty one. The copy stops at 79 bytes without splitting a
  // two-byte character, and the zeroed field supplies the NUL.
  const char* src = text ? text : "";
  std::memcpy(c.text, src, (size_t)Text_SjisFitBytes(src, CAPTION_TEXT_SIZE - 1));
  c.fadesOut = 1;
  c.stays = 0;
  c.revealed = 0;
  c.reveal = c.cursor = c.fade = ProgressCounter{};
  const u32 bytes = TextBytes(c);
  // Each byte takes one 15-pixel cell, so a two-byte character is 30 wide. Ten bytes need 10 * 15
  // + 8 = 158 by 38 pixels.
  const i32 w = (i32)bytes * CAPTION_CELL_WIDTH + 2 * kMargin, h = CAPTION_GLYPH_HEIGHT + 2 * kMargin;
  FreeAlpha(c);
  // If the surface can't be made, alpha stays null: Caption_Draw then leaves out the text but
  // still runs the counters.
  if (Gfx_CreateSurface(slot, w, h)) c.alpha = Img_AllocAligned((size_t)w * h, &c.alphaRaw);
  if (bytes == 0) {
    c.fadesOut = 0;
    return;
  }
  // Counted in characters, not bytes: five two-byte characters take 500 ms. The cursor has no
  // delay and blinks while the reveal still waits.
  const u32 period = (u32)Text_SjisCountChars(c.text) * kMsPerCharacter;
  Arm(c.reveal, 0, period, kRevealDelayMs);
  c.reveal.active = period != 0;
  Arm(c.cursor, -1, kCursorPeriodMs, 0);
}

// Draws the state as it stands and advances the counters afterwards, so dt shows its effect in the
// next frame.
int Caption_Draw(CaptionSprite* cp, u32 dt) {
  if (!cp || !cp->active || !cp->text[0]) return 0;
  CaptionSprite& c = *cp;
  const int slot = (int)c.slot;
  i32 sw = 0, sh = 0;
  const bool surface = c.alpha && Gfx_GetSurfaceSize(slot, &sw, &sh);
  if (surface && c.needsRender) {
    Gfx_FillSlot(slot, 0);
    std::memset(c.alpha, 0, (size_t)sw * sh);
    Text_DrawToSurface(slot, CAPTION_COLOUR, kMargin, kMargin, CAPTION_CELL_WIDTH, CAPTION_GLYPH_HEIGHT,
                       Cfg_GetFontFace(0), c.text, c.alpha, nullptr, 0, 0);
    c.needsRender = 0;
  }
  if (surface && c.revealed > 0) {
    // The width covers the left margin, the revealed cells and one pixel more: four bytes give 4 *
    // 15 + 4 + 1 = 65, limited to the surface.
    const i32 w = std::min<i32>((i32)c.revealed * CAPTION_CELL_WIDTH + kMargin + 1, sw);
    MaskSaveRecord rec{};
    // The coverage is scaled for this one blend and restored after it. Otherwise each frame would
    // fade the already faded mask again.
    if (c.fade.active)
      Blt_SaveAndScaleMask(GfxRect{0, 0, sw, sh}, &rec, (i32)((1.0 - Prog_Fraction(&c.fade)) * 255), c.alpha, (u32)sw);
    const GfxPoint at{c.x - kMargin, c.y - kMargin};
    Blt_Blend(GfxSize{w, sh}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, slot, at, at, 0, c.alpha, BLEND_MASK_ALPHA);
    Blt_RestoreMask(&rec);
  }
  if (c.cursor.active && (c.fadesOut || c.reveal.started) &&
      Gfx_CreateSurface(SLOT_EFFECT_BOX, CAPTION_CELL_WIDTH, CAPTION_GLYPH_HEIGHT)) {
    const u32 top = g_TextEdgeColors[CAPTION_COLOUR];  // 0xRRGGBB
    // The fill takes red in the low byte, so red and blue change places: 0x112233 becomes
    // 0x332211.
    Gfx_FillSlot(SLOT_EFFECT_BOX, ((top >> 16) & 0xFF) | (top & 0xFF00) | ((top & 0xFF) << 16));
    const GfxPoint at{c.x + CAPTION_CELL_WIDTH * (i32)c.revealed, c.y};
    Blt_Blend(GfxSize{CAPTION_CELL_WIDTH, CAPTION_GLYPH_HEIGHT}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN,
              SLOT_EFFECT_BOX, at, at, (i32)((1.0 - Prog_Fraction(&c.cursor)) * 255), nullptr, 0);
  }
  // The fade is tested first, so a caption told to fade while still typing stops typing at that
  // point.
  if (c.fade.active) {
    Prog_Advance(&c.fade, dt);
    if (!c.fade.active) c.active = 0;
  } else if (c.reveal.active) {
    const int chars = Text_SjisCountChars(c.text);
    // The fraction picks whole characters, which are turned into a byte length: 0.35 of ten
    // two-byte characters shows three, or 6 bytes.
    c.revealed = (u32)Text_SjisAdvanceChars(c.text, (int)(Prog_Fraction(&c.reveal) * chars));
    Prog_Advance(&c.reveal, dt);
    if (!c.reveal.active) {
      if (c.fadesOut)
        Arm(c.fade, 0, kFadePeriodMs, kHoldMs);
      else
        c.cursor.active = 0;
      // The fraction was read before the advance, so the last characters could still be missing.
      // The end of the reveal shows the full text.
      c.revealed = TextBytes(c);
    }
  }
  Prog_Advance(&c.cursor, dt);
  return 1;
}

int Caption_Draw(int caption, u32 dt) { return Caption_Draw(Caption_Get(caption), dt); }

void Caption_Free(CaptionSprite* cp) {
  if (!cp) return;
  cp->active = 0;
  FreeAlpha(*cp);
  cp->reveal.active = cp->cursor.active = cp->fade.active = 0;
}

void Caption_Free(int caption) { Caption_Free(Caption_Get(caption)); }

// Arms the fade without the 2-second hold. The text already revealed stays as it is and fades from
// there.
void Caption_RestartReveal(CaptionSprite* cp) {
  if (cp) Arm(cp->fade, 0, kFadePeriodMs, 0);
}

void Caption_MarkNeedsRender(CaptionSprite* cp) {
  if (cp && cp->active && cp->text[0]) cp->needsRender = 1;
}

// Overwrites the buffer pointers without freeing them, so a caption in use must go through
// Caption_Destruct first, as in Caption_ResetAll.
void Caption_Construct(CaptionSprite* cp) {
  if (cp) *cp = CaptionSprite{};
}

void Caption_Destruct(CaptionSprite* cp) {
  if (cp) FreeAlpha(*cp);
}

void Caption_ResetAll() {
  for (int i = 0; i < CAPTION_COUNT; ++i) {
    CaptionSprite* c = Caption_Get(i);
    Caption_Destruct(c);
    Caption_Construct(c);
  }
}
