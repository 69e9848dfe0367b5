/*
 * Runs picture effects directly on the pixels of slot surfaces. Stretch and rotation share one
 * route: check the arguments, copy the source if it is also the destination, then use OpenCV at 32
 * bits or the fixed-point loops otherwise. Those loops unpack samples with the masks from
 * Channels, mix them in Fx_RotateZoomKernel and pack them again. Blur and sharpen also branch on
 * the screen depth, and their software form repeats Fx_Filter3x3. A rotation can instead be
 * prepared as a plan, whose source rows must all be filled before its rows run.
 */
#include "gfx/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/effects_cv.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"

const i32 g_BlurKernel3x3[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
// The weights add up to 15 - 8 = 7, the divisor Fx_Sharpen passes, so flat areas keep their
// colour. A pixel of 100 among neighbours of 90 becomes (1500 - 720) / 7 = 111.
const i32 g_SharpenKernel3x3[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
// The position in the table is the kind number that Fx_ApplyFilter takes, so the order must not
// change.
const FxFilterFunc g_FilterFuncs[FX_FILTER_KINDS] = {Fx_Sharpen, Fx_Blur};

namespace {

// No rectangle side beyond this is meaningful: it comes only from damaged values.
constexpr i64 MAX_RECT_SIDE = 2 * (i64)GFX_MAX_SURFACE_SIDE;

GfxSurface* Slot(int n) { return Gfx_SlotInRange(n) ? g_SurfaceTable[n] : nullptr; }

struct Chan {
  u32 mask[3];   // r, g, b (single masks)
  u32 shift[3];
  u32 loss[3];
};

// Built from the screen's format, not from a surface: the software loops use these masks for
// source and destination alike, so both must be in the screen's format. At 16 bits the masks are
// cut to their low half, which describes a single pixel.
Chan Channels() {
  const PixelFormatInfo& f = g_PixelFormat;
  const u32 keep = g_ScreenBpp == 16 ? 0xFFFF : 0xFFFFFFFF;
  return Chan{{f.rMask & keep, f.gMask & keep, f.bMask & keep},
              {f.rShift, f.gShift, f.bShift},
              {f.rLoss, f.gLoss, f.bLoss}};
}

// Samples in the surface's own channel precision, plus alpha.
struct Sample {
  i32 c[3];
  i32 a;
};

// Values must already fit their channel. The mask drops excess bits at the top, so a value that is
// too large wraps instead of saturating.
inline u32 PackNative(const Chan& ch, const i32 c[3]) {
  u32 p = 0;
  for (int k = 0; k < 3; ++k) p |= ((u32)c[k] << ch.shift[k]) & ch.mask[k];
  return p;
}

inline void UnpackNative(const Chan& ch, u32 p, i32 c[3]) {
  for (int k = 0; k < 3; ++k) c[k] = (i32)((p & ch.mask[k]) >> ch.shift[k]);
}

// Does no bounds check: callers clip or clamp x and y first. The offset is computed in size_t, so
// large surfaces do not overflow an int.
inline u8* PixelAt(const GfxSurface* s, i64 x, i64 y) {
  return s->pixels + (size_t)y * s->pitch + (size_t)x * Gfx_BytesPerPixel(s->bpp);
}

// A private copy of a surface's pixels, for effects whose source is their destination.
struct SurfaceCopy {
  GfxSurface s{};
  std::vector<u8> mem;
  // Copies the surface's description as it stands and then points only pixels at the private
  // memory. The object must not be copied itself, since the copy's pixels would still point into
  // the first one's vector.
  explicit SurfaceCopy(const GfxSurface* from) : s(*from), mem(from->pixels, from->pixels + (size_t)from->pitch * from->height) {
    s.pixels = mem.data();
  }
};

// The source of an effect that reads and writes one surface (or one alpha buffer): the
// reads then come from a copy taken first.
struct UnaliasedSource {
  std::unique_ptr<SurfaceCopy> copy;
  std::vector<u8> alphaCopy;
  const GfxSurface* surface;
  const u8* alpha;
  // Pixels and alpha are checked separately, by comparing pointers, so a call that shares just one
  // of them copies just that one. The surface and alpha members may point into this object, which
  // therefore has to live until the effect has finished.
  UnaliasedSource(const GfxSurface* dst, const GfxSurface* src, const u8* dstAlpha, const u8* srcAlpha)
      : surface(src), alpha(srcAlpha) {
    if (src == dst) {
      copy = std::make_unique<SurfaceCopy>(src);
      surface = &copy->s;
    }
    if (srcAlpha && srcAlpha == dstAlpha) {
      alphaCopy.assign(srcAlpha, srcAlpha + (size_t)src->width * src->height);
      alpha = alphaCopy.data();
    }
  }
};

// The sides are computed in 64 bits because right - left of extreme 32-bit values would overflow.
// Both sizes are written even when the answer is false.
bool RectSize(const GfxRect& r, i64* w, i64* h) {
  *w = (i64)r.right - r.left;
  *h = (i64)r.bottom - r.top;
  return *w > 0 && *h > 0 && *w <= MAX_RECT_SIDE && *h <= MAX_RECT_SIDE;
}

}  // namespace

// ---- bilinear mix ---------------------------------------------------------------------

i32 Fx_RotateZoomKernel(i32 a, i32 b, i32 c, i32 d, double fx, double fy) {
  // The two branches round differently: this one to the nearest integer with a clamp to 0..255,
  // the other by cutting off the fraction. Samples 10, 11, 11, 11 mixed at 0.5, 0.5 give 10.75, so
  // 11 here and 10 there.
  if (g_CpuHasSse) {
    const float x = (float)fx, y = (float)fy;
    const float top = (float)a * (1.0f - x) + (float)b * x;
    const float bottom = (float)c * (1.0f - x) + (float)d * x;
    const float v = top * (1.0f - y) + bottom * y;
    long r = std::lrintf(v);
    return r < 0 ? 0 : (r > 255 ? 255 : (i32)r);
  }
  const double v = a + (b - a) * fx + (c - a) * fy + (d - c - b + a) * fx * fy;
  return (i32)v;
}

// ---- stretch --------------------------------------------------------------------------

namespace {

struct StretchSource {
  const GfxSurface* s;
  const u8* alpha;
  i64 left, top;  // the source rectangle's corner
  Chan ch;
  // Pixel (x, y) relative to the rectangle, read at the nearest point of the surface.
  void Read(i64 x, i64 y, Sample* out) const {
    // Clamping is against the whole surface, not the source rectangle, so a rectangle that hangs
    // over the edge repeats the edge pixels.
    i64 ax = left + x, ay = top + y;
    ax = ax < 0 ? 0 : (ax >= s->width ? s->width - 1 : ax);
    ay = ay < 0 ? 0 : (ay >= s->height ? s->height - 1 : ay);
    UnpackNative(ch, Gfx_LoadPixel(s->bpp, PixelAt(s, ax, ay)), out->c);
    // Alpha rows are width bytes apart, without the padding that pitch may add to pixel rows.
    out->a = alpha ? alpha[(size_t)ay * s->width + ax] : 0;
  }
  // The mean of the bh x bw block whose top-left is (x, y), truncated per channel.
  void Block(i64 x, i64 y, i64 bw, i64 bh, Sample* out) const {
    // Samples go through Read, so a block reaching past the surface counts its edge pixels several
    // times, and the divisor stays bw * bh.
    i64 sum[4] = {0, 0, 0, 0};
    Sample p;
    for (i64 v = 0; v < bh; ++v) {
      for (i64 u = 0; u < bw; ++u) {
        Read(x + u, y + v, &p);
        sum[0] += p.c[0];
        sum[1] += p.c[1];
        sum[2] += p.c[2];
        sum[3] += p.a;
      }
    }
    const i64 n = bw * bh;
    for (int k = 0; k < 3; ++k) out->c[k] = (i32)(sum[k] / n);
    out->a = (i32)(sum[3] / n);
  }
};

int StretchSoftware(const GfxRect& sr, GfxSurface* dst, const GfxSurface* src, const GfxRect& dr,
                    u8* dstAlpha, const u8* srcAlpha, bool filter, bool software, i64 sw, i64 sh,
                    i64 dw, i64 dh) {
  const Chan ch = Channels();
  const u32 cbits = ch.mask[0] | ch.mask[1] | ch.mask[2];
  // The key is reduced to the colour bits because it is compared with PackNative results, which
  // hold no others.
  const u32 key = src->colorKey & cbits;
  // Key protection applies just when the caller asked for the software route with filtering and
  // gave no alpha plane.
  const bool keyCare = !srcAlpha && software && filter;
  StretchSource in{src, srcAlpha, sr.left, sr.top, ch};

  // Source pixels per destination pixel, with 14 fraction bits: halving the width gives 32768,
  // doubling it gives 8192.
  const i64 stepX = (i64)((double)sw / (double)dw * 16384.0);
  const i64 stepY = (i64)((double)sh / (double)dh * 16384.0);
  // A block is half a step wide, so that two neighbouring blocks mixed at 0.5 cover the whole
  // step. At 8:1 the step is 131072 and the block 4 pixels; below 4:1 it stays at 1 and single
  // pixels are read.
  const i64 blockX = stepX < 32768 ? 1 : stepX >> 15;
  const i64 blockY = stepY < 32768 ? 1 : stepY >> 15;
  const bool point = blockX < 2 && blockY < 2;
  const int bytes = Gfx_BytesPerPixel(dst->bpp);

  // Only the destination rows and columns inside the surface are visited.
  const i64 j0 = dr.top < 0 ? -(i64)dr.top : 0, j1 = std::min<i64>(dh, (i64)dst->height - dr.top);
  // With left = -10, a width of 100 and a surface 50 wide, i runs from 10 to 59 and lands on
  // columns 0 to 49. Starting at i0 rather than moving the rectangle keeps the mapping to the
  // source unchanged.
  const i64 i0 = dr.left < 0 ? -(i64)dr.left : 0, i1 = std::min<i64>(dw, (i64)dst->width - dr.left);
  for (i64 j = j0; j < j1; ++j) {
    // The second sample row stops at the rectangle's last row, so filtering does not start a
    // sample below the chosen part of the source.
    const i64 py = j * stepY, sy = py >> 14, sy2 = std::min<i64>(sy + blockY, sh - 1);
    double fy = 0.0;
    if (filter) {
      fy = (double)(py & 16383) / 16384.0;
      // A step that lands exactly on a source pixel is mixed half and half with its neighbour;
      // otherwise an exact 2:1 reduction would ignore every second row. With a source alpha plane,
      // row 0 is exempt and keeps its own values. Columns follow the same rule.
      if (fy == 0.0 && !(j == 0 && srcAlpha)) fy = 0.5;
    }
    const i64 oy = dr.top + j;
    u8* row = dst->pixels + (size_t)oy * dst->pitch;
    for (i64 i = i0; i < i1; ++i) {
      const i64 px = i * stepX, sx = px >> 14, sx2 = std::min<i64>(sx + blockX, sw - 1);
      double fx = 0.0;
      if (filter) {
        fx = (double)(px & 16383) / 16384.0;
        if (fx == 0.0 && !(i == 0 && srcAlpha)) fx = 0.5;
      }
      Sample p00, p10, p01, p11;
      if (point) {
        in.Read(sx, sy, &p00);
        if (filter) {
          in.Read(sx2, sy, &p10);
          in.Read(sx, sy2, &p01);
          in.Read(sx2, sy2, &p11);
        }
      } else {
        in.Block(sx, sy, blockX, blockY, &p00);
        if (filter) {
          in.Block(sx2, sy, blockX, blockY, &p10);
          in.Block(sx, sy2, blockX, blockY, &p01);
          in.Block(sx2, sy2, blockX, blockY, &p11);
        }
      }
      Sample out = p00;
      if (filter) {
        if (keyCare) {
          // The key colour must not bleed into its neighbours.
          if (PackNative(ch, p00.c) == key) {
            // Four equal samples mix to the same value, so a key-coloured pixel stays exactly the
            // key and still matches it later.
            p10 = p01 = p11 = p00;
          } else {
            // Next to an ordinary pixel, a key-coloured neighbour is replaced by that pixel and
            // adds nothing to the mix.
            if (PackNative(ch, p10.c) == key) p10 = p00;
            if (PackNative(ch, p01.c) == key) p01 = p00;
            if (PackNative(ch, p11.c) == key) p11 = p00;
          }
        }
        for (int k = 0; k < 3; ++k) out.c[k] = Fx_RotateZoomKernel(p00.c[k], p10.c[k], p01.c[k], p11.c[k], fx, fy);
        out.a = Fx_RotateZoomKernel(p00.a, p10.a, p01.a, p11.a, fx, fy);
      }
      const i64 ox = dr.left + i;
      Gfx_StorePixel(dst->bpp, row + (size_t)ox * bytes, PackNative(ch, out.c));
      // Without a source alpha plane the samples carry alpha 0, so the destination plane is
      // overwritten with 0 here, not left as it was.
      if (dstAlpha) dstAlpha[(size_t)oy * dst->width + ox] = (u8)out.a;
    }
  }
  return 1;
}

}  // namespace

int Fx_StretchBlend(const GfxRect& srcRect, GfxSurface* dst, GfxSurface* src, const GfxRect& dstRect,
                    u8* dstAlpha, const u8* srcAlpha, int filter, int software) {
  if (!dst || !src) return 0;
  i64 sw, sh, dw, dh;
  if (!RectSize(srcRect, &sw, &sh) || !RectSize(dstRect, &dw, &dh)) return 0;
  if (dst->bpp != src->bpp || !Gfx_BytesPerPixel(dst->bpp)) return 0;
  // Tested before the source is copied, so a picture wholly off the surface costs nothing and
  // still counts as success.
  if (dstRect.right <= 0 || dstRect.bottom <= 0 || dstRect.left >= dst->width || dstRect.top >= dst->height) {
    return 1;  // nothing of the destination is visible
  }
  const UnaliasedSource source(dst, src, dstAlpha, srcAlpha);
  const GfxSurface* from = source.surface;
  srcAlpha = source.alpha;
  // The filter flag is not passed on here: it matters only to the software loops.
  if (!software && g_ScreenBpp == 32) return FxCv_Stretch(srcRect, dst, from, dstRect, dstAlpha, srcAlpha);
  return StretchSoftware(srcRect, dst, from, dstRect, dstAlpha, srcAlpha, filter != 0, software != 0,
                         sw, sh, dw, dh);
}

int Fx_StretchSlot(int filter, const u8* srcAlpha, int dstSlot, int srcSlot, const GfxRect& dstRect,
                   const GfxRect& srcRect, u8* dstAlpha) {
  GfxSurface* d = Slot(dstSlot);
  GfxSurface* s = Slot(srcSlot);
  if (!d || !s) return 0;
  return Fx_StretchBlend(srcRect, d, s, dstRect, dstAlpha, srcAlpha, filter, 0);
}

// ---- rotation with zoom ----------------------------------------------------------------

namespace {

// Doubles from callers become fixed point only inside a range where the products below
// cannot overflow.
i64 Fixed(double v, double limit) {
  // NaN fails the comparison with itself and becomes 0. The clamps that follow matter because
  // converting a double outside the integer's range is undefined.
  if (!(v == v)) return 0;
  if (v > limit) v = limit;
  if (v < -limit) v = -limit;
  return (i64)v;
}

int RotateSoftware(const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha,
                   const u8* srcAlpha, bool filter, double zoom, double angle, double dcx, double dcy,
                   double scx, double scy, i64 rw, i64 rh) {
  const Chan ch = Channels();
  const double rad = angle * 3.14159265358979323846 / 180.0;
  const i64 C = Fixed(std::cos(rad) * 1024.0, 1024.0);
  const i64 S = Fixed(std::sin(rad) * 1024.0, 1024.0);
  // The map runs backwards, from destination to source, so it holds the inverse of the zoom: zoom
  // 2 gives 512, half a source pixel per destination pixel.
  const i64 Z = Fixed(1024.0 / zoom, (double)(1 << 24));
  const double lim = (double)(1LL << 40);
  const i64 DCX = Fixed(dcx * 1024.0, lim), DCY = Fixed(dcy * 1024.0, lim);
  const i64 SCX = Fixed(scx * 1024.0, lim), SCY = Fixed(scy * 1024.0, lim);
  auto sample = [&](i64 dx, i64 dy, Sample* out) {
    // Turns a destination offset in 1/1024 pixels into a source column. At angle 0 and zoom 2, 10
    // pixels are 10240, which become 5120 and so 5 pixels from scx. At 90 degrees the pixel right
    // of the centre shows the source below its centre, so positive angles turn the picture
    // anticlockwise. The shift rounds down, which makes a point just left of column 0 come out as
    // -1, outside.
    const i64 x = (((((C * dx) >> 10) - ((S * dy) >> 10)) * Z >> 10) + SCX) >> 10;
    const i64 y = (((((S * dx) >> 10) + ((C * dy) >> 10)) * Z >> 10) + SCY) >> 10;
    if (x < 0 || y < 0 || x >= src->width || y >= src->height) {
      *out = Sample{{0, 0, 0}, 0};  // transparent black outside the source
      return;
    }
    UnpackNative(ch, Gfx_LoadPixel(src->bpp, PixelAt(src, x, y)), out->c);
    out->a = srcAlpha ? srcAlpha[(size_t)y * src->width + x] : 0;
  };

  const i64 j0 = rect.top < 0 ? -(i64)rect.top : 0, j1 = std::min<i64>(rh, (i64)dst->height - rect.top);
  const i64 i0 = rect.left < 0 ? -(i64)rect.left : 0, i1 = std::min<i64>(rw, (i64)dst->width - rect.left);
  for (i64 j = j0; j < j1; ++j) {
    const i64 oy = rect.top + j;
    for (i64 i = i0; i < i1; ++i) {
      const i64 dx = i * 1024 - DCX, dy = j * 1024 - DCY;
      Sample a;
      sample(dx, dy, &a);
      if (filter) {
        Sample b, c, d;
        // The four samples lie half a destination pixel apart and pass through the same map, so
        // their spacing turns and scales with the picture. Those outside the source count as
        // transparent black, which softens its edges.
        sample(dx + 512, dy, &b);
        sample(dx, dy + 512, &c);
        sample(dx + 512, dy + 512, &d);
        for (int k = 0; k < 3; ++k) a.c[k] = Fx_RotateZoomKernel(a.c[k], b.c[k], c.c[k], d.c[k], 0.5, 0.5);
        a.a = Fx_RotateZoomKernel(a.a, b.a, c.a, d.a, 0.5, 0.5);
      }
      const i64 ox = rect.left + i;
      Gfx_StorePixel(dst->bpp, PixelAt(dst, ox, oy), PackNative(ch, a.c));
      if (dstAlpha) dstAlpha[(size_t)oy * dst->width + ox] = (u8)a.a;
    }
  }
  return 1;
}

}  // namespace

int Fx_RotateZoom(const GfxRect& rect, int dstSlot, int srcSlot, u8* dstAlpha, const u8* srcAlpha,
                  int filter, double zoom, double angle, double dcx, double dcy, double scx, double scy) {
  GfxSurface* dst = Slot(dstSlot);
  GfxSurface* src = Slot(srcSlot);
  if (!dst || !src) return 0;
  i64 rw, rh;
  if (!RectSize(rect, &rw, &rh)) return 0;
  // Written as a negated comparison so that a NaN zoom is refused too; zoom is later a divisor.
  if (!(zoom > 0.0) || !std::isfinite(zoom) || !std::isfinite(angle)) return 0;
  if (rect.right <= 0 || rect.bottom <= 0 || rect.left >= dst->width || rect.top >= dst->height) return 1;
  const UnaliasedSource source(dst, src, dstAlpha, srcAlpha);
  const GfxSurface* from = source.surface;
  srcAlpha = source.alpha;
  if (g_ScreenBpp == 32) {
    return FxCv_RotateZoom(rect, dst, from, dstAlpha, srcAlpha, zoom, angle, dcx, dcy, scx, scy);
  }
  return RotateSoftware(rect, dst, from, dstAlpha, srcAlpha, filter != 0, zoom, angle, dcx, dcy, scx,
                        scy, rw, rh);
}

int Fx_PrepareRotateZoom(FxWarpPlan* plan, const GfxRect& rect, int dstSlot, int srcSlot, u8* dstAlpha,
                         const u8* srcAlpha, double zoom, double angle, double dcx, double dcy, double scx,
                         double scy) {
  GfxSurface* dst = Slot(dstSlot);
  GfxSurface* src = Slot(srcSlot);
  i64 rw, rh;
  // One slot as both source and destination is refused because the plan works on the slots
  // themselves, without the copy Fx_RotateZoom takes.
  if (!plan || !dst || !src || dst == src || g_ScreenBpp != 32 || !RectSize(rect, &rw, &rh)) return 0;
  if (!(zoom > 0.0) || !std::isfinite(zoom) || !std::isfinite(angle)) return 0;
  // An alpha plane read and written at once is left to the plain call, which copies it.
  if (srcAlpha && srcAlpha == dstAlpha) return 0;
  return FxCv_PrepareRotateZoom(plan, rect, dst, src, dstAlpha, srcAlpha, zoom, angle, dcx, dcy, scx, scy);
}

void Fx_FillRotateZoomSource(FxWarpPlan& plan, i64 first, i64 end) { FxCv_FillRotateZoomSource(plan, first, end); }

void Fx_RunRotateZoomRows(const FxWarpPlan& plan, i64 first, i64 end) { FxCv_RunRotateZoomRows(plan, first, end); }

// ---- 3x3 filters, blur, sharpen ---------------------------------------------------------

int Fx_Filter3x3(const i32 weights[9], int slot, i32 divisor, u8* alpha) {
  GfxSurface* s = Slot(slot);
  // A divisor of 0 and pictures under three rows high are refused before anything is written.
  if (!s || !weights || divisor == 0 || s->height < 3) return 0;
  const Chan ch = Channels();
  // Every output comes from the picture as it was before the pass, alpha included.
  std::vector<u8> copy(s->pixels, s->pixels + (size_t)s->pitch * s->height);
  std::vector<u8> alphaCopy;
  if (alpha) alphaCopy.assign(alpha, alpha + (size_t)s->width * s->height);
  const i32 W = s->width, H = s->height;
  const int bytes = Gfx_BytesPerPixel(s->bpp);
  static const int kDx[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
  static const int kDy[9] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
  for (i32 y = 0; y < H; ++y) {
    for (i32 x = 0; x < W; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < 9; ++k) {
        i32 nx = x + kDx[k], ny = y + kDy[k];
        // Neighbours beyond an edge are replaced by the nearest edge pixel, so border pixels still
        // use nine samples.
        nx = nx < 0 ? 0 : (nx >= W ? W - 1 : nx);
        ny = ny < 0 ? 0 : (ny >= H ? H - 1 : ny);
        const u32 p = Gfx_LoadPixel(s->bpp, &copy[(size_t)ny * s->pitch + (size_t)nx * bytes]);
        i32 c[3];
        UnpackNative(ch, p, c);
        // Channels are widened to the 8-bit scale before summing: with a loss of 3, 31 counts as
        // 248. The result is shifted back after the clamp, while alpha is 8 bits already and is
        // not shifted.
        for (int q = 0; q < 3; ++q) sum[q] += (double)weights[k] * (double)(c[q] << ch.loss[q]);
        if (alpha) sum[3] += (double)weights[k] * alphaCopy[(size_t)ny * W + nx];
      }
      i32 out[4];
      for (int q = 0; q < 4; ++q) {
        double v = sum[q] / divisor;
        // Sharpening can leave 0..255 in both directions, and without the clamp the packed channel
        // would wrap to a wrong colour.
        v = v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v);
        out[q] = (i32)v;
      }
      for (int q = 0; q < 3; ++q) out[q] >>= ch.loss[q];
      Gfx_StorePixel(s->bpp, PixelAt(s, x, y), PackNative(ch, out));
      if (alpha) alpha[(size_t)y * W + x] = (u8)out[3];
    }
  }
  return 1;
}

int Fx_Blur(int slot, u8* alpha, i32 n) {
  GfxSurface* s = Slot(slot);
  if (!s) return 0;
  if (n <= 0) return 1;
  if (g_ScreenBpp == 32) {
    // A box wider than twice the picture already sees nothing but replicated edges.
    const i64 k = std::min<i64>(2 * (i64)n + 3, 4 * (i64)GFX_MAX_SURFACE_SIDE + 1);
    return FxCv_Box(s, alpha, (int)k);
  }
  // Each pass blurs the result of the one before, so the cost grows with n. What makes a pass fail
  // does not change between passes, so a failure comes on the first, with the picture untouched.
  for (i32 pass = 0; pass < n; ++pass) {
    if (!Fx_Filter3x3(g_BlurKernel3x3, slot, 9, alpha)) return 0;
  }
  return 1;
}

int Fx_Sharpen(int slot, u8* alpha, i32 n) {
  GfxSurface* s = Slot(slot);
  if (!s) return 0;
  if (n <= 0) return 1;
  if (g_ScreenBpp == 32) return FxCv_Sharpen(s, alpha, n);
  for (i32 pass = 0; pass < n; ++pass) {
    if (!Fx_Filter3x3(g_SharpenKernel3x3, slot, 7, alpha)) return 0;
  }
  return 1;
}

int Fx_ApplyFilter(int kind, int slot, u8* alpha, i32 n) {
  if (kind < 0 || kind >= FX_FILTER_KINDS) return 0;
  return g_FilterFuncs[kind](slot, alpha, n);
}

// ---- tones, negative, gradient, box -------------------------------------------------------

namespace {

// Clamps the caller's rectangle to the slot; false when nothing is left.
bool ClampToSurface(GfxRect* r, const GfxSurface* s) {
  if (r->left < 0) r->left = 0;
  if (r->top < 0) r->top = 0;
  if (r->right > s->width) r->right = s->width;
  if (r->bottom > s->height) r->bottom = s->height;
  return r->right > r->left && r->bottom > r->top;
}

}  // namespace

int Fx_ColourTone(int slot, GfxRect* rect, int mode) {
  GfxSurface* s = Slot(slot);
  if (!s || !rect || !ClampToSurface(rect, s)) return 0;
  const Chan ch = Channels();
  constexpr float kR = 0.3f, kG = 0.59f, kB = 0.11f;
  constexpr float kSepiaR = 240.0f / 255.0f, kSepiaG = 200.0f / 255.0f, kSepiaB = 145.0f / 255.0f;
  for (i32 y = rect->top; y < rect->bottom; ++y) {
    for (i32 x = rect->left; x < rect->right; ++x) {
      u8* p = PixelAt(s, x, y);
      i32 c[3];
      UnpackNative(ch, Gfx_LoadPixel(s->bpp, p), c);
      const i32 R = c[0] << ch.loss[0], G = c[1] << ch.loss[1], B = c[2] << ch.loss[2];
      // The brightness is cut to a whole number before the tone is chosen, so all three modes work
      // from the same grey value.
      const i32 Y = (i32)(kR * (float)R + kG * (float)G + kB * (float)B);
      i32 o[3];
      if (mode == 1) {
        // A brightness of 100 gives 94, 78 and 56.
        o[0] = (i32)((float)Y * kSepiaR);
        o[1] = (i32)((float)Y * kSepiaG);
        o[2] = (i32)((float)Y * kSepiaB);
      } else if (mode == 2) {
        // Four ramps of 64 levels run from blue through cyan, green and yellow to red, changing
        // one channel at a time. The constants make them meet: level 63 gives (0, 252, 255), level
        // 64 (0, 255, 255), level 127 (0, 255, 3) and level 128 (0, 255, 0).
        if (Y < 64) {
          o[0] = 0, o[1] = 4 * Y, o[2] = 255;
        } else if (Y < 128) {
          o[0] = 0, o[1] = 255, o[2] = 511 - 4 * Y;
        } else if (Y < 192) {
          o[0] = 4 * (Y - 128), o[1] = 255, o[2] = 0;
        } else {
          o[0] = 255, o[1] = 1023 - 4 * Y, o[2] = 0;
        }
      } else {
        o[0] = o[1] = o[2] = Y;
      }
      for (int k = 0; k < 3; ++k) o[k] = (o[k] < 0 ? 0 : (o[k] > 255 ? 255 : o[k])) >> ch.loss[k];
      Gfx_StorePixel(s->bpp, p, PackNative(ch, o));
    }
  }
  return 1;
}

int Fx_InvertRect(GfxRect* rect, int slot) {
  GfxSurface* s = Slot(slot);
  if (!s || !rect || !ClampToSurface(rect, s)) return 0;
  const size_t rowBytes = (size_t)(rect->right - rect->left) * Gfx_BytesPerPixel(s->bpp);
  for (i32 y = rect->top; y < rect->bottom; ++y) {
    u8* p = PixelAt(s, rect->left, y);
    // Flipping whole bytes inverts each channel at any depth without unpacking, and a second call
    // restores the picture. At 32 bits the fourth byte is flipped as well.
    for (size_t k = 0; k < rowBytes; ++k) p[k] = (u8)~p[k];
  }
  return 1;
}

int Fx_GradientFill(u32 top, const GfxRect& rect, int slot, u32 bottom) {
  GfxSurface* s = Slot(slot);
  if (!s) return 0;
  const i64 h = (i64)rect.bottom - rect.top, w = (i64)rect.right - rect.left;
  if (h <= 0 || w <= 0) return 0;
  const i32 t[3] = {(i32)((top >> 16) & 0xFF), (i32)((top >> 8) & 0xFF), (i32)(top & 0xFF)};
  const i32 b[3] = {(i32)((bottom >> 16) & 0xFF), (i32)((bottom >> 8) & 0xFF), (i32)(bottom & 0xFF)};
  i64 step[3];
  // The step divides by h, not h - 1, so the last row stops one step short of the bottom colour: 0
  // to 200 over 4 rows gives 0, 50, 100 and 150.
  for (int k = 0; k < 3; ++k) step[k] = (i64)((double)(b[k] - t[k]) / (double)h * 16384.0);
  // Rows outside the slot are skipped; the colour of row y is the same either way.
  const i64 y0 = rect.top < 0 ? -(i64)rect.top : 0;
  const i64 y1 = std::min<i64>(h, (i64)s->height - rect.top);
  for (i64 y = y0; y < y1; ++y) {
    i64 c[3];
    for (int k = 0; k < 3; ++k) c[k] = ((i64)t[k] * 16384 + step[k] * y) / 16384;
    const u32 pixel = Gfx_PackRgb((u32)c[0], (u32)c[1], (u32)c[2]);
    Gfx_FillRectPixel(s, GfxRect{rect.left, (i32)(rect.top + y), rect.right, (i32)(rect.top + y + 1)}, pixel);
  }
  return 1;
}

int Fx_TranslucentBox(const GfxRect& rect, i32 alphaLevel, int dst, i32 red, i32 green, i32 blue) {
  if ((i64)rect.right - rect.left <= 0 || (i64)rect.bottom - rect.top <= 0) return 0;
  GfxSurface* d = Slot(dst);
  // Only an empty rectangle is answered with 0. A missing slot, a box wholly outside it or a
  // failed temporary surface draws nothing and gives 1.
  if (!d) return 1;
  // Levels are 4-bit values from the script; the box only matters where it meets dst.
  auto level = [](i32 v) { return v < 0 ? 0 : (v > 15 ? 15 : v); };
  GfxRect r = rect;
  if (!ClampToSurface(&r, d)) return 1;
  const i32 w = r.right - r.left, h = r.bottom - r.top;
  // The box is clipped first, so the temporary surface is no larger than the part that shows. The
  // slot is a shared scratch place, so two boxes cannot be drawn at once.
  if (!Gfx_CreateSurface(SLOT_TEMP_BOX, w, h)) return 1;
  // Red goes in the lowest byte here, unlike the 0x00RRGGBB colours of Fx_GradientFill.
  // Multiplying by 17 spreads 0..15 over 0..255: 8 gives 136 and 15 gives 255.
  const u32 colorref = (u32)(level(red) * 17) | ((u32)(level(green) * 17) << 8) | ((u32)(level(blue) * 17) << 16);
  Gfx_FillSlot(SLOT_TEMP_BOX, colorref);
  Blt_Blend(GfxSize{w, h}, GfxPoint{0, 0}, dst, dst, SLOT_TEMP_BOX, GfxPoint{r.left, r.top},
            GfxPoint{r.left, r.top}, level(alphaLevel) * 17, nullptr, 0);
  Gfx_ReleaseSurface(SLOT_TEMP_BOX);
  // The slot's info record is reset along with the surface, so it does not go on describing a box
  // that is gone.
  g_SurfaceSlotInfo[SLOT_TEMP_BOX] = SurfaceSlotInfo{};
  return 1;
}

// ---- thumbnail ----------------------------------------------------------------------------

int Fx_ThumbnailSize(i32 width, i32 height, i32* tw, i32* th) {
  *tw = (i32)(width * 0.13125);
  *th = (i32)(height * 0.13125);
  // Sizes are cut down to whole pixels, so a side under 8 pixels becomes 0 (7 x 0.13125 = 0.92)
  // and there is no thumbnail.
  return *tw > 0 && *th > 0;
}

int Fx_MakeThumbnail(u8** out, u32 useFilt) {
  if (!out) return 0;
  *out = nullptr;
  GfxSurface* screen = Slot(SLOT_SCREEN);
  if (!screen) return 0;
  i32 tw, th;
  if (!Fx_ThumbnailSize(screen->width, screen->height, &tw, &th)) return 0;
  GfxSurface* t = Gfx_NewSurface(tw, th);
  if (!t) return 0;
  // The software flag is 0, so at 32 bits OpenCV does the scaling and useFilt has no effect; at
  // other depths it turns the mixing on.
  int ok = Fx_StretchBlend(GfxRect{0, 0, screen->width, screen->height}, t, screen, GfxRect{0, 0, tw, th},
                           nullptr, nullptr, useFilt ? 1 : 0, 0);
  // Allocated with malloc because the caller releases it with std::free. A failed stretch skips
  // the allocation and shares the cleanup below.
  u8* buf = ok ? (u8*)std::malloc((size_t)3 * tw * th) : nullptr;
  if (!buf) {
    Gfx_FreeSurface(t);
    return 0;
  }
  const size_t plane = (size_t)tw * th;
  for (i32 y = 0; y < th; ++y) {
    for (i32 x = 0; x < tw; ++x) {
      u8 r, g, b;
      Gfx_UnpackPixel(t->bpp, PixelAt(t, x, y), &r, &g, &b);
      const size_t i = (size_t)y * tw + x;
      // For 168 x 94 a plane is 15792 bytes: blue starts at 0, green at 15792 and red at 31584,
      // with no padding between rows.
      buf[i] = b;
      buf[plane + i] = g;
      buf[2 * plane + i] = r;
    }
  }
  Gfx_FreeSurface(t);
  *out = buf;
  return 1;
}
