#include "gfx/transition_mask.h"

#include <cstdlib>

TransitionMask g_TransMask;
u8* g_TransMaskRaw;
u8* g_TransMaskPixels;

void Trans_FreeMask() {
  std::free(g_TransMaskRaw);
  g_TransMaskRaw = g_TransMaskPixels = nullptr;
  g_TransMask = {};
}
