#include "text/kinsoku.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/metrics.h"
#include "text/sjis.h"
#include "text_fixture.h"

namespace {

std::vector<std::string> TableOf(const char* const* table) {
  std::vector<std::string> out;
  for (; *table; ++table) out.push_back(*table);
  return out;
}

std::vector<std::string> Chars(const std::string& utf8) {
  std::vector<std::string> out;
  const std::string s = Sj(utf8);
  for (size_t i = 0; i < s.size();) {
    const size_t n = (size_t)Text_SjisCharBytes(s.c_str() + i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

TEST(Kinsoku, TablesHoldTheListedCharacters) {
  EXPECT_EQ(TableOf(g_KinsokuNoStartHalf), Chars("･)｣､｡ｰ?!ｧｨｩｪｫｬｭｮｯ"));
  EXPECT_EQ(TableOf(g_KinsokuNoStartFull), Chars("・）」』》】、。ー？！ぁぃぅぇぉゃゅょっァィゥェォャュョッ”"));
  EXPECT_EQ(TableOf(g_KinsokuNoEndHalf), Chars("(｢"));
  EXPECT_EQ(TableOf(g_KinsokuNoEndFull), Chars("（「『《【“"));
}

TEST(Kinsoku, IsKinsokuAndFitWidth) {
  EXPECT_EQ(Text_IsKinsoku(Sj("。a").c_str()), 1);
  EXPECT_EQ(Text_IsKinsoku(")"), 1);
  EXPECT_EQ(Text_IsKinsoku("\x81"), 0);  // half of a pair is not "。"
  EXPECT_EQ(Text_IsKinsoku(""), 0);
  EXPECT_EQ(Text_IsKinsoku(Sj("あ").c_str()), 0);

  char line[32];
  int moved = -1;
  std::strcpy(line, Sj("ab「(").c_str());
  ASSERT_EQ(Text_FitWidth(line, sizeof line, &moved, 0), 1);
  EXPECT_EQ(std::string(line), "ab\\n");
  EXPECT_EQ(moved, 3);
  std::strcpy(line, Sj("abあ。ー").c_str());
  ASSERT_EQ(Text_FitWidth(line, sizeof line, &moved, 1), 1);
  EXPECT_EQ(std::string(line), "ab\\n");
  EXPECT_EQ(moved, 6);
  // Failures leave the line alone: empty, all passed over, or the cut would empty it.
  for (const char* bad : {"", "「「", "a。"}) {
    std::strcpy(line, Sj(bad).c_str());
    const std::string before = line;
    EXPECT_EQ(Text_FitWidth(line, sizeof line, &moved, bad[0] == 'a' ? 1 : 0), 0) << bad;
    EXPECT_EQ(std::string(line), before);
  }
  std::strcpy(line, "ab(");
  EXPECT_EQ(Text_FitWidth(line, 4, &moved, 0), 0);  // "ab\n" and its NUL need five bytes
  EXPECT_EQ(Text_FitWidth(line, 5, &moved, 0), 1);
}

class Wrap : public TextTest {
 protected:
  struct Cell {
    u8 colour;
    u16 keyword;
    u32 wait;
    u8 effect;
    u32 size;
    bool operator==(const Cell&) const = default;
  };
  std::string before_;
  std::vector<Cell> cells_;
  RubyTable ruby_{};

  // A laid-out message whose every byte has attributes of its own, and the snapshot.
  void Prepare(const std::string& sjis, int size = 100) {
    NewMessage(sjis);
    Text_Layout(15, g_MsgText, 0, 0);
    MessageState& ms = g_MessageState;
    ms.charSize = size;
    for (int i = 0; i < MSG_TEXT_SIZE; ++i) {
      ms.colours[i] = (u8)(i % 16);
      ms.keywords[i] = (u16)(i % 250);
      ms.waits[i] = (u32)(i * 3 + 1);
      ms.effects[i] = (u8)(i % 7 + 1);
      ms.sizes[i] = (u32)size;
    }
    Snapshot();
  }
  void AddRuby(u32 position, u32 baseBytes) {
    RubyEntry& e = g_MessageState.ruby.entries[g_MessageState.ruby.count++];
    e.position = position;
    e.baseBytes = baseBytes;
    Snapshot();
  }
  void Snapshot() {
    const MessageState& ms = g_MessageState;
    before_ = ms.text;
    cells_.clear();
    for (int i = 0; i < MSG_TEXT_SIZE; ++i)
      cells_.push_back({ms.colours[i], ms.keywords[i], ms.waits[i], ms.effects[i], ms.sizes[i]});
    ruby_ = ms.ruby;
  }
  Cell CellAt(int i) const {
    const MessageState& ms = g_MessageState;
    return {ms.colours[i], ms.keywords[i], ms.waits[i], ms.effects[i], ms.sizes[i]};
  }
  // Everything is as before wrapping.
  void ExpectUnchanged() const {
    EXPECT_EQ(std::string(g_MsgText), before_);
    for (int i = 0; i < MSG_TEXT_SIZE; ++i) ASSERT_EQ(CellAt(i), cells_[i]) << "cell " << i;
    EXPECT_EQ(std::memcmp(&g_MessageState.ruby, &ruby_, sizeof ruby_), 0);
  }
  // The output is the input with breaks inserted: every character keeps its cells, every
  // inserted break has the empty cells, and ruby entries moved with their base.
  // Returns the number of inserted breaks.
  int ExpectSameCharactersWithBreaks() const {
    const std::string out = g_MsgText;
    std::vector<int> outPosOf(before_.size() + 1, -1);
    size_t i = 0, j = 0;
    int inserted = 0;
    while (j < out.size()) {
      const int n = Text_SjisCharBytes(out.c_str() + j);
      if (Text_IsBreakAt(out.c_str() + j) && !(i < before_.size() && Text_IsBreakAt(before_.c_str() + i))) {
        EXPECT_EQ(CellAt((int)j), (Cell{0, KEYWORD_NONE, 0, 0, 0})) << "break at " << j;
        EXPECT_EQ(CellAt((int)j + 1), (Cell{0, KEYWORD_NONE, 0, 0, 0}));
        j += 2;
        ++inserted;
        continue;
      }
      if (i >= before_.size()) {
        ADD_FAILURE() << "output longer than input at " << j;
        return inserted;
      }
      EXPECT_EQ(out.compare(j, (size_t)n, before_, i, (size_t)n), 0) << "char at " << j;
      for (int k = 0; k < n; ++k) {
        outPosOf[i + (size_t)k] = (int)(j + (size_t)k);
        EXPECT_EQ(CellAt((int)(j + (size_t)k)), cells_[i + (size_t)k]) << "input byte " << i + (size_t)k;
      }
      i += (size_t)n;
      j += (size_t)n;
    }
    outPosOf[i] = (int)j;
    for (u32 r = 0; r < ruby_.count; ++r) {
      const u32 p = ruby_.entries[r].position;
      if (p < i) {
        EXPECT_EQ(g_MessageState.ruby.entries[r].position, (u32)outPosOf[p]) << "ruby " << r;
      }
    }
    return inserted;
  }
};

TEST_F(Wrap, NoRuleNoBreak) {
  Prepare(std::string(75, 'a'));
  EXPECT_EQ(Text_WrapLines(g_MsgText), 1);
  ExpectUnchanged();
  Prepare("");
  EXPECT_EQ(Text_WrapLines(g_MsgText), 1);
  // A paragraph followed by a break is left alone, whatever it ends with.
  Prepare(std::string(70, 'a') + Sj("。\\nb"));
  EXPECT_EQ(Text_WrapLines(g_MsgText), 1);
  ExpectUnchanged();
}

TEST_F(Wrap, NoStartMovesTheCharacterBeforeIt) {
  Prepare(std::string(70, 'a') + Sj("。"));
  AddRuby(69, 1);
  AddRuby(10, 2);
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  EXPECT_EQ(std::string(g_MsgText), std::string(69, 'a') + "\\n" + Sj("a。"));
  EXPECT_EQ(ExpectSameCharactersWithBreaks(), 1);
  EXPECT_EQ(g_MessageState.ruby.entries[0].position, 71u);
  EXPECT_EQ(g_MessageState.ruby.entries[1].position, 10u);

  Prepare(Repeat(Sj("あ"), 35) + Sj("。」"));
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  EXPECT_EQ(std::string(g_MsgText), Repeat(Sj("あ"), 34) + "\\n" + Sj("あ。」"));
  EXPECT_EQ(ExpectSameCharactersWithBreaks(), 1);
}

TEST_F(Wrap, NoEndMovesTheOpeningBracket) {
  Prepare(std::string(69, 'a') + "(bbb");
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  EXPECT_EQ(std::string(g_MsgText), std::string(69, 'a') + "\\n(bbb");
  EXPECT_EQ(ExpectSameCharactersWithBreaks(), 1);

  Prepare(std::string(68, 'a') + Sj("「bbb"));
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  EXPECT_EQ(std::string(g_MsgText), std::string(68, 'a') + "\\n" + Sj("「bbb"));
  EXPECT_EQ(ExpectSameCharactersWithBreaks(), 1);

  // 150 %: 46 bytes a line; the rules follow the size in force after the layout.
  Prepare(std::string(45, 'a') + "(b", 150);
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  EXPECT_EQ(std::string(g_MsgText), std::string(45, 'a') + "\\n(b");
}

TEST_F(Wrap, GivingUpNeverLoopsAndRestoresEverything) {
  struct Case {
    std::string text;
    int size;
  };
  const Case cases[] = {
      {Sj("あ") + Repeat(Sj("ー"), 40), 100},  // one ordinary character, then no-start only
      {Repeat(Sj("ー"), 25), 150},
      {std::string(70, 'a') + "bc" + Sj("「"), 100},  // an opening bracket as the last character
      // A break is inserted first, then a later line cannot be cut: the arrays that the first
      // insertion shifted are put back too.
      {std::string(69, 'a') + Sj("。") + Repeat(Sj("ー"), 40), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Plat_SjisToUtf8(c.text));
    Prepare(c.text, c.size);
    AddRuby(3, 2);
    AddRuby(68, 1);
    EXPECT_EQ(Text_WrapLines(g_MsgText), 0);
    ExpectUnchanged();
  }
}

TEST_F(Wrap, OutputStopsAt1023Bytes) {
  // Lines that need breaks, filling the text: the breaks would carry it past the buffer.
  std::string text;
  while (text.size() + 71 <= (size_t)MSG_TEXT_MAX) text += std::string(69, 'a') + Sj("。");
  text += std::string((size_t)MSG_TEXT_MAX - text.size() - 2, 'z') + Sj("あ");
  ASSERT_EQ(text.size(), (size_t)MSG_TEXT_MAX);
  Prepare(text);
  for (u32 p = 0; p < 20; ++p) AddRuby(p * 50, 1);
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  const std::string out = g_MsgText;
  EXPECT_LE(out.size(), (size_t)MSG_TEXT_MAX);
  EXPECT_GE(out.size(), (size_t)MSG_TEXT_MAX - 1);
  EXPECT_EQ(Text_SjisFitBytes(out.c_str(), MSG_TEXT_MAX), (int)out.size());  // whole characters
  EXPECT_GT(ExpectSameCharactersWithBreaks(), 0);

  // Double-byte text only: byte 1,023 would be half a character, so the text ends at 1,022.
  text.clear();
  while (text.size() + 72 <= 1022) text += Repeat(Sj("あ"), 35) + Sj("。");
  text += Repeat(Sj("あ"), (int)(1022 - text.size()) / 2);
  ASSERT_EQ(text.size(), 1022u);
  Prepare(text);
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  ASSERT_EQ(std::strlen(g_MsgText), 1022u);
  EXPECT_TRUE(Text_IsSjisPair(g_MsgText + 1020) || Text_IsBreakAt(g_MsgText + 1020));
  EXPECT_GT(ExpectSameCharactersWithBreaks(), 0);
}

TEST_F(Wrap, ManyLinesKeepEveryAttribute) {
  // Mixed single- and double-byte text with no-start and no-end characters all over.
  std::string text;
  for (int k = 0; text.size() < 600; ++k)
    text += std::string((size_t)(60 + k % 11), 'a' + k % 26) + Sj(k % 3 ? "。」" : "「あいう") + Sj("かきくけ");
  Prepare(text);
  for (u32 p = 0; p < 20; ++p) AddRuby(p * 30, 2);
  ASSERT_EQ(Text_WrapLines(g_MsgText), 1);
  EXPECT_GT(ExpectSameCharactersWithBreaks(), 0);
}

}  // namespace
