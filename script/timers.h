// Per-frame clock work of the game: play time, the script timer, the script's auto wait,
// the click-wait icon, auto mode and key-repeat ageing.
#pragma once
#include "types.h"

struct ScriptTimer {
  u32 waiting;   // the script waits for the timer
  u32 running;
  u32 finished;
  u32 startTime;
  u32 endTime;
};

struct AutoWaitState {
  u32 active;
  u32 startTime;
  u32 duration;  // ms; 0 = wait for the auto-mode delay or a click
};

struct AutoModeState {
  u32 on;        // chosen by the player
  u32 armed;     // the message is complete and the delay runs
  u32 length;    // bytes of the message text as the command gives it
  u32 endTime;   // when the message became complete
};

constexpr int AUTO_SPEED_LEVELS = 12;
constexpr u32 WAIT_ICON_FRAMES = 10;

extern u32 g_PlayTimeTotal;
extern u32 g_PlayTimeGame;
extern ScriptTimer g_ScriptTimer;
extern AutoWaitState g_AutoWait;
extern AutoModeState g_AutoMode;
extern const u32 AUTO_SPEED_FACTORS[AUTO_SPEED_LEVELS];
extern u32 g_WaitIconFrame;
extern u32 g_WaitIconLastStep;

// Auto delay per byte for an AutoMsg level; levels outside the table use its ends.
u32 Game_AutoSpeedFactor(i32 level);
void Game_TickTimers(u32 elapsed, u32 now);
// The game's timers, auto wait and auto mode, play time and the click-wait icon's step
// back to a new game's.
void Game_ResetTimers();
