// Novel mode through the script machine, frame by frame with clicks and skip: pages filled
// and turned, the page count under skip, the page redrawn from the history, the glyph
// fade-in over the whole page, the novel-mode commands, and the bounded name line and
// history copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gfx/surface.h"
#include "msg_fixture.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "surface_slots.h"
#include "test_support.h"
#include "text/novel_state.h"
#include "ui/mouse_dispatch.h"

namespace {

using msgtest::MsgFixture;

Bytes& Message(Bytes& b, u16 id, const std::string& text) {
  return b.u8_(OP_MESSAGE).u16_(id).u8_(0).u8_(15).str(text);
}
Bytes& Named(Bytes& b, u16 id, const std::string& name, const std::string& text) {
  return b.u8_(OP_MESSAGE_NAMED).u16_(id).u8_(0).u8_(3).u8_(15).str(name).str(text);
}
Bytes& NovelMode(Bytes& b, i8 mode) { return b.u8_(OP_NOVEL_MODE).u8_((u8)mode).u8_(0); }
Bytes& NewPage(Bytes& b) { return b.u8_(OP_NOVEL_NEW_PAGE).u8_(0); }
// A jump over the seven bytes of a transition command: the command after them has a
// transition right before it in the body.
Bytes& JumpOverTransition(Bytes& b) {
  const u32 after = b.size() + 5 + 7;
  b.Jump(after);
  return b.u8_(OP_TRANSITION).u8_(0).u16_(0).u16_(0).u8_(0);
}

// Two lines that wait for a click.
const char kTwoLines[] = "abcd abcd\\nbcda bcda%K";

class Novel : public MsgFixture {
 protected:
  void SetUp() override {
    MsgFixture::SetUp();
    for (int slot : {SLOT_NOVEL_PAGE, SLOT_NOVEL_GLYPHS, SLOT_NOVEL_BACK})
      ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    g_Settings.EffectSkip = 1;  // no window animation; the fade test turns it off
    g_Settings.MsgSpeed = 4;    // whole messages at once
    g_HoveredMsgButton = 0;
    Novel_ResetState();
  }
  void TearDown() override {
    Scr_UnloadScript();
    Novel_ResetState();
    MsgFixture::TearDown();
  }
  void Load(const Bytes& body) {
    dir_.WriteScript("start", body.b);
    ASSERT_EQ(Scr_LoadScript("start"), 1);
  }
  // One frame: the machine, then the page (or the window) as the renderer draws it.
  static void Frame() {
    Scr_Run(Plat_TimeMs(), 0);
    if (g_NovelMode)
      Msg_DrawNovel(1, 0, 15);
    else
      Msg_DrawWindow(1, 0, 15);
    PlatHeadless_AdvanceTime(15);
  }
  // Frames until the message on display waits for its click.
  static void UntilWaiting(int limit = 200) {
    for (int i = 0; i < limit; ++i) {
      Frame();
      if (g_MsgShown && g_MsgRevealDone && g_MsgWaitClick && !Glyph_ListAnyActive()) return;
    }
    ADD_FAILURE() << "no message came to wait for a click";
  }
  static void Click() { Ui_OnLeftClick(1, 640, 300); }
  // Inked bytes of the page alpha in rows [y0, y1).
  static int Ink(int y0, int y1) {
    const u8* a = Novel_PageAlpha();
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 1280; ++x) n += a[(size_t)y * 1280 + x] != 0;
    return n;
  }
};

// Seven two-line messages fill a page of 14 lines; the eighth does not fit and turns it.
TEST_F(Novel, APageIsFilledAndTurned) {
  Bytes b;
  NovelMode(b, 2);
  for (int k = 0; k < 8; ++k) Message(b, (u16)(k + 1), kTwoLines);
  b.End();
  Load(b);
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    UntilWaiting();
    const int top = 36 + 66 * k;
    EXPECT_EQ(g_NovelPageEntries, (u32)k + 1);
    EXPECT_GT(Ink(top, top + 24), 0) << "first line";
    EXPECT_GT(Ink(top + 33, top + 57), 0) << "second line";
    EXPECT_EQ(Ink(top + 66, 720), 0) << "nothing below yet";
    // The click-wait icon follows the page's line.
    EXPECT_EQ(g_NovelPageLeft, 38);
    Click();
    EXPECT_EQ(g_NovelPageLines, 2u * (k + 1));
  }
  ASSERT_GT(Ink(36 + 66 * 6, 36 + 66 * 6 + 24), 0);
  UntilWaiting();
  // The page turned: the last message stands alone at the top.
  EXPECT_EQ(g_NovelPageEntries, 1u);
  EXPECT_GT(Ink(36, 60), 0);
  EXPECT_EQ(Ink(100, 720), 0);
  Click();
  EXPECT_EQ(g_NovelPageLines, 2u);
}

// A speaker's name takes a line of its own; a fourth line is not drawn but counts.
TEST_F(Novel, NamesAndLongMessagesOnThePage) {
  Bytes b;
  NovelMode(b, 2);
  Named(b, 1, "aoi", kTwoLines);
  Message(b, 2, "abcd\\nabcd\\nabcd\\nabcd%K");
  Message(b, 3, kTwoLines);
  b.End();
  Load(b);
  UntilWaiting();
  EXPECT_GT(Ink(36, 60), 0) << "the name line";
  EXPECT_GT(Ink(69, 93), 0);
  EXPECT_GT(Ink(102, 126), 0);
  Click();
  EXPECT_EQ(g_NovelPageLines, 3u);
  UntilWaiting();
  const int top = 36 + 99;
  for (int l = 0; l < 3; ++l) EXPECT_GT(Ink(top + 33 * l, top + 33 * l + 24), 0) << l;
  EXPECT_EQ(Ink(top + 99, 720), 0) << "the fourth line";
  Click();
  EXPECT_EQ(g_NovelPageLines, 7u);
  UntilWaiting();
  EXPECT_GT(Ink(36 + 33 * 7, 36 + 33 * 7 + 24), 0);
}

// Skipping ends each message as a click would and counts its lines once.
TEST_F(Novel, SkipCountsThePages) {
  Bytes b;
  NovelMode(b, 2);
  for (int k = 0; k < 10; ++k) Message(b, (u16)(k + 1), kTwoLines);
  b.End();
  Load(b);
  g_SkipMode = 1;
  u32 pagesTurned = 0, lastEntries = 0, maxLines = 0;
  for (int i = 0; i < 60 && g_Script.body; ++i) {
    Frame();
    if (g_NovelPageEntries < lastEntries) ++pagesTurned;
    lastEntries = g_NovelPageEntries;
    maxLines = std::max(maxLines, g_NovelPageLines);
  }
  // Ten messages of two lines: a page of seven, then three on the next.
  EXPECT_EQ(pagesTurned, 1u);
  EXPECT_LE(maxLines, 14u);
  EXPECT_EQ(g_NovelPageLines, 6u);
  EXPECT_EQ(g_NovelPageEntries, 3u);
  EXPECT_EQ(g_NovelMessageCount, 10u);
  // Counting twice (the skip and then a click on the same message) adds nothing.
  const u32 lines = g_NovelPageLines;
  Novel_CountPageOnSkip();
  EXPECT_EQ(g_NovelPageLines, lines);
  g_SkipMode = 0;
}

// The page redrawn from the history matches the page as it was drawn message by message.
TEST_F(Novel, TheHistoryRedrawsThePage) {
  Bytes b;
  NovelMode(b, 2);
  Named(b, 1, "aoi", "abcd abcd%K");
  Message(b, 2, kTwoLines);
  Named(b, 3, "ren", "dcba\\ncbad%K");
  b.End();
  Load(b);
  for (int k = 0; k < 3; ++k) {
    UntilWaiting();
    if (k < 2) Click();
  }
  const std::vector<u8> live(Novel_PageAlpha(), Novel_PageAlpha() + 1280 * 720);
  Msg_RebuildTextImage(0);
  const std::vector<u8> redrawn(Novel_PageAlpha(), Novel_PageAlpha() + 1280 * 720);
  EXPECT_EQ(live, redrawn);
  EXPECT_GT(Ink(36 + 33 * 5, 36 + 33 * 6), 0);
  // A page entry count beyond what the history holds draws what there is.
  g_NovelPageEntries = 100000;
  Msg_DrawNovelPage();
  EXPECT_GT(Ink(36, 60), 0);
}

// History entries keep colours for 219 bytes of a text of up to 367: the bytes beyond are
// drawn in the text colour, and nothing is read past the arrays.
TEST_F(Novel, LongHistoryEntriesAreDrawnWhole) {
  Bytes b;
  NovelMode(b, 2);
  std::string longText;
  for (int i = 0; i < 36; ++i) longText += "abcdabcd ";  // 324 bytes, wrapped into lines
  Message(b, 1, longText + "%K");
  Message(b, 2, kTwoLines);
  b.End();
  Load(b);
  UntilWaiting();
  Click();
  UntilWaiting();
  const std::vector<u8> live(Novel_PageAlpha(), Novel_PageAlpha() + 1280 * 720);
  Msg_DrawNovelPage();
  const std::vector<u8> redrawn(Novel_PageAlpha(), Novel_PageAlpha() + 1280 * 720);
  EXPECT_EQ(live, redrawn);
}

// Glyphs fade in on the page as in the window, anywhere on the screen.
TEST_F(Novel, GlyphsFadeInOnThePage) {
  g_Settings.EffectSkip = 0;
  g_Settings.MsgSpeed = 3;
  Bytes b;
  NovelMode(b, 2);
  for (int k = 0; k < 7; ++k) Message(b, (u16)(k + 1), kTwoLines);
  b.End();
  Load(b);
  // The first pages wait for the window to close and open.
  for (int k = 0; k < 6; ++k) {
    UntilWaiting(400);
    Click();
  }
  // The seventh message lies far below the window's 166 rows.
  for (int i = 0; i < 400 && !(g_MsgShown && g_MsgShownBytes > 0); ++i) Frame();
  ASSERT_GT(g_GlyphList.count, 0);
  const GfxRect r = g_GlyphList.rect[g_GlyphList.count - 1];
  EXPECT_EQ(r.top, 36 + 66 * 6);
  EXPECT_GT(g_GlyphList.state[g_GlyphList.count - 1], 1);
  // Part-way in the page shows the glyph fainter than the finished fade.
  const u32 early = TestPixel(SLOT_NOVEL_PAGE, r.left + 3, r.top + 12);
  UntilWaiting(400);
  const u32 done = TestPixel(SLOT_NOVEL_PAGE, r.left + 3, r.top + 12);
  EXPECT_NE(early, done);
  EXPECT_EQ(done, TestPixel(SLOT_SCREEN, r.left + 3, r.top + 12));
}

// A message ending with %O fades its block out once revealed and leaves the page; the
// messages above it stay, and it adds no lines to the page.
TEST_F(Novel, AFadeOutMessageLeavesThePage) {
  Bytes b;
  NovelMode(b, 2);
  Message(b, 1, kTwoLines);
  Message(b, 2, "dcba dcba%O");
  Message(b, 3, kTwoLines);
  b.End();
  Load(b);
  UntilWaiting();
  g_Settings.EffectSkip = 0;  // the fade-out runs
  Click();
  bool faded = false;
  for (int i = 0; i < 200 && !faded; ++i) {
    Frame();
    if (g_MsgFadeOutRunning) faded = true;
  }
  ASSERT_TRUE(faded);
  const GfxRect block = g_NovelDraw.fadeBlock;
  EXPECT_EQ(block.left, 38);
  EXPECT_EQ(block.top, 36 + 66 - 9);
  EXPECT_EQ(block.bottom, 36 + 66 + 33 + 9);
  EXPECT_GT(Ink(102, 126), 0);
  for (int i = 0; i < 200 && g_MsgFadeOutRunning; ++i) Frame();
  EXPECT_EQ(g_MsgFadeOutRunning, 0u);
  EXPECT_EQ(Ink(102, 126), 0) << "the faded message is gone";
  EXPECT_GT(Ink(36, 60), 0) << "the one above stays";
  UntilWaiting(400);
  EXPECT_EQ(g_NovelPageLines, 2u);
  EXPECT_GT(Ink(102, 126), 0) << "the next message takes its place";
}

// The novel-mode command: the counters, the window closed unless a transition came just
// before, and the yield before a message or a transition.
TEST_F(Novel, NovelModeCommand) {
  struct Case {
    const char* what;
    bool afterTransition;
    bool messageNext;
    bool atBodyStart;
    u32 wait;
    u32 readPtrAdvance;  // bytes run in the first frame
  };
  const Case cases[] = {
      {"at the start of the body, before a message", false, true, true, 0, 3},
      {"after a transition", true, true, false, 0, 0},
      {"before a new page", false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b;
    if (!c.atBodyStart) b.Var(1, 100, 1);
    if (c.afterTransition) JumpOverTransition(b);
    const u32 at = b.size();
    NovelMode(b, 1);
    if (c.messageNext)
      Message(b, 1, kTwoLines);
    else
      NewPage(b);
    b.End();
    Load(b);
    g_NovelPageLines = 9;
    g_NovelPageEntries = 4;
    g_MsgShown = g_MsgRevealDone = 1;  // a message on display, its click taken
    g_MsgWaitClick = 0;
    g_MsgWindowShown = 1;
    g_Settings.EffectSkip = 0;
    Scr_Run(Plat_TimeMs(), 0);
    EXPECT_EQ(g_NovelMode, 1u);
    EXPECT_EQ(g_NovelModeByte, 1u);
    if (c.afterTransition) {
      EXPECT_EQ(g_MsgWindowShown, 1u) << "the window stays";
      EXPECT_EQ(g_NovelPageWait, 0u);
    } else {
      EXPECT_EQ(g_MsgWindowShown, 0u);
      EXPECT_EQ(g_MsgWindowAnimating, 1u) << "it zooms away";
      EXPECT_EQ(g_NovelPageWait, 1u);
    }
    if (c.atBodyStart) EXPECT_EQ(Scr_ReadOffset(), at + c.readPtrAdvance) << "yielded before the message";
    if (!c.messageNext) EXPECT_EQ(g_NovelPageLines + g_NovelPageEntries, 0u);
    g_Settings.EffectSkip = 1;
    Msg_CloseWindow(1);
    Scr_UnloadScript();
    Novel_ResetState();
  }
}

TEST(NovelNameLine, BoundedAndCutOnACharacter) {
  struct Case {
    const char* what;
    std::string name;
    size_t size;
    std::string want;
  };
  const std::string open = "\x81\x79", close = "\x81\x7A";
  const std::string kanji = "\x88\x9F";  // one double-byte character
  const Case cases[] = {
      {"a short name", "aoi", 80, open + "aoi" + close},
      {"an empty name", "", 80, open + close},
      {"cut to fit", std::string(100, 'a'), 80, open + std::string(75, 'a') + close},
      {"a character across the cut", "aaa" + kanji, 9, open + "aaa" + close},
      {"a character that fits", "aa" + kanji, 9, open + "aa" + kanji + close},
      {"no room for the brackets", "aoi", 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[128];
    std::memset(out, 0x55, sizeof out);
    const int n = Novel_FormatNameLine(out, c.size, c.name.c_str());
    EXPECT_EQ(std::string(out, (size_t)n), c.want);
    EXPECT_EQ(out[n], 0);
    EXPECT_LT((size_t)n, c.size);
  }
}

}  // namespace
