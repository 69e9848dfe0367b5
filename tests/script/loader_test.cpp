/*
 * Checks how a script is found by name, unpacked into g_Script, and entered or left through the
 * call stack. The tests write loose files or archives into a temporary game directory, load by
 * name, and then inspect the shared globals: g_Script, g_ScriptCallStack and g_SceneNumber. Since
 * that state is global, the engine is reset before each test. A script has to be loaded before the
 * tests call, return or run.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "data/arc_writer.h"
#include "script/kes_format.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"

namespace {

class Loader : public ::testing::Test {
 protected:
  void SetUp() override { Test_ResetEngine(); }
  TempGameDir dir;
};

TEST_F(Loader, LoadsLooseScriptsAndRejectsBadOnes) {
  dir.WriteScript("Main", {0x81, 0, 0});
  // Eight bytes are a trailer with no body, so this loads with size 0; the seven bytes below
  // cannot even hold the trailer.
  dir.WriteFile("empty.kes", std::vector<u8>(8, 0));
  dir.WriteFile("short.kes", std::vector<u8>(7, 0));

  ASSERT_EQ(Scr_LoadScript("main"), 1);  // names are found ignoring case
  EXPECT_EQ(g_Script.bodySize, 3u);
  EXPECT_EQ(g_Script.body[0], 0x81);  // rotated back
  EXPECT_EQ(g_Script.fromPatchArchive, 0u);
  EXPECT_STREQ(g_Script.name, "main");
  EXPECT_EQ(g_Script.readPtr, g_Script.body);

  EXPECT_EQ(Scr_LoadScript("empty"), 1);
  EXPECT_EQ(g_Script.bodySize, 0u);

  for (const char* bad : {"short", "missing", "../main", "sub/main", "0123456789012345678"}) {
    EXPECT_EQ(Scr_LoadScript(bad), 0) << bad;
    EXPECT_EQ(g_Script.body, nullptr) << bad;  // the previous script is gone too
  }
}

// Writes an archive holding the given scripts (name -> first body byte).
void WriteArchive(const TempGameDir& dir, const std::string& archive,
                  const std::vector<std::pair<std::string, u8>>& scripts) {
  std::vector<ArcWriterMember> members;
  for (auto& [name, first] : scripts) members.push_back({name + ".kes", Kes_BuildFile({first, 0xFF}), ""});
  std::vector<u8> bytes;
  std::string error;
  // A failed ASSERT here returns from this helper only; the calling test carries on without the
  // archive.
  ASSERT_TRUE(ArcWriter_BuildBytes(members, &bytes, &error)) << error;
  dir.WriteFile(archive, bytes);
}

TEST_F(Loader, LooseFileOverPatchArchiveOverMainArchive) {
  WriteArchive(dir, "TAM.ARC", {{"a", 0x01}, {"b", 0x02}, {"c", 0x03}});
  WriteArchive(dir, "tam+.arc", {{"b", 0x12}, {"c", 0x13}});
  // Only c exists in all three places, each with its own first byte: 0x03, 0x13 and 0x23. The byte
  // that arrives therefore tells which source won.
  dir.WriteScript("C", {0x23, 0xFF});
  struct Case {
    const char* name;
    u8 first;
    u32 fromPatch;
  } cases[] = {{"a", 0x01, 0}, {"B", 0x12, 1}, {"c", 0x23, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(Scr_LoadScript(c.name), 1) << c.name;
    EXPECT_EQ(g_Script.body[0], c.first) << c.name;
    EXPECT_EQ(g_Script.bodySize, 2u) << c.name;
    EXPECT_EQ(g_Script.fromPatchArchive, c.fromPatch) << c.name;
  }
  EXPECT_EQ(Scr_LoadScript("d"), 0);
}

TEST_F(Loader, LogoScriptIsSkippableInAnyCase) {
  dir.WriteScript("brand", {0xFF});
  dir.WriteScript("title", {0xFF});
  ASSERT_EQ(Scr_LoadScript("BRAND"), 1);
  EXPECT_EQ(g_LogoScriptRunning, 1u);
  ASSERT_EQ(Scr_LoadScript("title"), 1);
  EXPECT_EQ(g_LogoScriptRunning, 0u);
  ASSERT_EQ(Scr_LoadScript("brand"), 1);
  EXPECT_EQ(g_LogoScriptRunning, 1u);
}

TEST_F(Loader, CallStackHoldsEightFrames) {
  dir.WriteScript("s", {0x81, 0, 0, 0xFF});
  ASSERT_EQ(Scr_LoadScript("s"), 1);
  for (int i = 0; i < 8; ++i) {
    g_SceneNumber = 100 + i;
    // Loading puts the read position back at the start, so it is set again before each call; every
    // frame then saves offset 3.
    Scr_SetReadOffset(3);
    ASSERT_EQ(Scr_CallScript("s"), 1) << i;
  }
  EXPECT_EQ(g_ScriptCallStack.depth, 8u);
  ScriptCallStack before = g_ScriptCallStack;
  EXPECT_EQ(Scr_CallScript("s"), 0);
  EXPECT_EQ(std::memcmp(&before, &g_ScriptCallStack, sizeof before), 0);
  EXPECT_NE(g_Script.body, nullptr);  // a refused call keeps the current script

  // A value no frame holds, so the 107 checked below can only come from the eighth frame (100 +
  // 7).
  g_SceneNumber = 999;
  ASSERT_EQ(Scr_ReturnScript(), 1);
  EXPECT_EQ(g_ScriptCallStack.depth, 7u);
  EXPECT_EQ(Scr_ReadOffset(), 3u);
  EXPECT_EQ(g_SceneNumber, 107u);
}

TEST_F(Loader, ReturnWithEmptyStackOrLostCallerFails) {
  dir.WriteScript("a", {0xFF});
  ASSERT_EQ(Scr_LoadScript("a"), 1);
  EXPECT_EQ(Scr_ReturnScript(), 0);
  EXPECT_EQ(g_ScriptCallStack.depth, 0u);

  ASSERT_EQ(Scr_CallScript("a"), 1);
  // A return reloads the caller by its saved name, so a name without a file makes that load fail.
  std::strcpy(g_ScriptCallStack.frames[0].name, "gone");
  EXPECT_EQ(Scr_ReturnScript(), 0);
  EXPECT_EQ(g_ScriptCallStack.depth, 0u);  // popped even though the load failed
}

// Scripts calling each other through the commands, in one frame.
TEST_F(Loader, CallAndReturnCommandsResumeAfterTheCall) {
  // The VAR takes bytes 0 to 7 and the call with its name 8 to 12, so the return must resume at
  // 13, where variable 3 is set.
  Bytes main;
  main.Var(1, 1, 1).u8_(OP_CALL_SCRIPT).str("sub").Var(1, 3, 3).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  Bytes sub;
  sub.Var(1, 2, 2).u8_(OP_RETURN_SCRIPT);
  dir.WriteScript("main", main.b);
  dir.WriteScript("sub", sub.b);
  ASSERT_EQ(Scr_LoadScript("main"), 1);
  g_SceneNumber = 12;
  EXPECT_EQ(Scr_Run(0, 0), 1);
  EXPECT_EQ(Scr_GetVar(1), 1);
  EXPECT_EQ(Scr_GetVar(2), 2);
  EXPECT_EQ(Scr_GetVar(3), 3);
  EXPECT_STREQ(g_Script.name, "main");
  EXPECT_EQ(g_SceneNumber, 12u);
  EXPECT_EQ(g_ScriptCallStack.depth, 0u);
}

TEST_F(Loader, GotoWithBadNamesTakesTheFileStop) {
  for (const char* name : {"missing", "../up", "a\\b", "01234567890123456789"}) {
    // The previous name left its error box and a stopped engine behind; without this reset the
    // count of one box would fail.
    Test_ResetEngine();
    Bytes b;
    b.u8_(OP_GOTO_SCRIPT).str(name);
    dir.WriteScript("start", b.b);
    ASSERT_EQ(Scr_LoadScript("start"), 1);
    EXPECT_EQ(Scr_Run(0, 0), 0) << name;
    ASSERT_EQ(Test_Boxes().size(), 1u) << name;
    EXPECT_EQ(Test_Boxes()[0], std::string("スクリプト実行エラー: ファイル[") + name + "]がオープンできません");
  }
}

}  // namespace
