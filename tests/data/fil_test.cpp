// .fil bit masks: bit order and row width, replacing a mask, and damaged members.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "data/fil.h"
#include "data/kel.h"
#include "kel_fixture.h"

namespace {

// Puts small bit masks into an archive and checks what loading leaves in two globals: g_FilBuffers
// holds the memory, g_FilMask the size, row width and name. The tests build member bytes with Fil,
// write them to CHIP.ARC, load by name without the extension and read pixels back through
// Fil_GetPixel. The globals outlive a test, so TearDown frees the mask before the base fixture
// cleans up.
class FilTest : public KelDirTest {
 protected:
  void TearDown() override {
    Fil_Free();
    KelDirTest::TearDown();
  }
  // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. A failed
  // build is reported and the test runs on with whatever is in out.
  static std::vector<u8> Fil(u32 w, u32 h, const std::vector<u8>& bits) {
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(Fil_BuildBytes(w, h, bits, &out, &error)) << error;
    return out;
  }
};

TEST_F(FilTest, NineWideMaskHasTwoBytesARow) {
  // Row 0: pixels 0 and 8 set; row 1: pixel 1; row 2: all nine.
  std::vector<u8> bits = {0x80, 0x80, 0x40, 0x00, 0xFF, 0x80};
  WriteArchive("CHIP.ARC", {{"roof.fil", Fil(9, 3, bits)}});
  ASSERT_TRUE(Fil_Load("CHIP.ARC", "roof"));
  EXPECT_EQ(g_FilMask.width, 9u);
  EXPECT_EQ(g_FilMask.height, 3u);
  EXPECT_EQ(g_FilMask.bytesPerRow, 2u);
  EXPECT_STREQ(g_FilMask.name, "roof");
  EXPECT_EQ((uintptr_t)g_FilBuffers.pixels % 8, 0u);
  EXPECT_EQ(std::vector<u8>(g_FilBuffers.pixels, g_FilBuffers.pixels + 6), bits);
  const char* expect[3] = {"100000001", "010000000", "111111111"};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(Fil_GetPixel(x, y), expect[y][x] - '0') << x << "," << y;
  // x = 9 still falls inside row 0's second byte, so the limit is the width in pixels, not the
  // bytes in a row.
  EXPECT_EQ(Fil_GetPixel(9, 0), 0);
  EXPECT_EQ(Fil_GetPixel(-1, 0), 0);
  EXPECT_EQ(Fil_GetPixel(0, 3), 0);
}

TEST_F(FilTest, SecondLoadReplacesTheFirstAndDropsTheScreenCopy) {
  WriteArchive("CHIP.ARC", {{"a.fil", Fil(8, 1, {0xF0})}, {"b.fil", Fil(16, 2, {1, 3, 3, 4})}});
  ASSERT_TRUE(Fil_Load("CHIP.ARC", "a"));
  // The test does not free this block: g_FilBuffers owns it from here, and the next load must
  // clear both pointers.
  g_FilBuffers.screenRaw = (u8*)std::malloc(64);  // as the compositor makes it
  g_FilBuffers.screenPixels = g_FilBuffers.screenRaw;
  ASSERT_TRUE(Fil_Load("CHIP.ARC", "b"));
  EXPECT_EQ(g_FilBuffers.screenRaw, nullptr);
  EXPECT_EQ(g_FilBuffers.screenPixels, nullptr);
  EXPECT_STREQ(g_FilMask.name, "b");
  EXPECT_EQ(g_FilMask.bytesPerRow, 2u);
  // Row 0 of b is bytes 1 and 3; x = 15 is the lowest bit of the second byte, which 3 has set.
  EXPECT_EQ(Fil_GetPixel(15, 0), 1);
  // A failed load leaves no mask at all, not the old one.
  EXPECT_FALSE(Fil_Load("CHIP.ARC", "missing"));
  EXPECT_EQ(g_FilBuffers.pixels, nullptr);
  EXPECT_STREQ(g_FilMask.name, "");
  EXPECT_EQ(g_FilMask.width, 0u);
}

TEST_F(FilTest, DamagedMembersLeaveNoMaskAsTable) {
  std::vector<u8> good = Fil(10, 4, std::vector<u8>(8, 0x5A));
  std::vector<u8> huge = good;
  // The width is at offset 0, the height at 4 and the packed size at 8. Rounding this width up to
  // whole bytes by adding 7 would wrap to 6 in 32 bits.
  SetU32(&huge, 0, 0xFFFFFFFF);
  std::vector<u8> area = good;
  // Each side alone is moderate, but together they make 2^28 pixels, or 32 MB at 2048 bytes a row.
  SetU32(&area, 0, 16384);
  SetU32(&area, 4, 16384);
  std::vector<u8> packed = good;
  SetU32(&packed, 8, (u32)good.size());  // claims more than the member holds
  std::vector<u8> cut(good.begin(), good.end() - 1);
  // Ten bytes end inside the third header field, which starts at offset 8.
  std::vector<u8> header(good.begin(), good.begin() + 10);
  WriteArchive("CHIP.ARC", {{"huge.fil", huge}, {"area.fil", area}, {"packed.fil", packed},
                            {"cut.fil", cut}, {"header.fil", header}, {"good.fil", good}});
  for (const char* name : {"huge", "area", "packed", "cut", "header", "nothere", "", "a_name_longer_than_15"}) {
    EXPECT_FALSE(Fil_Load("CHIP.ARC", name)) << name;
    EXPECT_EQ(g_FilBuffers.raw, nullptr) << name;
    EXPECT_STREQ(g_FilMask.name, "") << name;
  }
  EXPECT_FALSE(Fil_Load(nullptr, nullptr));
  // Loading the undamaged member from the same archive shows that the refusals above came from the
  // damage and left nothing that blocks a later load.
  EXPECT_TRUE(Fil_Load("CHIP.ARC", "good"));
  // Data that ends early: the rest of the rows read as clear.
  std::vector<u8> s = Fil(16, 1, {0xFF, 0xFF});
  SetU32(&s, 4, 2);  // two rows, data for one
  WriteArchive("CHIP.ARC", {{"short.fil", s}});
  ASSERT_TRUE(Fil_Load("CHIP.ARC", "short"));
  EXPECT_EQ(Fil_GetPixel(3, 0), 1);
  EXPECT_EQ(Fil_GetPixel(3, 1), 0);
}

TEST_F(FilTest, FreeClearsEverything) {
  WriteArchive("CHIP.ARC", {{"m.fil", Fil(1, 1, {0x80})}});
  ASSERT_TRUE(Fil_Load("CHIP.ARC", "m"));
  Fil_Free();
  EXPECT_EQ(g_FilBuffers.raw, nullptr);
  // The OR is zero only if all three fields are zero.
  EXPECT_EQ(g_FilMask.width | g_FilMask.height | g_FilMask.bytesPerRow, 0u);
  EXPECT_STREQ(g_FilMask.name, "");
  // With no mask loaded, a pixel inside the old size must read as 0 without touching the null
  // buffer.
  EXPECT_EQ(Fil_GetPixel(0, 0), 0);
}

}  // namespace
