// The message-window buttons driven by the pointer of the headless back-end: what each
// click does, the states the per-frame rule and the refresh give, the cross-fades over
// 150 ms with their reversal, the move sound, the lit quick-save button, and the buttons
// drawn on the screen over an open window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "app/sys.h"
#include "audio/sound_device.h"
#include "audio/system_sound.h"
#include "data/arc_writer.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/save_slots.h"
#include "script/timers.h"
#include "script/vars.h"
#include "standin_doubles.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_fixture.h"
#include "text/msg_window.h"
#include "ui/mouse_dispatch.h"
#include "ui/msg_buttons_state.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"
#include "ui/yes_no.h"

namespace {

using Sounds = std::vector<std::string>;
constexpr i32 kWinX = 100, kWinY = 500;

// Screen point inside button id (1..10) of the fixture style.
i32 ButtonCentreX(int id) { return kWinX + (i32)msgtest::ButtonX(id - 1) + (i32)msgtest::kButtonW / 2; }
i32 ButtonCentreY() { return kWinY + (i32)msgtest::kButtonY + (i32)msgtest::kButtonH / 2; }

class MsgButtons : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    saved_ = g_Settings;
    g_Settings.MsgPos = CfgPoint{kWinX, kWinY};
    g_Settings.EffectSkip = 0;
    g_Settings.Dialog = 1;
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    g_Transition = {};
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    std::string error;
    ASSERT_TRUE(ArcWriter_WriteFile(Plat_GetWorkingDirectory() + "/CHIP+.ARC", msgtest::StyleFiles(0), &error))
        << error;
    Plat_InvalidateFileCache();
    ASSERT_EQ(Msg_LoadWindowStyle(0), 1);
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", sound_->dir.path().c_str());
    std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
    UiTestRunScript();
    g_SaveScreen = {};
    g_QuickSaveLit = 0;
    g_SaveForbidden = 0;
    g_HoveredMsgButton = 0;
    g_WindowActive = 1;
    g_AutoMode = {};
    g_ScriptTimer = {};
    ShowWaitingMessage();
    g_MsgWindowShown = 1;
    Hilite_RefreshMsgButtonStates();
  }
  void TearDown() override {
    YesNo_ResetState();
    Scr_UnloadScript();
    Msg_FreeWindowStyle();
    g_SaveFolder[0] = 0;
    g_HoveredMsgButton = 0;
    g_QuickSaveLit = 0;
    g_SaveForbidden = 0;
    g_Settings = saved_;
    display_.reset();
    UiDispatchTest::TearDown();
  }
  // One drawn frame of the buttons: the pointer at (x, y), the per-frame rule, one step
  // of the cross-fades; the sounds started.
  Sounds DrawFrame(i32 x, i32 y) {
    PointAt(x, y, false);
    Hilite_UpdateMsgButtons();
    Hilite_AdvanceMsgButtons(1);
    return Frame(0);
  }
  static int State(int id) { return g_MsgButtons[id - 1]->state; }
  static int Level(int id, int state) {
    const HiliteStateEntry& e = g_MsgButtons[id - 1]->entries[state];
    return e.tween.active ? Hilite_EntryLevel(e) : (g_MsgButtons[id - 1]->state == state ? 255 : 0);
  }

  GameSettings saved_;
  std::unique_ptr<GfxTestDisplay> display_;
};

// A click on each button, by the pointer: what it does.
TEST_F(MsgButtons, EachButtonsClick) {
  struct Case {
    int id;
    std::function<void()> setUp;
    Sounds sounds;
    std::function<void()> check;
  };
  const Case cases[] = {
      {1, [] {}, {}, [] { EXPECT_FALSE(Ui_YesNoOpen()) << "no quick save to load"; }},
      {2,
       [] {},
       {"quicksave"},
       [] {
         EXPECT_GE(Save_NewestQuickSlot(), QUICK_SAVE_FIRST_SLOT);
         EXPECT_EQ(g_QuickSaveLit, 1u);  // written while a message is on display
       }},
      {2, [] { g_SaveForbidden = 1; }, {}, [] { EXPECT_LT(Save_NewestQuickSlot(), QUICK_SAVE_FIRST_SLOT); }},
      {3, [] { g_SaveScreen.anySaveExists = 1; }, {"decide"}, [] {}},
      {3, [] {}, {}, [] {}},  // nothing to load
      {4, [] {}, {"decide"}, [] {}},
      {5, [] {}, {"decide"}, [this] { EXPECT_EQ(Calls(), std::vector<std::string>{"Backlog_OpenIfAny"}); }},
      {6,
       [] {},
       {"decide"},
       [] {
         EXPECT_EQ(g_SkipMode, 1u);
         EXPECT_EQ(g_GlyphFinishAll, 1u);
       }},
      {6, [] { g_ChoiceBlock.active = 1; }, {"decide"}, [] { EXPECT_EQ(g_SkipAfterChoice, 1u); }},
      {7, [] {}, {}, [] {}},  // no voice to replay
      {8,
       [] {},
       {"decide"},
       [] {
         EXPECT_EQ(g_AutoMode.on, 1u);
         EXPECT_EQ(g_AutoMode.armed, 1u);
       }},
      {9, [] {}, {"decide"}, [this] { EXPECT_EQ(Calls(), std::vector<std::string>{"ConfigUi_Open(1,0)"}); }},
      {9,
       [] {
         g_ScriptTimer = ScriptTimer{1, 1, 0, Plat_TimeMs(), Plat_TimeMs() + 600000};
       },
       {},
       [this] { EXPECT_TRUE(Calls().empty()); }},
      {10, [] {}, {"cancel"}, [] { EXPECT_EQ(g_MsgHiddenByUser, 1u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A screen that failed to open returns to the scene through a transition: over.
    Ui_ResetServices();
    g_Transition = {};
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    ShowWaitingMessage();
    g_MsgHiddenByUser = g_SkipMode = g_SkipAfterChoice = g_GlyphFinishAll = 0;
    g_AutoMode = {};
    g_ScriptTimer = {};
    g_ChoiceBlock.active = 0;
    c.setUp();
    PointAt(ButtonCentreX(c.id), ButtonCentreY(), false);
    EXPECT_EQ(g_HoveredMsgButton, c.id);
    Calls();
    Frame(0);
    PointAt(ButtonCentreX(c.id), ButtonCentreY(), true);
    Sounds heard;
    for (const std::string& s : Frame(0))
      if (s != "move") heard.push_back(s);  // the pointer's own hover sound
    EXPECT_EQ(heard, c.sounds);
    c.check();
    // Done with: the question, the saves and the flags of this case.
    YesNo_ResetState();
    g_SaveForbidden = 0;
    g_QuickSaveLit = 0;
    g_ChoiceBlock.active = 0;
    g_SaveScreen.anySaveExists = 0;
    for (int s = QUICK_SAVE_FIRST_SLOT; s <= QUICK_SAVE_LAST_SLOT; ++s) std::remove(Save_SlotPath(s, 0).c_str());
  }
}

// The per-frame rule against the refresh, button by button.
TEST_F(MsgButtons, StatesOfThePerFrameRuleAndTheRefresh) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int frame[10];    // the per-frame rule, pointer elsewhere
    int refresh[10];  // the refresh
  };
  const Case cases[] = {
      {"an empty game", [] {}, {0, 1, 0, 1, 0, 1, 0, 1, 1, 1}, {0, 1, 0, 1, 1, 1, 0, 1, 1, 1}},
      {"saves exist and a message is in the history",
       [] {
         g_SaveScreen.quickSaveExists = g_SaveScreen.anySaveExists = 1;
         g_MessageHistory.count = 1;
       },
       {1, 1, 1, 1, 1, 1, 0, 1, 1, 1},
       {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
      {"saving forbidden",
       [] {
         g_SaveScreen.quickSaveExists = g_SaveScreen.anySaveExists = 1;
         g_SaveForbidden = 1;
       },
       {0, 0, 0, 0, 0, 1, 0, 1, 1, 1},
       {1, 0, 1, 0, 1, 1, 0, 1, 1, 1}},
      {"the read switch set",
       [] {
         g_SaveScreen.quickSaveExists = g_SaveScreen.anySaveExists = 1;
         Scr_SetVar(VAR_READ_SWITCH, 1);
       },
       {1, 1, 1, 1, 0, 1, 0, 1, 1, 1},
       {0, 0, 0, 0, 1, 1, 0, 1, 1, 1}},
      {"a script timer waits",
       [] {
         g_ScriptTimer.waiting = 1;
         g_MessageHistory.count = 1;
         g_HoveredMsgButton = 2;  // the quick-save button stays normal under the pointer
       },
       {0, 1, 0, 1, 0, 1, 0, 1, 0, 0},
       {0, 1, 0, 1, 1, 1, 0, 1, 1, 1}},
      {"skip and auto on",
       [] {
         g_SkipMode = 1;
         g_AutoMode.on = 1;
       },
       {0, 1, 0, 1, 0, 3, 0, 3, 1, 1},
       {0, 1, 0, 1, 1, 3, 0, 3, 1, 1}},
      {"skip refused on unread text",
       [] {
         g_Settings.SkipType = 1;
         g_MsgAlreadyRead = 0;
       },
       {0, 1, 0, 1, 0, 0, 0, 1, 1, 1},
       {0, 1, 0, 1, 1, 0, 0, 1, 1, 1}},
      {"skip after a choice during the menu",
       [] {
         g_ChoiceBlock.active = 1;
         g_SkipAfterChoice = 1;
       },
       {0, 1, 0, 1, 0, 3, 0, 1, 1, 1},
       {0, 1, 0, 1, 1, 3, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_SaveScreen = {};
    g_SaveForbidden = 0;
    g_MessageHistory.count = 0;
    g_ScriptTimer = {};
    g_SkipMode = g_ReadSkip = g_SkipAfterChoice = 0;
    g_AutoMode = {};
    g_ChoiceBlock.active = 0;
    g_Settings.SkipType = 0;
    g_HoveredMsgButton = 0;
    Scr_SetVar(VAR_READ_SWITCH, 0);
    c.setUp();
    Hilite_RefreshMsgButtonStates();
    for (int id = 1; id <= 10; ++id) EXPECT_EQ(State(id), c.refresh[id - 1]) << "refresh, button " << id;
    Hilite_UpdateMsgButtons();
    for (int id = 1; id <= 10; ++id) EXPECT_EQ(State(id), c.frame[id - 1]) << "per frame, button " << id;
  }
  Scr_SetVar(VAR_READ_SWITCH, 0);
  g_ChoiceBlock.active = 0;
}

// Hovering the save-screen button, then leaving it after 60 ms.
TEST_F(MsgButtons, CrossFadeOverAHoverAndItsReversal) {
  const i32 away = 640, awayY = 200;
  EXPECT_EQ(DrawFrame(away, awayY), Sounds{});
  ASSERT_EQ(State(4), 1);
  // Ten steps of 15 ms: the hovered picture rises by 25 or 26 a step, the normal one falls.
  Sounds heard;
  int hovered[10], normal[10];
  for (int i = 0; i < 10; ++i) {
    for (const std::string& s : DrawFrame(ButtonCentreX(4), ButtonCentreY())) heard.push_back(s);
    hovered[i] = Level(4, 2);
    normal[i] = Level(4, 1);
  }
  EXPECT_EQ(heard, Sounds{"move"});  // once, when the button became hovered
  const int wantHovered[10] = {25, 51, 76, 102, 127, 153, 178, 204, 229, 255};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(hovered[i], wantHovered[i]) << i;
    EXPECT_EQ(normal[i], 255 - wantHovered[i]) << i;
  }
  EXPECT_EQ(State(4), 2);

  // Away until both pictures rest, then hovered again for four steps (60 ms, f = 0.4) and
  // left: the hovered entry falls from 102 over 150 ms, the normal one rises from 153 back
  // to 255 in the 60 ms it had travelled.
  for (int i = 0; i < 11; ++i) DrawFrame(away, awayY);
  ASSERT_EQ(State(4), 1);
  ASSERT_FALSE(g_MsgButtons[3]->entries[1].tween.active);
  for (int i = 0; i < 4; ++i) DrawFrame(ButtonCentreX(4), ButtonCentreY());
  ASSERT_EQ(Level(4, 2), 102);
  ASSERT_EQ(Level(4, 1), 153);
  PointAt(away, awayY, false);
  Hilite_UpdateMsgButtons();
  EXPECT_EQ(State(4), 1);
  const HiliteStateEntry& h = g_MsgButtons[3]->entries[2];
  const HiliteStateEntry& n = g_MsgButtons[3]->entries[1];
  EXPECT_EQ(h.base, 102);
  EXPECT_EQ(h.tween.period, 150u);
  EXPECT_EQ(n.base, 153);
  EXPECT_EQ(n.range, 102);
  EXPECT_EQ(n.tween.period, 60u);
  Hilite_AdvanceMsgButtons(2);
  EXPECT_EQ(Level(4, 1), 204);
  EXPECT_EQ(Level(4, 2), 102 - 20);
  Hilite_AdvanceMsgButtons(2);
  EXPECT_FALSE(n.tween.active);
  EXPECT_EQ(Level(4, 1), 255);
  Hilite_AdvanceMsgButtons(6);
  EXPECT_FALSE(h.tween.active);
  EXPECT_EQ(Level(4, 2), 0);
}

TEST_F(MsgButtons, SkippingOrSkippedEffectsSwitchAtOnce) {
  for (int mode = 0; mode < 2; ++mode) {
    SCOPED_TRACE(mode);
    Hilite_RefreshMsgButtonStates();
    g_SkipMode = mode == 0;
    g_Settings.EffectSkip = mode == 1;
    DrawFrame(ButtonCentreX(4), ButtonCentreY());
    EXPECT_EQ(State(4), 2);
    EXPECT_FALSE(g_MsgButtons[3]->entries[2].tween.active);
    EXPECT_EQ(Level(4, 2), 255);
    g_SkipMode = 0;
    g_Settings.EffectSkip = 0;
  }
}

// A cross-fade of period 0 draws at its base level: the pointer enters and leaves in the
// same step, so the normal picture turns back having travelled no time at all.
TEST_F(MsgButtons, AZeroPeriodCrossFadeDrawsItsBase) {
  PointAt(ButtonCentreX(4), ButtonCentreY(), false);
  Hilite_UpdateMsgButtons();
  PointAt(640, 200, false);
  Hilite_UpdateMsgButtons();
  const HiliteStateEntry& n = g_MsgButtons[3]->entries[1];
  EXPECT_TRUE(n.tween.active);
  EXPECT_EQ(n.tween.period, 0u);
  EXPECT_EQ(n.base, 255);
  EXPECT_EQ(Hilite_EntryLevel(n), 255);
  Hilite_UpdateMsgButtons();  // drawn at its base
  Hilite_AdvanceMsgButtons(1);
  EXPECT_FALSE(n.tween.active);
  EXPECT_EQ(State(4), 1);
}

// The quick-save button lit while the quick-save sound plays, normal again after it.
TEST_F(MsgButtons, QuickSaveButtonLitWhileItsSoundPlays) {
  g_QuickSaveLit = 1;
  Ui_PlaySystemSound(UI_SOUND_QUICK_SAVE);
  ASSERT_TRUE(Snd_IsSlotPlaying(Snd_Device(), 7));
  g_HoveredMsgButton = 2;
  Hilite_UpdateMsgButtons();
  EXPECT_EQ(State(2), 3);
  EXPECT_EQ(g_QuickSaveLit, 1u);
  Snd_StopSlot(Snd_Device(), 7);
  Hilite_UpdateMsgButtons();
  EXPECT_EQ(g_QuickSaveLit, 0u);
  EXPECT_EQ(State(2), 2);
  EXPECT_TRUE(g_MsgButtons[1]->entries[3].tween.active);  // the lit picture fades out
}

// The buttons are drawn over the window: the screen under a button shows its picture.
TEST_F(MsgButtons, ButtonsAreDrawnOnTheScreen) {
  Gfx_FillSlot(SLOT_SCREEN, 0);
  auto pixel = [] { return TestPixel(SLOT_SCREEN, ButtonCentreX(4), ButtonCentreY()) & 0xFFFFFF; };
  Hilite_UpdateMsgButtons();
  const u32 normal = pixel();
  EXPECT_NE(normal, 0u);
  // The hovered picture (frame 24) differs in red from the normal one (frame 14).
  for (int i = 0; i < 10; ++i) DrawFrame(ButtonCentreX(4), ButtonCentreY());
  Gfx_FillSlot(SLOT_SCREEN, 0);
  Hilite_UpdateMsgButtons();
  EXPECT_NE(pixel(), normal);
  EXPECT_EQ((pixel() >> 16) & 0xFF, 240u);
  EXPECT_EQ((normal >> 16) & 0xFF, 140u);
}

}  // namespace
