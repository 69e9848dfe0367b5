#include "app/winmain.h"

#include <cstring>
#include <ctime>
#include <string>

#include "app/frame_loop.h"
#include "app/input_devices.h"
#include "app/display_settings.h"
#include "app/engine.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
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

// What start-up has made so far, in the order it makes it.
enum StartMade { MADE_PLATFORM, MADE_WINDOW, MADE_INPUT, MADE_DISPLAY, MADE_SOUND };

// A start that cannot go on: releases what was made, newest first, with the error box of
// resource string `error` (0: none) once the devices are released and while the window
// still stands. Returns the program's result: failed when a box was due, else the silent
// ends (a bare "/", a second copy) that return 0 like a normal exit.
int AbandonStart(StartMade made, int error, int status = APP_EXIT_FAILED) {
  if (made >= MADE_SOUND) Snd_ShutDown();
  if (made >= MADE_DISPLAY) Gfx_Shutdown();
  if (made >= MADE_INPUT) Inp_Shutdown();
  if (error) ShowStartError(error);
  if (made >= MADE_WINDOW) Plat_DestroyWindow();
  Plat_Shutdown();
  return status;
}

}  // namespace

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
      // The start path holds 259 bytes; a longer value is cut where a character ends.
      size_t keep = 0;
      while (keep < vlen) {
        size_t step = IsSjisPair(value + keep) && keep + 1 < vlen ? 2 : 1;
        if (keep + step > (size_t)START_PATH_SIZE - 1) break;
        keep += step;
      }
      std::memcpy(startPath, value, keep);
      startPath[keep] = 0;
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

  char startPath[START_PATH_SIZE] = {};
  int startFromSave = 0;
  if (App_ParseCommandLine(cmdLine.c_str(), startPath, &startFromSave) < 0) return AbandonStart(MADE_PLATFORM, 0, 0);
  if (!Cfg_Load()) return AbandonStart(MADE_PLATFORM, 11);
  // One copy per player: a second one brings the first to the front and ends. The lock
  // lives in the save folder, which is what two copies must not share. Headless runs
  // (tests, the runner) are many at once by design.
  Sys_InitSaveFolder();
  if (backend == PLAT_BACKEND_SDL && !Plat_AcquireSingleInstance(GAME_TITLE_SJIS, g_SaveFolder))
    return AbandonStart(MADE_PLATFORM, 0, 0);
  // What a write killed half-way left beside the saves goes now.
  if (g_SaveFolder[0]) Plat_RemoveStaleTemporaries(g_SaveFolder);
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  g_Settings.DisplayMode = ds.FullScreen != 0;
  if (!Wnd_Create()) return AbandonStart(MADE_PLATFORM, 0);
  if (!Inp_Init(ds.JoyPad == 3)) return AbandonStart(MADE_INPUT, 9);
  // The display: exclusive full screen at the desktop's depth (at least 16 bits), else a
  // windowed display of the client size.
  g_GfxDisplayConfig.vsync = ds.VSync != 0;
  g_GfxDisplayConfig.fullWidth = ds.Size_Full.Width;
  g_GfxDisplayConfig.fullHeight = ds.Size_Full.Height;
  bool displayOk;
  if (g_FullScreenMode && g_ExclusiveFullScreen) {
    const int bpp = g_GfxDisplayConfig.desktopBpp < 16 ? 16 : g_GfxDisplayConfig.desktopBpp;
    displayOk = Gfx_InitFullScreen(g_MainWindow, bpp, 0) != 0;
    if (displayOk) Plat_Sleep(1000);
  } else {
    displayOk = Gfx_InitWindowed(g_MainWindow, 0) != 0;
  }
  if (!displayOk) return AbandonStart(MADE_DISPLAY, 7);
  // The sound device; sound keeps playing in the background only as the settings allow.
  if (!Snd_StartUp(g_MainWindow, !g_InputLocked && g_Settings.DeactivePlay != 0)) return AbandonStart(MADE_DISPLAY, 8);
  // The devices go before the box, as on every other failed start.
  if (!App_InitEngine(g_MainWindow, startPath, startFromSave)) return AbandonStart(MADE_SOUND, 10);
  int code = App_RunFrameLoop();
  Snd_ShutDown();
  Inp_Shutdown();
  Gfx_Shutdown();
  Plat_Shutdown();
  return code == 0 && g_EndedByFatalBox ? APP_EXIT_FAILED : code;
}
