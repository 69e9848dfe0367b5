// The choice menu: window layout on the screen, text placement and colours, the fades,
// the question, the actions and the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/system_save.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/choice.h"
#include "text/font.h"
#include "text/glyph_cache.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_fixture.h"
#include "text/msg_window.h"
#include "ui/mouse_dispatch.h"

namespace {

// A COLORREF holds red in its low byte, so 0x0000FF is pure red and 0xFF0000 pure blue; Runs takes
// the bytes apart in that order.
constexpr u32 kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;  // COLORREFs

// Gives each test solid-coloured window pictures (normal red, highlighted green, chosen blue), so
// one pixel on the screen tells which picture a window was drawn with. Settings, style and text
// layer are process-wide, so they are saved on the way in and put back on the way out.
class ChoiceMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Save_ClearSystemData();
    Text_ClearMessageState();
    std::memset(&g_MessageHistory, 0, sizeof g_MessageHistory);
    savedSettings_ = g_Settings;
    g_Settings.EffectSkip = 0;
    g_Settings.UseDefaultFont = 0;
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    Font_SetGlyphProvider(&kFakeProvider);
    Glyph_FreeCache(&g_GlyphCache);
    g_FontClearType = 1;
    for (int s : {SLOT_CHOICE_PIC_NORMAL, SLOT_CHOICE_PIC_HILITE, SLOT_CHOICE_PIC_CHOSEN})
      ASSERT_EQ(Gfx_CreateSurface(s, CHOICE_AREA_W, CHOICE_WINDOW_H), 1);
    for (int s : {SLOT_CHOICE_WINDOW, SLOT_CHOICE_TEXT}) ASSERT_EQ(Gfx_CreateSurface(s, CHOICE_AREA_W, CHOICE_AREA_H), 1);
    for (int s : {SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_TEXT}) ASSERT_EQ(Gfx_CreateSurface(s, 1048, 166), 1);
    ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720), 1);
    Gfx_FillSlot(SLOT_CHOICE_PIC_NORMAL, kRed);
    Gfx_FillSlot(SLOT_CHOICE_PIC_HILITE, kGreen);
    Gfx_FillSlot(SLOT_CHOICE_PIC_CHOSEN, kBlue);
    Gfx_FillSlot(SLOT_SCREEN, 0);
    // 255 lets the whole picture through. With these masks a window at rest shows its exact
    // colour, and a fade level can be read straight from the red channel.
    for (auto& m : masks_) m.assign((size_t)CHOICE_AREA_W * CHOICE_WINDOW_H, 255);
    textAlpha_.assign((size_t)CHOICE_AREA_W * CHOICE_AREA_H, 0);
    msgAlpha_.assign((size_t)1048 * 166, 0);
    savedStyle_ = g_MsgStyle;
    savedTextAlpha_ = g_MsgTextAlpha;
    // The style is emptied first and then pointed at buffers of this fixture. Those vectors must
    // keep their size while a test runs, as a reallocation would leave the style with dangling
    // pointers.
    g_MsgStyle = {};
    for (int i = 0; i < 3; ++i) g_MsgStyle.choiceMask[i] = masks_[i].data();
    g_MsgStyle.choiceTextAlpha = textAlpha_.data();
    g_MsgTextAlpha = msgAlpha_.data();
    g_MsgWindowShown = 0;
  }
  void TearDown() override {
    // The style and the text layer point into vectors that die with the fixture, so the old
    // pointers go back before the next test can draw.
    g_MsgStyle = savedStyle_;
    g_MsgTextAlpha = savedTextAlpha_;
    Font_SetGlyphProvider(nullptr);
    Glyph_FreeCache(&g_GlyphCache);
    g_Settings = savedSettings_;
    display_.reset();
  }

  // A menu of records with these enabled flags; record i has id 10 + i and text "AB".
  static void Menu(const std::vector<u32>& enabled) {
    Choice_ResetState();
    g_ChoiceBlock.active = 1;
    g_ChoiceBlock.count = (u32)enabled.size();
    for (size_t i = 0; i < enabled.size(); ++i) {
      ChoiceRecord& r = g_ChoiceBlock.records[i];
      r.enabled = enabled[i];
      r.id = (u16)(10 + i);
      std::strcpy(r.text, "AB");
      // The flags are summed, so they must be 0 or 1. The sum is right only because
      // Choice_ResetState ran first and the count starts from zero.
      g_ChoiceBlock.enabledCount += enabled[i];
    }
    g_ChoiceBlock.redraw = 1;
  }

  // Runs of rows in screen column x whose pixel is the given colour: {first row, length}.
  static std::vector<std::pair<int, int>> Runs(int x, u32 colorref) {
    // The colour is packed the way the display packs it, so that it can be compared with raw
    // screen pixels.
    const u32 want = Gfx_PackRgb(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < 720; ++y) {
      if (TestPixel(SLOT_SCREEN, x, y) != want) continue;
      // A matching row that directly follows the last run lengthens it, any other starts a new
      // one. Rows 168 to 228 give {168, 61}; a gap of even one row splits the run.
      if (!runs.empty() && runs.back().first + runs.back().second == y)
        ++runs.back().second;
      else
        runs.push_back({y, 1});
    }
    return runs;
  }
  // Takes red from bits 16 to 23 of the pixel, so it holds only for a depth with that layout;
  // SetUp opens kAllDepths[0].
  static int Red(int x, int y) { return (int)((TestPixel(SLOT_SCREEN, x, y) >> 16) & 0xFF); }

  GameSettings savedSettings_;
  MsgWindowStyle savedStyle_;
  u8* savedTextAlpha_ = nullptr;
  std::unique_ptr<GfxTestDisplay> display_;
  std::vector<u8> masks_[3], textAlpha_, msgAlpha_;
};

// Windows are 61 rows high and 67 apart, which leaves a gap of 6. More windows move the first one
// up: its top is 199 for two, 168 for three and 107 for five.
TEST_F(ChoiceMenu, WindowsSitWhereTheListPutsThemAndTheHitTestAgrees) {
  struct Case {
    std::vector<u32> enabled;
    std::vector<int> tops;  // screen y of each enabled window
  } cases[] = {
      {{1, 1, 1}, {168, 235, 302}},
      {{1, 1, 1, 1, 1}, {107, 174, 241, 308, 375}},
      {{0, 1, 0, 1}, {199, 266}},  // disabled ones take no place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tops.size());
    // Window positions differ from case to case, so rows left over from the previous menu would
    // show up as extra runs.
    Gfx_FillSlot(SLOT_SCREEN, 0);
    Menu(c.enabled);
    Choice_Draw(1, 1, 0);
    EXPECT_EQ(g_ChoiceBlock.redraw, 0u);
    std::vector<std::pair<int, int>> want;
    for (int t : c.tops) want.push_back({t, CHOICE_WINDOW_H});
    // The windows cover columns 214 to 1065, 852 pixels. Both edge columns must show every window,
    // and the columns just outside them none.
    EXPECT_EQ(Runs(214, kRed), want);
    EXPECT_EQ(Runs(1065, kRed), want);
    EXPECT_TRUE(Runs(213, kRed).empty());
    EXPECT_TRUE(Runs(1066, kRed).empty());

    // The hit test answers with the record's index, not the window's place on the screen. For {0,
    // 1, 0, 1} the windows at 199 and 266 must give records 1 and 3.
    std::vector<int> records;
    for (size_t i = 0; i < c.enabled.size(); ++i)
      if (c.enabled[i]) records.push_back((int)i);
    for (size_t k = 0; k < c.tops.size(); ++k) {
      EXPECT_EQ(Choice_HitTest(214, c.tops[k]), records[k]);
      EXPECT_EQ(Choice_HitTest(1065, c.tops[k] + 60), records[k]);
      EXPECT_EQ(Choice_HitTest(213, c.tops[k]), -1);
      EXPECT_EQ(Choice_HitTest(1066, c.tops[k]), -1);
      EXPECT_EQ(Choice_HitTest(600, c.tops[k] + 61), -1) << "the gap between windows";
    }
  }
}

TEST_F(ChoiceMenu, HighlightedWindowUsesItsPictureAndTheMenuIsCopiedEveryFrame) {
  Menu({1, 1, 1});
  g_ChoiceBlock.records[1].highlighted = 1;
  Choice_Draw(1, 1, 0);
  EXPECT_EQ(Runs(214, kGreen), (std::vector<std::pair<int, int>>{{235, 61}}));
  // A later frame without a redraw request still puts the composed menu on the screen.
  Gfx_FillSlot(SLOT_SCREEN, 0);
  Choice_Draw(1, 0, 0);
  // Two red windows and one green one: the composed picture still holds the highlight from the
  // earlier draw.
  EXPECT_EQ(Runs(214, kRed).size(), 2u);
  EXPECT_EQ(Runs(214, kGreen).size(), 1u);
  // The window hidden by the player: nothing.
  Gfx_FillSlot(SLOT_SCREEN, 0);
  g_MsgHiddenByUser = 1;
  Choice_Draw(1, 0, 0);
  EXPECT_TRUE(Runs(214, kRed).empty());
}

TEST_F(ChoiceMenu, TextIsCentredInItsWindow) {
  Menu({1, 1, 1});
  Choice_Draw(1, 1, 0);
  // "AB": two 12-pixel cells from x = 426 - 12, in the first window (top 98 in the area)
  // from its top + 24.
  int minX = 9999, maxX = -1, minY = 9999, maxY = -1;
  for (int y = 0; y < CHOICE_AREA_H; ++y)
    for (int x = 0; x < CHOICE_AREA_W; ++x)
      if (textAlpha_[(size_t)y * CHOICE_AREA_W + x] && y < 98 + 61) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  // Without this check an empty text layer would pass: minX and minY would stay at 9999 and maxX
  // and maxY at -1, which meets all four bounds below.
  ASSERT_GE(maxX, 0) << "no text drawn";
  // Two cells of 12 pixels span 414 to 437. The test uses bounds and not exact edges because the
  // fake's glyphs are narrower than their cells.
  EXPECT_GE(minX, 414);
  EXPECT_LT(maxX, 438);
  EXPECT_GE(minY, 98 + 24);
  EXPECT_LT(maxY, 98 + 48);
}

// Highlight wins over everything (12). Otherwise a choice already read gets 13, but only while the
// read switch is 0; with the switch at 1 it looks like an unread one (15).
TEST_F(ChoiceMenu, TextColourFollowsHighlightAndReadFlag) {
  struct Case {
    u32 highlighted;
    bool read;
    u16 readSwitch;
    int colour;
  } cases[] = {
      {1, true, 0, 12}, {1, false, 0, 12}, {0, true, 0, 13}, {0, true, 1, 15}, {0, false, 0, 15},
  };
  for (const Case& c : cases) {
    // Every case uses id 7, so the read mark set by the first case would otherwise still be there
    // for the second, which needs the id unread.
    Save_ClearSystemData();
    ChoiceRecord r{};
    r.id = 7;
    r.highlighted = c.highlighted;
    if (c.read) Game_MarkMessageRead(7, 1);
    Scr_SetVar(VAR_READ_SWITCH, c.readSwitch);
    EXPECT_EQ(Choice_TextColour(r), c.colour) << c.highlighted << c.read << c.readSwitch;
  }
}

TEST_F(ChoiceMenu, FadeInRisesOverTwentyStepsAndEffectSkipCutsIt) {
  Menu({1, 1, 1});
  g_Settings.EffectSkip = 1;
  Choice_StartFadeIn();
  EXPECT_EQ(g_ChoiceFade.active, 0u);
  g_Settings.EffectSkip = 0;
  Choice_StartFadeIn();
  EXPECT_EQ(g_ChoiceFade.active, 1u);
  EXPECT_EQ(g_ChoiceFade.direction, 1u);

  Choice_Draw(1, 1, 0);  // step 1: mask x 0.05
  // 255 x 0.05 is 12.75, cut to 12.
  EXPECT_EQ(Red(600, 168), 12);
  EXPECT_EQ(g_ChoiceBlock.redraw, 1u) << "the menu itself waits for the fade";
  for (int i = 2; i <= 20; ++i) {
    // The faded picture is blended over what the screen holds. Without a black screen each step
    // would add to the one before, and the last value would say nothing about the level of step
    // 20.
    Gfx_FillSlot(SLOT_SCREEN, 0);
    Choice_Draw(1, 1, 0);
  }
  EXPECT_EQ(Red(600, 168), 255);
  EXPECT_EQ(g_ChoiceFade.active, 0u);
  // The fade ended with the twentieth draw, so this is the first one free to compose the menu and
  // take the redraw request.
  Choice_Draw(1, 1, 0);
  EXPECT_EQ(g_ChoiceBlock.redraw, 0u);
}

TEST_F(ChoiceMenu, FadeOutKeepsTheChosenWindowAtFullStrength) {
  Menu({1, 1, 1});
  g_ChoiceBlock.records[2].highlighted = 1;
  ASSERT_EQ(Choice_ExecuteAction(2, WINDOW_HANDLE), 1);
  EXPECT_EQ(g_ChoiceFade.active, 1u);
  EXPECT_EQ(g_ChoiceFade.direction, 0u);
  // From here on the running fade alone keeps the menu on the screen; Choice_Draw must not stop
  // just because the block is inactive.
  g_ChoiceBlock.active = 0;  // the input handler closes the menu
  Choice_Draw(2, 0, 0);
  EXPECT_EQ(Runs(214, kBlue), (std::vector<std::pair<int, int>>{{302, 61}}));
  EXPECT_EQ(Red(214, 168), 242);  // 255 x 0.95
  // One draw with a first argument of 2 leaves the counter at 3, though the picture shows the
  // level of the first step, 1 - 1/20 = 0.95. The argument moves the fade on by that many steps.
  EXPECT_EQ(g_ChoiceFade.step, 3u);
  // Effects skipped: no fade-out.
  Menu({1, 1, 1});
  g_Settings.EffectSkip = 1;
  ASSERT_EQ(Choice_ExecuteAction(0, WINDOW_HANDLE), 1);
  EXPECT_EQ(g_ChoiceFade.active, 0u);
}

TEST_F(ChoiceMenu, VariableActions) {
  // Variables are 16 bits wide and wrap: 65535 + 2 is 65537, which leaves 1, and 0 - 1 leaves
  // 65535. Sub-op 5 takes a signed remainder, so -7 by 3 gives -1. Sub-op 7 changes nothing.
  struct Case {
    u8 subOp;
    u16 start;
    u16 value;
    u16 want;
  } cases[] = {
      {1, 5, 9, 9},
      {2, 65535, 2, 1},
      {3, 0, 1, 65535},
      {4, 0, 60, 44},               // copy of variable 60
      {5, (u16)-7, 3, (u16)-1},     // the sign of the dividend
      {5, 9, 0, 9},                 // by zero: unchanged
      {6, 77, 0, 77},
      {7, 3, 1, 3},
  };
  for (const Case& c : cases) {
    Menu({1});
    ChoiceRecord& r = g_ChoiceBlock.records[0];
    r.action = CHOICE_ACTION_VAR;
    r.subOp = c.subOp;
    r.varIndex = 10;
    r.operand = c.value;
    Scr_SetVar(10, c.start);
    Scr_SetVar(60, 44);
    EXPECT_EQ(Choice_ExecuteAction(0, WINDOW_HANDLE), 1);
    EXPECT_EQ(Scr_GetVar(10), c.want) << "sub-op " << (int)c.subOp;
  }
  // 0 clears the play's variables, not the persistent ones; an index outside the space
  // writes nothing.
  Menu({1});
  g_ChoiceBlock.records[0].action = CHOICE_ACTION_VAR;
  // 999 and 1000 sit on either side of the border, so a clear that goes one variable too far or
  // stops one short is caught.
  Scr_SetVar(999, 1);
  Scr_SetVar(1000, 2);
  Choice_ExecuteAction(0, WINDOW_HANDLE);
  EXPECT_EQ(Scr_GetVar(999), 0);
  EXPECT_EQ(Scr_GetVar(1000), 2);
  g_ChoiceBlock.records[0].subOp = 1;
  g_ChoiceBlock.records[0].varIndex = 40000;
  g_ChoiceBlock.records[0].operand = 5;
  // An index out of range is no failure of the action: it still returns 1.
  EXPECT_EQ(Choice_ExecuteAction(0, WINDOW_HANDLE), 1);
}

TEST_F(ChoiceMenu, ExecutingMarksReadAndResumesSkipping) {
  Menu({1, 1});
  g_SkipAfterChoice = 1;
  // Menu gives record 1 the id 11; the read mark belongs to the id and not to the record's index.
  EXPECT_EQ(Game_IsMessageRead(11, 1), 0);
  EXPECT_EQ(Choice_ExecuteAction(1, WINDOW_HANDLE), 1);
  EXPECT_EQ(Game_IsMessageRead(11, 1), 1);
  EXPECT_EQ(g_SkipMode, 1u);
  EXPECT_EQ(g_SkipAfterChoice, 0u);
  // The menu has two records, so index 5 is refused before anything is run.
  EXPECT_EQ(Choice_ExecuteAction(5, WINDOW_HANDLE), 0) << "no such record";
}

TEST_F(ChoiceMenu, JumpAndScriptSwitch) {
  TempGameDir dir;
  Bytes body;
  // Each Var command takes 8 bytes and End one, so the body is 17 bytes long.
  body.Var(1, 1, 1).Var(1, 2, 2).End();
  dir.WriteScript("start", body.b);
  dir.WriteScript("next", Bytes().End().b);
  ASSERT_EQ(Scr_LoadScript("start"), 1);

  Menu({1});
  ChoiceRecord& r = g_ChoiceBlock.records[0];
  r.action = CHOICE_ACTION_JUMP;
  // Offset 7 is the last byte of the first Var command. The action sets the read position as given
  // and does not look for the start of a command.
  r.jumpOffset = 7;
  EXPECT_EQ(Choice_ExecuteAction(0, WINDOW_HANDLE), 1);
  EXPECT_EQ(Scr_ReadOffset(), 7u);
  // 17 is the first offset past the body. The jump is ignored, the position stays at 7, and the
  // action still counts as done.
  r.jumpOffset = body.size();  // outside the body (a save paired with another script)
  EXPECT_EQ(Choice_ExecuteAction(0, WINDOW_HANDLE), 1);
  EXPECT_EQ(Scr_ReadOffset(), 7u);

  r.action = CHOICE_ACTION_SCRIPT;
  std::strcpy(r.scriptName, "next");
  EXPECT_EQ(Choice_ExecuteAction(0, WINDOW_HANDLE), 1);
  EXPECT_STREQ(g_Script.name, "next");
  EXPECT_TRUE(Test_Boxes().empty());

  std::strcpy(r.scriptName, "nope");
  // The successful actions above have already marked id 10 as read; the marks are cleared so that
  // the last check shows what the failed switch does.
  Save_ClearSystemData();
  EXPECT_EQ(Choice_ExecuteAction(0, WINDOW_HANDLE), 0);
  EXPECT_EQ(Test_Boxes(), std::vector<std::string>{"スクリプト実行エラー: ファイル[nope]がオープンできません"});
  EXPECT_EQ(g_QuitConfirmed, 1u);
  EXPECT_EQ(Game_IsMessageRead(10, 1), 0) << "a failed switch marks nothing";
}

TEST_F(ChoiceMenu, MouseHoversAndPicks) {
  Menu({1, 1, 1});
  g_ChoiceBlock.records[1].action = CHOICE_ACTION_VAR;
  g_ChoiceBlock.records[1].subOp = 1;
  g_ChoiceBlock.records[1].varIndex = 20;
  g_ChoiceBlock.records[1].operand = 3;
  // Menu leaves a redraw request behind. It is cleared here, and again below, so that a 1 can only
  // come from the mouse move just made.
  g_ChoiceBlock.redraw = 0;
  g_MsgShown = 1;
  // Row 240 lies in the second window, 235 to 295. Row 300 further down falls into the gap, 296 to
  // 301.
  Ui_OnMouseMove(600, 240, 0);
  EXPECT_EQ(g_ChoiceBlock.records[1].highlighted, 1u);
  EXPECT_EQ(g_ChoiceBlock.redraw, 1u);
  g_ChoiceBlock.redraw = 0;
  Ui_OnMouseMove(600, 241, 0);
  EXPECT_EQ(g_ChoiceBlock.redraw, 0u) << "still on the same window";
  Ui_OnMouseMove(600, 300, 0);  // the gap
  EXPECT_EQ(g_ChoiceBlock.records[1].highlighted, 0u);
  EXPECT_EQ(g_ChoiceBlock.redraw, 1u);

  // No pick while the fade runs, nor outside the windows.
  g_ChoiceFade.active = 1;
  Ui_OnLeftClick(WINDOW_HANDLE, 600, 240);
  EXPECT_EQ(g_ChoiceBlock.active, 1u);
  g_ChoiceFade.active = 0;
  Ui_OnLeftClick(WINDOW_HANDLE, 600, 300);
  EXPECT_EQ(g_ChoiceBlock.active, 1u);
  // The pointer last moved into the gap, so nothing is highlighted now; the pick goes by the
  // position of the click itself. It runs the action, closes the menu and adds the choice to the
  // history.
  Ui_OnLeftClick(WINDOW_HANDLE, 600, 240);
  EXPECT_EQ(g_ChoiceBlock.active, 0u);
  EXPECT_EQ(g_MsgShown, 0u);
  EXPECT_EQ(Scr_GetVar(20), 3);
  ASSERT_EQ(g_MessageHistory.count, 1);
  EXPECT_EQ(g_MessageHistory.entries[0].isChoice, 1u);
  EXPECT_EQ(g_MessageHistory.entries[0].selectedChoice, 1);
  EXPECT_EQ(g_MessageHistory.entries[0].choiceCount, 3);
}

TEST(ChoiceBlockRecord, SavedLayout) {
  // Pins the byte layout of the block: a header of 20 bytes and five records of 1312 make 6580.
  EXPECT_EQ(sizeof(ChoiceBlock), 6580u);
  EXPECT_EQ(sizeof(ChoiceRecord), 1312u);
  // Sizes alone would not notice two fields of equal width changing places, so each offset is
  // checked as well.
  const size_t offsets[] = {offsetof(ChoiceBlock, active),       offsetof(ChoiceBlock, redraw),
                            offsetof(ChoiceBlock, questionRedraw), offsetof(ChoiceBlock, count),
                            offsetof(ChoiceBlock, enabledCount), offsetof(ChoiceBlock, records)};
  EXPECT_EQ(std::vector<size_t>(std::begin(offsets), std::end(offsets)), (std::vector<size_t>{0, 4, 8, 12, 16, 20}));
  const size_t rec[] = {offsetof(ChoiceRecord, enabled),   offsetof(ChoiceRecord, action),
                        offsetof(ChoiceRecord, subOp),     offsetof(ChoiceRecord, highlighted),
                        offsetof(ChoiceRecord, jumpOffset), offsetof(ChoiceRecord, id),
                        offsetof(ChoiceRecord, varIndex),  offsetof(ChoiceRecord, operand),
                        offsetof(ChoiceRecord, text),      offsetof(ChoiceRecord, scriptName)};
  EXPECT_EQ(std::vector<size_t>(std::begin(rec), std::end(rec)),
            (std::vector<size_t>{0, 4, 5, 8, 12, 16, 20, 24, 26, 1050}));
}

// The question, on the real window style: the newest history entry is drawn into the
// text layer exactly as the message itself was, and the window goes to the screen.
class ChoiceQuestion : public msgtest::MsgFixture {};

TEST_F(ChoiceQuestion, IsTheNewestMessageDrawnAgain) {
  Show("どちらにする？", "案内");
  RevealAll();
  // The question is taken from the history, so the message has to be recorded before the menu
  // opens.
  Backlog_Record(1, 0, 0, 0, nullptr);
  ASSERT_EQ(g_MessageHistory.count, 1);
  const size_t n = (size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT;
  const std::vector<u8> want(g_MsgTextAlpha, g_MsgTextAlpha + n);
  ASSERT_NE(std::count(want.begin(), want.end(), 0), (long)n) << "the message drew nothing";

  // Text layer and window picture are wiped, so whatever matches later must have been drawn again
  // and cannot be left over from Show.
  std::memset(g_MsgTextAlpha, 0, n);
  Gfx_FillSlot(SLOT_MESSAGE_WINDOW, 0);
  Choice_ResetState();
  g_ChoiceBlock.active = 1;
  g_ChoiceBlock.count = g_ChoiceBlock.enabledCount = 2;
  g_ChoiceBlock.records[0].enabled = g_ChoiceBlock.records[1].enabled = 1;
  g_ChoiceBlock.questionRedraw = 1;
  g_MsgWindowShown = 0;
  Choice_StartFadeIn();
  Choice_Draw(1, 1, 1);
  EXPECT_EQ(g_MsgWindowShown, 1u) << "the window opens for the question during the fade";
  EXPECT_EQ(g_ChoiceBlock.questionRedraw, 1u) << "not while the window animates";

  // Ends the window's animation by hand. The choice fade has made only one step of twenty, so the
  // question waits for the window and not for the fade.
  g_MsgWindowAnimating = 0;
  Choice_Draw(1, 1, 1);
  EXPECT_EQ(g_ChoiceBlock.questionRedraw, 0u);
  EXPECT_EQ(std::vector<u8>(g_MsgTextAlpha, g_MsgTextAlpha + n), want);
  i32 wx = 0, wy = 0;
  Msg_GetWindowPos(&wx, &wy);
  // Samples the corners, the edges and the inside of the 1048 x 166 window, enough to catch a copy
  // that is shifted or cut short.
  for (int y : {0, 60, 165})
    for (int x : {0, 300, 1047}) EXPECT_EQ(TestPixel(SLOT_SCREEN, wx + x, wy + y), TestPixel(SLOT_MESSAGE_WINDOW, x, y));

  // Once the choice itself is in the history there is no question to draw.
  Backlog_Record(2, 0, 0, 0, nullptr);
  // The newest entry is now the choice, so the request finds nothing to draw and stays pending.
  g_ChoiceBlock.questionRedraw = 1;
  Choice_Draw(1, 1, 1);
  EXPECT_EQ(g_ChoiceBlock.questionRedraw, 1u);
}

}  // namespace
