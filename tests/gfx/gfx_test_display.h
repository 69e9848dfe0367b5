// A display on the headless back-end at a chosen depth, for the picture tests.
#pragma once
#include <string>
#include <vector>

#include "gfx/gfx_types.h"
#include "types.h"

struct GfxDepth {
  int bpp;
  int is555;
  const char* name;
};
// 32, 24, 16 (5-6-5) and 16 (5-5-5).
extern const GfxDepth kAllDepths[4];

// Creates a headless window and initialises the display at the depth; shuts it down when
// it goes. The SIMD flag is put back as well.
class GfxTestDisplay {
 public:
  explicit GfxTestDisplay(const GfxDepth& depth, int width = 1280, int height = 720);
  ~GfxTestDisplay();
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Raw pixel access for building and checking pictures.
u32 TestPixel(int slot, int x, int y);
void TestSetPixel(int slot, int x, int y, u32 value);
// Every row of the slot's pixels (width x bytes per pixel each), padding left out.
std::vector<u8> TestSlotBytes(int slot);
// Fills a slot with pixels from a function of (x, y) giving an 8-bit (r, g, b).
void TestFillRgb(int slot, u32 (*rgbAt)(int x, int y));
// Gfx_CreateSurface with `padding` extra bytes at the end of every row (its rows zeroed),
// so that the kernels run over pitches other than the display's own. 1, or 0 as
// Gfx_CreateSurface, or without memory.
int TestCreatePaddedSurface(int slot, i32 width, i32 height, i32 padding);
