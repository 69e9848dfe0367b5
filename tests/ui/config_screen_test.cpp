// The config screen driven by the keys and the pointer of the headless back-end: opening
// and the failed open, every option of the three pages with what it changes, the sliders'
// geometry, the voice switches, the restore of the defaults, and the master volume on the
// mixer (the headless twin, and ALSA's element where the machine has one).
#include "ui/config_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "app/frame_loop.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/window.h"
#include "audio/audio_test_util.h"
#include "audio/sound_device.h"
#include "audio/speaker_mixer.h"
#include "audio/voice.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "platform/mixer.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "standin_doubles.h"
#include "test_support.h"
#include "text/message_state.h"
#include "ui/mouse_dispatch.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"
#include "ui/yes_no.h"

namespace {

// Where the fixture's pictures put things.
constexpr i32 kLookX = 200, kLookY = 150;      // the selected and focused looks of every page
// Left top corner of record 28. The slider rows of page 2 in Controls and the expected values in
// SliderGeometryAndTheDrag are offsets from this point, so moving it moves pictures, mask and test
// points together.
constexpr i32 kX1 = 300, kY1 = 450;            // the page-2 knob
constexpr i32 kX0 = 150, kY0 = 450;            // the page-3 knob
constexpr i32 kSwitchX = 100, kSwitchY = 660;  // voice switch c at kSwitchX + 40c
// A grey of its own for each picture record, so one pixel tells which record was drawn there.
// Records 0 to 68 give 10 to 214; from record 82 on (10 + 246 = 256) the byte wraps round, so keep
// pixel checks to the lower records.
u8 RecordShade(int record) { return (u8)(10 + 3 * record); }

// Builds the picture records in the order the screen indexes them, each a flat rectangle at its
// place on the 1280x720 page. Shapes and positions have to agree with the boxes in Controls, since
// one is what is drawn and the other is what the pointer hits.
std::vector<KelWriterFrame> ScreenFrames(int count) {
  std::vector<KelWriterFrame> f;
  // The order of the tests matters: 22, 25, 28, 29 and 32 are picked out before the r < 33 branch
  // would make them looks. Records 1 to 21 go two to a column, so 1 and 2 sit at x 40 and 3 and 4
  // at x 110. Records 33 to 68 are three runs of twelve, so 33, 45 and 57 share the place of
  // switch 0. What lies past 68 is a 4x4 filler in the corner.
  for (int r = 0; r < count; ++r) {
    const u8 s = RecordShade(r);
    if (r == 0)
      f.push_back(UiTestRgb(1280, 720, s));
    else if (r <= 21)
      f.push_back(UiTestRgb(60, 24, s, 40 + 70 * ((r - 1) / 2), 20));
    else if (r == 22 || r == 25 || r == 29)
      f.push_back(UiTestRgb(1000, 400, s, 100, 100));
    else if (r == 28)
      f.push_back(UiTestRgb(24, 21, s, kX1, kY1));
    else if (r == 32)
      f.push_back(UiTestRgb(24, 21, s, kX0, kY0));
    else if (r < 33)
      f.push_back(UiTestRgb(800, 300, s, kLookX, kLookY));
    else if (r < 69)
      f.push_back(UiTestRgb(30, 20, s, kSwitchX + 40 * ((r - 33) % 12), kSwitchY));
    else
      f.push_back(UiTestRgb(4, 4, s, 1200, 700));
  }
  return f;
}

// The rectangle of one control. x1 and y1 are exclusive, as IdMask fills up to but not including
// them.
struct Box {
  int id;
  i32 x0, y0, x1, y1;
};
// The controls of a page as the id mask holds them.
std::vector<Box> Controls(int page) {
  std::vector<Box> b;
  // The common buttons, the same on the three pages: 60x24 and 70 apart, on the places of picture
  // records 1 to 20. Button 107 covers x 460 to 519.
  for (int id = 101; id <= 110; ++id) b.push_back({id, 40 + 70 * (id - 101), 20, 100 + 70 * (id - 101), 44});
  // The option boxes are written relative to the corner of the looks; this moves them onto the
  // page. The knob rows and the voice switches hang on other corners and are pushed directly.
  auto rects = [&](std::initializer_list<Box> list) {
    for (Box r : list) b.push_back({r.id, kLookX + r.x0, kLookY + r.y0, kLookX + r.x1, kLookY + r.y1});
  };
  // Ids 3 to 6 are the fit modes 0 to 3, which is why a click on 6 is expected to give mode 3 and
  // letterbox shows at id 4.
  if (page == 1) {
    rects({{1, 0, 0, 13, 13},       {2, 113, 0, 126, 13},     {3, 0, 39, 13, 52},       {4, 113, 39, 126, 52},
           {5, 252, 39, 265, 52},   {6, 372, 39, 385, 52},    {7, 0, 122, 13, 136},     {8, 80, 122, 93, 136},
           {9, 159, 122, 172, 136}, {10, 511, 122, 524, 136}, {11, 591, 122, 604, 136}, {12, 0, 161, 13, 174},
           {13, 80, 161, 93, 174},  {14, 511, 161, 524, 174}, {15, 591, 161, 604, 174}, {16, 0, 200, 13, 213},
           {17, 80, 200, 93, 213},  {18, 159, 200, 172, 213}, {19, 0, 239, 13, 252},    {20, 143, 239, 156, 252},
           {21, 257, 239, 270, 252}});
  } else if (page == 2) {
    // Ids 1 to 5 are the text speeds 0 to 4, left to right; the remaining boxes here are the pairs
    // whose settings EveryOptionByClick checks.
    rects({{1, 92, 0, 105, 13},
           {2, 165, 0, 178, 13},
           {3, 267, 0, 280, 13},
           {4, 340, 0, 353, 13},
           {5, 413, 0, 426, 13},
           {7, 0, 132, 13, 145},
           {8, 108, 132, 121, 145},
           {10, 161, 189, 174, 202},
           {11, 218, 189, 238, 202},
           {12, 649, 189, 662, 202},
           {13, 706, 189, 719, 202}});
    // The two sliders of page 2. The row begins 20 pixels left of the knob's lowest place and runs
    // well past its highest, so the pointer still hits the control at both ends of the travel. It
    // is 21 pixels high, like the knob picture.
    b.push_back({6, kX1 - 20, kY1, kX1 + 200, kY1 + 21});
    b.push_back({9, kX1 + 360, kY1 + 97, kX1 + 580, kY1 + 118});
  } else {
    rects({{4, 0, 0, 13, 13}, {5, 80, 0, 93, 13}, {7, 0, 38, 13, 51}, {8, 80, 38, 93, 51}});
    // The sliders of page 3: 1 is the master volume, 2 the voices, 3 the music. Rows 1, 3, 6 and 9
    // lie 37 pixels apart, and 2 shares the top row with 1, further to the right.
    b.push_back({1, kX0 - 20, kY0, kX0 + 200, kY0 + 21});
    b.push_back({2, kX0 + 440, kY0, kX0 + 650, kY0 + 21});
    b.push_back({3, kX0 - 20, kY0 + 37, kX0 + 200, kY0 + 58});
    b.push_back({6, kX0 - 20, kY0 + 74, kX0 + 200, kY0 + 95});
    b.push_back({9, kX0 - 20, kY0 + 111, kX0 + 200, kY0 + 132});
    // Switch c has the id 10 + c, so the twelve take 10 to 21. Each box is the 30x20 of its
    // pictures.
    for (int c = 0; c < 12; ++c)
      b.push_back({10 + c, kSwitchX + 40 * c, kSwitchY, kSwitchX + 40 * c + 30, kSwitchY + 20});
  }
  return b;
}

// Paints each control's id into an 8-bit picture in which 0 means no control. The largest id, 110,
// fits the byte. A smaller w and h do not scale the boxes, they only cut them off; that is enough
// for the test that wants a mask of the wrong size.
KelWriterFrame IdMask(int page, u32 w = 1280, u32 h = 720) {
  KelWriterFrame m;
  m.width = w;
  m.height = h;
  m.pixels.assign((size_t)w * h, 0);
  for (const Box& r : Controls(page))
    for (i32 y = r.y0; y < r.y1 && y < (i32)h; ++y)
      for (i32 x = r.x0; x < r.x1 && x < (i32)w; ++x) m.pixels[(size_t)y * w + x] = (u8)r.id;
  return m;
}

// Fixture for the tests on the headless display and mixer. SetUp builds a display, the page
// surfaces, a 1:1 letterbox viewport and a mixer at half volume; the pictures are left to the
// tests, because some need a set that fails to load. The tests write straight into the global
// settings, so these are saved and put back.
class ConfigScreen : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    Test_RestoreStandIns();  // the real screen opens and draws
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    // Two different pages are needed: opening draws into the target and the wipe makes it the
    // shown one. Tests read the shown page after Settle, and the target page through Drawn.
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    ASSERT_TRUE(Gfx_CreateViewport(FIT_MODE_LETTERBOX, 1280, 720, 1280, 720));
    // Taken before the first change below, so TearDown gives the next test the settings this one
    // found.
    settings_ = g_Settings;
    // Known starting values that the key test counts on: with MsgAlpha at 9, its first step has to
    // give 10.
    g_Settings.Dialog = 1;
    g_Settings.MsgAlpha = 9;
    g_Settings.AutoMsg = 7;
    g_Settings.MsgSpeed = 3;
    ConfigUi_ResetState();
    // The fields used here are, in order, whether the element exists, the lowest and highest value
    // and the present value; the sixth is the mute state. The last two start at 0 so that counts
    // begin afresh.
    PlatHeadless_SetMixer({1, 0, 65535, 32768, 1, 0, 0, 0});
    Mixer_CreateSpeakerMixer(0);
  }
  // Takes things down roughly in reverse: the dialog and the screen first, then the mixer and the
  // viewport, and the display before the base class cleans up.
  void TearDown() override {
    YesNo_ResetState();
    ConfigUi_ResetState();
    Mixer_DestroySpeakerMixer();
    Gfx_DestroyViewport();
    g_Settings = settings_;
    // EveryOptionByClick fills this list; left in place it would reach the tests that run after
    // it.
    g_VoicePrefixLists[2].clear();
    display_.reset();
    UiDispatchTest::TearDown();
  }

  // Writes the archive the screen loads from: the pictures with a fully opaque mask for each, one
  // id mask per page, and the pictures of the yes/no dialog, which the restore question needs. The
  // default of 69 frames is the 33 page records plus three for each of the 12 voice switches. The
  // id mask keeps 16:9, so a width of 640 gives 640x360.
  void WritePictures(int frameCount = 69, u32 idWidth = 1280) {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    std::vector<KelWriterFrame> frames = ScreenFrames(frameCount), masks;
    for (const KelWriterFrame& f : frames) masks.push_back(UiTestMask(f, 255));
    files.push_back({"cfgbg.kel", UiTestKel(24, frames)});
    files.push_back({"cfgbg.msk", UiTestKel(8, masks)});
    for (int p = 1; p <= 3; ++p)
      files.push_back(
          {"cfg_p" + std::to_string(p) + "m.msk", UiTestKel(8, {IdMask(p, idWidth, idWidth * 9 / 16)})});
    UiTestAddDialogPictures(&files);
    Test_WriteArchive("CHIP+.ARC", files);
  }

  // Opens on page 1..3 and waits for the wipe.
  void OpenOn(int page) {
    // Pages are numbered from 1 here, while g_ConfigScreen.page counts from 0. A failing ASSERT
    // leaves only this helper, so the calling test goes on after it.
    ASSERT_EQ(ConfigUi_Open(page, 0), 1);
    Settle();
  }
  // The pointer onto the centre of control id of the current page, and a click there.
  static Box Find(int id) {
    // The stored page counts from 0 and Controls from 1, hence the + 1.
    for (const Box& b : Controls(g_ConfigScreen.page + 1))
      if (b.id == id) return b;
    // The empty box returned after this would send a click to 0, 0; the recorded failure tells why
    // the rest of the test then goes wrong.
    ADD_FAILURE() << "no control " << id;
    return {};
  }
  // Moves there first, then presses, then releases. The release has to be its own call: a PointAt
  // without a press is just a move and leaves a running drag alive, which the drag test makes use
  // of.
  void ClickAt(i32 x, i32 y) {
    PointAt(x, y, false);
    PointAt(x, y, true);
    Ui_OnLeftButtonUp();
  }
  void Click(int id) {
    const Box b = Find(id);
    ClickAt((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
  }
  // The screen as the renderer would show it: drawn into the target page.
  static u32 Drawn(int x, int y) {
    // Draws anew on each call, so a change of mixer or settings between two calls shows up without
    // running a frame.
    ConfigUi_Draw(0, 1);
    return TestPixel((int)g_Transition.targetPage, x, y);
  }
  // The pixel value of a grey: 10 becomes 0x0A0A0A.
  static u32 Shade(u8 v) { return (u32)v << 16 | (u32)v << 8 | v; }

  std::unique_ptr<GfxTestDisplay> display_;
  GameSettings settings_{};
};

// Checks the conversion between percent and the element's own range, then the two ways it can
// fail: no element, and a range with no width.
TEST_F(ConfigScreen, MasterVolumePercentOnTheTwin) {
  u32 p = 0;
  ASSERT_EQ(Mixer_GetVolumePercent(&p), 1);
  EXPECT_EQ(p, 50u) << "32768 of 0..65535";
  // 50 % of 65535 is 32767.5 and is written as 32767, one below the 32768 that also reads as 50.
  ASSERT_EQ(Mixer_SetVolumePercent(50), 1);
  EXPECT_EQ(PlatHeadless_Mixer().value, 32767);
  // Both ends must be exact. 10 % is written as 6553, which is a little under a tenth of the
  // range, yet has to read back as 10; a read that merely cut off the fraction would give 9, and
  // the slider would drift.
  for (auto [percent, value] : {std::pair{0, 0}, {100, 65535}, {10, 6553}}) {
    ASSERT_EQ(Mixer_SetVolumePercent(percent), 1);
    EXPECT_EQ(PlatHeadless_Mixer().value, value) << percent;
    ASSERT_EQ(Mixer_GetVolumePercent(&p), 1);
    EXPECT_EQ((int)p, percent);
  }
  EXPECT_EQ(PlatHeadless_Mixer().lookups, 1u) << "the control is looked up once";

  // No element: every operation gives 0, and each call looks again.
  PlatHeadless_SetMixer({0, 0, 65535, 0, 1, 0, 0, 0});
  Mixer_CreateSpeakerMixer(0);
  u32 muted = 0;
  EXPECT_EQ(Mixer_GetVolumePercent(&p), 0);
  EXPECT_EQ(Mixer_SetVolumePercent(30), 0);
  EXPECT_EQ(Mixer_GetMute(&muted), 0);
  EXPECT_EQ(Mixer_Unmute(), 0);
  EXPECT_GE(PlatHeadless_Mixer().lookups, 4u);
  // An empty range fails like a missing element instead of dividing by zero.
  PlatHeadless_SetMixer({1, 40, 40, 40, 1, 0, 0, 0});
  Mixer_CreateSpeakerMixer(0);
  EXPECT_EQ(Mixer_GetVolumePercent(&p), 0);
  EXPECT_EQ(Mixer_SetVolumePercent(30), 0);
  // The failure has to come before the element is touched, not after a write of some made-up
  // value.
  EXPECT_EQ(PlatHeadless_Mixer().writes, 0u);
}

TEST_F(ConfigScreen, OpensByF1AndByTheScriptAndDrawsItsPage) {
  WritePictures();
  ShowWaitingMessage();
  Frame(UI_KEY_F1);
  ASSERT_EQ(g_ConfigScreen.open, 1u);
  EXPECT_EQ(g_ConfigScreen.page, 0);
  EXPECT_EQ(g_ConfigNoClose, 0u);
  EXPECT_EQ(g_ClockPaused, 1u);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr);
  Settle();
  // 5, 5 lies outside the page frame, which starts at 100, 100, so the background shows. 150, 150
  // is inside the frame but left of the looks.
  EXPECT_EQ(TestPixel((int)g_Transition.shownPage, 5, 5), Shade(RecordShade(0)));
  EXPECT_EQ(TestPixel((int)g_Transition.shownPage, 150, 150), Shade(RecordShade(22))) << "page 1's frame";
  // The selected fit mode (letterbox, id 4) shows the selected look.
  EXPECT_EQ(TestPixel((int)g_Transition.shownPage, kLookX + 115, kLookY + 41), Shade(RecordShade(23)));
  Frame(UI_KEY_SPACE);
  EXPECT_EQ(g_ConfigScreen.open, 0u) << "cancel closes";
  Frame(0);

  // The script's command opens page 1 with the close button unusable.
  g_SceneReturnPending = 0;
  Settle();
  g_MsgShown = g_MsgWaitClick = 0;
  // A page other than the first, so that the check for page 0 below shows the script's command
  // chose it.
  g_ConfigScreen.page = 2;
  Bytes b;
  b.u8_(OP_OPEN_CONFIG).u8_(0).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  sound_->dir.WriteScript("start", b.b);
  ASSERT_EQ(Scr_LoadScript("start"), 1);
  Scr_Run(Plat_TimeMs(), 0);
  ASSERT_EQ(g_ConfigScreen.open, 1u);
  EXPECT_EQ(g_ConfigScreen.page, 0);
  EXPECT_EQ(g_ConfigNoClose, 1u);
  Settle();
  // x is 535, inside the box of 108, and the mask does hold that id there. The answer 0 therefore
  // comes from g_ConfigNoClose; 107 right beside it still answers.
  EXPECT_EQ(ConfigUi_HitTest(40 + 70 * 7 + 5, 30), 0) << "108 is refused";
  EXPECT_EQ(ConfigUi_HitTest(40 + 70 * 6 + 5, 30), 107);
  Scr_UnloadScript();
  // One pixel past the right edge gives -1, distinct from the 0 for a point on the page without a
  // usable control.
  EXPECT_EQ(ConfigUi_HitTest(1280, 5), -1);
}

// An open that fails must leave no trace: screen closed, clock running, image slots empty and the
// return to the scene asked for.
TEST_F(ConfigScreen, AFailedOpenGivesEverythingBack) {
  struct Case {
    const char* what;
    int frames;
    u32 idWidth;
  };
  // The case without pictures has to stay first, because the others write an archive that remains
  // for the cases after them.
  const Case cases[] = {{"no pictures", 0, 1280}, {"102 frames", 102, 1280}, {"id mask 640x360", 69, 640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.frames) WritePictures(c.frames, c.idWidth);
    // Cleared for each case, so the 1 expected below was set by this open and not left by the one
    // before.
    g_SceneReturnPending = 0;
    EXPECT_EQ(ConfigUi_Open(2, 0), 0);
    EXPECT_EQ(g_ConfigScreen.open, 0u);
    EXPECT_EQ(g_ClockPaused, 0u) << "the game clock runs again";
    EXPECT_EQ(g_SceneReturnPending, 1u) << "back to the scene";
    for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++slot)
      EXPECT_EQ(Gfx_SlotSurface(slot), nullptr) << slot;
    Settle();
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr) << "slot 2040 is released";
  }
}

// Every option of every page, clicked: the setting it writes and what follows from it.
TEST_F(ConfigScreen, EveryOptionByClick) {
  WritePictures();
  // List 2 belongs to character 3, whose switch is c = 2, id 12. The name ABC leads to ABC_Off and
  // ABC_On in the archive; OTHER serves the last switch, id 21.
  g_VoicePrefixLists[2] = {"ABC"};
  Test_WriteArchive("voice.arc", {{"ABC_Off.ogg", Test_OggMember(4000, 2, 44100)},
                                  {"ABC_On.ogg", Test_OggMember(4000, 2, 44100)},
                                  {"OTHER_Off.ogg", Test_OggMember(4000, 2, 44100)}});
  const GameSettings& s = g_Settings;
  struct Case {
    int page, id;
    std::function<bool()> seen;
    const char* what;
  };
  // The rows run in order on one state and are grouped by page, since a change of page reopens the
  // screen. DeactivePlay, SkipType, SelAuto, VoiceSkip and DisablePan are each moved away from
  // their starting value and then back in the next row, so the second click also proves a change.
  // Keep such pairs together and in this order.
  const Case cases[] = {
      {1, 6, [] { return g_Viewport->fitMode == 3; }, "fit mode 3: the viewport"},
      {1, 3, [] { return g_Viewport->fitMode == 0; }, "fit mode 0"},
      {1, 9, [&] { return s.EffectSkip == 2; }, "EffectSkip 2"},
      {1, 11, [&] { return s.Dialog == 0; }, "Dialog 0"},
      {1, 13, [&] { return s.DisableCursor == 1; }, "DisableCursor 1"},
      {1, 18, [&] { return s.CursorHide == 2; }, "CursorHide 2"},
      {1, 20, [&] { return s.RButtonMode == 1; }, "RButtonMode 1"},
      {1, 15, [&] { return s.DeactivePlay == 0 && g_SoundSystem && !g_SoundSystem->device.globalFocus; },
       "DeactivePlay 0: a new sound system"},
      {1, 14, [&] { return s.DeactivePlay == 1 && g_SoundSystem && g_SoundSystem->device.globalFocus; },
       "DeactivePlay 1"},
      {2, 1, [] { return Cfg_EffectiveMsgSpeed() == 0; }, "text speed 0 for the next message"},
      {2, 5, [] { return Cfg_EffectiveMsgSpeed() == 4; }, "text speed 4"},
      {2, 8, [&] { return s.SkipType == 0; }, "SkipType 0"},
      {2, 7, [&] { return s.SkipType == 1 && g_SkipAfterChoice == 0; }, "SkipType 1 clears skip-after-choice"},
      {2, 11, [&] { return s.SelSkip == 0; }, "SelSkip 0"},
      {2, 10, [&] { return s.SelSkip == 1; }, "SelSkip 1"},
      {2, 12, [&] { return s.SelAuto == 1; }, "SelAuto 1"},
      {2, 13, [&] { return s.SelAuto == 0; }, "SelAuto 0"},
      {3, 5, [&] { return s.VoiceSkip == 1; }, "VoiceSkip 1"},
      {3, 4, [&] { return s.VoiceSkip == 0; }, "VoiceSkip 0"},
      {3, 8, [&] { return s.DisablePan == 1; }, "DisablePan 1"},
      {3, 7, [&] { return s.DisablePan == 0; }, "DisablePan 0"},
      {3, 12, [] { return Voice_IsMuted(0, 3) == 1 && Snd_SlotStream(Snd_Device(), SND_SLOT_VOICE_SAMPLE); },
       "character 3 muted, its Off sample plays"},
      {3, 21, [] { return Voice_IsMuted(0, 0) == 1 && g_SampleVoiceCharacter == 0; }, "other voices muted"},
  };
  g_Settings.EffectSkip = g_Settings.Dialog = g_Settings.DisableCursor = 0;
  g_Settings.CursorHide = g_Settings.RButtonMode = g_Settings.SelSkip = g_Settings.SelAuto = 0;
  g_Settings.DeactivePlay = 1;
  g_Settings.SkipType = 1;
  g_Settings.VoiceSkip = 0;
  g_Settings.DisablePan = 0;
  // All switches start on, so a first click mutes.
  for (int c = 0; c < 12; ++c) g_Settings.Mute[c] = 0;
  int page = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.page != page) {
      ConfigUi_ResetState();
      OpenOn(c.page);
      page = c.page;
    }
    // Set before every click, so the SkipType 1 row can see it cleared.
    g_SkipAfterChoice = 1;
    // Silences the sample slot, so a stream found there afterwards was started by this click.
    Snd_StopSlot(Snd_Device(), SND_SLOT_VOICE_SAMPLE);
    Click(c.id);
    // By mouse the focus stays on the clicked option; by key it moves on, as the next test shows.
    EXPECT_EQ(g_ConfigScreen.focus, c.id);
    EXPECT_TRUE(c.seen());
    // A radio option just chosen is not off, so 0 is expected. The voice switches, ids 10 and up
    // on page 3, were on and have just been turned off, so they give 1.
    EXPECT_EQ(ConfigUi_IsOptionOff(c.id), c.id >= 10 && c.page == 3 ? 1 : 0) << "now the selected option";
  }
  // The switch back on plays the On sample.
  Snd_StopSlot(Snd_Device(), SND_SLOT_VOICE_SAMPLE);
  // The loop ended on page 3 with character 3 muted, so the same switch now turns the voice on
  // again.
  Click(12);
  EXPECT_EQ(Voice_IsMuted(0, 3), 0);
  EXPECT_NE(Snd_SlotStream(Snd_Device(), SND_SLOT_VOICE_SAMPLE), nullptr);
}

// By key a radio choice moves the focus on inside its group; the sliders step and wrap.
TEST_F(ConfigScreen, KeysStepOptionsAndSliders) {
  WritePictures();
  OpenOn(2);
  // Focus and grid place are set together because the arrow keys go by the grid; id 3 is the third
  // text speed, in column 2 counted from 0.
  g_ConfigScreen.focus = 3;
  g_ConfigScreen.gridRow = 2;
  g_ConfigScreen.gridColumn = 2;
  Frame(UI_KEY_RETURN);
  Frame(0);
  EXPECT_EQ(g_Settings.MsgSpeed, 2);
  EXPECT_EQ(g_ConfigScreen.focus, 4) << "the focus leaves the selected option";
  EXPECT_EQ(g_ConfigScreen.gridColumn, 3);
  // Down from the text speeds reaches the alpha slider; eleven steps come round again.
  Frame(UI_KEY_DOWN);
  Frame(0);
  ASSERT_EQ(g_ConfigScreen.focus, 6);
  std::vector<int> seen;
  for (int i = 0; i < 11; ++i) {
    Frame(UI_KEY_RETURN);
    Frame(0);
    seen.push_back(g_Settings.MsgAlpha);
  }
  // The range is 1 to 11: after 11 comes 1, not 0.
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  ConfigUi_LoadPage(3);
  Settle();
  // Master: the next multiple of 10, from above 100 to 0; a muted mixer is unmuted first.
  PlatHeadless_SetMixer({1, 0, 65535, 32768, 1, 1, 0, 0});
  g_ConfigScreen.focus = 1;
  std::vector<int> percent;
  for (int i = 0; i < 7; ++i) {
    // Sends the activation straight to the focused control, without a key or a frame.
    ConfigUi_OnAction(1, 0, 0, 0);
    u32 p = 0;
    Mixer_GetVolumePercent(&p);
    percent.push_back((int)p);
  }
  EXPECT_EQ(percent, (std::vector<int>{60, 70, 80, 90, 100, 0, 10}));
  EXPECT_EQ(PlatHeadless_Mixer().muted, 0);
  // Music: +100, from above 1000 to 0, a muted group sounding again.
  g_Settings.Volume[19] = 950;
  g_Settings.Mute[19] = 1;
  g_ConfigScreen.focus = 3;
  ConfigUi_OnAction(1, 0, 0, 0);
  EXPECT_EQ(g_Settings.Volume[19], 0);
  EXPECT_EQ(g_Settings.Mute[19], 0);
  ConfigUi_OnAction(1, 0, 0, 0);
  EXPECT_EQ(g_Settings.Volume[19], 100);
  // Voice: every character follows.
  g_ConfigScreen.focus = 2;
  // Only the first character is set; the other eleven reach 400 because the step from 300 is
  // written to all twelve.
  g_Settings.Volume[0] = 300;
  ConfigUi_OnAction(1, 0, 0, 0);
  for (int c = 0; c < 12; ++c) EXPECT_EQ(g_Settings.Volume[c], 400) << c;
}

TEST_F(ConfigScreen, SliderGeometryAndTheDrag) {
  WritePictures();
  OpenOn(3);
  struct Case {
    const char* what;
    // The functions share one form: a point in, the slider's value out, or -1 when y is off the
    // slider's row. They go by the picture positions and not by the open page, so the page-2
    // sliders can be asked while page 3 is open.
    int (*fn)(i32, i32);
    i32 x, y;
    int want;
  };
  // The points sit on either side of each limit. The travel is 145 pixels, so the second slider of
  // page 2 runs from +389 to +534. A row is 21 high: +20 still counts and +21 does not. Past the
  // master's +145 the value jumps from 80 to 100.
  const Case cases[] = {
      {"alpha at x1", ConfigUi_AlphaFromX, kX1, kY1, 1},
      {"alpha past x1", ConfigUi_AlphaFromX, kX1 + 1, kY1, 1},
      {"alpha middle", ConfigUi_AlphaFromX, kX1 + 67, kY1 + 20, 6},
      {"alpha at +145", ConfigUi_AlphaFromX, kX1 + 145, kY1, 11},
      {"alpha off the row", ConfigUi_AlphaFromX, kX1 + 50, kY1 + 21, -1},
      {"auto at +389", ConfigUi_AutoSpeedFromX, kX1 + 389, kY1 + 97, 1},
      {"auto at +533", ConfigUi_AutoSpeedFromX, kX1 + 533, kY1 + 97, 10},
      {"auto at +534", ConfigUi_AutoSpeedFromX, kX1 + 534, kY1 + 97, 11},
      {"auto past +534", ConfigUi_AutoSpeedFromX, kX1 + 535, kY1 + 97, 11},
      {"master at x0", ConfigUi_MasterFromX, kX0, kY0, 0},
      {"master just in", ConfigUi_MasterFromX, kX0 + 1, kY0, 0},
      {"master at +145", ConfigUi_MasterFromX, kX0 + 145, kY0, 80},
      {"master past +145", ConfigUi_MasterFromX, kX0 + 146, kY0, 100},
      {"master above the row", ConfigUi_MasterFromX, kX0 + 50, kY0 - 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.x, c.y), c.want) << c.what;
  EXPECT_EQ(ConfigUi_VolumeFromX(3, kX0 + 145, kY0 + 37), 800) << "900 only by key";
  EXPECT_EQ(ConfigUi_VolumeFromX(3, kX0 + 146, kY0 + 37), 1000);
  EXPECT_EQ(ConfigUi_VolumeFromX(6, kX0, kY0 + 74), 0);
  EXPECT_EQ(ConfigUi_VolumeFromX(9, kX0 + 89, kY0 + 111), 500);
  // Slider 2 begins 467 pixels right of kX0, so its middle is checked at 467 + 89, the same 89 as
  // for slider 9 above.
  EXPECT_EQ(ConfigUi_VolumeFromX(2, kX0 + 467 + 89, kY0), 500);
  // This height is the master's row; slider 3 lies 37 pixels lower.
  EXPECT_EQ(ConfigUi_VolumeFromX(3, kX0 + 89, kY0), -1);

  // A click on the row sets the value; a press on the knob drags it until release.
  Click(6);
  // The click before this was for the focus, but it landed within the travel and sets a volume
  // too. Back to 0, so that the 500 below comes from the next click.
  g_Settings.Volume[20] = 0;
  ClickAt(kX0 + 100, kY0 + 80);
  EXPECT_EQ(g_Settings.Volume[20], 500);
  // The knob moves 0.145 pixels per unit: 500 gives 72.5, so its left edge is at 222. The press 2
  // pixels further in is on the knob, not on the bare row.
  const i32 knob = (i32)(0.145 * 500 + kX0);
  PointAt(knob + 2, kY0 + 80, false);
  PointAt(knob + 2, kY0 + 80, true);
  ASSERT_EQ(g_ConfigScreen.dragging, 1u);
  // 300 is beyond both the travel and the row's box. During a drag only x counts against the
  // range, held at 1000, and the control under the pointer is not asked.
  PointAt(kX0 + 300, kY0 + 80, false);
  EXPECT_EQ(g_Settings.Volume[20], 1000) << "the dragged knob follows past the end";
  EXPECT_EQ(g_ConfigScreen.focus, 6) << "the drag keeps its control";
  Ui_OnLeftButtonUp();
  EXPECT_EQ(g_ConfigScreen.dragging, 0u);
  // The master knob on the mixer, by mouse: 100 % is the top of the range.
  ClickAt(kX0 + 150, kY0 + 5);
  EXPECT_EQ(PlatHeadless_Mixer().value, 65535);
  // A deactivation ends a drag.
  g_ConfigScreen.focus = 1;
  // The master knob moves 1.56 pixels per percent. The click above left it at 100 %, so it stands
  // at 150 + 156 = 306, and the point asked for is 301.
  ASSERT_EQ(ConfigUi_HitMasterKnob((i32)(1.56 * 100 + kX0) - 5, kY0 + 5), 1);
  PlatMsg deactivate;
  deactivate.kind = PMSG_ACTIVATE;
  // An activation message with 0 in wParam means the window loses its activation.
  deactivate.wParam = 0;
  Wnd_Proc(deactivate);
  EXPECT_EQ(g_ConfigScreen.dragging, 0u);
}

TEST_F(ConfigScreen, MixerChangeRedrawsPageThreeAndTheKnobShowsTheMixer) {
  WritePictures();
  OpenOn(3);
  // 150 + 78 = 228 is the knob's left edge at 50 %; the checks look 2 pixels inside it.
  const i32 at50 = (i32)(kX0 + 1.56 * 50);
  EXPECT_EQ(Drawn(at50 + 2, kY0 + 2), Shade(RecordShade(32))) << "the knob at 50 %";
  PlatHeadless_SetMixer({1, 0, 65535, 0, 1, 0, 0, 0});
  // Cleared so that the 1 below was set by the mixer change.
  g_ForceFrame = 0;
  ASSERT_EQ(Mixer_PollChanged(), 1);
  ConfigUi_OnMixerChange();
  EXPECT_EQ(g_ConfigScreen.redraw, 1u);
  EXPECT_EQ(g_ForceFrame, 1u);
  EXPECT_EQ(Drawn(kX0 + 2, kY0 + 2), Shade(RecordShade(32))) << "the knob at 0 %";
  // Without a mixer there is no master knob.
  PlatHeadless_SetMixer({0, 0, 0, 0, 0, 0, 0, 0});
  Mixer_CreateSpeakerMixer(0);
  EXPECT_NE(Drawn(kX0 + 2, kY0 + 2), Shade(RecordShade(32)));
  // No value is expected here; it is enough that an action without a mixer returns.
  ConfigUi_OnAction(1, 0, 0, 0);
  // On page 1 a mixer change draws nothing.
  ConfigUi_LoadPage(1);
  Settle();
  g_ConfigScreen.redraw = 0;
  g_ForceFrame = 0;
  ConfigUi_OnMixerChange();
  EXPECT_EQ(g_ConfigScreen.redraw, 0u);
  EXPECT_EQ(g_ForceFrame, 0u);
}

// Sets values away from the defaults, asks for the restore by key and checks that nothing changes
// until the question is answered, then what is reset and what is kept.
TEST_F(ConfigScreen, RestoreDefaultsAsksFirst) {
  WritePictures();
  OpenOn(1);
  g_Settings.MsgSpeed = 0;
  g_Settings.MsgAlpha = 2;
  g_Settings.EffectSkip = 2;
  g_Settings.Volume[19] = 100;
  g_Settings.Mute[5] = 1;
  // One mute on each side of the limit: 5 is reset and 15 is kept.
  g_Settings.Mute[15] = 1;
  g_Viewport->fitMode = 3;
  Mixer_SetVolumePercent(30);
  g_ConfigScreen.focus = 107;
  Frame(UI_KEY_RETURN);
  ASSERT_EQ(g_YesNo.open, 1u);
  EXPECT_EQ(g_PendingRestoreDefaults, 1u);
  EXPECT_EQ(g_Settings.MsgSpeed, 0) << "nothing before the answer";
  // Yes.
  g_YesNo.answer = 0;
  YesNo_Close();
  for (int i = 0; i < 20; ++i) Frame(0);
  EXPECT_EQ(g_Settings.MsgSpeed, 3);
  EXPECT_EQ(g_Settings.MsgAlpha, 9);
  EXPECT_EQ(g_Settings.EffectSkip, 0);
  EXPECT_EQ(g_Settings.Volume[19], 700);
  EXPECT_EQ(g_Settings.Mute[5], 0);
  EXPECT_EQ(g_Settings.Mute[15], 1) << "13..17 keep their values";
  EXPECT_EQ(g_Viewport->fitMode, FIT_MODE_FULL);
  u32 p = 0;
  ASSERT_EQ(Mixer_GetVolumePercent(&p), 1);
  EXPECT_EQ(p, 30u) << "the master volume stays";
}

// On a machine with ALSA's "Master" element the slider moves the real element.
TEST(ConfigMixerDevice, MasterSliderMovesTheAlsaElement) {
  // Works on the machine's real sound card, so it skips where there is none to use, and the skip
  // below closes the mixer it opened.
  if (!Plat_MixerOpen(PLAT_MIXER_ALSA)) GTEST_SKIP() << "no ALSA mixer on the default card";
  i32 lo = 0, hi = 0, before = 0;
  if (!Plat_MixerFindVolume(&lo, &hi) || hi <= lo || !Plat_MixerGetVolume(&before)) {
    Plat_MixerClose();
    GTEST_SKIP() << "the default card has no usable \"Master\" element";
  }
  // A speaker mixer made by hand on the device already open. The control ids are left unknown, so
  // the first operation has to find the element itself.
  SpeakerMixer m{};
  m.open = 1;
  m.volumeControlId = m.muteControlId = MIXER_CONTROL_UNKNOWN;
  SpeakerMixer* old = g_SpeakerMixer;
  g_SpeakerMixer = &m;
  // EXPECT and not ASSERT from here on: an ASSERT would return at once, leaving the machine's
  // volume changed and g_SpeakerMixer pointing at the local m.
  EXPECT_EQ(Mixer_SetVolumePercent(100), 1);
  i32 v = 0;
  EXPECT_EQ(Plat_MixerGetVolume(&v), 1);
  EXPECT_EQ(v, hi);
  EXPECT_EQ(Mixer_SetVolumePercent(0), 1);
  EXPECT_EQ(Plat_MixerGetVolume(&v), 1);
  EXPECT_EQ(v, lo);
  // Puts back the level the machine had before the test.
  Plat_MixerSetVolume(before);
  g_SpeakerMixer = old;
  Plat_MixerClose();
}

}  // namespace
