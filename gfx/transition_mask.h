// Rule masks of the transitions: the one a script loads, the built-in one loaded at
// start-up, and the alpha plane built from either for the masked fades. A rule mask is
// 1280 x 720, one byte per pixel. The script's record is written raw into game saves (a
// file format); its buffer lives beside it, and a loaded save loads the mask again by its
// name. Main thread only.
#pragma once
#include <cstddef>

#include "types.h"

constexpr i32 TRANS_MASK_WIDTH = 1280;
constexpr i32 TRANS_MASK_HEIGHT = 720;
constexpr int TRANS_MASK_NAME_SIZE = 16;

struct TransitionMask {
  u32 loaded;
  u32 block;                        // placeholder (pointer)
  u32 pixels;                       // placeholder (pointer)
  char name[TRANS_MASK_NAME_SIZE];  // the stem, NUL-terminated
};
static_assert(sizeof(TransitionMask) == 28);
static_assert(offsetof(TransitionMask, name) == 12);

// ---- game state (saved; the record zeroed and the buffer freed by the game reset) -----
extern TransitionMask g_TransMask;
// 1280 x 720, one byte per pixel, 8-aligned inside g_TransMaskRaw; null when none.
extern u8* g_TransMaskRaw;
extern u8* g_TransMaskPixels;
// Frees the script's rule mask and zeroes g_TransMask.
void Trans_FreeMask();

// The alpha plane of the masked fades, 1280 x 720, rebuilt on each of their steps.
extern u8 g_TransAlphaPlane[TRANS_MASK_WIDTH * TRANS_MASK_HEIGHT];

enum { TRANS_MASK_SCRIPT = 0, TRANS_MASK_BUILT_IN = 1 };

// Loads "stem.msk" as the script's rule mask (image archive selection). 1 loaded; 0 when
// it cannot be read (the previous mask is then already gone, as the command's failure is
// a fatal stop); -1 when it is not 1280 x 720 or the stem does not fit 15 bytes: nothing
// changes. stem may be g_TransMask.name (a save's reload).
int Trans_LoadRuleMask(const char* stem);
// The built-in rule mask "SaveEf.msk" (start-up; a game without one, or with one of another
// size, runs the transitions that need it as cross-fades). 1/0.
int Trans_LoadBuiltInMask();
void Trans_FreeBuiltInMask();
// The bytes of a rule mask (TRANS_MASK_SCRIPT or TRANS_MASK_BUILT_IN); null when none is
// loaded.
const u8* Trans_RuleMaskPixels(int source);

// Builds g_TransAlphaPlane from a rule mask byte m at each pixel: direction 0 gives
// step - m, direction 1 gives m + step + 1, clamped to 0..255. 0 without building when the
// mask is not loaded.
int Trans_BuildMaskAlpha(int source, int direction, i32 step);
