// The glyph fade list: adding and finishing, the fade's length by speed, the levels it
// draws with, fade-outs and the blinking effect box.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/blit.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "test_support.h"
#include "text/glyph_fade.h"

namespace {

constexpr int kDst = 300, kFrame = 301, kText = 302, kW = 1048, kH = 166;

class GlyphFade : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Glyph_ListInit();
    Glyph_ListClear();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int s : {kDst, kFrame, kText}) ASSERT_TRUE(Gfx_CreateSurface(s, kW, kH));
    Gfx_FillSlot(kDst, 0);
    Gfx_FillSlot(kFrame, 0x00204060);
    Gfx_FillSlot(kText, 0x00FFFFFF);
    alpha_.assign((size_t)kW * kH, 255);
  }
  void TearDown() override {
    Glyph_ListClear();
    display_.reset();
  }
  int Add(int mode, GfxRect r, int sign = 0, int finish = 0, int skipped = 0) {
    return Glyph_ListAdd(mode, r, finish, skipped, sign, 0, 0, 0, 0, 0);
  }
  std::unique_ptr<GfxTestDisplay> display_;
  std::vector<u8> alpha_;
};

TEST_F(GlyphFade, DivisorsBySpeedWithOneForLevelsOutsideTheTable) {
  const int want[][2] = {{0, 3}, {1, 2}, {2, 1}, {3, 1}, {-1, 1}, {4, 1}, {99, 1}, {-2147483647, 1}};
  for (const auto& w : want) EXPECT_EQ(Glyph_ListDivisor(w[0]), w[1]) << w[0];
}

TEST_F(GlyphFade, AFadeInTakesFifteenStatesOfItsDivisor) {
  struct Case {
    int mode;
    int steps;  // one-step ticks until the entry reaches its last state
  } cases[] = {{0, 45}, {1, 30}, {2, 15}, {3, 15}, {-3, 15}};
  for (const Case& c : cases) {
    Glyph_ListClear();
    ASSERT_EQ(Add(c.mode, GfxRect{0, 0, 10, 10}), 1);
    g_GlyphList.mode = c.mode;  // a negative level is stored as given
    int ticks = 0;
    while (g_GlyphList.state[0] > 1 && ticks < 1000) {
      Glyph_ListTick(1, 15);
      ++ticks;
    }
    EXPECT_EQ(ticks, c.steps) << c.mode;
    EXPECT_TRUE(Glyph_ListAnyActive());  // drawn once more at full strength, then finished
    Glyph_ListDraw(kDst, kFrame, kText, alpha_.data(), kW);
    EXPECT_FALSE(Glyph_ListAnyActive());
  }
  // Many steps at once drop many states, never below the last.
  Glyph_ListClear();
  Add(0, GfxRect{0, 0, 10, 10});
  Glyph_ListTick(7, 105);
  EXPECT_EQ(g_GlyphList.state[0], 14);
  EXPECT_EQ(g_GlyphList.elapsed[0], 1);
  Glyph_ListTick(500, 0);
  EXPECT_EQ(g_GlyphList.state[0], 1);
}

TEST_F(GlyphFade, AddingClipsFinishesAndRefuses) {
  EXPECT_EQ(Add(0, GfxRect{1040, 160, 1100, 200}), 1);
  EXPECT_EQ(g_GlyphList.rect[0].right, 1048);
  EXPECT_EQ(g_GlyphList.rect[0].bottom, 166);
  EXPECT_EQ(Add(0, GfxRect{1048, 0, 1100, 10}), 0);  // nothing left inside the window
  EXPECT_EQ(Glyph_ListAdd(0, GfxRect{1048, 0, 1100, 10}, 0, 0, 0, 0, 0, 0, 0, 1), 1);  // inside the page
  // Speed 4, skipped effects and a finish add nothing; a finish jumps the newest running
  // entries to their last state, stopping at the first finished one.
  Glyph_ListClear();
  Add(0, GfxRect{0, 0, 5, 5});
  Add(0, GfxRect{0, 0, 5, 5});
  Add(0, GfxRect{0, 0, 5, 5});
  g_GlyphList.state[1] = 0;
  EXPECT_EQ(Add(4, GfxRect{0, 0, 5, 5}), 1);
  EXPECT_EQ(Add(0, GfxRect{0, 0, 5, 5}, 0, 0, 1), 1);
  EXPECT_EQ(g_GlyphList.count, 3);
  EXPECT_EQ(g_GlyphList.state[2], 1);
  EXPECT_EQ(g_GlyphList.state[0], 16);
  // The 1,025th piece is not faded.
  Glyph_ListClear();
  for (int i = 0; i < GLYPH_LIST_MAX; ++i) ASSERT_EQ(Add(0, GfxRect{0, 0, 2, 2}), 1);
  EXPECT_EQ(Add(0, GfxRect{0, 0, 2, 2}), 0);
  EXPECT_EQ(g_GlyphList.count, GLYPH_LIST_MAX);
  g_GlyphList.count = -1;
  EXPECT_EQ(Add(0, GfxRect{0, 0, 2, 2}), 0);
}

TEST_F(GlyphFade, LevelsRiseAcrossStatesAndTheAlphaIsPutBack) {
  const GfxRect r{10, 10, 14, 12};  // 4 wide: the ramp steps inside it
  Add(2, r);
  const std::vector<u8> before = alpha_;
  Glyph_ListDraw(kDst, kFrame, kText, alpha_.data(), kW);
  EXPECT_EQ(alpha_, before);
  // State 16: levels 0..16, so barely anything of the text.
  const u32 frame = TestPixel(kFrame, 0, 0), text = TestPixel(kText, 0, 0);
  EXPECT_EQ(TestPixel(kDst, 13, 10), frame);
  EXPECT_NE(TestPixel(kDst, 10, 10), text);
  // Finishing draws the text at full alpha and ends the entry.
  g_GlyphFinishAll = 1;
  Glyph_ListDraw(kDst, kFrame, kText, alpha_.data(), kW);
  EXPECT_EQ(TestPixel(kDst, 13, 10), text);
  EXPECT_EQ(TestPixel(kDst, 14, 10), 0u);  // outside the rectangle: untouched
  EXPECT_FALSE(Glyph_ListAnyActive());
}

TEST_F(GlyphFade, AFinishedFadeOutIsReported) {
  Add(0, GfxRect{0, 0, 20, 20}, -1);
  EXPECT_EQ(Glyph_ListDraw(kDst, kFrame, kText, alpha_.data(), kW), 0);
  g_GlyphList.state[0] = 1;
  EXPECT_EQ(Glyph_ListDraw(kDst, kFrame, kText, alpha_.data(), kW), 1);
  EXPECT_EQ(Glyph_ListDraw(kDst, kFrame, kText, alpha_.data(), kW), 0);
}

TEST_F(GlyphFade, TheNewestEffectPieceBlinksABoxInItsEdgeColour) {
  Glyph_ListAdd(0, GfxRect{100, 20, 124, 44}, 0, 0, 0, 3, 12, 24, 0xFF0000, 1);
  Glyph_ListTick(0, 250);  // half the 500 ms period: alpha 127
  Glyph_ListDraw(kDst, kFrame, kText, alpha_.data(), kW);
  const u32 px = TestPixel(kDst, 124, 20);  // XRGB8888
  const u32 r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF;
  EXPECT_GT(r, 100u);
  EXPECT_LT(r, 160u);
  EXPECT_EQ(g, 0u);
  EXPECT_EQ(TestPixel(kDst, 136, 20), 0u);  // one cell wide
}

}  // namespace
