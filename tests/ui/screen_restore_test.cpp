// The system screens across a change of screen mode: the display is released and made
// again, every slot comes back from its record (the screens' frames as loaded, before
// their blend over the scene), and each open screen blends them again, reads back what no
// record holds and draws the same picture; the hit tests answer as before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel_writer.h"
#include "data/tips.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/layers.h"
#include "gfx/renderer.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/save_blocks.h"
#include "script/save_thumbnail.h"
#include "script/system_save.h"
#include "standin_doubles.h"
#include "text/message_history.h"
#include "ui/backlog.h"
#include "ui/config_screen.h"
#include "ui/glossary.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"
#include "ui/yes_no.h"

namespace {

using Files = std::vector<std::pair<std::string, std::vector<u8>>>;

// Every frame blends at about 100/256 over what lies under it, so a frame that was not
// blended again, or was blended over another scene, shows.
constexpr u8 kBlend = 100;

struct Box {
  i32 x, y, w, h;
  u8 id;
};

KelWriterFrame IdMap(const std::vector<Box>& boxes) {
  KelWriterFrame m;
  m.width = SCREEN_WIDTH;
  m.height = SCREEN_HEIGHT;
  m.pixels.assign((size_t)SCREEN_WIDTH * SCREEN_HEIGHT, 0);
  for (const Box& b : boxes)
    for (i32 y = b.y; y < b.y + b.h; ++y) std::memset(&m.pixels[(size_t)y * SCREEN_WIDTH + b.x], b.id, (size_t)b.w);
  return m;
}

// A screen's picture and its blend masks: "stem.kel" and "stem.msk".
void AddScreen(Files* files, const std::string& stem, const std::vector<KelWriterFrame>& frames) {
  std::vector<KelWriterFrame> masks;
  for (const KelWriterFrame& f : frames) masks.push_back(UiTestMask(f, kBlend));
  files->push_back({stem + ".kel", UiTestKel(24, frames)});
  files->push_back({stem + ".msk", UiTestKel(8, masks)});
}

// A backdrop of the screen's size and `count` - 1 small frames in a row from (x, y).
std::vector<KelWriterFrame> RowOfFrames(int count, i32 x, i32 y) {
  std::vector<KelWriterFrame> f{UiTestRgb(SCREEN_WIDTH, SCREEN_HEIGHT, 60)};
  for (int r = 1; r < count; ++r)
    f.push_back(UiTestRgb(40, 24, (u8)(70 + 7 * r), x + 44 * ((r - 1) % 28), y + 30 * ((r - 1) / 28)));
  return f;
}

// The backdrops of the save screen's slot and tab sheets as the composition cuts them.
std::vector<KelWriterFrame> SaveFrames() {
  std::vector<KelWriterFrame> f = RowOfFrames(17, 40, 20);
  f.push_back(UiTestRgb(786, 404, 180, 320, 224));
  f.push_back(UiTestRgb(786, 404, 190, 320, 224));
  f.push_back(UiTestRgb(100, 330, 200, 150, 224));
  f.push_back(UiTestRgb(100, 330, 210, 150, 224));
  return f;
}

// The scene behind the screens: a background picture of colours by position.
KelWriterFrame Gradient() {
  KelWriterFrame f;
  f.width = SCREEN_WIDTH;
  f.height = SCREEN_HEIGHT;
  const size_t plane = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT;
  f.pixels.resize(3 * plane);
  for (size_t y = 0; y < (size_t)SCREEN_HEIGHT; ++y)
    for (size_t x = 0; x < (size_t)SCREEN_WIDTH; ++x) {
      const size_t i = y * SCREEN_WIDTH + x;
      f.pixels[i] = (u8)(x % 256);
      f.pixels[plane + i] = (u8)(y % 256);
      f.pixels[2 * plane + i] = (u8)((x + y) % 256);
    }
  return f;
}

const std::vector<Box> kSaveIds = {{325, 229, 168, 93, 1}, {150, 259, 100, 15, 21}, {40, 620, 60, 24, 36}};
const std::vector<Box> kBarIds = {{40, 600, 40, 24, 1}, {216, 600, 40, 24, 4}, {400, 650, 40, 24, 8}};
const std::vector<Box> kConfigIds = {{100, 100, 60, 24, 101}, {300, 400, 60, 24, 108}};
const std::vector<Box> kBacklogIds = {{1200, 80, 40, 24, 1}, {34, 120, 900, 30, 9}};
const std::vector<Box> kListIds = {{60, 48, 300, 40, 6}, {1000, 600, 60, 24, 1}};
const std::vector<Box> kPageIds = {{60, 48, 300, 40, 3}, {1000, 600, 60, 24, 1}};

// Points over and between the boxes.
std::vector<std::pair<i32, i32>> Probes(const std::vector<Box>& boxes) {
  std::vector<std::pair<i32, i32>> out{{0, 0}, {1279, 719}};
  for (const Box& b : boxes) out.push_back({b.x + b.w / 2, b.y + b.h / 2});
  return out;
}

class ScreenRestore : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    Test_RestoreStandIns();  // the real screens open and draw
    display_ = UiTestScreenDisplay();
    ASSERT_TRUE(display_);
    ASSERT_TRUE(Gfx_CreateViewport(FIT_MODE_LETTERBOX, SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_WIDTH, SCREEN_HEIGHT));
    settings_ = g_Settings;
    g_Settings.Dialog = 1;
    g_Settings.MsgAlpha = 7;  // the backlog blends at (7 - 1) x 25.5
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", sound_->dir.path().c_str());
    std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
    Img_InstallReloadHooks();
    g_MainWindow = WINDOW_HANDLE;
    g_WindowCreated = 1;
    g_FullScreenMode = 0;
    UiTestRunScript();

    Files files;
    files.push_back({"bg.kel", UiTestKel(24, {Gradient()})});
    AddScreen(&files, "save", SaveFrames());
    AddScreen(&files, "load", SaveFrames());
    files.push_back({"saveip.msk", UiTestKel(8, {IdMap(kSaveIds)})});
    files.push_back({"loadip.msk", UiTestKel(8, {IdMap(kSaveIds)})});
    const KelWriterFrame badge = UiTestRgb(28, 10, 250);
    files.push_back({"new.kel", UiTestKel(24, {badge})});
    files.push_back({"new.msk", UiTestKel(8, {UiTestMask(badge, 255)})});
    AddScreen(&files, "shortcut", RowOfFrames(21, 40, 600));
    files.push_back({"shortip.msk", UiTestKel(8, {IdMap(kBarIds)})});
    AddScreen(&files, "cfgbg", RowOfFrames(CONFIG_FRAME_MIN, 20, 20));
    for (int p = 1; p <= 3; ++p)
      files.push_back({"cfg_p" + std::to_string(p) + "m.msk", UiTestKel(8, {IdMap(kConfigIds)})});
    std::vector<KelWriterFrame> blog = RowOfFrames(17, 20, 660);
    blog[15] = UiTestRgb(30, 575, 150, 1240, 65);  // the scroll track and thumb
    blog[16] = UiTestRgb(30, 30, 160, 1240, 65);
    AddScreen(&files, "blog", blog);
    files.push_back({"blogip.msk", UiTestKel(8, {IdMap(kBacklogIds)})});
    const KelWriterFrame parts = UiTestRgb(240, 144, 120);
    files.push_back({"NmBase.kel", UiTestKel(24, {parts})});
    files.push_back({"NmBase.msk", UiTestKel(8, {UiTestMask(parts, 200)})});
    AddScreen(&files, "key_w", RowOfFrames(5, 900, 600));
    files.push_back({"key_wi.msk", UiTestKel(8, {IdMap(kListIds)})});
    AddScreen(&files, "key_d", RowOfFrames(5, 900, 600));
    files.push_back({"key_di.msk", UiTestKel(8, {IdMap(kPageIds)})});
    UiTestAddDialogPictures(&files);
    const KelWriterFrame filter = UiTestRgb(SCREEN_WIDTH, SCREEN_HEIGHT, 30);
    files.push_back({"tdfilt.kel", UiTestKel(24, {filter})});
    files.push_back({"tdfilt.msk", UiTestKel(8, {UiTestMask(filter, 128)})});
    Test_WriteArchive("CHIP+.ARC", files);
    ASSERT_EQ(SaveUi_LoadNewMark(), 1);

    // The glossary: two entries, one read and one new.
    savedTips_ = g_Tips;
    g_Tips = new TipsData{};
    std::vector<u8> tips;
    std::string error;
    ASSERT_TRUE(
        Tips_BuildBytes({{5, "ALPHA", {"THE FIRST PAGE"}}, {7, "BETA", {"BETA TEXT"}}}, {{5, 7}}, &tips, &error))
        << error;
    ASSERT_EQ(Tips_LoadBytes(g_Tips, tips.data(), tips.size()), 1);
    g_UnlockFlags[5] = 2;
    g_UnlockFlags[7] = 1;

    // The scene: the background from its file, shown whole.
    ASSERT_TRUE(Img_LoadToSurface(SLOT_PLANE_FIRST, 1, Arc_SelectImageArchive("bg.kel"), "bg.kel", 0));
    LayerRecord& bg = g_Layers[0];
    bg.shown = 1;
    bg.sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    bg.destRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    Frames(1);
  }
  void TearDown() override {
    YesNo_ResetState();
    SaveUi_Close(0);
    Shortcut_ResetState();
    ConfigUi_ResetState();
    if (g_MessageHistory.backlogOpen) Backlog_Close();
    Kw_ResetState();
    Tips_Destroy(g_Tips);
    g_Tips = savedTips_;
    std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
    Scene_ResetLayers();
    Gfx_DestroyViewport();
    g_WindowCreated = 0;
    g_FullScreenMode = 0;
    g_MainWindow = 0;
    g_SaveFolder[0] = 0;
    Scr_UnloadScript();
    g_Settings = settings_;
    display_.reset();
    UiDispatchTest::TearDown();
  }

  // Frames of the renderer, 15 ms apart.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Scene_RenderFrame(15, Plat_TimeMs());
      sound_->Advance(15);
    }
  }
  // Frames until the opening wipe is over.
  void Settle() {
    for (int i = 0; i < 60 && (g_Transition.active || g_SceneReturnPending); ++i) Frames(1);
    ASSERT_EQ(g_Transition.active, 0u);
  }
  // The picture of the next frame, the open screen drawn anew.
  std::vector<u8> Shown() {
    g_UiRedraw = 1;
    Frames(1);
    return TestSlotBytes(SLOT_SCREEN);
  }
  // A slot's pixels, none for a slot that does not exist.
  static std::vector<u8> SlotBytes(int slot) { return Gfx_SlotSurface(slot) ? TestSlotBytes(slot) : std::vector<u8>{}; }
  // The screens' slots; the text layers of the backlog and the glossary are drawn by the
  // screen's next drawing, the others at once.
  static std::map<int, std::vector<u8>> ScreenSlots(bool withTextLayers) {
    std::map<int, std::vector<u8>> out;
    for (int n = SLOT_SCREEN_IMAGE_FIRST; n < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++n) {
      const bool text = n == SLOT_BACKLOG_TEXT || n == SLOT_KW_LIST_TEXT || n == SLOT_KW_PAGE_TEXT;
      if (g_SurfaceSlotInfo[n].used && (withTextLayers || !text)) out[n] = TestSlotBytes(n);
    }
    return out;
  }

  // A save in slot 1 with a thumbnail of one shade.
  void WriteSave() {
    std::free(g_ThumbBuffer);
    g_ThumbBuffer = (u8*)std::malloc(SAVE_THUMB_BYTES);
    std::memset(g_ThumbBuffer, 222, SAVE_THUMB_BYTES);
    g_ThumbCaptured = 1;
    ASSERT_EQ(Save_WriteSlot(1), 1);
    g_ThumbCaptured = 0;
    std::free(g_ThumbBuffer);
    g_ThumbBuffer = nullptr;
    g_SaveScreen.anySaveExists = 1;
  }
  static void AddMessage(const char* text) {
    MessageHistory& h = g_MessageHistory;
    MessageHistoryEntry& e = h.entries[Backlog_RingIndex(0)];
    std::memset(&e, 0, sizeof e);
    std::snprintf(e.text, sizeof e.text, "%s", text);
    e.lineCount = Backlog_CountLines(e.text, nullptr);
    std::fill(std::begin(e.keywordIds), std::end(e.keywordIds), KEYWORD_NONE);
    h.head = Backlog_RingIndex(1);
    if (h.count < HISTORY_ENTRY_COUNT) ++h.count;
  }

  GameSettings settings_;
  TipsData* savedTips_ = nullptr;
  std::unique_ptr<GfxTestDisplay> display_;
};

struct ScreenCase {
  const char* name;
  std::function<bool(ScreenRestore*)> open;
  std::vector<Box> ids;
  int (*hitTest)(i32 x, i32 y);
};

TEST_F(ScreenRestore, EachOpenScreenComesBackAsItWasAfterAScreenModeChange) {
  WriteSave();
  AddMessage("A LINE OF THE HISTORY");
  const ScreenCase cases[] = {
      {"save", [](ScreenRestore*) { return SaveUi_Open(0, 1) == 1; }, kSaveIds, SaveUi_HitTest},
      {"load", [](ScreenRestore*) { return SaveUi_Open(1, 1) == 1; }, kSaveIds, SaveUi_HitTest},
      {"shortcut bar", [](ScreenRestore*) { return Shortcut_Open() == 1; }, kBarIds, Shortcut_HitTest},
      {"config", [](ScreenRestore*) { return ConfigUi_Open(1, 0) == 1; }, kConfigIds, ConfigUi_HitTest},
      {"backlog", [](ScreenRestore*) { return Backlog_Open(0) == 1; }, kBacklogIds, Backlog_HitTest},
      {"glossary list", [](ScreenRestore*) { return Kw_OpenList(0, 0) == 1; }, kListIds, Kw_ListHitTest},
      {"glossary page", [](ScreenRestore*) { return Kw_OpenPage(5, 0) == 1; }, kPageIds, Kw_PageHitTest},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.open(this));
    Settle();
    const std::vector<u8> shown = Shown();
    const auto slots = ScreenSlots(false);
    const auto slotsAndText = ScreenSlots(true);
    const std::vector<u8> thumb = SlotBytes(SLOT_SAVE_THUMB_FIRST);
    std::vector<int> hits;
    for (auto [x, y] : Probes(c.ids)) hits.push_back(c.hitTest(x, y));
    ASSERT_NE(hits, std::vector<int>(hits.size(), 0)) << "the probes find buttons";

    // There and back: the display is made twice, the screen's frames blended each time.
    for (int toggle = 0; toggle < 2; ++toggle) {
      Disp_ToggleScreenMode(g_MainWindow);
      ASSERT_EQ(g_DisplayReady, 1u);
      EXPECT_EQ(g_FullScreenMode, toggle == 0 ? 1u : 0u);
      EXPECT_EQ(g_UiRedraw, 1u) << "the screen asks to be drawn";
      EXPECT_EQ(ScreenSlots(false), slots) << "the frames blended over the same scene, toggle " << toggle;
      EXPECT_EQ(SlotBytes(SLOT_SAVE_THUMB_FIRST), thumb) << "the thumbnail read back";
      std::vector<int> after;
      for (auto [x, y] : Probes(c.ids)) after.push_back(c.hitTest(x, y));
      EXPECT_EQ(after, hits);
    }
    Frames(1);
    EXPECT_EQ(TestSlotBytes(SLOT_SCREEN), shown) << "the first frame after shows the screen as before";
    EXPECT_EQ(ScreenSlots(true), slotsAndText);
    EXPECT_EQ(Shown(), shown);

    YesNo_ResetState();
    SaveUi_Close(0);
    Shortcut_ResetState();
    ConfigUi_Close(0);
    if (g_MessageHistory.backlogOpen) Backlog_Close();
    Kw_ResetState();
    Ui_ResumeGameClock(0);
    Settle();
  }
}

TEST_F(ScreenRestore, TheQuestionComesBackOverTheSceneAndOverTheShortcutBar) {
  struct Case {
    const char* name;
    bool overBar;
  };
  // The filter laid over the scene behind the dialog, as start-up loads it.
  ASSERT_TRUE(Img_LoadToSurface(SLOT_DIALOG_FILTER, 1, Arc_SelectImageArchive("tdfilt.kel"), "tdfilt.kel", 0));
  ASSERT_EQ(Ui_LoadDialogFilterMask(), 1);
  for (const Case& c : {Case{"over the scene", false}, Case{"over the shortcut bar", true}}) {
    SCOPED_TRACE(c.name);
    if (c.overBar) {
      ASSERT_EQ(Shortcut_Open(), 1);
      Settle();
      ASSERT_EQ(Ui_AskQuestion(&g_PendingTitle, 0, YESNO_TITLE), 1);
    } else {
      // As the quit key asks over the scene: the backdrop frozen under the filter.
      ASSERT_EQ(Ui_AskQuestion(&g_PendingQuit, -1, YESNO_QUIT), 1);
      Ui_PauseGameClock();
      g_BackdropFrozen = 0;
      ASSERT_EQ(Ui_FreezeScreen(), SLOT_MENU_SNAPSHOT);
      Trans_Start(25, 200);
    }
    for (int i = 0; i < 60 && (g_Transition.active || g_YesNo.fading); ++i) Frames(1);
    ASSERT_EQ(g_YesNo.fading, 0u);
    const std::vector<u8> shown = Shown();
    const auto slots = ScreenSlots(true);

    for (int toggle = 0; toggle < 2; ++toggle) {
      Disp_ToggleScreenMode(g_MainWindow);
      ASSERT_EQ(g_DisplayReady, 1u);
      EXPECT_EQ(g_UiRedraw, 1u);
      EXPECT_EQ(g_BackdropFrozen, 0u) << "taken again by the next frame";
    }
    Frames(1);
    EXPECT_EQ(TestSlotBytes(SLOT_SCREEN), shown) << "the first frame after shows the question as before";
    EXPECT_EQ(ScreenSlots(true), slots);
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(g_YesNo.open, 1u);

    // A no: the bar stays, the scene comes back with its clock.
    YesNo_ResetState();
    Shortcut_ResetState();
    g_BackdropFrozen = 0;
    Ui_RestoreFrozenPages();
    Ui_ResumeGameClock(0);
  }
}

}  // namespace
