/*
 * Checks three platform helpers without starting a back-end: the cut that fits Shift-JIS text into
 * a message's fixed buffer, the conversion of a UTF-8 character count into Shift-JIS bytes, and
 * the tracker that turns focus changes into activation words.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/event_helpers.h"

namespace {

TEST(PlatEventHelpers, MessageTextIsCutOnACharacterBoundary) {
  const std::string kanji = "\x8A\xBF";  // 漢
  std::string dbcs31;
  for (int i = 0; i < 31; ++i) dbcs31 += kanji;
  struct Case {
    std::string in;
    size_t kept;
  };
  const Case cases[] = {
      {"abc", 3},
      {dbcs31 + "ab", 63},                        // 62 bytes of kanji and one letter
      {"a" + dbcs31 + kanji, 63},                 // the 32nd kanji does not fit
      {std::string(62, 'a') + kanji, 62},         // nor half of one
      {std::string(100, 'z'), 63},
  };
  for (const Case& c : cases) {
    PlatMsg m;
    // The buffer starts full of X, so strlen gives the right count only if the call writes its own
    // terminator.
    std::memset(m.text, 'X', sizeof m.text);
    PlatMsg_SetText(&m, c.in);
    EXPECT_EQ(std::strlen(m.text), c.kept) << c.in;
    EXPECT_EQ(std::string(m.text), c.in.substr(0, c.kept));
  }
}

TEST(PlatEventHelpers, CharacterCountsBecomeShiftJisBytes) {
  const std::string text = "a\xE3\x81\x8B\xEF\xBD\xB1\xE6\xBC\xA2";  // aかｱ漢
  // The characters take 1, 2, 1 and 2 bytes in Shift-JIS, which gives the running totals 0, 1, 3,
  // 4 and 6. A count of 5 runs past the end and stays at 6.
  const int want[] = {0, 1, 3, 4, 6, 6};
  for (int n = 0; n <= 5; ++n) EXPECT_EQ(Plat_SjisLengthOfUtf8Prefix(text, n), want[n]) << n;
  EXPECT_EQ(Plat_SjisLengthOfUtf8Prefix(text, -2), 0);
}

TEST(PlatEventHelpers, FocusTrackerReportsEachChangeOnce) {
  PlatFocusTracker f;
  u32 w = 99;
  EXPECT_FALSE(f.Lost(false, &w));  // never had it
  ASSERT_TRUE(f.Gained(false, false, &w));
  EXPECT_EQ(w, PLAT_WA_ACTIVE);
  EXPECT_FALSE(f.Gained(false, true, &w));
  ASSERT_TRUE(f.Lost(true, &w));  // minimised first ...
  // Bit 16 is the minimised flag, set on top of the activation code in the low bits.
  EXPECT_EQ(w, PLAT_WA_INACTIVE | (1u << 16));
  EXPECT_FALSE(f.Lost(false, &w));  // ... then the focus loss says nothing new
  ASSERT_TRUE(f.Gained(true, true, &w));
  EXPECT_EQ(w, PLAT_WA_CLICKACTIVE | (1u << 16));
}

}  // namespace
