// The shortcut bar driven by the keys, pad and pointer of the headless back-end: opening
// and the refused pictures, the looks, the keys' grid, every entry and the quit question.
#include "ui/shortcut_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "audio/audio_test_util.h"
#include "data/kel_writer.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/save_slots.h"
#include "script/system_save.h"
#include "script/vars.h"
#include "standin_doubles.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"
#include "ui/yes_no.h"

namespace {

using Sounds = std::vector<std::string>;
using CallList = std::vector<std::string>;

u8 RecordShade(int record) { return (u8)(20 + 10 * record); }
u32 Shade(u8 v) { return (u32)v << 16 | (u32)v << 8 | v; }

// Button id b (1..7) at x = 100 + 150 (b - 1), y = 600, 120 x 40; button 8 top right.
constexpr i32 kButtonY = 600;
i32 ButtonX(int id) { return 100 + 150 * (id - 1); }

std::vector<KelWriterFrame> BarFrames(int count) {
  std::vector<KelWriterFrame> f{UiTestRgb(1280, 720, RecordShade(0))};
  for (int r = 1; r <= 20; ++r) {
    const int id = r <= 14 ? (r + 1) / 2 : r - 14;  // 18..20: the disabled save, load, close
    const bool placed = r <= 14 || r >= 18;
    f.push_back(placed ? UiTestRgb(120, 40, RecordShade(r), (u32)ButtonX(id), kButtonY) : UiTestRgb(4, 4, 1));
  }
  while ((int)f.size() < count) f.push_back(UiTestRgb(4, 4, 1));
  f.resize((size_t)count);
  return f;
}

KelWriterFrame IdMask(u32 w = 1280, u32 h = 720) {
  KelWriterFrame m;
  m.width = w;
  m.height = h;
  m.pixels.assign((size_t)w * h, 0);
  auto fill = [&](u32 x0, u32 y0, u32 fw, u32 fh, u8 id) {
    for (u32 y = y0; y < y0 + fh && y < h; ++y)
      for (u32 x = x0; x < x0 + fw && x < w; ++x) m.pixels[(size_t)y * w + x] = id;
  };
  for (int id = 1; id <= 7; ++id) fill((u32)ButtonX(id), kButtonY, 120, 40, (u8)id);
  fill(1200, 0, 80, 40, 8);
  return m;
}

class ShortcutBar : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    display_ = UiTestScreenDisplay();
    ASSERT_TRUE(display_);
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", sound_->dir.path().c_str());
    std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
    dialogSetting_ = g_Settings.Dialog;
    g_Settings.Dialog = 1;
    // The real bar, which the dispatch's doubles stand in for elsewhere.
    g_StandInRecord.realShortcutBar = true;
    g_SaveScreen = {};
    g_Script = {};
  }
  void TearDown() override {
    g_Settings.Dialog = dialogSetting_;
    YesNo_ResetState();
    Shortcut_ResetState();
    SaveUi_Close(0);
    Scr_SetVar(VAR_UI_LIMITED, 0);
    Scr_SetVar(VAR_READ_SWITCH, 0);
    g_SaveForbidden = 0;
    g_SaveFolder[0] = 0;
    display_.reset();
    UiDispatchTest::TearDown();
  }

  // The bar's pictures, the save and load screens' and the questions' (for the entries).
  void WritePictures(int frames = 21, KelWriterFrame ids = IdMask()) {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    std::vector<KelWriterFrame> bar = BarFrames(frames), barMasks;
    for (const KelWriterFrame& f : bar) barMasks.push_back(UiTestMask(f, 255));
    files.push_back({"shortcut.kel", UiTestKel(24, bar)});
    files.push_back({"shortcut.msk", UiTestKel(8, barMasks)});
    files.push_back({"shortip.msk", UiTestKel(8, {ids})});
    std::vector<KelWriterFrame> screen{UiTestRgb(1280, 720, 200)}, screenMasks;
    for (int r = 1; r < 21; ++r) screen.push_back(UiTestRgb(4, 4, 1));
    for (const KelWriterFrame& f : screen) screenMasks.push_back(UiTestMask(f, 255));
    for (const char* mode : {"save", "load"}) {
      files.push_back({std::string(mode) + ".kel", UiTestKel(24, screen)});
      files.push_back({std::string(mode) + ".msk", UiTestKel(8, screenMasks)});
      files.push_back({std::string(mode) + "ip.msk", UiTestKel(8, {UiTestMask(screen[0], 0)})});
    }
    UiTestAddDialogPictures(&files);
    Test_WriteArchive("CHIP+.ARC", files);
  }

  // F12 while a message waits; the bar open and its wipe over.
  void OpenByKey() {
    // What the renderer does when the return wipe ends.
    if (g_SceneReturnPending) {
      g_SceneReturnPending = 0;
      Ui_ResumeGameClock(0);
    }
    ShowWaitingMessage();
    EXPECT_EQ(Frame(UI_KEY_F12), Sounds{"decide"});
    ASSERT_EQ(g_ShortcutOpen, 1u);
    Settle();
    Frame(0);
    Calls();
  }
  // The screens the bar asked the config stand-in for since the last look.
  CallList Opened() {
    CallList out;
    for (const std::string& c : Calls())
      if (c.rfind("ConfigUi_Open", 0) == 0) out.push_back(c);
    return out;
  }
  // The bar as drawn now, read from the target page.
  static u32 Drawn(int id) {
    Shortcut_Draw();
    return TestPixel((int)g_Transition.targetPage, ButtonX(id) + 5, kButtonY + 5);
  }
  u32 dialogSetting_ = 0;
  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(ShortcutBar, OpensOverTheSceneAndDrawsItsButtons) {
  WritePictures();
  OpenByKey();
  EXPECT_EQ(g_ClockPaused, 1u);
  EXPECT_EQ(g_ShortcutBar.focus, 0);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr) << "the picture copy is released";
  const int shown = (int)g_Transition.shownPage;
  EXPECT_EQ(TestPixel(shown, 5, 5), Shade(RecordShade(0)));
  // Without a save the load button has its disabled look.
  for (int id = 1; id <= 7; ++id) {
    const int record = id == 5 ? 19 : 2 * id - 1;
    EXPECT_EQ(TestPixel(shown, ButtonX(id) + 5, kButtonY + 5), Shade(RecordShade(record))) << id;
  }
  // The focused look follows the focus.
  g_SaveScreen.anySaveExists = 1;
  g_ShortcutBar.focus = 3;
  EXPECT_EQ(Drawn(3), Shade(RecordShade(6)));
  EXPECT_EQ(Drawn(5), Shade(RecordShade(9)));
  g_SaveScreen.anySaveExists = 0;
  EXPECT_EQ(Drawn(5), Shade(RecordShade(19)));
}

// Each setting that changes the bar: the looks of save, load and close, and what the
// pointer and keys may reach.
TEST_F(ShortcutBar, SettingsDisableLooksAndButtons) {
  WritePictures();
  OpenByKey();
  struct Case {
    const char* what;
    u16 limited, read;
    u32 forbidden, anySave;
    u32 looks[3];  // records drawn for save, load, close
    int hits[3];   // hit test over save, load, close
    int first;     // where the first key lands
  };
  const Case cases[] = {
      {"free", 0, 0, 0, 1, {7, 9, 11}, {4, 5, 6}, 6},
      {"no save", 0, 0, 0, 0, {7, 19, 11}, {4, 0, 6}, 6},
      {"variable 994", 1, 0, 0, 1, {18, 9, 20}, {0, 5, 0}, 7},
      {"variable 995", 0, 1, 0, 1, {18, 19, 11}, {4, 5, 6}, 6},
      {"saving forbidden", 0, 0, 1, 1, {18, 19, 11}, {0, 0, 6}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scr_SetVar(VAR_UI_LIMITED, c.limited);
    Scr_SetVar(VAR_READ_SWITCH, c.read);
    g_SaveForbidden = c.forbidden;
    g_SaveScreen.anySaveExists = c.anySave;
    g_ShortcutBar.focus = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Drawn(4 + i), Shade(RecordShade((int)c.looks[i]))) << "button " << 4 + i;
      EXPECT_EQ(Shortcut_HitTest(ButtonX(4 + i), kButtonY), c.hits[i]) << "button " << 4 + i;
    }
    EXPECT_EQ(Shortcut_HitTest(1279, 39), 8) << "quit in every state";
    EXPECT_EQ(Shortcut_NavDown(), c.first);
  }
  // The game area's edge.
  EXPECT_EQ(Shortcut_HitTest(1280, 0), -1);
  EXPECT_EQ(Shortcut_HitTest(-1, 5), -1);
  EXPECT_EQ(Shortcut_HitTest(0, 720), -1);
  EXPECT_EQ(Shortcut_HitTest(0, 0), 0);
}

TEST_F(ShortcutBar, TheKeysWalkTheGrid) {
  WritePictures();
  OpenByKey();
  g_SaveScreen.anySaveExists = 1;
  // From nothing the first key lands on close; then through the rows.
  EXPECT_EQ(Frame(UI_KEY_DOWN), Sounds{"move"});
  EXPECT_EQ(g_ShortcutBar.focus, 6);
  Frame(0);
  struct Step {
    u32 key;
    int focus;
  };
  const Step steps[] = {{UI_KEY_LEFT, 6}, {UI_KEY_RIGHT, 7}, {UI_KEY_RIGHT, 5}, {UI_KEY_LEFT, 4},
                        {UI_KEY_LEFT, 3}, {UI_KEY_LEFT, 2},  {UI_KEY_LEFT, 1},  {UI_KEY_UP, 7},
                        {UI_KEY_DOWN, 5}, {UI_KEY_DOWN, 5},  {UI_KEY_UP, 7},    {UI_KEY_UP, 7}};
  for (const Step& s : steps) {
    Frame(s.key);
    Frame(0);
    EXPECT_EQ(g_ShortcutBar.focus, s.focus) << "key " << s.key;
  }
  // From title, Right goes to load, else save, else config page 3.
  for (auto [anySave, forbidden, focus] : {std::tuple{1u, 0u, 5}, {0u, 0u, 4}, {1u, 1u, 3}}) {
    g_SaveScreen.anySaveExists = anySave;
    g_SaveForbidden = forbidden;
    g_ShortcutBar.focus = 7;
    g_ShortcutBar.gridColumn = 4;
    g_ShortcutBar.gridRow = 0;
    EXPECT_EQ(Shortcut_NavRight(), focus);
  }
}

// Every entry by the decide key, by the pad and by a click: what it runs and its sound.
TEST_F(ShortcutBar, EachEntryByKeyPadAndPointer) {
  WritePictures();
  struct Case {
    int focus;
    const char* how;
    Sounds sounds;
    CallList calls;
    int saveMode;  // -1: no save or load screen
    bool backToScene;
  };
  const Case cases[] = {
      {1, "key", {"decide"}, {"ConfigUi_Open(1,0)"}, -1, true},
      {2, "pad", {"decide"}, {"ConfigUi_Open(2,0)"}, -1, true},
      {3, "click", {"decide", "decide"}, {"ConfigUi_Open(3,0)"}, -1, true},
      {4, "key", {"decide"}, {}, 0, false},
      {5, "pad", {"decide"}, {}, 1, false},
      {6, "key", {"decide"}, {}, -1, true},
      {6, "click", {"decide", "decide"}, {}, -1, true},
      {0, "cancel", {"cancel"}, {}, -1, true},
      {0, "right click", {"cancel"}, {}, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.focus << " by " << c.how);
    g_SaveScreen.anySaveExists = 1;
    OpenByKey();
    g_SceneReturnPending = 0;
    const std::string how = c.how;
    Sounds heard;
    if (how == "key" || how == "pad" || how == "cancel") {
      g_ShortcutBar.focus = c.focus;
      heard = how == "key" ? Frame(UI_KEY_RETURN) : how == "pad" ? Frame(0, UiPadBit(4)) : Frame(UI_KEY_SPACE);
    } else {
      const i32 x = c.focus ? ButtonX(c.focus) + 60 : 640, y = c.focus ? kButtonY + 20 : 300;
      PointAt(x, y, false);
      ASSERT_EQ(g_ShortcutBar.focus, c.focus);
      heard = Frame(0);
      g_MouseInput = {};
      if (how == "click") {
        PointAt(x, y, true);
      } else {
        g_MouseInput.pressed = g_MouseInput.held = 2;
        InputSnapshot keys{}, pad{};
        int skip = 0;
        Inp_UpdateMouse(&keys, &pad, Plat_TimeMs(), &skip);
      }
      heard = Frame(0);
    }
    EXPECT_EQ(g_ShortcutOpen, 0u);
    for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + 21; ++slot)
      EXPECT_EQ(Gfx_SlotSurface(slot) != nullptr, c.saveMode >= 0) << slot;
    EXPECT_EQ(g_ShortcutBar.idMask, nullptr);
    EXPECT_EQ(Opened(), c.calls);
    if (how != "click" && how != "right click") {
      EXPECT_EQ(heard, c.sounds);
    }
    EXPECT_EQ(g_SaveScreen.open, c.saveMode >= 0 ? 1u : 0u);
    if (c.saveMode >= 0) {
      EXPECT_EQ(g_SaveScreen.mode, c.saveMode);
    }
    EXPECT_EQ(g_SceneReturnPending, c.backToScene ? 1u : 0u);
    SaveUi_Close(0);
    Settle();
    Ui_ResetServices();
  }
}

TEST_F(ShortcutBar, LimitedAndSavelessEntries) {
  WritePictures();
  // Variable 994: the title entry closes to the scene without a question and the screens
  // open limited.
  Scr_SetVar(VAR_UI_LIMITED, 1);
  g_SaveScreen.anySaveExists = 1;
  OpenByKey();
  g_ShortcutBar.focus = 7;
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{"decide"});
  EXPECT_EQ(g_ShortcutOpen, 0u);
  EXPECT_EQ(g_YesNo.open, 0u);
  EXPECT_EQ(g_SceneReturnPending, 1u);
  Settle();
  OpenByKey();
  g_ShortcutBar.focus = 2;
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(Opened(), CallList{"ConfigUi_Open(2,1)"});
  Settle();
  OpenByKey();
  g_ShortcutBar.focus = 5;
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(g_SaveScreen.open, 1u);
  EXPECT_EQ(g_UiLimitedMode, 1u);
  SaveUi_Close(0);
  Settle();
  // No save at all: a load that comes anyway (the pad asks without looking) is page 3.
  Scr_SetVar(VAR_UI_LIMITED, 0);
  g_SaveScreen.anySaveExists = 0;
  OpenByKey();
  g_ShortcutAction = 5;
  Shortcut_RunAction(0, 0);
  EXPECT_EQ(g_ShortcutAction, 3u);
  EXPECT_EQ(Opened(), CallList{"ConfigUi_Open(3,0)"});
}

// Title and quit ask first, over the open bar; "no" leaves the bar as it was.
TEST_F(ShortcutBar, TitleAndQuitAskFirst) {
  WritePictures();
  OpenByKey();
  g_ShortcutBar.focus = 7;
  EXPECT_EQ(Frame(UI_KEY_RETURN), Sounds{"decide"});
  EXPECT_EQ(g_YesNo.open, 1u);
  EXPECT_EQ(g_PendingTitle, 1u);
  EXPECT_EQ(g_ShortcutOpen, 1u) << "the bar stays under the question";
  Settle();
  Frame(UI_KEY_SPACE);
  for (int i = 0; i < 40 && (g_YesNo.open || g_YesNo.answered); ++i) Frame(0);
  EXPECT_EQ(g_YesNo.open, 0u);
  EXPECT_EQ(g_PendingTitle, 0u);
  EXPECT_EQ(g_ShortcutOpen, 1u);
  Settle();

  // Quit is only under the pointer.
  PointAt(1250, 20, false);
  EXPECT_EQ(g_ShortcutBar.focus, 8);
  PointAt(1250, 20, true);
  EXPECT_EQ(g_YesNo.open, 1u);
  EXPECT_EQ(g_PendingQuit, 1u);
  EXPECT_EQ(g_ShortcutOpen, 1u);
  EXPECT_EQ(g_QuitConfirmed, 0u) << "nothing quits before the answer";
  Settle();
  g_YesNo.answer = 0;
  Frame(UI_KEY_RETURN);
  for (int i = 0; i < 40 && !g_QuitConfirmed; ++i) Frame(0);
  EXPECT_EQ(g_QuitConfirmed, 1u) << "yes quits";
}

// Pictures the bar cannot use leave it closed, everything released and the clock running.
TEST_F(ShortcutBar, RefusedPicturesGiveEverythingBack) {
  struct Case {
    const char* what;
    int frames;
    KelWriterFrame ids;
  };
  const Case cases[] = {
      {"no pictures", 0, IdMask()},
      {"102 frames", 102, IdMask()},
      {"an id mask of 1280 x 719", 21, IdMask(1280, 719)},
      {"an id mask of 1281 x 720", 21, IdMask(1281, 720)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.frames) WritePictures(c.frames, c.ids);
    ShowWaitingMessage();
    g_SceneReturnPending = 0;
    EXPECT_EQ(Shortcut_Open(), 0);
    EXPECT_EQ(g_ShortcutOpen, 0u);
    EXPECT_EQ(g_ClockPaused, 0u) << "the game clock runs again";
    EXPECT_EQ(g_SceneReturnPending, 1u) << "back to the scene";
    EXPECT_EQ(g_ShortcutBar.idMaskBlock, nullptr);
    for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++slot)
      EXPECT_EQ(Gfx_SlotSurface(slot), nullptr) << slot;
    Settle();
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr) << "the picture copy is released";
  }
  // 101 frames are the most the bar holds.
  WritePictures(101);
  EXPECT_EQ(Shortcut_Open(), 1);
}

}  // namespace
