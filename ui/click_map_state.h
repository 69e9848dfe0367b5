// The click map's record, written raw into game saves (a file format).
#pragma once
#include <cstddef>

#include "types.h"

struct ClickMapState {
  u32 open;
  char name[18];
  i16 result;  // 0 none, 1 decide, -1 cancel, 2..5 pad buttons
  i16 currentId;
  u8 pad[2];
  u32 header;
  u32 maskWidth, maskHeight;
  u32 gridColumn, gridRow;
  u32 regionVar[255];
  u32 maskBlock, mask;  // pointers in the original; not used here
  u8 grid[25][16];
};
static_assert(sizeof(ClickMapState) == 1476);
static_assert(offsetof(ClickMapState, result) == 22);
static_assert(offsetof(ClickMapState, grid) == 1076);
