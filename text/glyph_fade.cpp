/*
 * Fades rectangles of text in or out by blending the text slot over the frame slot through an
 * alpha buffer whose level follows each entry's state. Glyph_ListAdd queues a rectangle at state
 * 16, Glyph_ListTick lowers the state as frame steps pass, and Glyph_ListDraw blends at that level
 * and sets an entry to 0 after its last blend. Finished entries keep their place in the shared
 * g_GlyphList until a clear or reset, so they still count towards its capacity.
 */
#include "text/glyph_fade.h"

#include <algorithm>
#include <cstring>

#include "gfx/blit.h"
#include "gfx/mask_ops.h"
#include "gfx/surface.h"

GlyphList g_GlyphList;
u32 g_GlyphFinishAll;
ProgressCounter g_GlyphListTimer;

namespace {

constexpr GfxRect kWindowClip{0, 0, 1048, 166};
constexpr GfxRect kPageClip{0, 0, 1280, 720};

bool Intersect(const GfxRect& a, const GfxRect& b, GfxRect* out) {
  GfxRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

void BlendRect(int dst, int frameSlot, int textSlot, const GfxRect& r, u8* alpha, int pitch) {
  // The alpha covers the text slot; the mask is read at the rectangle's own place.
  GfxSurface* s = Gfx_SlotSurface(textSlot);
  if (!s || !alpha || pitch <= 0) return;
  const GfxPoint at{r.left, r.top};
  Blt_Blend(GfxSize{r.right - r.left, r.bottom - r.top}, at, dst, frameSlot, textSlot, at, at, 0, alpha,
            BLEND_MASK_ALPHA, (size_t)pitch * s->height);
}

}  // namespace

void Glyph_ListInit() {
  g_GlyphListTimer = ProgressCounter{-1, 1, 0, 500, 1, 0, 0};
}

void Glyph_ListReset() {
  g_GlyphList = GlyphList{};
  g_GlyphFinishAll = 0;
  Glyph_ListInit();
}

void Glyph_ListClear() {
  g_GlyphList.count = 0;
  g_GlyphFinishAll = 0;
}

int Glyph_ListDivisor(int mode) {
  switch (mode) {
    case 0: return 3;
    case 1: return 2;
    default: return 1;  // speeds 2 and 3, and any level outside the table
  }
}

int Glyph_ListAdd(int mode, const GfxRect& rect, int finish, int effectsSkipped, int sign, int effect,
                  int boxWidth, int boxHeight, u32 edgeColour, int fullPage) {
  GlyphList& L = g_GlyphList;
  if (L.count < 0 || L.count >= GLYPH_LIST_MAX) return 0;
  // Nothing is queued here: the newest entries drop to state 1, so the next draw blends them
  // without a ramp. The walk stops at the first entry already at 1 or below.
  if (finish || mode >= 4 || effectsSkipped) {
    for (int i = L.count - 1; i >= 0; --i) {
      if (L.state[i] <= 1) break;
      L.state[i] = 1;
    }
    return 1;
  }
  // One mode serves the whole list, so setting it also changes the pace of entries still fading.
  L.mode = mode;
  GfxRect r;
  if (!Intersect(rect, fullPage ? kPageClip : kWindowClip, &r)) return 0;
  const int i = L.count++;
  L.effect[i] = effect;
  L.edgeColour[i] = edgeColour;
  L.boxWidth[i] = boxWidth;
  L.boxHeight[i] = boxHeight;
  L.elapsed[i] = 0;
  L.state[i] = 16;
  L.rect[i] = r;
  L.sign[i] = sign;
  return 1;
}

void Glyph_ListTick(int steps, u32 dt) {
  GlyphList& L = g_GlyphList;
  const int d = Glyph_ListDivisor(L.mode);
  const int n = std::clamp(L.count, 0, GLYPH_LIST_MAX);
  for (int i = 0; i < n; ++i) {
    if (L.state[i] <= 1) continue;
    L.elapsed[i] += steps;
    // The remainder carries over: with d 3, elapsed 2 and 5 new steps, 7 takes off two states and
    // leaves 1. The floor of 1 keeps the entry for its final blend in Glyph_ListDraw.
    if (L.elapsed[i] >= d) {
      L.state[i] = std::max(L.state[i] - L.elapsed[i] / d, 1);
      L.elapsed[i] %= d;
    }
  }
  Prog_Advance(&g_GlyphListTimer, dt);
}

int Glyph_ListDraw(int dst, int frameSlot, int textSlot, u8* alpha, int pitch) {
  GlyphList& L = g_GlyphList;
  int fadeOutDone = 0;
  const int n = std::clamp(L.count, 0, GLYPH_LIST_MAX);
  for (int i = n - 1; i >= 0; --i) {
    const int s = L.state[i];
    if (s == 0) continue;
    const GfxRect& r = L.rect[i];
    if (s > 1 && !g_GlyphFinishAll) {
      const bool out = L.sign[i] < 0;
      // Each state spans 16 levels: fading in, state 16 gives 0 to 16 and state 2 gives 224 to
      // 240; fading out, they give 240 to 256 and 16 to 32.
      const i32 lo = out ? 16 * (s - 1) : 256 - 16 * s;
      const i32 hi = out ? 16 * s : 256 - 16 * (s - 1);
      MaskSaveRecord rec{};
      if (alpha && pitch > 0) Blt_SaveAndRampMask(r, &rec, hi, alpha, (u32)pitch, 1, lo);
      BlendRect(dst, frameSlot, textSlot, r, alpha, pitch);
      if (L.effect[i] && i == n - 1 && !out && L.boxWidth[i] > 0) {
        const i32 bw = L.boxWidth[i], bh = r.bottom - r.top;
        if (Gfx_CreateSurface(SLOT_EFFECT_BOX, bw, bh)) {
          const u32 c = L.edgeColour[i];  // 0xRRGGBB to COLORREF
          Gfx_FillSlot(SLOT_EFFECT_BOX, ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
          const GfxPoint at{r.right, r.top};
          Blt_Blend(GfxSize{bw, bh}, GfxPoint{0, 0}, dst, dst, SLOT_EFFECT_BOX, at, at,
                    (i32)(Prog_Fraction(&g_GlyphListTimer) * 255), nullptr, 0);
        }
      }
      // The ramp works on the shared alpha buffer, so it is undone before the next entry, whose
      // rectangle may overlap this one.
      Blt_RestoreMask(&rec);
    } else {
      BlendRect(dst, frameSlot, textSlot, r, alpha, pitch);
      L.state[i] = 0;
      if (L.sign[i] < 0) fadeOutDone = 1;
    }
  }
  return fadeOutDone;
}

int Glyph_ListAnyActive() {
  const int n = std::clamp(g_GlyphList.count, 0, GLYPH_LIST_MAX);
  for (int i = 0; i < n; ++i)
    if (g_GlyphList.state[i] != 0) return 1;
  return 0;
}
