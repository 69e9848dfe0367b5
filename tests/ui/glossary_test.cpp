// The keyword glossary: entries unlocked by the script, the page opened from a link in the
// message and from the list, paged and followed through its own links; the list's rows,
// marks and buttons; the refusals (unknown ids, too many frames, missing pictures).
#include "ui/glossary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "data/kel_writer.h"
#include "data/tips.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/system_save.h"
#include "text/font.h"
#include "text/glyph_cache.h"
#include "text/glyph_fake.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "ui/mouse_dispatch.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"

namespace {

u8 Shade(int frame) { return (u8)(10 + 5 * frame); }
u32 Rgb32(u8 v) { return (u32)v << 16 | (u32)v << 8 | v; }

struct Box {
  u32 x, y, w, h;
};
// Where the fixture puts each button (the same place for its frames and its map cell).
Box ListButton(int id) {
  if (id >= 1 && id <= 5) return {100u * (u32)id, 640, 80, 40};
  if (id >= 6 && id <= 15) return {10, 40u + 40u * (u32)(id - 6), 60, 30};
  return {130, 48u + 42u * (u32)(id - 16), 500, 40};  // rows 16..26
}
Box PageButton(int id) {
  if (id == 5) return {60, 600, 80, 40};
  if (id == 6) return {900, 600, 80, 40};
  return {100u * (u32)id, 660, 80, 40};
}

// 42 list frames: background, buttons in both looks, row and category highlights, tabs.
std::vector<KelWriterFrame> ListFrames(int count) {
  std::vector<KelWriterFrame> f{UiTestRgb(1280, 720, Shade(0))};
  auto add = [&](Box b) { f.push_back(UiTestRgb(b.w, b.h, Shade((int)f.size()), b.x, b.y)); };
  for (int id : {1, 2, 3, 1, 2, 3, 4, 5, 4, 5}) add(ListButton(id));
  for (int id = 16; id <= 26; ++id) add(ListButton(id));
  for (int id = 6; id <= 15; ++id) add(ListButton(id));
  for (int c = 0; c < 10; ++c) add({700, 10, 60, 20});
  while ((int)f.size() < count) add({0, 0, 4, 4});
  f.resize((size_t)count);
  return f;
}
std::vector<KelWriterFrame> PageFrames() {
  std::vector<KelWriterFrame> f{UiTestRgb(1280, 720, Shade(0))};
  auto add = [&](Box b) { f.push_back(UiTestRgb(b.w, b.h, Shade((int)f.size()), b.x, b.y)); };
  for (int id : {1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 5, 6}) add(PageButton(id));
  return f;
}
KelWriterFrame Map(Box (*where)(int), int first, int last) {
  KelWriterFrame m;
  m.width = 1280;
  m.height = 720;
  m.pixels.assign((size_t)1280 * 720, 0);
  for (int id = first; id <= last; ++id) {
    const Box b = where(id);
    for (u32 y = b.y; y < b.y + b.h; ++y) std::memset(&m.pixels[(size_t)y * 1280 + b.x], id, b.w);
  }
  return m;
}

// Entry 5 "Alpha" (two pages, the first with a link to 7), 7 "Beta" (one page), 9 "Gam"
// (never unlocked here) in category 0; category 1 empty. Entry 42 is in no category.
std::vector<u8> TipsBytes() {
  std::vector<TipsEntry> entries = {
      {5, "Alpha", {"see %TS007Beta%TE now", "page two"}},
      {7, "Beta", {"beta text"}},
      {9, "Gam", {"hidden"}},
  };
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(Tips_BuildBytes(entries, {{5, 7, 9}}, &out, &error)) << error;
  return out;
}

class Glossary : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B, SLOT_MESSAGE_TEXT})
      ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    Font_SetGlyphProvider(&kFakeProvider);
    Glyph_FreeCache(&g_GlyphCache);
    std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
    savedTips_ = g_Tips;
    g_Tips = new TipsData{};
    const std::vector<u8> tips = TipsBytes();
    ASSERT_EQ(Tips_LoadBytes(g_Tips, tips.data(), tips.size()), 1);
    Kw_ResetState();
  }
  void TearDown() override {
    Kw_ResetState();
    Tips_Destroy(g_Tips);
    g_Tips = savedTips_;
    Scr_UnloadScript();
    Font_SetGlyphProvider(nullptr);
    Glyph_FreeCache(&g_GlyphCache);
    std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
    g_TextLinks.clear();
    display_.reset();
    UiDispatchTest::TearDown();
  }

  void WritePictures(int listFrames = KW_LIST_FRAMES, bool pageMap = true) {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    auto addScreen = [&](const std::string& stem, const std::vector<KelWriterFrame>& frames) {
      std::vector<KelWriterFrame> masks;
      for (const KelWriterFrame& f : frames) masks.push_back(UiTestMask(f, 255));
      files.push_back({stem + ".kel", UiTestKel(24, frames)});
      files.push_back({stem + ".msk", UiTestKel(8, masks)});
    };
    addScreen("key_w", ListFrames(listFrames));
    addScreen("key_d", PageFrames());
    files.push_back({"key_wi.msk", UiTestKel(8, {Map(ListButton, 1, 26)})});
    if (pageMap) files.push_back({"key_di.msk", UiTestKel(8, {Map(PageButton, 1, 6)})});
    const KelWriterFrame badge = UiTestRgb(28, 28, 250);
    files.push_back({"new.kel", UiTestKel(24, {badge})});
    files.push_back({"new.msk", UiTestKel(8, {UiTestMask(badge, 255)})});
    Test_WriteArchive("CHIP+.ARC", files);
    ASSERT_EQ(SaveUi_LoadNewMark(), 1);
  }

  // Runs a script body to its end in this frame.
  static void RunScript(const std::vector<u8>& body) {
    Scr_UnloadScript();
    g_Script = {};
    std::snprintf(g_Script.name, sizeof g_Script.name, "story");
    g_Script.body = (u8*)std::malloc(body.size());
    std::memcpy(g_Script.body, body.data(), body.size());
    g_Script.bodySize = (u32)body.size();
    g_Script.readPtr = g_Script.body;
    Scr_RegisterAllCommands();
    Scr_Run(Plat_TimeMs(), 0);
  }

  // A line of the message with its keyword runs drawn as links, as the window does.
  static void ShowMessageLine(const char* markup, int x, int y) {
    char text[MSG_TEXT_SIZE] = {};
    std::snprintf(text, sizeof text, "%s", markup);
    u8 colours[MSG_TEXT_SIZE];
    u16 keywords[MSG_TEXT_SIZE];
    Text_ParseMarkup(text, colours, keywords);
    g_TextLinks.clear();
    Text_DrawLinkedLine(text, (u32)std::strlen(text), keywords, SLOT_MESSAGE_TEXT, x, y, 15, 11, 22, nullptr, colours,
                        0);
    g_MsgShown = 1;
    g_MsgWaitClick = 1;
  }

  void Press(u32 key) {
    Frame(key);
    Frame(0);
  }
  static void Click(int x, int y) {
    Ui_OnMouseMove(x, y, 0);
    Ui_OnLeftClick(g_MainWindow, x, y);
  }
  static void ClickBox(Box b) { Click((int)(b.x + b.w / 2), (int)(b.y + b.h / 2)); }
  // A pixel of what the window shows once drawn.
  static u32 Shown(int x, int y) {
    if (g_UiRedraw) {
      if (g_KwPage.open) Kw_DrawPage();
      if (g_KwList.open) Kw_DrawList();
      Trans_FlipPages();
      g_UiRedraw = 0;
    }
    return TestPixel((int)g_Transition.shownPage, x, y);
  }
  static bool LinkAt(int id, int x, int y) { return Text_HitTestLink(x, y) == id; }

  std::unique_ptr<GfxTestDisplay> display_;
  TipsData* savedTips_ = nullptr;
};

TEST_F(Glossary, UnlockedByScriptOpenedFromAMessageLinkPagedAndFollowed) {
  WritePictures();
  RunScript({OP_UNLOCK, 5, 0, 0, OP_UNLOCK, 7, 0, 0, OP_END_SCRIPT});
  EXPECT_EQ(g_UnlockFlags[5], 1);
  EXPECT_EQ(g_UnlockFlags[7], 1);
  EXPECT_EQ(g_UnlockFlags[9], 0);

  ShowMessageLine("The %TS005Alpha%TE word", 100, 500);
  ASSERT_EQ(g_TextLinks.size(), 1u);
  Click(100 + 11 * 4 + 5, 510);  // on "Alpha"
  ASSERT_EQ(g_KwPage.open, 1u) << "the message's link opens the page";
  EXPECT_EQ(g_KwPage.entryId, 5u);
  EXPECT_EQ(g_KwPage.returnTarget, 0u);
  EXPECT_EQ(g_KwPage.pageCount, 2u);
  EXPECT_EQ(g_UnlockFlags[5], 2) << "read";
  EXPECT_EQ(g_ClockPaused, 1u);
  Settle();
  EXPECT_EQ(Shown(5, 5), Rgb32(Shade(0)));
  // The page's own text: its link to entry 7 is on the first line at x 52 + 4 cells.
  EXPECT_STREQ(g_KwPage.pageText, "see Beta now");
  EXPECT_TRUE(LinkAt(7, 52 + 11 * 4 + 2, 140));
  // First page: "previous" is not a button, "next" is.
  EXPECT_EQ(Kw_PageHitTest(65, 610), 0);
  EXPECT_EQ(Kw_PageHitTest(905, 610), 6);
  ClickBox(PageButton(6));
  EXPECT_EQ(g_KwPage.page, 1u);
  EXPECT_STREQ(g_KwPage.pageText, "page two");
  EXPECT_EQ(Kw_PageHitTest(905, 610), 0) << "last page";
  EXPECT_EQ(Kw_PageHitTest(65, 610), 5);
  ClickBox(PageButton(5));
  EXPECT_EQ(g_KwPage.page, 0u);
  Shown(0, 0);  // the page is drawn again: its links come back
  Click(52 + 11 * 4 + 2, 140);
  EXPECT_EQ(g_KwPage.entryId, 7u) << "a link in the page switches entries";
  EXPECT_EQ(g_KwPage.page, 0u);
  EXPECT_EQ(g_KwPage.pageCount, 1u);
  EXPECT_EQ(g_UnlockFlags[7], 2);
  // Cancel goes to the list with the entry in the top row (opened from a link).
  Press(UI_KEY_SPACE);
  EXPECT_EQ(g_KwPage.open, 0u);
  ASSERT_EQ(g_KwList.open, 1u);
  EXPECT_EQ(g_KwList.category, 0u);
  EXPECT_EQ(g_KwList.firstRow, 1u);
  Settle();
  // Button 1 back to the game.
  ClickBox(ListButton(1));
  EXPECT_EQ(g_KwList.open, 0u);
  EXPECT_EQ(g_SceneReturnPending, 1u);
  for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot <= SLOT_KW_LIST_TEXT; ++slot)
    EXPECT_EQ(Gfx_SlotSurface(slot), nullptr) << slot;
}

TEST_F(Glossary, ListRowsMarksAndButtonsFromTheScreen) {
  WritePictures();
  g_UnlockFlags[5] = 1;  // new
  g_UnlockFlags[7] = 2;  // read
  ASSERT_EQ(Kw_OpenList(0, 0), 1);
  Settle();
  // The "new" badge beside row 0 only; the locked row shows question marks.
  EXPECT_EQ(Shown(110, 50), Rgb32(250));
  EXPECT_NE(Shown(110, 50 + 42), Rgb32(250));
  EXPECT_EQ(Shown(702, 12), Rgb32(Shade(32))) << "the tab of category 0";
  // Enabled buttons of a category of three entries, by first row.
  struct Row {
    u32 firstRow;
    std::vector<int> enabled, disabled;
  };
  for (const Row& r :
       {Row{0, {5, 16, 17, 18, 7}, {4, 6, 19, 26}}, Row{1, {4, 5, 16, 17}, {18, 19}}, Row{2, {4, 16}, {5, 17}}}) {
    SCOPED_TRACE(r.firstRow);
    Kw_SetListPage(0, r.firstRow);
    for (int id : r.enabled) EXPECT_TRUE(Kw_ListButtonEnabled((u32)id)) << id;
    for (int id : r.disabled) EXPECT_FALSE(Kw_ListButtonEnabled((u32)id)) << id;
    EXPECT_EQ(Kw_ListHitTest(135, 50 + 42 * 2), r.firstRow == 0 ? 18 : 0);
  }
  Kw_SetListPage(1, 0);
  EXPECT_TRUE(Kw_ListButtonEnabled(5)) << "an empty category keeps scroll-down enabled";
  EXPECT_FALSE(Kw_ListButtonEnabled(16));

  // Right from row 0: to scroll-up when scrolled, else down to row 1.
  Kw_SetListPage(0, 1);
  g_KwList.cursor = 16;
  g_KwList.gridColumn = 1;
  g_KwList.gridRow = 0;
  EXPECT_EQ(Kw_ListNavRight(), 4);
  Kw_SetListPage(0, 0);
  g_KwList.gridColumn = 1;
  g_KwList.gridRow = 0;
  EXPECT_EQ(Kw_ListNavRight(), 17);
  EXPECT_EQ(Kw_ListNavFirst(), 16) << "category 0 is the current one: the first row";

  // The keys: down to a row, decide; the locked row stays, an unlocked one opens.
  g_KwList.cursor = 0;
  Press(UI_KEY_RIGHT);  // no focus yet: the first usable cell
  EXPECT_EQ(g_KwList.cursor, 16u);
  Press(UI_KEY_RIGHT);  // scroll-up is disabled: the next row, scanned from the right
  EXPECT_EQ(g_KwList.cursor, 17u);
  Press(UI_KEY_DOWN);
  EXPECT_EQ(g_KwList.cursor, 18u);
  Press(UI_KEY_RETURN);
  EXPECT_EQ(g_KwList.open, 1u) << "a locked entry does not open";
  Press(UI_KEY_UP);
  Press(UI_KEY_UP);
  EXPECT_EQ(g_KwList.cursor, 16u);
  Press(UI_KEY_RETURN);
  EXPECT_EQ(g_KwList.open, 0u);
  ASSERT_EQ(g_KwPage.open, 1u);
  EXPECT_EQ(g_KwPage.entryId, 5u);
  EXPECT_EQ(g_KwPage.returnTarget, 1u);
  EXPECT_EQ(g_UnlockFlags[5], 2);
  Settle();
  Press(UI_KEY_SPACE);
  ASSERT_EQ(g_KwList.open, 1u);
  EXPECT_EQ(g_KwList.firstRow, 0u) << "back at the list's own row";
  Settle();
  g_UiRedraw = g_UiRecompose = 1;
  EXPECT_NE(Shown(110, 50), Rgb32(250)) << "read: no badge";
}

TEST_F(Glossary, PageLinesWrapAtSeventyBytesAndAtWrittenBreaks) {
  WritePictures();
  std::vector<TipsEntry> entries = {
      {5, "Long", {std::string(70, 'a') + "%TS007bbbbb%TE", "ab\\ncd%TS007x%TE"}},
      {7, "Beta", {"b"}},
  };
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(Tips_BuildBytes(entries, {{5, 7}}, &bytes, &error)) << error;
  ASSERT_EQ(Tips_LoadBytes(g_Tips, bytes.data(), bytes.size()), 1);
  ASSERT_EQ(Kw_OpenPage(5, 0), 1);
  ASSERT_EQ(g_TextLinks.size(), 1u);
  EXPECT_TRUE(LinkAt(7, 53, 138 + 28 + 2)) << "bytes 71..75 start the second line";
  Kw_SetPage(5, 1);
  Shown(0, 0);
  ASSERT_EQ(g_TextLinks.size(), 1u);
  EXPECT_TRUE(LinkAt(7, 52 + 2 * 11 + 1, 138 + 28 + 2)) << "after the written break, two cells in";
}

TEST_F(Glossary, RefusalsLeaveTheGameWhereItWas) {
  WritePictures();
  g_UnlockFlags[5] = 1;
  for (u32 id : {42u, 256u, 300u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Kw_OpenPage(id, 0), 0) << "an id tips.dat does not hold opens nothing";
    EXPECT_EQ(g_KwPage.open, 0u);
    EXPECT_EQ(g_ClockPaused, 0u);
    EXPECT_EQ(g_Transition.active, 0u);
  }
  // A link to an id above 256 is no link at all.
  ShowMessageLine("x %TS300far%TE", 100, 500);
  EXPECT_TRUE(g_TextLinks.empty());

  // More frames than the list draws, or a page without its button map: nothing stays.
  struct Case {
    const char* what;
    int listFrames;
    bool pageMap;
    bool list;
  };
  for (const Case& c : {Case{"43 list frames", 43, true, true}, Case{"no page map", 42, false, false}}) {
    SCOPED_TRACE(c.what);
    WritePictures(c.listFrames, c.pageMap);
    g_SceneReturnPending = 0;
    EXPECT_EQ(c.list ? Kw_OpenList(0, 0) : Kw_OpenPage(5, 0), 0);
    EXPECT_EQ(g_KwList.open | g_KwPage.open, 0u);
    EXPECT_EQ(g_ClockPaused, 0u) << "the game clock runs again";
    EXPECT_EQ(g_SceneReturnPending, 1u);
    for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot <= SLOT_KW_LIST_TEXT; ++slot)
      EXPECT_EQ(Gfx_SlotSurface(slot), nullptr) << slot;
    Settle();
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr);
  }
}

}  // namespace
