// The glossary store tips.dat: records, lookups, and damaged or missing files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/tips.h"
#include "kel_fixture.h"

namespace {

class TipsTest : public KelDirTest {
 protected:
  void SetUp() override {
    KelDirTest::SetUp();
    g_Tips = new TipsData{};
  }
  void TearDown() override {
    Tips_Destroy(g_Tips);
    g_Tips = nullptr;
    KelDirTest::TearDown();
  }
  // Entries 5 (two pages), 0 (one page) and 256 (none); 5 is listed in categories 2 and 7.
  static std::vector<u8> Store() {
    std::vector<TipsEntry> entries = {{5, "\x8a\xbf", {"page zero", "page one"}}, {0, "zero", {"only"}}, {256, "last", {}}};
    std::vector<std::vector<u32>> cats(10);
    cats[2] = {0, 5};
    cats[7] = {256, 5};
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(Tips_BuildBytes(entries, cats, &out, &error)) << error;
    return out;
  }
};

TEST_F(TipsTest, LoadsRecordsAndFindsPages) {
  WriteBytes("tips.dat", Store());
  Tips_Load(g_Tips);
  EXPECT_EQ(g_Tips->count[2], 2u);
  EXPECT_EQ(g_Tips->count[7], 2u);
  EXPECT_EQ(g_Tips->count[0], 0u);
  EXPECT_EQ(g_Tips->ids[0], nullptr);
  EXPECT_EQ(g_Tips->pageCount[5], 2u);
  EXPECT_STREQ(Tips_GetTitle(2, 1), "\x8a\xbf");
  EXPECT_STREQ(Tips_GetPageText(2, 1, 0), "page zero");  // the string after the title
  EXPECT_STREQ(Tips_GetPageText(2, 1, 1), "page one");
  EXPECT_STREQ(Tips_GetPageText(2, 0, 0), "only");
  EXPECT_STREQ(Tips_GetTitle(7, 0), "last");

  int c, i;
  EXPECT_TRUE(Tips_FindId(5, &c, &i));  // listed twice: the lower category wins
  EXPECT_EQ(c, 2);
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(Tips_FindId(256, &c, &i));
  EXPECT_EQ(c, 7);
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(Tips_FindId(9, &c, &i));
  EXPECT_EQ(c, -1);
  EXPECT_EQ(i, -1);
}

TEST_F(TipsTest, IndexesOutsideTheStoreGiveNoTextAsTable) {
  WriteBytes("tips.dat", Store());
  Tips_Load(g_Tips);
  const struct {
    int category, index, page;
  } cases[] = {{-1, 0, 0}, {10, 0, 0}, {0, 0, 0}, {2, 2, 0}, {2, -1, 0}, {2, 1, 2}, {2, 1, -1}, {7, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(Tips_GetPageText(c.category, c.index, c.page), nullptr) << c.category << " " << c.index << " " << c.page;
}

// Ids and offsets in the file are checked where they are used: a bad one costs only its
// own entry, and no string is read past the block.
TEST_F(TipsTest, BadIdsAndOffsetsCostOnlyTheirEntry) {
  std::vector<u8> b = Store();
  u32 L = (u32)b[b.size() - 4] | ((u32)b[b.size() - 3] << 8);
  size_t cat2 = L + 4 * 2;  // categories 0 and 1 are empty: count words only
  SetU32(&b, cat2 + 4, 300);  // category 2, index 0: id 300
  size_t offsets = b.size() - 4 - 257 * 8;
  SetU32(&b, offsets + 4 * 256, L + 5);  // entry 256's text past the block
  // Entry 5 claims a third page that the block does not hold.
  SetU32(&b, offsets + 257 * 4 + 4 * 5, 3);
  WriteBytes("tips.dat", b);
  Tips_Load(g_Tips);
  EXPECT_EQ(Tips_GetPageText(2, 0, 0), nullptr);
  EXPECT_EQ(Tips_GetTitle(7, 0), nullptr);
  EXPECT_STREQ(Tips_GetPageText(2, 1, 1), "page one");
  // Entry 5's text is followed by entry 0's, then entry 256's; the block's last string
  // ("last") is the end: reading on gives nothing, not bytes past the block.
  EXPECT_STREQ(Tips_GetPageText(2, 1, 2), "zero");
  std::vector<TipsEntry> one = {{1, "t", {"p"}}};
  std::vector<u8> tail;
  ASSERT_TRUE(Tips_BuildBytes(one, {{1}}, &tail, nullptr));
  size_t off2 = tail.size() - 4 - 257 * 8;
  SetU32(&tail, off2 + 257 * 4 + 4, 5);
  WriteBytes("tips.dat", tail);
  Tips_Load(g_Tips);
  EXPECT_STREQ(Tips_GetPageText(0, 0, 0), "p");
  EXPECT_EQ(Tips_GetPageText(0, 0, 1), nullptr);
}

TEST_F(TipsTest, MissingOrMalformedFilesGiveAnEmptyStoreAsTable) {
  std::vector<u8> good = Store();
  std::vector<u8> bigL = good;
  SetU32(&bigL, bigL.size() - 4, (u32)good.size());
  std::vector<u8> bigCount = good;
  u32 L = (u32)good[good.size() - 4] | ((u32)good[good.size() - 3] << 8);
  SetU32(&bigCount, L, 0x40000000);
  std::vector<u8> cut(good.begin() + 1, good.end());  // one byte short at the front
  std::vector<u8> noOffsets(good.begin(), good.begin() + L + 40 + 16);
  noOffsets.insert(noOffsets.end(), good.end() - 4, good.end());
  const std::vector<std::vector<u8>> cases = {{}, {1, 2, 3}, bigL, bigCount, cut, noOffsets};
  for (size_t i = 0; i < cases.size(); ++i) {
    WriteBytes("tips.dat", good);
    Tips_Load(g_Tips);
    ASSERT_EQ(g_Tips->count[2], 2u);
    WriteBytes("tips.dat", cases[i]);
    Tips_Load(g_Tips);
    for (int c = 0; c < TIPS_CATEGORY_COUNT; ++c) {
      EXPECT_EQ(g_Tips->count[c], 0u) << i;
      EXPECT_EQ(g_Tips->ids[c], nullptr) << i;
    }
    EXPECT_EQ(Tips_GetPageText(2, 0, 0), nullptr) << i;
  }
  std::filesystem::remove(dir_ / "tips.dat");
  Plat_InvalidateFileCache();
  Tips_Load(g_Tips);
  EXPECT_EQ(g_Tips->count[2], 0u);
  EXPECT_FALSE(Tips_FindId(5, nullptr, nullptr));
}

TEST_F(TipsTest, LoadsFromTheInstallFolder) {
  std::filesystem::create_directory(dir_ / "inst");
  std::vector<u8> b = Store();
  std::ofstream(dir_ / "inst" / "TIPS.DAT", std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
  Plat_InvalidateFileCache();
  std::strcpy(g_Settings.InstallDir, "inst");
  Tips_Load(g_Tips);
  EXPECT_STREQ(Tips_GetPageText(2, 1, 0), "page zero");
}

TEST(TipsWriter, RefusesBadEntriesAsTable) {
  const std::vector<std::vector<TipsEntry>> cases = {
      {{257, "t", {}}}, {{3, "t", {}}, {3, "u", {}}}, {{1, std::string("a\0b", 3), {}}}, {{1, "t", {std::string(1, '\0')}}}};
  for (const auto& c : cases) {
    std::vector<u8> out;
    std::string error;
    EXPECT_FALSE(Tips_BuildBytes(c, {}, &out, &error));
    EXPECT_FALSE(error.empty());
  }
  std::vector<u8> out;
  EXPECT_FALSE(Tips_BuildBytes({}, std::vector<std::vector<u32>>(11), &out, nullptr));
}

}  // namespace
