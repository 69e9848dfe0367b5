// Page transitions. The state record is a saved layout: eight 32-bit fields.
#pragma once
#include "types.h"

struct TransitionState {
  u32 active;
  u32 progress;    // the step reached, in the type's own units
  u32 type;        // 0..146
  u32 shownPage;   // slot on screen
  u32 targetPage;  // slot that receives the next composition
  u32 startTime;
  u32 duration;    // ms
  u32 hold;        // ms
};
static_assert(sizeof(TransitionState) == 32);

extern TransitionState g_Transition;

void Trans_Step();
