#include "text/color_def.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/settings.h"
#include "data/arc_writer.h"
#include "test_support.h"
#include "text_fixture.h"

namespace {

TEST(TextColorDef, ParsesPairsAsTable) {
  struct Case {
    std::string data;
    std::vector<std::pair<int, std::string>> entries;
  };
  const Case cases[] = {
      {"1 red\n2\tblue\r\n", {{1, "red"}, {2, "blue"}}},
      // A name equal to an earlier number: the parse goes on after the name, not after
      // its first occurrence in the text.
      {"1 1 2 2 3 1", {{1, "1"}, {2, "2"}, {3, "1"}}},
      {"-5 a +7 b", {{-5, "a"}, {7, "b"}}},
      {"1 a x b 3 c", {{1, "a"}}},  // stops at the first pair that does not convert
      {"1 a 2", {{1, "a"}}},
      {"", {}},
      {"99999999999 big", {{0x7FFFFFFF, "big"}}},
  };
  TextColorDefTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    ASSERT_EQ(Text_ParseColorDef(c.data.data(), c.data.size(), &table), (int)c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(table.entries[i].number, c.entries[i].first);
      EXPECT_STREQ(table.entries[i].name, c.entries[i].second.c_str());
    }
  }
}

TEST(TextColorDef, LongNamesAndLimits) {
  TextColorDefTable table;
  // A long name is cut to 71 bytes on a character boundary and the next pair still reads.
  const std::string longName = std::string(70, 'x') + Sj("あ") + "tail";
  const std::string data = "1 " + longName + " 2 next";
  ASSERT_EQ(Text_ParseColorDef(data.data(), data.size(), &table), 2);
  EXPECT_EQ(std::string(table.entries[0].name), std::string(70, 'x'));
  EXPECT_STREQ(table.entries[1].name, "next");

  std::string many;
  for (int i = 0; i < 300; ++i) many += std::to_string(i) + " c" + std::to_string(i) + "\n";
  EXPECT_EQ(Text_ParseColorDef(many.data(), many.size(), &table), 256);
  EXPECT_STREQ(table.entries[255].name, "c255");

  // The data need not be terminated: nothing past its size is read.
  const char unterminated[] = {'7', ' ', 'a', 'b'};
  ASSERT_EQ(Text_ParseColorDef(unterminated, sizeof unterminated, &table), 1);
  EXPECT_STREQ(table.entries[0].name, "ab");
}

class ColorDefLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    g_Settings.InstallDir[0] = 0;
  }
  TempGameDir game_;
};

TEST_F(ColorDefLoad, LooseFileThenArchiveThenNothing) {
  EXPECT_EQ(Text_LoadColorDef(), 0);
  EXPECT_EQ(g_TextColorDefs.count, 0u);

  std::string error;
  ArcWriterMember m;
  m.name = "txtcolor.def";
  const std::string packed = "3 packed";
  m.data.assign(packed.begin(), packed.end());
  ASSERT_TRUE(ArcWriter_WriteFile(game_.path() + "/TAM.ARC", {m}, &error)) << error;
  Plat_InvalidateFileCache();
  ASSERT_EQ(Text_LoadColorDef(), 1);
  ASSERT_EQ(g_TextColorDefs.count, 1u);
  EXPECT_STREQ(g_TextColorDefs.entries[0].name, "packed");

  game_.WriteFile("TXTCOLOR.DEF", {'4', ' ', 'l', 'o', 'o', 's', 'e', ' ', '5', ' ', 'x'});
  ASSERT_EQ(Text_LoadColorDef(), 1);
  ASSERT_EQ(g_TextColorDefs.count, 2u);
  EXPECT_EQ(g_TextColorDefs.entries[0].number, 4);
  EXPECT_STREQ(g_TextColorDefs.entries[0].name, "loose");
}

}  // namespace
