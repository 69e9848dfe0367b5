/*
 * Runs the engine headless through App_Main and checks when frames run and how timers and play
 * time behave around pauses. A looping one-command script carries a probe that records the time of
 * each frame and yields, while a hook after each pass of the loop injects window messages and
 * finally quits. The fixture tests put their actions in g_DuringFrame, counted in frames, or
 * g_AfterPass, counted in passes; the two counts part as soon as frames stop. The last tests start
 * the engine with something missing, or call the pause functions directly.
 */
#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/settings.h"
#include "app/window.h"
#include "app/winmain.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "test_support.h"
#include "text/message_state.h"
#include "ui/ui_services.h"

namespace {

// Each frame the script runs one probe command that records the frame and yields.
struct Probe {
  u32 now;
  u32 playTime;
};
std::vector<Probe> g_Probes;
// Receives the number of probes so far, this one included, so 2 means the second frame that ran
// the script.
std::function<void(u32 frame)> g_DuringFrame;
// Passes go on while the window is inactive and no frame runs, so messages that end a pause have
// to be sent from here.
std::function<void(u32 passes)> g_AfterPass;
u32 g_StopAfter = 0;

// Stands in for OP_NOP. The probe is stored before g_DuringFrame is called, so inside that
// callback g_Probes.back() is the current frame. Scr_Advance steps on to the jump, and the yield
// ends the script's turn, which keeps it to one probe a frame.
ScrResult ProbeCommand(const ScrCommand& c) {
  g_Probes.push_back({c.now, g_PlayTimeTotal});
  if (g_DuringFrame) g_DuringFrame((u32)g_Probes.size());
  Scr_Advance(c);
  return SCR_YIELD;
}

// The test's own callback goes first, so it still sees the pass on which the loop is told to quit.
void PassHook(u32 passes) {
  if (g_AfterPass) g_AfterPass(passes);
  if (passes == g_StopAfter) Ui_Quit(g_MainWindow);
}

class FrameLoop : public ::testing::Test {
 protected:
  // Also called by hand in the tests that loop over cases, so it has to drop the probes and
  // callbacks of the case before.
  void SetUp() override {
    Test_ResetEngine();
    g_Probes.clear();
    g_DuringFrame = nullptr;
    g_AfterPass = nullptr;
    // probe, then jump back to it: one probe per frame
    Bytes b;
    b.u8_(OP_NOP).u8_(0).u8_(0).Jump(0);
    dir.WriteScript("start", prefix.b.empty() ? b.b : prefix.b);
  }
  int Run(u32 frames, u32 startTime = 5000) {
    Scr_RegisterAllCommands();
    // The regular handler is kept and put back after the run, so later tests in this process find
    // the real OP_NOP again.
    const ScrCommandFn nop = Scr_CommandHandler(OP_NOP);
    Scr_RegisterCommand(OP_NOP, ProbeCommand);
    g_StopAfter = frames;
    g_AppPassHook = PassHook;
    PlatHeadless_SetTime(startTime);
    Test_AddSystemImages(dir.path());
    Test_InstallGame(dir.path());
    char a0[] = "engine";
    char* argv[] = {a0};
    int code = App_Main(1, argv, PLAT_BACKEND_HEADLESS);
    Scr_RegisterCommand(OP_NOP, nop);
    return code;
  }
  void Focus(u32 wParam) {
    PlatMsg m;
    m.kind = PMSG_ACTIVATE;
    m.wParam = wParam;
    PlatHeadless_InjectEvent(m);
  }
  Bytes prefix;
  TempGameDir dir;
};

TEST_F(FrameLoop, FramesStartEvery15MsAcrossTheClockWrap) {
  // The 32-bit clock returns to 0 after 101 ms, while 20 frames 15 ms apart span 285 ms. Unsigned
  // subtraction still gives 15 for the pair of frames on either side of the wrap.
  EXPECT_EQ(Run(20, 0xFFFFFFFFu - 100), 0);
  ASSERT_EQ(g_Probes.size(), 20u);
  for (size_t i = 1; i < g_Probes.size(); ++i) {
    EXPECT_EQ(g_Probes[i].now - g_Probes[i - 1].now, 15u) << i;
    EXPECT_EQ(g_Probes[i].playTime - g_Probes[i - 1].playTime, 15u) << i;
  }
  EXPECT_LT(g_Probes[0].playTime, 15u);  // the first frame's elapsed is close to 0
}

TEST_F(FrameLoop, LongFrameIsFollowedAtOnce) {
  g_DuringFrame = [](u32 frame) {
    // Makes the third frame last 40 ms, well over its 15 ms, so the fourth has to start without
    // any wait.
    if (frame == 3) PlatHeadless_AdvanceTime(40);
  };
  Run(6);
  ASSERT_EQ(g_Probes.size(), 6u);
  EXPECT_EQ(g_Probes[3].now - g_Probes[2].now, 40u);
  EXPECT_EQ(g_Probes[3].playTime - g_Probes[2].playTime, 40u);
  // The late frame becomes the new base for the 15 ms step. On a fixed grid from the first frame,
  // frame 4 would start at 70 and frame 5 at 75, a gap of 5 instead.
  EXPECT_EQ(g_Probes[4].now - g_Probes[3].now, 15u);
}

TEST_F(FrameLoop, DeactivationShiftsRunningTimerByThePause) {
  u32 endBefore = 0;
  g_DuringFrame = [&](u32 frame) {
    if (frame == 2) {
      // The end lies a minute ahead, beyond the pause, so the timer is still running when focus
      // returns.
      g_ScriptTimer = {0, 1, 0, 0, g_Probes.back().now + 60000};
      endBefore = g_ScriptTimer.endTime;
    }
  };
  // focus lost after pass 3, regained 10 s later
  u32 lostAt = 0, gainedAt = 0;
  g_AfterPass = [&](u32 passes) {
    if (passes == 3) {
      Focus(PLAT_WA_INACTIVE);
      lostAt = Plat_TimeMs();
    }
    // Waits by the clock rather than by passes; the 700 passes of the run leave room for these 10
    // seconds.
    if (lostAt && !gainedAt && Plat_TimeMs() - lostAt >= 10000) {
      Focus(PLAT_WA_ACTIVE);
      gainedAt = Plat_TimeMs();
    }
  };
  Run(700);
  ASSERT_NE(gainedAt, 0u);
  EXPECT_EQ(g_ScriptTimer.endTime - endBefore, gainedAt - lostAt);
  EXPECT_GE(gainedAt - lostAt, 10000u);
  // no frame ran while inactive
  for (size_t i = 1; i < g_Probes.size(); ++i)
    if (g_Probes[i].now - g_Probes[i - 1].now > 15) {
      EXPECT_GE(g_Probes[i].now - g_Probes[i - 1].now, 10000u);
      // Across the pause the clock jumps by ten seconds or more, but play time grows by one
      // ordinary frame.
      EXPECT_EQ(g_Probes[i].playTime - g_Probes[i - 1].playTime, 15u);  // play time is not counted
    }
}

TEST_F(FrameLoop, ActivationsThatEndNoPauseShiftOnceWhenFramesRestart) {
  // A minimised window shown again, and a click on the title bar, end no pause themselves:
  // the first frame that runs again shifts the timers by the whole time without frames.
  struct Case {
    const char* what;
    // Laid out as in WM_ACTIVATE: the low word holds the activation state, the high word is
    // non-zero while the window is minimised.
    u32 lost, regained;
    bool titleBar;
  } cases[] = {
      {"minimised", PLAT_WA_INACTIVE | (1u << 16), PLAT_WA_ACTIVE | (1u << 16), false},
      {"title bar", PLAT_WA_INACTIVE, PLAT_WA_CLICKACTIVE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    u32 endBefore = 0;
    g_DuringFrame = [&](u32 frame) {
      if (frame == 2) {
        g_ScriptTimer = {0, 1, 0, 0, g_Probes.back().now + 600000};
        endBefore = g_ScriptTimer.endTime;
      }
    };
    g_AfterPass = [&](u32 passes) {
      if (passes == 3) Focus(c.lost);
      if (passes == 300) {
        // A point left of and above the client area, so the activating click does not land inside
        // the picture.
        if (c.titleBar) Plat_SetCursorPos(-20, -20);
        Focus(c.regained);
      }
      // Frames are running again by now. If this activation counted the pause a second time, the
      // timer would move by more than the one gap measured below.
      if (passes == 400) Focus(PLAT_WA_ACTIVE);  // a later plain activation counts nothing more
    };
    Run(500);
    u32 gap = 0;
    for (size_t i = 1; i < g_Probes.size(); ++i)
      if (g_Probes[i].now - g_Probes[i - 1].now > 15) gap = g_Probes[i].now - g_Probes[i - 1].now;
    // From pass 3 to pass 300 are 297 passes, or 4455 ms at 15 ms each.
    ASSERT_GE(gap, 4000u);
    EXPECT_EQ(g_ScriptTimer.endTime - endBefore, gap);
  }
}

TEST_F(FrameLoop, BackgroundPlayKeepsFramesRunningInSkipOrAutoMode) {
  // With the setting on and skip or auto mode running, an inactive window keeps its
  // frames; without either mode, or with the setting off, the frames stop.
  struct Case {
    const char* what;
    u32 deactivePlay;
    bool skip, autoMode;
    bool runs;
  } cases[] = {
      {"skip", 1, true, false, true},
      {"auto", 1, false, true, true},
      {"neither", 1, false, false, false},
      {"setting off", 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_DuringFrame = [&](u32 frame) {
      if (frame == 2) {
        // Set from within a frame, because start-up reads the settings from the registry and would
        // replace values set before Run.
        g_Settings.DeactivePlay = c.deactivePlay;
        g_SkipMode = c.skip ? 1 : 0;
        g_AutoMode.on = c.autoMode ? 1 : 0;
      }
    };
    u32 lostAt = 0;
    g_AfterPass = [&](u32 passes) {
      if (passes == 3) {
        Focus(PLAT_WA_INACTIVE);
        lostAt = Plat_TimeMs();
      }
    };
    Run(100);
    ASSERT_NE(lostAt, 0u);
    size_t after = 0;
    // Each comparison adds 0 or 1, which counts the frames that started after focus was lost.
    for (const Probe& p : g_Probes) after += p.now > lostAt;
    if (c.runs) {
      // Focus goes after pass 3 of 100 and does not come back, so some 97 frames are still due
      // when background play works.
      EXPECT_GE(after, 90u);
      EXPECT_EQ(g_RunInBackground, 1u);
    } else {
      EXPECT_EQ(after, 0u);
    }
  }
}

TEST_F(FrameLoop, ModalLoopPausesAndShiftsOnce) {
  u32 endBefore = 0;
  g_DuringFrame = [&](u32 frame) {
    if (frame == 2) {
      g_ScriptTimer = {0, 1, 0, 0, g_Probes.back().now + 600000};
      endBefore = g_ScriptTimer.endTime;
    }
  };
  u32 enteredAt = 0, leftAt = 0;
  g_AfterPass = [&](u32 passes) {
    PlatMsg m;
    if (passes == 3) {
      // Sent while the user drags or resizes the window; the time until the matching exit message
      // counts as one pause.
      m.kind = PMSG_ENTERSIZEMOVE;
      PlatHeadless_InjectEvent(m);
      enteredAt = Plat_TimeMs();
    }
    if (passes == 100) {
      m.kind = PMSG_EXITSIZEMOVE;
      PlatHeadless_InjectEvent(m);
      leftAt = Plat_TimeMs();
    }
    if (passes == 110) Focus(PLAT_WA_ACTIVE);  // no pause left to count again
  };
  Run(150);
  EXPECT_EQ(g_ScriptTimer.endTime - endBefore, leftAt - enteredAt);
}

TEST_F(FrameLoop, CloseRequestEndsTheLoop) {
  g_AfterPass = [](u32 passes) {
    if (passes == 5) {
      PlatMsg m;
      m.kind = PMSG_CLOSE;
      PlatHeadless_InjectEvent(m);
    }
  };
  Run(1000);
  // The request goes in after pass 5 and is handled before a sixth frame can start, far short of
  // the 1000 passes allowed.
  EXPECT_EQ(g_Probes.size(), 5u);
  EXPECT_EQ(g_StopFrames, 1u);
}

}  // namespace

namespace {

TEST(StartUp, MissingSettingsKeyEndsWithTheRegistryError) {
  Test_ResetEngine();
  TempGameDir dir;
  dir.WriteScript("start", {0xFF});
  // An empty registry: no key for the game.
  std::string keyPath = Cfg_BuildKeyPath(CFG_KEY_NAME);
  PlatRegKey key = 0;
  if (Plat_RegOpenKey(keyPath.c_str(), &key) == 1) {
    // Values left by earlier tests are removed before the registry is pointed at a file that does
    // not exist in the new folder.
    Cfg_DeleteValues(key);
    Cfg_CloseKey(&key);
  }
  Plat_RegSetFilePath(dir.path() + "/empty.reg");
  char a0[] = "engine";
  char* argv[] = {a0};
  EXPECT_EQ(App_Main(1, argv, PLAT_BACKEND_HEADLESS), APP_EXIT_FAILED);
  EXPECT_EQ(Test_Boxes(), std::vector<std::string>{"ほろもにかぬて: レジストリエラーです"});
  Plat_RegSetFilePath("");
}

// Images and settings are in place and only the start script is absent, so start-up gets past the
// registry check and fails with a different message.
TEST(StartUp, MissingStartScriptEndsWithTheInitialisationError) {
  Test_ResetEngine();
  TempGameDir dir;
  Test_AddSystemImages(dir.path());
  Test_InstallGame(dir.path());
  char a0[] = "engine";
  char* argv[] = {a0};
  EXPECT_EQ(App_Main(1, argv, PLAT_BACKEND_HEADLESS), APP_EXIT_FAILED);
  EXPECT_EQ(Test_Boxes(), std::vector<std::string>{"ほろもにかぬて: アプリケーション初期化エラーです"});
}

}  // namespace

namespace {

TEST(PauseRecords, AScreenHoldingTheClockMakesTheWindowPauseCountOnce) {
  Test_ResetEngine();
  g_ScriptTimer = {0, 1, 0, 0, 100000};
  // While a screen holds the clock, the window's pause from 1000 to 5000 must leave the timer
  // alone. Once the hold is gone, the same pause moves the end by 4000, from 100000 to 104000.
  g_ClockPaused = 1;
  App_BeginPause(1000);
  App_EndPause(5000);
  EXPECT_EQ(g_ScriptTimer.endTime, 100000u);
  g_ClockPaused = 0;
  App_BeginPause(1000);
  App_EndPause(5000);
  EXPECT_EQ(g_ScriptTimer.endTime, 104000u);
}

}  // namespace
