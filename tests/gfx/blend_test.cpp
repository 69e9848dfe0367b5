// The blend rule, checked exhaustively, the alpha argument, keys and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/blend_kernels.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"

namespace {

// Checks Blt_Blend against results worked out independently: a closed formula for every channel
// pair and alpha, hand-computed pixels for edge values, and a per-pixel inside test for clipping.
// Each test first opens a GfxTestDisplay, which sets the pixel format, then creates surfaces in
// the shared slots, writes source pixels, blends and reads the destination back. Where the result
// is a picture, the blend is usually repeated with the global g_CpuHasMmx at 0 and 1, so both
// kernels must meet the same expectation.
constexpr int S1 = 100, S2 = 101, DST = 102;

struct Chan {
  u32 mask, shift, max;
};

void Channels(Chan out[3]) {
  // At 16 bits per pixel only the low half of a mask counts; bits left above it would inflate max,
  // and with it the size of the exhaustive picture.
  const u32 keep = g_ScreenBpp == 16 ? 0xFFFF : 0xFFFFFFFF;
  const u32 m[3] = {g_PixelFormat.rMask & keep, g_PixelFormat.gMask & keep, g_PixelFormat.bMask & keep};
  const u32 s[3] = {g_PixelFormat.rShift, g_PixelFormat.gShift, g_PixelFormat.bShift};
  for (int k = 0; k < 3; ++k) out[k] = Chan{m[k], s[k], m[k] >> s[k]};
}

// Nothing is clamped here: a value above its channel's max would spill into the neighbouring
// channel.
u32 PackNative(const Chan ch[3], const u32 c[3]) {
  return (c[0] << ch[0].shift) | (c[1] << ch[1].shift) | (c[2] << ch[2].shift);
}

// The closed form of the rule.
u32 MixClosed(u32 c1, u32 c2, u32 a) { return (c1 * (256 - a) + c2 * a) / 256; }
// The product is truncated before the sum is capped: c1 200, c2 100, a 256 gives 300, held to 255
// for an 8-bit channel.
u32 AddClosed(u32 c1, u32 c2, u32 a, u32 max) { return std::min(max, c1 + (c2 * a) / 256); }

// Every pair (c1, c2) of every channel at every alpha 0..256, for mix and add, through
// both kernels and both alpha sources. src1 (x, y) carries c1 = x in its channels (the
// green one reversed, so that a channel mix-up shows), src2 carries c2 = y.
void ExhaustiveRule(const GfxDepth& depth) {
  GfxTestDisplay d(depth, 320, 320);
  ASSERT_TRUE(d.ok());
  Chan ch[3];
  Channels(ch);
  // The widest channel sets the side: a max of 255 gives 256 by 256 pixels, one for each (c1, c2)
  // pair.
  const u32 n = std::max({ch[0].max, ch[1].max, ch[2].max}) + 1;
  ASSERT_EQ(Gfx_CreateSurface(S1, n, n), 1);
  ASSERT_EQ(Gfx_CreateSurface(S2, n, n), 1);
  ASSERT_EQ(Gfx_CreateSurface(DST, n, n), 1);
  // Narrower channels wrap round, so each still meets all its pairs. With maxima 31, 63, 31,
  // column 40 gives red 40 % 32 = 8 and green 63 - 40 = 23.
  auto value = [&](int k, u32 v) { return (k == 1 ? ch[k].max - (v % (ch[k].max + 1)) : v) % (ch[k].max + 1); };
  for (u32 y = 0; y < n; ++y) {
    for (u32 x = 0; x < n; ++x) {
      u32 c1[3], c2[3];
      for (int k = 0; k < 3; ++k) {
        c1[k] = value(k, x);
        c2[k] = value(k, y);
      }
      TestSetPixel(S1, x, y, PackNative(ch, c1));
      TestSetPixel(S2, x, y, PackNative(ch, c2));
    }
  }
  const GfxSurface* out = Gfx_SlotSurface(DST);
  const int bytes = Gfx_BytesPerPixel(depth.bpp);
  // The tables are indexed by c1 * 256 + c2. Mixing needs no cap, so one table serves all
  // channels; adding saturates at the channel's own max and needs three. The expected picture is
  // packed without row padding, unlike a surface.
  std::vector<u8> mask(n * n), want(n * n * bytes), mix(65536), add[3];
  for (auto& t : add) t.resize(65536);
  std::vector<u32> val[3];
  for (int k = 0; k < 3; ++k)
    for (u32 v = 0; v < n; ++v) val[k].push_back(value(k, v));
  for (u32 mode : {0u, (u32)BLEND_ADD}) {
    for (u32 a = 0; a <= 256; ++a) {
      // The closed form, once per alpha, as the expected picture.
      for (u32 c1 = 0; c1 < n; ++c1) {
        for (u32 c2 = 0; c2 < n; ++c2) {
          mix[c1 * 256 + c2] = (u8)MixClosed(c1, c2, a);
          for (int k = 0; k < 3; ++k) add[k][c1 * 256 + c2] = (u8)AddClosed(c1, c2, a, ch[k].max);
        }
      }
      for (u32 y = 0; y < n; ++y) {
        for (u32 x = 0; x < n; ++x) {
          u32 w[3];
          for (int k = 0; k < 3; ++k) {
            const u32 i = val[k][x] * 256 + val[k][y];
            w[k] = mode == BLEND_ADD ? add[k][i] : mix[i];
          }
          Gfx_StorePixel(depth.bpp, &want[(y * n + x) * bytes], PackNative(ch, w));
        }
      }
      for (u32 simd = 0; simd < 2; ++simd) {
        g_CpuHasMmx = simd;
        // a = 256 exists only through a mask byte 255; a = 1 only as a constant.
        for (int viaMask = 0; viaMask < 2; ++viaMask) {
          if (viaMask ? (a == 1) : (a == 256)) continue;
          u32 m = mode;
          if (viaMask) {
            // A non-zero mask byte m acts as a = m + 1, while 0 stays 0. Byte 1 therefore means 2
            // and byte 255 means 256, which is why a = 1 cannot come from a mask.
            std::fill(mask.begin(), mask.end(), (u8)(a == 0 ? 0 : a - 1));
            m |= BLEND_MASK_ALPHA;
          }
          ASSERT_EQ(Blt_Blend(GfxSize{(i32)n, (i32)n}, GfxPoint{0, 0}, DST, S1, S2, GfxPoint{0, 0}, GfxPoint{0, 0},
                              (i32)a, mask.data(), m),
                    1);
          for (u32 y = 0; y < n; ++y) {
            const u8* row = out->pixels + (size_t)y * out->pitch;
            // Comparing whole rows keeps the 257 alphas affordable; only a differing row is walked
            // pixel by pixel, to report the pair. The x and y reported are picture coordinates, so
            // green's real values are the reversed ones.
            if (std::memcmp(row, &want[y * n * bytes], n * bytes) == 0) continue;
            for (u32 x = 0; x < n; ++x) {
              const u32 got = Gfx_LoadPixel(depth.bpp, row + x * bytes);
              const u32 exp = Gfx_LoadPixel(depth.bpp, &want[(y * n + x) * bytes]);
              ASSERT_EQ(got, exp) << depth.name << " simd " << simd << " mode " << m << " a " << a << " c1 " << x
                                  << " c2 " << y;
            }
          }
        }
      }
    }
  }
}

// These four tests pick depths by index and so depend on the order of kAllDepths.
TEST(BlendRule, ExhaustiveAt32Bits) { ExhaustiveRule(kAllDepths[0]); }
TEST(BlendRule, ExhaustiveAt24Bits) { ExhaustiveRule(kAllDepths[1]); }
TEST(BlendRule, ExhaustiveAt16Bits565) { ExhaustiveRule(kAllDepths[2]); }
TEST(BlendRule, ExhaustiveAt16Bits555) { ExhaustiveRule(kAllDepths[3]); }

// Provides a fresh 32-bit display and three small surfaces for each test. One() blends just the
// top left pixel and returns Blt_Blend's status; the caller reads the result from DST.
class BlendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = std::make_unique<GfxTestDisplay>(kAllDepths[0], 64, 64);
    ASSERT_TRUE(d_->ok());
    ASSERT_EQ(Gfx_CreateSurface(S1, 8, 4), 1);
    ASSERT_EQ(Gfx_CreateSurface(S2, 8, 4), 1);
    ASSERT_EQ(Gfx_CreateSurface(DST, 8, 4), 1);
  }
  int One(i32 alpha, u32 c1, u32 c2, u32 mode = 0, const u8* mask = nullptr) {
    TestSetPixel(S1, 0, 0, c1);
    TestSetPixel(S2, 0, 0, c2);
    return Blt_Blend(GfxSize{1, 1}, GfxPoint{0, 0}, DST, S1, S2, GfxPoint{0, 0}, GfxPoint{0, 0}, alpha, mask,
                     mode);
  }
  std::unique_ptr<GfxTestDisplay> d_;
};

TEST_F(BlendFixture, ConstantAlphaArgumentTakesLow16BitsCappedAt255) {
  // With c1 at 0 the result is 255 * a / 256, rounded down. An argument of -1 has low bits 65535,
  // capped to 255, giving 254; 65536 has low bits 0; 65541 leaves 5, giving 1275 / 256 = 4.
  struct {
    i32 arg;
    u32 out;  // c1 0, c2 255
  } cases[] = {{-1, 254}, {255, 254}, {256, 254}, {65536, 0}, {65541, 4}, {0, 0}, {1, 0}, {128, 127}};
  for (auto c : cases) {
    for (u32 simd = 0; simd < 2; ++simd) {
      g_CpuHasMmx = simd;
      ASSERT_EQ(One(c.arg, 0x000000, 0x0000FF), 1);
      EXPECT_EQ(TestPixel(DST, 0, 0), c.out) << c.arg;
    }
  }
}

TEST_F(BlendFixture, MaskBytesAndEdgeValues) {
  u8 mask[32] = {};
  mask[0] = 255;
  // The constant alpha is 0 here, which would give c1, so the result proves that the mask byte is
  // the one used.
  ASSERT_EQ(One(0, 0x0A0A0A, 0xC8C8C8, BLEND_MASK_ALPHA, mask), 1);
  EXPECT_EQ(TestPixel(DST, 0, 0), 0xC8C8C8u);  // mask 255 gives exactly c2
  mask[0] = 1;                                 // a = 2
  // 128 * 2 / 256 is exactly 1; with a = 1 it would round down to 0.
  ASSERT_EQ(One(0, 0x000000, 0x800080, BLEND_MASK_ALPHA, mask), 1);
  EXPECT_EQ(TestPixel(DST, 0, 0), 0x010001u);
  // (10 * 255 + 9 * 1) / 256 = 2559 / 256, which truncates to 9. The upward case below reaches the
  // same sum with the roles swapped.
  ASSERT_EQ(One(1, 0x0A0A0A, 0x090909), 1);
  EXPECT_EQ(TestPixel(DST, 0, 0), 0x090909u);  // downward rounds down
  ASSERT_EQ(One(255, 0x090909, 0x0A0A0A), 1);
  EXPECT_EQ(TestPixel(DST, 0, 0), 0x090909u);
  mask[0] = 255;
  // 200 + 100 * 256 / 256 = 300, so every channel saturates.
  ASSERT_EQ(One(0, 0xC8C8C8, 0x646464, BLEND_ADD | BLEND_MASK_ALPHA, mask), 1);
  EXPECT_EQ(TestPixel(DST, 0, 0), 0xFFFFFFu);
  // A null mask in mask mode is refused.
  EXPECT_EQ(One(0, 0, 0, BLEND_MASK_ALPHA, nullptr), 0);
}

TEST(BlendKeyed, KeyComparesColourBitsAndKeepsSrc1WithTopByteClear) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    // 13 is a multiple of neither 4 nor 8, so a kernel stepping by either has pixels left over at
    // the row's end.
    const int w = 13;
    ASSERT_EQ(Gfx_CreateSurface(S1, w, 2), 1);
    ASSERT_EQ(Gfx_CreateSurface(S2, w, 2), 1);
    ASSERT_EQ(Gfx_CreateSurface(DST, w, 2), 1);
    const u32 key = Gfx_PackRgb(10, 200, 30);
    const u32 cbits = Gfx_ColourBits();
    // Bits that belong to no colour channel: the top byte at 32 bits, bit 15 at 555. The other
    // depths have none to spare.
    const u32 extra = depth.bpp == 32 ? 0xAB000000u : (depth.is555 ? 0x8000u : 0u);
    Gfx_SlotSurface(S2)->colorKey = key;
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < 2; ++y) {
        // Every src1 pixel carries the stray bits, so a keyed pixel copied unmasked would fail the
        // comparison below.
        TestSetPixel(S1, x, y, Gfx_PackRgb(x * 9, 50, y * 100) | extra);
        // Row 0 is all key (some with stray bits above the colour); row 1 every third.
        const bool isKey = y == 0 || x % 3 == 0;
        TestSetPixel(S2, x, y, isKey ? (key | (x % 2 ? extra : 0)) : Gfx_PackRgb(255, 255, 255));
      }
    }
    for (u32 simd = 0; simd < 2; ++simd) {
      g_CpuHasMmx = simd;
      for (u32 mode : {(u32)BLEND_KEYED, BLEND_KEYED | BLEND_ADD}) {
        // Keyed pixels must equal src1 at every alpha, since the blend is not applied to them.
        for (i32 alpha : {0, 128, 255}) {
          ASSERT_EQ(Blt_Blend(GfxSize{w, 2}, GfxPoint{0, 0}, DST, S1, S2, GfxPoint{0, 0}, GfxPoint{0, 0}, alpha,
                              nullptr, mode),
                    1);
          for (int x = 0; x < w; ++x) {
            EXPECT_EQ(TestPixel(DST, x, 0), TestPixel(S1, x, 0) & cbits) << depth.name << " x " << x;
            if (x % 3 == 0) EXPECT_EQ(TestPixel(DST, x, 1), TestPixel(S1, x, 1) & cbits);
            else EXPECT_EQ(TestPixel(DST, x, 1) & ~cbits, 0u);
          }
        }
      }
    }
  }
}

// Clipping: every pixel whose destination and both source positions lie inside their
// surfaces is drawn, nothing else. Checked through mode 0 at alpha 0 (dst = src1) and
// mask bytes 255 (dst = src2), with every pixel of the sources unique.
TEST(BlendClip, TableOfPositions) {
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  // A call that clips to nothing still returns 1. In the second row, columns 50 to 59 land on x 0
  // to 9, giving 10 * 5 pixels. In the eighth, src2 starts at y -9, so only the tenth row has a
  // source.
  struct Case {
    GfxSize size;
    GfxPoint dst, p1, p2;
    int drawn;  // pixels expected
  } cases[] = {
      {{40, 5}, {-50, 0}, {0, 0}, {0, 0}, 0},      // clipped away: 1, nothing drawn
      {{60, 5}, {-50, 0}, {0, 0}, {0, 0}, 50},     // 10 columns from src1.x + 50
      {{20, 20}, {25, 10}, {0, 0}, {0, 0}, 5 * 5},
      {{20, 5}, {0, -3}, {4, 0}, {0, 1}, 20 * 2},
      {{30, 5}, {0, 0}, {50, 0}, {0, 0}, 10 * 5},   // src1 leaves its surface at the right
      {{30, 5}, {0, 0}, {-6, 0}, {0, 0}, 24 * 5},   // src1 starts left of its surface
      {{10, 10}, {0, 0}, {0, 0}, {65, 8}, 5 * 4},   // src2 leaves at right and bottom
      {{10, 10}, {2, 2}, {0, 0}, {0, -9}, 10 * 1},
      {{5, 5}, {100, 0}, {0, 0}, {0, 0}, 0},
      {{0, 5}, {0, 0}, {0, 0}, {0, 0}, 0},
      {{-5, 5}, {0, 0}, {0, 0}, {0, 0}, 0},
  };
  const int W = 30, H = 15, W1 = 60, H1 = 10, W2 = 70, H2 = 12;
  ASSERT_EQ(Gfx_CreateSurface(DST, W, H), 1);
  ASSERT_EQ(Gfx_CreateSurface(S1, W1, H1), 1);
  ASSERT_EQ(Gfx_CreateSurface(S2, W2, H2), 1);
  for (int y = 0; y < H1; ++y)
    for (int x = 0; x < W1; ++x) TestSetPixel(S1, x, y, 0x010000u * (x + 1) + y + 1);
  for (int y = 0; y < H2; ++y)
    for (int x = 0; x < W2; ++x) TestSetPixel(S2, x, y, 0x000100u * (x + 1) + 0x100000u * (y + 1));
  std::vector<u8> mask(W2 * H2, 255);
  // No source pixel is white, so a white destination pixel was not drawn.
  const u32 marker = 0x00FFFFFF;
  for (const Case& c : cases) {
    for (int useMask = 0; useMask < 2; ++useMask) {
      for (u32 simd = 0; simd < 2; ++simd) {
        g_CpuHasMmx = simd;
        Gfx_FillSlot(DST, 0xFFFFFF);
        ASSERT_EQ(Blt_Blend(c.size, c.p2, DST, S1, S2, c.dst, c.p1, 0, mask.data(), useMask ? BLEND_MASK_ALPHA : 0),
                  1);
        int drawn = 0;
        for (int y = 0; y < H; ++y) {
          for (int x = 0; x < W; ++x) {
            // One offset (i, j) applies to all three surfaces: cutting columns off the left of the
            // destination moves both source positions along by as many.
            const int i = x - c.dst.x, j = y - c.dst.y;
            const bool in = i >= 0 && j >= 0 && i < c.size.w && j < c.size.h && c.p1.x + i >= 0 &&
                            c.p1.x + i < W1 && c.p1.y + j >= 0 && c.p1.y + j < H1 && c.p2.x + i >= 0 &&
                            c.p2.x + i < W2 && c.p2.y + j >= 0 && c.p2.y + j < H2;
            const u32 got = TestPixel(DST, x, y);
            if (!in) {
              EXPECT_EQ(got, marker) << "case dst " << c.dst.x << "," << c.dst.y << " at " << x << "," << y;
              continue;
            }
            ++drawn;
            const u32 want = useMask ? TestPixel(S2, c.p2.x + i, c.p2.y + j) : TestPixel(S1, c.p1.x + i, c.p1.y + j);
            EXPECT_EQ(got, want) << "case dst " << c.dst.x << "," << c.dst.y << " at " << x << "," << y;
          }
        }
        // The table's count was stated separately from the inside test above, so the two check
        // each other.
        EXPECT_EQ(drawn, c.drawn) << "case dst " << c.dst.x << "," << c.dst.y << " size " << c.size.w;
      }
    }
  }
  // A mask shorter than src2 clips the rows it does not have.
  Gfx_FillSlot(DST, 0xFFFFFF);
  // Three full rows plus 10 bytes, 220 in all. src2 starts at y 1, so destination row 2 reads mask
  // row 3 and its last pixel uses byte 219; the next row would begin at byte 280.
  std::vector<u8> shortMask(W2 * 3 + 10, 255);
  ASSERT_EQ(Blt_Blend(GfxSize{10, 10}, GfxPoint{0, 1}, DST, S1, S2, GfxPoint{0, 0}, GfxPoint{0, 0}, 0,
                      shortMask.data(), BLEND_MASK_ALPHA, shortMask.size()),
            1);
  EXPECT_EQ(TestPixel(DST, 9, 2), TestPixel(S2, 9, 3));   // row 3 ends at byte 3 * W2 + 10
  EXPECT_EQ(TestPixel(DST, 0, 3), marker);                  // row 4 is not in the mask
}

TEST(BlendSlots, EmptyOrOutOfRangeSlotsGiveZeroAndInPlaceWorks) {
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(S1, 4, 4), 1);
  ASSERT_EQ(Gfx_CreateSurface(S2, 4, 4), 1);
  const GfxSize sz{4, 4};
  const GfxPoint o{0, 0};
  // DST is never created in this test; it stands for an empty slot, first as destination, then as
  // src2.
  EXPECT_EQ(Blt_Blend(sz, o, DST, S1, S2, o, o, 100, nullptr, 0), 0);
  EXPECT_EQ(Blt_Blend(sz, o, S1, S1, DST, o, o, 100, nullptr, 0), 0);
  EXPECT_EQ(Blt_Blend(sz, o, -1, S1, S2, o, o, 100, nullptr, 0), 0);
  EXPECT_EQ(Blt_Blend(sz, o, S1, 5000, S2, o, o, 100, nullptr, 0), 0);
  // In place: dst = src1.
  Gfx_FillSlot(S1, 0x000000);
  Gfx_FillSlot(S2, 0xFFFFFF);
  for (u32 simd = 0; simd < 2; ++simd) {
    g_CpuHasMmx = simd;
    // The previous in-place run left S1 grey, so it must be black again for 255 * 128 / 256 = 127,
    // which is 0x7F.
    Gfx_FillSlot(S1, 0x000000);
    ASSERT_EQ(Blt_Blend(sz, o, S1, S1, S2, o, o, 128, nullptr, 0), 1);
    EXPECT_EQ(TestPixel(S1, 3, 3), 0x7F7F7Fu);
  }
  // dst = src1 shifted onto itself: the result is as if src1 had been read first.
  for (u32 simd = 0; simd < 2; ++simd) {
    g_CpuHasMmx = simd;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) TestSetPixel(S1, x, y, 0x10101u * (x * 10 + y));
    // Alpha 0 makes this a plain copy of columns 0 to 2 onto 1 to 3. Row 2 must become 2, 12, 22
    // there; a left-to-right copy that rereads what it has written would give 2, 2, 2.
    ASSERT_EQ(Blt_Blend(GfxSize{3, 4}, o, S1, S1, S2, GfxPoint{1, 0}, o, 0, nullptr, 0), 1);
    for (int x = 1; x < 4; ++x) EXPECT_EQ(TestPixel(S1, x, 2), 0x10101u * ((x - 1) * 10 + 2)) << x;
  }
}

}  // namespace
