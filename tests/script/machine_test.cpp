#include <gtest/gtest.h>

#include "app/window.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcode_table.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"

namespace {

class Machine : public ::testing::Test {
 protected:
  void SetUp() override { Test_ResetEngine(); }
  // Loads the body as START and runs one frame.
  int RunBody(const Bytes& body, u32 now = 1000) {
    dir.WriteScript("start", body.b);
    EXPECT_EQ(Scr_LoadScript("start"), 1);
    return Scr_Run(now, 0);
  }
  bool ClosePosted() {
    PlatMsg m;
    while (Plat_PeekMessage(&m))
      if (m.kind == PMSG_CLOSE) return true;
    return false;
  }
  TempGameDir dir;
};

const std::string kEndBox = "スクリプト実行エラー: [start]スクリプト終端を検出しました";
const std::string kUndefinedBox = "スクリプト実行エラー: [start]未知のコマンドを検出しました";

TEST_F(Machine, IfComparesSignedValuesAndVariables) {
  struct Case {
    u8 kind;
    i16 left;
    i16 right;
    bool holds;
  } cases[] = {
      {1, 5, 5, true},  {1, 4, 5, false}, {2, 5, 5, true},  {2, 6, 5, false},
      {3, -1, -1, true}, {3, 1, 2, false}, {4, 1, 2, true},  {4, 2, 2, false},
      {5, 0, -1, true},  {5, -1, 0, false}, {6, -2, -1, true}, {6, 3, 3, false},
      // 0x1N: the operand names the variable holding the right side
      {0x13, 7, 7, true}, {0x13, 7, 8, false}, {0x15, 9, -3, true},
  };
  for (const Case& c : cases) {
    Test_ResetEngine();
    Scr_SetVar(10, (u16)c.left);
    Scr_SetVar(20, (u16)c.right);
    i16 operand = (c.kind & 0x10) ? 20 : c.right;
    Bytes b;
    b.If(c.kind, 10, operand, 8).Var(1, 30, 1).End();  // the skip jumps over the VAR
    RunBody(b);
    EXPECT_EQ(Scr_GetVar(30), c.holds ? 1 : 0) << "kind " << (int)c.kind << " " << c.left << " vs " << c.right;
  }
}

TEST_F(Machine, ChainedConditionsSkipFromTheFalseOne) {
  // IF(false) skips 11 bytes, landing on the third IF; the second is never evaluated.
  Bytes b;
  b.If(3, 10, 1, 11)     // var10 == 1? no -> skip the next IF
      .If(3, 10, 0, 8)   // would hold, but is skipped over
      .If(3, 10, 0, 8)   // holds -> VAR runs
      .Var(1, 30, 5)
      .End();
  RunBody(b);
  EXPECT_EQ(Scr_GetVar(30), 5);
}

TEST_F(Machine, MalformedFirstConditionHolds) {
  Bytes b;
  b.If(0x07, 10, 99, 8).Var(1, 30, 1).End();
  RunBody(b);
  EXPECT_EQ(Scr_GetVar(30), 1);

  // A later chain in the same frame does not inherit the previous chain's false result.
  Test_ResetEngine();
  Bytes later;
  later.If(3, 10, 1, 8).Var(1, 30, 1).Var(1, 31, 1).If(0x07, 10, 0, 8).Var(1, 32, 1).End();
  RunBody(later);
  EXPECT_EQ(Scr_GetVar(30), 0);
  EXPECT_EQ(Scr_GetVar(31), 1);
  EXPECT_EQ(Scr_GetVar(32), 1);
}

TEST_F(Machine, NonYieldingRunCompletesInOneFrame) {
  // var10 counts to 30000 through a backward jump, all in one frame.
  Bytes b;
  b.Var(2, 10, 1);                 // 0: var10 += 1
  b.If(6, 10, 30000, 5).Jump(0);   // 8: if var10 < 30000 jump back
  b.Var(1, 11, 1).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);  // then yield
  EXPECT_EQ(RunBody(b), 1);
  EXPECT_EQ(Scr_GetVar(10), 30000);
  EXPECT_EQ(Scr_GetVar(11), 1);
  EXPECT_TRUE(Test_Boxes().empty());
}

TEST_F(Machine, EndlessRunStopsWithUnknownError) {
  Bytes b;
  b.Jump(0);
  EXPECT_EQ(RunBody(b), 0);
  ASSERT_EQ(Test_Boxes().size(), 1u);
  EXPECT_EQ(Test_Boxes()[0], "スクリプト実行エラー: 不明なエラーが発生しました");
  EXPECT_TRUE(g_QuitConfirmed);
}

TEST_F(Machine, EndlessCountingLoopStopsAfterAHundredThousandCommands) {
  // Each pass is two commands; the stop comes long before the window would seem frozen.
  Bytes b;
  b.Var(2, 10, 1).Jump(0);
  EXPECT_EQ(RunBody(b), 0);
  EXPECT_EQ(Scr_GetVar(10), 50000);
  ASSERT_EQ(Test_Boxes().size(), 1u);
}

TEST_F(Machine, BusyGateHoldsWithoutExecuting) {
  Bytes b;
  b.Var(1, 10, 1).End();
  g_MsgWaitClick = 1;
  EXPECT_EQ(RunBody(b), 1);
  EXPECT_EQ(Scr_GetVar(10), 0);
  EXPECT_EQ(Scr_ReadOffset(), 0u);
  EXPECT_TRUE(Test_Boxes().empty());
}

TEST_F(Machine, UndefinedOpcodesStopWithTheirBox) {
  for (u8 op : {(u8)0x00, (u8)0x2A}) {
    Test_ResetEngine();
    Bytes b;
    b.Var(1, 10, 1).u8_(op).End();
    EXPECT_EQ(RunBody(b), 1);
    EXPECT_EQ(Scr_GetVar(10), 1);
    EXPECT_EQ(Scr_ReadOffset(), 8u);  // stays on the command
    ASSERT_EQ(Test_Boxes().size(), 1u);
    EXPECT_EQ(Test_Boxes()[0], kUndefinedBox);
    EXPECT_EQ(PlatHeadless_Boxes()[0].flags, 0u);
    EXPECT_TRUE(ClosePosted());
  }
}

ScrResult StartTransitionCommand(const ScrCommand& c) {
  g_Transition.active = 1;
  Scr_Advance(c);
  return SCR_CONTINUE;
}

TEST_F(Machine, EndOfScriptAsksToCloseOnlyWithoutTransition) {
  Bytes b;
  b.End();
  EXPECT_EQ(RunBody(b), 1);
  EXPECT_EQ(Test_Boxes(), std::vector<std::string>{kEndBox});
  EXPECT_TRUE(ClosePosted());
  EXPECT_TRUE(g_QuitConfirmed);

  // A transition started earlier in the same frame keeps the program open.
  Test_ResetEngine();
  Scr_RegisterAllCommands();
  const ScrCommandFn nop = Scr_CommandHandler(OP_NOP);
  Scr_RegisterCommand(OP_NOP, StartTransitionCommand);
  Bytes t;
  t.u8_(OP_NOP).u8_(0).u8_(0).End();
  EXPECT_EQ(RunBody(t), 1);
  Scr_RegisterCommand(OP_NOP, nop);
  EXPECT_EQ(Test_Boxes(), std::vector<std::string>{kEndBox});
  EXPECT_FALSE(ClosePosted());
  EXPECT_FALSE(g_QuitConfirmed);
}

TEST_F(Machine, OperandsNeverReadOutsideTheBody) {
  struct Case {
    const char* what;
    Bytes body;
  } cases[4];
  cases[0] = {"command cut short", Bytes().u8_(OP_VAR).u8_(1).u8_(10)};
  cases[1] = {"string without its end", Bytes().u8_(OP_GOTO_SCRIPT).u8_('a').u8_('b')};
  cases[2] = {"jump past the end", Bytes().Jump(500)};
  cases[3] = {"skip past the end", Bytes().If(3, 10, 1, 1000).End()};
  for (Case& c : cases) {
    Test_ResetEngine();
    EXPECT_EQ(RunBody(c.body), 1) << c.what;
    EXPECT_EQ(Test_Boxes(), std::vector<std::string>{kEndBox}) << c.what;
    EXPECT_LE(Scr_ReadOffset(), g_Script.bodySize) << c.what;
  }
}

TEST_F(Machine, LastOpcodeSkipsTheSecondVoiceLine) {
  Bytes b;
  b.Var(1, 10, 1).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  RunBody(b);
  EXPECT_EQ(g_LastOpcode, OP_TIMER_WAIT);
}

TEST(MachineErrorBox, KindsAndQuitSilence) {
  Test_ResetEngine();
  Scr_ShowErrorBox(2, 1, "bg01.kel");
  Scr_ShowErrorBox(1, 1, nullptr);
  Scr_ShowErrorBox(7, 1, nullptr);
  g_QuitConfirmed = 1;
  Scr_ShowErrorBox(2, 1, "x");
  std::vector<std::string> want = {"スクリプト実行エラー: ファイル[bg01.kel]がオープンできません",
                                   "スクリプト実行エラー: メモリアロケーションエラー",
                                   "スクリプト実行エラー: 不明なエラーが発生しました"};
  EXPECT_EQ(Test_Boxes(), want);
  EXPECT_EQ(PlatHeadless_Boxes()[0].flags, MB_ICONERROR);
}

// Every command of the file format has its routine: no script stops with the
// undefined-command box for a command the format defines.
TEST(ScriptMachine, EveryOpcodeOfTheFormatHasARoutine) {
  Scr_RegisterAllCommands();
  std::string missing;
  for (int op = 0; op < 256; ++op) {
    const KesOpcodeInfo* info = Kes_FindOpcode((u8)op);
    // Conditions are run by the machine's loop itself.
    if (info && op != OP_IF && !Scr_CommandHandler((u8)op)) missing += std::string(" ") + info->mnemonic;
  }
  EXPECT_EQ(missing, "");
}

}  // namespace
