/*
 * Runs small hand-built scripts through the real loader and script machine, then checks the
 * engine's globals for variables, timers, skip modes and the message window. Run writes the bytes
 * as the script "start", loads it and makes one pass at a given time; Yield ends a body with a
 * wait, so that the pass returns. Timer tests make further passes with Scr_Run and let
 * Game_TickTimers advance the timer before each where it matters. Because the state is global,
 * table tests reset the engine before every case.
 */
#include <gtest/gtest.h>

#include "app/sys.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"
#include "text/msg_window.h"

namespace {

// Each test has its own temporary game folder and a freshly reset engine. Nothing is cleaned up
// afterwards, since the next test's SetUp starts from a reset.
class Flow : public ::testing::Test {
 protected:
  void SetUp() override { Test_ResetEngine(); }
  // Calling it again overwrites "start" and loads it anew. To continue a script held by a wait,
  // call Scr_Run instead, as the timer tests do. The result is 1 when the script merely paused.
  int Run(const Bytes& body, u32 now = 1000) {
    dir.WriteScript("start", body.b);
    EXPECT_EQ(Scr_LoadScript("start"), 1);
    return Scr_Run(now, 0);
  }
  TempGameDir dir;
};

// With no timer running, this wait gives up just one pass, which is what ends Run after the
// commands under test. It appends to the caller's body and returns that same object.
Bytes& Yield(Bytes& b) { return b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0); }

TEST_F(Flow, VarOperations) {
  // As the results show, 1 sets, 2 adds, 3 subtracts, 4 copies a variable, 5 takes the remainder
  // and 6 draws a random number. A zero operand leaves the start value alone for both 5 and 6.
  struct Case {
    u8 op;
    u16 start;
    u16 operand;
    u8 fromVar;
    u16 want;
  } cases[] = {
      {1, 0, 1234, 0, 1234},
      {2, 65535, 2, 0, 1},                  // wraps at 16 bits
      {3, 0, 1, 0, 65535},                  // reads back as -1
      {5, (u16)-7, 3, 0, (u16)-1},          // the sign follows the dividend
      {5, 7, (u16)-3, 0, 1},
      {5, 9, 0, 0, 9},                      // by zero: unchanged
      {6, 77, 0, 0, 77},
      {2, 10, 50, 1, 10 + 20},              // fromVar: the operand names variable 50 (holds 20)
      {4, 0, 60, 0, 20},                    // copy of variable 60 (20)
      {4, 0, 60, 1, 5},                     // two levels: 60 -> 20 -> 5
      {7, 3, 1, 0, 3},                      // unknown operations do nothing
      {(u8)-1, 3, 1, 0, 3},
  };
  for (const Case& c : cases) {
    Test_ResetEngine();
    Scr_SetVar(10, c.start);
    // 50 and 60 both hold 20 and only variable 20 holds 5, so a result of 5 proves a second lookup
    // and a 20 proves there was just one.
    Scr_SetVar(50, 20);
    Scr_SetVar(60, 20);
    Scr_SetVar(20, 5);
    Bytes b;
    b.Var(c.op, 10, c.operand, c.fromVar);
    Run(Yield(b));
    EXPECT_EQ(Scr_GetVar(10), c.want) << "op " << (int)c.op << " start " << c.start << " operand " << c.operand;
  }
}

TEST_F(Flow, VarOnTheWindowVariablesRedrawsAndReloads) {
  // 930 or 978 changed: the face is undrawn and the text redrawn; an unchanged value or
  // another variable does neither.
  struct Case {
    // Adding 0 is in the table because the redraw hangs on the value changing, not on the variable
    // being written.
    u8 op;
    int var;
    u16 operand;
    bool redraw;
  } cases[] = {
      {1, VAR_MSG_REFRESH, 1, true},
      {2, VAR_MSG_REFRESH, 0, false},
      {2, VAR_WINDOW_STYLE, 1, true},
      {1, VAR_SCREEN_FRAME, 2, false},
      {1, 11, 5, false},
  };
  for (const Case& c : cases) {
    Test_ResetEngine();
    // Both flags start at the opposite of what a redraw leaves, so a case must flip both or
    // neither.
    g_MsgNeedsRedraw = 0;
    g_FaceImage.drawn = 1;
    Bytes b;
    b.Var(c.op, c.var, c.operand);
    Run(Yield(b));
    EXPECT_EQ(g_MsgNeedsRedraw, c.redraw ? 1u : 0u) << c.var << " op " << (int)c.op;
    EXPECT_EQ(g_FaceImage.drawn, c.redraw ? 0u : 1u) << c.var << " op " << (int)c.op;
  }
  // Setting 978 loads that window style and closes the window.
  Test_ResetEngine();
  g_MsgWindowShown = 1;
  Bytes style;
  style.Var(1, VAR_WINDOW_STYLE, 3);
  Run(Yield(style));
  EXPECT_EQ(g_MsgWindowStyle, 3u);
  EXPECT_EQ(g_MsgWindowShown, 0u);
}

TEST_F(Flow, RandomStaysInRange) {
  // A fixed seed keeps the fifty draws the same from one test run to the next.
  Sys_Srand(1);
  for (int i = 0; i < 50; ++i) {
    Test_ResetEngine();
    Bytes b;
    b.Var(6, 10, 6);
    Run(Yield(b));
    ASSERT_LT(Scr_GetVar(10), 6);
  }
}

TEST_F(Flow, ClearAndPersistentVariables) {
  Scr_SetVar(5, 1);
  Scr_SetVar(999, 2);
  Scr_SetVar(1500, 3);
  g_SkipMode = g_ReadSkip = 1;
  g_PlayTimeGame = 100;
  Bytes b;
  // Operation 0 clears the variables below 1000 whatever its other operands say, and ends skipping
  // and the game's play time with them. 1500 lies in the persistent range and stays.
  b.Var(0, 0, 0);
  Run(Yield(b));
  EXPECT_EQ(Scr_GetVar(5), 0);
  EXPECT_EQ(Scr_GetVar(999), 0);
  EXPECT_EQ(Scr_GetVar(1500), 3);
  EXPECT_EQ(g_SkipMode + g_ReadSkip + g_PlayTimeGame, 0u);
}

TEST_F(Flow, VariableSpaceBounds) {
  Scr_SetVar(3000, 7);
  Scr_SetVar(-1, 7);
  EXPECT_EQ(Scr_GetVar(3000), 0);
  EXPECT_EQ(Scr_GetVar(-1), 0);
  Scr_SetVar(2999, 9);
  // The persistent array begins at variable 1000, so 2999, the last valid one, is its element
  // 1999.
  EXPECT_EQ(g_PersistentVars[1999], 9);
}

TEST_F(Flow, FillAcrossThePersistentBoundaryAndRefusedIndices) {
  Bytes b;
  // Start 998, count 3, value 4: the fill covers 998 and 999 in one array and 1000 in the next.
  // The neighbours 997 and 1001 catch a count that is off by one.
  b.u8_(OP_VAR_FILL).u16_(998).u16_(3).u16_(4).u8_(0);
  Run(Yield(b));
  EXPECT_EQ(Scr_GetVar(997), 0);
  EXPECT_EQ(Scr_GetVar(998), 4);
  EXPECT_EQ(Scr_GetVar(999), 4);
  EXPECT_EQ(Scr_GetVar(1000), 4);
  EXPECT_EQ(Scr_GetVar(1001), 0);
  EXPECT_TRUE(Test_Boxes().empty());

  Test_ResetEngine();
  Bytes n;
  // Three variables from -1 on would include 0 and 1. A bad start refuses the whole fill rather
  // than trimming it, so variable 0 stays 0.
  n.u8_(OP_VAR_FILL).u16_((u16)-1).u16_(3).u16_(4).u8_(0).Var(1, 7, 1);
  Run(Yield(n));
  EXPECT_EQ(Scr_GetVar(0), 0);
  EXPECT_EQ(Scr_GetVar(7), 1);  // the script goes on
  EXPECT_EQ(Test_Boxes(), std::vector<std::string>{"スクリプト実行エラー: 変更不可能な変数を初期化しようとしています"});
}

TEST_F(Flow, TimerStartWaitAndDone) {
  Bytes b;
  b.u8_(OP_TIMER_START).u8_(5).u8_(0);            // 500 ms
  b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  b.u8_(OP_TIMER_DONE).u16_(20).u8_(0);
  Yield(b);
  EXPECT_EQ(Run(b, 1000), 1);
  EXPECT_EQ(g_ScriptTimer.endTime, 1500u);
  EXPECT_EQ(g_ScriptTimer.waiting, 1u);
  // The tick, not Scr_Run, ends the wait, so it comes before the pass at the same time. 1499 is
  // one millisecond short of 1000 + 500, and the script stays held.
  Game_TickTimers(15, 1499);
  EXPECT_EQ(Scr_Run(1499, 0), 1);                  // still held
  EXPECT_EQ(Scr_GetVar(20), 0);
  Game_TickTimers(15, 1500);
  EXPECT_EQ(g_ScriptTimer.waiting, 0u);
  EXPECT_EQ(Scr_Run(1500, 0), 1);
  EXPECT_EQ(Scr_GetVar(20), 1);
}

TEST_F(Flow, TimerWaitWithoutTimerYieldsOnce) {
  Bytes b;
  b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0).Var(1, 3, 1);
  Yield(b);
  EXPECT_EQ(Run(b), 1);
  EXPECT_EQ(Scr_GetVar(3), 0);
  // No tick is needed here: without a timer, the next pass simply goes on behind the wait.
  EXPECT_EQ(Scr_Run(1015, 0), 1);
  EXPECT_EQ(Scr_GetVar(3), 1);
}

TEST_F(Flow, SkippableTimerWaitIsCancelledWhileSkipping) {
  g_SkipMode = 1;
  Bytes b;
  // The timer would run 50 x 100 = 5000 ms. The wait's operand 1 makes it skippable, so variable 3
  // is set within the same pass.
  b.u8_(OP_TIMER_START).u8_(50).u8_(0).u8_(OP_TIMER_WAIT).u8_(1).u8_(0).Var(1, 3, 1);
  Yield(b);
  Run(b);
  EXPECT_EQ(Scr_GetVar(3), 1);
  EXPECT_EQ(g_ScriptTimer.running, 0u);
}

TEST_F(Flow, TimerEndsAcrossTheClockWrap) {
  // At 0xFFFFFFF0 the end 0x100 is smaller as a plain number, yet still 0x110 ms away. Only a
  // signed difference, here -0x110, gets this right.
  g_ScriptTimer = {1, 1, 0, 0xFFFFFF00u, 0xFFFFFF00u + 0x200u};  // ends at 0x100 after the wrap
  Game_TickTimers(15, 0xFFFFFFF0u);
  EXPECT_EQ(g_ScriptTimer.finished, 0u);
  Game_TickTimers(15, 0x100u);
  EXPECT_EQ(g_ScriptTimer.finished, 1u);
  EXPECT_EQ(g_ScriptTimer.waiting, 0u);
}

TEST_F(Flow, InputLockEndsSkipAndAuto) {
  g_SkipMode = g_ReadSkip = g_AutoMode.on = 1;
  Bytes b;
  // Any lock value is kept as a flag: the operand 2 is stored as 1.
  b.u8_(OP_SET_INPUT_LOCK).u8_(2).u8_(0);
  Run(Yield(b));
  EXPECT_EQ(g_InputLocked, 1u);
  EXPECT_EQ(g_SkipMode + g_ReadSkip + g_AutoMode.on, 0u);
}

}  // namespace
