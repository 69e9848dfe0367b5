// The save/load screen driven by the keys and pad of the headless back-end: opening and
// the failed open, its pages, saving, loading, the thumbnails, dates and NEW mark.
#include "ui/save_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/input.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "audio/audio_test_util.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/save_blocks.h"
#include "script/save_slots.h"
#include "script/save_thumbnail.h"
#include "script/vars.h"
#include "standin_doubles.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"
#include "ui/yes_no.h"

namespace {

using Sounds = std::vector<std::string>;
using CallList = std::vector<std::string>;

// Colours (blue, green, red) of the fixture pictures, one per frame record.
u8 RecordShade(int record) { return (u8)(20 + 10 * record); }
constexpr u8 kThumbShade = 222;
constexpr u8 kNewShade = 250;

// The frames of one mode's picture: records 0..20 placed as the game's pictures are.
std::vector<KelWriterFrame> ScreenFrames(int count) {
  std::vector<KelWriterFrame> f;
  f.push_back(UiTestRgb(1280, 720, RecordShade(0)));
  for (int r = 1; r <= 16; ++r) f.push_back(UiTestRgb(60, 24, RecordShade(r), 40 + 70 * ((r - 1) / 2), 20));
  f.push_back(UiTestRgb(786, 404, RecordShade(17), 320, 224));  // slot sheet
  f.push_back(UiTestRgb(786, 404, RecordShade(18), 320, 224));
  f.push_back(UiTestRgb(100, 330, RecordShade(19), 150, 224));  // tab sheet
  f.push_back(UiTestRgb(100, 330, RecordShade(20), 150, 224));
  while ((int)f.size() < count) f.push_back(UiTestRgb(4, 4, 1));
  return f;
}

// The id mask: slot positions over their thumbnails, the tabs over their strips, the
// buttons over their frames.
KelWriterFrame IdMask() {
  KelWriterFrame m;
  m.width = 1280;
  m.height = 720;
  m.pixels.assign((size_t)1280 * 720, 0);
  auto fill = [&](int x0, int y0, int w, int h, u8 id) {
    for (int y = y0; y < y0 + h; ++y) std::memset(&m.pixels[(size_t)y * 1280 + x0], id, (size_t)w);
  };
  for (int i = 0; i < 12; ++i) fill(325 + 204 * (i % 4), 229 + 138 * (i / 4), 168, 93, (u8)(i + 1));
  for (int t = 0; t < 10; ++t) fill(150, 224 + 35 * t, 100, 15, (u8)(20 + t));
  for (int b = 0; b < 8; ++b) fill(40 + 70 * b, 620, 60, 24, (u8)(30 + b));
  return m;
}

class SaveScreen : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    display_ = UiTestScreenDisplay();
    ASSERT_TRUE(display_);
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", sound_->dir.path().c_str());
    std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
    g_SaveScreen = {};
    dialogSetting_ = g_Settings.Dialog;
    g_Settings.Dialog = 1;  // questions are asked, not answered yes at once
    UiTestRunScript();
  }
  void TearDown() override {
    g_Settings.Dialog = dialogSetting_;
    YesNo_ResetState();
    SaveUi_Close(0);
    Scr_UnloadScript();
    g_SaveFolder[0] = 0;
    display_.reset();
    UiDispatchTest::TearDown();
  }

  void WritePictures(int frameCount = 21, bool withIdMask = true) {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    for (const char* mode : {"save", "load"}) {
      std::vector<KelWriterFrame> frames = ScreenFrames(frameCount), masks;
      for (const KelWriterFrame& f : frames) masks.push_back(UiTestMask(f, 255));
      files.push_back({std::string(mode) + ".kel", UiTestKel(24, frames)});
      files.push_back({std::string(mode) + ".msk", UiTestKel(8, masks)});
      if (withIdMask) files.push_back({std::string(mode) + "ip.msk", UiTestKel(8, {IdMask()})});
    }
    const KelWriterFrame badge = UiTestRgb(28, 10, kNewShade);
    files.push_back({"new.kel", UiTestKel(24, {badge})});
    files.push_back({"new.msk", UiTestKel(8, {UiTestMask(badge, 255)})});
    UiTestAddDialogPictures(&files);
    Test_WriteArchive("CHIP+.ARC", files);
    ASSERT_EQ(SaveUi_LoadNewMark(), 1);
  }

  // A save in `slot` with a thumbnail of one shade (or none), a little later than the last.
  void WriteSave(int slot, bool thumbnail = true) {
    if (thumbnail) {
      std::free(g_ThumbBuffer);
      g_ThumbBuffer = (u8*)std::malloc(SAVE_THUMB_BYTES);
      std::memset(g_ThumbBuffer, kThumbShade, SAVE_THUMB_BYTES);
      g_ThumbCaptured = 1;
    }
    ASSERT_EQ(Save_WriteSlot(slot), 1);
    g_ThumbCaptured = 0;
    std::free(g_ThumbBuffer);
    g_ThumbBuffer = nullptr;
    sound_->Advance(20);  // a later serial within the same second
  }

  // Frames until the opening or page transition is over; the screen's picture is then shown.
  void OpenBy(u32 keys, u32 pad = 0) {
    ShowWaitingMessage();
    Frame(keys, pad);
    ASSERT_EQ(g_SaveScreen.open, 1u);
    Settle();
    Calls();
  }
  // A pixel of the screen as shown once its transition is over.
  static u32 Composed(int x, int y) { return TestPixel((int)g_Transition.shownPage, x, y); }
  // The questions asked since the last look.
  u32 dialogSetting_ = 0;
  // The question the dialog is asking, as "YesNo_Open(cursor,kind)" of the asker.
  CallList Asked() {
    if (!g_YesNo.open) return {};
    const int kind = g_PendingOverwrite ? 1 : g_PendingLoad ? 5 : g_PendingTitle ? 2 : g_PendingQuit ? 3 : 0;
    return {"YesNo_Open(" + std::to_string(g_YesNo.answer) + "," + std::to_string(kind) + ")"};
  }
  static u32 Shade(u8 v) { return (u32)v << 16 | (u32)v << 8 | v; }

  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(SaveScreen, OpensByKeyAndPadAndShowsThumbnailsDatesAndTheNewMark) {
  WritePictures();
  WriteSave(1);
  WriteSave(2, false);
  WriteSave(14);
  g_SaveScreen.anySaveExists = 1;
  for (auto [keys, pad, mode] :
       {std::tuple{UI_KEY_F2, 0u, 0}, {0u, UiPadBit(9), 1}, {UI_KEY_F3, 0u, 1}, {0u, UiPadBit(8), 0}}) {
    SCOPED_TRACE(mode);
    g_SaveScreen.page = 0;
    OpenBy(keys, pad);
    EXPECT_EQ(g_SaveScreen.mode, mode);
    EXPECT_EQ(g_SaveScreenMode[mode], 1u);
    EXPECT_EQ(g_ClockPaused, 1u);
    EXPECT_EQ(g_ThumbCaptured, 1u) << "the scene's thumbnail waits for a save";
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr);
    EXPECT_EQ(Composed(5, 5), Shade(RecordShade(0)));
    // Position 0 has its thumbnail, position 1 a save without one, position 2 no save.
    EXPECT_EQ(Composed(330, 235), Shade(kThumbShade));
    EXPECT_EQ(Composed(330 + 204, 235), Shade(RecordShade(17))) << "no thumbnail: the slot frame";
    EXPECT_EQ(Gfx_SlotSurface(SLOT_SAVE_THUMB_FIRST + 2), nullptr);
    EXPECT_EQ(std::strlen(SaveUi_DateText(1, 0)), 10u);
    EXPECT_NE(SaveUi_DateText(1, 0)[0], '-');
    EXPECT_EQ(std::string(SaveUi_DateText(3, 0)) + SaveUi_DateText(3, 1), "----/--/----:--");
    // The dates are drawn: something of position 0's date, nothing where position 2's is.
    bool drawn = false;
    for (int x = 328; x < 408 && !drawn; ++x)
      for (int y = 329; y < 345 && !drawn; ++y) drawn = TestPixel(SLOT_SAVE_DATES, x, y) != 0;
    EXPECT_TRUE(drawn);
    // Slot 14 is the newest: page 1. Page 0 has no mark.
    EXPECT_EQ(g_SaveScreen.newestSlot, 14);
    EXPECT_NE(Composed(462 + 204, 333), Shade(kNewShade));
    SaveUi_Close(0);
  }
  g_SaveScreen.page = 1;
  OpenBy(UI_KEY_F2);
  EXPECT_EQ(Composed(462 + 204, 333), Shade(kNewShade)) << "slot 14 is position 2 of page 1";
}

TEST_F(SaveScreen, AFailedOpenGivesEverythingBack) {
  struct Case {
    const char* what;
    int frames;
    bool idMask;
  };
  const Case cases[] = {{"no pictures", 0, true}, {"33 frames", 33, true}, {"no id mask", 21, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.frames) WritePictures(c.frames, c.idMask);
    ShowWaitingMessage();
    g_SceneReturnPending = 0;
    EXPECT_EQ(SaveUi_Open(0, 0), 0);
    EXPECT_EQ(g_SaveScreen.open, 0u);
    EXPECT_EQ(g_SaveScreenMode[0], 0u);
    EXPECT_EQ(g_ClockPaused, 0u) << "the game clock runs again";
    EXPECT_EQ(g_SceneReturnPending, 1u) << "back to the scene";
    Settle();
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr) << "the picture copy is released";
    for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++slot)
      EXPECT_EQ(Gfx_SlotSurface(slot), nullptr) << slot;
  }
  WritePictures(32);
  EXPECT_EQ(SaveUi_Open(0, 0), 1) << "32 frames still fit below the thumbnails";
}

TEST_F(SaveScreen, SavesIntoAnEmptySlotAtOnceAndAsksBeforeOverwriting) {
  WritePictures();
  OpenBy(UI_KEY_F2);
  g_SaveScreen.cursor = 3;
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{"decide"});
  EXPECT_EQ(Save_SlotExists(3, 0), 1);
  EXPECT_TRUE(Asked().empty()) << "no question for an empty slot";
  EXPECT_EQ(g_Transition.type, 25u);
  EXPECT_EQ(g_SaveScreen.newestSlot, 3);
  EXPECT_NE(Gfx_SlotSurface(SLOT_SAVE_THUMB_FIRST + 2), nullptr) << "the new save's thumbnail is shown";
  EXPECT_NE(SaveUi_DateText(3, 0)[0], '-');
  Settle();
  EXPECT_EQ(Composed(462 + 408, 333), Shade(kNewShade));

  // Occupied: the overwrite question, nothing written yet.
  u32 before = 0, after = 0;
  Save_ReadSerial(3, 0, &before);
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(Asked(), CallList{"YesNo_Open(0,1)"});
  EXPECT_EQ(g_PendingOverwrite, 1u);
  Save_ReadSerial(3, 0, &after);
  EXPECT_EQ(after, before);
  // The answer's part: the slot is written and shown again.
  g_YesNo = {};
  EXPECT_EQ(SaveUi_SaveIntoSlot(3), 1);
  Save_ReadSerial(3, 0, &after);
  EXPECT_GT(after, before);
  // The quick page of the save screen offers nothing to save into.
  Settle();
  g_SaveScreen.page = 9;
  g_SaveScreen.cursor = 1;
  Frame(0);
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{});
  EXPECT_TRUE(Asked().empty());
}

TEST_F(SaveScreen, LoadsThroughTheLoadQuestionAlsoFromTheQuickPage) {
  WritePictures();
  WriteSave(5);
  for (int slot : {110, 111, 112}) WriteSave(slot);
  g_SaveScreen.anySaveExists = 1;
  OpenBy(UI_KEY_F3);
  const int expected[12] = {112, 111, 110, 109, 120, 119, 118, 117, 116, 115, 114, 113};
  for (int j = 0; j < 12; ++j) EXPECT_EQ(g_SaveScreen.quickList[j], expected[j]) << j;
  g_SaveScreen.cursor = 6;
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{}) << "an empty slot loads nothing";
  EXPECT_TRUE(Asked().empty());
  Frame(0);
  g_SaveScreen.cursor = 5;
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{"decide"});
  EXPECT_EQ(Asked(), CallList{"YesNo_Open(0,5)"});
  EXPECT_EQ(g_PendingLoad, 1u);
  EXPECT_EQ(g_PendingLoadSlot, 5);
  g_YesNo = {};
  g_PendingLoad = 0;

  // Page 9: the quick slots newest first, the NEW mark on its first position.
  g_SaveScreen.cursor = 0;
  Frame(0, UiPadBit(8));
  Settle();
  ASSERT_EQ(g_SaveScreen.page, 9);
  EXPECT_EQ(g_SaveScreen.newestSlot, 112);
  EXPECT_EQ(Composed(462, 333), Shade(kNewShade));
  EXPECT_EQ(Composed(330, 235), Shade(kThumbShade));
  EXPECT_EQ(std::string(SaveUi_DateText(4, 0)), "----/--/--") << "109 was never written";
  Calls();
  g_SaveScreen.cursor = 2;
  Frame(0);
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(Asked(), CallList{"YesNo_Open(0,5)"});
  EXPECT_EQ(g_PendingLoadSlot, 111);
}

TEST_F(SaveScreen, PagesTurnAndWrapAndATabDecideMovesToTheNextTab) {
  WritePictures();
  OpenBy(UI_KEY_F2);
  struct Step {
    u32 pad;
    int page;
  };
  for (Step s : {Step{UiPadBit(8), 9}, {UiPadBit(8), 8}, {UiPadBit(9), 9}, {UiPadBit(9), 0}, {UiPadBit(9), 1}}) {
    EXPECT_EQ(Frame(0, s.pad), Sounds{"decide"});
    EXPECT_EQ(g_SaveScreen.page, s.page);
    Settle();
  }
  EXPECT_EQ(Composed(160, 224 + 35), Shade(RecordShade(20))) << "the current page's tab is lit";
  EXPECT_EQ(Composed(160, 224), Shade(RecordShade(19)));
  // Deciding on tab t by key shows page t and moves the cursor on to tab t + 1 (29 to 20).
  for (auto [tab, page, next] : {std::tuple{24, 4, 25}, {29, 9, 20}}) {
    g_SaveScreen.cursor = tab;
    Frame(UI_KEY_RETURN);
    EXPECT_EQ(g_SaveScreen.page, page);
    EXPECT_EQ(g_SaveScreen.cursor, next);
    Settle();
  }
  // The keys never land on the tab of the current page.
  g_SaveScreen.cursor = 29;
  g_SaveScreen.gridColumn = 0;
  g_SaveScreen.gridRow = 11;
  g_SaveScreen.page = 8;
  EXPECT_EQ(SaveUi_NavUp(), 27);
}

TEST_F(SaveScreen, ThePointerFindsButtonsAndTheRefusedOnesAreNone) {
  WritePictures();
  OpenBy(UI_KEY_F2);
  EXPECT_EQ(SaveUi_HitTest(330 + 204, 235 + 138), 6);
  EXPECT_EQ(SaveUi_HitTest(-1, 5), 0);
  EXPECT_EQ(SaveUi_HitTest(1280, 5), 0);
  EXPECT_EQ(SaveUi_HitTest(160, 224), 0) << "the current page's tab";
  EXPECT_EQ(SaveUi_HitTest(160, 224 + 35), 21);
  g_SaveScreen.anySaveExists = 0;
  EXPECT_EQ(SaveUi_HitTest(40 + 70 * 4 + 5, 625), 0) << "to the load screen without any save";
  g_UiLimitedMode = 1;
  Scr_SetVar(VAR_UI_LIMITED, 1);
  EXPECT_EQ(SaveUi_HitTest(40 + 70 * 6 + 5, 625), 0) << "close while it may not be left";
  Scr_SetVar(VAR_UI_LIMITED, 0);
  EXPECT_EQ(SaveUi_HitTest(40 + 70 * 6 + 5, 625), 36);
  g_UiLimitedMode = 0;
  // A click asks with nothing highlighted; a click on the current tab does nothing.
  WriteSave(6);
  Calls();
  SaveUi_Activate(6, 1);
  EXPECT_EQ(Asked(), CallList{"YesNo_Open(-1,1)"});
  g_YesNo = {};
  SaveUi_Activate(20, 1);
  EXPECT_EQ(g_Transition.active, 0u);
  // Close: back to the scene.
  SaveUi_Activate(36, 1);
  EXPECT_EQ(g_SaveScreen.open, 0u);
  EXPECT_EQ(g_SceneReturnPending, 1u);
}

// The pointer through each of the window's fit modes: a slot is lit under it and a click
// saves into that slot (an empty one, so at once), one slot a mode.
TEST_F(SaveScreen, SlotClicksLandThroughEveryFitMode) {
  WritePictures();
  OpenBy(UI_KEY_F2);
  const ClientSize savedClient = g_ClientSize;
  int position = 1;
  for (u32 mode : {FIT_MODE_FULL, FIT_MODE_LETTERBOX, FIT_MODE_SIDE_CUT, FIT_MODE_NONE}) {
    SCOPED_TRACE(testing::Message() << "fit mode " << mode);
    ASSERT_EQ(Gfx_CreateViewport(mode, 1024, 768, 1024, 768), 1);
    g_ClientSize = {1024, 768};
    const i32 x = 330 + 204 * (position - 1), y = 235;
    ASSERT_EQ(SaveUi_HitTest(x, y), position);
    PointAt(x, y, false);
    EXPECT_EQ(g_SaveScreen.cursor, position);
    EXPECT_EQ(Save_SlotExists(position, 0), 0);
    PointAt(x, y, true);
    EXPECT_EQ(Save_SlotExists(position, 0), 1) << "the click saved into slot " << position;
    Settle();
    Gfx_DestroyViewport();
    ++position;
  }
  g_ClientSize = savedClient;
}

TEST_F(SaveScreen, TheScriptOpensTheScreensLimitedUnlessVariable997) {
  WritePictures();
  WriteSave(1);
  struct Case {
    u8 op;
    u16 free;  // variable 997
    int mode;
    u32 limited;
  };
  for (const Case& c : {Case{OP_OPEN_SAVE_SCREEN, 0, 0, 1},
                        {OP_OPEN_SAVE_SCREEN, 1, 0, 0},
                        {OP_OPEN_LOAD_SCREEN, 0, 1, 1},
                        {OP_OPEN_LOAD_SCREEN, 1, 1, 0}}) {
    SCOPED_TRACE(c.mode);
    Bytes b;
    b.Var(1, VAR_SAVE_SCREEN_FULL, c.free).u8_(c.op).u8_(0).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
    sound_->dir.WriteScript("start", b.b);
    ASSERT_EQ(Scr_LoadScript("start"), 1);
    Scr_Run(Plat_TimeMs(), 0);
    EXPECT_EQ(g_SaveScreen.open, 1u);
    EXPECT_EQ(g_SaveScreen.mode, c.mode);
    EXPECT_EQ(g_UiLimitedMode, c.limited);
    // In limited mode the way to the other screen is closed.
    Settle();
    g_SaveScreen.cursor = c.mode == 0 ? 34 : 33;
    Frame(0);
    Frame(UI_KEY_RETURN);
    EXPECT_EQ(g_SaveScreen.mode, c.limited ? c.mode : 1 - c.mode);
    Settle();
    SaveUi_Close(0);
  }
}

TEST(SaveThumbnail, DamagedHeadersAreRefused) {
  std::vector<u8> planes((size_t)168 * 94 * 3, 7), packed;
  Kel_LzssEncode(planes.data(), planes.size(), &packed);
  std::vector<u8> file(32);
  const u32 magic = KEL_MAGIC;
  const u16 one = 1, depth = 24;
  KelFrameRecord r{168, 94, 0, 0, 0, (u32)packed.size()};
  std::memcpy(file.data(), &magic, 4);
  std::memcpy(file.data() + 4, &one, 2);
  std::memcpy(file.data() + 6, &depth, 2);
  std::memcpy(file.data() + 8, &r, sizeof r);
  file.insert(file.end(), packed.begin(), packed.end());
  std::vector<u8> out;
  u32 w = 0, h = 0;
  ASSERT_EQ(Save_DecodeThumbnail(file.data(), file.size(), &out, &w, &h), 1);
  EXPECT_EQ(out, planes);
  auto refused = [&](size_t at, const void* bytes, size_t n) {
    std::vector<u8> bad = file;
    std::memcpy(bad.data() + at, bytes, n);
    return Save_DecodeThumbnail(bad.data(), bad.size(), &out, &w, &h) == 0 && out.empty();
  };
  const u32 huge = 100000, cut = (u32)packed.size() + 1;
  const u16 eight = 8;
  EXPECT_TRUE(refused(8, &huge, 4)) << "wider than a thumbnail";
  EXPECT_TRUE(refused(28, &cut, 4)) << "packed data past the end";
  EXPECT_TRUE(refused(6, &eight, 2)) << "not 24 bits";
  EXPECT_TRUE(refused(0, "SAVE", 4)) << "no thumbnail";
  EXPECT_EQ(Save_DecodeThumbnail(file.data(), 20, &out, &w, &h), 0);
}

}  // namespace
