// The screen effect and the screen pulse: one pass a frame over the finished picture in
// SLOT_SCREEN, after the reticles and before the screen frame. The records are in
// gfx/screen_effects_state.h. Main thread only.
#pragma once
#include "gfx/progress.h"
#include "gfx/screen_effects_state.h"
#include "types.h"

constexpr int SLOT_SCREEN_FX_B = 2003;      // kind 8's work picture, kept once made
constexpr u32 TINT_FILL_COLOUR = 0x402000;  // SLOT_TINT_FILL, kind 8's tint (COLORREF)

// The pulse's time: endless, period = the pulse's period x 100 ms. Not saved.
extern ProgressCounter g_ScreenPulseCounter;

// One frame of the screen effect and the pulse on slot 1; steps is the renderer's step
// count (1..8), 0 to redraw without moving.
void Scene_DrawScreenEffect(int steps);
// The effect holds the script: a kind 1..8 that counts (repeats > 0, or kind 5 with
// repeats -2) and was not started with noWait.
int Fx_ScreenEffectRepeating();

// The start command's work: operands stored, position and amplitude 0, MsgPos back; kind
// 5 fills its jitter table (a cut to 256). A kind outside 1..8 that counts would hold the
// script for ever: it is not started (0). 1 when started.
int Fx_StartScreenEffect(i32 kind, i32 repeats, i32 a, i32 b, i32 noWait, i32 c, i32 d);
// Kind 0, MsgPos back at the window's place.
void Fx_StopScreenEffect();

// The pulse counter armed for a period in tenths of a second (stopped for 0).
void Fx_ArmPulseCounter(u32 periodTenths);
void Fx_StopPulseCounter();
// Kind 8's work picture and tint mask released (the mask is read again when next needed).
void Fx_FreeScreenEffectResources();
