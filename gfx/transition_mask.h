// The rule mask a script loads for its transitions. The record is written raw into game
// saves (a file format); the mask's buffer lives beside it, and a loaded save loads the
// mask again by its name. Main thread only.
#pragma once
#include <cstddef>

#include "types.h"

constexpr int TRANS_MASK_NAME_SIZE = 16;
struct TransitionMask {
  u32 loaded;
  u32 block;                        // placeholder (pointer)
  u32 pixels;                       // placeholder (pointer)
  char name[TRANS_MASK_NAME_SIZE];  // the stem
};
static_assert(sizeof(TransitionMask) == 28);
static_assert(offsetof(TransitionMask, name) == 12);

// ---- game state (saved; the record zeroed and the buffer freed by the game reset) -----
extern TransitionMask g_TransMask;
// 1280 x 720, one byte per pixel, 8-aligned inside g_TransMaskRaw; null when none.
extern u8* g_TransMaskRaw;
extern u8* g_TransMaskPixels;
void Trans_FreeMask();
