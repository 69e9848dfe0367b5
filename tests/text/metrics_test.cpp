#include "text/metrics.h"

#include <gtest/gtest.h>

#include <string>

#include "text/kinsoku.h"
#include "text_fixture.h"

namespace {

class Measure : public TextTest {
 protected:
  // The whole pipeline after the layout, as a message command runs it.
  static std::string Run(const std::string& utf8) {
    const std::string out = Lay(utf8);
    Text_WrapLines(g_MsgText);
    Text_MeasureMessage();
    return g_MsgText;
  }
  static int Bytes(int line, int* width = nullptr, int* height = nullptr) {
    int w = 0, h = 0;
    const int n = Text_MeasureLine(g_MsgText, line, &w, &h, g_MessageState.sizes);
    if (width) *width = w;
    if (height) *height = h;
    return n;
  }
  static u32 Word(int i) { return g_MessageState.sizes[i]; }
};

TEST(TextGeometry, LineCharsChoiceTopAndAlpha) {
  struct Case {
    int novel, size, chars;
  };
  const Case cases[] = {{0, 100, 70}, {1, 100, 70}, {0, 150, 46}, {0, 50, 140},  {0, 0, 1540},
                        {1, 0, 1680}, {1, 150, 46}, {0, -40, 1540}, {0, 511, 13}};
  for (const Case& c : cases) {
    g_NovelMode = (u32)c.novel;
    EXPECT_EQ(Msg_LineChars(c.size), c.chars) << c.novel << " " << c.size;
  }
  g_NovelMode = 0;
  EXPECT_EQ(Choice_ListTopFor(3), 98);
  EXPECT_EQ(Choice_ListTopFor(5), 37);
  EXPECT_EQ(Choice_ListTop(), 190);  // no choice menu yet
  const int alpha[][2] = {{1, 0}, {11, 255}, {6, 127}, {0, 0}, {-3, 0}, {40, 255}};
  for (const auto& a : alpha) EXPECT_EQ(Msg_AlphaForLevel(a[0]), a[1]) << a[0];
}

TEST_F(Measure, WrapsByWidth) {
  // 75 cells: no explicit break, 70 cells on line 0 and 5 on line 1.
  EXPECT_EQ(Run(std::string(75, 'a')), std::string(75, 'a'));
  int w = 0, h = 0;
  EXPECT_EQ(Bytes(0, &w, &h), 70);
  EXPECT_EQ(w, 770);
  EXPECT_EQ(h, 22);
  EXPECT_EQ(Bytes(1, &w), 5);
  EXPECT_EQ(w, 55);
  EXPECT_EQ(Word(70), Text_PackMetrics(100, 1, 0, 22));

  // A double-byte character overflowing by one cell begins the next line whole.
  Run(std::string(69, 'a') + "あb");
  EXPECT_EQ(Bytes(0), 69);
  EXPECT_EQ(Bytes(1, &w), 3);
  EXPECT_EQ(w, 33);

  // Leading breaks add no line; break cells carry only their line.
  Run("\\n\\nab\\ncd");
  EXPECT_EQ(Word(0), Text_PackMetrics(0, 0, 0, 0));
  EXPECT_EQ(Word(4), Text_PackMetrics(100, 0, 0, 22));
  EXPECT_EQ(Word(6), Text_PackMetrics(0, 0, 0, 0));
  EXPECT_EQ(Word(8), Text_PackMetrics(100, 1, 0, 22));
  EXPECT_EQ(Bytes(0), 8);  // breaks included

  g_NovelMode = 1;
  Run(std::string(71, 'a'));
  EXPECT_EQ(Bytes(0, &w, &h), 70);
  EXPECT_EQ(h, 24);
}

TEST_F(Measure, MixedSizesShareABaseline) {
  // 150 %: cells of 16 pixels, glyphs of 33; 100 %: 11 and 22. Without font metrics the
  // descents are 0, so smaller glyphs sit on the bottom of the line.
  Run("%150あ%XEいう\\nえ");
  EXPECT_EQ(Word(0), Text_PackMetrics(150, 0, 0, 33));
  EXPECT_EQ(Word(1), Text_PackMetrics(150, 0, 0, 33));
  EXPECT_EQ(Word(2), Text_PackMetrics(100, 0, 11, 33));
  EXPECT_EQ(Word(5), Text_PackMetrics(100, 0, 11, 33));
  EXPECT_EQ(Word(8), Text_PackMetrics(100, 1, 0, 22));  // the next line has its own height
  int w = 0, h = 0;
  EXPECT_EQ(Bytes(0, &w, &h), 8);
  EXPECT_EQ(w, 32 + 22 + 22);
  EXPECT_EQ(h, 33);
  EXPECT_EQ(Text_LineWidth(0, 2), 32);
  EXPECT_EQ(Text_LineWidth(0, 3), 43);
  EXPECT_EQ(Text_LineWidth(1, 9), 22);

  // A 150 % line wraps by pixels: 48 characters of 16 make 768, the 49th overflows and
  // begins the next line, unless it is the last character.
  Run("%150" + std::string(50, 'x'));
  EXPECT_EQ(Bytes(0, &w), 48);
  EXPECT_EQ(w, 48 * 16);
  EXPECT_EQ(Bytes(1), 2);
  Run("%150" + std::string(49, 'x'));
  EXPECT_EQ(Bytes(0), 49);

  // A larger character carried to the next line still raises the line it leaves.
  Run(std::string(69, 'a') + "%150x%XEb");
  EXPECT_EQ(Bytes(0, &w, &h), 69);
  EXPECT_EQ(w, 69 * 11);
  EXPECT_EQ(h, 33);
  EXPECT_EQ(Word(0), Text_PackMetrics(100, 0, 11, 33));
  EXPECT_EQ(Word(69), Text_PackMetrics(150, 1, 0, 33));
}

TEST_F(Measure, LineIndexWrapsModuloEight) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += std::string(1, (char)('a' + i)) + "\\n";
  Run(text + "k");
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(Text_MetricsLine(Word(i * 3)), (u32)(i & 7)) << i;
    EXPECT_EQ(Text_MetricsSize(Word(i * 3)), 100u);
  }
  EXPECT_EQ(Text_MetricsLine(Word(28)), 1u);  // the break after line 9
}

TEST_F(Measure, TextTopOfTheNovelPage) {
  g_NovelPageEntries = 0;
  g_NovelPageLines = 0;
  EXPECT_EQ(Msg_TextTop(), 36);
  g_NovelPageLines = 3;
  EXPECT_EQ(Msg_TextTop(), 135);

  // Two entries on the page (2 lines at 100 %, 1 line at 150 %), head at 5.
  g_MessageHistory.head = 5;
  g_MessageHistory.entries[3] = {};
  g_MessageHistory.entries[3].lineCount = 2;
  g_MessageHistory.entries[3].sizePercent = 100;
  g_MessageHistory.entries[4].lineCount = 1;
  g_MessageHistory.entries[4].sizePercent = 150;
  g_NovelPageEntries = 2;
  EXPECT_EQ(Msg_TextTop(), 36 + 66 + 45);
  g_NovelPageLines = 4;  // lines not found in the entries count 33 each
  EXPECT_EQ(Msg_TextTop(), 36 + 66 + 45 + 33);
  // While the current message (entry 4) is revealed, the two before it count.
  g_MessageHistory.entries[2].lineCount = 1;
  g_MessageHistory.entries[2].sizePercent = 100;
  g_MsgShown = 1;
  g_MsgRevealDone = 0;
  EXPECT_EQ(Msg_TextTop(), 36 + 33 + 66 + 33);
  // The ring wraps below 0.
  g_MessageHistory.head = 0;
  g_MessageHistory.entries[254].lineCount = 3;
  g_MessageHistory.entries[254].sizePercent = 100;
  g_MessageHistory.entries[255].lineCount = 1;
  g_MessageHistory.entries[255].sizePercent = 100;
  g_MsgRevealDone = 1;
  EXPECT_EQ(Msg_TextTop(), 36 + 99 + 33);
}

}  // namespace
