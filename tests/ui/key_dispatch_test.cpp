#include "ui/key_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "app/sys.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "gfx/screen_effects_state.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/save_slots.h"
#include "script/save_thumbnail.h"
#include "script/timers.h"
#include "script/vars.h"
#include "standin_doubles.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/name_entry.h"
#include "ui/backlog.h"
#include "ui/click_map_state.h"
#include "ui/save_screen.h"
#include "ui/config_screen.h"
#include "ui/ui_services.h"
#include "ui/shortcut_bar.h"
#include "ui/ui_test_util.h"
#include "ui/yes_no.h"

namespace {

using Sounds = std::vector<std::string>;
using CallList = std::vector<std::string>;
// The empty list a frame returns when it played no sound.
const Sounds kSilent;

class KeyDispatch : public UiDispatchTest {};

// ---- the cascade's swallowing ----------------------------------------------------------

// Whatever the mode above the reading state, a decide must not reach the message.
TEST_F(KeyDispatch, ModesAboveTheReadingStateSwallowTheFrame) {
  // One mode to put above the waiting message. setUp runs after the common reset, so it may
  // override it; check looks at the mode's own reaction and also cleans up where the mode made an
  // object or a window.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    u32 keys;
    CallList calls;
    std::function<void()> check;
  };
  // For modes whose only effect is that the message stays untouched.
  auto nothing = [] {};
  const Case cases[] = {
      {"text entry",
       [] {
         // The entry must exist before it is marked active, as the flag lives in the object behind
         // g_Ime. Ime_Destroy stands in the check column to take it away before the next case.
         Ime_Create();
         g_Ime->active = 1;
       },
       UI_KEY_RETURN,
       {},
       Ime_Destroy},
      {"text entry, Esc",
       [] {
         Ime_Create();
         g_Ime->active = 1;
       },
       UI_KEY_ESC | UI_KEY_RETURN,
       {},
       Ime_Destroy},
      {"Esc minimises and ends the frame",
       [] { ASSERT_TRUE(Plat_CreateWindow("t", 0, 0, 1280, 720, PLAT_WINDOWED, 0)); },
       UI_KEY_ESC | UI_KEY_RETURN,
       {},
       [] {
         // The window is destroyed only after its state is read, and the queue is then drained so
         // that its leftover messages do not reach the next case.
         EXPECT_TRUE(Plat_WindowMinimised());
         Plat_DestroyWindow();
         PlatMsg m;
         while (Plat_PeekMessage(&m)) {
         }
       }},
      {"input lock", [] { g_InputLocked = 1; }, UI_KEY_RETURN, {}, nothing},
      {"logo script",
       [] { g_LogoScriptRunning = 1; },
       UI_KEY_RETURN | UI_KEY_F6,
       {},
       [] { EXPECT_EQ(g_InputLocked, 0u) << "decide skipped the logo script"; }},
      // The dialog takes the frame before the save screen under it: decide with nothing
      // highlighted closes nothing, and the screen's cancel never runs.
      {"dialog over the save screen",
       [] {
         g_SaveScreen.open = 1;
         g_YesNo.open = 1;
         g_YesNo.answer = -1;
       },
       UI_KEY_RETURN | UI_KEY_F6,
       {},
       [] { EXPECT_EQ(g_SaveScreen.open, 1u); }},
      {"dialog during a transition",
       [] {
         // Yes is highlighted here, so the decide would close the dialog if the running transition
         // did not hold it back.
         g_YesNo.open = 1;
         g_YesNo.answer = 0;
         g_Transition.active = 1;
       },
       UI_KEY_RETURN,
       {},
       [] { EXPECT_EQ(g_YesNo.open, 1u); }},
      {"screen effect",
       [] {
         g_ScreenEffect.kind = 3;
         // The saved position and the window's position start out different, so that 116 in
         // MsgPos.x afterwards can only come from the window: ending the effect by decide also
         // settles where the message stands.
         g_Settings.MsgPos = {9, 9};
         g_MessageWindowPos = {116, 554};
       },
       UI_KEY_RETURN,
       {},
       [] {
         EXPECT_EQ(g_ScreenEffect.kind, 0);
         EXPECT_EQ(g_Settings.MsgPos.x, 116);
         EXPECT_EQ(g_MsgNeedsRedraw, 1u);
       }},
      {"transition",
       [] {
         // A nonzero type is needed to see the change: decide turns 7 into 0.
         g_Transition.active = 1;
         g_Transition.type = 7;
       },
       UI_KEY_RETURN,
       {},
       [] { EXPECT_EQ(g_Transition.type, 0u) << "decide made it a cut"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters from here to the key press: common reset, then a waiting message that a
    // decide could end, then the case's own mode on top. Run before the reset, setUp would lose
    // flags such as g_InputLocked or g_Transition.active.
    Test_RecordStandIns();
    Choice_ResetState();
    g_InputLocked = g_LogoScriptRunning = 0;
    g_Transition = {};
    g_AutoMode = {};
    ShowWaitingMessage();
    c.setUp();
    // Drops calls recorded during the setup, so that the comparison below sees those of the frame
    // alone.
    Calls();
    Frame(c.keys);
    // A decide that leaked through would clear these two flags, and a leaked F6 would turn auto
    // mode on, so the same three checks serve both keys.
    EXPECT_EQ(g_MsgShown, 1u);
    EXPECT_EQ(g_MsgWaitClick, 1u);
    EXPECT_EQ(g_AutoMode.on, 0u);
    EXPECT_EQ(Calls(), c.calls);
    c.check();
    // Releases the keys; otherwise the next case's Return would be a held key and not a new press.
    Frame(0);
  }
}

TEST_F(KeyDispatch, YesNoAnswerMovesAndCloses) {
  // The answer is -1 for nothing highlighted, 0 for yes and 1 for no. Left and right together from
  // -1 give 1: the first direction lands on 0, the second moves on to 1, and the frame still
  // reports a single move sound.
  struct Case {
    i32 start;
    u32 keys;
    u32 pad;
    i32 answer;
    Sounds sounds;
  };
  const Case cases[] = {
      {-1, UI_KEY_RIGHT, 0, 0, {"move"}},       // the first direction always lands on yes
      {-1, UI_KEY_LEFT, 0, 0, {"move"}},
      {0, UI_KEY_DOWN, 0, 1, {"move"}},
      {1, UI_KEY_RIGHT, 0, 1, kSilent},          // no stays on no
      {0, UI_KEY_UP, 0, 0, kSilent},
      {1, 0, UiPadBit(0), 0, {"move"}},
      {-1, UI_KEY_LEFT | UI_KEY_RIGHT, 0, 1, {"move"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " keys " << c.keys << " pad " << c.pad);
    // A full reset clears the redraw flag too, which the check below needs, since it expects 1
    // only when the answer really changed.
    g_YesNo = {};
    g_YesNo.open = 1;
    g_YesNo.answer = c.start;
    EXPECT_EQ(Frame(c.keys, c.pad), c.sounds);
    Frame(0);
    EXPECT_EQ(g_YesNo.answer, c.answer);
    EXPECT_EQ(g_YesNo.redraw, c.answer != c.start ? 1u : 0u);
    EXPECT_EQ(g_YesNo.open, 1u);
  }
  // Decide and cancel in one frame: closed with the decide, then marked cancelled; the
  // frame's outcome step sees the cancel and plays its sound.
  g_YesNo.open = 1;
  // Yes is highlighted, so the decide alone would count as an answer; the sound shows that the
  // cancel wins.
  g_YesNo.answer = 0;
  EXPECT_EQ(Frame(UI_KEY_RETURN | UI_KEY_SPACE), Sounds{"cancel"});
  EXPECT_EQ(g_YesNo.open, 0u);
  EXPECT_EQ(g_YesNo.answered, 0u) << "consumed by the outcome step";
}

// ---- reading-state keys ----------------------------------------------------------------

TEST_F(KeyDispatch, DecideFinishesTheRevealThenEndsTheMessage) {
  g_MsgShown = g_MsgWaitClick = 1;
  g_MsgRevealDone = 0;
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(g_MsgFinishReveal, 1u);
  EXPECT_EQ(g_MsgShown, 1u) << "the first decide shows the rest only";
  Frame(0);
  // Nothing draws the text in this test, so the end of the reveal is set by hand. The second
  // decide comes from pad bit 4 to show that it equals Return.
  g_MsgRevealDone = 1;
  Frame(0, UiPadBit(4));
  EXPECT_EQ(g_MsgShown, 0u);
  EXPECT_EQ(g_MsgWaitClick, 0u);

  // A voice-timed reveal is not hurried; a %K message with a fade-out only lets go of
  // its click.
  g_MsgShown = g_MsgWaitClick = 1;
  g_MsgRevealDone = 0;
  // The first decide left this at 1; without clearing it the check after the voice-timed press
  // would prove nothing.
  g_MsgFinishReveal = 0;
  g_MsgVoiceWait = 1;
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(g_MsgFinishReveal, 0u);
  g_MsgVoiceWait = 0;
  g_MsgRevealDone = 1;
  // With these two set the decide ends the wait but keeps the message shown, unlike the plain
  // message above, where both flags fell together.
  g_MsgFadeOutRequest = g_MsgInnerWait = 1;
  Frame(0);
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(g_MsgShown, 1u);
  EXPECT_EQ(g_MsgWaitClick, 0u);
}

TEST_F(KeyDispatch, HiddenWindowIgnoresDecideAndSpaceShowsIt) {
  // The message is fully revealed and waiting, so a decide would end it if the window were
  // visible. The last press of the test confirms this once the window is back.
  ShowWaitingMessage();
  EXPECT_EQ(Frame(UI_KEY_SPACE), Sounds{"cancel"});
  EXPECT_EQ(g_MsgHiddenByUser, 1u);
  Frame(0);
  EXPECT_EQ(Frame(UI_KEY_RETURN), kSilent);
  EXPECT_EQ(g_MsgShown, 1u);
  EXPECT_EQ(g_MsgWaitClick, 1u);
  Frame(0);
  // Function keys are closed to a hidden window too.
  Calls();
  Frame(UI_KEY_F2);
  EXPECT_TRUE(Calls().empty());
  // Pad bit 5 acts like Space: the same cancel that hid the window shows it again.
  EXPECT_EQ(Frame(0, UiPadBit(5)), Sounds{"cancel"});
  EXPECT_EQ(g_MsgHiddenByUser, 0u);
  Frame(0);
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(g_MsgShown, 0u);
}

TEST_F(KeyDispatch, AutoModeKeyArmsTheTimerOnlyAfterTheReveal) {
  g_MsgShown = g_MsgWaitClick = 1;
  // During the reveal the key switches the mode on without a sound and leaves the timer unarmed,
  // because there is no finished text to time yet.
  g_MsgRevealDone = 0;
  EXPECT_EQ(Frame(UI_KEY_F6), kSilent);
  EXPECT_EQ(g_AutoMode.on, 1u);
  EXPECT_EQ(g_AutoMode.armed, 0u);
  Frame(0);
  g_MsgRevealDone = 1;
  // Taken before the press because the check wants the exact value: the timer's end is the moment
  // of the press, with no delay added.
  const u32 now = Plat_TimeMs();
  EXPECT_EQ(Frame(0, UiPadBit(6)), Sounds{"decide"});
  // The second press toggles the mode off, yet the timer is still armed. The two flags are
  // separate, so neither can be read from the other.
  EXPECT_EQ(g_AutoMode.on, 0u);
  EXPECT_EQ(g_AutoMode.armed, 1u);
  EXPECT_EQ(g_AutoMode.endTime, now);
}

TEST_F(KeyDispatch, SkipKeyFollowsSkipType) {
  struct Case {
    u32 alreadyRead;
    i32 skipType;
    u32 skipping;
  };
  // SkipType 1 lets the key skip only text already read, so unread text with 1 is refused while
  // read text with 1 is accepted. SkipType 0 accepts unread text as well.
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "read " << c.alreadyRead << " SkipType " << c.skipType);
    // The previous case ends with the cancelled flag set, which would spoil the check that a fresh
    // press leaves it at 0.
    g_SkipMode = g_SkipCancelled = 0;
    ShowWaitingMessage();
    g_MsgAlreadyRead = c.alreadyRead;
    g_Settings.SkipType = c.skipType;
    // One press turns skipping on and leaves it on within its frame.
    EXPECT_EQ(Frame(UI_KEY_F7), c.skipping ? Sounds{"decide"} : kSilent);
    EXPECT_EQ(g_SkipMode, c.skipping);
    EXPECT_EQ(g_SkipCancelled, 0u);
    Frame(0);
    // A refused press started nothing, so there is no skip for a second press to end.
    if (!c.skipping) continue;
    EXPECT_EQ(g_GlyphFinishAll, 1u);
    // The next press turns it off.
    EXPECT_EQ(Frame(0, UiPadBit(15)), Sounds{"decide"});
    EXPECT_EQ(g_SkipMode, 0u);
    EXPECT_EQ(g_SkipCancelled, 1u);
    Frame(0);
  }
}

TEST_F(KeyDispatch, CtrlHeldSkipsAndItsReleaseEndsAnySkip) {
  ShowWaitingMessage();
  // Read-only skipping is set on purpose: F7 would be refused on this unread message, but Ctrl is
  // not bound by the setting.
  g_Settings.SkipType = 1;
  Frame(UI_KEY_LCTRL);
  EXPECT_EQ(g_SkipMode, 1u) << "Ctrl skips unread text too";
  EXPECT_EQ(g_SkipHeld, 1u);
  Frame(UI_KEY_LCTRL);
  Frame(0);
  EXPECT_EQ(g_SkipMode, 0u);
  EXPECT_EQ(g_SkipCancelled, 1u);

  // A skip that F7 started ends with the release of a Ctrl pressed later.
  g_SkipCancelled = 0;
  // SkipType is still 1, so F7 needs the text marked as read to start a skip at all.
  g_MsgAlreadyRead = 1;
  Frame(UI_KEY_F7);
  ASSERT_EQ(g_SkipMode, 1u);
  Frame(0);
  // Pad bit 13 stands for Ctrl. Pressing it changes nothing while a skip runs; only its release in
  // the next empty frame ends the skip.
  Frame(0, UiPadBit(13));
  EXPECT_EQ(g_SkipMode, 1u);
  Frame(0);
  EXPECT_EQ(g_SkipMode, 0u);
  EXPECT_EQ(g_SkipCancelled, 1u);
  // While inactive the release does not count.
  Frame(UI_KEY_F7);
  Frame(UI_KEY_RCTRL);
  // The window is inactive just for the frame in which Ctrl goes up, so the release is missed and
  // the skip goes on after the window is active again.
  g_WindowActive = 0;
  Frame(0);
  g_WindowActive = 1;
  EXPECT_EQ(g_SkipMode, 1u);
  // Ui_StopHeldSkip: a held skip ends, and says what is still on.
  g_SkipHeld = 1;
  g_AutoMode.on = 1;
  // The result reports auto mode, not the skip: 1 while auto mode is on, 0 once it is off. The
  // skip itself is already over after this first call.
  EXPECT_EQ(Ui_StopHeldSkip(), 1);
  EXPECT_EQ(g_SkipMode, 0u);
  g_AutoMode.on = 0;
  EXPECT_EQ(Ui_StopHeldSkip(), 0);
}

TEST_F(KeyDispatch, FunctionKeysOpenTheirScreens) {
  struct Case {
    u32 keys;
    u32 pad;
    CallList calls;
  };
  g_SaveScreen.anySaveExists = 1;
  g_ConfigScreen.page = 1;
  g_MessageHistory.count = 1;
  const Case cases[] = {
      {UI_KEY_F1, 0, {"ConfigUi_Open(2,0)"}},
      {UI_KEY_F12, 0, {"Shortcut_Open"}},
      {UI_KEY_PGUP, 0, {"Backlog_OpenIfAny"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " " << c.pad);
    ShowWaitingMessage();
    Calls();
    EXPECT_EQ(Frame(c.keys, c.pad), Sounds{"decide"});
    // The calls are read after the release, so a screen opened a second time by the empty frame
    // would show up as an extra entry.
    Frame(0);
    EXPECT_EQ(Calls(), c.calls);
  }
  // During a voice-timed reveal, with saving forbidden or while skipping, nothing opens.
  for (auto setUp : {+[] { g_MsgVoiceWait = 1; }, +[] { g_SaveForbidden = 1; }, +[] { g_SkipMode = 1; }}) {
    // Clears all three blockers before setting one, so that each is shown to stop the key by
    // itself.
    g_MsgVoiceWait = g_SaveForbidden = g_SkipMode = 0;
    setUp();
    Calls();
    Frame(UI_KEY_F2);
    Frame(0);
    EXPECT_TRUE(Calls().empty());
  }
}

// A running script named `name` (a body of one end command) and the save folder in the
// test's game folder.
void RunScriptNamed(const char* name, const std::string& folder) {
  // Unloading comes before the reset because the reset overwrites the body pointer of the script
  // that ran before.
  Scr_UnloadScript();
  g_Script = {};
  std::snprintf(g_Script.name, sizeof g_Script.name, "%s", name);
  g_Script.body = (u8*)std::calloc(1, 1);
  g_Script.bodySize = 1;
  g_Script.readPtr = g_Script.body;
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", folder.c_str());
}

TEST_F(KeyDispatch, QuickSaveSoundsOnlyWhenWritten) {
  struct Case {
    const char* script;  // null: no script runs
    bool written;
    int slotAfter;  // where the next quick save goes
  };
  // The cases run in sequence on one save folder: two written saves move the next slot to 110 and
  // then 111, and the two refused ones leave it at 111. Reordering the rows changes the expected
  // slots.
  const Case cases[] = {
      {"story", true, 110},
      {"story", true, 111},
      {nullptr, false, 111},
      {"a_name_of_17chars", false, 111},  // cut to the file's field it could never load
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script ? c.script : "no script");
    if (c.script)
      RunScriptNamed(c.script, sound_->dir.path());
    else
      Scr_UnloadScript();
    ShowWaitingMessage();
    Calls();
    EXPECT_EQ(Frame(UI_KEY_F8), c.written ? Sounds{"quicksave"} : kSilent);
    Frame(0);
    EXPECT_EQ(Save_NextQuickSlot(), c.slotAfter);
    EXPECT_EQ(g_ThumbCaptured, 0u);
    EXPECT_EQ(g_ThumbBuffer, nullptr);
  }
  // The script and the save folder are globals, so both are emptied to keep later tests away from
  // this test's folder.
  Scr_UnloadScript();
  g_SaveFolder[0] = 0;
}

TEST_F(KeyDispatch, QuickLoadAsksAndFreezesTheScene) {
  g_Settings.Dialog = 1;
  ShowWaitingMessage();
  Frame(UI_KEY_F9);
  EXPECT_TRUE(Calls().empty()) << "no quick save, no question";
  Frame(0);
  RunScriptNamed("story", sound_->dir.path());
  // Three quick saves in rising order, so that the load below has to pick the latest, 112, and not
  // simply the first it finds.
  for (int slot : {110, 111, 112}) {
    ASSERT_EQ(Save_WriteSlot(slot), 1);
    sound_->Advance(20);  // a later serial within the same second
  }
  Scr_UnloadScript();
  // A question whose images are missing leaves no pending load behind (the opened
  // question is in the dialog's own tests).
  EXPECT_EQ(Frame(0, UiPadBit(10)), Sounds{"decide"});
  // The slot number stays behind after the failed question, so it does not mean that a load is
  // waiting; g_PendingLoad alone says that.
  EXPECT_EQ(g_PendingLoadSlot, 112);
  EXPECT_EQ(g_PendingLoad, 0u);
  EXPECT_EQ(g_YesNo.pendingAction, (u32)YESNO_ACTION_NONE);
  EXPECT_EQ(g_Transition.active, 0u);
  // Quick saves exist by now, so only this setting can be what keeps F9 from doing anything.
  g_Settings.DisableQuick = 1;
  Calls();
  Frame(0);
  Frame(UI_KEY_F9);
  EXPECT_TRUE(Calls().empty());
  g_SaveFolder[0] = 0;
}

TEST_F(KeyDispatch, DecideStopsWaitedEffectsAndTheAutoWait) {
  g_MsgShown = g_MsgWaitClick = 1;
  g_MsgRevealDone = 0;
  g_AutoWait.active = 1;
  // Two kinds of wait on two channels: channel 2 waits for its sound to end, channel 3 for a fade
  // with no sound started here. One decide must clear both.
  g_SeChannels[2].waitEnd = 1;
  g_SeChannels[3].waitFade = 1;
  Test_WriteArchive("se.arc", {{"long.ogg", Test_OggMember(44100 * 5, 2, 44100)}});
  ASSERT_TRUE(Snd_PlaySeOrVoice(2, "long.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
  SndStream_RunDue(Plat_TimeMs());
  // Confirms that something is being waited for; otherwise the checks after the decide could pass
  // with nothing to stop.
  ASSERT_TRUE(Se_IsWaitBusy());
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(g_AutoWait.active, 0u);
  EXPECT_EQ(Snd_SlotStream(Snd_Device(), 2), nullptr);
  EXPECT_EQ(g_SeChannels[2].waitEnd, 0u);
  EXPECT_EQ(g_SeChannels[3].waitFade, 0u);
  // The reveal was not done, so the same decide does not also end the message.
  EXPECT_EQ(g_MsgShown, 1u);
}

// ---- choices ---------------------------------------------------------------------------

TEST_F(KeyDispatch, ChoiceHighlightSkipsDisabledAndStopsAtTheEnds) {
  g_ChoiceBlock.active = 1;
  g_ChoiceBlock.count = 4;
  // Disabled entries sit at the top and between the enabled ones, so the highlight must start at
  // 1, jump from 1 to 3 and never rest on 0 or 2.
  const u32 enabled[4] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) g_ChoiceBlock.records[i].enabled = enabled[i];
  // Gives the index of the highlighted record, or -1 for none; if several were highlighted it
  // would give the last.
  auto highlighted = [] {
    int h = -1;
    for (int i = 0; i < 4; ++i)
      if (g_ChoiceBlock.records[i].highlighted) h = i;
    return h;
  };
  struct Step {
    u32 keys;
    int highlight;
    Sounds sounds;
  };
  const Step steps[] = {
      {UI_KEY_UP, 1, {"move"}},   // nothing highlighted: the first enabled one
      {UI_KEY_UP, 1, kSilent},    // at the top it stays
      {UI_KEY_DOWN, 3, {"move"}},
      {UI_KEY_DOWN, 3, kSilent},
      {UI_KEY_UP, 1, {"move"}},
  };
  for (const Step& s : steps) {
    // Cleared before the press so that a flag left by an earlier step cannot hide a missing
    // redraw, or fake one when the highlight stays.
    g_ChoiceBlock.redraw = 0;
    EXPECT_EQ(Frame(s.keys), s.sounds);
    Frame(0);
    EXPECT_EQ(highlighted(), s.highlight);
    EXPECT_EQ(g_ChoiceBlock.redraw, s.sounds.empty() ? 0u : 1u);
  }
  // In mouse mode the keys leave the highlight alone.
  g_MouseMode = 1;
  Frame(UI_KEY_DOWN);
  EXPECT_EQ(highlighted(), 1);
  g_MouseMode = 0;
  Frame(0);
  // Decide takes the highlighted choice: its action runs.
  g_ChoiceBlock.records[1].action = CHOICE_ACTION_VAR;
  g_ChoiceBlock.records[1].subOp = 1;
  g_ChoiceBlock.records[1].varIndex = 30;
  g_ChoiceBlock.records[1].operand = 4;
  g_ChoiceBlock.records[3].action = CHOICE_ACTION_VAR;
  g_ChoiceBlock.records[3].subOp = 1;
  g_ChoiceBlock.records[3].varIndex = 31;
  g_ChoiceBlock.records[3].operand = 4;
  g_MsgShown = 1;
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{"decide"});
  EXPECT_EQ(Scr_GetVar(30), 4);
  EXPECT_EQ(Scr_GetVar(31), 0);
  EXPECT_EQ(g_ChoiceBlock.active, 0u);
  EXPECT_EQ(g_MsgShown, 0u);
}

TEST_F(KeyDispatch, SkipAfterChoiceToggleAndRelease) {
  g_ChoiceBlock.active = 1;
  g_MessageHistory.count = 1;
  EXPECT_EQ(Frame(UI_KEY_F7), Sounds{"decide"});
  EXPECT_EQ(g_SkipAfterChoice, 1u);
  EXPECT_EQ(g_SkipMode, 0u) << "F7 does not skip over the choice menu";
  Frame(0);
  // Nothing is skipping here, yet pressing and releasing Ctrl still takes back the choice to skip
  // after the menu.
  Frame(UI_KEY_RCTRL);
  Frame(0);
  EXPECT_EQ(g_SkipAfterChoice, 0u);
}

// ---- screens through their stand-ins ----------------------------------------------------

TEST_F(KeyDispatch, ShortcutLoadByPadHonoursTheLoadButtonRule) {
  g_ShortcutOpen = 1;
  Frame(0, UiPadBit(12));
  // Releases the pad button so that the same bit can be pressed anew once a save exists.
  Frame(0);
  EXPECT_TRUE(Calls().empty()) << "no save: the pad asks for no load";
  g_SaveScreen.anySaveExists = 1;
  Frame(0, UiPadBit(12));
  EXPECT_EQ(Calls(), CallList{"Shortcut_RunAction(0,0)"});
  EXPECT_EQ(g_ShortcutAction, 5u);
  Frame(0);
  // A save still exists at this point, so the refusal of both the pad button and F2 comes from
  // this flag alone.
  g_SaveForbidden = 1;
  Frame(0, UiPadBit(12));
  Frame(UI_KEY_F2);
  EXPECT_TRUE(Calls().empty());
  // Focus 8 asks the quit question; a question that did not open leaves no pending quit.
  g_ShortcutBar.focus = 8;
  // Releases F2 before the decide, so that Return arrives as the only new key.
  Frame(0);
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{"decide"});
  EXPECT_EQ(g_YesNo.open, 0u);
  EXPECT_EQ(g_PendingQuit, 0u);
}

TEST_F(KeyDispatch, HeldArrowRepeatsAfterHalfASecond) {
  g_MessageHistory.backlogOpen = 1;
  std::vector<int> moved;
  for (int frame = 0; frame < 40; ++frame) {
    Frame(UI_KEY_DOWN);
    // Calls is emptied in each pass, so a recorded move belongs to the frame that made it.
    for (const std::string& c : Calls())
      if (c.rfind("Backlog_HandleInput(2", 0) == 0) moved.push_back(frame);
  }
  // The press itself moves in frame 0, the held key is then quiet through frame 34, and from frame
  // 35 on it moves once a frame.
  EXPECT_EQ(moved, (std::vector<int>{0, 35, 36, 37, 38, 39}));
  // The button highlight of a key lasts one frame.
  Frame(0);
  EXPECT_EQ(g_BacklogCursor, 0);
  EXPECT_EQ(g_UiRedraw, 1u);
}

TEST_F(KeyDispatch, BacklogNextVoiceLine) {
  // No lines: nothing, and no division by an empty view.
  g_BacklogLineCount = 0;
  EXPECT_EQ(Ui_BacklogNextVoiceCursor(9), 9);
  // 20 rows: entries 0 (voiced, with an append from line 2), 1 (no voice), 2 (a choice
  // list), 3 (voiced).
  i32 entry[20], line[20];
  // Rows that belong to no entry hold -1; the loop below then gives entry 0 four rows, 4 to 7,
  // with its lines numbered from 0.
  for (int r = 0; r < 20; ++r) entry[r] = -1, line[r] = 0;
  for (int r = 0; r < 4; ++r) entry[4 + r] = 0, line[4 + r] = r;
  entry[8] = 1;
  entry[12] = 2;
  entry[16] = 3;
  g_MessageHistory.entries[0].voicePresent = 1;
  g_MessageHistory.entries[0].appendCount = 1;
  g_MessageHistory.entries[0].appends[0].startLine = 2;
  g_MessageHistory.entries[2].voicePresent = 1;
  g_MessageHistory.entries[2].isChoice = 1;
  g_MessageHistory.entries[3].voicePresent = 1;
  // The view uses these local arrays directly, so they must stay alive for the calls below.
  g_BacklogLineEntry = entry;
  g_BacklogLineInEntry = line;
  g_BacklogLineCount = 20;
  struct Case {
    int cursor, next;
  };
  // Cursor values are the row plus 8. From 12, the start of entry 0, the next stop is its append
  // at row 6, so 14. From 14 it passes the unvoiced entry and the choice list to row 16, so 24,
  // and from there it wraps to 12. Cursor 0 is on no row and goes to the first voiced one.
  for (Case c : {Case{0, 8 + 4}, Case{8 + 4, 8 + 6}, Case{8 + 5, 8 + 6}, Case{8 + 6, 8 + 16}, Case{8 + 16, 8 + 4}}) {
    EXPECT_EQ(Ui_BacklogNextVoiceCursor(c.cursor), c.next) << c.cursor;
  }
  g_MessageHistory.backlogOpen = 1;
  g_BacklogCursor = 8 + 16;
  Frame(UI_KEY_TAB);
  EXPECT_EQ(g_BacklogCursor, 8 + 4);
}

TEST_F(KeyDispatch, ClickMapResultCodes) {
  g_ClickMap.open = 1;
  struct Case {
    u32 keys, pad;
    i16 result;
  };
  const Case cases[] = {
      {UI_KEY_RETURN, 0, 1},          {UI_KEY_SPACE, 0, -1},          {0, UiPadBit(8), 2},
      {0, UiPadBit(9), 3},            {0, UiPadBit(12), 4},           {0, UiPadBit(13), 5},
      {UI_KEY_RETURN | UI_KEY_SPACE, 0, -1}, {0, UiPadBit(13) | UiPadBit(4), 1}, {UI_KEY_F6, 0, 0},
  };
  for (const Case& c : cases) {
    // A value no key produces, so that a result of 0 shows the frame wrote it. When two inputs
    // meet, cancel beats decide, giving -1, and decide beats pad bit 13, giving 1.
    g_ClickMap.result = 9;
    Frame(c.keys, c.pad);
    EXPECT_EQ(g_ClickMap.result, c.result) << c.keys << " " << c.pad;
    Frame(0);
    // The code lasts for one frame only: without a new press the next frame puts it back to 0.
    EXPECT_EQ(g_ClickMap.result, 0);
  }
}

}  // namespace
