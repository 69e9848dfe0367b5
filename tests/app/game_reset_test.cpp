// The game reset: after the demo has played for a while, Game_ResetState leaves every
// game-state record as it leaves it at a fresh start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/game_reset.h"
#include "app/window.h"
#include "app/winmain.h"
#include "platform/plat.h"
#include "script/vars.h"
#include "test_support.h"
#include "ui/ui_services.h"

namespace {

u32 g_ResetAtPass = 0;
std::vector<std::vector<unsigned char>> g_Snapshot;
u16 g_Var100AtReset = 0;

void ResetAndSnapshot(u32 passes) {
  if (passes != g_ResetAtPass) return;
  g_Var100AtReset = Scr_GetVar(100);
  Game_ResetState();
  g_Snapshot.clear();
  for (const GameStateRecord& r : Game_StateRecords()) {
    const unsigned char* p = static_cast<const unsigned char*>(r.Bytes());
    if (p)
      g_Snapshot.emplace_back(p, p + r.size);
    else
      g_Snapshot.emplace_back();
  }
  Ui_Quit(g_MainWindow);
}

// Starts the demo headless, plays `frames` frames and resets the game; the records as the
// reset left them.
std::vector<std::vector<unsigned char>> PlayAndReset(u32 frames) {
  Test_ResetEngine();
  PlatHeadless_SetTime(5000);
  Test_InstallGame(ENGINE_BIN_DIR "/demo/game");
  g_ResetAtPass = frames;
  g_AppPassHook = ResetAndSnapshot;
  char a0[] = "engine";
  char* argv[] = {a0};
  EXPECT_EQ(App_Main(1, argv, PLAT_BACKEND_HEADLESS), 0);
  g_AppPassHook = nullptr;
  return g_Snapshot;
}

TEST(GameReset, PlayedGameResetsToTheFreshStart) {
  const auto fresh = PlayAndReset(1);
  const auto played = PlayAndReset(1000);
  EXPECT_EQ(g_Var100AtReset, 1u) << "the demo was playing";
  const auto records = Game_StateRecords();
  ASSERT_EQ(fresh.size(), records.size());
  ASSERT_EQ(played.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const auto& a = fresh[i];
    const auto& b = played[i];
    ASSERT_EQ(a.size(), b.size()) << records[i].name << " exists in one run only";
    size_t at = 0;
    while (at < a.size() && a[at] == b[at]) ++at;
    EXPECT_EQ(at, a.size()) << records[i].name << " differs at byte " << at << " of " << a.size();
  }
  // No two records overlap: each names its own bytes.
  for (size_t i = 0; i < records.size(); ++i)
    for (size_t j = i + 1; j < records.size(); ++j) {
      const char* a = static_cast<const char*>(records[i].Bytes());
      const char* b = static_cast<const char*>(records[j].Bytes());
      if (!a || !b) continue;
      EXPECT_TRUE(a + records[i].size <= b || b + records[j].size <= a) << records[i].name << " " << records[j].name;
    }
}

}  // namespace
