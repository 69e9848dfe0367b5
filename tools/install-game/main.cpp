// install-game: writes the settings key of a game folder into the registry store, as the
// game's installer did on Windows. The engine refuses to start without that key.
//
//   install-game GAME_DIR [--lchip3 CODE1,CODE2] [--reset]
//
// A new key gets the installation values, the message window's place and the first-run
// player settings. An existing
// key keeps the player's settings and only has its installation values rewritten, unless
// --reset asks for the first-run settings again. The display settings get the values the
// start-up dialog would store when confirmed unchanged, when they were never saved (or
// with --reset).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/display_settings.h"
#include "app/settings.h"
#include "platform/plat.h"
#include "platform/registry.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: install-game GAME_DIR [--lchip3 CODE1,CODE2] [--joypad 0-3] [--reset]\n");
  return 2;
}

// Two codes of five printable ASCII characters, or nothing.
bool ValidLchip3(const std::string& v) {
  if (v.empty()) return true;
  if (v.size() != 11 || v[5] != ',') return false;
  for (size_t i = 0; i < v.size(); ++i)
    if (i != 5 && (v[i] <= ' ' || v[i] >= 0x7F || v[i] == ',')) return false;
  return true;
}

// The first power of two from 512 up that holds the game picture both ways.
i32 BackBufferSide() {
  i32 side = 512;
  while (side < SCREEN_WIDTH || side < SCREEN_HEIGHT) side *= 2;
  return side;
}

void WriteDisplayDefaults() {
  // The real monitors only when a display is there to ask; otherwise the headless list.
  bool sdl = (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) && Plat_Init(PLAT_BACKEND_SDL);
  MonitorList monitors;
  Disp_EnumMonitors(&monitors);
  if (sdl) Plat_Shutdown();
  DisplaySettings ds = {};
  DispRect r = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  Disp_GetMonitorSize(&monitors, 0, &r);
  ds.Size_Full = {r.right - r.left, r.bottom - r.top};
  Disp_WindowSizeForStep(0, &ds.Size_Window);
  ds.BackBuffer = {BackBufferSide(), BackBufferSide()};
  // The start-up dialog is where a player picks the pad; until it exists the installer
  // picks the second button assignment, so an attached pad plays at once.
  ds.JoyPad = 2;
  Disp_SaveSettings(&ds);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, lchip3;
  bool haveLchip3 = false, reset = false;
  int joyPad = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--lchip3" && i + 1 < argc) {
      lchip3 = argv[++i];
      haveLchip3 = true;
    } else if (a == "--joypad" && i + 1 < argc) {
      std::string v = argv[++i];
      if (v.size() != 1 || v[0] < '0' || v[0] > '3') {
        std::fprintf(stderr, "install-game: --joypad takes 0 (no pad), 1, 2 or 3 (2 with vibration)\n");
        return 2;
      }
      joyPad = v[0] - '0';
    } else if (a == "--reset") {
      reset = true;
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (dir.empty()) {
      dir = a;
    } else {
      return Usage();
    }
  }
  if (dir.empty()) return Usage();
  if (haveLchip3 && !ValidLchip3(lchip3)) {
    std::fprintf(stderr, "install-game: --lchip3 takes two five-character codes, e.g. ABCDE,FGHIJ\n");
    return 2;
  }

  char real[PATH_MAX];
  std::error_code ec;
  if (!realpath(dir.c_str(), real) || !std::filesystem::is_directory(real, ec)) {
    std::fprintf(stderr, "install-game: %s is not a folder\n", dir.c_str());
    return 1;
  }
  // Any folder name works (what has no Shift-JIS spelling travels escaped) but one with a
  // backslash: stored paths are read as Windows wrote them, where it separates folders.
  if (std::strchr(real, '\\')) {
    std::fprintf(stderr,
                 "install-game: the path %s holds a backslash, which the game would read as a folder "
                 "separator; rename the folder or install the game in another one\n",
                 real);
    return 1;
  }
  std::string folder = Plat_NativeToSjis(real, true);
  if (folder.size() >= (size_t)CFG_PATH_SIZE) {
    std::fprintf(stderr, "install-game: the path %s is too long to be stored (%zu bytes, at most %d)\n", real,
                 folder.size(), CFG_PATH_SIZE - 1);
    return 1;
  }

  std::string keyPath = Cfg_BuildKeyPath(CFG_KEY_NAME);
  PlatRegKey key = 0;
  int opened = Plat_RegOpenKey(keyPath.c_str(), &key);
  if (opened < 0 || (opened == 0 && !Plat_RegCreateKey(keyPath.c_str(), &key))) {
    std::fprintf(stderr, "install-game: cannot use the registry file %s\n", Plat_RegFilePath().c_str());
    return 1;
  }

  GameSettings s = {};
  if (!haveLchip3) Cfg_ReadSetting(key, &s, "Lchip3Codes");  // a re-install keeps the codes
  else Cfg_CopyText(s.Lchip3Codes, sizeof s.Lchip3Codes, lchip3.c_str(), lchip3.size());
  if (reset) Cfg_DeleteValues(key);
  if (opened == 0 || reset) Cfg_WriteFirstRunValues(key);

  s.InstallType = 0;
  Cfg_CopyText(s.InstallDir, sizeof s.InstallDir, folder.c_str(), folder.size());
  Cfg_CopyText(s.InstallSrc, sizeof s.InstallSrc, folder.c_str(), folder.size());
  for (const char* name : {"InstallType", "InstallDir", "InstallSrc", "Lchip3Codes"})
    Cfg_WriteSetting(key, s, name);
  // The game never writes the message window's place, so the installer gives it one: the
  // bottom right corner, which leaves room for the face at the window's upper left. A place
  // already stored is kept.
  GameSettings pos = {};
  if (!Cfg_ReadSetting(key, &pos, "MsgPos")) {
    pos.MsgPos = {SCREEN_WIDTH - MSG_WINDOW_WIDTH, SCREEN_HEIGHT - MSG_WINDOW_HEIGHT};
    Cfg_WriteSetting(key, pos, "MsgPos");
  }

  DisplaySettings ds;
  if (!Disp_LoadSettings(&ds) || reset) WriteDisplayDefaults();
  if (joyPad >= 0 && Disp_LoadSettings(&ds)) {
    ds.JoyPad = joyPad;
    Disp_SaveSettings(&ds);
  }

  if (!Cfg_CloseKey(&key)) {
    std::fprintf(stderr, "install-game: could not write %s\n", Plat_RegFilePath().c_str());
    return 1;
  }
  std::printf("install-game: %s installed (%s)\n", real, Plat_RegFilePath().c_str());
  return 0;
}
