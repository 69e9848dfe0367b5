// The main loop: one pass per frame of at least 15 ms, and the pause bookkeeping that
// shifts running timers by the time the frames stood still.
#pragma once
#include "types.h"

extern u32 g_WindowActive;
extern u32 g_RunInBackground;
extern u32 g_ForceFrame;
extern u32 g_StopFrames;
extern u32 g_InModalLoop;
extern u32 g_PauseStartTime;
extern u32 g_PausedSince;  // a pause is recorded and not yet ended

// Runs the loop until the quit message; returns its exit code.
int App_RunFrameLoop();
// Empties the message queue without blocking; 0 when the quit message came.
int App_PumpMessages(int* exitCode);
void App_ShiftTimersAfterPause(u32 pausedMs);

// Pause records: the start is taken when frames stop, and the shift is made once when
// they restart, so a pause never counts twice and never by a stale span.
void App_BeginPause(u32 now);
void App_EndPause(u32 now);   // shifts the running timers by the paused time

// Called once before the first pass with 0, then after every pass with the number of
// passes so far (runner, tests).
extern void (*g_AppPassHook)(u32 passes);
extern u32 g_AppPasses;
