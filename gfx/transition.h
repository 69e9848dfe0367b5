// Page transitions: the two scene pages (slots 9 and 10) named as shown and target page,
// and the frame-by-frame mix of the two into SLOT_SCREEN while a transition runs. The
// state record is a saved layout: eight 32-bit fields. Main thread only.
#pragma once
#include "types.h"

struct TransitionState {
  u32 active;
  u32 progress;    // the step reached, in the type's own units
  u32 type;        // 0..146; read as signed, a negative type is a cut
  u32 shownPage;   // slot on screen
  u32 targetPage;  // slot that receives the next composition
  u32 startTime;
  u32 duration;    // ms
  u32 hold;        // ms; nonzero ends any type once that much time has passed
};
static_assert(sizeof(TransitionState) == 32);

extern TransitionState g_Transition;

constexpr int TRANS_TYPE_COUNT = 47;  // types 0..46; 101..146 alias them
extern const u16 TRANS_STEP_COUNTS[TRANS_TYPE_COUNT];

// Arms a transition: active, progress 0, the type and duration, started now. Type 47 also
// starts the effect layer's transition; a shown screen frame fades with it.
void Trans_Start(int type, u32 duration);
// One frame of the running transition (the skip rules on its first steps, the drawing of
// its type into SLOT_SCREEN, the end and the page flip, the animated layers over it).
// Without a transition: the shown page is copied to SLOT_SCREEN.
void Trans_Step();
// The step reached after the time since the start, at count steps over the duration.
u32 Trans_GetProgress(i32 count);
// TRANS_STEP_COUNTS of the type (101..146 as type - 100); 1 for types outside the table.
u32 Trans_GetStepCount(i32 type);

// The target page becomes the shown page and the other scene page the target.
void Trans_FlipPages();
// SLOT_SCREEN copied whole onto the shown page (a sub-script skipped mid-transition keeps
// the picture it reached).
void Scr_CopyScreenToShownPage();
