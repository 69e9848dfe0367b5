#include "text/glyph_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/settings.h"
#include "gfx/blit.h"
#include "gfx/effects.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "text/font.h"
#include "text/glyph_cache.h"
#include "text/glyph_colours.h"
#include "text/sjis.h"

namespace {

i64 GlyphPitch(i64 width) { return (width + 3) & ~(i64)3; }

// No real glyph comes near this; a box beyond it is taken as empty.
constexpr u32 GLYPH_MAX_SIDE = 4096;

// The box fits in the bitmap's bytes and is of a sane size.
bool BoxFits(const GlyphMetrics& gm, i32 size) {
  return gm.gmBlackBoxX <= GLYPH_MAX_SIDE && gm.gmBlackBoxY <= GLYPH_MAX_SIDE &&
         (u64)GlyphPitch(gm.gmBlackBoxX) * gm.gmBlackBoxY <= (u64)std::max<i32>(size, 0);
}

// The byte loops below run for every glyph of every redrawn text: 16 bytes at a time,
// then byte by byte.
#if defined(__SSE2__)
constexpr i64 LANES = 16;
inline __m128i Load16(const u8* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void Store16(u8* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }
// min(4v, 255) for every byte: two saturating doublings.
inline __m128i Level16(__m128i v) {
  v = _mm_adds_epu8(v, v);
  return _mm_adds_epu8(v, v);
}
#endif
inline u8 Level(u32 v) { return (u8)(v >= 64 ? 255u : 4 * v); }

// Writes the levels of glyph columns [c0, c1) and rows [r0, r1) at (left, top) of the
// buffer; the caller has clipped the ranges to it.
void BlitRange(u8* dst, i64 pitch, const u8* src, i64 srcPitch, i64 c0, i64 c1, i64 r0, i64 r1, i64 left, i64 top) {
  for (i64 r = r0; r < r1; ++r) {
    const u8* s = src + r * srcPitch;
    u8* d = dst + (top + r) * pitch + left;
    i64 c = c0;
#if defined(__SSE2__)
    for (; c + LANES <= c1; c += LANES) {
      const __m128i v = Load16(s + c);
      const __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), Load16(d + c));
      Store16(d + c, _mm_or_si128(keep, Level16(v)));
    }
#endif
    for (; c < c1; ++c) {
      const u32 v = s[c];
      d[c] = v ? Level(v) : d[c];
    }
  }
}

// d[i] = max(d[i], a[i], b[i], c[i]) for n bytes.
void RaiseTo(u8* d, const u8* a, const u8* b, const u8* c, i64 n) {
  i64 i = 0;
#if defined(__SSE2__)
  for (; i + LANES <= n; i += LANES)
    Store16(d + i, _mm_max_epu8(_mm_max_epu8(Load16(d + i), Load16(a + i)), _mm_max_epu8(Load16(b + i), Load16(c + i))));
#endif
  for (; i < n; ++i) d[i] = std::max(std::max(d[i], a[i]), std::max(b[i], c[i]));
}

// The two small bitmap-like sizes never get an outline.
bool NoOutlineSize(i64 width, i64 height) { return width == 8 ? height == 16 : (width == 4 && height == 8); }

i64 ClampI32(i64 v) { return std::clamp<i64>(v, INT32_MIN, INT32_MAX); }

// A box of a glyph and its one-pixel margin that lies anywhere near the surface: farther
// out nothing of it can be drawn.
bool NearSurface(i64 left, i64 top, i64 right, i64 bottom, i64 w, i64 h) {
  return right + 1 > 0 && bottom + 1 > 0 && left - 1 < w && top - 1 < h;
}

// Plain mode: the pixels of a thresholded glyph at (left, top), clipped to the surface.
void DrawPlainGlyph(const GfxSlotDC& dc, const u8* bits, i64 bw, i64 bh, i64 left, i64 top, u32 pixel) {
  const i64 pitch = GlyphPitch(bw);
  const int bytes = Gfx_BytesPerPixel(dc.bpp);
  if (!bytes) return;
  const i64 c0 = std::max<i64>(0, -left), c1 = std::min<i64>(bw, dc.width - left);
  const i64 r0 = std::max<i64>(0, -top), r1 = std::min<i64>(bh, dc.height - top);
  for (i64 r = r0; r < r1; ++r)
    for (i64 c = c0; c < c1; ++c)
      if (bits[r * pitch + c] >= 32)
        Gfx_StorePixel(dc.bpp, dc.pixels + (top + r) * dc.pitch + (left + c) * bytes, pixel);
}

struct DrawCall {
  int slot;
  int colour;
  i64 x, y;
  int cellWidth, height;
  const char* face;
  u8* alpha;
  const u8* colours;
  int opaque;
  u32 backColour;
};

// One character in plain mode; 0 when its bitmap could not be had.
int DrawPlainChar(const DrawCall& c, FontHandle font, u32 code, int bytes, i64 cellX) {
  GfxSlotDC dc{};
  if (!Gfx_GetSlotDC(c.slot, &dc)) return 1;
  if (c.opaque) {
    const GfxRect cell{(i32)ClampI32(cellX), (i32)ClampI32(c.y), (i32)ClampI32(cellX + (i64)bytes * c.cellWidth),
                       (i32)ClampI32(c.y + c.height)};
    Gfx_FillRectPixel(Gfx_SlotSurface(c.slot), cell, Gfx_PackColorref(c.backColour));
  }
  GlyphMetrics gm{};
  const i32 size = Font_RenderGlyph(font, code, &gm, nullptr, 0);
  if (size > 0 && BoxFits(gm, size)) {
    u8* bits = (u8*)std::malloc((size_t)size);
    if (!bits) {
      Gfx_ReleaseSlotDC(c.slot, &dc);
      return 0;
    }
    TextMetrics tm{};
    Font_GetTextMetrics(font, &tm);
    if (Font_RenderGlyph(font, code, &gm, bits, (size_t)size) == size && BoxFits(gm, size) && gm.gmBlackBoxX &&
        gm.gmBlackBoxY) {
      const i64 left = cellX + gm.gmptGlyphOriginX, top = c.y + tm.tmAscent - gm.gmptGlyphOriginY;
      if (NearSurface(left, top, left + gm.gmBlackBoxX, top + gm.gmBlackBoxY, dc.width, dc.height)) {
        if (g_Settings.FontEdge && c.alpha) {
          const u32 shadow = Gfx_PackColorref(g_TextColors[7]);
          const i64 off[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
          for (const auto& o : off)
            DrawPlainGlyph(dc, bits, gm.gmBlackBoxX, gm.gmBlackBoxY, left + o[0], top + o[1], shadow);
        }
        DrawPlainGlyph(dc, bits, gm.gmBlackBoxX, gm.gmBlackBoxY, left, top, Gfx_PackColorref(g_TextColors[c.colour]));
      }
    }
    std::free(bits);
  }
  Gfx_ReleaseSlotDC(c.slot, &dc);
  return 1;
}

// The work slot of the outlines: a picture of the outline colour at least the glyph's
// box and margin, which Blt_Blend reads from its top left. It is kept, and filled again
// only when it grows or the colour changes, for the length of one call, and given back
// when the call ends, as each glyph used to give it back. Drawing into that slot itself
// keeps the old way of a fresh picture per glyph.
class EdgeWork {
 public:
  explicit EdgeWork(int target) : keep_(target != SLOT_GLYPH_WORK) {}
  ~EdgeWork() {
    if (made_) Gfx_ReleaseSurface(SLOT_GLYPH_WORK);
  }
  bool Ready(i32 w, i32 h, u32 colour) {
    if (made_ && w <= w_ && h <= h_ && colour == colour_) return true;
    i32 nw = keep_ ? std::max(w, w_) : w, nh = keep_ ? std::max(h, h_) : h;
    if (!Gfx_CreateSurface(SLOT_GLYPH_WORK, nw, nh)) {
      // No room for the grown picture: the glyph's own size, as before.
      nw = w;
      nh = h;
      if (!Gfx_CreateSurface(SLOT_GLYPH_WORK, nw, nh)) {
        made_ = false;
        w_ = h_ = 0;
        return false;
      }
    }
    made_ = true;
    w_ = nw;
    h_ = nh;
    colour_ = colour;
    Gfx_FillSlot(SLOT_GLYPH_WORK, colour);
    return true;
  }
  void Done() {
    if (keep_) return;
    Gfx_ReleaseSurface(SLOT_GLYPH_WORK);
    made_ = false;
    w_ = h_ = 0;
  }

 private:
  bool keep_, made_ = false;
  i32 w_ = 0, h_ = 0;
  u32 colour_ = 0;
};

}  // namespace

void Text_BlitGray8Alpha(i32 rows, i32 width, u8* alpha, const u8* bitmap, i64 offset, i32 pitch, i32 bufferRows) {
  if (!alpha || !bitmap || rows <= 0 || width <= 0 || pitch <= 0 || bufferRows <= 0 || offset < 0) return;
  const i64 row0 = offset / pitch, col0 = offset % pitch;
  if (row0 >= bufferRows) return;
  BlitRange(alpha, pitch, bitmap, GlyphPitch(width), 0, std::min<i64>(width, pitch - col0), 0,
            std::min<i64>(rows, bufferRows - row0), col0, row0);
}

void Text_BlitGray8AlphaAt(u8* alpha, i32 pitch, i32 bufferRows, const u8* bitmap, i32 width, i32 rows, i64 left,
                           i64 top) {
  if (!alpha || !bitmap || rows <= 0 || width <= 0 || pitch <= 0 || bufferRows <= 0) return;
  const i64 c0 = std::max<i64>(0, -left), c1 = std::min<i64>(width, pitch - left);
  const i64 r0 = std::max<i64>(0, -top), r1 = std::min<i64>(rows, bufferRows - top);
  if (c0 >= c1 || r0 >= r1) return;
  BlitRange(alpha, pitch, bitmap, GlyphPitch(width), c0, c1, r0, r1, left, top);
}

void Text_DilateGlyphAt(u8* alpha, i32 pitch, i32 bufferRows, const u8* bitmap, i32 width, i32 rows, i64 left,
                        i64 top) {
  if (!alpha || !bitmap || rows <= 0 || width <= 0 || pitch <= 0 || bufferRows <= 0) return;
  // The outline covers the glyph's box and a one-pixel margin, clipped to the buffer.
  const i64 sw = (i64)width + 2, sh = (i64)rows + 2;
  const i64 ox = left - 1, oy = top - 1;
  const i64 c0 = std::max<i64>(0, -ox), c1 = std::min<i64>(sw, pitch - ox);
  const i64 r0 = std::max<i64>(0, -oy), r1 = std::min<i64>(sh, bufferRows - oy);
  if (c0 >= c1 || r0 >= r1) return;
  // Raising every 3x3 neighbourhood to a level is the largest level over the 3x3 around
  // each pixel: a maximum over three columns, then over three rows. The levels sit in a
  // picture with a zero border of two, so that no loop tests an edge.
  static std::vector<u8> levels, across;  // main thread only
  const i64 gp = GlyphPitch(width), lw = sw + 2, lh = sh + 2;
  levels.assign((size_t)(lw * lh), 0);
  across.resize((size_t)(sw * lh));
  BlitRange(levels.data(), lw, bitmap, gp, 0, width, 0, rows, 2, 2);
  std::fill(across.begin(), across.end(), (u8)0);
  for (i64 r = 0; r < lh; ++r) {
    const u8* s = levels.data() + r * lw;
    RaiseTo(across.data() + r * sw, s, s + 1, s + 2, sw);
  }
  for (i64 r = r0; r < r1; ++r) {
    const u8* a = across.data() + r * sw + c0;
    RaiseTo(alpha + (oy + r) * pitch + ox + c0, a, a + sw, a + 2 * sw, c1 - c0);
  }
}

i32 Text_DrawToSurface(int slot, int colour, int x, int y, int cellWidth, int height, const char* face,
                       const char* text, u8* alpha, const u8* colours, int opaque, u32 backColour) {
  const DrawCall c{
      slot, Text_ColourIndex(colour), x, y, cellWidth, height, face ? face : "", alpha, colours, opaque, backColour};
  FontHandle font = nullptr;
  if (alpha) {
    if (!Font_Create(&font, cellWidth, height, g_FontClearType ? 1 : 0, c.face)) {
      // Only when the plain font can be made was smoothing to blame: a font that cannot
      // be made at all (no face, no size) must not cost every later text its smoothing.
      if (!g_FontClearType || !Font_Create(&font, cellWidth, height, 0, c.face)) return 0;
      g_FontClearType = 0;
    }
  } else if (!Font_Create(&font, cellWidth, height, 0, c.face)) {
    return 0;
  }
  bool glyphMode = g_FontClearType && alpha;
  EdgeWork work{slot};
  i64 lowest = c.y + height;
  if (!text) text = "";

  for (i64 i = 0; text[i];) {
    const int n = Text_SjisCharBytes(text + i);
    const u32 code = n == 2 ? ((u32)(u8)text[i] << 8 | (u8)text[i + 1]) : (u8)text[i];
    const i64 cellX = c.x + i * (i64)cellWidth;
    const bool space = code == 0x20 || code == 0x8140;

    if (!glyphMode) {
      if (!(space && alpha) && !DrawPlainChar(c, font, code, n, cellX)) {
        Font_Delete(font);
        return 0;
      }
      i += n;
      continue;
    }
    if (space) {
      i += n;
      continue;
    }
    GfxSlotDC dc{};
    if (!Gfx_GetSlotDC(slot, &dc)) {
      i += n;
      continue;
    }
    GlyphMetrics gm{};
    TextMetrics tm{};
    u8* fresh = nullptr;
    const u8* bits = Glyph_Get(cellWidth, height, c.face, code, &gm, &tm);
    if (!bits) {
      Font_GetTextMetrics(font, &tm);
      const i32 size = Font_RenderGlyph(font, code, &gm, nullptr, 0);
      if (size < 0) {
        // The rasteriser failed: no more smoothing this run; this character and the
        // rest go out plain.
        Gfx_ReleaseSlotDC(slot, &dc);
        g_FontClearType = 0;
        glyphMode = false;
        Font_Delete(font);
        if (!Font_Create(&font, cellWidth, height, 0, c.face)) return 0;
        continue;
      }
      // At least a few bytes, so that a stored empty glyph is told from a missing one.
      fresh = (u8*)std::malloc((size_t)std::max<i32>(size, 4));
      if (!fresh) {
        Gfx_ReleaseSlotDC(slot, &dc);
        Font_Delete(font);
        return 0;
      }
      if (size > 0 && Font_RenderGlyph(font, code, &gm, fresh, (size_t)size) != size) {
        std::free(fresh);
        Gfx_ReleaseSlotDC(slot, &dc);
        break;
      }
      // A box the bitmap does not fill is drawn as nothing (and cached so).
      if (!BoxFits(gm, size)) gm.gmBlackBoxX = gm.gmBlackBoxY = 0;
      bits = fresh;
    }
    // The alpha buffer has the slot's size.
    const i32 sw = dc.width, sh = dc.height;
    Gfx_ReleaseSlotDC(slot, &dc);

    const i64 bw = gm.gmBlackBoxX, bh = gm.gmBlackBoxY;
    if (bw > 0 && bh > 0) {
      const i64 left = cellX + gm.gmptGlyphOriginX;
      const i64 top = c.y + height - tm.tmDescent - gm.gmptGlyphOriginY;
      const i64 right = left + bw, bottom = top + bh;
      const int ci = colours ? Text_ColourIndex(colours[i]) : c.colour;
      lowest = std::max(lowest, bottom);
      if (NearSurface(left, top, right, bottom, sw, sh)) {
        Fx_GradientFill(Text_ColorrefToRgb(g_TextEdgeColors[ci]),
                        GfxRect{(i32)ClampI32(left), (i32)ClampI32(top), (i32)ClampI32(right), (i32)ClampI32(bottom)},
                        slot, Text_ColorrefToRgb(g_TextEdgeColorsAlt[ci]));
        const bool edge = g_Settings.FontEdge && code != '_' && !NoOutlineSize(cellWidth, height);
        Text_BlitGray8AlphaAt(alpha, sw, sh, bits, (i32)bw, (i32)bh, left, top);
        if (edge && work.Ready((i32)bw + 2, (i32)bh + 2, g_TextOutlineColors[ci])) {
          // The edge colour shows wherever the glyph does not cover, then the alpha
          // takes the outline's coverage.
          const GfxPoint at{(i32)left - 1, (i32)top - 1};
          Blt_Blend(GfxSize{(i32)bw + 2, (i32)bh + 2}, at, slot, SLOT_GLYPH_WORK, slot, at, GfxPoint{0, 0}, 0, alpha,
                    BLEND_MASK_ALPHA);
          work.Done();
          Text_DilateGlyphAt(alpha, sw, sh, bits, (i32)bw, (i32)bh, left, top);
        }
      }
    }
    if (fresh && !Glyph_Put(cellWidth, height, c.face, code, fresh, &gm, &tm)) std::free(fresh);
    i += n;
  }
  Font_Delete(font);
  return (i32)ClampI32(lowest - c.y);
}
