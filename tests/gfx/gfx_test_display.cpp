/*
 * Brings up a headless display for the lifetime of one object and gives tests direct access to
 * slot pixels. Pixel addresses are computed from the surface's own pitch and depth, so the same
 * test code runs at each depth. Callers must pass a slot that holds a surface and coordinates
 * inside it.
 */
#include "gfx/gfx_test_display.h"

#include <cstdlib>
#include <cstring>

#include "app/window.h"
#include "gfx/device.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "platform/plat.h"

const GfxDepth kAllDepths[4] = {{32, 0, "32"}, {24, 0, "24"}, {16, 0, "16_565"}, {16, 1, "16_555"}};

GfxTestDisplay::GfxTestDisplay(const GfxDepth& depth, int width, int height) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("test", 0, 0, width, height, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, width, height, depth.bpp, (u32)depth.is555};
  ok_ = Gfx_InitWindowed(WINDOW_HANDLE, 0) == 1;
}

GfxTestDisplay::~GfxTestDisplay() {
  Gfx_Shutdown();
  // The config is global, so the defaults go back for whatever test runs next.
  g_GfxDisplayConfig = GfxDisplayConfig{0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};
  Plat_DestroyWindow();
}

u32 TestPixel(int slot, int x, int y) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  return Gfx_LoadPixel(s->bpp, s->pixels + (size_t)y * s->pitch + (size_t)x * Gfx_BytesPerPixel(s->bpp));
}

void TestSetPixel(int slot, int x, int y, u32 value) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  Gfx_StorePixel(s->bpp, s->pixels + (size_t)y * s->pitch + (size_t)x * Gfx_BytesPerPixel(s->bpp), value);
}

std::vector<u8> TestSlotBytes(int slot) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  const size_t row = (size_t)s->width * Gfx_BytesPerPixel(s->bpp);
  std::vector<u8> out(row * s->height);
  // Copied row by row because pitch may exceed the row; surfaces with different padding then
  // compare equal.
  for (int y = 0; y < s->height; ++y) std::memcpy(&out[y * row], s->pixels + (size_t)y * s->pitch, row);
  return out;
}

void TestFillRgb(int slot, u32 (*rgbAt)(int x, int y)) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  for (int y = 0; y < s->height; ++y) {
    for (int x = 0; x < s->width; ++x) {
      u32 c = rgbAt(x, y);
      TestSetPixel(slot, x, y, Gfx_PackRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
  }
}

int TestCreatePaddedSurface(int slot, i32 width, i32 height, i32 padding) {
  if (Gfx_CreateSurface(slot, width, height) != 1) return 0;
  GfxSurface* s = Gfx_SlotSurface(slot);
  // Rows round up to 4 bytes before the padding: 5 pixels of 2 bytes give 10, then 12, and 15 with
  // padding 3.
  const i64 pitch = (((i64)width * Gfx_BytesPerPixel(s->bpp) + 3) & ~(i64)3) + padding;
  // Fresh zeroed rows in place of the slot's own: Gfx_FreeSurface gives them back with free().
  u8* pixels = (u8*)std::calloc((size_t)(pitch * height), 1);
  // The old rows are still in place here, so a failure leaves the slot with a valid surface.
  if (!pixels) return 0;
  std::free(s->pixels);
  s->pixels = pixels;
  s->pitch = (i32)pitch;
  return 1;
}
