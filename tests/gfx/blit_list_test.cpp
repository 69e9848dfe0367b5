// Straight and scaled blit lists: clipping, keys, overlap, the back buffer.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"

namespace {

constexpr int SRC = 300, DST = 301;
constexpr u32 MARK = 0x00FFFFFF;

u32 Unique(int x, int y) { return 0x000100u * (x + 1) + 0x010000u * (y + 1) + 1; }

class ListFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = std::make_unique<GfxTestDisplay>(kAllDepths[0], 64, 48);
    ASSERT_TRUE(d_->ok());
    ASSERT_EQ(Gfx_CreateSurface(SRC, 30, 12), 1);
    ASSERT_EQ(Gfx_CreateSurface(DST, 50, 20), 1);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 30; ++x) TestSetPixel(SRC, x, y, Unique(x, y));
    Gfx_FillSlot(DST, 0xFFFFFF);
  }
  // Every destination pixel inside `drawn` equals the source at (x + ox, y + oy); every
  // other one is untouched.
  void ExpectCopy(int dst, GfxRect drawn, int ox, int oy, int src = SRC) {
    GfxSurface* d = Gfx_SlotSurface(dst);
    for (int y = 0; y < d->height; ++y) {
      for (int x = 0; x < d->width; ++x) {
        const bool in = x >= drawn.left && x < drawn.right && y >= drawn.top && y < drawn.bottom;
        const u32 want = in ? TestPixel(src, x + ox, y + oy) : MARK;
        ASSERT_EQ(TestPixel(dst, x, y), want) << "at " << x << "," << y;
      }
    }
  }
  std::unique_ptr<GfxTestDisplay> d_;
};

TEST_F(ListFixture, StraightClippingTable) {
  struct Case {
    GfxRect src, dst;
    GfxRect drawn;  // in the destination
    int ox, oy;     // source = destination + offset
  } cases[] = {
      {{0, 0, 20, 10}, {5, 3, 25, 13}, {5, 3, 25, 13}, -5, -3},       // plain
      {{0, 0, 30, 10}, {-10, 0, 20, 10}, {0, 0, 20, 10}, 10, 0},      // x = -10 copies from s.left + 10
      {{-4, 0, 20, 10}, {0, 0, 24, 10}, {4, 0, 24, 10}, -4, 0},       // source left -4 moves it right by 4
      {{0, 0, 20, 10}, {40, 0, 60, 10}, {40, 0, 50, 10}, -40, 0},     // right edge beyond the slot
      {{0, 0, 20, 12}, {0, 15, 20, 27}, {0, 15, 20, 20}, 0, -15},     // bottom edge beyond the slot
      {{20, 0, 40, 10}, {0, 0, 20, 10}, {0, 0, 10, 10}, 20, 0},       // source leaves its surface
      {{0, 5, 10, 20}, {0, 0, 10, 15}, {0, 0, 10, 7}, 0, 5},
      {{0, 0, 20, 10}, {-25, 0, -5, 10}, {0, 0, 0, 0}, 0, 0},         // nothing left
      {{0, 0, 20, 10}, {0, 0, 5, 10}, {0, 0, 20, 10}, 0, 0},          // right and bottom only clip
      {{0, 0, 0, 10}, {0, 0, 20, 10}, {0, 0, 0, 0}, 0, 0},            // empty source
  };
  for (const Case& c : cases) {
    Gfx_FillSlot(DST, 0xFFFFFF);
    BltListEntry list[] = {{DST, SRC, &c.src, &c.dst, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
    Gfx_BltFastList(list);
    SCOPED_TRACE(testing::Message() << "src " << c.src.left << "," << c.src.top << " dst " << c.dst.left << ","
                                    << c.dst.top);
    ExpectCopy(DST, c.drawn, c.ox, c.oy);
  }
}

TEST_F(ListFixture, KeyedListEndMissingSlotsAndTheBackBuffer) {
  // Keyed: source pixels equal to the key (colour bits) stay out.
  const u32 key = Unique(3, 2);
  Gfx_SlotSurface(SRC)->colorKey = key | 0xFF000000u;
  const GfxRect s{0, 0, 10, 5}, d{0, 0, 10, 5};
  BltListEntry keyed[] = {{DST, SRC, &s, &d, BLT_SRCCOLORKEY | BLT_WAIT}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(keyed);
  EXPECT_EQ(TestPixel(DST, 3, 2), MARK);
  EXPECT_EQ(TestPixel(DST, 4, 2), Unique(4, 2));
  // A list whose first entry ends it does nothing; entries with a missing or bad slot are
  // skipped and the list goes on.
  Gfx_FillSlot(DST, 0xFFFFFF);
  BltListEntry first[] = {{BLT_LIST_END, SRC, &s, &d, 0}, {DST, SRC, &s, &d, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(first);
  EXPECT_EQ(TestPixel(DST, 0, 0), MARK);
  BltListEntry skip[] = {{DST, 999, &s, &d, 0}, {4000, SRC, &s, &d, 0}, {DST, SRC, &s, &d, 0},
                         {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(skip);
  EXPECT_EQ(TestPixel(DST, 9, 4), Unique(9, 4));
  // -1 is the back buffer, clipped to the display size.
  const GfxRect far{58, 45, 68, 50};
  BltListEntry back[] = {{BLT_TARGET_BACKBUFFER, SRC, &s, &far, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(back);
  auto bb = [](int x, int y) { return Gfx_LoadPixel(32, g_BackBuffer->pixels + (size_t)y * g_BackBuffer->pitch + x * 4); };
  EXPECT_EQ(bb(63, 47), Unique(5, 2));
  EXPECT_EQ(bb(58, 45), Unique(0, 0));
  EXPECT_EQ(bb(57, 45), 0u);
}

TEST_F(ListFixture, OverlappingCopiesWithinOneSlotBehaveLikeMemmove) {
  struct {
    GfxRect src;
    i32 x, y;
  } moves[] = {{{0, 0, 20, 8}, 5, 3}, {{5, 3, 25, 11}, 0, 0}, {{0, 2, 20, 9}, 4, 2}, {{4, 2, 24, 9}, 0, 2}};
  for (u32 flags : {0u, (u32)BLT_SRCCOLORKEY}) {
    for (auto m : moves) {
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x) TestSetPixel(SRC, x, y, Unique(x, y));
      Gfx_SlotSurface(SRC)->colorKey = 0x12345678;  // no pixel matches
      const GfxRect d{m.x, m.y, m.x + (m.src.right - m.src.left), m.y + (m.src.bottom - m.src.top)};
      BltListEntry list[] = {{SRC, SRC, &m.src, &d, flags}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
      Gfx_BltFastList(list);
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 30; ++x) {
          const bool in = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
          const u32 want = in ? Unique(x - m.x + m.src.left, y - m.y + m.src.top) : Unique(x, y);
          ASSERT_EQ(TestPixel(SRC, x, y), want) << "move to " << m.x << "," << m.y << " at " << x << "," << y;
        }
      }
    }
  }
}

// The same list drawn in bands of rows (1, 2, 3 ... rows, reaching past both ends) gives
// the bytes of drawing it whole: a clipped copy, a keyed one over it at an offset and one
// off the top edge. A list that copies within one slot is refused and draws nothing.
TEST_F(ListFixture, ListDrawnInBandsOfRowsMatchesTheWholeList) {
  Gfx_SlotSurface(SRC)->colorKey = Unique(4, 3) | 0xFF000000u;
  const GfxRect s0{0, 0, 30, 12}, d0{-3, 2, 27, 14};
  const GfxRect s1{2, 1, 14, 10}, d1{20, 9, 32, 18};
  const GfxRect s2{0, 0, 10, 12}, d2{38, -5, 48, 7};
  BltListEntry list[] = {{DST, SRC, &s0, &d0, 0},
                         {DST, SRC, &s1, &d1, BLT_SRCCOLORKEY},
                         {DST, SRC, &s2, &d2, 0},
                         {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
  const std::vector<u8> whole = TestSlotBytes(DST);
  Gfx_FillSlot(DST, 0xFFFFFF);
  for (i64 top = -2, n = 1; top < 24; top += n, ++n) EXPECT_TRUE(Gfx_BltFastListRows(list, top, top + n));
  EXPECT_EQ(TestSlotBytes(DST), whole);

  Gfx_FillSlot(DST, 0xFFFFFF);
  const std::vector<u8> blank = TestSlotBytes(DST);
  BltListEntry within[] = {{DST, SRC, &s0, &d0, 0}, {DST, DST, &s1, &d1, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  EXPECT_FALSE(Gfx_BltFastListRows(within, 0, 20));
  EXPECT_EQ(TestSlotBytes(DST), blank);
}

TEST_F(ListFixture, ScaledListClipsTheDestinationAndShiftsTheSourceOneToOne) {
  // 1:1 software stretch with the destination hanging off the left: the source moves by
  // the same amount.
  const GfxRect s{0, 0, 20, 10}, d{-5, 2, 15, 12};
  BltListEntry list[] = {{DST, SRC, &s, &d, BLT_SOFTWARE_STRETCH}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_StretchBltList(list);
  ExpectCopy(DST, GfxRect{0, 2, 15, 12}, 5, -2);
  // Doubling through the image library: every source pixel covers 2 x 2 (area keeps
  // constant regions constant, so check a flat source).
  Gfx_FillSlot(SRC, 0x204060);
  const GfxRect s2{0, 0, 10, 5}, d2{0, 0, 20, 10};
  BltListEntry twice[] = {{DST, SRC, &s2, &d2, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_StretchBltList(twice);
  EXPECT_EQ(TestPixel(DST, 19, 9), Gfx_PackColorref(0x204060));
  EXPECT_EQ(TestPixel(DST, 20, 9), MARK);
}

}  // namespace
