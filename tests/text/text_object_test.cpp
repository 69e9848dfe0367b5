// The script's text object and the captions: sizes and cuts, the scroll through the clip
// window with its closing pass, the drawing and its overdraw bits, the save record; the
// caption timeline, its own copy of the text, the commands of the chapter title, the clock
// caption and the clear.
#include "text/text_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "script/chapter_title.h"
#include "script/scene_script_fixture.h"
#include "test_support.h"
#include "text/caption.h"
#include "text/message_state.h"
#include "text/sjis.h"

namespace {

// The text code works on Shift-JIS bytes while the literals here are UTF-8, so every non-ASCII
// text goes through this first. A full-width character comes out as two bytes, which is why the
// limits and counts below are twice the character count.
std::string Sj(const std::string& utf8) { return Plat_Utf8ToSjis(utf8); }
// A grey screen: the dark glyphs and their light outline both stand out on it.
constexpr Rgb kGrey{128, 128, 128};

class TextObjects : public SceneScriptFixture {
 protected:
  // The base set-up runs first. The text object must exist before Place or a test dereferences
  // g_TextObject, and the grey fill has to precede any drawing because Lit compares against it.
  void SetUp() override {
    SceneScriptFixture::SetUp();
    TextObj_CreateObject();
    FillRgb(SLOT_SCREEN, kGrey);
  }
  // Tests may end with the object or captions still active, so both are cleared here before the
  // base class tears down what lies beneath them.
  void TearDown() override {
    TextObj_DestroyObject();
    Caption_ResetAll();
    SceneScriptFixture::TearDown();
  }
  // The comparison is exact: even a faintly blended pixel counts as lit, so a false result means
  // the pixel was left untouched.
  static bool Lit(int x, int y) { return PixelAt(SLOT_SCREEN, x, y) != kGrey; }
  // Any pixel of the screen rectangle lit.
  static bool AnyLit(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, so neighbouring rectangles such as 260 to 300 and 300 to
    // 1280 share no column.
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (Lit(x, y)) return true;
    return false;
  }
  // TextObj_Create takes no position, so a test sets it straight on the object beforehand.
  static void Place(int x, int y) {
    g_TextObject->x = x;
    g_TextObject->y = y;
  }
};

TEST_F(TextObjects, CreateSizesTheStripAndTheWindow) {
  Place(100, 200);
  ASSERT_EQ(TextObj_Create("ABCD", 10, 20, 15, 0, 4, 0, 10), 1);
  const TextObject& t = *g_TextObject;
  EXPECT_EQ(t.visibleWidth, TEXT_OBJECT_MIN_WIDTH) << "a 10-pixel request gets the narrowest window";
  // Four characters of 10 pixels plus 4 extra make 44; the height is the font's 20 plus the same
  // 4, giving 24.
  EXPECT_EQ(t.surfaceWidth, 4u * 10 + 4);
  EXPECT_EQ(t.surfaceHeight, 24u);
  EXPECT_TRUE(t.active && t.entering && t.needsRender);
  i32 w = 0, h = 0;
  EXPECT_TRUE(Gfx_GetSurfaceSize(SLOT_TEXT_OBJECT, &w, &h) && w == 44 && h == 24);

  // 200 full-width characters: cut to 127 of them, never half of one.
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += Sj("あ");
  // The 200 characters are 400 bytes. The cut must fall on an even byte: 127 characters take 254,
  // and a 255th byte would be the first half of the next character.
  ASSERT_EQ(TextObj_Create(longText.c_str(), 10, 20, 15, 0, 4, 0, 300), 1);
  EXPECT_EQ(std::strlen(t.text), 254u);
  EXPECT_EQ(std::string(t.text), longText.substr(0, 254));
  EXPECT_EQ(t.visibleWidth, 300);

  TextObj_Close();
  EXPECT_EQ(t.active, 0u);
  EXPECT_FALSE(Gfx_GetSurfaceSize(SLOT_TEXT_OBJECT, &w, &h)) << "the slot is released";
  EXPECT_EQ(t.alpha, nullptr);
}

TEST_F(TextObjects, TextEntersFromTheRightAndAOnceObjectClosesAfterItsPass) {
  // 37 bytes of 8-pixel cells: a 300-pixel strip through a 200-pixel window.
  Place(100, 100);
  const std::string text(37, 'W');
  // The strip is 37 * 8 + 4 = 300 pixels wide and moves 10 pixels a step. The window spans x 100
  // to 300, so after four steps the text covers only x 260 to 300.
  ASSERT_EQ(TextObj_Create(text.c_str(), 8, 20, 15, 0, 10, 1, 200), 1);
  // The first two rectangles overlap the clip window's columns 100 to 300 and set bits 1 and 2.
  // The third starts at x 1000, so it must add no bit to the result.
  const GfxRect window{0, 0, 150, 720}, choice{250, 0, 260, 720}, face{1000, 0, 1100, 720};
  TextObj_AdvanceScroll(4);  // 40 pixels in

  EXPECT_EQ(TextObj_Draw(&window, &choice, &face), 1 | 2) << "the clip window meets the window and the choice area";
  EXPECT_TRUE(AnyLit(260, 100, 300, 124)) << "the entered part, at the window's right";
  EXPECT_FALSE(AnyLit(100, 100, 258, 124)) << "nothing left of it yet";
  EXPECT_FALSE(AnyLit(300, 90, 1280, 140)) << "nothing outside the clip window";

  // Repeating steps up to 499: still shown; at 500 (strip + window) it closes itself.
  while (g_TextObject->scrollPosition + 10 < 500) TextObj_AdvanceScroll(1);
  // The loop looks one step ahead, so it stops at 490, the last position at which the single pass
  // still draws.
  EXPECT_EQ(g_TextObject->scrollPosition, 490u);
  EXPECT_NE(TextObj_Draw(&window, &choice, &face), 0);
  EXPECT_EQ(g_TextObject->entering, 0u);
  TextObj_AdvanceScroll(1);
  EXPECT_EQ(g_TextObject->scrollPosition, 500u);
  EXPECT_EQ(TextObj_Draw(&window, &choice, &face), 0);
  EXPECT_EQ(g_TextObject->active, 0u) << "a single pass ends at strip width + window width";
}

TEST_F(TextObjects, RepeatingTextWrapsAndEdgesFade) {
  Place(0, 300);
  // Speed 1 makes one step equal one pixel. With the repeat flag at 0 the text wraps instead of
  // closing.
  ASSERT_EQ(TextObj_Create("########", 10, 20, 15, 0, 1, 0, 400), 1);  // an 84-pixel strip
  // Far past the entry: the strip repeats across the whole window.
  TextObj_AdvanceScroll(400 + 84 * 3 + 20);
  // 400 + 252 + 20 = 672 steps were taken, yet the position stays under window plus strip, 484, so
  // a repeating text does not count up without bound.
  EXPECT_LT(g_TextObject->scrollPosition, 400u + 84);
  TextObj_Draw(nullptr, nullptr, nullptr);
  EXPECT_TRUE(AnyLit(0, 300, 32, 324)) << "the wrapped text reaches the left edge";
  EXPECT_TRUE(AnyLit(368, 300, 400, 324));
  // Inside the window the glyphs cover fully; at its left edge they are faded towards grey.
  auto strongest = [](int left, int right) {
    // Takes the largest departure of the green channel from the grey's 128. Using the maximum
    // keeps gaps between glyphs from lowering the result.
    int best = 0;
    for (int y = 300; y < 324; ++y)
      for (int x = left; x < right; ++x) best = std::max(best, std::abs(PixelAt(SLOT_SCREEN, x, y).g - 128));
    return best;
  };
  EXPECT_LT(strongest(0, 4), strongest(100, 300));
}

TEST_F(TextObjects, ZeroCellsDrawNothing) {
  Place(0, 0);
  for (auto [w, h] : {std::pair{0, 20}, std::pair{10, 0}}) {
    SCOPED_TRACE(w);
    // Creation still succeeds with a zero cell; it is the drawing that has to give up. Ten steps
    // of 50 carry the strip well past its entry, so the blank screen is not just text that has yet
    // to arrive.
    ASSERT_EQ(TextObj_Create("text", w, h, 15, 0, 50, 0, 200), 1);
    TextObj_AdvanceScroll(10);
    EXPECT_EQ(TextObj_Draw(nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(AnyLit(0, 0, 300, 40));
  }
}

TEST_F(TextObjects, SaveRecordRoundTrip) {
  Place(12, 34);
  // Nearly all the arguments differ, so two fields swapped in the record would show up in the
  // checks below.
  ASSERT_EQ(TextObj_Create("hello", 9, 18, 3, 1, 2, 1, 120), 1);
  TextObjectSaveRecord r;
  TextObj_Save(&r);
  EXPECT_EQ(r.x, 12);
  EXPECT_EQ(r.y, 34);
  EXPECT_EQ(r.active, 1u);
  EXPECT_EQ(r.speed, 2);
  EXPECT_EQ(r.once, 1u);
  EXPECT_STREQ(r.text, "hello");
  EXPECT_EQ(r.cellWidth, 9);
  EXPECT_EQ(r.fontHeight, 18);
  EXPECT_EQ(r.colour, 3);
  EXPECT_EQ(r.fontChoice, 1);
  EXPECT_EQ(r.requestedWidth, 120);

  TextObj_Close();
  // Closing dropped the surface and the alpha buffer, so loading has to build them again from the
  // recorded text, sizes and width.
  TextObj_Load(r);
  EXPECT_EQ(g_TextObject->active, 1u) << "re-created from the record";
  EXPECT_EQ(g_TextObject->visibleWidth, 120);
  EXPECT_EQ(g_TextObject->scrollPosition, 0u);
  EXPECT_NE(g_TextObject->alpha, nullptr);

  // A damaged record whose strip could be no surface leaves the object inactive.
  r.cellWidth = 0x7FFFFFFF;
  // Five cells of this width do not fit in 32 bits, so the strip width must be rejected rather
  // than wrapped to a small number.
  TextObj_Load(r);
  EXPECT_EQ(g_TextObject->active, 0u);
  r.cellWidth = 9;
  // The width is valid again here, so the record's active flag alone keeps the object from being
  // created.
  r.active = 0;
  TextObj_Load(r);
  EXPECT_EQ(g_TextObject->active, 0u);
  EXPECT_EQ(g_TextObject->alpha, nullptr);
}

// ---- captions ------------------------------------------------------------------------

TEST_F(TextObjects, CaptionTypesHoldsAndFades) {
  const std::string twelve = Sj("第一章はじまりのうたです");  // 12 full-width characters
  ASSERT_EQ(Text_SjisCountChars(twelve.c_str()), 12);
  Caption_Create(&g_ChapterCaption, SLOT_CHAPTER_CAPTION, 32, 16, twelve.c_str());
  CaptionSprite& c = g_ChapterCaption;
  i32 w = 0, h = 0;
  ASSERT_TRUE(Gfx_GetSurfaceSize(SLOT_CHAPTER_CAPTION, &w, &h));
  // Width is counted per byte: 24 bytes at 15 pixels plus 8 give 368.
  EXPECT_EQ(w, 24 * 15 + 8);
  EXPECT_EQ(h, 38);
  int ms = 0;
  auto runTo = [&](int until) {
    // The clock carries on between calls, and each 100 ms frame up to the given time must report
    // that it drew.
    for (; ms < until; ms += 100) EXPECT_EQ(Caption_Draw(&c, 100), 1);
  };
  runTo(1500);
  EXPECT_EQ(c.revealed, 0u) << "nothing typed in the first 1.5 s";
  runTo(2100);
  EXPECT_GT(c.revealed, 0u);
  EXPECT_LT(c.revealed, 24u);
  EXPECT_TRUE(AnyLit(28, 12, 60, 50)) << "the first characters show";
  runTo(2600);
  EXPECT_LT(c.revealed, 24u);
  runTo(2700);
  // The count is in bytes, so 12 characters end at 24. Typing runs from 1.5 s to 2.7 s, about 100
  // ms a character.
  EXPECT_EQ(c.revealed, 24u) << "fully typed 2.7 s after its creation";
  EXPECT_TRUE(c.fade.active);
  runTo(5600);
  EXPECT_EQ(c.active, 1u);
  // The frame that reaches 5.7 s still reports a drawing although it ends the caption; the next
  // one returns 0.
  runTo(5700);
  EXPECT_EQ(c.active, 0u) << "gone 5.7 s after its creation";
  EXPECT_EQ(Caption_Draw(&c, 100), 0);
}

TEST_F(TextObjects, EmptyCaptionDrawsNothingAndNeverFades) {
  Caption_Create(&g_TimeCaption, SLOT_TIME_CAPTION, 482, 48, "");
  // Ten seconds of frames, well beyond the 5.7 s life of a typed caption. An empty one stays
  // active until something frees it.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Caption_Draw(&g_TimeCaption, 100), 0);
  EXPECT_EQ(g_TimeCaption.active, 1u);
  EXPECT_EQ(g_TimeCaption.fadesOut, 0u);
  EXPECT_FALSE(g_TimeCaption.fade.active || g_TimeCaption.reveal.active);
}

TEST_F(TextObjects, CaptionKeepsItsOwnText) {
  {
    char buffer[64];
    std::strcpy(buffer, "AM07:30");
    Caption_Create(&g_TimeCaption, SLOT_TIME_CAPTION, 0, 0, buffer);
    // Overwriting the buffer exposes a caption that merely kept the pointer: it would read x's
    // instead of the time.
    std::memset(buffer, 'x', sizeof buffer - 1);
  }
  EXPECT_STREQ(g_TimeCaption.text, "AM07:30");
  Caption_Free(CAPTION_TIME);
  EXPECT_EQ(g_TimeCaption.active, 0u);
  EXPECT_EQ(g_TimeCaption.alpha, nullptr);
  EXPECT_FALSE(g_TimeCaption.reveal.active || g_TimeCaption.cursor.active);
}

TEST_F(TextObjects, TimeCaptionCommand) {
  const struct {
    int hour, minute;
    std::string text;  // empty: refused
  } cases[] = {
      {15, 7, Sj("ＰＭ０３") + ":" + Sj("０７")},
      {0, 0, Sj("ＡＭ００") + ":" + Sj("００")},
      {11, 59, Sj("ＡＭ１１") + ":" + Sj("５９")},
      {12, 30, Sj("ＰＭ００") + ":" + Sj("３０")},
      {24, 0, ""},
      {-1, 0, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.hour);
    // Without this, a refused hour would find the caption of the previous case still active and
    // the check would fail.
    Caption_Free(CAPTION_TIME);
    Bytes b;
    // The hour travels as one byte, so -1 is stored as 255. A refused hour leaves no caption, but
    // the script still carries on.
    b.u8_(OP_TIME_CAPTION).u8_((u8)k.hour).u8_((u8)k.minute).u8_(0);
    Run(b);
    EXPECT_TRUE(WentOn());
    if (k.text.empty()) {
      EXPECT_EQ(g_TimeCaption.active, 0u);
      continue;
    }
    EXPECT_EQ(g_TimeCaption.active, 1u);
    EXPECT_EQ(std::string(g_TimeCaption.text), k.text);
    EXPECT_EQ(g_TimeCaption.x, 482);
    EXPECT_EQ(g_TimeCaption.y, 48);
    EXPECT_EQ(g_TimeCaption.slot, (u32)SLOT_TIME_CAPTION);
  }
}

TEST_F(TextObjects, ChapterTitleCommands) {
  // Ruby markup goes; the message's own ruby stays as it was.
  g_MessageState.ruby.count = 3;
  Bytes b;
  // Both commands run in one script and in this order, because the caption takes its text from the
  // title just set. The braces keep the base character and drop its reading.
  b.u8_(OP_SET_CHAPTER_TITLE).str(Sj("第{一:いち}章")).u8_(OP_CHAPTER_CAPTION).u8_(0);
  Run(b);
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(std::string(g_ChapterTitle), Sj("第一章"));
  EXPECT_EQ(g_MessageState.ruby.count, 3u);
  EXPECT_EQ(g_ChapterCaption.active, 1u);
  EXPECT_EQ(std::string(g_ChapterCaption.text), Sj("第一章"));
  EXPECT_EQ(g_ChapterCaption.x, 32);
  EXPECT_EQ(g_ChapterCaption.y, 16);

  // 78 bytes fit; 79 show the box and leave the title empty (and the caption freed).
  PlatHeadless_ClearBoxes();
  Bytes fits;
  fits.u8_(OP_SET_CHAPTER_TITLE).str(std::string(78, 't'));
  Run(fits);
  EXPECT_EQ(std::strlen(g_ChapterTitle), 78u);
  // The caption from the first script was still active, so setting a new title is what frees it.
  EXPECT_EQ(g_ChapterCaption.active, 0u);
  Bytes tooLong;
  tooLong.u8_(OP_SET_CHAPTER_TITLE).str(std::string(79, 't'));
  Run(tooLong);
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_ChapterTitle[0], 0);
  const auto boxes = Test_Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("章タイトルが長すぎます"), std::string::npos);
}

TEST_F(TextObjects, CaptionClearFadesOrFrees) {
  Caption_Create(&g_TimeCaption, SLOT_TIME_CAPTION, 0, 0, "AM");
  Caption_Create(&g_ChapterCaption, SLOT_CHAPTER_CAPTION, 0, 0, "one");
  Bytes b;
  b.u8_(OP_CAPTION_CLEAR).u8_(0);
  Run(b);
  EXPECT_TRUE(g_TimeCaption.fade.active && g_ChapterCaption.fade.active) << "not skipping: they fade now";
  EXPECT_EQ(g_TimeCaption.fade.delay, 0u);
  // Eleven frames make 1.1 s, just past the fade. Only the time caption is drawn, so the chapter
  // caption is still active, its fade unfinished, when the skipping clear runs.
  for (int i = 0; i < 11; ++i) Caption_Draw(&g_TimeCaption, 100);
  EXPECT_EQ(g_TimeCaption.active, 0u) << "gone after the 1 s fade";

  g_SkipMode = 1;
  Run(b);
  g_SkipMode = 0;
  EXPECT_EQ(g_ChapterCaption.active, 0u) << "skipping frees at once";
  EXPECT_EQ(g_ChapterCaption.alpha, nullptr);
}

TEST_F(TextObjects, TextObjectCommands) {
  g_MessageState.fontChoice = 0;
  Bytes b;
  // Position and window width are 16-bit operands; cell width, font height, colour and speed are
  // single bytes in that order, and the text comes last.
  b.u8_(OP_TEXTOBJ_CREATE).u16_(40).u16_(600).u8_(12).u8_(24).u8_(3).u8_(2).u8_(0).u16_(500).str("news");
  Run(b);
  EXPECT_TRUE(WentOn());
  const TextObject& t = *g_TextObject;
  EXPECT_EQ(t.active, 1u);
  EXPECT_EQ(t.x, 40);
  EXPECT_EQ(t.y, 600);
  EXPECT_EQ(t.cellWidth, 12);
  EXPECT_EQ(t.fontHeight, 24);
  EXPECT_EQ(t.colour, 3);
  EXPECT_EQ(t.speed, 2);
  EXPECT_EQ(t.visibleWidth, 500);
  EXPECT_STREQ(t.text, "news");
  Bytes close;
  close.u8_(OP_TEXTOBJ_CLOSE).u8_(0);
  Run(close);
  EXPECT_EQ(t.active, 0u);
}

}  // namespace
