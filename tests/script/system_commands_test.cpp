// The system commands run through the script machine: each command's operands and the
// variable or state it sets, the refused operands, the quit paths, the automatic wait and
// the quick save's report.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/sys.h"
#include "app/window.h"
#include "game_settings.h"
#include "gfx/gfx_test_display.h"
#include "gfx/motion_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/save_slots.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"
#include "ui/yes_no.h"

namespace {

// Assembles one command at a time into a script file, loads it, runs the machine for one frame and
// then reads the variables, globals and read pointer it left. A marker variable set behind the
// command separates commands that let the script go on from those that hold it. Timed waits are
// ended by ticking the game timers with chosen times, and transitions by clearing their active
// flag. Settings, unlock flags, transition, quit and auto state are shared globals, so the fixture
// sets them before each test and tests undo what they change midway.
class SystemCommands : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    Scr_RegisterAllCommands();
    saved_ = g_Settings;
    Scr_ResetSystemStatus();
    std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
    g_Transition = {};
    // The reset above zeroes the page fields as well, so the two pages have to be assigned after
    // it.
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    g_QuitConfirmed = 0;
    g_AutoWait = {};
    g_AutoMode = {};
  }
  // The dialog and the script are put away first and the base fixture goes last, because it was
  // set up first.
  void TearDown() override {
    YesNo_ResetState();
    Scr_UnloadScript();
    g_Settings = saved_;
    Scr_ResetSystemStatus();
    g_QuitConfirmed = 0;
    std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
    g_LayerMotionGroup = g_LayerZoomGroup = {};
    UiDispatchTest::TearDown();
  }

  // Runs the command, then sets variable 10 and waits: variable 10 tells whether the
  // script went on after the command; the result is where the read pointer stands.
  u32 Run(const Bytes& command) {
    // A copy, so that the caller's command keeps its own length, which the table test compares
    // with the read pointer.
    Bytes body = command;
    body.Var(1, 10, 1).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
    sound_->dir.WriteScript("start", body.b);
    EXPECT_EQ(Scr_LoadScript("start"), 1);
    // Cleared after loading and before running: a 1 left by an earlier run in the same test would
    // otherwise pass for this script going on.
    Scr_SetVar(10, 0);
    Scr_Run(Plat_TimeMs(), 0);
    return Scr_ReadOffset();
  }
  static bool WentOn() { return Scr_GetVar(10) == 1; }

  static void WriteDialogPictures() {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    UiTestAddDialogPictures(&files);
    Test_WriteArchive("CHIP+.ARC", files);
  }

  // The settings as they were before the test; tests write to g_Settings freely and TearDown puts
  // this copy back.
  GameSettings saved_;
};

// Operands in, a variable or a state block out; every one of these continues.
TEST_F(SystemCommands, StatusAndStateCommandsAsATable) {
  // One row of the table. The before step runs just ahead of the script and prepares globals or
  // stale variables; the check step runs after it and also resets globals that would leak into
  // later rows.
  struct Case {
    const char* what;
    Bytes command;
    std::function<void()> before;
    std::function<void()> check;
  };
  auto var = [](int i) { return (int)Scr_GetVar(i); };
  const std::vector<Case> cases = {
      {"save forbidden 1", Bytes().u8_(OP_SET_SAVE_FORBIDDEN).u8_(1).u8_(0), [] {},
       [] { EXPECT_EQ(g_SaveForbidden, 1u); }},
      {"save forbidden 0", Bytes().u8_(OP_SET_SAVE_FORBIDDEN).u8_(0).u8_(0), [] { g_SaveForbidden = 1; },
       [] { EXPECT_EQ(g_SaveForbidden, 0u); }},
      {"status", Bytes().u8_(OP_GET_STATUS).u8_(0).u8_(0),
       [] {
         // Wider than a script variable can show: 0x12345 keeps its low 16 bits and reads back as
         // 0x2345.
         g_Settings.SysVoice = 0x12345;
         g_SkipHeld = 1;
         // A stale value, so that the 0 expected below must have been written by the command.
         Scr_SetVar(VAR_SYS_SOUND_PLAYING, 7);
       },
       [&] {
         EXPECT_EQ(var(VAR_SYS_VOICE), 0x2345) << "the low 16 bits";
         EXPECT_EQ(var(VAR_SKIPPING), 1);
         EXPECT_EQ(var(VAR_SYS_SOUND_PLAYING), 0) << "slot 18 is silent";
         EXPECT_EQ(var(VAR_FROM_PATCH), 0);
         g_SkipHeld = 0;
       }},
      {"skipping: read-skip", Bytes().u8_(OP_GET_SKIPPING).u16_(150).u8_(0), [] { g_ReadSkip = 1; },
       [&] {
         EXPECT_EQ(var(150), 1);
         g_ReadSkip = 0;
       }},
      {"skipping: none", Bytes().u8_(OP_GET_SKIPPING).u16_(150).u8_(0), [] { Scr_SetVar(150, 9); },
       [&] { EXPECT_EQ(var(150), 0); }},
      {"groups", Bytes().u8_(OP_GET_GROUPS_RUNNING).u8_(0).u8_(0).u8_(0),
       [] {
         g_LayerMotionGroup.running = 1;
         g_LayerMotionGroup.scriptMayContinue = 1;  // the script is not held by it
         g_LayerZoomGroup.running = 0;
       },
       [&] {
         EXPECT_EQ(var(VAR_MOTION_GROUP_RUNNING), 1);
         EXPECT_EQ(var(VAR_ZOOM_GROUP_RUNNING), 0);
         g_LayerMotionGroup = {};
       }},
      {"save presence", Bytes().u8_(OP_GET_SAVE_PRESENCE).u8_(0),
       [] {
         g_SaveScreen.anySaveExists = 1;
         g_SaveScreen.quickSaveExists = 0;
       },
       [&] {
         EXPECT_EQ(var(VAR_SAVE_EXISTS), 1);
         EXPECT_EQ(var(VAR_QUICK_SAVE_EXISTS), 0);
       }},
      {"scene", Bytes().u8_(OP_SET_SCENE).u16_(0xBEEF).u8_(0), [] {}, [] { EXPECT_EQ(g_SceneNumber, 0xBEEFu); }},
      {"nop", Bytes().u8_(OP_NOP).u8_(0).u8_(0), [] {}, [] {}},
      {"reserved 8E", Bytes().u8_(OP_RESERVED_8E).u8_(0), [] {}, [] {}},
      {"view mode 7", Bytes().u8_(OP_SET_VIEW_MODE).u8_(7).u8_(0), [] {}, [] { EXPECT_EQ(g_ViewMode, 1u); }},
      {"view mode 0", Bytes().u8_(OP_SET_VIEW_MODE).u8_(0).u8_(0), [] { g_ViewMode = 1; },
       [] { EXPECT_EQ(g_ViewMode, 0u); }},
      {"unlock 0", Bytes().u8_(OP_UNLOCK).u16_(0).u8_(0), [] {}, [] { EXPECT_EQ(g_UnlockFlags[0], 1); }},
      {"unlock 256", Bytes().u8_(OP_UNLOCK).u16_(256).u8_(0), [] {}, [] { EXPECT_EQ(g_UnlockFlags[256], 1); }},
      {"unlock 257 refused", Bytes().u8_(OP_UNLOCK).u16_(257).u8_(0), [] {},
       [] {
         // An index past the last flag, 256, must leave the whole table untouched, not merely
         // avoid its own entry.
         for (u8 f : g_UnlockFlags) EXPECT_EQ(f, 0);
       }},
      {"unlock -1 refused", Bytes().u8_(OP_UNLOCK).u16_(0xFFFF).u8_(0), [] {},
       [] {
         // 0xFFFF is -1 as a signed 16-bit operand, so this covers the lower bound as the row
         // before covers the upper one.
         for (u8 f : g_UnlockFlags) EXPECT_EQ(f, 0);
       }},
      {"redraw", Bytes().u8_(OP_MSG_REDRAW).u8_(0), [] { g_MsgShown = 1; },
       [] {
         EXPECT_EQ(g_MsgSceneChanged, 1u);
         g_MsgShown = 0;
       }},
      {"redraw with a string", Bytes().u8_(OP_MSG_REDRAW_S).str("unused"), [] { g_MsgShown = 1; },
       [] {
         EXPECT_EQ(g_MsgSceneChanged, 1u);
         g_MsgShown = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Flags set by one row would break the refused rows, which expect the whole table to be zero.
    std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
    g_MsgSceneChanged = 0;
    c.before();
    const u32 at = Run(c.command);
    EXPECT_TRUE(WentOn()) << "continues";
    // The pointer has also passed the marker commands, hence at least and not equal. A smaller
    // value would mean that operands were left unread.
    EXPECT_GE(at, c.command.size());
    c.check();
  }
}

TEST_F(SystemCommands, EndGameAsksOrClosesOnceNoTransitionRuns) {
  GfxTestDisplay display(kAllDepths[0]);
  ASSERT_TRUE(display.ok());
  for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
  WriteDialogPictures();
  g_Settings.Dialog = 1;  // questions are asked, not answered yes at once
  // Variable 992 set: the quit question, the script past the command and held.
  Scr_SetVar(VAR_QUIT_ASKS, 1);
  // Run appends the marker behind the command, so a script that is held leaves variable 10 at 0.
  Run(Bytes().u8_(OP_END_GAME));
  EXPECT_FALSE(WentOn());
  EXPECT_EQ(g_YesNo.open, 1u);
  EXPECT_EQ(g_PendingQuit, 1u) << "the quit question";
  EXPECT_EQ(g_YesNo.answer, 1) << "keys: the cursor starts on no";
  // The opcode is a single byte without operands, so offset 1 means the command is done and will
  // not ask again when the script resumes.
  EXPECT_EQ(Scr_ReadOffset(), 1u);
  EXPECT_EQ(g_QuitConfirmed, 0u);
  YesNo_ResetState();

  // Variable 992 clear during a transition: the command waits in place, then closes.
  Scr_SetVar(VAR_QUIT_ASKS, 0);
  // Written and loaded by hand because Run would reload the script on each call, and the point
  // here is that the same command is met again frame after frame.
  sound_->dir.WriteScript("start", Bytes().u8_(OP_END_GAME).End().b);
  ASSERT_EQ(Scr_LoadScript("start"), 1);
  Trans_Start(25, 500);
  // Several frames, since one could not tell a command that is retried from one that merely has
  // not finished yet.
  for (int frame = 0; frame < 3; ++frame) {
    Scr_Run(Plat_TimeMs(), 0);
    EXPECT_EQ(g_QuitConfirmed, 0u);
    EXPECT_EQ(Scr_ReadOffset(), 0u);
  }
  // The transition is ended by hand instead of letting its 500 ms pass.
  g_Transition.active = 0;
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_EQ(g_QuitConfirmed, 1u) << "closed once the transition ended";
  EXPECT_EQ(Scr_ReadOffset(), 0u) << "runs again until the window has gone";
  // Cleared so that the next part starts without the confirmation this one produced.
  g_QuitConfirmed = 0;

  // The question of its own, with the mouse: nothing highlighted.
  g_MouseMode = 1;
  // The mouse mode has to be set before the command runs, because the starting answer is chosen as
  // the question opens: -1 here, against 1 with keys above.
  Run(Bytes().u8_(OP_ASK_QUIT).u8_(0));
  EXPECT_FALSE(WentOn());
  EXPECT_EQ(g_YesNo.open, 1u);
  EXPECT_EQ(g_PendingQuit, 1u) << "the quit question";
  EXPECT_EQ(g_YesNo.answer, -1);
  g_MouseMode = 0;
}

TEST_F(SystemCommands, AutoWaitTimesSkipsAndTreatsNegativeAsNone) {
  // 0 ms in auto mode at level 3 (20 ms a byte): the auto delay of 5 bytes, 100 ms.
  g_Settings.AutoMsg = 3;
  g_AutoMode.on = 1;
  // With variable 996 set the message window is left alone, so this part is about the delay and
  // nothing else.
  Scr_SetVar(VAR_KEEP_WINDOW, 1);
  // The ticks below count from this reading, so they rely on the command starting its wait in the
  // same millisecond.
  const u32 start = Plat_TimeMs();
  Run(Bytes().u8_(OP_AUTO_WAIT).u16_(0).u8_(0));
  EXPECT_FALSE(WentOn());
  ASSERT_EQ(g_AutoWait.active, 1u);
  // 5 bytes at 20 ms each make 100 ms: at 99 the wait must still be on, and at 100 it must be
  // over.
  Game_TickTimers(15, start + 99);
  EXPECT_EQ(g_AutoWait.active, 1u);
  Game_TickTimers(15, start + 100);
  EXPECT_EQ(g_AutoWait.active, 0u) << "ended after 100 ms";
  g_AutoMode = {};

  // 500 ms: timed by the duration; the window closes first when 996 is clear.
  Scr_SetVar(VAR_KEEP_WINDOW, 0);
  g_MsgWindowShown = 1;
  Run(Bytes().u8_(OP_AUTO_WAIT).u16_(500).u8_(0));
  EXPECT_EQ(g_MsgWindowShown, 0u);
  EXPECT_EQ(g_AutoWait.duration, 500u);
  // Taken from the wait itself, so the two ticks hit the last waiting millisecond and the first
  // one after it exactly.
  const u32 t = g_AutoWait.startTime;
  Game_TickTimers(15, t + 499);
  EXPECT_EQ(g_AutoWait.active, 1u);
  Game_TickTimers(15, t + 500);
  EXPECT_EQ(g_AutoWait.active, 0u);

  // Skipping, or a negative time: no wait at all.
  g_SkipMode = 1;
  Run(Bytes().u8_(OP_AUTO_WAIT).u16_(500).u8_(0));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_AutoWait.active, 0u);
  // Skipping alone would cancel the wait, so it must be off for the negative time to be tested on
  // its own.
  g_SkipMode = 0;
  // The operand is stored as 65236. Read as unsigned it would hold the script for over a minute;
  // read as signed it is -300 and counts as 0.
  Run(Bytes().u8_(OP_AUTO_WAIT).u16_((u16)-300).u8_(0));
  EXPECT_TRUE(WentOn()) << "a negative time waits 0";
  EXPECT_EQ(g_AutoWait.active, 0u);
}

TEST_F(SystemCommands, QuickSaveDoesNothingWhenForbiddenAndReportsAFailure) {
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/saves", sound_->dir.path().c_str());
  std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
  // The folder has to exist before the second save below, which is expected to succeed.
  Plat_MakeDirectory(g_SaveFolder);
  // With saving forbidden the command is passed over: the script continues and the newest quick
  // slot stays below the first valid one.
  g_SaveForbidden = 1;
  Run(Bytes().u8_(OP_QUICK_SAVE).u8_(0));
  EXPECT_TRUE(WentOn());
  EXPECT_LT(Save_NewestQuickSlot(), QUICK_SAVE_FIRST_SLOT) << "nothing written";
  g_SaveForbidden = 0;
  Run(Bytes().u8_(OP_QUICK_SAVE).u8_(0));
  EXPECT_GE(Save_NewestQuickSlot(), QUICK_SAVE_FIRST_SLOT);
  // A folder that cannot be written: the script goes on and the failure is said.
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/missing/deeper", sound_->dir.path().c_str());
  // Capturing starts after the successful save, so the text can come from the failing one alone.
  testing::internal::CaptureStderr();
  Run(Bytes().u8_(OP_QUICK_SAVE).u8_(0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(WentOn());
  EXPECT_NE(err.find("the quick save could not be written"), std::string::npos) << err;
  // The path was built from this test's own temporary directory, so it is not left behind in the
  // global.
  g_SaveFolder[0] = 0;
}

}  // namespace
