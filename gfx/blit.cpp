#include "gfx/blit.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gfx/blend_kernels.h"
#include "gfx/device.h"
#include "gfx/effects.h"
#include "gfx/pixel_format.h"
#include "gfx/row_split.h"
#include "gfx/surface.h"

namespace {

// Clip bounds of a list destination: the back buffer's size, or the slot's recorded size.
bool ListBounds(int dst, i64* w, i64* h) {
  if (dst == BLT_TARGET_BACKBUFFER) {
    *w = g_DisplayWidth;
    *h = g_DisplayHeight;
    return true;
  }
  if (!Gfx_SlotInRange(dst)) return false;
  *w = g_SurfaceSlotInfo[dst].width;
  *h = g_SurfaceSlotInfo[dst].height;
  return true;
}

// A row between two surfaces. Our own loop: the C library's copy slows down badly when
// source and destination sit at the same offset within a page, which slots of one size do.
void CopyRow(u8* d, const u8* s, size_t n) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128((const __m128i*)(s + i));
    const __m128i b = _mm_loadu_si128((const __m128i*)(s + i + 16));
    const __m128i c = _mm_loadu_si128((const __m128i*)(s + i + 32));
    const __m128i e = _mm_loadu_si128((const __m128i*)(s + i + 48));
    _mm_storeu_si128((__m128i*)(d + i), a);
    _mm_storeu_si128((__m128i*)(d + i + 16), b);
    _mm_storeu_si128((__m128i*)(d + i + 32), c);
    _mm_storeu_si128((__m128i*)(d + i + 48), e);
  }
  for (; i + 16 <= n; i += 16) _mm_storeu_si128((__m128i*)(d + i), _mm_loadu_si128((const __m128i*)(s + i)));
  if (i < n) std::memcpy(d + i, s + i, n - i);
}

// Keyed copy of one row: source pixels whose colour bits equal the key are skipped. Walks
// right to left when asked, for a row copied onto itself further right; four pixels at a
// time unless the row is copied onto itself.
template <int BYTES>
void KeyedRow(u8* d, const u8* s, i64 w, u32 cbits, u32 key, bool backward, bool sameRow) {
  using Px = std::conditional_t<BYTES == 2, u16, u32>;
  if (BYTES == 4 && !sameRow) {
    // Four pixels at a time: keep the destination where the source is the key.
    const __m128i km = _mm_set1_epi32((int)cbits), kv = _mm_set1_epi32((int)key);
    i64 i = 0;
    for (; i + 4 <= w; i += 4) {
      const __m128i sp = _mm_loadu_si128((const __m128i*)(s + i * 4));
      const __m128i dp = _mm_loadu_si128((const __m128i*)(d + i * 4));
      const __m128i eq = _mm_cmpeq_epi32(_mm_and_si128(sp, km), kv);
      _mm_storeu_si128((__m128i*)(d + i * 4), _mm_or_si128(_mm_and_si128(eq, dp), _mm_andnot_si128(eq, sp)));
    }
    for (; i < w; ++i) {
      u32 p;
      std::memcpy(&p, s + i * 4, 4);
      if ((p & cbits) != key) std::memcpy(d + i * 4, &p, 4);
    }
    return;
  }
  for (i64 j = 0; j < w; ++j) {
    const i64 i = backward ? w - 1 - j : j;
    u32 p;
    if constexpr (BYTES == 3) {
      p = (u32)s[i * 3] | ((u32)s[i * 3 + 1] << 8) | ((u32)s[i * 3 + 2] << 16);
      if ((p & cbits) != key) std::memcpy(d + i * 3, s + i * 3, 3);
    } else {
      Px v;
      std::memcpy(&v, s + i * BYTES, BYTES);
      p = v;
      if ((p & cbits) != key) std::memcpy(d + i * BYTES, &v, BYTES);
    }
  }
}

// Copies a w x h block between surfaces of the same format, like memmove when both are
// the same surface and the blocks overlap. keyed: source pixels equal to the key stay out.
void CopyBlock(GfxSurface* D, i64 dx, i64 dy, const GfxSurface* S, i64 sx, i64 sy, i64 w, i64 h,
               bool keyed) {
  const int bytes = Gfx_BytesPerPixel(S->bpp);
  if (!bytes || Gfx_BytesPerPixel(D->bpp) != bytes) return;
  const bool same = D == S;
  const bool upward = same && dy > sy;  // copy rows bottom-up
  const bool backward = same && dy == sy && dx > sx;
  const u32 cbits = Gfx_ColourBits();
  const u32 key = S->colorKey & cbits;
  auto copyRows = [&](i64 k0, i64 k1) {
    for (i64 k = k0; k < k1; ++k) {
      const i64 row = upward ? h - 1 - k : k;
      const u8* s = S->pixels + (size_t)(sy + row) * S->pitch + (size_t)sx * bytes;
      u8* d = D->pixels + (size_t)(dy + row) * D->pitch + (size_t)dx * bytes;
      if (!keyed) {
        if (same)
          std::memmove(d, s, (size_t)(w * bytes));
        else
          CopyRow(d, s, (size_t)(w * bytes));
      } else if (bytes == 4) {
        // Within one row of one surface the four-pixel steps could read what they wrote.
        KeyedRow<4>(d, s, w, cbits, key, backward, same && dy == sy);
      } else if (bytes == 3) {
        KeyedRow<3>(d, s, w, cbits, key, backward, true);
      } else {
        KeyedRow<2>(d, s, w, cbits, key, backward, true);
      }
    }
  };
  // Between two surfaces the rows are independent; within one the order above matters.
  if (same)
    copyRows(0, h);
  else
    Gfx_ForRows(h, w * h, copyRows);
}

}  // namespace

namespace {

// An entry of a straight-copy list clipped against its destination and its source: w x h
// pixels from (sx, sy) of S to (x, y) of D. False when nothing is left to copy.
struct ClippedCopy {
  GfxSurface* D;
  const GfxSurface* S;
  i64 x, y, sx, sy, w, h;
};
bool ClipListEntry(const BltListEntry* e, ClippedCopy* c) {
  if (!e->srcRect || !e->dstRect) return false;
  i64 sl = e->srcRect->left, st = e->srcRect->top, sr = e->srcRect->right, sb = e->srcRect->bottom;
  i64 x = e->dstRect->left, y = e->dstRect->top;
  const i64 r = e->dstRect->right, b = e->dstRect->bottom;
  if (x < 0) {
    sl -= x;
    x = 0;
  }
  if (y < 0) {
    st -= y;
    y = 0;
  }
  if (sl < 0) {
    x -= sl;
    sl = 0;
  }
  if (st < 0) {
    y -= st;
    st = 0;
  }
  i64 W = 0, H = 0;
  if (!ListBounds(e->dst, &W, &H)) return false;
  if (r > W) sr -= r - W;
  if (b > H) sb -= b - H;
  GfxSurface* D = Gfx_SlotSurface(e->dst);
  const GfxSurface* S = Gfx_SlotSurface(e->src);
  if (!D || !S) return false;
  // Whatever the rectangles say, the copy stays inside both surfaces.
  sr = std::min<i64>(sr, S->width);
  sb = std::min<i64>(sb, S->height);
  sr = std::min<i64>(sr, sl + (D->width - x));
  sb = std::min<i64>(sb, st + (D->height - y));
  if (sr <= sl || sb <= st) return false;
  *c = ClippedCopy{D, S, x, y, sl, st, sr - sl, sb - st};
  return true;
}

}  // namespace

void Gfx_BltFastList(const BltListEntry* list) {
  if (!list) return;
  ClippedCopy c;
  for (const BltListEntry* e = list; e->dst != BLT_LIST_END; ++e)
    if (ClipListEntry(e, &c)) CopyBlock(c.D, c.x, c.y, c.S, c.sx, c.sy, c.w, c.h, (e->flags & BLT_SRCCOLORKEY) != 0);
}

bool Gfx_BltFastListRows(const BltListEntry* list, i64 top, i64 bottom) {
  if (!list) return true;
  ClippedCopy c;
  for (const BltListEntry* e = list; e->dst != BLT_LIST_END; ++e)
    if (ClipListEntry(e, &c) && c.D == c.S) return false;
  for (const BltListEntry* e = list; e->dst != BLT_LIST_END; ++e) {
    if (!ClipListEntry(e, &c)) continue;
    const i64 y0 = std::max(c.y, top), y1 = std::min(c.y + c.h, bottom);
    if (y0 < y1) CopyBlock(c.D, c.x, y0, c.S, c.sx, c.sy + (y0 - c.y), c.w, y1 - y0, (e->flags & BLT_SRCCOLORKEY) != 0);
  }
  return true;
}

void Gfx_StretchBltList(const BltListEntry* list) {
  if (!list) return;
  for (const BltListEntry* e = list; e->dst != BLT_LIST_END; ++e) {
    if (!e->srcRect || !e->dstRect) continue;
    i64 sl = e->srcRect->left, st = e->srcRect->top, sr = e->srcRect->right, sb = e->srcRect->bottom;
    i64 dl = e->dstRect->left, dt = e->dstRect->top, dr = e->dstRect->right, db = e->dstRect->bottom;
    // The source moves one to one with a clipped destination edge, whatever the scale.
    if (dl < 0) {
      sl -= dl;
      dl = 0;
    }
    if (dt < 0) {
      st -= dt;
      dt = 0;
    }
    i64 W = 0, H = 0;
    if (!ListBounds(e->dst, &W, &H)) continue;
    if (dr > W) {
      sr += W - dr;
      dr = W;
    }
    if (db > H) {
      sb += H - db;
      db = H;
    }
    auto narrow = [](i64 v) { return (i32)std::clamp<i64>(v, INT32_MIN, INT32_MAX); };
    const GfxRect s{narrow(sl), narrow(st), narrow(sr), narrow(sb)};
    const GfxRect d{narrow(dl), narrow(dt), narrow(dr), narrow(db)};
    GfxSurface* D = Gfx_SlotSurface(e->dst);
    GfxSurface* S = Gfx_SlotSurface(e->src);
    if (!D || !S) continue;
    Fx_StretchBlend(s, D, S, d, nullptr, nullptr, 0, (e->flags & BLT_SOFTWARE_STRETCH) ? 1 : 0);
  }
}

int Blt_Blend(GfxSize size, GfxPoint p2, int dst, int src1, int src2, GfxPoint pd, GfxPoint p1,
              i32 alphaArg, const u8* mask, u32 mode, size_t maskBytes) {
  u32 alpha = (u32)alphaArg & 0xFFFF;
  if (alpha > 255) alpha = 255;
  if ((mode & BLEND_MASK_ALPHA) && !mask) return 0;
  const GfxSurface* D = Gfx_SlotInRange(dst) ? g_SurfaceTable[dst] : nullptr;
  if (!D) return 0;
  const i64 W = D->width, H = D->height;
  i64 w = size.w, h = size.h;
  i64 dx = pd.x, dy = pd.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;

  // Against the destination.
  if (dx < 0) {
    if (w + dx <= 0) return 1;
    w += dx;
    x1 -= dx;
    x2 -= dx;
    dx = 0;
  }
  if (dy < 0) {
    if (h + dy <= 0) return 1;
    h += dy;
    y1 -= dy;
    y2 -= dy;
    dy = 0;
  }
  if (dx + w > W) {
    if (dx >= W) return 1;
    w = W - dx;
  }
  if (dy + h > H) {
    if (dy >= H) return 1;
    h = H - dy;
  }

  // Against both sources: moving a left or top edge moves all three points together.
  const GfxSurface* S1 = Gfx_SlotInRange(src1) ? g_SurfaceTable[src1] : nullptr;
  const GfxSurface* S2 = Gfx_SlotInRange(src2) ? g_SurfaceTable[src2] : nullptr;
  if (!S1 || !S2) return 0;
  // sx and sy are one of the two source points, so adding k to both brings it to 0.
  auto clipSource = [&](i64& sx, i64& sy, i64 sw, i64 sh) {
    if (sx < 0) {
      const i64 k = -sx;
      w -= k;
      dx += k;
      x1 += k;
      x2 += k;
    }
    if (sy < 0) {
      const i64 k = -sy;
      h -= k;
      dy += k;
      y1 += k;
      y2 += k;
    }
    if (sx + w > sw) w = sw - sx;
    if (sy + h > sh) h = sh - sy;
  };
  clipSource(x1, y1, S1->width, S1->height);
  clipSource(x2, y2, S2->width, S2->height);
  // Against the mask, when it is shorter than src2's surface.
  if ((mode & BLEND_MASK_ALPHA) && maskBytes != BLT_MASK_COVERS_SRC2 && w > 0 && h > 0) {
    const i64 rowEnd = x2 + w;  // one past the last byte used in each row
    if ((u64)rowEnd > maskBytes) return 1;
    i64 rows = (i64)((maskBytes - (u64)rowEnd) / (u64)S2->width) + 1 - y2;
    if (h > rows) h = rows;
  }
  if (w <= 0 || h <= 0) return 1;

  GfxSize sz{(i32)w, (i32)h};
  GfxPoint d{(i32)dx, (i32)dy}, a{(i32)x1, (i32)y1}, b{(i32)x2, (i32)y2};
  if (g_ScreenBpp == 16) {
    return g_CpuHasMmx ? Blt_BlendMmx16(dst, src1, src2, d, a, b, sz, alpha, mask, mode)
                       : Blt_Blend16(dst, src1, src2, d, a, b, sz, alpha, mask, mode);
  }
  return g_CpuHasMmx ? Blt_BlendMmx32(dst, src1, src2, d, a, b, sz, alpha, mask, mode)
                     : Blt_Blend32(dst, src1, src2, d, a, b, sz, alpha, mask, mode);
}

void Gfx_CopySlotRect(int dst, int src, const GfxRect& srcRect, const GfxRect& dstRect, u32 flags) {
  const BltListEntry list[2] = {{dst, src, &srcRect, &dstRect, flags}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

void Gfx_CopyScreenSlot(int dst, int src) {
  static constexpr GfxRect kScreen = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  Gfx_CopySlotRect(dst, src, kScreen, kScreen);
}
