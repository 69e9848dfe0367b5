// The screen pixel format: channel masks, losses and shifts, and the conversions between
// 8-bit colours and packed pixels at 16 (5-6-5 or 5-5-5), 24 and 32 bits per pixel.
#pragma once
#include "types.h"

struct GfxSurface;

struct PixelFormatInfo {
  // At 16 bits each mask is stored twice (mask * 0x10001) so that one 32-bit operation
  // covers two neighbouring pixels; at 24/32 bits the masks as they are.
  u32 rMask, gMask, bMask;
  // Right shift taking an 8-bit channel down to the channel's width.
  u8 bLoss, gLoss, rLoss;
  // Left shift of the channel into the pixel.
  u8 bShift, gShift, rShift;
};

// The screen's format, read at display initialisation.
extern PixelFormatInfo g_PixelFormat;

// Fills *out from the surface's channel masks, with the 16-bit or the 24/32-bit reader
// chosen by g_ScreenBpp. 1, or 0 for a null surface or masks that make no format.
int Gfx_ReadPixelFormat(PixelFormatInfo* out, const GfxSurface* surface);
// The same from raw masks (bpp 16, 24 or 32).
int Gfx_PixelFormatFromMasks(PixelFormatInfo* out, int bpp, u32 rMask, u32 gMask, u32 bMask);

// The 8-bit channels of the pixel at `pixel` in g_PixelFormat. Depths other than 16, 24
// and 32 leave the outputs untouched.
void Gfx_UnpackPixel(int bpp, const void* pixel, u8* red, u8* green, u8* blue);

// An 8-bit colour packed into one pixel of g_PixelFormat (single, not doubled, at 16 bits).
u32 Gfx_PackRgb(u32 red, u32 green, u32 blue);
// A COLORREF (red in the low byte) packed the same way.
u32 Gfx_PackColorref(u32 colorref);

// Bytes per pixel of a depth (2, 3 or 4); 0 for other depths.
int Gfx_BytesPerPixel(int bpp);
// Bits of a pixel that carry colour in g_PixelFormat (single masks): the colour key and
// the keyed blend compare these bits only.
u32 Gfx_ColourBits();

// Reads and writes one pixel of a depth at an address of any alignment.
u32 Gfx_LoadPixel(int bpp, const u8* p);
void Gfx_StorePixel(int bpp, u8* p, u32 value);
