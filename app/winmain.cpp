#include "app/winmain.h"

#include <cstring>
#include <ctime>
#include <string>

#include "app/display_settings.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/input_devices.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "audio/movie.h"
#include "audio/sound_device.h"
#include "gfx/device.h"
#include "script/machine.h"
#include "script_vars.h"

u32 g_CmdShowSetup = 0;
u32 g_CmdNoWheel = 0;

namespace {

bool Printable(u8 c) { return c >= 0x20 && c != 0x7F; }

// A legal CP932 double-byte pair counts as two bytes and never stops a token.
bool IsSjisPair(const char* p) {
  u8 lead = (u8)p[0], trail = (u8)p[1];
  return Plat_IsSjisLead(lead) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

int TokenLength(const char* p, bool quoted) {
  int n = 0;
  while (p[n]) {
    if (IsSjisPair(p + n)) {
      n += 2;
      continue;
    }
    u8 c = (u8)p[n];
    if (!Printable(c) || (quoted ? c == '"' : (c == ' ' || c == ','))) break;
    ++n;
  }
  return n;
}

void ShowStartError(int id) { Sys_MessageBoxF(g_MainWindow, MB_ICONERROR, GAME_TITLE_SJIS, "%s", Sys_LoadString(id)); }

// The game's texts are Shift-JIS, shown in a Japanese face: both must be there.
bool JapaneseTextWorks() {
  static const char kProbeUtf8[] = "ほろもにかぬて";
  const std::string sjis = Plat_Utf8ToSjis(kProbeUtf8);
  return !sjis.empty() && (u8)sjis[0] >= 0x81 && Plat_SjisToUtf8(sjis) == kProbeUtf8 && Plat_HasJapaneseFont();
}

// Ends a start that cannot go on: what was made goes, newest first, the error box of
// resource string `error` (0: none) comes once the devices are released and while the
// window still stands.
int AbandonStart(bool window, bool devices, int error, int status = APP_EXIT_FAILED) {
  if (devices) App_ReleaseDevices();
  if (error) ShowStartError(error);
  if (window) {
    Plat_DestroyWindow();
    g_MainWindow = 0;
  }
  Plat_ReleaseSuspendInhibit();
  Plat_Shutdown();
  return status;
}

}  // namespace

int App_CheckEnvironment() {
  u32 version = 0, major = 0, minor = 0;
  Sys_ProbeDirectXVersion(&version, &g_PlatformId, &major, &minor);
  if (version < 0x800) {
    ShowStartError(5);
    return 0;
  }
  return 1;
}

int App_InitDevices(int forceFeedback) {
  if (!Inp_Init(forceFeedback)) return 3;
  // Exclusive full screen at the desktop's depth (at least 16 bits), else a windowed
  // display of the client size.
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  g_GfxDisplayConfig.vsync = ds.VSync != 0;
  g_GfxDisplayConfig.fullWidth = ds.Size_Full.Width;
  g_GfxDisplayConfig.fullHeight = ds.Size_Full.Height;
  if (g_FullScreenMode && g_ExclusiveFullScreen) {
    const int bpp = g_GfxDisplayConfig.desktopBpp < 16 ? 16 : g_GfxDisplayConfig.desktopBpp;
    if (!Gfx_InitFullScreen(g_MainWindow, bpp, 0)) return 1;
    Plat_Sleep(1000);
  } else if (!Gfx_InitWindowed(g_MainWindow, 0)) {
    return 1;
  }
  // Sound keeps playing in the background only as the settings allow.
  if (!Snd_StartUp(g_MainWindow, !g_InputLocked && g_Settings.DeactivePlay != 0)) return 2;
  return 0;
}

void App_ReleaseDevices() {
  // Each release is safe when its device was never made or is already gone.
  Movie_Stop();
  Inp_Shutdown();
  Gfx_Shutdown();
  Snd_ShutDown();
}

int App_CmdTokenLength(const char* p) { return TokenLength(p, false); }
int App_CmdQuotedLength(const char* p) { return TokenLength(p, true); }

int App_ParseCommandLine(const char* cmdLine, char* startPath, int* startFromSave) {
  const char* p = cmdLine ? cmdLine : "";
  size_t len = std::strlen(p);
  size_t i = 0;
  while (i < len) {
    if (p[i] != '/') {
      ++i;
      continue;
    }
    ++i;
    int n = App_CmdTokenLength(p + i);
    if (n == 0) return -1;
    char option = p[i];
    size_t next = i + (size_t)n;
    if (option == 'l') {
      if (n <= 1) return -1;
      const char* value = p + i + 1;
      size_t vlen = (size_t)n - 1;
      if (*value == '"') {
        ++value;
        vlen = (size_t)App_CmdQuotedLength(value);
        next = (size_t)(value - p) + vlen;
        if (p[next] == '"') ++next;
      }
      // The start path holds 259 bytes and its terminator: a longer value is refused like
      // any other malformed option, never cut to name another file.
      if (vlen >= (size_t)START_PATH_SIZE) return -1;
      std::memcpy(startPath, value, vlen);
      startPath[vlen] = 0;
      *startFromSave = 1;
    } else if (option == 's') {
      g_CmdShowSetup = 1;
    } else if (option == 'w') {
      g_CmdNoWheel = 1;
    }
    i = next > len ? len : next;
  }
  if (!startPath[0]) std::strcpy(startPath, "START");
  return 0;
}

int App_Main(int argc, char** argv, PlatBackendKind backend) {
  std::string cmdLine;
  for (int i = 1; i < argc; ++i) {
    if (!cmdLine.empty()) cmdLine += ' ';
    cmdLine += Plat_Utf8ToSjis(argv[i]);
  }
  App_ResetShellState();
  // A back-end that cannot start (no display) has said why on stderr.
  if (!Plat_Init(backend)) return APP_EXIT_FAILED;
  Sys_Srand((u32)std::time(nullptr));

  // One copy per player: a second one brings the first to the front and ends. The lock
  // lives in the save folder, which is what two copies must not share. Headless runs
  // (tests, the runner) are many at once by design.
  Sys_InitSaveFolder();
  if (backend == PLAT_BACKEND_SDL && !Plat_AcquireSingleInstance(GAME_TITLE_SJIS, g_SaveFolder))
    return AbandonStart(false, false, 0, 0);
  char startPath[START_PATH_SIZE] = {};
  int startFromSave = 0;
  if (App_ParseCommandLine(cmdLine.c_str(), startPath, &startFromSave) < 0) return AbandonStart(false, false, 0, 0);
  if (!App_CheckEnvironment()) return AbandonStart(false, false, 0);
  // The player may cancel the start in the display dialog; that is no failure.
  if (Disp_RunSetupDialog() != 0) return AbandonStart(false, false, 0, 0);
  if (!Cfg_Load()) return AbandonStart(false, false, 11);
  // What a write killed half-way left beside the saves goes now.
  if (g_SaveFolder[0]) Plat_RemoveStaleTemporaries(g_SaveFolder);
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  g_Settings.DisplayMode = ds.FullScreen != 0;
  if (!Wnd_Create()) return AbandonStart(false, false, 0);
  // While the game runs the screen stays on and the machine does not go to sleep.
  Plat_HoldScreenSaver(1);
  Plat_InhibitSuspend(GAME_TITLE_SJIS, Sys_LoadString(12));
  if (int e = App_InitDevices(ds.JoyPad == 3)) return AbandonStart(true, true, e + 6);
  if (!JapaneseTextWorks()) return AbandonStart(true, true, 10);
  const int engine = App_InitEngine(g_MainWindow, startPath, startFromSave);
  if (engine <= 0) {
    // What the engine made before it failed goes with it; a missing data folder has had
    // its own box.
    App_ShutdownEngine();
    return AbandonStart(true, true, engine < 0 ? 0 : 10);
  }
  int code = App_RunFrameLoop();
  App_ReleaseDevices();
  Plat_HoldScreenSaver(0);
  Plat_ReleaseSuspendInhibit();
  Plat_Shutdown();
  return code == 0 && g_EndedByFatalBox ? APP_EXIT_FAILED : code;
}
