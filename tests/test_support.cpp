/*
 * Gives every test a clean engine and files of its own. A global environment first points the
 * registry store and data folder at a private place, and Test_ResetEngine then puts the engine's
 * globals back to a known start. TempGameDir makes a game folder the working directory for as long
 * as the object lives, and the helpers fill it with scripts, files or system images. The rest
 * reads back recorded message boxes, writes installation settings and makes a chosen file fail to
 * open.
 */
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/frame_loop.h"
#include "app/game_reset.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/window.h"
#include "audio/mixer.h"
#include "data/arc.h"
#include "data/arc_writer.h"
#include "gfx/anim_plane.h"
#include "gfx/present.h"
#include "gfx/scene.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "input_snapshot.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "script/kes_format.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script_vars.h"
#include "standin_doubles.h"
#include "text/choice.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/save_screen.h"

namespace {

// No test may touch the player's own settings or saves: every test process points the
// registry store and the data folder at a folder of its own before any test runs.
class PrivateFoldersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("engine-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_ / "data");
    setenv("ENGINE_REGISTRY_FILE", (dir_ / "registry.reg").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    // With an error code passed in, a failed removal is ignored instead of thrown.
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};
::testing::Environment* const g_PrivateFolders = ::testing::AddGlobalTestEnvironment(new PrivateFoldersEnvironment);

}  // namespace

// The order matters. The platform comes up first, and the doubles are removed before
// Game_ResetState so that its calls reach the engine and are not recorded. The save screen is
// emptied only afterwards, since the game reset fills it.
void Test_ResetEngine() {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  PlatHeadless_ClearBoxes();
  PlatHeadless_SetBoxObserver(nullptr);
  Test_RestoreStandIns();
  Game_ResetState();
  // A game reset reads the save folder for the save screen; a fresh engine knows no saves.
  g_SaveScreen = {};
  Save_ClearSystemData();
  // The shell's loop and close handshake as a started window leaves them.
  g_QuitRequested = g_QuitConfirmed = 0;
  g_WindowActive = 1;
  SndMix_SetWindowFocus(1);
  g_RunInBackground = g_ForceFrame = g_StopFrames = g_InModalLoop = g_PauseStartTime = g_PausedSince = 0;
  Gfx_DestroyViewport();
  g_PresentSource = GFX_PRESENT_SCALED;
  // A hook left by an earlier test would otherwise run in this one's loop.
  g_AppPassHook = nullptr;
  g_AppPasses = 0;
}

TempGameDir::TempGameDir() {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/tmp/engine-test-XXXXXX";
  const char* d = mkdtemp(tmpl);
  path_ = d ? d : "/tmp";
  char buf[4096];
  oldCwd_ = getcwd(buf, sizeof buf) ? buf : "/";
  Plat_SetWorkingDirectory(path_.c_str());
}

TempGameDir::~TempGameDir() {
  if (chdir(oldCwd_.c_str()) != 0) {
  }
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  Plat_InvalidateFileCache();
}

// An empty vector still creates an empty file. If the file cannot be opened the call returns
// silently, so a test notices only when it reads the file. The cache is dropped at the end so that
// the platform layer sees the new file.
void TempGameDir::WriteFile(const std::string& name, const std::vector<u8>& bytes) const {
  std::string p = path_ + "/" + name;
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  Plat_InvalidateFileCache();
}

// Takes the bare name and the script body; the extension and the file format around the body are
// added here.
void TempGameDir::WriteScript(const std::string& name, const std::vector<u8>& body) const {
  WriteFile(name + ".kes", Kes_BuildFile(body));
}

std::vector<std::string> Test_Boxes() {
  std::vector<std::string> out;
  for (const PlatRecordedBox& b : PlatHeadless_Boxes()) {
    std::string t = b.textUtf8;
    // Only one closing line break is cut: caption "A" with text "b\r\n" becomes "A: b".
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
    out.push_back(b.captionUtf8 + ": " + t);
  }
  return out;
}

void Test_InstallGame(const std::string& dirUtf8) {
  std::string keyPath = Cfg_BuildKeyPath(CFG_KEY_NAME);
  PlatRegKey key = 0;
  if (Plat_RegOpenKey(keyPath.c_str(), &key) != 1 && !Plat_RegCreateKey(keyPath.c_str(), &key)) return;
  // Old values go first so that nothing from an earlier installation survives, then the defaults
  // are written, and the three install values last so that they win over the defaults.
  Cfg_DeleteValues(key);
  Cfg_WriteFirstRunValues(key);
  GameSettings s = {};
  // The settings hold paths in Shift-JIS, so the UTF-8 folder is converted before it is copied.
  std::string folder = Plat_Utf8ToSjis(dirUtf8);
  Cfg_CopyText(s.InstallDir, sizeof s.InstallDir, folder.c_str(), folder.size());
  Cfg_CopyText(s.InstallSrc, sizeof s.InstallSrc, folder.c_str(), folder.size());
  for (const char* name : {"InstallType", "InstallDir", "InstallSrc"}) Cfg_WriteSetting(key, s, name);
  Cfg_CloseKey(&key);
}

// ---- the file-open seam -----------------------------------------------------------------
namespace {
std::string g_FailOpenPath;
int g_FailOpenErrno = 0;
}  // namespace

// Stays in force until the next call; an empty path turns it off.
void Test_FailOpen(const std::string& nativePath, int err) {
  g_FailOpenPath = nativePath;
  g_FailOpenErrno = err;
}

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = (mode_t)va_arg(ap, int);
    va_end(ap);
  }
  // The path must match character for character: "a.sav" does not match "./a.sav". Opens made
  // inside a shared C library, such as those of fopen, do not pass through here.
  if (!g_FailOpenPath.empty() && path && g_FailOpenPath == path) {
    errno = g_FailOpenErrno;
    return -1;
  }
  return __real_open(path, flags, mode);
}

// ---- system images ----------------------------------------------------------------------

const std::vector<std::string>& Test_SystemImageNames() {
  static const std::vector<std::string> kNames = {
      "clkwait.kel",  "clkwait.msk",  "snow.kel",     "snow.msk",     "rain.kel",     "rain.msk",
      "rain2.kel",    "rain3.kel",    "rain3.msk",    "sun.kel",      "sun.msk",      "sakura_l.kel",
      "sakura_l.msk", "sakura_m.kel", "sakura_m.msk", "sakura_s.kel", "sakura_s.msk", "light.kel",
      "SaveEf.msk",   "chatns.kel",   "chatwnd.kel",  "chatwnd.msk",  "new.kel",      "new.msk"};
  return kNames;
}

void Test_AddSystemImages(const std::string& dirUtf8) {
  // Built from the demo archive on the first call and reused by later ones. If the build fails it
  // stays empty, and the next call tries again.
  static std::vector<u8> s_Archive;
  if (s_Archive.empty()) {
    const std::string demo = Plat_Utf8ToSjis(std::string(ENGINE_BIN_DIR) + "/demo/game/CHIP.ARC");
    std::vector<ArcWriterMember> members;
    for (const std::string& name : Test_SystemImageNames()) {
      u32 size = 0;
      FILE* f = Arc_OpenEntryAtPath(demo.c_str(), name.c_str(), &size);
      if (!f) continue;
      std::vector<u8> bytes(size);
      const size_t got = size ? std::fread(bytes.data(), 1, size, f) : 0;
      std::fclose(f);
      // An entry that is missing or read short is left out, while one of size 0 is kept.
      if (got == size) members.push_back(ArcWriterMember{name, bytes, {}});
    }
    std::string error;
    if (!ArcWriter_BuildBytes(members, &s_Archive, &error)) s_Archive.clear();
  }
  FILE* f = std::fopen((dirUtf8 + "/CHIP.ARC").c_str(), "wb");
  if (!f) return;
  if (!s_Archive.empty()) std::fwrite(s_Archive.data(), 1, s_Archive.size(), f);
  std::fclose(f);
}
