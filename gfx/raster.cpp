/*
 * Draws textured, alpha-blended triangles into a surface in software. Triangle lists and sprite
 * quads both end in DrawTriangle, which clips to the target, finds the covered span of each row
 * with edge functions and blends a texel over each pixel of it. Texels are read directly where
 * they fall exactly on pixels and are filtered by Raster_Sample elsewhere. Targets outside the
 * x8r8g8b8 layout are blended through g_PixelFormat, which then has to describe the target.
 */
#include "gfx/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gfx/pixel_format.h"
#include "gfx/surface.h"

namespace {

constexpr int kSize = RASTER_TEXTURE_SIZE;

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One edge a -> b of a triangle wound so that its area is positive: E(p) > 0 inside.
struct Edge {
  double ax, ay, dx, dy;
  bool topLeft;  // pixels exactly on it belong to this triangle
  // The cross product of the edge with the way from a to p: 0 on the line, its sign telling the
  // side. For an edge from (0,0) to (10,0), the point (5,2) gives 10 * 2 = 20, so with y pointing
  // down the inside lies below.
  double At(double px, double py) const { return dx * (py - ay) - dy * (px - ax); }
  bool Inside(double px, double py) const {
    const double e = At(px, py);
    return e > 0 || (e == 0 && topLeft);
  }
};

Edge MakeEdge(double ax, double ay, double bx, double by) {
  Edge e{ax, ay, bx - ax, by - ay, false};
  // A level edge running right is a top edge, one running up a left edge. Two triangles sharing an
  // edge walk it in opposite directions, so a pixel exactly on it is drawn by one of them, neither
  // twice nor left out.
  e.topLeft = (e.dy == 0 && e.dx > 0) || e.dy < 0;
  return e;
}

// Blends one texel colour with its alpha (0..255) over the pixel at p.
inline void BlendPixel(int bpp, u8* p, u32 argb, u32 alpha) {
  const u32 sr = (argb >> 16) & 0xFF, sg = (argb >> 8) & 0xFF, sb = argb & 0xFF;
  if (alpha == 255) {
    Gfx_StorePixel(bpp, p, Gfx_PackRgb(sr, sg, sb));
    return;
  }
  u8 dr = 0, dg = 0, db = 0;
  Gfx_UnpackPixel(bpp, p, &dr, &dg, &db);
  const u32 inv = 255 - alpha;
  // Adding 127 rounds to the nearest value: 200 at alpha 200 over 50 is (40000 + 2750 + 127) / 255
  // = 168, where plain division would give 167.
  const u32 r = (sr * alpha + dr * inv + 127) / 255;
  const u32 g = (sg * alpha + dg * inv + 127) / 255;
  const u32 b = (sb * alpha + db * inv + 127) / 255;
  Gfx_StorePixel(bpp, p, Gfx_PackRgb(r, g, b));
}

// At 32 bits in the screen's own layout (x8r8g8b8) pixels are read and written whole.
bool Xrgb32(int bpp) {
  return bpp == 32 && g_PixelFormat.rMask == 0xFF0000 && g_PixelFormat.gMask == 0xFF00 && g_PixelFormat.bMask == 0xFF;
}

inline void BlendXrgb(u8* p, u32 argb, u32 alpha) {
  if (alpha == 255) {
    // The texel's alpha is dropped; the unused top byte of the pixel is stored as 0.
    const u32 v = argb & 0xFFFFFF;
    std::memcpy(p, &v, 4);
    return;
  }
  u32 d;
  std::memcpy(&d, p, 4);
  const u32 inv = 255 - alpha;
  const u32 r = (((argb >> 16) & 0xFF) * alpha + ((d >> 16) & 0xFF) * inv + 127) / 255;
  const u32 g = (((argb >> 8) & 0xFF) * alpha + ((d >> 8) & 0xFF) * inv + 127) / 255;
  const u32 b = ((argb & 0xFF) * alpha + (d & 0xFF) * inv + 127) / 255;
  const u32 v = r << 16 | g << 8 | b;
  std::memcpy(p, &v, 4);
}

struct Corner {
  double x, y, u, v;
};

void DrawTriangle(GfxSurface* target, const RasterTexture* tex, Corner c0, Corner c1, Corner c2, u32 alpha) {
  double area = (c1.x - c0.x) * (c2.y - c0.y) - (c1.y - c0.y) * (c2.x - c0.x);
  // A triangle without area would divide by zero below; isfinite turns away an area spoilt by NaN
  // or overflow.
  if (!(area != 0) || !std::isfinite(area)) return;
  if (area < 0) {
    // Exchanging two corners reverses the winding, which the edge tests need positive. Triangles
    // of either winding are therefore drawn; none is culled as a back face.
    std::swap(c1, c2);
    area = -area;
  }
  const Edge edges[3] = {MakeEdge(c0.x, c0.y, c1.x, c1.y), MakeEdge(c1.x, c1.y, c2.x, c2.y),
                         MakeEdge(c2.x, c2.y, c0.x, c0.y)};
  // Texture coordinates as planes over the screen.
  const double e1x = c1.x - c0.x, e1y = c1.y - c0.y, e2x = c2.x - c0.x, e2y = c2.y - c0.y;
  // Change of u per pixel to the right, solved from the two sides leaving c0. Corners (0,0),
  // (100,0), (0,100) with u 0, 1, 0 have area 10000 and give 1 * 100 / 10000 = 0.01.
  const double dudx = ((c1.u - c0.u) * e2y - (c2.u - c0.u) * e1y) / area;
  const double dudy = ((c2.u - c0.u) * e1x - (c1.u - c0.u) * e2x) / area;
  const double dvdx = ((c1.v - c0.v) * e2y - (c2.v - c0.v) * e1y) / area;
  const double dvdy = ((c2.v - c0.v) * e1x - (c1.v - c0.v) * e2x) / area;

  const double minX = std::min({c0.x, c1.x, c2.x}), maxX = std::max({c0.x, c1.x, c2.x});
  const double minY = std::min({c0.y, c1.y, c2.y}), maxY = std::max({c0.y, c1.y, c2.y});
  // Decided in double, before the casts: past this test the clipped bounds lie within the target
  // and fit an int.
  if (maxX < 0 || maxY < 0 || minX > target->width - 1 || minY > target->height - 1) return;
  // Pixels are sampled at whole coordinates, so an extent from 2.3 to 7.9 covers columns 3 to 7.
  const int x0 = (int)std::max(0.0, std::ceil(minX)), x1 = (int)std::min((double)target->width - 1, std::floor(maxX));
  const int y0 = (int)std::max(0.0, std::ceil(minY)), y1 = (int)std::min((double)target->height - 1, std::floor(maxY));
  const int bpp = target->bpp;
  const int bytes = Gfx_BytesPerPixel(bpp);
  if (!bytes) return;
  const bool xrgb = Xrgb32(bpp);
  // One texel to one pixel, texel centres on pixel centres (a quad on half-integer corners,
  // unturned and unscaled): the bilinear weights are all on one texel, which is then read
  // directly. The sum below is exact in that case, so both ways give the same texel.
  bool aligned = dudx * kSize == 1 && dvdy * kSize == 1 && dudy == 0 && dvdx == 0;
  int offX = 0, offY = 0;
  if (aligned) {
    // Distance from a pixel to its texel: a corner at x -0.5 with u 0 gives 0 - 0.5 + 0.5 = 0, so
    // pixel 0 reads texel 0. A fractional distance needs the filter, and the limit keeps the casts
    // and later sums within int.
    const double ox = c0.u * kSize - 0.5 - c0.x, oy = c0.v * kSize - 0.5 - c0.y;
    aligned = ox == std::floor(ox) && oy == std::floor(oy) && std::fabs(ox) < 65536 && std::fabs(oy) < 65536;
    offX = aligned ? (int)ox : 0;
    offY = aligned ? (int)oy : 0;
  }

  for (int py = y0; py <= y1; ++py) {
    const double fy = py;
    int left = x0, right = x1;
    bool empty = false;
    for (const Edge& e : edges) {
      if (e.dy == 0) {
        // A level edge crosses no row at a single point, and the answer is the same for every x,
        // so 0 will do.
        if (!e.Inside(0, fy)) empty = true;
        continue;
      }
      // Where the edge crosses this row; widened by one and settled by the exact test below.
      const double cross = e.ax + e.dx * (fy - e.ay) / e.dy;
      // An edge running up bounds the span on the left, one running down on the right. A crossing
      // at 10.4 sets left to 10, which the exact test moves on to 11. Crossings far outside are
      // not cast: they either leave the bound alone or empty the span.
      if (e.dy < 0) {
        if (cross > -1.0) left = std::max(left, cross > 65536.0 ? x1 + 1 : (int)std::ceil(cross) - 1);
      } else if (cross < 65536.0) {
        right = std::min(right, cross < -1.0 ? -1 : (int)std::floor(cross) + 1);
      }
    }
    if (empty) continue;
    auto inside = [&](int px) { return edges[0].Inside(px, fy) && edges[1].Inside(px, fy) && edges[2].Inside(px, fy); };
    while (left <= right && !inside(left)) ++left;
    while (right >= left && !inside(right)) --right;
    if (left > right) continue;
    u8* p = target->pixels + (size_t)py * target->pitch + (size_t)left * bytes;
    // Values in the column of c0, not at left, which is why dx below counts from c0.x. Each pixel
    // is computed afresh from them, so no rounding error builds up along the row.
    const double rowU = c0.u + dudy * (fy - c0.y), rowV = c0.v + dvdy * (fy - c0.y);
    // The whole span has to lie inside the texture, because this loop does not clamp its reads.
    if (aligned && xrgb && alpha == 255 && tex->format == RASTER_FORMAT_A8R8G8B8 && left + offX >= 0 &&
        right + offX < kSize && py + offY >= 0 && py + offY < kSize) {
      // The common case of an unbroken page: texels copied, blended only where not opaque.
      const u8* src = tex->texels + (size_t)(py + offY) * tex->pitch + (size_t)(left + offX) * 4;
      for (int px = left; px <= right; ++px, p += 4, src += 4) {
        u32 texel;
        std::memcpy(&texel, src, 4);
        const u32 a = texel >> 24;
        if (a == 255) {
          const u32 v = texel & 0xFFFFFF;
          std::memcpy(p, &v, 4);
        } else if (a) {
          BlendXrgb(p, texel, a);
        }
      }
      continue;
    }
    // Used only when aligned; the filtered path takes its row from rowV.
    const int ty = Clamp(py + offY, 0, kSize - 1);
    for (int px = left; px <= right; ++px, p += bytes) {
      u32 texel;
      if (aligned) {
        texel = Raster_TexelArgb(tex, Clamp(px + offX, 0, kSize - 1), ty);
      } else {
        const double dx = px - c0.x;
        texel = Raster_Sample(tex, rowU + dudx * dx, rowV + dvdx * dx);
      }
      // Texel alpha scaled by the triangle's, rounded: 128 with 128 gives (16384 + 127) / 255 =
      // 64.
      const u32 a = alpha == 255 ? texel >> 24 : ((texel >> 24) * alpha + 127) / 255;
      if (!a) continue;
      if (xrgb)
        BlendXrgb(p, texel, a);
      else
        BlendPixel(bpp, p, texel, a);
    }
  }
}

}  // namespace

// The masks come in the order alpha, red, green, blue. Any format other than A4R4G4B4 gets the
// 8-bit masks.
void Raster_FormatMasks(u32 format, u32 masks[4]) {
  if (format == RASTER_FORMAT_A4R4G4B4) {
    masks[0] = 0xF000, masks[1] = 0x0F00, masks[2] = 0x00F0, masks[3] = 0x000F;
  } else {
    masks[0] = 0xFF000000u, masks[1] = 0x00FF0000, masks[2] = 0x0000FF00, masks[3] = 0x000000FF;
  }
}

RasterTexture* Raster_NewTexture(u32 format) {
  if (format != RASTER_FORMAT_A8R8G8B8 && format != RASTER_FORMAT_A4R4G4B4) return nullptr;
  RasterTexture* t = new (std::nothrow) RasterTexture{};
  if (!t) return nullptr;
  t->format = format;
  t->pitch = kSize * (format == RASTER_FORMAT_A4R4G4B4 ? 2 : 4);
  // Zeroed texels have alpha 0, so a new texture draws nothing until it is written to.
  t->texels = (u8*)std::calloc((size_t)t->pitch * kSize, 1);
  if (!t->texels) {
    delete t;
    return nullptr;
  }
  return t;
}

void Raster_FreeTexture(RasterTexture* t) {
  if (!t) return;
  // The texels came from calloc and the struct from new, so each is released its own way.
  std::free(t->texels);
  delete t;
}

// x and y are not checked; callers clamp them to the texture first.
u32 Raster_TexelArgb(const RasterTexture* t, int x, int y) {
  const u8* row = t->texels + (size_t)y * t->pitch;
  if (t->format == RASTER_FORMAT_A8R8G8B8) {
    u32 v;
    std::memcpy(&v, row + 4 * x, 4);
    return v;
  }
  if (t->format == RASTER_FORMAT_A4R4G4B4) {
    const u32 v = (u32)row[2 * x] | ((u32)row[2 * x + 1] << 8);
    // Times 17 spreads 0..15 over 0..255: 0x8 becomes 136 and 0xF becomes 255.
    return ((v >> 12) & 0xF) * 17u << 24 | ((v >> 8) & 0xF) * 17u << 16 | ((v >> 4) & 0xF) * 17u << 8 | (v & 0xF) * 17u;
  }
  return (u32)row[4 * x] | ((u32)row[4 * x + 1] << 8) | ((u32)row[4 * x + 2] << 16) | ((u32)row[4 * x + 3] << 24);
}

u32 Raster_Sample(const RasterTexture* t, double u, double v) {
  // Far outside the texture the clamp gives the edge anyway; keep the numbers small.
  if (!(u >= -1.0 && u <= 2.0)) u = u > 2.0 ? 2.0 : (u < -1.0 ? -1.0 : 0.0);  // NaN: 0
  if (!(v >= -1.0 && v <= 2.0)) v = v > 2.0 ? 2.0 : (v < -1.0 ? -1.0 : 0.0);
  // Texel centres lie at half steps, so u = 0.5 / kSize gives tu 0, the first texel alone.
  const double tu = u * kSize - 0.5, tv = v * kSize - 0.5;
  // floor without the library call (the values are small).
  int ix = (int)tu, iy = (int)tv;
  // The cast truncates towards zero, so negative values need one less: tu -0.5 casts to 0, becomes
  // -1 and leaves a weight of 128.
  if (tu < ix) --ix;
  if (tv < iy) --iy;
  const u32 wx = (u32)((tu - ix) * 256.0), wy = (u32)((tv - iy) * 256.0);
  const int xa = Clamp(ix, 0, kSize - 1), xb = Clamp(ix + 1, 0, kSize - 1);
  const int ya = Clamp(iy, 0, kSize - 1), yb = Clamp(iy + 1, 0, kSize - 1);
  const u32 t00 = Raster_TexelArgb(t, xa, ya);
  if (wx == 0 && wy == 0) return t00;
  const u32 t10 = Raster_TexelArgb(t, xb, ya), t01 = Raster_TexelArgb(t, xa, yb), t11 = Raster_TexelArgb(t, xb, yb);
  // The four weights add up to 65536, hence the rounding by 32768 and the shift by 16 below; 255 *
  // 65536 still fits 32 bits. With wx 64 and wy 0 they are 49152, 16384, 0 and 0.
  const u32 w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
  u32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const u32 c = ((t00 >> shift) & 0xFF) * w00 + ((t10 >> shift) & 0xFF) * w10 + ((t01 >> shift) & 0xFF) * w01 +
                  ((t11 >> shift) & 0xFF) * w11;
    out |= ((c + 32768) >> 16) << shift;
  }
  return out;
}

void Raster_DrawTriangleList(GfxSurface* target, const RasterTexture* texture, const RasterVertex* v, int count) {
  if (!target || !target->pixels || !texture || !v) return;
  for (int i = 0; i + 2 < count; i += 3) {
    // The first vertex's alpha serves the whole triangle, and the diffuse colour bits are not
    // used. One or two vertices left over at the end are ignored.
    const u32 alpha = v[i].diffuse >> 24;
    if (!alpha) continue;
    DrawTriangle(target, texture, {v[i].x, v[i].y, v[i].u, v[i].v}, {v[i + 1].x, v[i + 1].y, v[i + 1].u, v[i + 1].v},
                 {v[i + 2].x, v[i + 2].y, v[i + 2].u, v[i + 2].v}, alpha);
  }
}

void Raster_DrawSpriteQuad(GfxSurface* target, const RasterTexture* texture, const float c[8], double alpha) {
  if (!target || !target->pixels || !texture || !c) return;
  // Written this way round so that NaN is refused as well.
  if (!(alpha > 0)) return;
  // Truncated, so 0.5 gives 127 and anything below 1/255 draws nothing.
  const u32 a = alpha >= 1 ? 255u : (u32)(alpha * 255.0);
  if (!a) return;
  // c holds x, y pairs in the order top left, top right, bottom right, bottom left.
  const Corner tl{c[0], c[1], 0, 0}, tr{c[2], c[3], 1, 0}, br{c[4], c[5], 1, 1}, bl{c[6], c[7], 0, 1};
  // The halves meet along the diagonal from tr to bl. The top-left rule gives its pixels to one of
  // them, so a translucent quad shows no seam.
  DrawTriangle(target, texture, tl, tr, bl, a);
  DrawTriangle(target, texture, tr, br, bl, a);
}
