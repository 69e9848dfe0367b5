#include "app/frame_loop.h"

#include <cstring>

#include "app/input.h"
#include "app/window.h"
#include "audio/speaker_mixer.h"
#include "gfx/anim_plane.h"
#include "gfx/effect_anim.h"
#include "gfx/motion.h"
#include "gfx/present.h"
#include "gfx/renderer.h"
#include "gfx/transition.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/timers.h"
#include "text/msg_window.h"
#include "ui/config_screen.h"
#include "ui/ui_services.h"

u32 g_WindowActive = 1;
u32 g_RunInBackground = 0;
u32 g_ForceFrame = 0;
u32 g_StopFrames = 0;
u32 g_InModalLoop = 0;
u32 g_PauseStartTime = 0;
u32 g_PausedSince = 0;
void (*g_AppPassHook)(u32 passes) = nullptr;
u32 g_AppPasses = 0;

// F5 and C are the window's accelerators: their key-down becomes a command instead of a key.
namespace {
constexpr u32 kScancodeC = 6;
constexpr u32 kScancodeF5 = 62;

bool TranslateAccelerator(const PlatMsg& m) {
  if (m.kind != PMSG_KEY || m.lParam != 1 || m.y != 0) return false;
  u32 command = m.wParam == kScancodeF5 ? CMD_TOGGLE_SCREEN_MODE : m.wParam == kScancodeC ? CMD_COPY_MESSAGE : 0;
  if (!command) return false;
  PlatMsg c;
  c.kind = PMSG_COMMAND;
  c.wParam = command;
  Wnd_Proc(c);
  return true;
}

}  // namespace

int App_PumpMessages(int* exitCode) {
  PlatMsg m;
  while (Plat_PeekMessage(&m)) {
    if (m.kind == PMSG_QUIT) {
      if (exitCode) *exitCode = (int)m.wParam;
      return 0;
    }
    if (!TranslateAccelerator(m)) Wnd_Proc(m);
  }
  return 1;
}

void App_BeginPause(u32 now) {
  if (g_PausedSince) return;
  g_PausedSince = 1;
  g_PauseStartTime = now;
}

void App_EndPause(u32 now) {
  if (!g_PausedSince) return;
  g_PausedSince = 0;
  // While a screen holds the game clock, its own resume shifts by the whole time since it
  // paused, this pause included.
  if (g_ClockPaused) return;
  App_ShiftTimersAfterPause(now - g_PauseStartTime);
}

void App_ShiftTimersAfterPause(u32 d) {
  // In this order: the script timer, the animation objects of loaded layers, the motion
  // and zoom groups, the inset panel's moves, the message picture's slide, the transition,
  // the effect animations, the auto-advance wait, the weather's spawn times. Subsystems
  // that are not built yet have nothing running to shift.
  if (g_ScriptTimer.running && !g_ScriptTimer.finished) g_ScriptTimer.endTime += d;
  Anim_ShiftObjectTimes(d);
  Scene_ShiftMotionTimes(d);
  if (g_MsgPicture.loaded && g_MsgPicture.slideActive) g_MsgPicture.slideStartTime += d;
  if (g_Transition.active) g_Transition.startTime += d;
  // A screen that holds the game clock shifts the effect animations itself when it lets go.
  if (!g_ClockPaused) EffAnim_ShiftTimes(d);
  if (g_AutoMode.on && g_AutoMode.armed) g_AutoMode.endTime += d;
  Weather_ShiftSpawnTimes(d);
}

int App_RunFrameLoop() {
  std::memset(&g_MouseInput, 0, sizeof g_MouseInput);
  g_Cursor.shown = 1;
  Inp_StartTimer();
  int exitCode = 0;
  if (g_AppPassHook) g_AppPassHook(0);
  // Messages sent while the window was being made (its activation) come first.
  if (!App_PumpMessages(&exitCode)) return exitCode;

  u32 last = Plat_TimeMs();
  u32 now = last;
  for (;;) {
    if (!g_StopFrames) {
      now = Plat_TimeMs();
      u32 elapsed = now - last;
      // The speakers' mixer has no window message here: its change events are read each pass.
      if (Mixer_PollChanged()) ConfigUi_OnMixerChange();

      if (g_WindowActive) {
        Inp_CollectFrameInput(&g_KeyInput, &g_PadInput);
      } else {
        // Everything held counts as released once; nothing pressed while inactive is
        // delivered later.
        Inp_ReleaseAllForInactiveFrame();
        Inp_ClearAccumulators();
      }

      if (g_RunInBackground || g_WindowActive || g_ForceFrame) {
        // Frames run again: a pause that no activation ended (a minimised or title-bar
        // activation) ends here, so the timers still lose none of the paused time.
        if (g_PausedSince && (g_RunInBackground || g_WindowActive)) App_EndPause(now);
        int skipHeld = 0;
        int mouseActive = Inp_UpdateMouse(&g_KeyInput, &g_PadInput, now, &skipHeld);
        Game_TickTimers(elapsed, now);
        Scr_Run(now, skipHeld);
        if (!g_StopFrames) Scene_RenderFrame(elapsed, now);
        Inp_UpdateCursorVisibility(elapsed, mouseActive);
        g_ForceFrame = 0;
      }

      bool exclusive = g_FullScreenMode && g_ExclusiveFullScreen;
      if (g_WindowActive || g_RunInBackground || !exclusive) Gfx_Present(g_MainWindow);
      ++g_AppPasses;
      if (g_AppPassHook) g_AppPassHook(g_AppPasses);
    }

    for (;;) {
      if (!App_PumpMessages(&exitCode)) return exitCode;
      u32 t = Plat_TimeMs() - now;
      if (t < FRAME_PERIOD_MS) {
        Plat_Sleep(FRAME_PERIOD_MS - t);
        continue;
      }
      // Once stopped the loop only waits for the quit message; a short sleep keeps it
      // from spinning.
      if (g_StopFrames) {
        Plat_Sleep(1);
        continue;
      }
      break;
    }
    last = now;
  }
}
