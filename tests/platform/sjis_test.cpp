#include <gtest/gtest.h>

#include "platform/plat.h"

namespace {

TEST(PlatSjis, ConvertsBothWays) {
  struct Case {
    const char* utf8;
    const char* sjis;
  };
  const Case cases[] = {
      {"ほろもにかぬて", GAME_TITLE_SJIS},
      {"表", "\x95\x5C"},      // trail byte 0x5C
      {"ソ", "\x83\x5C"},
      {"～", "\x81\x60"},      // CP932's wave dash
      {"ｱ", "\xB1"},           // half-width katakana: one byte
      {"①", "\x87\x40"},       // NEC row 13
      {"a\\b~", "a\\b~"},      // ASCII as it is
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Plat_Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
    EXPECT_EQ(Plat_SjisToUtf8(c.sjis), c.utf8) << c.utf8;
  }
}

TEST(PlatSjis, BadBytesBecomeOneMarkEachAndTheRestSurvives) {
  EXPECT_EQ(Plat_SjisToUtf8("a\x80" "b"), "a?b");
  EXPECT_EQ(Plat_SjisToUtf8("ab\x82"), "ab?");                      // a lead byte cut off
  EXPECT_EQ(Plat_SjisToUtf8("\xFF\x95\x5C"), "?表");
  EXPECT_EQ(Plat_Utf8ToSjis("x\xF0\x9F\x98\x80y"), "x?y");          // U+1F600 is not in CP932
  EXPECT_EQ(Plat_Utf8ToSjis("\xFF" "a"), "?a");                     // not UTF-8 at all
  EXPECT_EQ(Plat_Utf8ToSjis("\xE3\x81"), "?");                      // a cut sequence
}

TEST(PlatSjis, LongTextsRoundTrip) {
  std::string utf8;
  for (int i = 0; i < 5000; ++i) utf8 += i % 3 ? "ｱ表" : "x";
  std::string sjis = Plat_Utf8ToSjis(utf8);
  EXPECT_EQ(Plat_SjisToUtf8(sjis), utf8);
}

}  // namespace
