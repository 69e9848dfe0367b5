// The name-entry field: its pictures, the indicator bar, the text with the composition in
// place, the candidate list where the platform reports one, and the caret.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/blit.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "text/glyph_render.h"
#include "text/name_entry.h"
#include "text/sjis.h"

namespace {

// ---- process lifetime: the pictures ----------------------------------------------------
struct FieldPicture {
  KelFrameRecord record;
  // The allocation this record owns. Only maskRaw is freed; mask is the pointer the blend uses and
  // must not be freed by itself.
  u8* maskRaw;
  u8* mask;
};
FieldPicture s_Bar[SLOT_IME_BAR_COUNT];
FieldPicture s_Field;
// The rectangle last given to the platform. The -1 values match no real one, so the first
// placement is sent.
PlatRect s_InputRect{-1, -1, -1, -1};

constexpr i32 kBarX = 1105, kBarY = 630;
constexpr i32 kFieldY = 680, kTextY = 688;
// A cell is the width of one byte of text: offsets and lengths in bytes are multiplied by it, and
// a two-byte character covers 24 pixels.
constexpr i32 kCellW = 12, kCellH = 24;
constexpr i32 kScreenW = 1280;
constexpr int kTextColour = 10;
constexpr u32 kTargetBack = 0xFF0000;  // COLORREF: blue
// A COLORREF holds red in its low byte, so this is red 0x80, green 0 and blue 0x39.
constexpr u32 kClauseBack = 0x390080;
constexpr u32 kCaretDark = 0x39009E;
constexpr u32 kCaretLight = 0xCDCDCD;

// Clearing the whole record makes a second call harmless. The surface of the picture is not
// released here.
void FreePicture(FieldPicture& p) {
  std::free(p.maskRaw);
  p = FieldPicture{};
}

int LoadPicture(FieldPicture& p, int slot, const char* kel, const char* msk, int frame) {
  FreePicture(p);
  u32 depth = 0;
  // CHIP.ARC, or the patch archive where it holds the picture.
  if (!Img_LoadToSurfaceWithRect(slot, frame, Arc_SelectImageArchive(kel), kel, &p.record, &depth)) return 0;
  // The mask is requested at the size the picture load has just written to the record, so the
  // picture must come first. If the mask fails the surface is released, and no half-loaded picture
  // remains.
  if (!Img_LoadMaskOfSize(Arc_SelectImageArchive(msk), msk, frame, p.record.width, p.record.height, 0, &p.maskRaw,
                          &p.mask)) {
    Gfx_ReleaseSurface(slot);
    p = FieldPicture{};
    return 0;
  }
  return 1;
}

void BlendPicture(const FieldPicture& p, int slot, i32 x, i32 y) {
  // A picture that failed to load has no mask and is simply left out.
  if (!p.mask) return;
  const GfxPoint at{x, y};
  Blt_Blend(GfxSize{(i32)p.record.width, (i32)p.record.height}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, slot, at, at,
            0, p.mask, BLEND_MASK_ALPHA);
}

// Frame f (1..12) of the bar at the bar's origin plus the frame's own placement.
void BlendBarFrame(int f) {
  // Frames count from 1, the array and the slots from 0: frame 2 is s_Bar[1] in slot
  // SLOT_IME_BAR_FIRST + 1.
  const FieldPicture& p = s_Bar[f - 1];
  BlendPicture(p, SLOT_IME_BAR_FIRST + f - 1, kBarX + (i32)p.record.x, kBarY + (i32)p.record.y);
}

void DrawIndicator(const ImeObject& ime) {
  // Frame 1 goes first, at the bar's origin, because the other frames are blended over it.
  BlendPicture(s_Bar[0], SLOT_IME_BAR_FIRST, kBarX, kBarY);
  BlendBarFrame(ime.open && ime.mode >= 1 && ime.mode <= 3 ? 2 : 3);
  int mode;
  if (ime.open) {
    switch (ime.mode) {
      case 1:
        mode = 4;
        break;
      case 3:
        mode = 5;
        break;
      case 2:
        mode = 6;
        break;
      case 4:
        mode = 7;
        break;
      default:
        mode = 8;
        break;
    }
  } else {
    // With the input method closed, kana lock shows the same frame 7 as open mode 4.
    mode = ime.kanaLock ? 7 : 8;
  }
  BlendBarFrame(mode);
  BlendBarFrame(ime.capsLock ? 10 : 9);
  BlendBarFrame(ime.kanaLock ? 12 : 11);
}

void DrawText(i32 x, i32 y, const std::string& s, int colour, int opaque, u32 back) {
  if (s.empty()) return;
  Text_DrawToSurface(SLOT_SCREEN, colour, x, y, kCellW, kCellH, Cfg_GetFontFace(0), s.c_str(), nullptr, nullptr, opaque,
                     back);
}

void VerticalLine(i32 x, i32 top, i32 bottom, u32 colorref) {
  Gfx_FillRectPixel(Gfx_SlotSurface(SLOT_SCREEN), GfxRect{x, top, x + 1, bottom}, Gfx_PackColorref(colorref));
}

// The candidate window follows the composition (in window coordinates).
void PlaceInputRect(i32 x) {
  i32 left = x, top = kFieldY, right = kScreenW, bottom = kFieldY + 40;
  // Two opposite corners are converted and the size taken from their difference, so it follows the
  // scaling of the window.
  Gfx_GameToWindow(x, kFieldY, &left, &top);
  Gfx_GameToWindow(kScreenW, kFieldY + 40, &right, &bottom);
  const PlatRect r{left, top, right - left, bottom - top};
  // This runs with every drawing of the field; the platform is told only when the rectangle has
  // changed.
  if (r.x == s_InputRect.x && r.y == s_InputRect.y && r.w == s_InputRect.w && r.h == s_InputRect.h) return;
  s_InputRect = r;
  Plat_SetTextInputRect(r.x, r.y, r.w, r.h);
}

// The page of candidates above the composition, the selected one on the target colour.
void DrawCandidates(const ImeCandidates& c, i32 x) {
  if (!c.shown || c.list.empty() || c.pageSize == 0) return;
  // The last page may be short: start 18, page size 9 and 20 candidates end at 20, giving 2 rows.
  // They start at y = 680 - 4 - 2 * 26 = 624, and the last one ends at 674, above the field.
  const u32 end = c.pageStart + c.pageSize < (u32)c.list.size() ? c.pageStart + c.pageSize : (u32)c.list.size();
  if (c.pageStart >= end) return;
  const i32 rows = (i32)(end - c.pageStart);
  i32 y = kFieldY - 4 - rows * (kCellH + 2);
  for (u32 i = c.pageStart; i < end; ++i, y += kCellH + 2) {
    // The number shown counts from 1 within the page, while the selection is an index into the
    // whole list.
    std::string line = std::to_string(i - c.pageStart + 1) + " " + c.list[i];
    DrawText(x, y, line, 0, 1, i == c.selection ? kTargetBack : kClauseBack);
  }
}

}  // namespace

int Name_LoadImages() {
  int ok = 1;
  // A failed frame clears the result but does not stop the loop, so the other pictures are still
  // loaded.
  for (int f = 1; f <= SLOT_IME_BAR_COUNT; ++f)
    if (!LoadPicture(s_Bar[f - 1], SLOT_IME_BAR_FIRST + f - 1, "ime_bar.kel", "ime_bar.msk", f)) ok = 0;
  if (!LoadPicture(s_Field, SLOT_IME_FIELD, "ime_cmd.kel", "ime_cmd.msk", 1)) ok = 0;
  return ok;
}

void Name_FreeImages() {
  for (FieldPicture& p : s_Bar) FreePicture(p);
  FreePicture(s_Field);
}

void Ime_DrawField() {
  if (!Ime_InputActive()) {
    // Forgetting the rectangle makes the next entry send it again, even at the same place.
    s_InputRect = PlatRect{-1, -1, -1, -1};
    return;
  }
  ImeObject& ime = *g_Ime;
  Ime_GetStatus(&ime);
  DrawIndicator(ime);
  BlendPicture(s_Field, SLOT_IME_FIELD, 0, kFieldY);

  // The text scrolls left so that the caret stays on the screen.
  const char* field = ime.field;
  i32 scrolled = 0, textX = 0;
  if (ime.caret * kCellW > kScreenW) {
    scrolled = (ime.caret * kCellW - kScreenW) / kCellW;
    // Starting on the second byte of a two-byte character would misread the text, so the start
    // steps back one byte to include it whole.
    if (!Text_SjisIsCharStart(field, scrolled + 1)) {
      --scrolled;
      textX = -10;
    }
  }
  DrawText(textX, kTextY, field + scrolled, kTextColour, 0, 0);

  // The composition, clause by clause, the one being converted on blue.
  i32 x = ime.caret * kCellW;
  const i32 compBytes = (i32)strnlen(ime.composition, IME_TEXT_SIZE - 1);
  // Near the right edge the composition moves left to fit: caret 100 with 10 bytes would end at
  // 1320, so x becomes 1160. One wider than the screen starts at 0.
  if (x + compBytes * kCellW > kScreenW) x = kScreenW - compBytes * kCellW;
  if (x < 0) x = 0;
  PlaceInputRect(x);
  for (i32 k = 0; k < ime.clauseCount && k + 1 < IME_CLAUSE_MAX; ++k) {
    const i32 a = (i32)ime.clauseOffsets[k], b = (i32)ime.clauseOffsets[k + 1];
    // Empty clauses and offsets outside the text are passed over; a negative length would become a
    // huge size in the string below.
    if (a < 0 || b > compBytes || b <= a) continue;
    // The target clause is recognised by its start offset, not by its index.
    DrawText(x + a * kCellW, kTextY, std::string(ime.composition + a, (size_t)(b - a)), 0, 1,
             a == ime.targetClause ? kTargetBack : kClauseBack);
  }
  DrawCandidates(ime.candidates, x);

  // The caret is drawn last, over text and composition: a dark line and, one pixel to the right
  // and five higher, a light one.
  const i32 caretX = (ime.caret - scrolled) * kCellW;
  VerticalLine(caretX, 684, 714, kCaretDark);
  VerticalLine(caretX + 1, 679, 709, kCaretLight);
}
