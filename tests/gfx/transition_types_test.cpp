// The drawing of the transition types at every depth: the twenty effects of the table by
// probe points, the mosaic, the rule cuts, the pushes, the ripples, the rotations and the
// jitter dissolve against their formulas, computed here from two flat or patterned pages;
// the ripple and the jitter dissolve also at other sizes, as the screen effects draw them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "app/sys.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_effects.h"
#include "test_support.h"

namespace {

// OLD and NEW are the pages of the transition, set up below as shown and target. REF is a scratch
// slot with two roles: a patterned source for the mosaic, ripple and rotation tests, and the
// expected picture for the turned mixes and the jitter dissolve.
constexpr int OLD = SLOT_PAGE_A, NEW = SLOT_PAGE_B, REF = 60;
constexpr int W = 1280, H = 720;

// Every position tells itself apart at 32 bits.
u32 CoordRgb(int x, int y) { return (u32)(x & 0xFF) << 16 | (u32)(y & 0xFF) << 8 | (u32)((x >> 8) | (y >> 8) << 4); }
// A second pattern, so that a pixel taken from the wrong page shows up. Unlike CoordRgb it repeats
// after 256 pixels either way, since x * 7, y * 3, y * 5 and the low byte of x ^ y all come back
// to the same byte.
u32 OtherRgb(int x, int y) {
  return (u32)((x * 7 + y * 3) & 0xFF) << 16 | (u32)((y * 5) & 0xFF) << 8 | (u32)((x ^ y) & 0xFF);
}

// The parameter is an index into kAllDepths, so each test body runs once per depth. Expected
// colours are therefore read back from a slot or worked out in the current pixel format, not
// written as RGB constants.
class TransKernels : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[GetParam()]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, OLD, NEW, REF}) ASSERT_TRUE(Gfx_CreateSurface(slot, W, H));
    // Both pages start flat, which is enough to tell old, new and mixed pixels apart. Tests about
    // where a pixel comes from refill them with patterns. The screen gets a colour that neither
    // page has, so a pixel the kernel left out matches neither.
    Gfx_FillSlot(OLD, 0x203040);
    Gfx_FillSlot(NEW, 0xC0A080);
    Gfx_FillSlot(SLOT_SCREEN, 0x0F0F0F);
    g_Transition = {};
    g_Transition.shownPage = OLD;
    g_Transition.targetPage = NEW;
  }
  void TearDown() override { display_.reset(); }

  // Masking with the colour bits on both sides of a comparison keeps bits outside the channels
  // from deciding it. TestSlotBytes is used where whole surfaces must agree byte for byte.
  static u32 Px(int slot, int x, int y) { return TestPixel(slot, x, y) & Gfx_ColourBits(); }
  // The blend rule in the surface's own channel precision.
  static u32 MixPx(u32 p1, u32 p2, int a, bool add = false) {
    const PixelFormatInfo& f = g_PixelFormat;
    const u32 masks[3] = {f.rMask, f.gMask, f.bMask};
    const u8 shifts[3] = {f.rShift, f.gShift, f.bShift};
    u32 out = 0;
    for (int k = 0; k < 3; ++k) {
      // A 16-bit pixel fills only the low half of a u32, so the mask is cut to that half before it
      // is shifted. Otherwise cmax, the channel's largest value, would come out too big.
      const u32 m = g_ScreenBpp == 16 ? masks[k] & 0xFFFF : masks[k];
      const int c1 = (int)((p1 & m) >> shifts[k]), c2 = (int)((p2 & m) >> shifts[k]), cmax = (int)(m >> shifts[k]);
      // The weight a belongs to c2: 0 gives c1 unchanged, 255 stops just short of c2 and 256 gives
      // c2 itself. With 8-bit channels, c1 = 128, c2 = 64 and a = 192 give (32768 - 12288) >> 8 =
      // 80. The arithmetic is signed because c2 - c1 can be negative.
      const int v = add ? std::min(cmax, c1 + ((c2 * a) >> 8)) : (c1 * 256 + (c2 - c1) * a) >> 8;
      out |= (u32)v << shifts[k];
    }
    return out;
  }
  std::unique_ptr<GfxTestDisplay> display_;
};

// The depth's name becomes the suffix of the test name, so a failure tells at once which pixel
// format it concerns.
INSTANTIATE_TEST_SUITE_P(Depths, TransKernels, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(kAllDepths[info.param].name); });

constexpr int N_ = -1, O_ = -2;  // the new page, the old page; >= 0: new mixed with old at a

// One expected pixel of one effect at one step. Neighbouring probes with the same type and step
// share a single drawing, so keeping them together saves redraws; the result does not depend on
// their order.
struct Probe {
  int type;
  i32 step;
  int x, y;
  int want;
};

// Worked out by hand from the effects' rules.
// clang-format off
const Probe kEffectProbes[] = {
    // 1 blinds down, step 5: rows 0..4 of every 16.
    {1, 5, 10, 0, N_}, {1, 5, 10, 4, N_}, {1, 5, 10, 5, O_}, {1, 5, 700, 20, N_}, {1, 5, 700, 21, O_}, {1, 5, 5, 719, O_},
    {1, 0, 0, 0, O_}, {1, 16, 3, 15, N_},
    // 2 blinds up, step 5: rows 11..15 of every 16.
    {2, 5, 0, 11, N_}, {2, 5, 0, 10, O_}, {2, 5, 0, 719, N_}, {2, 5, 0, 16, O_},
    // 3 columns right, step 3.
    {3, 3, 0, 0, N_}, {3, 3, 2, 100, N_}, {3, 3, 3, 100, O_}, {3, 3, 1265, 719, N_}, {3, 3, 1279, 5, O_},
    // 4 columns left, step 3.
    {4, 3, 13, 0, N_}, {4, 3, 12, 0, O_}, {4, 3, 1279, 719, N_}, {4, 3, 16, 9, O_},
    // 5 zoom-in, step 16: k = 16, the new page in (320, 180)-(960, 540).
    {5, 16, 320, 180, N_}, {5, 16, 959, 539, N_}, {5, 16, 319, 180, O_}, {5, 16, 320, 179, O_}, {5, 16, 960, 540, O_},
    {5, 0, 640, 360, O_},
    // 6 tiled cross-fade: tile (r, c) at 256 - trunc(6.4 min(r + s + c, 40)).
    {6, 10, 5, 5, 192}, {6, 10, 1200, 0, 0}, {6, 10, 130, 90, 160}, {6, 10, 1165, 5, 7}, {6, 0, 0, 0, 255},
    {6, 40, 0, 0, 0},
    // 7 comb rows, step 3: even rows 0, 2, 4 from the top, odd 719, 717, 715 from the bottom.
    {7, 3, 0, 0, N_}, {7, 3, 0, 4, N_}, {7, 3, 0, 6, O_}, {7, 3, 0, 1, O_}, {7, 3, 0, 715, N_}, {7, 3, 0, 713, O_},
    {7, 3, 0, 716, O_},
    // 8 pattern dissolve: stage 1 (step 3), 3 (7), 4 (9), 6 (13).
    {8, 3, 0, 0, N_}, {8, 3, 1, 0, O_}, {8, 3, 4, 0, N_}, {8, 3, 2, 2, N_}, {8, 3, 0, 2, O_}, {8, 3, 0, 1, O_},
    {8, 3, 2, 3, O_}, {8, 7, 0, 0, N_}, {8, 7, 1, 0, O_}, {8, 7, 1, 1, N_}, {8, 7, 3, 3, N_}, {8, 7, 1, 3, O_},
    {8, 9, 3, 0, O_}, {8, 9, 2, 0, N_}, {8, 9, 1, 1, N_}, {8, 9, 0, 1, O_}, {8, 9, 5, 3, N_}, {8, 9, 4, 3, O_},
    {8, 13, 0, 1, O_}, {8, 13, 1, 1, N_}, {8, 13, 4, 1, O_}, {8, 13, 5, 1, N_}, {8, 13, 1279, 0, N_}, {8, 1, 0, 0, O_},
    // 9 diagonal stripes, step 4: new where (x + y mod 16) mod 16 < 4.
    {9, 4, 0, 0, N_}, {9, 4, 3, 0, N_}, {9, 4, 4, 0, O_}, {9, 4, 2, 1, N_}, {9, 4, 3, 1, O_}, {9, 4, 15, 1, N_},
    {9, 4, 1279, 719, O_}, {9, 4, 1277, 5, N_},
    // 10 four-way split, step 10: old quarters cut back by 20 rows and 50 columns.
    {10, 10, 639, 339, O_}, {10, 10, 639, 340, N_}, {10, 10, 689, 0, N_}, {10, 10, 690, 0, O_}, {10, 10, 589, 719, O_},
    {10, 10, 590, 719, N_}, {10, 10, 640, 379, N_}, {10, 10, 640, 380, O_}, {10, 10, 700, 350, O_},
    // 11, 12 staggered rows, step 3; 11 at its last count 52.
    {11, 3, 0, 2, N_}, {11, 3, 0, 3, O_}, {11, 3, 0, 17, N_}, {11, 3, 0, 18, O_}, {11, 3, 0, 32, N_}, {11, 3, 0, 33, O_},
    {11, 3, 0, 48, O_}, {11, 52, 0, 711, N_}, {11, 52, 0, 712, O_},
    {12, 3, 0, 719, N_}, {12, 3, 0, 717, N_}, {12, 3, 0, 716, O_}, {12, 3, 0, 703, N_}, {12, 3, 0, 701, O_},
    {12, 3, 0, 687, N_}, {12, 3, 0, 686, O_},
    // 13, 14 staggered columns, step 3.
    {13, 3, 2, 0, N_}, {13, 3, 3, 0, O_}, {13, 3, 17, 5, N_}, {13, 3, 18, 5, O_}, {13, 3, 32, 719, N_}, {13, 3, 33, 719, O_},
    {13, 3, 48, 0, O_},
    {14, 3, 1277, 0, N_}, {14, 3, 1276, 0, O_}, {14, 3, 1262, 0, N_}, {14, 3, 1261, 0, O_}, {14, 3, 1247, 0, N_},
    {14, 3, 1246, 0, O_},
    // 15 checkerboard: even cells from the bottom (steps 1..36), odd ones from the top after.
    {15, 5, 0, 35, N_}, {15, 5, 0, 31, N_}, {15, 5, 0, 30, O_}, {15, 5, 64, 35, O_}, {15, 40, 64, 0, N_},
    {15, 40, 64, 3, N_}, {15, 40, 64, 4, O_}, {15, 40, 0, 0, N_}, {15, 40, 0, 36, N_}, {15, 40, 0, 40, O_},
    // 16 comb columns, step 3.
    {16, 3, 4, 0, N_}, {16, 3, 6, 0, O_}, {16, 3, 1, 0, O_}, {16, 3, 1275, 719, N_}, {16, 3, 1273, 719, O_},
    {16, 3, 1276, 0, O_},
    // 17..20 soft wipes at e = 100: the new part, then twelve lines at 20 i.
    {17, 100, 0, 99, N_}, {17, 100, 0, 100, N_}, {17, 100, 0, 105, 100}, {17, 100, 0, 111, 220}, {17, 100, 0, 112, O_},
    {17, 0, 0, 0, N_}, {17, 0, 0, 1, 20},
    {18, 100, 0, 620, N_}, {18, 100, 0, 619, 20}, {18, 100, 0, 609, 220}, {18, 100, 0, 608, O_}, {18, 100, 0, 719, N_},
    {18, 0, 0, 719, 20},
    {19, 100, 99, 0, N_}, {19, 100, 100, 0, N_}, {19, 100, 101, 5, 20}, {19, 100, 111, 5, 220}, {19, 100, 112, 5, O_},
    {20, 100, 1180, 0, N_}, {20, 100, 1179, 0, 20}, {20, 100, 1169, 0, 220}, {20, 100, 1168, 0, O_},
};
// clang-format on

TEST_P(TransKernels, TableEffectsRevealAsTheirRulesSay) {
  // Read back from the pages rather than computed, so both colours already carry the rounding of
  // the current depth.
  const u32 n = Px(NEW, 0, 0), o = Px(OLD, 0, 0);
  // No probe has type 0 or step -1, so the first probe is sure to trigger a drawing.
  int lastType = 0;
  i32 lastStep = -1;
  for (const Probe& p : kEffectProbes) {
    if (p.type != lastType || p.step != lastStep) {
      // Without this refill, pixels left by the previous step could satisfy a probe that the
      // present drawing failed to reach.
      Gfx_FillSlot(SLOT_SCREEN, 0x0F0F0F);
      // Types count from 1 and the table from 0, hence the - 1. A kernel returns 1 when it has
      // drawn.
      ASSERT_EQ(TRANS_EFFECT_TABLE[p.type - 1](SLOT_SCREEN, NEW, OLD, p.step), 1) << p.type;
      lastType = p.type;
      lastStep = p.step;
    }
    // A want of 0 or more is the weight of the old page, not of the new one. For type 6 at step
    // 10, tile (0, 0) has 256 - trunc(6.4 * 10) = 192, so the pixel is three quarters old; in
    // 8-bit red, new 128 and old 64 make 80.
    const u32 want = p.want == N_ ? n : p.want == O_ ? o : MixPx(n, o, p.want);
    EXPECT_EQ(Px(SLOT_SCREEN, p.x, p.y), want)
        << "type " << p.type << " step " << p.step << " at " << p.x << "," << p.y;
  }
  // Every effect covers the whole destination: old and new pixels only.
  for (int type : {1, 3, 7, 8, 9, 10, 11, 13, 15, 16}) {
    // Types 6 and 17 to 20 cannot join this list, because they also produce mixed colours that
    // equal neither page.
    Gfx_FillSlot(SLOT_SCREEN, 0x0F0F0F);
    TRANS_EFFECT_TABLE[type - 1](SLOT_SCREEN, NEW, OLD, 6);
    // The strides 7 and 5 share no factor with 16, so the samples fall on every row and column
    // position within a 16-pixel pattern, without reading the whole screen.
    for (int y = 0; y < H; y += 7)
      for (int x = 0; x < W; x += 5) {
        const u32 v = Px(SLOT_SCREEN, x, y);
        ASSERT_TRUE(v == n || v == o) << type << " at " << x << "," << y;
      }
  }
  // A page smaller than the screen draws nothing.
  ASSERT_TRUE(Gfx_CreateSurface(NEW, 640, 360));
  // The size check is reported by a return of 0. NEW stays small after this, which does no harm
  // because SetUp creates the surfaces again for the next test.
  EXPECT_EQ(Trans_WipeBlindsDown(SLOT_SCREEN, NEW, OLD, 3), 0);
}

// The pattern in REF stands in for the new page, so the colour of a pixel reveals which corner its
// block was filled from. At step 1 the blocks are 12 pixels wide: 1279 / 12 = 106 and 719 / 12 =
// 59, so the last pixel shows (1272, 708), although its block is cut off by the screen edge. The
// probes at steps 18 and 40 show the page unchanged.
TEST_P(TransKernels, MosaicFillsBlocksFromTheirCorner) {
  TestFillRgb(REF, CoordRgb);
  struct Case {
    i32 step;
    int x, y, fromX, fromY;
  } cases[] = {
      {1, 0, 0, 0, 0},      {1, 11, 11, 0, 0},     {1, 12, 11, 12, 0},         {1, 1279, 719, 1272, 708},
      {9, 45, 85, 40, 80},  {8, 100, 100, 96, 96}, {17, 1279, 719, 1272, 712}, {18, 77, 33, 77, 33},
      {40, 77, 33, 77, 33},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Trans_Mosaic(SLOT_SCREEN, REF, OLD, c.step), 1);
    EXPECT_EQ(Px(SLOT_SCREEN, c.x, c.y), Px(REF, c.fromX, c.fromY)) << c.step << " at " << c.x << "," << c.y;
  }
  Trans_Mosaic(SLOT_SCREEN, REF, OLD, 0);
  EXPECT_EQ(Px(SLOT_SCREEN, 500, 500), Px(OLD, 0, 0)) << "step 0 shows the old page";
}

TEST_P(TransKernels, RuleCutsFollowTheMask) {
  // One byte per pixel, in rows of W with no padding. The byte is the low byte of the column, so a
  // threshold translates directly into a column: column 306 holds 50.
  std::vector<u8> mask((size_t)W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) mask[(size_t)y * W + x] = (u8)(x & 0xFF);
  const u32 n = Px(NEW, 0, 0), o = Px(OLD, 0, 0);
  // Direction 0 shows the new page where the mask byte is below the threshold, direction 1 where
  // it is above. A byte equal to the threshold stays old in both, which is why column 100 is old
  // either way.
  ASSERT_EQ(Trans_RuleCut(SLOT_SCREEN, mask.data(), NEW, OLD, 100, 0), 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 99, 3), n);
  EXPECT_EQ(Px(SLOT_SCREEN, 100, 3), o);
  EXPECT_EQ(Px(SLOT_SCREEN, 256 + 50, 700), n);
  ASSERT_EQ(Trans_RuleCut(SLOT_SCREEN, mask.data(), NEW, OLD, 100, 1), 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 100, 3), o);
  EXPECT_EQ(Px(SLOT_SCREEN, 101, 3), n);
  EXPECT_EQ(Px(SLOT_SCREEN, 99, 3), o);
  // Thresholds at and past the ends of the bytes' range.
  for (auto [threshold, direction, x, want] : {std::tuple{0, 0, 0, o},
                                               {1, 0, 0, n},
                                               {1, 0, 1, o},
                                               {256, 0, 255, n},
                                               {255, 0, 255, o},
                                               {255, 1, 255, o},
                                               {254, 1, 255, n},
                                               {-1, 1, 0, n},
                                               {0, 1, 0, o}}) {
    // The threshold has to be compared as an int. In direction 0 a threshold of 256 reveals even
    // byte 255, and in direction 1 a threshold of -1 reveals even byte 0; cut to a byte, they
    // would turn into 0 and 255 and reveal nothing.
    ASSERT_EQ(Trans_RuleCut(SLOT_SCREEN, mask.data(), NEW, OLD, threshold, direction), 1);
    EXPECT_EQ(Px(SLOT_SCREEN, x, 9), want) << threshold << " direction " << direction << " x " << x;
    // 1024 is four times 256, so this column holds the same mask byte. With x = 255 it is the last
    // pixel of the screen, which covers the tail of the kernel's loop.
    EXPECT_EQ(Px(SLOT_SCREEN, x + 1024, 719), want) << threshold << " direction " << direction;
  }
  EXPECT_EQ(Trans_RuleCut(SLOT_SCREEN, nullptr, NEW, OLD, 100, 0), 0) << "nothing without a mask";
}

TEST_P(TransKernels, PushesMoveThePagesAlong) {
  TestFillRgb(OLD, CoordRgb);
  TestFillRgb(NEW, OtherRgb);
  // The old page has moved up by 100 rows and the new one follows below it. Row y shows old row y
  // + 100 as far as row 619, then new row y - 620. The probes sit on both sides of that seam.
  ASSERT_EQ(Trans_PushVertical(100, NEW, OLD), 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 5, 0), Px(OLD, 5, 100));
  EXPECT_EQ(Px(SLOT_SCREEN, 5, 619), Px(OLD, 5, 719));
  EXPECT_EQ(Px(SLOT_SCREEN, 5, 620), Px(NEW, 5, 0));
  EXPECT_EQ(Px(SLOT_SCREEN, 1279, 719), Px(NEW, 1279, 99));
  // The same rule along x: at offset 300 the seam lies at 1280 - 300 = 980, and the last column
  // shows new column 299.
  ASSERT_EQ(Trans_PushHorizontal(300, NEW, OLD), 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 0, 7), Px(OLD, 300, 7));
  EXPECT_EQ(Px(SLOT_SCREEN, 979, 7), Px(OLD, 1279, 7));
  EXPECT_EQ(Px(SLOT_SCREEN, 980, 7), Px(NEW, 0, 7));
  EXPECT_EQ(Px(SLOT_SCREEN, 1279, 7), Px(NEW, 299, 7));
  // Offsets beyond the page show the incoming page whole.
  ASSERT_EQ(Trans_PushHorizontal(5000, NEW, OLD), 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 0, 0), Px(NEW, 0, 0));
  ASSERT_EQ(Trans_PushVertical(0, NEW, OLD), 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 9, 9), Px(OLD, 9, 9));
}

TEST_P(TransKernels, SineRipplesDisplaceLinesAndWrap) {
  TestFillRgb(REF, CoordRgb);
  for (int vertical : {0, 1}) {
    // A line is a row for the horizontal ripple and a column for the vertical one. "lines" counts
    // them and sets the wave length, while "along" is the length of a line, at which the
    // displacement wraps.
    const int lines = vertical ? W : H, along = vertical ? H : W;
    const i32 amplitude = 200, phase = 33;
    ASSERT_EQ(Trans_SineRipple(SLOT_SCREEN, REF, vertical, amplitude, phase), 1);
    for (int i : {0, 1, 77, 300, lines - 1}) {
      // Two full waves span the lines, so with 720 rows each row advances by one degree. Row 0 at
      // phase 33 gives sin 33° * 200 = 108.9, truncated to 108. Row 300 gives -90, which wraps to
      // 1190, so its column 0 reads column 90.
      int m = (int)(std::sin((phase + i) * (4 * M_PI / lines)) * amplitude) % along;
      if (m < 0) m += along;
      // m - 1 and m are the two sides of the wrap: m shows the first pixel of the source line and
      // m - 1 the last. When m is 0 there is no pixel before it, so that probe is skipped.
      for (int t : {0, m - 1, m, along - 1}) {
        if (t < 0) continue;
        const int from = ((t - m) % along + along) % along;
        const u32 got = vertical ? Px(SLOT_SCREEN, i, t) : Px(SLOT_SCREEN, t, i);
        const u32 want = vertical ? Px(REF, i, from) : Px(REF, from, i);
        EXPECT_EQ(got, want) << "vertical " << vertical << " line " << i << " at " << t;
      }
    }
  }
  EXPECT_EQ(Trans_SineRipple(REF, REF, 0, 10, 0), 0) << "not in place";
}

// The rotation as its fixed-point rule gives it, pixel by pixel.
u32 RotatedAt(int src, int x, int y, i32 angle, bool wrap) {
  const double r = angle * M_PI / 180.0;
  // Sine and cosine are held with ten fraction bits and truncated toward zero, so cos 30° becomes
  // 886. Rounding to nearest would give 887 and move pixels far from the centre.
  const i32 c = (i32)(std::cos(r) * 1024), s = (i32)(std::sin(r) * 1024);
  const i32 dx = x - W / 2, dy = y - H / 2;
  // This maps a destination pixel back to its source, turning about the screen centre. The shift
  // rounds negative products down, where a division by 1024 would round them toward zero and pick
  // other pixels left of and above the centre.
  i32 sx = ((c * dx - s * dy) >> 10) + W / 2, sy = ((s * dx + c * dy) >> 10) + H / 2;
  // Without wrap, a pixel whose source lies off the page is black.
  if (!wrap && (sx < 0 || sx >= W || sy < 0 || sy >= H)) return 0;
  // The remainder keeps the sign of its left operand, so it is taken twice: -280 % 720 is -280,
  // and adding 720 gives row 440.
  sx = (sx % W + W) % W;
  sy = (sy % H + H) % H;
  return TestPixel(src, sx, sy) & Gfx_ColourBits();
}

TEST_P(TransKernels, RotationsFollowTheFixedPointRule) {
  TestFillRgb(REF, CoordRgb);
  for (i32 angle : {0, 30, 90, 345, 200, 360}) {
    for (int wrap : {0, 1}) {
      ASSERT_EQ(Trans_RotateSurface(SLOT_SCREEN, REF, angle, wrap), 1);
      for (int y = 0; y < H; y += 37)
        for (int x = 0; x < W; x += 29)
          ASSERT_EQ(Px(SLOT_SCREEN, x, y), RotatedAt(REF, x, y, angle, wrap))
              << "angle " << angle << " wrap " << wrap << " at " << x << "," << y;
    }
  }
  // 90 degrees about (640, 360): (700, 300) reads (700, 420); (0, 0) reads (1000, -280).
  Trans_RotateSurface(SLOT_SCREEN, REF, 90, 0);
  EXPECT_EQ(Px(SLOT_SCREEN, 700, 300), Px(REF, 700, 420));
  EXPECT_EQ(Px(SLOT_SCREEN, 0, 0), 0u);
  Trans_RotateSurface(SLOT_SCREEN, REF, 90, 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 0, 0), Px(REF, 1000, 440));
  // Rotating and blending in one pass gives the bytes of the two steps, on every kernel.
  for (u32 simd : {0u, 1u}) {
    g_CpuHasMmx = simd;
    // The one-pass kernel blends onto what the screen already holds, so the screen and OLD must
    // start with the same picture. OLD then receives the result of the two-step way, with the
    // turned page kept in the temporary slot.
    TestFillRgb(SLOT_SCREEN, OtherRgb);
    TestFillRgb(OLD, OtherRgb);
    ASSERT_TRUE(Gfx_CreateSurface(SLOT_TRANS_TEMP_B, W, H));
    Trans_RotateSurface(SLOT_TRANS_TEMP_B, REF, 352, 1);
    Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, OLD, OLD, SLOT_TRANS_TEMP_B, GfxPoint{0, 0}, GfxPoint{0, 0}, 17, nullptr,
              0);
    ASSERT_EQ(Trans_RotateBlend(SLOT_SCREEN, REF, 352, 1, 17), 1);
    EXPECT_EQ(TestSlotBytes(SLOT_SCREEN), TestSlotBytes(OLD)) << "simd " << simd;
  }
  // The flag is global, so it is put back once both values have been tried.
  g_CpuHasMmx = 1;
}

TEST_P(TransKernels, TurnedMixesInOnePassMatchTheirSteps) {
  TestFillRgb(OLD, CoordRgb);
  TestFillRgb(NEW, OtherRgb);
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_TRANS_TEMP_B, W, H));
  for (auto [angle, alpha, amplitude] : {std::tuple{100, 70, 100}, {0, 0, 0}, {359, 254, 1}}) {
    // The expected picture is built in separate steps: turn the old page, blend in the new page
    // turned the opposite way, then ripple. The ripple refuses to work in place, so its result
    // goes to REF. The angle doubles as the ripple's phase.
    Trans_RotateSurface(SLOT_TRANS_TEMP_B, OLD, angle, 1);
    Trans_RotateBlend(SLOT_TRANS_TEMP_B, NEW, 360 - angle, 1, alpha);
    Trans_SineRipple(REF, SLOT_TRANS_TEMP_B, 0, amplitude, angle);
    ASSERT_EQ(Trans_RotatedMixRippled(SLOT_SCREEN, OLD, angle, NEW, 360 - angle, alpha, amplitude, angle), 1);
    EXPECT_EQ(TestSlotBytes(SLOT_SCREEN), TestSlotBytes(REF)) << "angle " << angle;
    // Without wrap or ripple: black corners.
    Trans_RotateSurface(REF, OLD, angle, 0);
    // REF is reused here for the unwrapped expectation; the rippled one has been compared by now.
    // The final 0 in the kernel call below switches the wrap off to match.
    Trans_RotateBlend(REF, NEW, 360 - angle, 0, alpha);
    ASSERT_EQ(Trans_RotatedMix(SLOT_SCREEN, OLD, angle, NEW, 360 - angle, alpha, 0), 1);
    EXPECT_EQ(TestSlotBytes(SLOT_SCREEN), TestSlotBytes(REF)) << "angle " << angle << " unwrapped";
  }
}

TEST_P(TransKernels, JitterDissolveShiftsRowsByTheSeededDraws) {
  TestFillRgb(OLD, CoordRgb);
  TestFillRgb(NEW, OtherRgb);
  for (i32 alpha : {40, 128, 200, 255, 300}) {
    // The range j of the row shifts grows with alpha up to 128 and shrinks again after it: 40
    // gives 40, 200 gives 56, and 255 gives 1, where every shift is 0. Alpha 300 is treated as
    // 255.
    const i32 a = std::min(alpha, 255), j = a < 128 ? a : 256 - a;
    Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, REF, OLD, NEW, GfxPoint{0, 0}, GfxPoint{0, 0}, a, nullptr, 0);
    Sys_Srand(77);
    std::vector<int> shifts(H);
    // One draw per row from the top down, which is the order the kernel must keep. For j = 40 the
    // shifts run from -20 to 19.
    for (int& s : shifts) s = Sys_Rand() % j - (j >> 1);
    // Seeding again with the same value lets the kernel see the sequence that the expected shifts
    // were just taken from.
    Sys_Srand(77);
    ASSERT_EQ(Trans_JitterDissolve(alpha, NEW, OLD, SLOT_SCREEN), 1);
    for (int y : {0, 1, 359, 719}) {
      const int s = shifts[y];
      for (int x : {0, 5, 640, 1279}) {
        // A row moved right keeps its first pixels; one moved left keeps its last.
        const int from = s > 0 ? (x < s ? x : x - s) : (x >= W + s ? x : x - s);
        // With s = 10, column 5 keeps its own blended pixel and column 640 reads 630. With s =
        // -10, column 640 reads 650 and column 1279 keeps its own.
        EXPECT_EQ(Px(SLOT_SCREEN, x, y), Px(REF, from, y)) << "alpha " << alpha << " row " << y << " x " << x;
      }
    }
  }
  Gfx_FillSlot(SLOT_SCREEN, 0x0F0F0F);
  const u32 before = Px(SLOT_SCREEN, 3, 3);
  ASSERT_EQ(Trans_JitterDissolve(0, NEW, OLD, SLOT_SCREEN), 1);
  EXPECT_EQ(Px(SLOT_SCREEN, 3, 3), before) << "alpha 0 draws nothing";
}

// The ripple and the jitter dissolve are drawn by the screen effects too, at any size. The
// references below are the loops the screen effects used to run on their own; the kernels
// give their bytes at every size and take the same draws from Sys_Rand.
constexpr int RSRC = 61, ROUT = 62, RREF = 63;

void RefSineRipple(int dst, int src, int vertical, i32 amplitude, i32 phase) {
  GfxSurface* d = Gfx_SlotSurface(dst);
  GfxSurface* s = Gfx_SlotSurface(src);
  if (!d || !s || d == s || d->bpp != s->bpp) return;
  // Only the area common to both surfaces is rippled, and the wrap and the wave length follow from
  // that area rather than from either surface.
  const i32 w = std::min(d->width, s->width), h = std::min(d->height, s->height);
  const int bpp = Gfx_BytesPerPixel(d->bpp);
  if (w <= 0 || h <= 0 || bpp == 0) return;
  const double k = 4.0 * 3.14159265358979323846 / (vertical ? w : h);
  auto shift = [&](i32 i, i32 n) {
    // The phase is widened to double before the line number is added, since a phase near INT32_MAX
    // would overflow an i32 within a few lines. The remainder can be negative, so the next line
    // brings it into 0 to n - 1.
    const i64 off = (i64)std::trunc(std::sin(((double)phase + i) * k) * amplitude) % n;
    return (i32)(off < 0 ? off + n : off);
  };
  if (!vertical) {
    for (i32 y = 0; y < h; ++y) {
      const i32 off = shift(y, w);
      const u8* from = s->pixels + (size_t)y * s->pitch;
      u8* to = d->pixels + (size_t)y * d->pitch;
      // A row is rotated by two copies. With off = 108 and w = 1280, the first 1172 pixels go to
      // columns 108 to 1279 and the last 108 to columns 0 to 107. memcpy is allowed because source
      // and destination are different surfaces.
      std::memcpy(to + (size_t)off * bpp, from, (size_t)(w - off) * bpp);
      std::memcpy(to, from + (size_t)(w - off) * bpp, (size_t)off * bpp);
    }
    return;
  }
  // A column's displacement is the same for all its pixels, so it is computed once here and the
  // copying can run row by row.
  std::vector<i32> off(w);
  for (i32 x = 0; x < w; ++x) off[x] = shift(x, h);
  for (i32 y = 0; y < h; ++y) {
    u8* to = d->pixels + (size_t)y * d->pitch;
    for (i32 x = 0; x < w; ++x) {
      i32 sy = y - off[x];
      // off[x] is below h, so sy is at least 1 - h and a single addition is enough.
      if (sy < 0) sy += h;
      std::memcpy(to + (size_t)x * bpp, s->pixels + (size_t)sy * s->pitch + (size_t)x * bpp, bpp);
    }
  }
}

void RefJitterDissolve(int dst, i32 alpha, int newSlot, int oldSlot) {
  // Returning before the row loop also leaves the random sequence where it was.
  if (alpha <= 0) return;
  // The cap keeps j at 1 or more. An alpha of 256 would make j zero, and the remainder below would
  // divide by it.
  if (alpha >= 256) alpha = 255;
  GfxSurface* d = Gfx_SlotSurface(dst);
  if (!d) return;
  // When the three slots are the same, the blend would mix the picture with itself and change
  // nothing, so it is left out.
  if (!(dst == newSlot && dst == oldSlot))
    Blt_Blend(GfxSize{d->width, d->height}, GfxPoint{0, 0}, dst, oldSlot, newSlot, GfxPoint{0, 0}, GfxPoint{0, 0},
              alpha, nullptr, 0);
  const i32 j = alpha < 128 ? alpha : 256 - alpha;
  const int bpp = Gfx_BytesPerPixel(d->bpp);
  const i32 w = d->width;
  for (i32 y = 0; y < d->height; ++y) {
    // The draw comes before the test that may skip the row, so the number of draws equals the
    // height whatever the shifts are.
    const i32 s = Sys_Rand() % j - (j >> 1);
    // A shift as wide as the row moves nothing. The test also keeps the byte counts below
    // positive, which matters for narrow surfaces: at width 1 any shift other than 0 is skipped.
    if (s == 0 || s >= w || -s >= w) continue;
    u8* row = d->pixels + (size_t)y * d->pitch;
    // The two ranges lie in the same row and can overlap, hence memmove. The pixels at the vacated
    // end keep their blended values.
    if (s > 0)
      std::memmove(row + (size_t)s * bpp, row, (size_t)(w - s) * bpp);
    else
      std::memmove(row, row + (size_t)(-s) * bpp, (size_t)(w + s) * bpp);
  }
}

// ROUT and RREF alike, of w x h.
void RippleOutputs(int w, int h) {
  // Both outputs start with the same picture, so whatever lies outside the drawn area must be left
  // untouched to compare equal. For 50 x 20 into 40 x 30, that is rows 20 to 29.
  for (int slot : {ROUT, RREF}) {
    ASSERT_TRUE(Gfx_CreateSurface(slot, w, h));
    TestFillRgb(slot, OtherRgb);
  }
}

TEST_P(TransKernels, SineRippleMatchesTheScreenEffectsLoop) {
  struct Case {
    int sw, sh, dw, dh;  // source and destination sizes: the ripple covers what they share
    i32 amplitude, phase;
  };
  const Case cases[] = {
      {1280, 720, 1280, 720, 200, 33},
      {1280, 720, 1280, 720, 16, 4},
      {1280, 720, 1280, 720, 0, 0},
      {1280, 720, 1280, 720, -57, 719},
      {1280, 720, 1280, 720, 32767, INT32_MAX - 2},  // far along: the phase passes 32 bits
      {1280, 720, 1280, 720, INT32_MAX, 1279},
      {1, 1, 1, 1, 5, 0},
      {2, 3, 2, 3, 1, 1},
      {17, 5, 17, 5, 3, -9},
      {63, 129, 63, 129, 40, 12},
      {50, 20, 40, 30, 7, 100},        // the common 40 x 20
      {1300, 740, 1296, 736, 300, 8},  // larger than the page
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Gfx_CreateSurface(RSRC, c.sw, c.sh));
    TestFillRgb(RSRC, CoordRgb);
    for (int vertical : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.dw << "x" << c.dh << " amplitude "
                                      << c.amplitude << " phase " << c.phase << " vertical " << vertical);
      // Refilled for each direction, so nothing of the previous ripple can hide a pixel the kernel
      // missed.
      RippleOutputs(c.dw, c.dh);
      EXPECT_EQ(Trans_SineRipple(ROUT, RSRC, vertical, c.amplitude, c.phase), 1);
      RefSineRipple(RREF, RSRC, vertical, c.amplitude, c.phase);
      ASSERT_EQ(TestSlotBytes(ROUT), TestSlotBytes(RREF));
    }
  }
  // Refused without a source, nothing drawn.
  RippleOutputs(8, 8);
  Gfx_ReleaseSurface(RSRC);
  EXPECT_EQ(Trans_SineRipple(ROUT, RSRC, 1, 3, 0), 0);
  EXPECT_EQ(TestSlotBytes(ROUT), TestSlotBytes(RREF));
}

TEST_P(TransKernels, JitterDissolveMatchesTheScreenEffectsLoop) {
  struct Case {
    int w, h;
    i32 alpha;
    u32 seed;
    bool inPlace;  // the screen effects' form: the screen mixed with itself, then jittered
  };
  const Case cases[] = {
      {1280, 720, 40, 77, false}, {1280, 720, 128, 1, false}, {1280, 720, 255, 9, false},
      {1280, 720, 300, 4, false}, {1280, 720, 128, 5, true},  {1280, 720, 200, 123456, true},
      {1, 1, 128, 3, false},      {3, 2, 127, 8, true},       {33, 17, 1, 2, false},
      {64, 80, 129, 31, false},   {100, 37, 90, 6, true},     {1296, 736, 60, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " alpha " << c.alpha << " seed " << c.seed
                                    << (c.inPlace ? " in place" : ""));
    for (int slot : {NEW, OLD}) ASSERT_TRUE(Gfx_CreateSurface(slot, c.w, c.h));
    TestFillRgb(NEW, CoordRgb);
    TestFillRgb(OLD, OtherRgb);
    // In the in-place cases these equal pictures are also the input of the dissolve, which is why
    // both outputs need the same contents.
    RippleOutputs(c.w, c.h);
    Sys_Srand(c.seed);
    EXPECT_EQ(
        c.inPlace ? Trans_JitterDissolve(c.alpha, ROUT, ROUT, ROUT) : Trans_JitterDissolve(c.alpha, NEW, OLD, ROUT), 1);
    // The draw that follows the kernel marks how far it has advanced the sequence. After the same
    // seed, the reference must be followed by the same number.
    const int nextDraw = Sys_Rand();
    Sys_Srand(c.seed);
    if (c.inPlace)
      RefJitterDissolve(RREF, c.alpha, RREF, RREF);
    else
      RefJitterDissolve(RREF, c.alpha, NEW, OLD);
    EXPECT_EQ(Sys_Rand(), nextDraw) << "the same number of draws";
    ASSERT_EQ(TestSlotBytes(ROUT), TestSlotBytes(RREF));
  }
  // Alpha 0 takes no draw.
  Sys_Srand(5);
  // The first number after the seed is noted, so that the same number coming up after the call
  // shows that alpha 0 left the sequence alone.
  const int first = Sys_Rand();
  Sys_Srand(5);
  EXPECT_EQ(Trans_JitterDissolve(0, NEW, OLD, ROUT), 1);
  EXPECT_EQ(Sys_Rand(), first);
}

}  // namespace
