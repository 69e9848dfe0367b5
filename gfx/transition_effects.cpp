/*
 * Draws one frame of a page transition per call, taking slot numbers and a step and writing the
 * mix of an old and a new page into a destination slot. Each function first turns its slots into
 * plain pixel views and gives up with 0 if a surface is missing, too small or of another depth.
 * The types 1..20 are reached through a function table and rebuild the whole picture from both
 * pages, so steps may be repeated or left out. The other types call the mosaic, zoom, rule mask,
 * jitter, rotation, push and ripple pieces directly. The zooms need SLOT_TRANS_TEMP_B as a work
 * surface, and the heavier pieces split their work over OpenCV's threads.
 */
#include "gfx/transition_effects.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <type_traits>
#include <vector>

#include "app/sys.h"
#include "gfx/blend_kernels.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"

// Indexed by the type number itself, so entry 0 is only a placeholder, while TRANS_EFFECT_TABLE is
// indexed by type - 1. StepRunning ends a type 1..20 once its progress reaches the entry, so a
// type with 16 steps is drawn with steps 0 to 15 and never with 16.
const u16 TRANS_EFFECT_STEPS[TRANS_EFFECT_COUNT + 2] = {0,  16, 16, 16, 16, 32,  64,  360, 16,   16,   128,
                                                        52, 52, 80, 80, 72, 640, 720, 720, 1280, 1280, 18};

namespace {

constexpr i32 W = TRANS_WIDTH, H = TRANS_HEIGHT;

// A page as the kernels see it: its pixels, row pitch and bytes per pixel.
struct View {
  // Borrowed from the surface, not owned: a view is stale once its slot's surface is created again
  // or released.
  u8* px = nullptr;
  i32 pitch = 0, bytes = 0, bpp = 0;
  // Widened before multiplying, so the offset is not computed in 32 bits; y and x must not be
  // negative.
  u8* Row(i32 y) const { return px + (size_t)y * (size_t)pitch; }
  u8* At(i32 x, i32 y) const { return Row(y) + (size_t)x * (size_t)bytes; }
};

// The slot as a view of at least 1280 x 720 in the screen's depth; false otherwise.
bool Open(int slot, View* v) {
  const GfxSurface* s = Gfx_SlotSurface(slot);
  // A larger surface passes, but the effects then touch only its top left W x H pixels.
  if (!s || s->width < W || s->height < H) return false;
  const int b = Gfx_BytesPerPixel(s->bpp);
  if (b == 0) return false;
  *v = View{s->pixels, s->pitch, b, s->bpp};
  return true;
}

// The effects copy raw pixel bytes from page to page, so all three slots must have the same depth;
// nothing is converted. The views may be partly filled when this returns false.
bool Open3(int dst, int a, int b, View* d, View* va, View* vb) {
  return Open(dst, d) && Open(a, va) && Open(b, vb) && d->bpp == va->bpp && d->bpp == vb->bpp;
}

// The slot as a view of any size, its surface in *surface; false without pixels.
bool OpenAnySize(int slot, View* v, const GfxSurface** surface) {
  // The size is not compared with anything here, so the caller has to limit its loops by the
  // surface it gets back.
  const GfxSurface* s = Gfx_SlotSurface(slot);
  const int b = s ? Gfx_BytesPerPixel(s->bpp) : 0;
  if (b == 0 || s->width <= 0 || s->height <= 0) return false;
  *v = View{s->pixels, s->pitch, b, s->bpp};
  *surface = s;
  return true;
}

i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Pixels [x0, x1) of row y from src to dst; they may be the same surface.
void Span(const View& d, const View& s, i32 y, i32 x0, i32 x1) {
  // Only x is clipped. Callers rely on this to pass spans that start left of the page or end
  // beyond it; y must already be a valid row.
  x0 = std::max(x0, 0);
  x1 = std::min(x1, W);
  if (x1 > x0) std::memmove(d.At(x0, y), s.At(x0, y), (size_t)(x1 - x0) * d.bytes);
}
void Rows(const View& d, const View& s, i32 y0, i32 y1) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, H);
  // Copied row by row because the two pitches may differ and a row may be followed by padding.
  for (i32 y = y0; y < y1; ++y) std::memmove(d.Row(y), s.Row(y), (size_t)W * d.bytes);
}
void CopyRect(const View& d, const View& s, i32 l, i32 t, i32 r, i32 b) {
  // The rows are clipped here and the columns in Span, so an empty or inverted rectangle copies
  // nothing.
  for (i32 y = std::max(t, 0); y < std::min(b, H); ++y) Span(d, s, y, l, r);
}

// Every step-th pixel of row y from x0 on, below x1.
template <int B>
void EveryT(u8* d, const u8* s, i32 x0, i32 x1, i32 step) {
  for (i32 x = x0; x < x1; x += step) std::memcpy(d + (size_t)x * B, s + (size_t)x * B, B);
}
// The pixels between the steps keep what dst showed. Unlike Span this does not clip x0, which must
// be 0 or more.
void Every(const View& d, const View& s, i32 y, i32 x0, i32 x1, i32 step) {
  u8* dr = d.Row(y);
  const u8* sr = s.Row(y);
  x1 = std::min(x1, W);
  if (d.bytes == 4)
    EveryT<4>(dr, sr, x0, x1, step);
  else if (d.bytes == 3)
    EveryT<3>(dr, sr, x0, x1, step);
  else
    EveryT<2>(dr, sr, x0, x1, step);
}

// The start of every type-1..20 effect: dst shows the old page.
bool Begin(int dst, int newPage, int oldPage, View* d, View* n, View* o) {
  if (!Open3(dst, newPage, oldPage, d, n, o)) return false;
  // Starting from the old page at each step keeps a frame independent of the one before it. The
  // copy is left out when dst is the old page itself.
  if (d->px != o->px) Rows(*d, *o, 0, H);
  return true;
}

// The same rectangle is read from both pages and written to dst; alpha is the weight of src2, so 0
// leaves src1 alone.
void BlendRect(int dst, int src1, int src2, i32 x, i32 y, i32 w, i32 h, i32 alpha) {
  Blt_Blend(GfxSize{w, h}, GfxPoint{x, y}, dst, src1, src2, GfxPoint{x, y}, GfxPoint{x, y}, alpha, nullptr, 0);
}

// The scaled copy of the effects: the engine's stretch of whole rectangles.
void Stretch(int dst, int src, const GfxRect& from, const GfxRect& to) {
  const BltListEntry list[2] = {{dst, src, &from, &to, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_StretchBltList(list);
}

// The centred rectangle inset by (width >> 6) x k and trunc(height x k / 64).
GfxRect Inset(i32 k) {
  // At k = 0 this is the whole page and at k = 32 it is empty, since 20 x 32 = 640 and 720 x 32 /
  // 64 = 360 meet at the centre. At k = 16 it is 320, 180 to 960, 540, the middle half of each
  // side.
  const i32 ix = (W >> 6) * k, iy = (i32)((i64)H * k / 64);
  return GfxRect{ix, iy, W - ix, H - iy};
}
bool Empty(const GfxRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Runs body(first, end) over [0, n) on OpenCV's threads: the pieces write disjoint rows.
template <typename F>
void ForEach(i32 n, const F& body) {
  // Returns only when all pieces are done, so the body may capture locals by reference. The pieces
  // may run at the same time and in any order, so a body must keep its scratch buffers to itself.
  cv::parallel_for_(cv::Range(0, n), [&body](const cv::Range& r) { body((i32)r.start, (i32)r.end); });
}

}  // namespace

// ---- the effect table ------------------------------------------------------------------

int Trans_WipeBlindsDown(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 k = Clamp(step, 0, 16);
  // Each band of 16 rows opens from its top edge: at step 5 rows 0..4, 16..20, 32..36 and so on
  // come from the new page.
  for (i32 band = 0; band < H; band += 16) Rows(d, n, band, band + k);
  return 1;
}

int Trans_WipeBlindsUp(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 k = Clamp(step, 0, 16);
  // The same bands opening from their lower edge: at step 5 rows 11..15, 27..31 and so on are new.
  for (i32 band = 0; band < H; band += 16) Rows(d, n, band + 16 - k, band + 16);
  return 1;
}

int Trans_WipeColumnsRight(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 k = Clamp(step, 0, 16);
  // Testing k in the loop condition skips all the rows at step 0, when the spans would be empty.
  for (i32 y = 0; y < H && k > 0; ++y)
    for (i32 x = 0; x < W; x += 16) Span(d, n, y, x, x + k);
  return 1;
}

int Trans_WipeColumnsLeft(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 k = Clamp(step, 0, 16);
  for (i32 y = 0; y < H && k > 0; ++y)
    for (i32 x = 0; x < W; x += 16) Span(d, n, y, x + 16 - k, x + 16);
  return 1;
}

int Trans_ZoomInNewPage(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  // The whole new page is shrunk into a centred rectangle that grows with the step. Step 1 gives
  // an inset of 620 by 348, a picture of 40 x 24 pixels; step 0 gives an empty rectangle, which
  // must not reach the stretch.
  const GfxRect to = Inset(32 - Clamp(step, 0, 32));
  if (!Empty(to)) Stretch(dst, newPage, GfxRect{0, 0, W, H}, to);
  return 1;
}

int Trans_TiledCrossFade(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 s = Clamp(step, 0, 40);
  for (i32 r = 0; r < H / 40; ++r)
    for (i32 c = 0; c < W / 40; ++c) {
      // The old page's weight; 256 reads as 255.
      const i32 a = 256 - (i32)(6.4 * std::min(r + s + c, 40));
      // The fade runs as a diagonal front from the bottom right tile to the top left, since r + c
      // gives the lower right tiles a head start. At step 10 the tile in row 3, column 5 has 18,
      // and 6.4 x 18 truncates to 115, so the old page keeps a weight of 141. From step 40 on all
      // tiles have weight 0.
      BlendRect(dst, newPage, oldPage, c * 40, r * 40, 40, 40, a);
    }
  return 1;
}

int Trans_CombRows(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 k = Clamp(step, 0, H / 2);
  // Even rows fill from the top down and odd rows from the bottom up, so the two combs pass
  // through each other. Step 2 shows rows 0 and 2 and rows 719 and 717; after 360 steps each row
  // has been copied once.
  for (i32 i = 0; i < k; ++i) {
    Rows(d, n, 2 * i, 2 * i + 1);
    Rows(d, n, H - 1 - 2 * i, H - 2 * i);
  }
  return 1;
}

int Trans_PatternDissolve(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  // Span copiers by stage and row within its group of four: kind and first pixel.
  enum { NONE, EVERY4, EVERY2, THREE, ALL };
  struct Copier {
    u8 kind, first;
  };
  static const Copier kTable[8][4] = {
      {{NONE, 0}, {NONE, 0}, {NONE, 0}, {NONE, 0}},         {{EVERY4, 0}, {NONE, 0}, {EVERY4, 2}, {NONE, 0}},
      {{EVERY2, 0}, {EVERY4, 0}, {EVERY2, 0}, {EVERY4, 0}}, {{EVERY2, 0}, {EVERY2, 1}, {EVERY2, 0}, {EVERY2, 3}},
      {{THREE, 0}, {EVERY2, 1}, {THREE, 0}, {EVERY2, 1}},   {{THREE, 0}, {THREE, 1}, {THREE, 0}, {THREE, 1}},
      {{ALL, 0}, {THREE, 1}, {ALL, 0}, {THREE, 1}},         {{ALL, 0}, {ALL, 1}, {ALL, 0}, {ALL, 1}},
  };
  const i32 s = Clamp(step, 0, 16);
  // Two steps share a stage: steps 1 and 2 give stage 0, which copies nothing, and steps 15 and 16
  // give stage 7. Step 5 gives stage 2, where even rows take every second pixel and odd rows every
  // fourth.
  const i32 stage = s > 0 ? (s - 1) / 2 : 0;
  for (i32 y = 0; y < H; ++y) {
    const Copier c = kTable[stage][y & 3];
    switch (c.kind) {
      case EVERY4:
        Every(d, n, y, c.first, W, 4);
        break;
      case EVERY2:
        Every(d, n, y, c.first, W, 2);
        break;
      case THREE:
        // Three interleaved runs of every fourth pixel. With first = 1 they are pixels 1, 2 and 3
        // of each group, so pixel 0 stays old.
        for (i32 k = 0; k < 3; ++k) Every(d, n, y, c.first + k, W, 4);
        break;
      case ALL:
        Span(d, n, y, c.first, W);
        break;
      default:
        break;
    }
  }
  return 1;
}

// The start of the stripes moves one pixel left with each row, which makes them slant. Row 3 has
// stripes at -3, 13 and 29; at step 5 the first covers -3..1, and Span cuts it to pixels 0 and 1.
int Trans_DiagonalStripes(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 k = Clamp(step, 0, 16);
  for (i32 y = 0; y < H && k > 0; ++y)
    for (i32 x = -(y % 16); x < W; x += 16) Span(d, n, y, x, x + k);
  return 1;
}

// Works the other way round from its neighbours: the new page is laid down first and what is left
// of the old page's four quarters goes on top. For that reason dst must not be the old page, which
// would be overwritten before its quarters are read.
int Trans_FourWaySplit(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Open3(dst, newPage, oldPage, &d, &n, &o)) return 0;
  // The new page covers all of the old one the other effects start from.
  Rows(d, n, 0, H);
  const i32 k = Clamp(step, 0, 128);
  // The divisions are whole numbers, 2 rows and 5 columns a step. The quarters do not move; each
  // loses a strip along a centre line, in turn round the centre. At step 10 the top left one loses
  // its lowest 20 rows and the top right one its leftmost 50 columns.
  const i32 dy = (H / 256) * k, dx = (W / 256) * k;
  CopyRect(d, o, 0, 0, W / 2, H / 2 - dy);
  CopyRect(d, o, W / 2 + dx, 0, W, H / 2);
  CopyRect(d, o, 0, H / 2, W / 2 - dx, H);
  CopyRect(d, o, W / 2, H / 2 + dy, W, H);
  return 1;
}

int Trans_StaggeredRowsDown(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  // Each band starts one step after the one above it. At step 20 bands 0..4 are complete, band 10
  // shows 10 of its 16 rows, and bands from 20 on are untouched, because the clamp turns their
  // negative counts into 0.
  for (i32 b = 0; b * 16 < H; ++b) Rows(d, n, b * 16, b * 16 + Clamp(step - b, 0, 16));
  return 1;
}

int Trans_StaggeredRowsUp(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  // Band 0 is the lowest one here, and both the bands and the rows inside them fill upwards.
  for (i32 b = 0; b * 16 < H; ++b) {
    const i32 bottom = H - b * 16;
    Rows(d, n, bottom - Clamp(step - b, 0, 16), bottom);
  }
  return 1;
}

int Trans_StaggeredColumnsRight(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  for (i32 y = 0; y < H; ++y)
    for (i32 j = 0; j * 16 < W; ++j) Span(d, n, y, j * 16, j * 16 + Clamp(step - j, 0, 16));
  return 1;
}

int Trans_StaggeredColumnsLeft(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  // Columns of 16 pixels, counted from the right edge, each starting one step after its right
  // neighbour and filling leftwards.
  for (i32 y = 0; y < H; ++y)
    for (i32 j = 0; j * 16 < W; ++j) {
      const i32 right = W - j * 16;
      Span(d, n, y, right - Clamp(step - j, 0, 16), right);
    }
  return 1;
}

int Trans_Checkerboard(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  constexpr i32 cw = W / 20, ch = H / 20;
  const i32 s = Clamp(step, 0, 72);
  // Squares of 64 x 36. The even ones fill during steps 1..36, and the odd ones begin only when
  // those are complete: step 50 gives even = 36 and odd = 14. Even squares grow upwards from their
  // lower edge, odd ones downwards from their top.
  const i32 even = std::min(s, ch), odd = Clamp(s - ch, 0, ch);
  for (i32 r = 0; r < 20; ++r)
    for (i32 c = 0; c < 20; ++c) {
      const i32 x = c * cw, top = r * ch;
      if ((r + c) % 2 == 0)
        CopyRect(d, n, x, top + ch - even, x + cw, top + ch);
      else
        CopyRect(d, n, x, top, x + cw, top + odd);
    }
  return 1;
}

int Trans_CombColumns(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 k = Clamp(step, 0, W / 2);
  for (i32 y = 0; y < H && k > 0; ++y) {
    Every(d, n, y, 0, 2 * k, 2);
    // The odd columns come in from the right edge: k = 3 starts at 1275 and takes 1275, 1277 and
    // 1279. At the largest k, 640, the start is 1, so x0 never becomes negative.
    Every(d, n, y, W + 1 - 2 * k, W, 2);
  }
  return 1;
}

// Soft wipes: the revealed part, then twelve lines mixed with the old page at 20 i.
int Trans_SoftWipeDown(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 e = Clamp(step, 0, H);
  Rows(d, n, 0, e);
  // At step 100 rows 0..99 are new, rows 100..111 keep 0, 20, ... 220 parts of the old page and
  // the rest is old. Both inputs are the pages rather than dst, so the copied rows above do not
  // affect the mix.
  for (i32 i = 0; i < 12 && e + i < H; ++i) BlendRect(dst, newPage, oldPage, 0, e + i, W, 1, 20 * i);
  return 1;
}

int Trans_SoftWipeUp(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 e = Clamp(step, 0, H);
  Rows(d, n, H - e, H);
  for (i32 i = 0; i < 12; ++i) {
    const i32 y = H - e - i;
    // Line i = 0 is the topmost revealed row, mixed with weight 0, so the visible softening starts
    // one row above it. At step 0 that line would be row 720, which the test leaves out along with
    // the rows above the page.
    if (y >= 0 && y < H) BlendRect(dst, newPage, oldPage, 0, y, W, 1, 20 * i);
  }
  return 1;
}

int Trans_SoftWipeRight(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 e = Clamp(step, 0, W);
  for (i32 y = 0; y < H && e > 0; ++y) Span(d, n, y, 0, e);
  // One-pixel columns over the full height; the loop ends at the right edge when fewer than twelve
  // are left.
  for (i32 i = 0; i < 12 && e + i < W; ++i) BlendRect(dst, newPage, oldPage, e + i, 0, 1, H, 20 * i);
  return 1;
}

int Trans_SoftWipeLeft(int dst, int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Begin(dst, newPage, oldPage, &d, &n, &o)) return 0;
  const i32 e = Clamp(step, 0, W);
  for (i32 y = 0; y < H && e > 0; ++y) Span(d, n, y, W - e, W);
  for (i32 i = 0; i < 12; ++i) {
    const i32 x = W - e - i;
    // At step 0 the first x is 1280, just outside the page, and near the end x becomes negative;
    // BlendRect does no clipping of its own.
    if (x >= 0 && x < W) BlendRect(dst, newPage, oldPage, x, 0, 1, H, 20 * i);
  }
  return 1;
}

// The order is the type number less one and has to stay in step with TRANS_EFFECT_STEPS: an entry
// moved in one of them alone would run an effect with another's length.
const TransEffectFn TRANS_EFFECT_TABLE[TRANS_EFFECT_COUNT] = {
    Trans_WipeBlindsDown,        Trans_WipeBlindsUp,         Trans_WipeColumnsRight,  Trans_WipeColumnsLeft,
    Trans_ZoomInNewPage,         Trans_TiledCrossFade,       Trans_CombRows,          Trans_PatternDissolve,
    Trans_DiagonalStripes,       Trans_FourWaySplit,         Trans_StaggeredRowsDown, Trans_StaggeredRowsUp,
    Trans_StaggeredColumnsRight, Trans_StaggeredColumnsLeft, Trans_Checkerboard,      Trans_CombColumns,
    Trans_SoftWipeDown,          Trans_SoftWipeUp,           Trans_SoftWipeRight,     Trans_SoftWipeLeft,
};

// ---- the pieces of the other types -------------------------------------------------------

int Trans_Mosaic(int dst, int src, int oldPage, i32 step) {
  View d, s, o;
  if (!Open3(dst, src, oldPage, &d, &s, &o)) return 0;
  static const u8 kBlock[17] = {12, 16, 20, 24, 28, 32, 40, 48, 40, 36, 32, 28, 24, 20, 16, 12, 8};
  step = Clamp(step, 0, 18);
  // The two end steps have no block size in the table. Step 0 takes the old page itself instead of
  // src, which the transition has already mixed with the new one.
  if (step == 0 || step == 18) {
    Rows(d, step == 0 ? o : s, 0, H);
    return 1;
  }
  // Steps 1..17 use entries 0..16: the blocks grow to 48 pixels at step 8 and shrink to 8 at step
  // 17. Sizes that do not divide the page leave cut blocks at the edges; with 28, the last block
  // row starts at 700 and has 20 rows.
  const i32 b = kBlock[step - 1];
  for (i32 top = 0; top < H; top += b) {
    // The block row's first line, then the same line below it.
    u8* first = d.Row(top);
    const u8* from = s.Row(top);
    // Each block takes the colour of its top left pixel; nothing is averaged.
    for (i32 x = 0; x < W; x += b) {
      const i32 end = std::min(x + b, W);
      for (i32 i = x; i < end; ++i) std::memcpy(first + (size_t)i * d.bytes, from + (size_t)x * d.bytes, d.bytes);
    }
    for (i32 y = top + 1; y < std::min(top + b, H); ++y) std::memcpy(d.Row(y), first, (size_t)W * d.bytes);
  }
  return 1;
}

int Trans_ZoomCrossFade(int newPage, int oldPage, i32 step) {
  View d, n, o;
  if (!Open3(SLOT_SCREEN, newPage, oldPage, &d, &n, &o)) return 0;
  const GfxRect from = Inset(32 - Clamp(step, 0, 32));
  // Step 0 gives an empty source rectangle, and the work surface may fail to be created; both show
  // the old page and still count as drawn.
  if (Empty(from) || !Gfx_CreateSurface(SLOT_TRANS_TEMP_B, W, H)) {
    Rows(d, o, 0, H);
    return 1;
  }
  // The reverse of Trans_ZoomInNewPage: a growing middle part of the new page is stretched over
  // the full screen. At step 8 it is the 320 x 180 pixels from 480, 270, enlarged four times and
  // mixed in with a weight of 64.
  Stretch(SLOT_TRANS_TEMP_B, newPage, from, GfxRect{0, 0, W, H});
  Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, SLOT_SCREEN, oldPage, SLOT_TRANS_TEMP_B, GfxPoint{0, 0}, GfxPoint{0, 0},
            8 * step, nullptr, 0);
  return 1;
}

namespace {
template <int B>
void RuleCutRows(const View& d, const View& n, const View& o, const u8* mask, i32 threshold, int direction, i32 y0,
                 i32 y1) {
  for (i32 y = y0; y < y1; ++y) {
    u8* dr = d.Row(y);
    const u8 *nr = n.Row(y), *orow = o.Row(y), *m = mask + (size_t)y * W;
    i32 x = 0;
    if constexpr (B == 4) {
      // Sixteen pixels a step: the mask bytes compared as signed after moving 0..255 to
      // -128..127, each result widened to the four bytes of its pixel.
      const __m128i bias = _mm_set1_epi8((char)0x80), t = _mm_set1_epi8((char)(threshold ^ 0x80));
      for (; x + 16 <= W; x += 16) {
        const __m128i mv = _mm_xor_si128(_mm_loadu_si128((const __m128i*)(m + x)), bias);
        // SSE2 compares bytes only as signed, and flipping the top bit of both sides keeps their
        // unsigned order. Mask 200 against threshold 100 becomes 72 against -28, so the pixel is
        // not below it, just as in the plain loop.
        const __m128i take = direction == 0 ? _mm_cmplt_epi8(mv, t) : _mm_cmpgt_epi8(mv, t);
        const __m128i lo = _mm_unpacklo_epi8(take, take), hi = _mm_unpackhi_epi8(take, take);
        const __m128i sel[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                                _mm_unpackhi_epi16(hi, hi)};
        for (int k = 0; k < 4; ++k) {
          const size_t at = (size_t)(x + 4 * k) * 4;
          const __m128i a = _mm_loadu_si128((const __m128i*)(nr + at)),
                        b = _mm_loadu_si128((const __m128i*)(orow + at));
          // The selector is all ones or all zeros for a whole pixel, so this picks the new or the
          // old pixel without a branch.
          _mm_storeu_si128((__m128i*)(dr + at), _mm_or_si128(_mm_and_si128(sel[k], a), _mm_andnot_si128(sel[k], b)));
        }
      }
    }
    // Does the whole row at two and three bytes a pixel. At four bytes the page width is a
    // multiple of 16, so nothing is left for it.
    for (; x < W; ++x) {
      const bool takeNew = direction == 0 ? m[x] < threshold : m[x] > threshold;
      std::memcpy(dr + (size_t)x * B, (takeNew ? nr : orow) + (size_t)x * B, B);
    }
  }
}
}  // namespace

// The mask is W bytes a row without padding, H rows. Direction 0 shows the new page where the mask
// is below the threshold, direction 1 where it is above, so the caller raises the threshold for
// the first and lowers it for the second.
int Trans_RuleCut(int dst, const u8* mask, int newPage, int oldPage, i32 threshold, int direction) {
  View d, n, o;
  if (!mask || !Open3(dst, newPage, oldPage, &d, &n, &o)) return 0;
  // Thresholds outside the bytes' range take one page whole.
  const bool allNew = direction == 0 ? threshold > 255 : threshold < 0;
  // Past these tests the threshold is 1..255 for direction 0 and 0..254 for direction 1. The
  // vector loop depends on that, since it keeps the threshold in a single byte.
  const bool allOld = direction == 0 ? threshold <= 0 : threshold >= 255;
  if (allNew || allOld) {
    Rows(d, allNew ? n : o, 0, H);
    return 1;
  }
  ForEach(H, [&](i32 y0, i32 y1) {
    if (d.bytes == 4)
      RuleCutRows<4>(d, n, o, mask, threshold, direction, y0, y1);
    else if (d.bytes == 3)
      RuleCutRows<3>(d, n, o, mask, threshold, direction, y0, y1);
    else
      RuleCutRows<2>(d, n, o, mask, threshold, direction, y0, y1);
  });
  return 1;
}

// Magnifies a while fading it into b, then mixes the plain a back in through the rule mask.
// Direction 0 runs k from 32 down to 0, ending on a; direction 1 runs it up, starting on a. That
// is why the caller swaps the pages between the two.
int Trans_ZoomDoubleBlend(int a, int b, i32 step, const u8* mask, int direction) {
  View d, va, vb;
  if (!mask || !Open3(SLOT_SCREEN, a, b, &d, &va, &vb) || !Gfx_CreateSurface(SLOT_TRANS_TEMP_B, W, H)) return 0;
  i32 k = Clamp(step, 0, 32);
  if (direction == 0) k = 32 - k;
  const GfxRect from = Inset(k);
  if (!Empty(from)) Stretch(SLOT_TRANS_TEMP_B, a, from, GfxRect{0, 0, W, H});
  const GfxSize size{W, H};
  const GfxPoint z{0, 0};
  // The work surface is both source and destination. At k = 24 it holds the middle quarter of each
  // side of a, enlarged four times, and b is mixed over it with a weight of 192.
  Blt_Blend(size, z, SLOT_TRANS_TEMP_B, SLOT_TRANS_TEMP_B, b, z, z, 8 * k, nullptr, 0);
  Blt_Blend(size, z, SLOT_SCREEN, SLOT_TRANS_TEMP_B, a, z, z, 0, mask, BLEND_MASK_ALPHA);
  return 1;
}

int Trans_JitterDissolve(i32 alpha, int newPage, int oldPage, int dst) {
  View d, n, o;
  const GfxSurface *ds, *ns, *os;
  if (!OpenAnySize(dst, &d, &ds) || !OpenAnySize(newPage, &n, &ns) || !OpenAnySize(oldPage, &o, &os) ||
      n.bpp != d.bpp || o.bpp != d.bpp)
    return 0;
  // Clamped before the jitter width is taken from it, so that the width is never 0.
  if (alpha <= 0) return 1;
  if (alpha > 255) alpha = 255;
  const i32 w = ds->width, h = ds->height;
  // The mix of a picture with itself is the picture (the screen effects jitter in place).
  if (!(dst == newPage && dst == oldPage))
    Blt_Blend(GfxSize{w, h}, GfxPoint{0, 0}, dst, oldPage, newPage, GfxPoint{0, 0}, GfxPoint{0, 0}, alpha, nullptr, 0);
  // The width of the jitter rises to 128 at alpha 128 and falls back to 1 at 255, where no row
  // moves any more. At alpha 60 it is 60, so a non-negative random number gives shifts of -30..29.
  const i32 j = alpha < 128 ? alpha : 256 - alpha;
  for (i32 y = 0; y < h; ++y) {
    const i32 shift = Sys_Rand() % j - (j >> 1);
    // On a surface narrower than the shift, the lengths below would become negative and turn into
    // huge sizes.
    if (shift >= w || -shift >= w) continue;
    // The row onto itself, moved; the part it uncovers keeps what it showed.
    u8* row = d.Row(y);
    if (shift > 0)
      std::memmove(row + (size_t)shift * d.bytes, row, (size_t)(w - shift) * d.bytes);
    else if (shift < 0)
      std::memmove(row, row - (ptrdiff_t)shift * d.bytes, (size_t)(w + shift) * d.bytes);
  }
  return 1;
}

namespace {

// Where each output pixel of a rotation reads: per source row a pointer and per source
// column a byte offset, indexed by the unwrapped coordinate. Without wrap, coordinates
// outside the source read as black.
class Rotation {
 public:
  Rotation(const View& src, i32 angle, bool wrap) : src_(src) {
    const double r = (double)angle * 3.14159265358979323846 / 180.0;
    // Fixed point with ten fraction bits, 1024 being 1.0, so that Run needs only integer additions
    // per pixel.
    c_ = (i32)(std::cos(r) * 1024.0);
    s_ = (i32)(std::sin(r) * 1024.0);
    for (i32 i = 0; i < kSpanX; ++i) {
      const i32 v = i - kBiasX;
      // The remainder is taken twice because % keeps the sign in C++: column -1 gives -1, then
      // 1279. Without wrap -1 marks an outside column, as a null pointer marks an outside row.
      col_[i] = wrap || (v >= 0 && v < W) ? (((v % W) + W) % W) * src.bytes : -1;
    }
    for (i32 i = 0; i < kSpanY; ++i) {
      const i32 v = i - kBiasY;
      row_[i] = wrap || (v >= 0 && v < H) ? src.Row(((v % H) + H) % H) : nullptr;
    }
  }
  // Pixels x0..x1 - 1 of output row y into out.
  template <int B>
  void Run(i32 y, i32 x0, i32 x1, u8* out) const {
    // Looks up the source of each output pixel, so the turned picture has no holes. At 90 degrees
    // c is 0 and s is 1024: output 740, 360 reads source 640, 460, so positive angles turn the
    // picture anticlockwise. The start is computed exactly for each run, so neighbouring tiles
    // join without a seam.
    const i32 dy = y - H / 2, dx = x0 - W / 2, c = c_, s = s_;
    i32 nx = c * dx - s * dy + ((W / 2 + kBiasX) << 10), ny = s * dx + c * dy + ((H / 2 + kBiasY) << 10);
    const i32* const cols = col_;
    const u8* const* const rows = row_;
    static const u8 kBlack[4] = {0, 0, 0, 0};
    // Values first, then the stores: out may alias nothing the loop reads.
    u32 px[kMaxRun];
    const i32 n = x1 - x0;
    for (i32 i = 0; i < n; ++i, nx += c, ny += s) {
      const i32 ox = cols[nx >> 10];
      const u8* row = rows[ny >> 10];
      const u8* p = ox >= 0 && row ? row + ox : kBlack;
      // Cleared first because only B of the four bytes are filled at the lower depths.
      u32 v = 0;
      std::memcpy(&v, p, B);
      px[i] = v;
    }
    for (i32 i = 0; i < n; ++i) std::memcpy(out + (size_t)i * B, &px[i], B);
  }
  static constexpr i32 kMaxRun = 64;

 private:
  // Rotated coordinates stay within 1001 pixels of the centre; the biases keep the
  // indexes (and the shifted sums) positive.
  static constexpr i32 kBiasX = 400, kSpanX = 2100, kBiasY = 700, kSpanY = 2100;
  View src_;
  i32 c_ = 1024, s_ = 0;
  i32 col_[kSpanX];
  const u8* row_[kSpanY];
};

// Output tiles small enough that the source pixels they read stay in the cache.
constexpr i32 kTile = 32;
// Run collects its pixels in a fixed buffer of kMaxRun entries and does not check the length it is
// given.
static_assert(kTile <= Rotation::kMaxRun);

// Rotated pixels x0..x1 - 1 of output row y into out, at the depth of bytes per pixel.
void Gather(const Rotation& r, int bytes, i32 y, i32 x0, i32 x1, u8* out) {
  if (bytes == 4)
    r.Run<4>(y, x0, x1, out);
  else if (bytes == 3)
    r.Run<3>(y, x0, x1, out);
  else
    r.Run<2>(y, x0, x1, out);
}

// dst = mix(dst, src2, alpha) over w x h rows, on the kernels Blt_Blend would choose.
void MixInPlace(u8* dst, i32 dstPitch, const u8* src2, i32 src2Pitch, i32 w, i32 h, i32 alpha, int bpp) {
  // Calls the kernels directly because src2 is often a tile in memory, which has no slot number
  // for Blt_Blend. With src1 equal to dst, alpha is the weight of src2 over what is already there.
  BlendJob job{};
  job.dst = dst;
  job.src1 = dst;
  job.dstPitch = job.src1Pitch = dstPitch;
  job.src2 = src2;
  job.src2Pitch = src2Pitch;
  job.w = w;
  job.h = h;
  job.alpha = (u32)Clamp(alpha, 0, 255);
  job.bpp = bpp;
  if (g_CpuHasMmx)
    Blt_BlendRowsSimd(job);
  else
    Blt_BlendRowsScalar(job);
}

// out(y, x0, x1, pixels) receives each run of rotated pixels, tile by tile.
template <typename F>
void ForRotatedRuns(const Rotation& rot, int bytes, const F& out) {
  // The work is shared out in whole rows of tiles: 23 of them, the last with only 16 pixel rows.
  // No two threads therefore write the same row, as long as out stays on the row it is given.
  ForEach((H + kTile - 1) / kTile, [&](i32 t0, i32 t1) {
    u8 run[kTile * 4];
    for (i32 ty = t0; ty < t1; ++ty)
      for (i32 x0 = 0; x0 < W; x0 += kTile) {
        const i32 x1 = std::min(x0 + kTile, W);
        for (i32 y = ty * kTile; y < std::min((ty + 1) * kTile, H); ++y) {
          Gather(rot, bytes, y, x0, x1, run);
          out(y, x0, x1, run);
        }
      }
  });
}

}  // namespace

int Trans_RotateSurface(int dst, int src, i32 angle, int wrap) {
  View d, s, unused;
  // In place is refused, since a turned pixel may read any part of a picture that is already
  // partly overwritten.
  if (!Open3(dst, src, src, &d, &s, &unused) || dst == src) return 0;
  const auto rot = std::make_unique<Rotation>(s, angle, wrap != 0);
  ForRotatedRuns(*rot, d.bytes, [&](i32 y, i32 x0, i32 x1, const u8* run) {
    std::memcpy(d.At(x0, y), run, (size_t)(x1 - x0) * d.bytes);
  });
  return 1;
}

int Trans_RotateBlend(int dst, int src, i32 angle, int wrap, i32 alpha) {
  return Trans_RotateBlendSeries(dst, src, &angle, 1, wrap, alpha);
}

// Mixes the copies over what dst already shows, in the order of the angles, so earlier copies are
// weakened by later ones. With the eight copies at alpha 17 of RotationBlur, each leaves 238/255
// of what was there, about 58 percent of the first picture in the end.
int Trans_RotateBlendSeries(int dst, int src, const i32* angles, int count, int wrap, i32 alpha) {
  View d, s, unused;
  if (!Open3(dst, src, src, &d, &s, &unused) || dst == src || count < 0) return 0;
  std::vector<std::unique_ptr<Rotation>> rots;
  // A null entry stands for a whole turn, which needs no tables and no gathering. The tables are
  // built before the threads start and are only read by them.
  for (int k = 0; k < count; ++k)
    rots.push_back(angles[k] % 360 == 0 ? nullptr : std::make_unique<Rotation>(s, angles[k], wrap != 0));
  const int B = d.bytes;
  // Tile by tile, every copy in turn, while the tile of dst is still in the cache.
  ForEach((H + kTile - 1) / kTile, [&](i32 t0, i32 t1) {
    std::vector<u8> tile((size_t)kTile * kTile * 4);
    for (i32 ty = t0; ty < t1; ++ty)
      for (i32 x0 = 0; x0 < W; x0 += kTile) {
        const i32 x1 = std::min(x0 + kTile, W), y0 = ty * kTile, y1 = std::min(y0 + kTile, H);
        // Finishing all the copies for one tile before the next gives the same picture as
        // whole-page passes, because each mix depends only on the pixel below it.
        for (int k = 0; k < count; ++k) {
          if (!rots[k]) {
            // Upright: the source itself.
            MixInPlace(d.At(x0, y0), d.pitch, s.At(x0, y0), s.pitch, x1 - x0, y1 - y0, alpha, d.bpp);
            continue;
          }
          const i32 pitch = kTile * B;
          for (i32 y = y0; y < y1; ++y) Gather(*rots[k], B, y, x0, x1, tile.data() + (size_t)(y - y0) * pitch);
          MixInPlace(d.At(x0, y0), d.pitch, tile.data(), pitch, x1 - x0, y1 - y0, alpha, d.bpp);
        }
      }
  });
  return 1;
}

// Moves the picture left: at offset 200 the outgoing page's columns from 200 on start at the left
// edge and the incoming page's first 200 columns follow at 1080. For a push to the right the
// caller swaps the pages and passes the width less the step.
int Trans_PushHorizontal(i32 offset, int incoming, int outgoing) {
  View d, in, out;
  if (!Open3(SLOT_SCREEN, incoming, outgoing, &d, &in, &out)) return 0;
  const i32 o = Clamp(offset, 0, W);
  for (i32 y = 0; y < H; ++y) {
    std::memmove(d.Row(y), out.At(o, y), (size_t)(W - o) * d.bytes);
    std::memmove(d.At(W - o, y), in.Row(y), (size_t)o * d.bytes);
  }
  return 1;
}

int Trans_PushVertical(i32 offset, int incoming, int outgoing) {
  View d, in, out;
  if (!Open3(SLOT_SCREEN, incoming, outgoing, &d, &in, &out)) return 0;
  const i32 o = Clamp(offset, 0, H);
  // Moves the picture up, the incoming page following from below with its first rows; swapped
  // pages and the height less the step push it down.
  for (i32 y = 0; y < H - o; ++y) std::memmove(d.Row(y), out.Row(y + o), (size_t)W * d.bytes);
  for (i32 y = 0; y < o; ++y) std::memmove(d.Row(H - o + y), in.Row(y), (size_t)W * d.bytes);
  return 1;
}

namespace {
// The displacement of line i of a ripple, 0 .. along - 1. The phase and the line are added
// as doubles: a screen effect's phase grows without bound.
i32 RippleShift(i32 i, i32 lines, i32 along, i32 amplitude, i32 phase) {
  const double k = 4.0 * 3.14159265358979323846 / lines;
  const i64 v = (i64)std::trunc(std::sin(((double)phase + i) * k) * amplitude) % along;
  return (i32)(v < 0 ? v + along : v);
}
}  // namespace

int Trans_SineRipple(int dst, int src, int vertical, i32 amplitude, i32 phase) {
  View d, s;
  const GfxSurface *ds, *ss;
  // The source must be another surface: the second copy of a row would otherwise read pixels the
  // first has already replaced.
  if (!OpenAnySize(dst, &d, &ds) || !OpenAnySize(src, &s, &ss) || ds == ss || d.bpp != s.bpp) return 0;
  const i32 w = std::min(ds->width, ss->width), h = std::min(ds->height, ss->height);
  const i32 lines = vertical ? w : h, along = vertical ? h : w;
  auto shiftOf = [&](i32 i) { return RippleShift(i, lines, along, amplitude, phase); };
  if (!vertical) {
    for (i32 y = 0; y < h; ++y) {
      const i32 m = shiftOf(y);
      // The row moves right by m and the m pixels pushed out at the right come back in at the
      // left. As m is always below w, both lengths stay valid.
      std::memmove(d.At(m, y), s.Row(y), (size_t)(w - m) * d.bytes);
      std::memmove(d.Row(y), s.At(w - m, y), (size_t)m * d.bytes);
    }
    return 1;
  }
  // Columns move down by their shift, wrapping round: output row y of column x reads
  // source row (y - shift) mod height. Blocks one cache line wide and 96 rows high keep
  // what the column runs touch in the first-level cache.
  constexpr i32 kStrip = 16, kBand = 96;
  const i32 pitch = d.pitch, B = d.bytes;
  std::vector<i32> shifts(w);
  // One sine per column, computed ahead, since each column is visited again in every band.
  for (i32 x = 0; x < w; ++x) shifts[x] = shiftOf(x);
  // Rows y0..y1 - 1 of column x, from source row y0 - m (wrapped) on.
  auto run = [&](auto bytes, i32 x, i32 y0, i32 y1, i32 m) {
    constexpr int N = decltype(bytes)::value;
    i32 from = y0 - m;
    // One addition is enough because m is below h. With h = 720, y0 = 96 and m = 200, the start is
    // -104 and becomes row 616.
    if (from < 0) from += h;
    u8* to = d.At(x, y0);
    const u8* src = s.At(x, from);
    for (i32 y = y0; y < y1; ++y, to += pitch) {
      std::memcpy(to, src, N);
      if (++from == h) {
        from = 0;
        src = s.At(x, 0);
      } else {
        src += s.pitch;
      }
    }
  };
  // The pieces here are strips of columns, not rows: threads share the rows of dst but never write
  // the same pixel.
  ForEach((w + kStrip - 1) / kStrip, [&](i32 s0, i32 s1) {
    for (i32 strip = s0; strip < s1; ++strip)
      for (i32 y0 = 0; y0 < h; y0 += kBand)
        for (i32 x = strip * kStrip; x < std::min((strip + 1) * kStrip, w); ++x) {
          const i32 y1 = std::min(y0 + kBand, h);
          if (B == 4)
            run(std::integral_constant<int, 4>{}, x, y0, y1, shifts[x]);
          else if (B == 3)
            run(std::integral_constant<int, 3>{}, x, y0, y1, shifts[x]);
          else
            run(std::integral_constant<int, 2>{}, x, y0, y1, shifts[x]);
        }
  });
  return 1;
}

namespace {

// dst = mix(a turned, b turned, alpha), tile by tile; with ripple the mix goes through a
// band buffer whose rows then land displaced in dst.
int RotatedMix(int dst, int a, i32 angleA, int b, i32 angleB, i32 alpha, bool wrap, bool ripple, i32 amplitude,
               i32 phase) {
  View d, va, vb;
  // Both sources are read all over while dst is being written, so neither may be dst.
  if (!Open3(dst, a, b, &d, &va, &vb) || dst == a || dst == b) return 0;
  const auto ra = std::make_unique<Rotation>(va, angleA, wrap);
  const auto rb = std::make_unique<Rotation>(vb, angleB, wrap);
  const int B = d.bytes;
  const i32 tilePitch = kTile * B;
  ForEach((H + kTile - 1) / kTile, [&](i32 t0, i32 t1) {
    std::vector<u8> band(ripple ? (size_t)kTile * W * B : 0), tile((size_t)kTile * tilePitch);
    // Without the ripple the mix is built directly in dst; with it, in a band buffer of full-width
    // rows, and the pitch has to follow that choice.
    const i32 outPitch = ripple ? W * B : d.pitch;
    for (i32 ty = t0; ty < t1; ++ty) {
      const i32 y0 = ty * kTile, y1 = std::min(y0 + kTile, H);
      u8* out = ripple ? band.data() : d.Row(y0);
      for (i32 x0 = 0; x0 < W; x0 += kTile) {
        const i32 x1 = std::min(x0 + kTile, W);
        for (i32 y = y0; y < y1; ++y) {
          // Page a goes straight to the output and b to the tile, which is then mixed over it;
          // alpha is therefore the weight of b.
          Gather(*ra, B, y, x0, x1, out + (size_t)(y - y0) * outPitch + (size_t)x0 * B);
          Gather(*rb, B, y, x0, x1, tile.data() + (size_t)(y - y0) * tilePitch);
        }
        MixInPlace(out + (size_t)x0 * B, outPitch, tile.data(), tilePitch, x1 - x0, y1 - y0, alpha, d.bpp);
      }
      if (!ripple) continue;
      for (i32 y = y0; y < y1; ++y) {
        // The shift uses the page row, not the row within the band, so the wave runs on across
        // band borders. It moves pixels only sideways, which keeps each band within its own rows
        // of dst.
        const i32 m = RippleShift(y, H, W, amplitude, phase);
        const u8* row = band.data() + (size_t)(y - y0) * outPitch;
        std::memcpy(d.At(m, y), row, (size_t)(W - m) * B);
        std::memcpy(d.Row(y), row + (size_t)(W - m) * B, (size_t)m * B);
      }
    }
  });
  return 1;
}

}  // namespace

int Trans_RotatedMix(int dst, int a, i32 angleA, int b, i32 angleB, i32 alpha, int wrap) {
  return RotatedMix(dst, a, angleA, b, angleB, alpha, wrap != 0, false, 0, 0);
}

int Trans_RotatedMixRippled(int dst, int a, i32 angleA, int b, i32 angleB, i32 alpha, i32 amplitude, i32 phase) {
  // Wrapping is always on here, so the corners show repeated picture instead of black.
  return RotatedMix(dst, a, angleA, b, angleB, alpha, true, true, amplitude, phase);
}
