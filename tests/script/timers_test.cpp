/*
 * Ticks Game_TickTimers at hand-picked clock values and checks the globals it changes, mostly one
 * millisecond before and exactly at a limit. The first argument is the elapsed time, the second
 * the current clock, both in milliseconds, so no test waits in real time. The timer state is
 * global, so SetUp resets it first.
 */
#include <gtest/gtest.h>

#include "app/input.h"
#include "game_settings.h"
#include "script/timers.h"
#include "test_support.h"
#include "text/message_state.h"

namespace {

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    g_WaitIconLastStep = 0;
    g_WaitIconFrame = 0;
  }
  // A complete 40-byte message carrying %K, waiting for its click since t = 1000.
  void ArmMessage(i32 level, u32 length = 40) {
    g_Settings.AutoMsg = level;
    g_AutoMode = {1, 1, length, 1000};
    g_MsgInnerWait = 1;
    g_MsgWaitClick = 1;
    g_MsgShown = 1;
  }
};

// Level 3 has factor 20, and 20 ms x 40 bytes = 800 ms, so a click awaited since 1000 falls due at
// 1800.
TEST_F(Timers, AutoModeDelayGrowsWithTheText) {
  ArmMessage(3);
  Game_TickTimers(15, 1799);
  EXPECT_EQ(g_MsgWaitClick, 1u);
  Game_TickTimers(15, 1800);
  EXPECT_EQ(g_MsgWaitClick, 0u);
  EXPECT_EQ(g_MsgShown, 0u);
}

TEST_F(Timers, AutoLevelZeroNeverAdvancesEvenForLongTexts) {
  // 0xFFFFFF ms per byte times 300 bytes would wrap in 32 bits to a short delay.
  ArmMessage(0, 300);
  // In 32 bits the product would wrap to 738197204 ms, less than the 2147483647 ms that pass here,
  // and the message would advance.
  Game_TickTimers(15, 1000 + 0x7FFFFFFFu);
  EXPECT_EQ(g_MsgWaitClick, 1u);
}

TEST_F(Timers, AutoSpeedTableCoversEveryConfigLevel) {
  u32 want[] = {0xFFFFFF, 7, 10, 20, 30, 40, 50, 55, 60, 65, 70, 75};
  for (int level = 0; level < 12; ++level) EXPECT_EQ(Game_AutoSpeedFactor(level), want[level]);
  EXPECT_EQ(Game_AutoSpeedFactor(40), 75u);
  EXPECT_EQ(Game_AutoSpeedFactor(-3), 0xFFFFFFu);
}

TEST_F(Timers, ZeroAutoWaitEndsAfterFiveFactors) {
  ArmMessage(3);
  // A wait of 0 takes its length from the auto level: 5 x 20 = 100 ms.
  g_AutoWait = {1, 1000, 0};
  Game_TickTimers(15, 1099);
  EXPECT_EQ(g_AutoWait.active, 1u);
  Game_TickTimers(15, 1100);
  EXPECT_EQ(g_AutoWait.active, 0u);
  EXPECT_EQ(g_MsgWaitClick, 1u);  // the message itself waits on
}

TEST_F(Timers, TimedAutoWait) {
  g_AutoWait = {1, 1000, 250};
  Game_TickTimers(15, 1249);
  EXPECT_EQ(g_AutoWait.active, 1u);
  Game_TickTimers(15, 1250);
  EXPECT_EQ(g_AutoWait.active, 0u);
}

TEST_F(Timers, WaitIconStepsAfterMoreThan100Ms) {
  g_WaitIconLastStep = 1000;
  g_WaitIconFrame = 9;
  Game_TickTimers(15, 1100);
  EXPECT_EQ(g_WaitIconFrame, 9u);
  // The step needs 101 ms, and frame 9 wraps to 0.
  Game_TickTimers(15, 1101);
  EXPECT_EQ(g_WaitIconFrame, 0u);
  EXPECT_EQ(g_WaitIconLastStep, 1101u);
}

TEST_F(Timers, KeyRepeatRecordsAgeAfter500Ms) {
  g_KeyRepeat[0] = {1, 1000};
  Game_TickTimers(15, 1500);
  EXPECT_EQ(g_KeyRepeat[0].held, 1u);
  Game_TickTimers(15, 1501);
  EXPECT_EQ(g_KeyRepeat[0].held, 0u);
  EXPECT_EQ(g_KeyRepeat[0].pressTime, 1501u);
}

TEST_F(Timers, PlayTimeCountsElapsed) {
  Game_TickTimers(40, 100);
  // The sum is of elapsed times, 40 + 15, not of clock values.
  Game_TickTimers(15, 115);
  EXPECT_EQ(g_PlayTimeTotal, 55u);
  EXPECT_EQ(g_PlayTimeGame, 55u);
}

}  // namespace
