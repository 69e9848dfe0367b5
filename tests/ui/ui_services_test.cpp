#include "ui/ui_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/window.h"
#include "audio/sound_commands.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/effect_anim.h"
#include "gfx/gfx_test_display.h"
#include "gfx/layers.h"
#include "gfx/overlays.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/loader.h"
#include "script/timers.h"
#include "script/vars.h"
#include "standin_doubles.h"
#include "test_support.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/key_dispatch.h"
#include "ui/yes_no.h"

namespace {

// Tests overwrite fields of the global settings, so the whole struct is saved in SetUp and put
// back in TearDown. The temporary folder is a member: it exists before SetUp runs and goes away
// after TearDown has finished.
class UiServices : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Test_RecordStandIns();
    Ui_ResetServices();
    Text_ClearMessageState();
    saved_ = g_Settings;
    g_Settings = GameSettings{};
    g_Settings.InstallType = 1;  // archives from the (empty) install folder: the test folder
  }
  void TearDown() override {
    Test_RecordStandIns();
    Ui_ResetServices();
    g_Settings = saved_;
  }
  GameSettings saved_;
  TempGameDir dir_;
};

// ---- clipboard, window commands ------------------------------------------------------

TEST_F(UiServices, CopiesScriptVoiceAndTextAsUtf8) {
  std::strcpy(g_Script.name, "start");
  std::strcpy(g_LastVoiceName, "dem001.ogg");
  std::strcpy(g_MsgText, "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd");  // こんにちは
  // The line is name, tab, voice, tab, text, newline. The five Shift-JIS characters take two bytes
  // each in g_MsgText and three each in the expected UTF-8, so 10 bytes of text become 15, while
  // the ASCII parts stay as they are.
  Ui_CopyLineToClipboard();
  EXPECT_EQ(PlatHeadless_ClipboardUtf8(), "start\tdem001.ogg\t\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\n");
  // A script name that fills its field without a terminator stops at the field.
  std::memset(g_Script.name, 'a', sizeof g_Script.name);
  g_LastVoiceName[0] = 0;
  g_MsgText[0] = 0;
  Ui_CopyLineToClipboard();
  // The name must be read with the field size as its limit, since no zero byte ends it. Empty
  // voice and text still leave both tabs, so the line keeps its three columns.
  EXPECT_EQ(PlatHeadless_ClipboardUtf8(), std::string(SCRIPT_MAX_NAME, 'a') + "\t\t\n");
}

TEST_F(UiServices, AcceleratorCommandsStandAsideDuringTextEntry) {
  ASSERT_TRUE(Plat_CreateWindow("t", 0, 0, 1280, 720, PLAT_WINDOWED, 0));
  // The window is made through the platform layer directly, so the two globals that describe it to
  // the application are filled in by hand.
  g_WindowCreated = 1;
  g_MainWindow = WINDOW_HANDLE;
  // Hands a command straight to the window procedure with its id in wParam, so its effect can be
  // checked as soon as the call returns.
  auto command = [](u32 id) {
    PlatMsg m;
    m.kind = PMSG_COMMAND;
    m.wParam = id;
    Wnd_Proc(m);
  };
  std::strcpy(g_Script.name, "s");
  Plat_StartTextInput();
  command(CMD_COPY_MESSAGE);
  command(CMD_TOGGLE_SCREEN_MODE);
  // Both commands were sent while text input was on: neither the clipboard nor the window mode may
  // have changed. The same two commands take effect once text input stops.
  EXPECT_EQ(PlatHeadless_ClipboardUtf8(), "");
  EXPECT_EQ(Plat_WindowMode(), PLAT_WINDOWED);
  Plat_StopTextInput();

  command(CMD_COPY_MESSAGE);
  EXPECT_EQ(PlatHeadless_ClipboardUtf8(), "s\t\t\n");
  // The client size is noted before going full screen, because the way back to a window has to
  // restore exactly this size.
  int w0 = 0, h0 = 0;
  Plat_GetClientSize(&w0, &h0);
  command(CMD_TOGGLE_SCREEN_MODE);
  EXPECT_EQ(Plat_WindowMode(), PLAT_FULLSCREEN_DESKTOP);
  EXPECT_EQ(g_FullScreenMode, 1u);
  EXPECT_EQ(g_Settings.DisplayMode, 1);
  // The flag that marks a mode change in progress must be down again by the time the command
  // returns.
  EXPECT_EQ(g_ModeChanging, 0u);
  command(CMD_TOGGLE_SCREEN_MODE);
  EXPECT_EQ(Plat_WindowMode(), PLAT_WINDOWED);
  EXPECT_EQ(g_Settings.DisplayMode, 0);
  int w = 0, h = 0;
  Plat_GetClientSize(&w, &h);
  EXPECT_EQ(w, w0);
  EXPECT_EQ(h, h0);
  EXPECT_EQ(g_Cursor.clientX, w / 2) << "the pointer waits at the client centre";
  Plat_DestroyWindow();
}

// ---- the game clock ---------------------------------------------------------------------

TEST_F(UiServices, ClockPausesOnceAndShiftsTimersByThePause) {
  // Trace of the times: the pause starts at 1000, the nested pause comes at 1200 and the resume at
  // 1700, so the shift is 700. The timer's end goes from 3000 to 3700 and both start times from
  // 900 to 1600. Had the nested pause restarted the count, the shift would be 500 and the end
  // 3500.
  PlatHeadless_SetTime(1000);
  g_ScriptTimer = {0, 1, 0, 1000, 3000};
  g_Transition.active = 1;
  g_Transition.startTime = 900;
  g_PauseStartTime = 42;  // the window's own pause record
  EffAnim_CreateManager();
  EffAnimInstance& spark = g_EffAnim->instances[3];
  spark.active = 1;
  spark.startTime = 900;
  Ui_PauseGameClock();
  EXPECT_EQ(g_EffAnim->frozen, 1u);
  // The window losing its focus meanwhile shifts the other timers, not the held animations.
  App_ShiftTimersAfterPause(50);
  EXPECT_EQ(spark.startTime, 900u);
  // Takes back the 50 ms that the focus shift added to these two, so the sums below show the clock
  // pause alone. The animation needs no such correction, as it was frozen and did not move.
  g_Transition.startTime -= 50;
  g_ScriptTimer.endTime -= 50;
  PlatHeadless_AdvanceTime(200);
  Ui_PauseGameClock();  // a nested screen: still the first pause
  // The services keep their own start time for the pause; the window's record must come through a
  // pause and a nested pause untouched.
  EXPECT_EQ(g_PauseStartTime, 42u);
  PlatHeadless_AdvanceTime(500);
  Ui_ResumeGameClock(0);
  EXPECT_EQ(g_ScriptTimer.endTime, 3700u);
  EXPECT_EQ(g_Transition.startTime, 1600u);
  // A second resume finds no pause to end and must not add the 700 ms again. Nested pauses are
  // therefore not counted: one resume ends them together.
  Ui_ResumeGameClock(0);
  EXPECT_EQ(g_ScriptTimer.endTime, 3700u) << "resumed once";
  EXPECT_EQ(g_ClockPaused, 0u);
  EXPECT_EQ(g_EffAnim->frozen, 0u);
  EXPECT_EQ(spark.startTime, 1600u) << "the effect animations are shifted by the pause once";
  EffAnim_DestroyManager();
}

TEST_F(UiServices, ReturnToSceneStartsTheWipe) {
  PlatHeadless_SetTime(5000);
  g_Transition.shownPage = 9;
  g_Transition.targetPage = 10;
  g_ScreenFrame.current = 1;
  // The wipe's start time is the current clock value and its progress is zero, so it begins with
  // this call. The pages were 9 shown and 10 as target; one flip swaps them, while two would bring
  // back the old order and fail the checks below.
  Ui_ReturnToScene();
  EXPECT_EQ(g_SceneReturnPending, 1u);
  EXPECT_EQ(g_Transition.active, 1u);
  EXPECT_EQ(g_Transition.type, 142u);
  EXPECT_EQ(g_Transition.duration, 300u);
  EXPECT_EQ(g_Transition.startTime, 5000u);
  EXPECT_EQ(g_Transition.progress, 0u);
  EXPECT_EQ(g_ScreenFrame.fade.active, 1u) << "the screen frame fades with the wipe";
  EXPECT_EQ(g_ScreenFrame.fade.period, 300u);
  EXPECT_EQ(g_ScreenFrame.fade.loops, 0);
  // The redraw flipped the pages once.
  EXPECT_EQ(g_Transition.shownPage, 10u);
  EXPECT_EQ(g_Transition.targetPage, 9u);
  g_SceneReturnPending = 0;
}

TEST_F(UiServices, RedrawSceneKeepsTheMessageWindowOnScreen) {
  g_Settings.MsgPos = {300, 600};
  GfxRect w, c, f;
  Ui_MessageWindowRects(&w, &c, &f);
  // The window's corner lies 68 left of and 46 above MsgPos: 300 - 68 = 232 and 600 - 46 = 554.
  // The f rectangle starts another 214 to the left and 138 up, at 18 and 416, and c.left is that
  // same 214, so f.left + c.left gives w.left again.
  EXPECT_EQ(w.left, 232);
  EXPECT_EQ(w.top, 554);
  EXPECT_EQ(w.right, 1280);
  EXPECT_EQ(f.left, 18);
  EXPECT_EQ(f.top, 554 - 138);
  EXPECT_EQ(f.right, 298);
  EXPECT_EQ(c.left, 214);
  EXPECT_EQ(c.bottom, 450);
  // The text is drawn only without a transition, and only for a message on display.
  // A button without pictures shows whether the window drawing ran: it takes its state
  // from the per-frame rule at the end of that drawing.
  HiliteButton probe{};
  const GfxRect rects[4]{};
  const i32 images[4] = {-1, -1, -1, -1};
  u8* const masks[4] = {};
  Hilite_Init(&probe, rects, images, masks);
  HiliteButton* kept = g_MsgButtons[9];
  // The probe lives on this test's stack, so the table's earlier pointer is kept and put back at
  // the end.
  g_MsgButtons[9] = &probe;
  g_Transition.active = 1;
  g_MsgShown = 1;
  Ui_RedrawScene(0, 1);
  // A message is marked as shown, yet the running transition alone is enough to keep the window
  // drawing, and with it the button update, from running.
  EXPECT_EQ(probe.state, 0);
  g_Transition.active = 0;
  g_StandInRecord.calls.clear();
  Ui_RedrawScene(1, 1);
  const std::vector<std::string>& calls = g_StandInRecord.calls;
  ASSERT_FALSE(calls.empty());
  // The scene is composed first.
  const auto composed =
      std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Scene_Compose(", 0) == 0; });
  // The search is a prefix match, because rfind with position 0 can match only at the start, so
  // the argument given to Scene_Compose does not matter here.
  EXPECT_NE(composed, calls.end());
  // The window drawing ends by updating its buttons.
  EXPECT_EQ(probe.state, 1);
  g_MsgButtons[9] = kept;
}

// Both calls return 0, so the return value does not tell the two cases apart; the pending flag and
// g_YesNo.answered do. With confirmations on and no dialog opened, the flag must fall back to 0,
// or the action would stay pending with no question to answer it.
TEST_F(UiServices, QuestionsThatCannotOpenLeaveNoPendingAction) {
  g_Settings.Dialog = 1;
  EXPECT_EQ(Ui_AskQuestion(&g_PendingQuit, 0, 3), 0);
  EXPECT_EQ(g_PendingQuit, 0u);
  // Answered at once (no confirmations): the action stays for the answer.
  g_Settings.Dialog = 0;
  EXPECT_EQ(Ui_AskQuestion(&g_PendingQuit, 0, 3), 0);
  EXPECT_EQ(g_PendingQuit, 1u);
  EXPECT_EQ(g_YesNo.answered, 1u);
}

// ---- pictures: masks, backdrop, view mode ----------------------------------------------

class UiPictures : public UiServices {
 protected:
  // The base setup resets the engine first and the display is made after it; TearDown goes the
  // opposite way. A failed ASSERT in SetUp makes the test framework skip the test body but still
  // run TearDown.
  void SetUp() override {
    UiServices::SetUp();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
  }
  void TearDown() override {
    display_.reset();
    UiServices::TearDown();
  }
  // One byte per pixel, all of one value, with x and y as the frame's place. The cast widens the
  // product before it is used as a size.
  static KelWriterFrame MaskFrame(u32 w, u32 h, u8 value, u32 x = 0, u32 y = 0) {
    KelWriterFrame f;
    f.width = w;
    f.height = h;
    f.x = x;
    f.y = y;
    f.pixels.assign((size_t)w * h, value);
    return f;
  }
  // Writes the given files as the members of CHIP+.ARC in the test folder. A failed ASSERT leaves
  // this helper only; the calling test goes on.
  void WriteImages(const std::vector<std::pair<std::string, std::vector<u8>>>& files) {
    std::vector<ArcWriterMember> members;
    for (const auto& [name, bytes] : files) {
      ArcWriterMember m;
      m.name = name;
      m.data = bytes;
      members.push_back(m);
    }
    std::vector<u8> arc;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(members, &arc, &error)) << error;
    dir_.WriteFile("CHIP+.ARC", arc);
    // The archive is rewritten under the same name several times within one test, so cached file
    // data has to be dropped or a later load could see the previous members.
    Plat_InvalidateFileCache();
  }
  // Uses EXPECT because an ASSERT can only stand in a function that returns void; after a failed
  // build the caller still gets the vector.
  static std::vector<u8> Kel(u16 depth, const std::vector<KelWriterFrame>& frames) {
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &out, &error)) << error;
    return out;
  }
  std::unique_ptr<GfxTestDisplay> display_;
};

// Red sits in the lowest byte and blue in the highest of the three. The tests compare pixels with
// values read back from a filled slot, not with these constants.
constexpr u32 kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

TEST_F(UiPictures, ScreenMasksPreBlendTheBackdropAndButtons) {
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720));
  ASSERT_TRUE(Gfx_CreateSurface(923, 1280, 720));
  ASSERT_TRUE(Gfx_CreateSurface(924, 100, 50));
  // Record 0 goes with slot 923, the full-screen background, and record 1 with slot 924, a 100 x
  // 50 button placed at (10, 20). The mask file's frames have to match these records in order and
  // size.
  KelFrameRecord frames[2] = {{1280, 720, 0, 0, 0, 0}, {100, 50, 10, 20, 0, 0}};
  const std::vector<KelWriterFrame> good = {MaskFrame(1280, 720, 255), MaskFrame(100, 50, 128, 10, 20)};
  struct Case {
    const char* name;
    std::vector<KelWriterFrame> frames;
    u16 depth;
    int frameCount;
  };
  std::vector<KelWriterFrame> many(103, MaskFrame(4, 4, 1));
  const Case refused[] = {
      {"count differs from the images", good, 8, 3},
      {"first frame not 1280 x 720", {MaskFrame(640, 360, 255), MaskFrame(100, 50, 128)}, 8, 2},
      {"button mask of another size", {MaskFrame(1280, 720, 255), MaskFrame(90, 50, 128)}, 8, 2},
      {"not 8 bits deep", {}, 24, 2},
      {"more frames than the table", many, 8, 103},
  };
  // The array above holds two records while counts of 3 and 103 are passed, so those refusals must
  // come before a third record is read. The screen is refilled for each case and must keep its
  // colour at the button's corner and at the centre, even where the background's own mask is fine
  // and just the button's is wrong.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Gfx_FillSlot(SLOT_SCREEN, kGreen);
    const u32 before = TestPixel(SLOT_SCREEN, 10, 20);
    if (c.depth == 8) {
      WriteImages({{"scr.msk", Kel(8, c.frames)}});
    } else {
      // Three bytes per pixel make this a 24-bit image; its two frames agree with the count
      // passed, so the count is not what gets it refused.
      KelWriterFrame rgb;
      rgb.width = 16;
      rgb.height = 16;
      rgb.pixels.assign((size_t)16 * 16 * 3, 0);
      WriteImages({{"scr.msk", Kel(24, {rgb, rgb})}});
    }
    EXPECT_EQ(Ui_LoadScreenMasks(frames, c.frameCount, "scr.msk", 0, 255), 0);
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 10, 20), before) << "nothing blended";
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 640, 360), before);
    for (u8* p : g_ScreenMaskTable.raw) EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(Ui_LoadScreenMasks(frames, 2, "none.msk", 0, 255), 0);
  const u32 green = TestPixel(SLOT_SCREEN, 0, 0);

  WriteImages({{"scr.msk", Kel(8, good)}});
  Gfx_FillSlot(923, kRed);
  Gfx_FillSlot(924, kBlue);
  const u32 red = TestPixel(923, 0, 0), blue = TestPixel(924, 0, 0);
  // A button slot that does not hold its frame's size is refused too.
  ASSERT_TRUE(Gfx_CreateSurface(924, 100, 40));
  // The record says 100 x 50 but the slot holds 100 x 40. The slot is then made again at the right
  // size and refilled with blue for the load that succeeds.
  EXPECT_EQ(Ui_LoadScreenMasks(frames, 2, "scr.msk", 0, 255), 0);
  ASSERT_TRUE(Gfx_CreateSurface(924, 100, 50));
  Gfx_FillSlot(924, kBlue);

  EXPECT_EQ(Ui_LoadScreenMasks(frames, 2, "scr.msk", 0, 255), 1);
  EXPECT_EQ(TestPixel(923, 0, 0), red) << "the backdrop is the background at full alpha";
  // One pixel up and left of the button's corner still shows the plain background, which pins the
  // button's place to exactly (10, 20).
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 9, 19), red);
  // A mask value of 128 is about half of 255, so blue over red must give neither colour. The exact
  // result is left open, but the button's last pixel at (99, 49) and the screen at (10, 20) must
  // equal it.
  const u32 mixed = TestPixel(924, 0, 0);
  EXPECT_NE(mixed, red);
  EXPECT_NE(mixed, blue);
  EXPECT_EQ(TestPixel(924, 99, 49), mixed);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 10, 20), mixed) << "the button blended onto the backdrop at its place";
  for (u8* p : g_ScreenMaskTable.raw) EXPECT_EQ(p, nullptr);

  // A screen may keep the button masks: the same bytes the blend went through, frame 1's
  // not among them; a refused load hands nothing over.
  u8* keptRaw[2] = {nullptr, nullptr};
  u8* keptPixels[2] = {nullptr, nullptr};
  ASSERT_TRUE(Gfx_CreateSurface(924, 100, 40));
  EXPECT_EQ(Ui_LoadScreenMasks(frames, 2, "scr.msk", 0, 255, keptRaw, keptPixels), 0);
  EXPECT_EQ(keptRaw[1], nullptr);
  ASSERT_TRUE(Gfx_CreateSurface(924, 100, 50));
  Gfx_FillSlot(924, kBlue);
  Gfx_FillSlot(923, kRed);
  EXPECT_EQ(Ui_LoadScreenMasks(frames, 2, "scr.msk", 0, 255, keptRaw, keptPixels), 1);
  EXPECT_EQ(TestPixel(924, 0, 0), mixed);
  // Index 0 is the background's mask, which is not handed over. Index 1 is the button's: 100 * 50
  // = 5000 bytes, each still 128.
  EXPECT_EQ(keptRaw[0], nullptr);
  EXPECT_EQ(keptPixels[0], nullptr);
  ASSERT_NE(keptPixels[1], nullptr);
  EXPECT_EQ(std::vector<u8>(keptPixels[1], keptPixels[1] + 100 * 50), good[1].pixels);
  for (u8* p : g_ScreenMaskTable.raw) EXPECT_EQ(p, nullptr);
  // The kept buffer now belongs to the caller, as the table no longer points to it. It is released
  // through the raw pointer; the pixel pointer is not freed on its own.
  std::free(keptRaw[1]);

  // Another alpha scales the background's mask: at 0 the current picture stays.
  Gfx_FillSlot(SLOT_SCREEN, kGreen);
  Gfx_FillSlot(923, kRed);
  // One record is passed for a file of two frames and the load still succeeds, unlike the count of
  // 3 above; the fourth argument is 1 here and 0 there. Slot 923 started red and ends with the
  // screen's green.
  EXPECT_EQ(Ui_LoadScreenMasks(frames, 1, "scr.msk", 1, 0), 1);
  EXPECT_EQ(TestPixel(923, 640, 360), green);
}

TEST_F(UiPictures, FrozenBackdropFiltersTheSceneUnlessVariable992) {
  EXPECT_EQ(Ui_FreezeScreen(), 0) << "no filter mask";
  WriteImages({{"tdfilt.msk", Kel(8, {MaskFrame(1280, 720, 128)})}});
  ASSERT_EQ(Ui_LoadDialogFilterMask(), 1);
  for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B, SLOT_DIALOG_FILTER}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
  Gfx_FillSlot(SLOT_PAGE_A, kGreen);
  Gfx_FillSlot(SLOT_PAGE_B, kGreen);
  // The filter picture is black and its mask is 128 throughout, so the filtered snapshot must
  // differ from the green scene.
  Gfx_FillSlot(SLOT_DIALOG_FILTER, 0);
  g_Layers[0].fillColour = kGreen;  // the scene the freeze composes: no background, green
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  EXPECT_EQ(Ui_FreezeScreen(), SLOT_MENU_SNAPSHOT);
  EXPECT_EQ(g_BackdropFrozen, 1u);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_SCREEN);
  const u32 scene = TestPixel(SLOT_SCREEN, 3, 3);
  EXPECT_NE(TestPixel(SLOT_MENU_SNAPSHOT, 3, 3), scene) << "filtered";

  Scr_SetVar(VAR_QUIT_ASKS, 1);
  // The first freeze left the frozen flag set and the shown page on SLOT_SCREEN. Both are put back
  // so that the second call starts from the same state and differs in the variable alone.
  g_BackdropFrozen = 0;
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  EXPECT_EQ(Ui_FreezeScreen(), SLOT_MENU_SNAPSHOT);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_MENU_SNAPSHOT);
  EXPECT_EQ(TestPixel(SLOT_MENU_SNAPSHOT, 3, 3), TestPixel(SLOT_SCREEN, 3, 3)) << "the plain scene";
}

TEST_F(UiPictures, ViewModeScrollStaysInsideTheBackground) {
  g_ViewMode = 1;
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  // This points at the layer's live rectangle: writing through it sets a case's start, and the
  // scroll's result is read from the same place.
  GfxRect* r = Scene_LayerSourceRect(0);
  struct Case {
    i32 bgW, bgH;
    GfxRect start;
    i32 axisX, axisY;
    GfxRect end;
  };
  // The numbers fit one pixel per 100 units of axis: 1000 moves by 10 and 99 by nothing. The view
  // keeps its 1280 x 720 size and stops at the edges: with a width of 1600 the left side ends at
  // 1600 - 1280 = 320, so 315 + 10 becomes 320.
  const Case cases[] = {
      {1600, 900, {0, 0, 1280, 720}, 1000, 0, {10, 0, 1290, 720}},
      {1600, 900, {315, 0, 1595, 720}, 1000, 0, {320, 0, 1600, 720}},  // clamped at the right
      {1600, 900, {0, 100, 1280, 820}, 0, -1000, {0, 90, 1280, 810}},
      {1600, 900, {0, 5, 1280, 725}, -999, -1000, {0, 0, 1280, 720}},
      {1600, 900, {0, 0, 1280, 720}, 99, 0, {0, 0, 1280, 720}},        // below one step
      {1000, 600, {0, 0, 1280, 720}, 1000, 1000, {0, 0, 1280, 720}},   // smaller than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bgW << "x" << c.bgH << " " << c.axisX << "," << c.axisY);
    ASSERT_TRUE(Gfx_CreateSurface(SLOT_PLANE_FIRST, c.bgW, c.bgH));
    *r = c.start;
    g_StandInRecord.calls.clear();
    InputSnapshot keys{}, pad{};
    pad.axisX = c.axisX;
    pad.axisY = c.axisY;
    // Noted before the call, because a flip makes the old target the shown page.
    const u32 target = g_Transition.targetPage;
    Ui_OnKeysAndPad(1, Plat_TimeMs(), &keys, &pad);
    EXPECT_EQ(r->left, c.end.left);
    EXPECT_EQ(r->top, c.end.top);
    EXPECT_EQ(r->right, c.end.right);
    EXPECT_EQ(r->bottom, c.end.bottom);
    const bool moved = std::memcmp(&c.start, &c.end, sizeof c.start) != 0;
    const auto& calls = g_StandInRecord.calls;
    // The comparison works both ways: a scroll that changes the rectangle must compose the scene,
    // and one that leaves it alone must not.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "Scene_Compose(0)") != calls.end(), moved) << "composed";
    if (moved) {
      EXPECT_EQ(g_Transition.shownPage, target) << "the pages flipped";
    }
  }
}

}  // namespace
