/*
 * Changes a rectangle of an 8-bit mask in place for a moment, and widens glyphs into outlines.
 * Scaling and ramping first let Save copy the rectangle into the caller's record; once the changed
 * mask has been used, Blt_RestoreMask writes the copy back and frees it. A record must be restored
 * before it is used for another save, because Save overwrites its pointer without freeing. When
 * Save refuses, the mask stays unchanged and the restore does nothing.
 */
#include "gfx/mask_ops.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

namespace {

i32 ClampLevel(i32 v) { return v < 0 ? 0 : (v > 256 ? 256 : v); }

// Saves the rectangle into a new copy; false (and nothing saved) when the rectangle is not
// a usable part of the buffer or there is no memory.
bool Save(const GfxRect& r, MaskSaveRecord* rec, u8* buffer, u32 pitch) {
  rec->saved = nullptr;
  rec->buffer = nullptr;
  rec->rect = r;
  rec->pitch = pitch;
  const i64 w = (i64)r.right - r.left, h = (i64)r.bottom - r.top;
  // The right edge is checked against the pitch, but the number of rows is not known here: the
  // caller must keep bottom within the buffer.
  if (w <= 0 || h <= 0 || r.left < 0 || r.top < 0 || (u64)r.right > pitch || !buffer) return false;
  u8* copy = (u8*)std::malloc((size_t)(w * h));
  if (!copy) return false;
  rec->saved = copy;
  rec->buffer = buffer;
  for (i64 row = 0; row < h; ++row) {
    std::memcpy(copy + row * w, buffer + (size_t)(r.top + row) * pitch + r.left, (size_t)w);
  }
  return true;
}

}  // namespace

MaskSaveRecord* Blt_SaveAndScaleMask(const GfxRect& r, MaskSaveRecord* rec, i32 level, u8* buffer, u32 pitch) {
  if (!rec) return rec;
  if (!Save(r, rec, buffer, pitch)) return rec;
  const u32 l = (u32)ClampLevel(level);
  // Sixteen bytes a step: the window's mask is scaled on every frame it is drawn. The
  // product of a byte and a level of at most 256 fits a 16-bit lane.
  const __m128i lv = _mm_set1_epi16((short)l), z = _mm_setzero_si128();
  for (i32 y = r.top; y < r.bottom; ++y) {
    u8* p = buffer + (size_t)y * pitch;
    i32 x = r.left;
    for (; x + 16 <= r.right; x += 16) {
      const __m128i v = _mm_loadu_si128((const __m128i*)(p + x));
      const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, z), lv), 8);
      const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, z), lv), 8);
      _mm_storeu_si128((__m128i*)(p + x), _mm_packus_epi16(lo, hi));
    }
    // The remaining columns, fewer than sixteen, get the same result as the lanes: 200 at level
    // 128 becomes 25600 >> 8 = 100, and level 256 leaves a byte as it was.
    for (; x < r.right; ++x) p[x] = (u8)((p[x] * l) >> 8);
  }
  return rec;
}

MaskSaveRecord* Blt_SaveAndRampMask(const GfxRect& r, MaskSaveRecord* rec, i32 levelA, u8* buffer, u32 pitch,
                                    i32 direction, i32 levelB) {
  if (!rec) return rec;
  i32 lo = ClampLevel(levelA), hi = ClampLevel(levelB);
  if (lo > hi) {
    const i32 t = lo;
    lo = hi;
    hi = t;
  }
  if (!Save(r, rec, buffer, pitch)) return rec;
  const i32 w = r.right - r.left;
  // A whole step per column: a rectangle wider than hi - lo stays at lo.
  const i32 step = (hi - lo) / w;
  for (i32 y = r.top; y < r.bottom; ++y) {
    u8* p = buffer + (size_t)y * pitch + r.left;
    for (i32 x = 0; x < w; ++x) {
      u32 level;
      if (direction == 0 || direction == 1) {
        // From 0 to 200 over 50 columns the step is 4: direction 0 runs from 0 up to 196,
        // direction 1 from 196 down to 0.
        level = (u32)(lo + step * (direction == 0 ? x : w - x - 1));
        if (level > 255) level = 255;
      } else {
        level = (u32)lo;
      }
      p[x] = (u8)((p[x] * level) >> 8);
    }
  }
  return rec;
}

void Blt_RestoreMask(MaskSaveRecord* rec) {
  if (!rec || !rec->saved) return;
  if (rec->buffer) {
    const GfxRect& r = rec->rect;
    const size_t w = (size_t)(r.right - r.left);
    for (i32 row = 0; row < r.bottom - r.top; ++row) {
      std::memcpy(rec->buffer + (size_t)(r.top + row) * rec->pitch + r.left, rec->saved + row * w, w);
    }
  }
  std::free(rec->saved);
  // A cleared pointer turns a second restore of the same record into a no-op.
  rec->saved = nullptr;
}

int Blt_DilateGlyphMask(i32 stride, u8* dst, const u8* glyph, i32 offset, i32 height, i32 gw, i32 gh) {
  if (!dst || !glyph || stride <= 0 || height <= 0 || offset < 0 || gw <= 0 || gh <= 0) return 1;
  // Glyph rows are padded to four bytes, so a width of 13 is read with a pitch of 16.
  const i64 glyphPitch = ((i64)gw + 3) & ~(i64)3;
  // The offset is split into row and column so that edges can be tested: 1005 at a stride of 100
  // is row 10, column 5.
  const i64 row0 = offset / stride, col0 = offset % stride;
  for (i64 gy = 0; gy < gh; ++gy) {
    const u8* g = glyph + gy * glyphPitch;
    for (i64 gx = 0; gx < gw; ++gx) {
      const u32 v = g[gx];
      if (!v) continue;
      const u8 e = (u8)(4 * v > 255 ? 255 : 4 * v);
      const i64 r = row0 + gy, c = col0 + gx;
      for (i64 dy = -1; dy <= 1; ++dy) {
        const i64 rr = r + dy;
        if (rr < 0 || rr >= height) continue;
        for (i64 dx = -1; dx <= 1; ++dx) {
          const i64 cc = c + dx;
          // Without this test a neighbour left of column 0 would land at the end of the row above.
          if (cc < 0 || cc >= stride) continue;
          u8& q = dst[rr * stride + cc];
          // Keeping the larger value makes overlapping neighbourhoods independent of the order in
          // which pixels are visited.
          if (q < e) q = e;
        }
      }
    }
  }
  return 1;
}
