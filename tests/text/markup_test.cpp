#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/system_save.h"
#include "script/vars.h"
#include "text/sjis.h"
#include "text_fixture.h"

namespace {

using Markup = TextTest;

TEST(TextSjis, SteppingAsTable) {
  const std::string aBreakB = "a\\nb";
  const std::string kanaA = Sj("あa");
  EXPECT_EQ(Text_SjisAdvance(aBreakB.c_str(), 2), 3);  // "\n" is one character here
  EXPECT_EQ(Text_SjisAdvanceChars(aBreakB.c_str(), 2), 2);
  EXPECT_EQ(Text_SjisAdvance(aBreakB.c_str(), 0), 0);
  EXPECT_EQ(Text_SjisAdvance("a\\", 5), 2);  // a backslash before the NUL is one byte
  EXPECT_EQ(Text_SjisAdvance(kanaA.c_str(), 9), 3);
  EXPECT_EQ(Text_SjisAdvanceChars(kanaA.c_str(), 1), 2);
  EXPECT_EQ(Text_SjisCountChars(kanaA.c_str()), 2);
  EXPECT_EQ(Text_SjisCountChars("\x81"), 1);  // a lead byte before the NUL stands alone
  EXPECT_EQ(Text_SjisCountChars("\x81\x20"), 2);  // and so before an illegal trail
  const int starts[] = {0, 1, 0, 1, 0};
  for (int n = 0; n <= 4; ++n) EXPECT_EQ(Text_SjisIsCharStart(kanaA.c_str(), n), starts[n]) << n;
}

TEST(TextControlCodes, LengthsAsTable) {
  struct Case {
    const char* text;
    int length;
  };
  const Case cases[] = {
      {"\\n", 0},      {"%N", 0},     {"abc", 0},     {"%LC", 3},     {"%C0000x", 6},
      {"%C00", 2},     {"%TS012", 6}, {"%TS01", 3},   {"%TE", 3},     {"%AS01", 5},
      {"%AS1", 3},     {"%WS100", 6}, {"%WSx", 3},    {"%W", 2},      {"%T100", 5},
      {"%TSx", 3},     {"%XS33", 5},  {"%XE", 3},     {"%X123", 5},   {"%X12", 2},
      {"%as01", 5},    {"%FF", 3},    {"%150", 4},    {"%15", 1},     {"%", 1},
      {"%K", 2},       {"%P", 2},     {"%p", 2},      {"%O", 2},      {"%E", 2},
      {"%V", 2},       {"%FE", 3},    {"%FS", 3},     {"%LF", 3},     {"%LR", 3},
      {"%LL", 3},      {"%AE", 3},    {"%WE", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Text_ControlCodeLength(c.text), c.length) << c.text;
}

// Every code of the table on a message: what stays as text and which field it sets.
TEST_F(Markup, CodesAsTable) {
  struct Case {
    const char* message;
    const char* text;  // after layout
    int colour;        // of the last byte
    int keyword;       // of the last byte, -1 none
    int effect;
    int size;          // g_MsgCharSize at the end
  };
  const Case cases[] = {
      {"a%LCb", "ab", 15, -1, 0, 100},
      {"%C0000x", "x", 0, -1, 0, 100},
      {"%CFF5Fx", "x", 14, -1, 0, 100},
      {"%CZZZZx", "x", 15, -1, 0, 100},      // no colour code: removed, colour kept
      {"%C00", "00", 15, -1, 0, 100},        // too short: only the code goes
      {"%TS012x", "x", 15, 12, 0, 100},
      {"%TSabcx", "x", 15, -1, 0, 100},
      {"%TS300x", "x", 15, -1, 0, 100},      // no such keyword
      {"%TS-01x", "x", 15, -1, 0, 100},
      {"%TS1", "1", 15, -1, 0, 100},
      {"%TS012a%TEx", "ax", 15, -1, 0, 100},
      {"%AS00x", "x", 15, -1, 1, 100},
      {"%ASabx", "x", 15, -1, 1, 100},
      {"%as05x", "x", 15, -1, 6, 100},
      {"%AS05a%AEx", "ax", 15, -1, 6, 100},  // %AE ends nothing
      {"%WSx", "x", 15, -1, 0, 100},         // %WS with a short operand is not %W
      {"%TSx", "x", 15, -1, 0, 100},         // %TS with a short operand is not %T
      {"%XS33x", "x", 15, -1, 0, 150},
      {"%XS18x", "x", 15, -1, 0, 81},
      {"%XS99x", "x", 15, -1, 0, 100},
      {"%XS00x", "x", 15, -1, 0, 100},
      {"%XSabx", "x", 15, -1, 0, 100},
      {"%XS-5x", "x", 15, -1, 0, 1},         // held to 1..511
      {"%XS33a%XEx", "ax", 15, -1, 0, 100},
      {"%X123x", "x", 15, -1, 0, 100},
      {"%150x", "x", 15, -1, 0, 150},
      {"%a12x", "x", 15, -1, 0, 100},        // the catch-all takes any three characters
      {"%999x", "x", 15, -1, 0, 511},
      {"%000x", "x", 15, -1, 0, 1},
      {"%5", "5", 15, -1, 0, 100},
      {"%\xE3\x81\x82xy", "y", 15, -1, 0, 100},  // "%", a double-byte character, x
      {"%K%P%p%FE%FS%LF%LR%LL%Wx", "x", 15, -1, 0, 100},
      {"a%Nb", "a\\nb", 15, -1, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string out = Lay(c.message);
    EXPECT_EQ(out, Sj(c.text));
    ASSERT_FALSE(out.empty());
    const size_t last = out.size() - 1;
    EXPECT_EQ(g_MessageState.colours[last], c.colour);
    EXPECT_EQ(g_MessageState.keywords[last], c.keyword < 0 ? KEYWORD_NONE : (u16)c.keyword);
    EXPECT_EQ(g_MessageState.effects[last], c.effect);
    EXPECT_EQ(g_MsgCharSize, c.size);
    EXPECT_EQ(g_MessageState.sizes[last], (u32)c.size);
  }
}

TEST_F(Markup, NovelModeSizesUseTheNovelBase) {
  g_NovelMode = 1;
  Lay("%XS24x");
  EXPECT_EQ(g_MsgCharSize, 100);
  Lay("%XS36x");
  EXPECT_EQ(g_MsgCharSize, 150);
}

TEST_F(Markup, FlagsAndPositions) {
  Lay("ab%Wc%K%FF%LR");
  EXPECT_EQ(g_MessageState.motionStartPos, 2);
  EXPECT_EQ(g_MsgInnerWait, 1u);
  EXPECT_EQ(g_MessageState.showAtOnce, 1u);
  EXPECT_EQ(g_MessageState.alignment[0], 2u);
  EXPECT_EQ(g_MessageState.alignment[2], 2u);  // lines 2 and 3 follow line 1

  Lay("%TS012a%TS300b%TS013c%TSxyzd%TS1");
  EXPECT_EQ(g_MessageState.keywordCodeCount, 4u);  // the short one is not counted
  EXPECT_EQ(g_UnlockFlags[12], 1);
  EXPECT_EQ(g_UnlockFlags[13], 1);
  g_UnlockFlags[12] = 2;  // already read stays read
  Lay("%TS012a");
  EXPECT_EQ(g_UnlockFlags[12], 2);
  Lay("%TS256a");
  EXPECT_EQ(g_MessageState.keywords[0], 256);
  EXPECT_EQ(g_UnlockFlags[256], 1);
}

TEST_F(Markup, FadeOutOnlyWithoutSkipping) {
  Lay("a%O");
  EXPECT_EQ(g_MsgFadeOutRequest, 1u);
  EXPECT_EQ(g_MessageState.fadeOutMessage, 1u);
  g_MessageState.fadeOutRequest = g_MessageState.fadeOutMessage = 0;
  g_SkipMode = 1;
  Lay("a%E");
  EXPECT_EQ(g_MsgFadeOutRequest, 0u);
  EXPECT_EQ(g_MessageState.fadeOutMessage, 0u);
}

TEST_F(Markup, WaitsColoursAndBreakCells) {
  // %T's value stays under a following %WS range; %WS applies to both cells after it.
  Lay("%T100%WS050" "\xE3\x81\x82" "b%WE" "c%WS-07d");
  const MessageState& ms = g_MessageState;
  EXPECT_EQ(ms.waits[0], 100u);
  EXPECT_EQ(ms.waits[1], 50u);
  EXPECT_EQ(ms.waits[2], 50u);
  EXPECT_EQ(ms.waits[3], 0u);
  EXPECT_EQ(ms.waits[4], 0u);  // a negative wait is none

  Lay("\xE3\x81\x82%C0000\xE3\x81\x84\\n%TS005x", 3);
  EXPECT_EQ(ms.colours[0], 3);
  EXPECT_EQ(ms.colours[1], 3);
  EXPECT_EQ(ms.colours[2], 0);
  EXPECT_EQ(ms.colours[3], 0);
  EXPECT_EQ(ms.colours[4], 0);  // the break takes the current colour
  EXPECT_EQ(ms.sizes[4], 0u);   // but no size
  EXPECT_EQ(ms.keywords[6], 5);

  Lay("x", 99);  // a colour operand outside 0..15 is the usual colour
  EXPECT_EQ(ms.colours[0], 15);
}

TEST_F(Markup, BreakOnlyAtACharacterStart) {
  // ソ is 83 5C: its trail byte and the 'n' after it are no break.
  const std::string so = Lay("ソn");
  EXPECT_EQ(so, "\x83\x5C" "n");
  EXPECT_EQ(g_MessageState.endsWithBreak, 0u);
  Lay("表\\n");
  EXPECT_EQ(g_MessageState.endsWithBreak, 1u);

  g_NovelMode = 1;
  EXPECT_EQ(Lay("表\\n"), Sj("表"));  // a novel page drops the final break
  EXPECT_EQ(g_MessageState.endsWithBreak, 0u);
  EXPECT_EQ(Lay("ソn"), so);
  EXPECT_EQ(Lay("\\n"), "\\n");  // no visible character: the break stays
  g_NovelMode = 0;
  EXPECT_EQ(Lay("表\\n"), Sj("表\\n"));
}

TEST_F(Markup, OnlyCodesLeaveNoVisibleCharacter) {
  Lay("%K%LC%C0000%TS001%TE");
  EXPECT_EQ(g_MessageState.noVisibleChar, 1u);
  EXPECT_STREQ(g_MsgText, "");
  Lay("%Ka");
  EXPECT_EQ(g_MessageState.noVisibleChar, 0u);
}

TEST_F(Markup, AppendKeepsColourAndKeywordOfTheShownPart) {
  Lay("%C0000%TS007\xE3\x81\x82" "b");
  const int oldLength = (int)std::strlen(g_MsgText);
  std::strcat(g_MsgText, "c%C5555d");
  Text_ParseRuby(g_MsgText, 1);
  Text_Layout(15, g_MsgText, 1, oldLength);
  EXPECT_STREQ(g_MsgText, "\x82\xA0" "bcd");
  const MessageState& ms = g_MessageState;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ms.colours[i], 0) << i;
    EXPECT_EQ(ms.keywords[i], 7) << i;
  }
  // The appended part continues from the last shown byte's colour and keyword.
  EXPECT_EQ(ms.colours[3], 0);
  EXPECT_EQ(ms.keywords[3], 7);
  EXPECT_EQ(ms.colours[4], 2);
}

TEST_F(Markup, RubyGoodCases) {
  EXPECT_EQ(Lay("{漢字:かんじ}です"), Sj("漢字です"));
  const RubyTable& r = g_MessageState.ruby;
  ASSERT_EQ(r.count, 1u);
  EXPECT_EQ(r.entries[0].position, 0u);
  EXPECT_EQ(r.entries[0].baseBytes, 4u);
  EXPECT_EQ(r.entries[0].readingChars, 3u);
  EXPECT_EQ(std::string(r.entries[0].reading), Sj("かんじ"));

  // Positions are offsets in the laid-out text: codes do not count, %N does.
  EXPECT_EQ(Lay("%TS012a%C0000{漢:かん}b%Nc{字:じ}"), Sj("a漢b\\nc字"));
  ASSERT_EQ(r.count, 2u);
  EXPECT_EQ(r.entries[0].position, 1u);
  EXPECT_EQ(r.entries[1].position, 7u);

  // 30 bytes of reading are accepted; the 21st entry is removed but not recorded.
  EXPECT_EQ(Lay("{a:" + std::string(30, 'r') + "}"), "a");
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(Lay(Repeat("{a:b}", 21)), std::string(21, 'a'));
  EXPECT_EQ(r.count, 20u);
  EXPECT_EQ(r.entries[19].position, 19u);
}

TEST_F(Markup, BadRubyLeavesTextAndCount) {
  const std::string bad[] = {
      "{a:" + std::string(31, 'r') + "}x",  // reading too long
      "{abc:def",                          // no closing brace
      "x{abc",                             // ends inside the base
      "{a:b}{c:d",                         // a good one, then a bad one
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    NewMessage(text);
    Text_ParseRuby(g_MsgText, 0);
    EXPECT_EQ(std::string(g_MsgText), text);
    EXPECT_EQ(g_MessageState.ruby.count, 0u);
  }
  // Appending keeps the entries the message had.
  Lay("{a:b}");
  std::strcat(g_MsgText, "{c:d}{e:f");
  Text_ParseRuby(g_MsgText, 1);
  EXPECT_STREQ(g_MsgText, "a{c:d}{e:f");
  EXPECT_EQ(g_MessageState.ruby.count, 1u);
}

TEST_F(Markup, InsertBreakShiftsEveryArrayAndRuby) {
  Lay("ab{c:x}d");
  MessageState& ms = g_MessageState;
  for (int i = 0; i < MSG_TEXT_SIZE; ++i) {
    ms.colours[i] = (u8)(i % 16);
    ms.waits[i] = (u32)i;
    ms.sizes[i] = (u32)i + 1;
    ms.effects[i] = (u8)i;
    ms.keywords[i] = (u16)i;
  }
  Text_InsertBreak(3, 1, 0);  // the moved character begins at 2
  EXPECT_EQ(ms.colours[1], 1);
  EXPECT_EQ(ms.colours[2], 0);
  EXPECT_EQ(ms.keywords[2], KEYWORD_NONE);
  EXPECT_EQ(ms.waits[3], 0u);
  EXPECT_EQ(ms.sizes[3], 0u);
  EXPECT_EQ(ms.effects[4], 2);
  EXPECT_EQ(ms.waits[4], 2u);
  EXPECT_EQ(ms.sizes[1023], 1022u);  // the last two cells dropped off
  EXPECT_EQ(ms.ruby.entries[0].position, 4u);
  Text_InsertBreak(2000, 0, 0);  // outside the arrays: nothing
  Text_InsertBreak(0, 5, 0);
  EXPECT_EQ(ms.ruby.entries[0].position, 4u);
}

TEST_F(Markup, ParseMarkupForTheGlossary) {
  u8 colours[MSG_TEXT_SIZE] = {};
  u16 keywords[MSG_TEXT_SIZE] = {};
  char text[MSG_TEXT_SIZE];
  std::string in = "a%C0000b%TS009c%TEd\\ne%Nf%150%AS12g%WS123h%FF123i%Kj%XS33k%TS999l";
  std::strcpy(text, in.c_str());
  Text_ParseMarkup(text, colours, keywords);
  EXPECT_STREQ(text, "abcd\\ne\\nf%150ghijkl");
  EXPECT_EQ(colours[0], 15);
  EXPECT_EQ(colours[1], 0);
  EXPECT_EQ(keywords[1], KEYWORD_NONE);
  EXPECT_EQ(keywords[2], 9);
  EXPECT_EQ(g_UnlockFlags[9], 1);
  EXPECT_EQ(keywords[3], KEYWORD_NONE);
  EXPECT_EQ(colours[4], 0);  // break cells carry the attributes
  EXPECT_EQ(keywords[19], KEYWORD_NONE);  // %TS999 is no keyword
  EXPECT_EQ(g_MsgCharSize, 0);  // the glossary touches no message state
}

TEST(TextNarrow, PunctuationAndCapacity) {
  char text[64];
  std::strcpy(text, Sj("「あ」、。！・（）．%C0000「").c_str());
  Text_NarrowPunctuation(text, sizeof text);
  EXPECT_EQ(std::string(text), Sj("｢あ｣､｡!･()." "%C0000｢"));

  std::strcpy(text, Sj("⑩⑳x").c_str());
  Text_NarrowPunctuation(text, sizeof text);
  EXPECT_STREQ(text, "    x");

  // "⑩" grows by one byte: the result stops at the buffer's end on a whole replacement.
  char small[6];
  std::memcpy(small, Sj("⑩⑩").c_str(), 5);
  Text_NarrowPunctuation(small, sizeof small);
  EXPECT_STREQ(small, "   ");
  char tiny[3];
  std::memcpy(tiny, Sj("あ").c_str(), 3);
  Text_NarrowPunctuation(tiny, sizeof tiny);
  EXPECT_EQ(std::string(tiny), Sj("あ"));
  tiny[0] = 'a';
  tiny[1] = 'b';
  tiny[2] = 'c';  // no terminator inside the buffer
  Text_NarrowPunctuation(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "ab");
}

TEST_F(Markup, AFullUnterminatedTextIsCutOnACharacter) {
  // All 1,024 bytes used and the last one a lead byte: nothing reads past the record.
  for (int i = 0; i < MSG_TEXT_SIZE; ++i) g_MsgText[i] = (i % 3 == 2) ? 'a' : "\x82\xA0"[i % 3];
  g_MsgText[MSG_TEXT_SIZE - 1] = '\x82';
  Text_ParseRuby(g_MsgText, 0);
  Text_Layout(15, g_MsgText, 0, 0);
  EXPECT_EQ(std::strlen(g_MsgText), 1023u);
  g_MsgText[1022] = '\x82';  // and again with a pair cut at byte 1,023
  g_MsgText[1023] = '\xA0';
  Text_Layout(15, g_MsgText, 0, 0);
  EXPECT_EQ(std::strlen(g_MsgText), 1022u);
}

TEST_F(Markup, VoiceCodeWithoutAPendingVoiceSetsNothing) {
  Scr_SetVar(VAR_TIMED_MESSAGE, 55);
  Lay("a%Vb");
  EXPECT_EQ(Scr_GetVar(VAR_TIMED_MESSAGE), 0);  // the layout clears it first
  g_MessageHistory.entries[0].voicePresent = 1;
  EXPECT_EQ(Lay("a%Vb"), "ab");
  EXPECT_EQ(Scr_GetVar(VAR_TIMED_MESSAGE), 0);  // no stream plays: 0
}

}  // namespace
