/*
 * Feeds clicks, pointer moves and wheel turns straight into the Ui_On... handlers and checks the
 * message, skip and transition globals they change. The fixture snapshots the settings after the
 * base set-up and puts them back before the base tear-down. Each table row starts from a freshly
 * shown waiting message, alters a few globals, sends one input, runs one frame to collect the
 * sounds, and only then checks the result.
 */
#include "ui/mouse_dispatch.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/settings.h"
#include "gfx/transition.h"
#include "standin_doubles.h"
#include "text/message_state.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"

namespace {

using Sounds = std::vector<std::string>;
using CallList = std::vector<std::string>;

class MouseDispatch : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    // Taken after the base set-up, so this copy is also the baseline that the table loop restores
    // before each row.
    saved_ = g_Settings;
    g_MouseMode = 1;
    g_HoveredMsgButton = 0;
    g_Transition = {};
  }
  void TearDown() override {
    g_Settings = saved_;
    g_HoveredMsgButton = 0;
    g_Transition = {};
    UiDispatchTest::TearDown();
  }
  GameSettings saved_;
};

// The reading state's answers to the left button, the right button and the wheel.
TEST_F(MouseDispatch, ReadingStateClicksAndWheel) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::function<void()> input;
    // Compared exactly with what the frame reports, so an empty list asserts that the input makes
    // no sound.
    Sounds sounds;
    std::function<void()> check;
  };
  auto left = [] { Ui_OnLeftClick(1, 640, 300); };
  auto right = [] { Ui_OnRightClick(1); };
  const Case cases[] = {
      {"a click ends a waiting message", [] {}, left, {}, [] { EXPECT_EQ(g_MsgShown, 0u); }},
      {"a click finishes a reveal first",
       [] {
         g_MsgRevealDone = 0;
         g_MsgWindowMode = 0;
       },
       left, {},
       [] {
         EXPECT_EQ(g_MsgShown, 1u);
         EXPECT_EQ(g_MsgFinishReveal, 1u);
       }},
      {"a click cuts a transition",
       [] {
         // With a transition active the click is used up on it: the type drops from 9 to 0 and the
         // message stays shown, so one click never does both.
         g_Transition.active = 1;
         g_Transition.type = 9;
       },
       left, {},
       [] {
         EXPECT_EQ(g_Transition.type, 0u);
         EXPECT_EQ(g_MsgShown, 1u);
       }},
      {"a click while skipping only stops it",
       [] { g_SkipMode = 1; }, left, {},
       [] {
         EXPECT_EQ(g_SkipMode, 0u);
         EXPECT_EQ(g_SkipCancelled, 1u);
         EXPECT_EQ(g_MsgShown, 1u);
       }},
      {"a click shows a hidden window", [] { g_MsgHiddenByUser = 1; }, left, {"cancel"},
       [] {
         EXPECT_EQ(g_MsgHiddenByUser, 0u);
         EXPECT_EQ(g_MsgShown, 1u);
       }},
      {"window button 10 hides it",
       [] { g_HoveredMsgButton = 10; }, left, {"cancel"}, [] { EXPECT_EQ(g_MsgHiddenByUser, 1u); }},
      {"outside the window (-1) is no button: the click advances",
       [] { g_HoveredMsgButton = -1; }, left, {}, [] { EXPECT_EQ(g_MsgShown, 0u); }},
      {"right button, mode 0: hides", [] { g_Settings.RButtonMode = 0; }, right, {"cancel"},
       [] { EXPECT_EQ(g_MsgHiddenByUser, 1u); }},
      {"right button shows a hidden window first",
       [] {
         // Mode 1 alone would open the backlog with "decide", as the next row shows. Expecting
         // "cancel" here proves that the hidden window is dealt with before the mode is looked at.
         g_Settings.RButtonMode = 1;
         g_MsgHiddenByUser = 1;
       },
       right, {"cancel"}, [] { EXPECT_EQ(g_MsgHiddenByUser, 0u); }},
      {"right button, mode 1: the backlog", [] { g_Settings.RButtonMode = 1; }, right, {"decide"},
       [] {
         const auto& calls = g_StandInRecord.calls;
         // Searches the record instead of comparing it whole, so other recorded calls do not fail
         // the row.
         EXPECT_NE(std::find(calls.begin(), calls.end(), "Backlog_OpenIfAny"), calls.end());
       }},
      {"wheel down advances", [] {}, [] { Ui_OnMouseMove(640, 300, -120); }, {},
       [] { EXPECT_EQ(g_MsgShown, 0u); }},
      {"wheel down finishes a reveal also in window mode 2",
       [] {
         g_MsgRevealDone = 0;
         g_MsgWindowMode = 2;
       },
       [] { Ui_OnMouseMove(640, 300, -120); }, {}, [] { EXPECT_EQ(g_MsgFinishReveal, 1u); }},
      {"wheel up opens the backlog", [] {}, [] { Ui_OnMouseMove(640, 300, 120); }, {},
       [] {
         const auto& calls = g_StandInRecord.calls;
         EXPECT_NE(std::find(calls.begin(), calls.end(), "Backlog_OpenIfAny"), calls.end());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text_ClearMessageState();
    g_Transition = {};
    g_Settings = saved_;
    g_HoveredMsgButton = 0;
    Calls();
    // Must come before the row's own setUp, which overrides parts of the waiting state such as
    // g_MsgRevealDone.
    ShowWaitingMessage();
    c.setUp();
    c.input();
    EXPECT_EQ(Frame(0), c.sounds);
    c.check();
    Calls();
  }
}

// A move over an open screen clears the window button hover, so no button stays lit.
TEST_F(MouseDispatch, AMoveOverAScreenClearsTheButtonHover) {
  ShowWaitingMessage();
  g_HoveredMsgButton = 4;
  g_SaveScreen.open = 1;
  Ui_OnMouseMove(10, 10, 0);
  EXPECT_EQ(g_HoveredMsgButton, 0);
  // The fixture's own SetUp and TearDown do not touch this flag, so the test closes the screen
  // itself.
  g_SaveScreen.open = 0;
}

}  // namespace
