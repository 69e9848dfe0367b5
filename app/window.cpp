#include "app/window.h"

#include "app/display_settings.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/input.h"
#include "app/input_devices.h"
#include "app/settings.h"
#include "app/sys.h"
#include "audio/mixer.h"
#include "audio/movie.h"
#include "gfx/lost_surfaces.h"
#include "audio/sound_device.h"
#include "gfx/device.h"
#include "gfx/present.h"
#include "gfx/viewport.h"
#include "script/machine.h"
#include "text/message_state.h"
#include "ui/config_screen.h"
#include "text/name_entry.h"
#include "ui/ui_services.h"
#include "ui/backlog.h"

u32 g_MainWindow = 0;
u32 g_WindowCreated = 0;
u32 g_FullScreenMode = 0;
u32 g_ExclusiveFullScreen = 0;
u32 g_ModeChanging = 0;
ClientSize g_ClientSize = {0, 0};
CfgPoint g_PrevWndPos = {0, 0};
u32 g_QuitRequested = 0;
u32 g_QuitConfirmed = 0;
u32 g_EndedByFatalBox = 0;

namespace {

constexpr i32 BROADCAST_QUERY_DENY = 0x424D5144;

bool CursorInsideClient() {
  int x = 0, y = 0;
  Plat_GetCursorPos(&x, &y);
  return x >= 0 && x < g_ClientSize.width && y >= 0 && y < g_ClientSize.height;
}

i32 OnActivate(const PlatMsg& m) {
  u32 state = m.wParam & 0xFFFF;
  bool minimised = (m.wParam >> 16) != 0;
  bool active = state == PLAT_WA_ACTIVE || state == PLAT_WA_CLICKACTIVE;
  u32 wasBackground = g_RunInBackground;
  g_WindowActive = active ? 1 : 0;
  // Streams without background play fall silent at once, even those not yet started.
  SndMix_SetWindowFocus(active);

  bool exclusive = g_FullScreenMode && g_ExclusiveFullScreen;
  bool movie = g_MovieState != 0;
  bool allowed = g_Settings.DeactivePlay != 0 && !g_InputLocked;
  // Ui_StopHeldSkip runs only when the conditions before it hold.
  if (!active && !exclusive && !movie && Ui_StopHeldSkip() && allowed) {
    g_RunInBackground = 1;
  } else {
    g_RunInBackground = 0;
    if (movie && allowed) {
      g_RunInBackground = 1;
    } else if (movie) {
      if (active) Movie_Resume();
      else Movie_Pause();
    }
  }

  u32 now = Plat_TimeMs();
  // A knob dragged when the window lost the pointer would never see its release.
  if (!active) g_ConfigScreen.dragging = 0;
  if (minimised) {
    g_SkipMode = 0;
    // The frames stop here too; record when, so that the pause is never measured from a
    // stale start.
    if (!active && !g_RunInBackground) App_BeginPause(now);
    return 0;
  }

  if (state == PLAT_WA_CLICKACTIVE && !CursorInsideClient()) {
    // A click on the frame or title bar: no cursor change; the timers are shifted when the
    // frames run again.
    Gfx_RestoreLostSurfaces();
    if (!allowed) Snd_ResumeAllStreams();
    return 0;
  }

  Plat_ShowCursor(1);
  g_Cursor.shown = 1;
  g_Cursor.idleMs = 0;
  if (active) {
    if (exclusive && !CursorInsideClient()) {
      int cx = g_ClientSize.width >> 1, cy = g_ClientSize.height >> 1;
      g_Cursor.clientX = cx;
      g_Cursor.clientY = cy;
      Gfx_WindowToGame(cx, cy, &g_Cursor.gameX, &g_Cursor.gameY);
      Plat_SetCursorPos(cx, cy);
    }
    if (!wasBackground) App_EndPause(now);
    Gfx_RestoreLostSurfaces();
    if (!allowed) Snd_ResumeAllStreams();
  } else {
    if (!g_RunInBackground) {
      App_BeginPause(now);
      g_SkipMode = 0;
    }
    if (!allowed) Snd_PauseAllStreams();
    Backlog_EndThumbDrag();
  }
  return 0;
}

void OnModalEnter() {
  g_WindowActive = 0;
  App_BeginPause(Plat_TimeMs());
  g_InModalLoop = 1;
}

void OnModalExit() {
  g_WindowActive = Plat_WindowMinimised() ? 0 : 1;
  App_EndPause(Plat_TimeMs());
  g_InModalLoop = 0;
}

void OnClose(u32 how) {
  // A minimised game, and one the system ends, close without asking.
  if (!g_QuitConfirmed && (Plat_WindowMinimised() || how == PLAT_CLOSE_TERMINATE)) g_QuitConfirmed = 1;
  if (!g_QuitConfirmed) {
    // The yes/no dialog asks the player on a coming frame; a yes confirms and closes again.
    g_QuitRequested = 1;
    return;
  }
  App_ShutdownEngine();
  Cfg_Save();
  Plat_DestroyWindow();
  g_MainWindow = 0;
  g_StopFrames = 1;
  PlatMsg destroyed;
  destroyed.kind = PMSG_DESTROY;
  Wnd_Proc(destroyed);
}

// The desktop changed its mode or its monitors.
void OnDisplayChange(const PlatMsg& m) {
  if ((g_FullScreenMode && g_ExclusiveFullScreen) || g_ModeChanging) {
    g_ModeChanging = 0;
    return;
  }
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  MonitorList monitors;
  Disp_EnumMonitors(&monitors);
  DispRect r = {0, 0, 0, 0};
  if (Disp_GetMonitorSize(&monitors, ds.Adapter, &r) || Disp_GetMonitorSize(&monitors, 0, &r)) {
    ds.Size_Full = {r.right, r.bottom};
    Disp_SaveSettings(&ds);
  }
  if (g_FullScreenMode) {
    Plat_GetClientSize(&g_ClientSize.width, &g_ClientSize.height);
    Gfx_OnClientResize(g_ClientSize.width, g_ClientSize.height);
  }
  if (m.wParam && m.wParam < 16) {
    // The game cannot run in 256 colours.
    Wnd_PostFatalClose();
  } else {
    if (Plat_WindowMinimised()) Plat_RestoreWindow();
    i64 movieTime = 0;
    const bool movie = g_MovieState != 0 && Movie_StopStream(&movieTime);
    if (g_DisplayReady) {
      Gfx_ClearAndPresent(g_MainWindow);
      Gfx_Shutdown();
      if (!Gfx_InitWindowed(g_MainWindow, 1)) Wnd_PostFatalClose();
    }
    if (movie && g_DisplayReady) Movie_SeekAndRun(movieTime);
    g_ForceFrame = 1;
  }
  g_ModeChanging = 0;
}

}  // namespace

namespace {

// A stored size outside what a window can be falls back to the game picture's.
DispSize SaneSize(DispSize s) {
  if (s.Width < 64 || s.Height < 64 || s.Width > 16384 || s.Height > 16384) return {SCREEN_WIDTH, SCREEN_HEIGHT};
  return s;
}

// The stored position, unless no monitor holds any of the window there.
bool PositionOnSomeMonitor(i32 x, i32 y, DispSize size) {
  MonitorList monitors;
  Disp_EnumMonitors(&monitors);
  for (const MonitorRecord& m : monitors.records)
    if (x < m.desktop.right && x + size.Width > m.desktop.left && y < m.desktop.bottom &&
        y + size.Height > m.desktop.top)
      return true;
  return false;
}

}  // namespace

int Wnd_Create() {
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  g_WindowCreated = 1;
  g_FullScreenMode = g_Settings.DisplayMode != 0;
  DispSize size = SaneSize(g_FullScreenMode ? ds.Size_Full : ds.Size_Window);
  int x = PLAT_POS_CENTRED, y = PLAT_POS_CENTRED;
  if (!g_FullScreenMode && PositionOnSomeMonitor(g_Settings.WndPos.x, g_Settings.WndPos.y, size)) {
    x = g_Settings.WndPos.x;
    y = g_Settings.WndPos.y;
  }
  int display = ds.Adapter >= 0 ? ds.Adapter : 0;
  if (!Plat_CreateWindow(GAME_TITLE_SJIS, x, y, size.Width, size.Height, g_FullScreenMode, display)) return 0;
  g_MainWindow = WINDOW_HANDLE;
  Plat_GetClientSize(&g_ClientSize.width, &g_ClientSize.height);
  return 1;
}

void Disp_ToggleScreenMode(u32 window) {
  const bool exclusive = g_ExclusiveFullScreen != 0;
  if (!g_WindowCreated) {
    if (!exclusive) g_ModeChanging = 0;
    return;
  }
  if (Plat_WindowMinimised()) Plat_RestoreWindow();
  g_ModeChanging = 1;
  // A playing movie stops and goes on from where it was once the display is back.
  i64 movieTime = 0;
  const bool movie = g_MovieState != 0 && Movie_StopStream(&movieTime);
  // The display is made again for the new mode; before that the old one shows black once.
  const bool display = g_DisplayReady != 0;
  if (display) {
    Gfx_ClearAndPresent(window);
    Gfx_Shutdown();
  }
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  const int monitor = ds.Adapter >= 0 ? ds.Adapter : 0;
  const int wasFull = g_FullScreenMode ? 1 : 0;
  int ok;
  if (wasFull) {
    DispSize size = SaneSize(ds.Size_Window);
    int x = PLAT_POS_CENTRED, y = PLAT_POS_CENTRED;
    if (PositionOnSomeMonitor(g_Settings.WndPos.x, g_Settings.WndPos.y, size)) {
      x = g_Settings.WndPos.x;
      y = g_Settings.WndPos.y;
    }
    ok = Plat_SetWindowMode(PLAT_WINDOWED, x, y, size.Width, size.Height, monitor);
  } else {
    DispSize size = SaneSize(ds.Size_Full);
    ok = Plat_SetWindowMode(exclusive ? PLAT_FULLSCREEN_EXCLUSIVE : PLAT_FULLSCREEN_DESKTOP, 0, 0, size.Width,
                            size.Height, monitor);
  }
  // A mode the platform refused leaves the window as it was.
  if (ok) g_FullScreenMode = wasFull ? 0 : 1;
  if (display) {
    int bpp = g_GfxDisplayConfig.desktopBpp < 16 ? 16 : g_GfxDisplayConfig.desktopBpp;
    int again = g_FullScreenMode && exclusive ? Gfx_InitFullScreen(window, bpp, 1) : Gfx_InitWindowed(window, 1);
    if (!again)
      Wnd_PostFatalClose();
    else if (g_FullScreenMode && exclusive)
      Plat_Sleep(1000);
  }
  if (movie && g_DisplayReady) Movie_SeekAndRun(movieTime);
  g_Settings.DisplayMode = (i32)g_FullScreenMode;
  Plat_GetClientSize(&g_ClientSize.width, &g_ClientSize.height);
  // The viewport first, so that the centred pointer maps through the new fit.
  Gfx_OnClientResize(g_ClientSize.width, g_ClientSize.height);
  g_Cursor.clientX = g_ClientSize.width / 2;
  g_Cursor.clientY = g_ClientSize.height / 2;
  Gfx_WindowToGame(g_Cursor.clientX, g_Cursor.clientY, &g_Cursor.gameX, &g_Cursor.gameY);
  Plat_SetCursorPos(g_Cursor.clientX, g_Cursor.clientY);
  // The platform switches at once, so no later display change has to end the switch.
  g_ModeChanging = 0;
}

void Wnd_PostFatalClose() {
  // Nothing is left to ask with: the close goes through without the quit question.
  g_QuitConfirmed = 1;
  PlatMsg close;
  close.kind = PMSG_CLOSE;
  Plat_PostMessage(close);
}

void App_ResetShellState() {
  g_MainWindow = 0;
  g_WindowCreated = g_FullScreenMode = g_ExclusiveFullScreen = g_ModeChanging = 0;
  g_ClientSize = {0, 0};
  g_PrevWndPos = {0, 0};
  g_QuitRequested = g_QuitConfirmed = g_EndedByFatalBox = 0;
  g_WindowActive = 1;
  g_RunInBackground = g_ForceFrame = g_StopFrames = g_InModalLoop = 0;
  g_PauseStartTime = g_PausedSince = 0;
  g_AppPasses = 0;
}

i32 Wnd_Proc(const PlatMsg& m) {
  if (Ime_HandleMessage(m)) return 0;
  switch (m.kind) {
    case PMSG_DESTROY: Plat_PostQuitMessage(0); return 0;
    case PMSG_MOVE:
      if (!g_FullScreenMode && !g_ModeChanging && !Plat_WindowMinimised()) {
        g_PrevWndPos = g_Settings.WndPos;
        Plat_GetWindowPos(&g_Settings.WndPos.x, &g_Settings.WndPos.y);
      }
      return 0;
    case PMSG_ACTIVATE: return OnActivate(m);
    case PMSG_PAINT:
      if (!(g_FullScreenMode && g_ExclusiveFullScreen) && !Gfx_Present(g_MainWindow)) {
        Gfx_RestoreLostSurfaces();
        g_ForceFrame = 1;
      }
      return 0;
    case PMSG_CLOSE: OnClose(m.wParam); return 0;
    case PMSG_ACTIVATEAPP:
      if (g_WindowActive) Gfx_RestoreLostSurfaces();
      return 0;
    case PMSG_WINDOWPOSCHANGING:
      if (g_InModalLoop) OnModalExit();
      return 0;
    case PMSG_ENTERMENULOOP:
    case PMSG_ENTERSIZEMOVE: OnModalEnter(); return 0;
    case PMSG_EXITMENULOOP:
    case PMSG_EXITSIZEMOVE: OnModalExit(); return 0;
    case PMSG_COMMAND:
      // The accelerators stand aside while the player types a name.
      if (Ui_TextEntryActive()) return 0;
      if ((m.wParam & 0xFFFF) == CMD_TOGGLE_SCREEN_MODE) Disp_ToggleScreenMode(g_MainWindow);
      else if ((m.wParam & 0xFFFF) == CMD_COPY_MESSAGE) Ui_CopyLineToClipboard();
      return 0;
    case PMSG_SYSCOMMAND:
      // The system menu, the screen saver and monitor power-off stay away while the game
      // runs; nothing else reaches the engine as a system command.
      return 0;
    case PMSG_POWERBROADCAST:
      if (m.wParam == PLAT_PBT_APMQUERYSUSPEND) {
        Sys_MessageBoxF(g_MainWindow, MB_OK, GAME_TITLE_SJIS, "%s", Sys_LoadString(12));
        return BROADCAST_QUERY_DENY;
      }
      if (m.wParam == PLAT_PBT_APMQUERYSUSPENDFAILED && g_FullScreenMode && g_ExclusiveFullScreen) {
        // The exclusive display is built again from the window mode.
        g_FullScreenMode = 0;
        Disp_ToggleScreenMode(g_MainWindow);
      }
      return 0;
    case PMSG_DISPLAYCHANGE:
      OnDisplayChange(m);
      return 0;
    case PMSG_SIZE:
      Plat_GetClientSize(&g_ClientSize.width, &g_ClientSize.height);
      Gfx_OnClientResize(g_ClientSize.width, g_ClientSize.height);
      return 0;
    case PMSG_KEY:
    case PMSG_MOUSEMOVE:
    case PMSG_MOUSEBUTTON:
    case PMSG_MOUSEWHEEL:
    case PMSG_PADBUTTON:
    case PMSG_PADAXIS:
    case PMSG_PADADDED:
    case PMSG_PADREMOVED:
    case PMSG_TEXTINPUT:
    case PMSG_TEXTEDIT: Inp_HandleMessage(m); return 0;
    default: return 0;
  }
}
