// The choice command, on scripts built with the assembler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "script/kes_assembler.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/choice.h"
#include "text/message_state.h"

namespace {

class ChoiceCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Save_ClearSystemData();
    // The settings are global to the test program, so they are kept here and put back in TearDown.
    saved_ = g_Settings;
    g_Settings.EffectSkip = 0;
    g_Settings.SelSkip = 0;
    g_Settings.SelAuto = 0;
    g_NovelMode = g_NovelPageLines = g_NovelPageEntries = 0;
    g_SkipAfterChoice = 0;
  }
  void TearDown() override {
    g_Settings = saved_;
    g_NovelMode = 0;
  }
  // Assembles and loads the source as "start" and runs one frame.
  int Run(const std::string& src) {
    std::vector<u8> body;
    std::string error;
    EXPECT_TRUE(Kes_Assemble(src, &body, &error)) << error;
    // Kept so that a test can work out where a label near the end of the body lies.
    bodySize_ = (u32)body.size();
    dir_.WriteScript("start", body);
    EXPECT_EQ(Scr_LoadScript("start"), 1);
    return Scr_Run(1000, 0);
  }
  GameSettings saved_;
  TempGameDir dir_;
  u32 bodySize_ = 0;
};

TEST_F(ChoiceCommand, FillsTheBlockAndPutsTheMenuUp) {
  // After its number and text, an entry has a flag and a value that enable it: 0, 1 is a plain 1,
  // and 1, 11 reads variable 11. Then comes the action: 3 changes a variable, 6 jumps and 7 names
  // a script. Variable 10 is set to 99 right after the menu, so its staying at 5 shows that the
  // script stopped there.
  Run(R"(
    VAR 1, 10, 0, 5
    VAR 1, 11, 0, 0
    CHOICE 3
      ENTRY 1, "はい", 0, 1, 3, 2, 20, 1, 10
      ENTRY 2, "いいえ", 1, 11, 6, @there
      ENTRY 3, "別の話", 1, 10, 7, "next"
    VAR 1, 10, 0, 99
there:
    END_SCRIPT
  )");
  EXPECT_EQ(Scr_GetVar(10), 5) << "the command yields";
  const ChoiceBlock& b = g_ChoiceBlock;
  EXPECT_EQ(b.active, 1u);
  EXPECT_EQ(b.count, 3u);
  EXPECT_EQ(b.enabledCount, 2u);
  EXPECT_EQ(b.redraw, 1u);
  EXPECT_EQ(b.questionRedraw, 1u);
  EXPECT_EQ(b.records[0].enabled, 1u);
  EXPECT_EQ(b.records[1].enabled, 0u) << "variable 11 holds 0";
  EXPECT_EQ(b.records[2].enabled, 1u);
  EXPECT_EQ(b.records[0].id, 1);
  EXPECT_EQ(std::string(b.records[1].text), "\x82\xa2\x82\xa2\x82\xa6");  // いいえ
  EXPECT_EQ(b.records[0].action, CHOICE_ACTION_VAR);
  EXPECT_EQ(b.records[0].subOp, 2);
  EXPECT_EQ(b.records[0].varIndex, 20);
  EXPECT_EQ(b.records[0].operand, 5) << "fromVar: variable 10 as the menu went up";
  EXPECT_EQ(b.records[1].action, CHOICE_ACTION_JUMP);
  // The label stands before END_SCRIPT, a single byte at the end of the body.
  EXPECT_EQ(b.records[1].jumpOffset, bodySize_ - 1);
  EXPECT_STREQ(b.records[2].scriptName, "next");
  EXPECT_EQ(g_ChoiceFade.active, 1u);
  EXPECT_EQ(Scr_Run(1015, 0), 1);
  EXPECT_EQ(Scr_GetVar(10), 5) << "the menu holds the script";

  // The jump choice lands on its label; the script then runs on from there.
  ASSERT_EQ(Choice_ExecuteAction(0, 0), 1);
  EXPECT_EQ(Scr_GetVar(20), 5);
  // Variable 11 left this entry disabled; it is switched on by hand so that its jump can be tried.
  g_ChoiceBlock.records[1].enabled = 1;
  ASSERT_EQ(Choice_ExecuteAction(1, 0), 1);
  EXPECT_EQ(Scr_ReadOffset(), bodySize_ - 1);
}

TEST_F(ChoiceCommand, AllDisabledGoesOnInTheSameFrame) {
  // Entry 1 is disabled by a plain 0 and entry 2 by variable 11, which this script never sets.
  Run(R"(
    CHOICE 2
      ENTRY 1, "a", 0, 0, 3, 1, 20, 0, 1
      ENTRY 2, "b", 1, 11, 3, 1, 20, 0, 2
    VAR 1, 30, 0, 7
    TIMER_WAIT 0
  )");
  EXPECT_EQ(Scr_GetVar(30), 7);
  EXPECT_EQ(g_ChoiceBlock.active, 0u);
  EXPECT_EQ(g_ChoiceFade.active, 0u);
}

TEST_F(ChoiceCommand, CountOutsideOneToFiveIsRefusedAndTheScriptReadsOn) {
  // The entries use actions 3, 6, 7 and 9, whose operands differ in length. The refused command
  // must step over each form correctly, or the VAR after it is read from the wrong place.
  const std::string six = R"(
    CHOICE 6
      ENTRY 1, "a", 0, 1, 3, 1, 20, 0, 1
      ENTRY 2, "b", 0, 1, 6, 0
      ENTRY 3, "c", 0, 1, 7, "x"
      ENTRY 4, "d", 0, 1, 9
      ENTRY 5, "e", 0, 1, 3, 1, 20, 0, 1
      ENTRY 6, "f", 0, 1, 6, 0
  )";
  for (const std::string& choice : {six, std::string("CHOICE 0\n"), std::string("CHOICE -3\n")}) {
    SCOPED_TRACE(choice);
    // Clears variable 30, so that a 7 left by the round before cannot pass for this one's.
    Test_ResetEngine();
    Run(choice + "    VAR 1, 30, 0, 7\n    TIMER_WAIT 0\n");
    EXPECT_EQ(Scr_GetVar(30), 7) << "the next command was read from the right place";
    EXPECT_EQ(g_ChoiceBlock.active, 0u);
    EXPECT_TRUE(Test_Boxes().empty());
  }
}

TEST_F(ChoiceCommand, JumpOutsideTheBodyIsRefused) {
  // Offset 0 is a good target and 100000 lies past the end of the body. One bad target refuses the
  // whole menu, not just its own entry.
  Run(R"(
    CHOICE 2
      ENTRY 1, "a", 0, 1, 6, 0
      ENTRY 2, "b", 0, 1, 6, 100000
    VAR 1, 30, 0, 7
    TIMER_WAIT 0
  )");
  EXPECT_EQ(Scr_GetVar(30), 7);
  EXPECT_EQ(g_ChoiceBlock.active, 0u);
}

TEST_F(ChoiceCommand, LongTextAndNameAreCutToTheirFields) {
  // 1,022 single bytes and a double-byte character: the pair does not fit in 1,023 bytes.
  const std::string text = std::string(1022, 'a') + "あ";
  const std::string name(300, 'n');
  Run("CHOICE 1\n ENTRY 1, \"" + text + "\", 0, 1, 7, \"" + name + "\"\n");
  ASSERT_EQ(g_ChoiceBlock.active, 1u);
  // The first byte of the pair would have fitted as byte 1,023, but half a character must not be
  // stored.
  EXPECT_EQ(std::string(g_ChoiceBlock.records[0].text), std::string(1022, 'a'));
  EXPECT_EQ(std::string(g_ChoiceBlock.records[0].scriptName), std::string(261, 'n'));
}

TEST_F(ChoiceCommand, SkippingStopsAtTheMenuAndResumesAfterIt) {
  struct Case {
    i32 selSkip;
    u32 skipMode, readSkip;
    u32 resume;
  } cases[] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 0, 0, 0}};
  // With SelSkip at 0 either kind of skipping is remembered and taken up again after the choice;
  // with 1 it ends at the menu.
  for (const Case& c : cases) {
    Test_ResetEngine();
    g_Settings.SelSkip = c.selSkip;
    g_SkipMode = c.skipMode;
    g_ReadSkip = c.readSkip;
    Run("CHOICE 1\n ENTRY 1, \"a\", 0, 1, 9\n");
    EXPECT_EQ(g_SkipMode + g_ReadSkip, 0u);
    EXPECT_EQ(g_SkipAfterChoice, c.resume);
    EXPECT_EQ(g_ChoiceFade.active, 1u) << "no skip flag is left to cut the fade";
    ASSERT_EQ(Choice_ExecuteAction(0, 0), 1);
    // Skipping of read text also comes back as g_SkipMode: the second case starts with g_SkipMode
    // at 0 and ends with 1.
    EXPECT_EQ(g_SkipMode, c.resume);
  }
}

TEST_F(ChoiceCommand, SelAutoEndsAutoModeAndEffectSkipCutsTheFade) {
  g_Settings.SelAuto = 1;
  g_Settings.EffectSkip = 1;
  g_AutoMode.on = 1;
  Run("CHOICE 1\n ENTRY 1, \"a\", 0, 1, 9\n");
  EXPECT_EQ(g_AutoMode.on, 0u);
  EXPECT_EQ(g_ChoiceFade.active, 0u);
  Test_ResetEngine();
  g_Settings.SelAuto = 0;
  g_AutoMode.on = 1;
  Run("CHOICE 1\n ENTRY 1, \"a\", 0, 1, 9\n");
  EXPECT_EQ(g_AutoMode.on, 1u);
}

TEST_F(ChoiceCommand, NovelModeWarnsAndShowsTheMenuAnyway) {
  g_NovelMode = 1;
  g_NovelPageLines = 9;
  g_NovelPageEntries = 3;
  Run("CHOICE 1\n ENTRY 1, \"a\", 0, 1, 9\n");
  EXPECT_EQ(Test_Boxes(), std::vector<std::string>{
                              "スクリプト実行エラー: ノベルモードでは選択肢は使用しないでください\n暫定的に処理を継続します"});
  // The page counters are cleared even though the menu is only warned about.
  EXPECT_EQ(g_NovelPageLines + g_NovelPageEntries, 0u);
  EXPECT_EQ(g_ChoiceBlock.active, 1u);
}

}  // namespace
