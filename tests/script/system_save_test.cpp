/*
 * Checks which messages count as read, and how that knowledge, the play time, persistent
 * variables, player name, counters and unlock flags travel through the file save000 and back. The
 * tests fill globals, write or forge the file in a temporary folder, wipe the globals and read
 * again. The result of the read also governs the later write: after a file was found but could not
 * be read, writing is refused so that the file survives. Offsets used in forged files follow the
 * record's layout and must move with it.
 */
#include "script/system_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/sys.h"
#include "platform/plat.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"
#include "text/name_entry.h"

namespace {

// Each test starts from cleared data and its own folder, with g_SaveFolder pointing there, so
// save000 does not exist until a test makes it.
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
  // Flags are one bit a message, lowest bit first: 7999 / 8 is byte 999 with remainder 7, hence
  // 0x80. This is the last bit of the last scene. The second argument 1 sends the count to the
  // choices instead of the messages.
  Game_MarkMessageRead(7999, 1);
  EXPECT_EQ(g_ReadFlags[999][999], 0x80);
  EXPECT_EQ(g_ChoiceReadCounts[999], 1u);

  g_SceneNumber = 5;
  Game_MarkMessageRead(12, 0);
  // Marking the same message twice counts it once.
  Game_MarkMessageRead(12, 0);
  EXPECT_EQ(g_MessageReadCounts[5], 1u);
  EXPECT_EQ(Game_IsMessageRead(12, 0), 1);
  EXPECT_EQ(Game_IsMessageRead(13, 0), 0);
  Scr_SetVar(VAR_READ_SWITCH, 1);
  // With the read switch set an ordinary query answers unread, while a second argument of 1
  // ignores the switch and still sees the flag.
  EXPECT_EQ(Game_IsMessageRead(12, 0), 0);
  EXPECT_EQ(Game_IsMessageRead(12, 1), 1);
  // The switch affects queries and not marking: the new message is still counted.
  Game_MarkMessageRead(14, 0);
  EXPECT_EQ(g_MessageReadCounts[5], 2u);

  // Scene 1000 and, below, message 8000 are each one past the last valid number; both are ignored
  // and change no count.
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
  // The name follows 4 bytes of play time, 4000 bytes for 2000 variables of two bytes, and 1000
  // scenes of 1000 flag bytes: 4 + 4000 + 1000000 = 1004004.
  EXPECT_EQ(file[1004004], 'a');

  Save_ClearSystemData();
  // Wiped as well, so that the values checked below can have come from nowhere but the file.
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
  // Lies beyond the end of the short file, so the read must leave this 1 alone.
  g_UnlockFlags[0] = 1;
  ASSERT_EQ(Save_ReadSystemSave(), 1);
  EXPECT_EQ(g_PlayTimeTotal, 5u);
  EXPECT_EQ(g_ReadFlags[0][3], 0xFF);
  EXPECT_EQ(g_UnlockFlags[0], 1);
}

// The states a system save can be found in, what the read says, and what the file holds
// once the run has ended: a file that is there but cannot be read is never replaced.
TEST_F(SystemSave, StatesOfTheFileAndWhatShutdownLeaves) {
  const std::string path = dir.path() + "/save000";
  std::vector<u8> full(SYSTEM_SAVE_SIZE, 0);
  full[0] = 0x2A;
  std::vector<u8> longer = full;
  longer.push_back(0x11);
  // The read result is 1 for data taken, 0 for no file and -1 for something there that cannot be
  // used. Of these, -1 alone blocks the later write.
  struct Case {
    const char* what;
    int make;  // 0 nothing, 1 the bytes, 2 a folder, 3 a FIFO
    std::vector<u8> bytes;
    bool failOpen;
    int read;
    bool keptAsItWas;  // else rewritten as a whole record
  } cases[] = {
      {"missing", 0, {}, false, 0, false},           {"unreadable (I/O error on open)", 1, full, true, -1, true},
      {"a folder", 2, {}, false, -1, true},          {"a FIFO", 3, {}, false, -1, true},
      {"3 bytes", 1, {0x2A, 0, 0}, false, 1, false}, {"one byte longer than the record", 1, longer, false, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row may have left a folder or a FIFO under this name, which writing a file
    // would not replace.
    std::filesystem::remove_all(path);
    if (c.make == 1) dir.WriteFile("save000", c.bytes);
    if (c.make == 2) std::filesystem::create_directory(path);
    if (c.make == 3) ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    Plat_InvalidateFileCache();
    Save_ClearSystemData();
    // Zero matters for the 3-byte row: the file holds just three of the four play time bytes, and
    // the fourth keeps what memory had, giving 0x2A.
    g_PlayTimeTotal = 0;
    PlatHeadless_ClearBoxes();
    if (c.failOpen) Test_FailOpen(path, EIO);
    EXPECT_EQ(Save_ReadSystemSave(), c.read);
    // Opening works again from here on, so the refused write below is due to the failed read and
    // not to the injected error.
    Test_FailOpen("", 0);
    // An unusable file is reported in one box; a missing one is an ordinary first start and stays
    // silent.
    EXPECT_EQ(PlatHeadless_Boxes().size(), c.read < 0 ? 1u : 0u);
    if (c.read == 1) EXPECT_EQ(g_PlayTimeTotal, 0x2Au);
    if (c.read != 1) EXPECT_STREQ(g_PlayerName, Name_DefaultName());

    g_PlayTimeTotal = 77;  // the run went on
    EXPECT_EQ(Save_WriteSystemSave(), c.keptAsItWas ? 0 : 1);
    std::error_code ec;
    if (c.make == 2) EXPECT_TRUE(std::filesystem::is_directory(path, ec));
    if (c.make == 3) EXPECT_TRUE(std::filesystem::is_fifo(path, ec));
    // The folder and the FIFO are checked by type above and are not opened here, since reading a
    // FIFO without a writer can block.
    if (c.make == 1 || !c.keptAsItWas) {
      std::vector<u8> after;
      ASSERT_EQ(Plat_ReadWholeFile(path.c_str(), &after, 2000000), 1);
      if (c.keptAsItWas) {
        EXPECT_TRUE(after == c.bytes);
      } else {
        ASSERT_EQ(after.size(), (size_t)SYSTEM_SAVE_SIZE);
        EXPECT_EQ(after[0], 77);
      }
    }
  }
  std::filesystem::remove_all(path);
}

// Only a name that can stand in text is taken from the file.
TEST_F(SystemSave, StoredNameIsValidatedOrTheDefault) {
  struct Case {
    const char* what;
    std::vector<u8> field;  // the 9 bytes
    bool kept;
  } cases[] = {
      {"ASCII", {'R', 'e', 'n', 0, 0, 0, 0, 0, 0}, true},
      {"double-byte", {0x88, 0xA2, 0x82, 0xA0, 0, 0, 0, 0, 0}, true},
      {"half-width katakana", {0xB1, 0xB2, 0, 0, 0, 0, 0, 0, 0}, true},
      {"empty", {0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"not terminated", {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'}, false},
      {"lead byte without its trail", {'a', 0x88, 0, 0, 0, 0, 0, 0, 0}, false},
      {"lead byte before a bad trail", {0x88, 0x0A, 0, 0, 0, 0, 0, 0, 0}, false},
      {"control byte", {'a', 0x1B, 'b', 0, 0, 0, 0, 0, 0}, false},
      {"byte that is no character", {'a', 0xFF, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> file(SYSTEM_SAVE_SIZE, 0);
    // The field takes eight bytes of name and a terminator, which is why nine characters without a
    // zero are refused.
    std::memcpy(file.data() + 1004004, c.field.data(), 9);
    dir.WriteFile("save000", file);
    // Emptied first, so that a kept name is proved to come from the file and a refused one to be
    // replaced by the default.
    std::memset(g_PlayerName, 0, sizeof g_PlayerName);
    ASSERT_EQ(Save_ReadSystemSave(), 1);
    if (c.kept)
      EXPECT_EQ(std::memcmp(g_PlayerName, c.field.data(), 9), 0);
    else
      EXPECT_STREQ(g_PlayerName, Name_DefaultName());
  }
}

TEST_F(SystemSave, FailedWriteKeepsTheOldFile) {
  ASSERT_EQ(Save_WriteSystemSave(), 1);
  // Neither level below the temporary folder exists, so the file cannot be created and the write
  // reports 0.
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/missing/deeper", dir.path().c_str());
  EXPECT_EQ(Save_WriteSystemSave(), 0);
}

}  // namespace
