#include "script/timers.h"

#include "app/input.h"
#include "app/settings.h"
#include "app/window.h"
#include "audio/voice.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "text/glyph_fade.h"
#include "text/message_state.h"
#include "text/novel_state.h"
#include "ui/ui_services.h"
#include "ui/yes_no.h"

u32 g_PlayTimeTotal;
u32 g_PlayTimeGame;
ScriptTimer g_ScriptTimer;
AutoWaitState g_AutoWait;
AutoModeState g_AutoMode;
u32 g_WaitIconFrame;
u32 g_WaitIconLastStep;

// Milliseconds of auto delay per byte of message text, by AutoMsg level. Level 0 in effect
// never advances. The config screen offers levels up to 11, so the steps continue past 7.
const u32 AUTO_SPEED_FACTORS[AUTO_SPEED_LEVELS] = {0xFFFFFF, 7, 10, 20, 30, 40, 50, 55, 60, 65, 70, 75};

u32 Game_AutoSpeedFactor(i32 level) {
  if (level < 0) level = 0;
  if (level >= AUTO_SPEED_LEVELS) level = AUTO_SPEED_LEVELS - 1;
  return AUTO_SPEED_FACTORS[level];
}

namespace {

bool AutoModeMayRun() {
  return g_AutoMode.on && !Plat_WindowMinimised() && g_AutoMode.armed && !Ui_SaveLoadOpen() &&
         !Ui_ConfigOpen() && !g_Transition.active && !g_PendingQuit && !g_MsgHiddenByUser &&
         !Ui_BacklogOpen() && !Ui_YesNoOpen() && !g_SceneReturnPending;
}

void TickAutoMode(u32 now) {
  if (!AutoModeMayRun()) return;
  u32 waited = now - g_AutoMode.endTime;
  u64 factor = Game_AutoSpeedFactor(g_Settings.AutoMsg);
  if (!g_AutoWait.active) {
    // The product is taken in 64 bits: a long text at level 0 must not wrap to a short delay.
    if ((u64)waited >= factor * g_AutoMode.length && Voice_AnyPlaying() != 1 && !Glyph_ListAnyActive()) {
      if (g_MsgFadeOutRequest) {
        if (g_MsgInnerWait) g_MsgWaitClick = 0;
      } else if (g_MsgInnerWait && g_MsgWaitClick) {
        Novel_CountPageOnSkip();
        g_MsgFinishReveal = 0;
        g_MsgShown = 0;
        g_MsgWaitClick = 0;
      }
    }
  } else if (g_AutoWait.duration == 0) {
    if ((u64)waited >= factor * 5) g_AutoWait.active = 0;
  }
}

}  // namespace

void Game_TickTimers(u32 elapsed, u32 now) {
  g_PlayTimeTotal += elapsed;
  g_PlayTimeGame += elapsed;

  YesNo_ApplyOutcome(g_MainWindow);

  // Differences, not absolute comparisons: the millisecond clock wraps.
  if (g_ScriptTimer.running && (i32)(now - g_ScriptTimer.endTime) >= 0) {
    g_ScriptTimer.running = 0;
    g_ScriptTimer.finished = 1;
  }
  if (g_ScriptTimer.waiting && g_ScriptTimer.finished) g_ScriptTimer.waiting = 0;

  if (!Ui_YesNoOpen() && now - g_WaitIconLastStep > 100) {
    g_WaitIconLastStep = now;
    g_WaitIconFrame = (g_WaitIconFrame + 1) % WAIT_ICON_FRAMES;
  }

  TickAutoMode(now);

  if (g_MsgVoiceWaitActive && g_MsgRevealDone && g_MsgWaitClick) g_MsgVoiceWaitActive = 0;

  if (g_AutoWait.active && g_AutoWait.duration != 0 && now - g_AutoWait.startTime >= g_AutoWait.duration)
    g_AutoWait.active = 0;

  for (KeyRepeatRecord& r : g_KeyRepeat) {
    if (r.held && now - r.pressTime > 500) {
      r.held = 0;
      r.pressTime = now;
    }
  }
}

void Game_ResetTimers() {
  g_ScriptTimer = {};
  g_AutoWait = {};
  g_AutoMode = {};
  g_PlayTimeGame = 0;
  g_WaitIconFrame = 0;
  g_WaitIconLastStep = 0;
}
