// install-game end to end: the tool writes the registry file, the engine's own reader
// takes it from there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/display_settings.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/temp_registry.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "test_support.h"

namespace {

// Each test gets its own folder and registry file, so the player's real settings are never
// touched.
class InstallGame : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    std::filesystem::create_directories(game_);
    // Cleared so that whatever a test finds here was read by Cfg_Load.
    g_Settings = {};
  }
  // Runs the tool with the test's registry file and without a display to ask.
  int Run(const std::string& args) {
    // Paths are put in single quotes because the game folder's name contains a space.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY ENGINE_REGISTRY_FILE='" + reg_ + "' '" +
                      ENGINE_BIN_DIR "/install-game' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // The tool's own exit code, or -1 when it did not end normally, which matches none of the
    // expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read() { return registry_.ReadFile(); }
  TempRegistry registry_{"config/registry.reg"};
  // Bound to registry_, which must therefore stay declared before these members.
  const std::string& dir_ = registry_.path();
  const std::string& reg_ = registry_.file();
  const std::string game_ = dir_ + "/Game One";
};

}  // namespace

TEST_F(InstallGame, FreshInstallIsPlayable) {
  // The path is given with a trailing "/." to show that the tool stores the plain folder name.
  ASSERT_EQ(Run("'" + game_ + "/.' --lchip3 ABCDE,FGHIJ"), 0);
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_EQ(g_Settings.InstallType, 0);
  EXPECT_STREQ(g_Settings.InstallDir, game_.c_str());
  EXPECT_STREQ(g_Settings.InstallSrc, game_.c_str());
  // Two codes of five characters, each with its terminator.
  char codes[2][6];
  ASSERT_EQ(Cfg_GetLchip3Codes(codes), 2);
  EXPECT_STREQ(codes[1], "FGHIJ");

  // The engine's own first-run values serve as the reference, so the tool and the engine cannot
  // drift apart unnoticed.
  GameSettings want = {};
  Cfg_SetFirstRunValues(&want);
  EXPECT_EQ(std::memcmp(g_Settings.Volume, want.Volume, sizeof want.Volume), 0);
  EXPECT_EQ(g_Settings.Volume[19], 700);
  EXPECT_EQ(g_Settings.MsgSpeed, 3);
  EXPECT_EQ(g_Settings.AutoMsg, 7);
  EXPECT_EQ(g_Settings.MsgAlpha, 9);
  EXPECT_EQ(g_Settings.Dialog, 1);
  EXPECT_EQ(g_Settings.DeactivePlay, 1);
  EXPECT_EQ(g_Settings.SysVoice, 100);
  EXPECT_STREQ(g_Settings.FontName, Sys_LoadString(1));
  EXPECT_STREQ(g_Settings.SpecialFontName, Sys_LoadString(1));
  // On the headless 1920 x 1080 screen: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180.
  EXPECT_EQ(g_Settings.WndPos.x, 320);  // no position stored: centred
  EXPECT_EQ(g_Settings.WndPos.y, 180);
  EXPECT_EQ(g_Settings.MsgPos.x, 232);  // the message window in the bottom right corner
  EXPECT_EQ(g_Settings.MsgPos.y, 554);

  DisplaySettings ds;
  EXPECT_EQ(Disp_LoadSettings(&ds), 1);
  EXPECT_EQ(ds.Size_Window.Width, 1280);
  EXPECT_EQ(ds.Size_Window.Height, 720);
  EXPECT_EQ(ds.Size_Full.Width, 1920);
  EXPECT_EQ(ds.BackBuffer.Width, 2048);
  EXPECT_EQ(ds.FullScreen, 0);
  EXPECT_EQ(ds.DisableDialog, 0);
  EXPECT_EQ(ds.JoyPad, 2);  // an attached pad plays without the start-up dialog
}

// Works through one registry in sequence, each run building on the last: a plain reinstall, a
// change of pad, a reset, and the removal of the codes.
TEST_F(InstallGame, ReinstallKeepsThePlayersValuesUnlessReset) {
  ASSERT_EQ(Run("'" + game_ + "' --lchip3 ABCDE,FGHIJ"), 0);
  ASSERT_EQ(Cfg_Load(), 1);
  g_Settings.MsgSpeed = 1;
  g_Settings.WndPos = {40, 50};
  Cfg_Save();
  PlatRegKey k = 0;
  ASSERT_EQ(Plat_RegOpenKey("software\\tamberly\\pellucindrane", &k), 1);
  // A value the engine does not know; it has to survive even the reset further down.
  Plat_RegSetValue(k, "Mine", PLAT_REG_SZ, "x", 2);
  // Differs from the default place of 232, 554, so the check after the reinstall can tell a kept
  // value from a fresh one.
  const i32 place[2] = {100, 300};
  Plat_RegSetValue(k, "MsgPos", PLAT_REG_BINARY, place, sizeof place);
  Plat_RegCloseKey(k);
  DisplaySettings ds;
  // The whole record is loaded before one field changes, because saving writes all of them.
  Disp_LoadSettings(&ds);
  ds.FullScreen = 1;
  Disp_SaveSettings(&ds);

  std::string other = dir_ + "/Game Two";
  std::filesystem::create_directories(other);
  // No codes are given this time, so the stored ones must stay while the folder changes.
  ASSERT_EQ(Run("'" + other + "'"), 0);
  g_Settings = {};
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_STREQ(g_Settings.InstallDir, other.c_str());
  EXPECT_EQ(g_Settings.MsgSpeed, 1);
  EXPECT_EQ(g_Settings.WndPos.x, 40);
  EXPECT_EQ(g_Settings.MsgPos.x, 100) << "a stored window place is kept";
  EXPECT_EQ(g_Settings.MsgPos.y, 300);
  EXPECT_STREQ(g_Settings.Lchip3Codes, "ABCDE,FGHIJ");
  Disp_LoadSettings(&ds);
  EXPECT_EQ(ds.FullScreen, 1);
  ASSERT_EQ(Run("'" + other + "' --joypad 0"), 0);
  Disp_LoadSettings(&ds);
  EXPECT_EQ(ds.JoyPad, 0);
  EXPECT_EQ(ds.FullScreen, 1) << "choosing the pad keeps the other display values";

  // A reset brings back the default settings, window place and display values, but keeps the codes
  // and the foreign value.
  ASSERT_EQ(Run("--reset '" + other + "'"), 0);
  g_Settings = {};
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_EQ(g_Settings.MsgSpeed, 3);
  EXPECT_EQ(g_Settings.WndPos.x, 320);
  EXPECT_STREQ(g_Settings.Lchip3Codes, "ABCDE,FGHIJ");
  EXPECT_NE(Read().find("\"Mine\"=\"x\"\n"), std::string::npos);
  Disp_LoadSettings(&ds);
  EXPECT_EQ(ds.FullScreen, 0);

  // Only an explicitly empty list removes the codes; leaving the option out keeps them.
  ASSERT_EQ(Run("'" + other + "' --lchip3 ''"), 0);
  g_Settings = {};
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_STREQ(g_Settings.Lchip3Codes, "");
}

TEST_F(InstallGame, RefusesBadArgumentsAndForeignFiles) {
  struct Case {
    std::string args;
    // 2 reports arguments that cannot be understood, such as a code without exactly five
    // characters; 1 reports a folder or registry file the tool cannot use.
    int rc;
  } cases[] = {
      {"", 2},
      {"--bogus '" + game_ + "'", 2},
      {"'" + game_ + "' '" + game_ + "'", 2},
      {"'" + game_ + "' --lchip3 ABCD,FGHIJ", 2},
      {"'" + game_ + "' --lchip3 ABCDE", 2},
      {"'" + game_ + "' --lchip3 'AB DE,FGHIJ'", 2},
      {"'" + game_ + "' --joypad 4", 2},
      {"'" + game_ + "' --joypad ''", 2},
      {"'" + dir_ + "/missing'", 1},
      {"'" + std::string(300, 'x') + "'", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), c.rc) << c.args;
    // A refused run must not leave even an empty registry file. The check works because no run in
    // this test succeeds.
    EXPECT_FALSE(std::filesystem::exists(reg_)) << c.args;
  }
  // A path longer than the settings field holds is refused, not cut.
  std::string deep = game_;
  while (deep.size() < 300) deep += "/deeper";
  // The folder really exists, so its length is the only reason left for the refusal.
  std::filesystem::create_directories(deep);
  EXPECT_EQ(Run("'" + deep + "'"), 1);
  EXPECT_FALSE(std::filesystem::exists(reg_));

  // The refused runs created no config folder, so it has to be made before the foreign file can be
  // written. That file is no registry file and must be left exactly as it was.
  std::filesystem::create_directories(dir_ + "/config");
  std::ofstream(reg_) << "someone else's file\n";
  EXPECT_EQ(Run("'" + game_ + "'"), 1);
  EXPECT_EQ(Read(), "someone else's file\n");
}
