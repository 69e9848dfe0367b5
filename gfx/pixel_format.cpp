/*
 * Channel masks of a surface are turned into shifts and losses, and packed pixels are converted to
 * and from 8-bit channels with them. The two readers fill a PixelFormatInfo for their caller,
 * while unpacking, packing and Gfx_ColourBits work from the shared g_PixelFormat, which therefore
 * has to be filled before their results mean anything. Loading and storing know only the depth and
 * move raw values.
 */
#include "gfx/pixel_format.h"

#include <cstring>

#include "gfx/device.h"
#include "gfx/surface.h"

PixelFormatInfo g_PixelFormat;

namespace {

// Zero is answered apart because __builtin_ctz(0) is undefined.
u8 TrailingZeros(u32 m) { return m ? (u8)__builtin_ctz(m) : 0; }

}  // namespace

int Gfx_PixelFormatFromMasks(PixelFormatInfo* out, int bpp, u32 rMask, u32 gMask, u32 bMask) {
  if (!out || !rMask || !gMask || !bMask) return 0;
  // Built in a local so that *out keeps its old contents when the masks or the depth are refused.
  PixelFormatInfo f{};
  f.rShift = TrailingZeros(rMask);
  f.gShift = TrailingZeros(gMask);
  f.bShift = TrailingZeros(bMask);
  if (bpp == 16) {
    if ((rMask | gMask | bMask) > 0xFFFF) return 0;
    // A 5-bit channel (maximum 31) loses 3 bits of an 8-bit value, any other 2.
    f.rLoss = (rMask >> f.rShift) == 31 ? 3 : 2;
    // In 5-6-5, 0x07E0 shifted right by 5 is 63, so green loses 2 bits; in 5-5-5, 0x03E0 gives 31
    // and it loses 3.
    f.gLoss = (gMask >> f.gShift) == 31 ? 3 : 2;
    f.bLoss = (bMask >> f.bShift) == 31 ? 3 : 2;
    f.rMask = rMask * 0x10001u;
    f.gMask = gMask * 0x10001u;
    f.bMask = bMask * 0x10001u;
  } else if (bpp == 24 || bpp == 32) {
    if (bpp == 24 && (rMask | gMask | bMask) > 0xFFFFFF) return 0;
    // The losses stay 0 here: at these depths a channel is taken to be 8 bits wide.
    f.rMask = rMask;
    f.gMask = gMask;
    f.bMask = bMask;
  } else {
    return 0;
  }
  *out = f;
  return 1;
}

int Gfx_ReadPixelFormat(PixelFormatInfo* out, const GfxSurface* surface) {
  if (!surface) return 0;
  // The reader follows the display depth, as the surfaces are all in the screen format.
  int bpp = g_ScreenBpp == 16 ? 16 : (g_ScreenBpp == 24 ? 24 : 32);
  return Gfx_PixelFormatFromMasks(out, bpp, surface->rMask, surface->gMask, surface->bMask);
}

int Gfx_BytesPerPixel(int bpp) {
  switch (bpp) {
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

u32 Gfx_LoadPixel(int bpp, const u8* p) {
  switch (bpp) {
    case 16: {
      u16 v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 24: return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16);
    case 32: {
      u32 v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: return 0;
  }
}

void Gfx_StorePixel(int bpp, u8* p, u32 value) {
  switch (bpp) {
    case 16: {
      u16 v = (u16)value;
      std::memcpy(p, &v, 2);
      break;
    }
    case 24:
      p[0] = (u8)value;
      p[1] = (u8)(value >> 8);
      p[2] = (u8)(value >> 16);
      break;
    case 32: std::memcpy(p, &value, 4); break;
    default: break;
  }
}

void Gfx_UnpackPixel(int bpp, const void* pixel, u8* red, u8* green, u8* blue) {
  if (bpp != 16 && bpp != 24 && bpp != 32) return;
  const PixelFormatInfo& f = g_PixelFormat;
  u32 v = Gfx_LoadPixel(bpp, (const u8*)pixel);
  u32 rm = f.rMask, gm = f.gMask, bm = f.bMask;
  if (bpp == 16) {
    rm &= 0xFFFF;
    gm &= 0xFFFF;
    bm &= 0xFFFF;
  }
  // The bits freed by the loss stay 0: a 5-bit 31 comes back as 248.
  *red = (u8)(((v & rm) >> f.rShift) << f.rLoss);
  *green = (u8)(((v & gm) >> f.gShift) << f.gLoss);
  *blue = (u8)(((v & bm) >> f.bShift) << f.bLoss);
}

u32 Gfx_PackRgb(u32 red, u32 green, u32 blue) {
  const PixelFormatInfo& f = g_PixelFormat;
  red &= 0xFF;
  green &= 0xFF;
  blue &= 0xFF;
  // In 5-6-5, (255, 128, 0) becomes 31 << 11 | 32 << 5 = 0xFC00.
  return ((red >> f.rLoss) << f.rShift) | ((green >> f.gLoss) << f.gShift) |
         ((blue >> f.bLoss) << f.bShift);
}

u32 Gfx_PackColorref(u32 c) { return Gfx_PackRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

u32 Gfx_ColourBits() {
  u32 m = g_PixelFormat.rMask | g_PixelFormat.gMask | g_PixelFormat.bMask;
  return g_ScreenBpp == 16 ? (m & 0xFFFF) : m;
}
