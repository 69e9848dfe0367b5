#include <gtest/gtest.h>

#include "platform/plat.h"

TEST(PlatSjis, RoundTripsJapanese) {
  std::string utf8 = "ほろもにかぬて";
  std::string sjis = Plat_Utf8ToSjis(utf8);
  EXPECT_EQ(sjis, GAME_TITLE_SJIS);
  EXPECT_EQ(Plat_SjisToUtf8(sjis), utf8);
}
