// The software rasteriser behind the 3-D effect layer: 256 x 256 textures and affine
// textured triangles drawn into a surface of the screen format, the way the original's
// 3-D device drew them. Pixel centres lie on integer coordinates and edges follow the
// top-left fill rule, so a quad whose corners sit on half-integers covers each pixel once
// and maps texel centres onto pixel centres. Sampling is bilinear with 8-bit weights and
// the coordinates clamped inside the texture; colour is the texture's, alpha the texture's
// times the triangle's, blended over the target with source alpha. Everything is integer
// or IEEE double arithmetic in a fixed order: the same bytes on every machine. Main
// thread only.
#pragma once
#include "types.h"

struct GfxSurface;

constexpr int RASTER_TEXTURE_SIZE = 256;

// The two texel layouts, numbered as the original's format codes.
enum RasterTextureFormat : u32 {
  RASTER_FORMAT_A8R8G8B8 = 2,   // u32 texels
  RASTER_FORMAT_A4R4G4B4 = 10,  // u16 texels
};

// One texture: RASTER_TEXTURE_SIZE squared texels, rows `pitch` bytes apart.
struct RasterTexture {
  u32 format;
  i32 pitch;
  u8* texels;  // owned
};

// Channel masks of a format in the order alpha, red, green, blue.
void Raster_FormatMasks(u32 format, u32 masks[4]);
// A new texture of all-zero texels (transparent black); null for another format or no
// memory. Free with Raster_FreeTexture (null is ignored).
RasterTexture* Raster_NewTexture(u32 format);
void Raster_FreeTexture(RasterTexture* texture);
// Texel (x, y) as 8-bit A, R, G, B in one word 0xAARRGGBB (4-bit channels widened by 17).
u32 Raster_TexelArgb(const RasterTexture* texture, int x, int y);

// A vertex as the device takes it: screen position (z and rhw unused by an affine
// rasteriser), diffuse colour 0xAARRGGBB (its alpha scales the texture's), the specular
// colour (not used) and the texture coordinate.
struct RasterVertex {
  float x, y, z, rhw;
  u32 diffuse;
  u32 specular;
  float u, v;
};

// The bilinear sample of the texture at (u, v) in 0..1 texture space, 0xAARRGGBB.
u32 Raster_Sample(const RasterTexture* texture, double u, double v);

// Draws count / 3 triangles of the list. Each triangle takes its alpha from its first
// vertex's diffuse colour (the effect layer gives all three the same). Nothing is drawn
// without a texture: an unbound stage shows no picture here. Clipped to the target.
void Raster_DrawTriangleList(GfxSurface* target, const RasterTexture* texture, const RasterVertex* vertices, int count);
// The whole texture over the quad of four screen corners (top-left, top-right,
// bottom-right, bottom-left), its alpha times alpha (0..1, clamped).
void Raster_DrawSpriteQuad(GfxSurface* target, const RasterTexture* texture, const float cornersXy[8], double alpha);
