// Small geometric values shared by the slot, blit and effect code.
#pragma once
#include "types.h"

// left, top, right, bottom; right and bottom exclusive.
struct GfxRect {
  i32 left, top, right, bottom;
};

struct GfxPoint {
  i32 x, y;
};

struct GfxSize {
  i32 w, h;
};
