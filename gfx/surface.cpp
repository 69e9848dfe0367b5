#include "gfx/surface.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "gfx/device.h"
#include "gfx/pixel_format.h"

GfxSurface* g_SurfaceTable[SURFACE_SLOT_COUNT];
SurfaceSlotInfo g_SurfaceSlotInfo[SURFACE_SLOT_COUNT];
SurfaceSlotSource g_SurfaceSlotSource[SURFACE_SLOT_COUNT];
GfxReloadHooks g_GfxReloadHooks;

namespace {

void CopyName(char (&dst)[260], const char* src) {
  std::memset(dst, 0, sizeof dst);
  if (src) std::strncpy(dst, src, sizeof dst - 1);
}

}  // namespace

GfxSurface* Gfx_SlotSurface(int slot) {
  if (slot == BLT_TARGET_BACKBUFFER) return g_BackBuffer;
  return Gfx_SlotInRange(slot) ? g_SurfaceTable[slot] : nullptr;
}

GfxSurface* Gfx_NewSurface(i32 width, i32 height) {
  int bpp = g_ScreenBpp;
  int bytes = Gfx_BytesPerPixel(bpp);
  if (!bytes || width <= 0 || height <= 0 || width > GFX_MAX_SURFACE_SIDE ||
      height > GFX_MAX_SURFACE_SIDE || (i64)width * height > GFX_MAX_SURFACE_PIXELS) {
    return nullptr;
  }
  // Rows start on 4-byte boundaries, as the display's own surfaces did.
  i64 pitch = ((i64)width * bytes + 3) & ~(i64)3;
  GfxSurface* s = new (std::nothrow) GfxSurface{};
  if (!s) return nullptr;
  s->pixels = (u8*)std::calloc((size_t)(pitch * height), 1);
  if (!s->pixels) {
    delete s;
    return nullptr;
  }
  s->width = width;
  s->height = height;
  s->pitch = (i32)pitch;
  s->bpp = bpp;
  u32 colourMask16 = 0xFFFF;
  s->rMask = bpp == 16 ? (g_PixelFormat.rMask & colourMask16) : g_PixelFormat.rMask;
  s->gMask = bpp == 16 ? (g_PixelFormat.gMask & colourMask16) : g_PixelFormat.gMask;
  s->bMask = bpp == 16 ? (g_PixelFormat.bMask & colourMask16) : g_PixelFormat.bMask;
  s->colorKey = 0;
  return s;
}

void Gfx_FreeSurface(GfxSurface* s) {
  if (!s) return;
  std::free(s->pixels);
  delete s;
}

int Gfx_CreateSurface(int slot, i32 width, i32 height) {
  if (!g_DisplayOpen || !Gfx_SlotInRange(slot)) return 0;
  if (width <= 0 || height <= 0 || width > GFX_MAX_SURFACE_SIDE || height > GFX_MAX_SURFACE_SIDE ||
      (i64)width * height > GFX_MAX_SURFACE_PIXELS) {
    return 0;
  }
  GfxSurface* old = g_SurfaceTable[slot];
  if (old && old->width == width && old->height == height) return 1;
  Gfx_FreeSurface(old);
  g_SurfaceTable[slot] = nullptr;
  GfxSurface* s = Gfx_NewSurface(width, height);
  if (!s) return 0;
  // New memory is zero, so slot 0 starts black as it must, and so does every other slot.
  g_SurfaceTable[slot] = s;
  g_SurfaceSlotInfo[slot] = SurfaceSlotInfo{1, (u32)width, (u32)height};
  s->colorKey = 0;
  return 1;
}

void Gfx_ReleaseSurface(int slot) {
  if (!Gfx_SlotInRange(slot) || !g_SurfaceTable[slot]) return;
  Gfx_FreeSurface(g_SurfaceTable[slot]);
  g_SurfaceTable[slot] = nullptr;
  g_SurfaceSlotInfo[slot].used = 0;
  g_SurfaceSlotSource[slot].imageName[0] = 0;
}

namespace {

// Converts rows of a three-plane picture into the surface at (x, y). With greenKey, pure
// green (0, 255, 0) source pixels are skipped.
void WritePlanes(GfxSurface* s, const u8* planes, i32 width, i32 height, i32 x, i32 y,
                 bool greenKey) {
  const size_t plane = (size_t)width * height;
  const u8* pb = planes;
  const u8* pg = planes + plane;
  const u8* pr = planes + 2 * plane;
  int bytes = Gfx_BytesPerPixel(s->bpp);
  if (s->bpp == 32 && !greenKey) {
    // The common case, packed in line: a full-screen picture is a million pixels, and a
    // call or two for each cost more than the decoding.
    const PixelFormatInfo f = g_PixelFormat;
    // Blue, green, red in the low three bytes (the usual screen format): sixteen pixels at
    // a time are the three planes' bytes interleaved with a zero.
    const bool bgr0 = f.rLoss == 0 && f.gLoss == 0 && f.bLoss == 0 && f.bShift == 0 && f.gShift == 8 && f.rShift == 16;
    const __m128i zero = _mm_setzero_si128();
    for (i32 row = 0; row < height; ++row) {
      u8* d = s->pixels + (size_t)(y + row) * s->pitch + (size_t)x * 4;
      const size_t base = (size_t)row * width;
      i32 col = 0;
      for (; bgr0 && col + 16 <= width; col += 16, d += 64) {
        const __m128i b = _mm_loadu_si128((const __m128i*)(pb + base + col));
        const __m128i g = _mm_loadu_si128((const __m128i*)(pg + base + col));
        const __m128i r = _mm_loadu_si128((const __m128i*)(pr + base + col));
        const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
        const __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
        _mm_storeu_si128((__m128i*)d, _mm_unpacklo_epi16(bgLo, r0Lo));
        _mm_storeu_si128((__m128i*)(d + 16), _mm_unpackhi_epi16(bgLo, r0Lo));
        _mm_storeu_si128((__m128i*)(d + 32), _mm_unpacklo_epi16(bgHi, r0Hi));
        _mm_storeu_si128((__m128i*)(d + 48), _mm_unpackhi_epi16(bgHi, r0Hi));
      }
      for (; col < width; ++col, d += 4) {
        const u32 v = ((u32)(pr[base + col] >> f.rLoss) << f.rShift) | ((u32)(pg[base + col] >> f.gLoss) << f.gShift) |
                      ((u32)(pb[base + col] >> f.bLoss) << f.bShift);
        std::memcpy(d, &v, 4);
      }
    }
    return;
  }
  for (i32 row = 0; row < height; ++row) {
    u8* d = s->pixels + (size_t)(y + row) * s->pitch + (size_t)x * bytes;
    size_t base = (size_t)row * width;
    for (i32 col = 0; col < width; ++col, d += bytes) {
      u8 b = pb[base + col], g = pg[base + col], r = pr[base + col];
      if (greenKey && b == 0 && g == 255 && r == 0) continue;
      Gfx_StorePixel(s->bpp, d, Gfx_PackRgb(r, g, b));
    }
  }
}

}  // namespace

int Gfx_UploadImage(const u8* planes, int slot, i32 width, i32 height, u32 frameIndex,
                    const char* archiveName, const char* imageName, u32 loadOption) {
  GfxSurface* s = Gfx_SlotInRange(slot) ? g_SurfaceTable[slot] : nullptr;
  if (!s || !planes || width <= 0 || height <= 0) return 0;
  if (s->width < width || s->height < height) return 0;
  WritePlanes(s, planes, width, height, 0, 0, false);
  s->colorKey = Gfx_LoadPixel(s->bpp, s->pixels);
  SurfaceSlotSource& src = g_SurfaceSlotSource[slot];
  src.hasAddedFrames = 0;
  src.frameIndex = frameIndex;
  src.width = (u32)width;
  src.height = (u32)height;
  src.loadOption = loadOption;
  CopyName(src.archiveName, archiveName);
  CopyName(src.imageName, imageName);
  return 1;
}

int Gfx_UploadFrameAt(const u8* planes, int slot, i32 width, i32 height, i32 x, i32 y,
                      u32 frameMask, u32 greenKey) {
  GfxSurface* s = Gfx_SlotInRange(slot) ? g_SurfaceTable[slot] : nullptr;
  if (!s || !planes || width <= 0 || height <= 0) return 0;
  // The frame placement comes from the image file: a frame that does not fit is refused
  // rather than written past the slot.
  if (x < 0 || y < 0 || (i64)x + width > s->width || (i64)y + height > s->height) return 0;
  WritePlanes(s, planes, width, height, x, y, greenKey != 0);
  g_SurfaceSlotSource[slot].frameMask = frameMask;
  g_SurfaceSlotSource[slot].hasAddedFrames = 1;
  return 1;
}

void Gfx_FillRectPixel(GfxSurface* s, const GfxRect& rect, u32 pixel) {
  if (!s) return;
  i32 l = rect.left < 0 ? 0 : rect.left;
  i32 t = rect.top < 0 ? 0 : rect.top;
  i32 r = rect.right > s->width ? s->width : rect.right;
  i32 b = rect.bottom > s->height ? s->height : rect.bottom;
  if (l >= r || t >= b) return;
  int bytes = Gfx_BytesPerPixel(s->bpp);
  if (!bytes) return;
  u8 one[4];
  Gfx_StorePixel(s->bpp, one, pixel);
  bool uniform = one[0] == one[1] && (bytes < 3 || one[1] == one[2]) && (bytes < 4 || one[2] == one[3]);
  size_t rowBytes = (size_t)(r - l) * bytes;
  u8* first = s->pixels + (size_t)t * s->pitch + (size_t)l * bytes;
  if (uniform) {
    for (i32 y = t; y < b; ++y) std::memset(first + (size_t)(y - t) * s->pitch, one[0], rowBytes);
    return;
  }
  // The first row pixel by pixel, the others copied from it whole: a million four-byte
  // copies for a full-screen fill cost many times one copy per row.
  u8* d = first;
  for (i32 x = l; x < r; ++x, d += bytes) std::memcpy(d, one, bytes);
  for (i32 y = t + 1; y < b; ++y) std::memcpy(first + (size_t)(y - t) * s->pitch, first, rowBytes);
}

void Gfx_FillSurface(GfxSurface* s, u32 colorref) {
  if (!s) return;
  Gfx_FillRectPixel(s, GfxRect{0, 0, s->width, s->height}, Gfx_PackColorref(colorref));
}

void Gfx_FillSlot(int slot, u32 colorref) { Gfx_FillSurface(Gfx_SlotSurface(slot), colorref); }

void Gfx_ClearSlotRect(int slot, const GfxRect& rect) {
  Gfx_FillRectPixel(Gfx_SlotInRange(slot) ? g_SurfaceTable[slot] : nullptr, rect, 0);
}

int Gfx_GetSurfaceSize(int slot, i32* width, i32* height) {
  GfxSurface* s = Gfx_SlotInRange(slot) ? g_SurfaceTable[slot] : nullptr;
  if (!s) return 0;
  if (width) *width = s->width;
  if (height) *height = s->height;
  return 1;
}

int Gfx_GetSlotDC(int slot, GfxSlotDC* out) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  if (!s || !out) return 0;
  *out = GfxSlotDC{slot, s->pixels, s->width, s->height, s->pitch, s->bpp};
  return 1;
}

void Gfx_ReleaseSlotDC(int, GfxSlotDC* dc) {
  // Our slots are plain memory: handing the context back only ends its use.
  if (dc) *dc = GfxSlotDC{-2, nullptr, 0, 0, 0, 0};
}

int Gfx_ReloadSlot(int slot) {
  if (!Gfx_SlotInRange(slot)) return 0;
  const SurfaceSlotSource& src = g_SurfaceSlotSource[slot];
  if (!src.imageName[0]) return 1;
  // The loader writes the record again; pass copies so it may do so freely.
  SurfaceSlotSource copy = src;
  const char* archive = copy.archiveName;  // "" for a loose file
  if (copy.hasAddedFrames) {
    if (!g_GfxReloadHooks.loadFramesToSurface) return 0;
    return g_GfxReloadHooks.loadFramesToSurface(slot, copy.frameMask, archive, copy.imageName,
                                                copy.loadOption) ? 1 : 0;
  }
  if (!g_GfxReloadHooks.loadToSurface) return 0;
  return g_GfxReloadHooks.loadToSurface(slot, copy.frameIndex, archive, copy.imageName,
                                        copy.loadOption) ? 1 : 0;
}
