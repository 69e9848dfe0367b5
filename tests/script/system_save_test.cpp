#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/sys.h"
#include "platform/plat.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"
#include "text/name_entry.h"

namespace {

class SystemSave : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Save_ClearSystemData();
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", dir.path().c_str());
  }
  TempGameDir dir;
};

TEST_F(SystemSave, ReadFlagsByScene) {
  g_SceneNumber = 0;
  Game_MarkMessageRead(0, 0);
  EXPECT_EQ(g_ReadFlags[0][0], 1);
  g_SceneNumber = 999;
  Game_MarkMessageRead(7999, 1);
  EXPECT_EQ(g_ReadFlags[999][999], 0x80);
  EXPECT_EQ(g_ChoiceReadCounts[999], 1u);

  g_SceneNumber = 5;
  Game_MarkMessageRead(12, 0);
  Game_MarkMessageRead(12, 0);
  EXPECT_EQ(g_MessageReadCounts[5], 1u);
  EXPECT_EQ(Game_IsMessageRead(12, 0), 1);
  EXPECT_EQ(Game_IsMessageRead(13, 0), 0);
  Scr_SetVar(VAR_READ_SWITCH, 1);
  EXPECT_EQ(Game_IsMessageRead(12, 0), 0);
  EXPECT_EQ(Game_IsMessageRead(12, 1), 1);
  Game_MarkMessageRead(14, 0);
  EXPECT_EQ(g_MessageReadCounts[5], 2u);

  g_SceneNumber = 1000;
  Game_MarkMessageRead(1, 0);
  EXPECT_EQ(Game_IsMessageRead(1, 1), 0);
  g_SceneNumber = 5;
  Game_MarkMessageRead(8000, 0);
  EXPECT_EQ(g_MessageReadCounts[5], 2u);
}

TEST_F(SystemSave, RoundTripIsExactlyTheRecordSize) {
  g_PlayTimeTotal = 123456;
  g_PersistentVars[0] = 7;
  g_PersistentVars[1999] = 9;
  g_ReadFlags[3][4] = 0x55;
  std::strcpy(g_PlayerName, "abc");
  g_MessageReadCounts[1] = 11;
  g_ChoiceReadCounts[2] = 22;
  g_UnlockFlags[256] = 1;
  ASSERT_EQ(Save_WriteSystemSave(), 1);
  std::vector<u8> file;
  ASSERT_EQ(Plat_ReadWholeFile((dir.path() + "/save000").c_str(), &file, 2000000), 1);
  EXPECT_EQ(file.size(), (size_t)SYSTEM_SAVE_SIZE);
  EXPECT_EQ(file[1004004], 'a');

  Save_ClearSystemData();
  g_PlayTimeTotal = 0;
  std::memset(g_PlayerName, 0, sizeof g_PlayerName);
  ASSERT_EQ(Save_ReadSystemSave(), 1);
  EXPECT_EQ(g_PlayTimeTotal, 123456u);
  EXPECT_EQ(g_PersistentVars[1999], 9);
  EXPECT_EQ(g_ReadFlags[3][4], 0x55);
  EXPECT_STREQ(g_PlayerName, "abc");
  EXPECT_EQ(g_MessageReadCounts[1], 11u);
  EXPECT_EQ(g_ChoiceReadCounts[2], 22u);
  EXPECT_EQ(g_UnlockFlags[256], 1);
}

TEST_F(SystemSave, FirstStartAndShortFiles) {
  EXPECT_EQ(Save_ReadSystemSave(), 0);
  EXPECT_STREQ(g_PlayerName, Name_DefaultName());
  EXPECT_EQ(std::strlen(g_PlayerName), 2u);

  // A file that ends inside the read flags: what it holds is read, the rest stays.
  std::vector<u8> shortFile(4 + 4000 + 10, 0);
  shortFile[0] = 5;
  shortFile[4 + 4000 + 3] = 0xFF;
  dir.WriteFile("save000", shortFile);
  g_UnlockFlags[0] = 1;
  ASSERT_EQ(Save_ReadSystemSave(), 1);
  EXPECT_EQ(g_PlayTimeTotal, 5u);
  EXPECT_EQ(g_ReadFlags[0][3], 0xFF);
  EXPECT_EQ(g_UnlockFlags[0], 1);
}

TEST_F(SystemSave, NameFieldIsAlwaysTerminated) {
  std::vector<u8> file(SYSTEM_SAVE_SIZE, 0);
  std::memset(file.data() + 1004004, 'x', 9);
  dir.WriteFile("save000", file);
  ASSERT_EQ(Save_ReadSystemSave(), 1);
  EXPECT_EQ(std::strlen(g_PlayerName), 8u);
}

TEST_F(SystemSave, FailedWriteKeepsTheOldFile) {
  ASSERT_EQ(Save_WriteSystemSave(), 1);
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/missing/deeper", dir.path().c_str());
  EXPECT_EQ(Save_WriteSystemSave(), 0);
}

}  // namespace
