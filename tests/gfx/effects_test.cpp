// Stretch, rotation, filters, tones, negative, gradients, boxes and thumbnails.
#include "gfx/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"

namespace {

// Slots the tests create their surfaces in. A holds the source or the picture changed in place, B
// mostly the destination.
constexpr int A = 400, B = 401;

// One pixel split into channels. The scale depends on who filled it: Native leaves the depth's own
// width, Eight gives 0..255, so values from the two must not be compared at 16 bits.
struct Rgb {
  int r, g, b;
};
// Cuts the channels out of a raw pixel without widening them, so a 5-bit channel comes back as
// 0..31. PackNative is its inverse. It reads the global format, so it must run while the display
// that produced the pixel is the current one.
Rgb Native(u32 p) {
  // At 16 bits the upper half of the value is no part of the pixel and is masked away before the
  // shift.
  const u32 keep = g_ScreenBpp == 16 ? 0xFFFF : 0xFFFFFFFF;
  const PixelFormatInfo& f = g_PixelFormat;
  return Rgb{(int)((p & f.rMask & keep) >> f.rShift), (int)((p & f.gMask & keep) >> f.gShift),
             (int)((p & f.bMask & keep) >> f.bShift)};
}
// Shifts without masking. A value wider than its channel would spill into the neighbour: 32 in a
// 5-bit channel sets the lowest bit of the field above. Callers therefore stay below 32 unless the
// depth has 8-bit channels.
u32 PackNative(int r, int g, int b) {
  const PixelFormatInfo& f = g_PixelFormat;
  return ((u32)r << f.rShift) | ((u32)g << f.gShift) | ((u32)b << f.bShift);
}
// Reads through Gfx_UnpackPixel, so expectations can be written as 0..255 levels whatever the
// depth.
Rgb Eight(int slot, int x, int y) {
  u32 p = TestPixel(slot, x, y);
  u8 r, g, b;
  Gfx_UnpackPixel(g_ScreenBpp, &p, &r, &g, &b);
  return Rgb{r, g, b};
}

// A picture whose every pixel differs, within the 5-bit range of the smallest channel.
void Unique(int slot, int w, int h) {
  // Red counts the pixels in row order and wraps at 32, so green and blue have to tell the repeats
  // apart. In a picture 9 wide, pixel (5,3) has index 32 and red 0 like pixel (0,0), but its green
  // and blue are both 18 instead of 0.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) TestSetPixel(slot, x, y, PackNative((x + y * w) % 32, (x * 3 + y) % 32, (y * 5 + x * 7) % 32));
}

// With equal rectangles and no filter, the hardware-style and the software path must both
// reproduce the source byte for byte, which leaves no room for an offset of one pixel or a
// rounding of the channels.
TEST(Stretch, OneToOneIsACopyOnEveryPath) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(Gfx_CreateSurface(A, 9, 7), 1);
    ASSERT_EQ(Gfx_CreateSurface(B, 9, 7), 1);
    Unique(A, 9, 7);
    const GfxRect r{0, 0, 9, 7};
    for (int software = 0; software < 2; ++software) {
      // White is put back before each path. Otherwise the correct result of the first pass would
      // still be in B and hide a second pass that writes nothing.
      Gfx_FillSlot(B, 0xFFFFFF);
      // Argument order: source rectangle, destination surface, source surface, destination
      // rectangle, destination alpha, source alpha, filter flag, software flag.
      ASSERT_EQ(Fx_StretchBlend(r, Gfx_SlotSurface(B), Gfx_SlotSurface(A), r, nullptr, nullptr, 0, software), 1);
      EXPECT_EQ(TestSlotBytes(B), TestSlotBytes(A)) << depth.name << " software " << software;
    }
  }
}

TEST(Stretch, SoftwareFilterAndBlockAveraging) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    // The largest value is v(2,2) = 16, which still fits a 5-bit channel. Four neighbours sum to 4
    // * ((x + x2) + 3 * (y + y2)), so the division by 4 below leaves no remainder.
    auto v = [](int x, int y) { return 2 * (x + 3 * y); };  // even values, means come out whole
    ASSERT_EQ(Gfx_CreateSurface(A, 3, 3), 1);
    ASSERT_EQ(Gfx_CreateSurface(B, 8, 8), 1);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) TestSetPixel(A, x, y, PackNative(v(x, y), v(2 - x, y), 0));
    // 1:1 with the filter: every fraction is 0 and becomes 0.5, so each pixel is the mean of
    // its 2 x 2 neighbourhood (clamped at the far edges).
    const GfxRect r{0, 0, 3, 3};
    ASSERT_EQ(Fx_StretchBlend(r, Gfx_SlotSurface(B), Gfx_SlotSurface(A), r, nullptr, nullptr, 1, 1), 1);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        // In the last column or row the neighbour is the pixel itself. At (0,0) the samples are 0,
        // 2, 6 and 8 with mean 4; at (2,2) all four are 16.
        const int x2 = std::min(x + 1, 2), y2 = std::min(y + 1, 2);
        const int sum = v(x, y) + v(x2, y) + v(x, y2) + v(x2, y2);
        // Guards the picture, not the stretch: with a remainder the expected value would depend on
        // how the filter rounds.
        ASSERT_EQ(sum % 4, 0);
        EXPECT_EQ(Native(TestPixel(B, x, y)).r, sum / 4) << depth.name << " " << x << "," << y;
      }
    }
    // A quarter of the size (step 65536): blocks of 2 x 2 at every fourth pixel, averaged and
    // truncated, without the filter.
    ASSERT_EQ(Gfx_CreateSurface(A, 8, 8), 1);
    // Different formulas for red and blue, so that a swap of the two channels shows. Green stays
    // 0.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) TestSetPixel(A, x, y, PackNative((x + 2 * y) % 32, 0, (x * y) % 32));
    Gfx_FillSlot(B, 0);
    ASSERT_EQ(Fx_StretchBlend(GfxRect{0, 0, 8, 8}, Gfx_SlotSurface(B), Gfx_SlotSurface(A), GfxRect{0, 0, 2, 2},
                              nullptr, nullptr, 0, 1),
              1);
    // Destination pixel (i,j) averages source columns 4i and 4i + 1 and rows 4j and 4j + 1; the
    // other two of every four are skipped. For (1,1) red is 12 + 13 + 14 + 15 = 54, giving 13, and
    // blue is 16 + 20 + 20 + 25 = 81, giving 20. Both lose a fraction, so rounding to nearest
    // would fail on red.
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        int sr = 0, sb = 0;
        for (int y = 4 * j; y < 4 * j + 2; ++y)
          for (int x = 4 * i; x < 4 * i + 2; ++x) {
            sr += (x + 2 * y) % 32;
            sb += (x * y) % 32;
          }
        EXPECT_EQ(Native(TestPixel(B, i, j)).r, sr / 4) << depth.name;
        EXPECT_EQ(Native(TestPixel(B, i, j)).b, sb / 4) << depth.name;
      }
    }
    // Half size with the filter: the mean of 2 x 2 (a key that no pixel has, so that the
    // key care stays out of it).
    Gfx_SlotSurface(A)->colorKey = PackNative(31, 31, 31);
    // Every aligned 2 x 2 block holds 0, 4, 8 and 12, so its mean is 6 wherever it lies. A block
    // shifted by one would have the same mean; the test is about the averaging, not the position.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) TestSetPixel(A, x, y, PackNative(4 * (x % 2) + 8 * (y % 2), 0, 0));
    ASSERT_EQ(Fx_StretchBlend(GfxRect{0, 0, 8, 8}, Gfx_SlotSurface(B), Gfx_SlotSurface(A), GfxRect{0, 0, 4, 4},
                              nullptr, nullptr, 1, 1),
              1);
    EXPECT_EQ(Native(TestPixel(B, 1, 2)).r, 6) << depth.name;
  }
}

// The 1:1 filter mixes each pixel with its right and lower neighbours, so one key pixel lies in
// the sample block of four destination pixels. A key colour mixed into them would leave a tinted
// fringe that no longer matches the key.
TEST(Stretch, KeyColourDoesNotBleedInTheFilteredSoftwarePath) {
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(A, 4, 4), 1);
  ASSERT_EQ(Gfx_CreateSurface(B, 4, 4), 1);
  Gfx_FillSlot(A, 0x204080);
  const u32 key = 0x00FF00FF;
  TestSetPixel(A, 1, 1, key);
  // The key belongs to the source surface, so it has to be set on A before the call.
  Gfx_SlotSurface(A)->colorKey = key;
  const GfxRect r{0, 0, 4, 4};
  ASSERT_EQ(Fx_StretchBlend(r, Gfx_SlotSurface(B), Gfx_SlotSurface(A), r, nullptr, nullptr, 1, 1), 1);
  // Pixels (0,0), (1,0) and (0,1) have the key among their samples and must still come out in the
  // plain colour. Pixel (1,1) has three plain neighbours and must remain exactly the key, or it
  // would stop being transparent.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(TestPixel(B, x, y), (x == 1 && y == 1) ? key : TestPixel(A, 0, 0)) << x << "," << y;
}

TEST(Stretch, RectanglesAreRefusedWhenEmptyAndClippedToTheSurfaces) {
  for (const GfxDepth& depth : {kAllDepths[0], kAllDepths[1]}) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(Gfx_CreateSurface(A, 5, 1), 1);
    ASSERT_EQ(Gfx_CreateSurface(B, 6, 2), 1);
    // Red runs from 1 to 5, so a 0 in the destination can only mean a pixel that was not written
    // from the source.
    for (int x = 0; x < 5; ++x) TestSetPixel(A, x, 0, PackNative(x + 1, 0, 0));
    GfxSurface *sa = Gfx_SlotSurface(A), *sb = Gfx_SlotSurface(B);
    // No width, left beyond right, no height, and bottom above top. Each is tried as the source
    // and then as the destination, with a valid rectangle on the other side.
    const GfxRect bad[] = {{0, 0, 0, 1}, {3, 0, 2, 1}, {0, 1, 5, 1}, {0, 0, 5, -1}};
    for (const GfxRect& r : bad) {
      EXPECT_EQ(Fx_StretchBlend(r, sb, sa, GfxRect{0, 0, 5, 1}, nullptr, nullptr, 0, 0), 0);
      EXPECT_EQ(Fx_StretchBlend(GfxRect{0, 0, 5, 1}, sb, sa, r, nullptr, nullptr, 0, 0), 0);
    }
    // Each of these two calls pairs a created slot with a number the test has created no surface
    // for; the answer has to be 0.
    EXPECT_EQ(Fx_StretchSlot(0, nullptr, B, 999, GfxRect{0, 0, 5, 1}, GfxRect{0, 0, 5, 1}, nullptr), 0);
    EXPECT_EQ(Fx_StretchSlot(0, nullptr, 5000, A, GfxRect{0, 0, 5, 1}, GfxRect{0, 0, 5, 1}, nullptr), 0);
    // A source reaching past its surface reads the edge pixel there; a destination past its
    // surface is cut. Same on both paths.
    for (int software = 0; software < 2; ++software) {
      Gfx_FillSlot(B, 0);
      // One alpha byte per pixel of the 6 x 2 destination. The 9 tells an untouched byte from a
      // written 0: index 6 is pixel (0,1) inside the target row, index 0 is pixel (0,0) above it.
      std::vector<u8> alpha(12, 9);
      // Both rectangles are 7 columns wide, so the scale stays 1:1 and destination x equals source
      // x + 1. Cutting the column at destination -1 must move the source start along with it;
      // otherwise the values in the row would all shift by one.
      ASSERT_EQ(Fx_StretchBlend(GfxRect{-2, 0, 5, 1}, sb, sa, GfxRect{-1, 1, 6, 2}, alpha.data(), nullptr, 0, software), 1);
      const int want[6] = {1, 1, 2, 3, 4, 5};  // destination x 0..5 is source x -1..4
      for (int x = 0; x < 6; ++x) EXPECT_EQ(Native(TestPixel(B, x, 1)).r, want[x]) << depth.name << " " << x;
      EXPECT_EQ(TestPixel(B, 0, 0), 0u);
      EXPECT_EQ(alpha[6], 0);  // no source plane: alpha 0
      EXPECT_EQ(alpha[0], 9);
    }
  }
}

// A picture of one colour must survive resampling and filtering unchanged. This catches weights
// that do not sum to one, reads beyond the edge and rounding that drifts, without needing the
// exact kernels.
TEST(Effects, ConstantPicturesStayConstant) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    const u32 colourref = 0x5090D0;
    // ASSERT_EQ inside a lambda returns from the lambda alone, so the first wrong pixel ends this
    // check and the test goes on with the next combination.
    auto check = [&](int slot, int w, int h, const char* what) {
      // The expected pixel is packed for the current depth, so the bits that 16-bit formats drop
      // are missing on both sides of the comparison.
      const u32 want = Gfx_PackColorref(colourref);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(TestPixel(slot, x, y), want) << depth.name << " " << what << " " << x << "," << y;
    };
    // Odd sizes make the scale factors uneven. The target sizes cover growing, shrinking, an exact
    // copy, and growing along one axis while shrinking along the other, as 23 x 17 to 50 x 9 does.
    ASSERT_EQ(Gfx_CreateSurface(A, 23, 17), 1);
    ASSERT_EQ(Gfx_CreateSurface(B, 61, 43), 1);
    Gfx_FillSlot(A, colourref);
    struct {
      i32 w, h;
    } sizes[] = {{61, 43}, {7, 5}, {50, 9}, {23, 17}, {2, 40}};
    for (auto s : sizes) {
      for (int filter = 0; filter < 2; ++filter) {
        for (int software = 0; software < 2; ++software) {
          ASSERT_EQ(Fx_StretchBlend(GfxRect{0, 0, 23, 17}, Gfx_SlotSurface(B), Gfx_SlotSurface(A),
                                    GfxRect{0, 0, s.w, s.h}, nullptr, nullptr, filter, software),
                    1);
          check(B, s.w, s.h, "stretch");
        }
      }
    }
    // The filters work in place, so each call starts from the result of the one before and a small
    // drift would add up.
    for (i32 n : {1, 2}) {
      ASSERT_EQ(Fx_Blur(A, nullptr, n), 1);
      check(A, 23, 17, "blur");
      ASSERT_EQ(Fx_Sharpen(A, nullptr, n), 1);
      check(A, 23, 17, "sharpen");
    }
  }
}

// A 5 x 5 picture has a pixel at its centre (2,2), so turning about it by quarters sends whole
// pixels onto whole pixels and the result can be compared exactly.
TEST(Rotate, QuarterTurnsArePermutations) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(Gfx_CreateSurface(A, 5, 5), 1);
    ASSERT_EQ(Gfx_CreateSurface(B, 5, 5), 1);
    Unique(A, 5, 5);
    struct {
      // The two functions give the source column and row for a destination pixel (i,j). At 90
      // degrees destination (0,0) takes source (4,0): the top right corner goes to the top left, a
      // counterclockwise turn.
      double angle;
      int (*sx)(int, int);
      int (*sy)(int, int);
    } turns[] = {
        {90, [](int, int j) { return 4 - j; }, [](int i, int) { return i; }},
        {180, [](int i, int) { return 4 - i; }, [](int, int j) { return 4 - j; }},
        {270, [](int, int j) { return j; }, [](int i, int) { return 4 - i; }},
        {0, [](int i, int) { return i; }, [](int, int j) { return j; }},
    };
    for (auto t : turns) {
      Gfx_FillSlot(B, 0xFFFFFF);
      // After the alpha planes and the filter flag come zoom, angle in degrees, the centre in the
      // destination rectangle and the centre in the source.
      ASSERT_EQ(Fx_RotateZoom(GfxRect{0, 0, 5, 5}, B, A, nullptr, nullptr, 0, 1.0, t.angle, 2, 2, 2, 2), 1);
      for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
          ASSERT_EQ(TestPixel(B, i, j), TestPixel(A, t.sx(i, j), t.sy(i, j))) << depth.name << " angle " << t.angle
                                                                             << " at " << i << "," << j;
    }
    // Outside the source is transparent black, alpha included.
    std::vector<u8> srcAlpha(25, 200), dstAlpha(25, 7);
    // The destination centre is now (4,2) against the source centre (2,2), so source x is i - 2.
    // Column 0 asks for source x -2, which is outside, and column 4 for source x 2. The white fill
    // and the alpha of 7 show that outside pixels are written and not left alone.
    Gfx_FillSlot(B, 0xFFFFFF);
    ASSERT_EQ(Fx_RotateZoom(GfxRect{0, 0, 5, 5}, B, A, dstAlpha.data(), srcAlpha.data(), 0, 1.0, 0, 4, 2, 2, 2), 1);
    EXPECT_EQ(TestPixel(B, 0, 2), 0u) << depth.name;
    EXPECT_EQ(dstAlpha[2 * 5 + 0], 0) << depth.name;
    EXPECT_EQ(TestPixel(B, 4, 2), TestPixel(A, 2, 2)) << depth.name;
    EXPECT_EQ(dstAlpha[2 * 5 + 4], 200) << depth.name;
    // Refused: zoom <= 0, empty rectangles, missing slots.
    for (double z : {0.0, -1.0}) EXPECT_EQ(Fx_RotateZoom(GfxRect{0, 0, 5, 5}, B, A, nullptr, nullptr, 0, z, 0, 2, 2, 2, 2), 0);
    // First no width, then a bottom above the top.
    EXPECT_EQ(Fx_RotateZoom(GfxRect{0, 0, 0, 5}, B, A, nullptr, nullptr, 0, 1, 0, 2, 2, 2, 2), 0);
    EXPECT_EQ(Fx_RotateZoom(GfxRect{0, 5, 5, 0}, B, A, nullptr, nullptr, 0, 1, 0, 2, 2, 2, 2), 0);
    EXPECT_EQ(Fx_RotateZoom(GfxRect{0, 0, 5, 5}, B, 999, nullptr, nullptr, 0, 1, 0, 2, 2, 2, 2), 0);
  }
}

// The software path at 16 and 24 bits against the fixed-point mapping in 1/1024, at zoom
// 0.5 and 2, without and with the filter (the mean of the samples half a pixel right,
// down and both, alpha included).
TEST(Rotate, SoftwarePathFollowsTheFixedPointMapping) {
  for (const GfxDepth& depth : {kAllDepths[1], kAllDepths[2], kAllDepths[3]}) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    // Source and destination differ in size, and neither is square, so a mix-up of strides or axes
    // shows.
    const int SW = 16, SH = 12, DW = 32, DH = 24;
    ASSERT_EQ(Gfx_CreateSurface(A, SW, SH), 1);
    ASSERT_EQ(Gfx_CreateSurface(B, DW, DH), 1);
    Unique(A, SW, SH);
    std::vector<u8> srcAlpha(SW * SH);
    // Alpha runs from 40 to 231 and fits a byte. It is never 0, the value for outside, nor 7, the
    // value the destination plane is filled with.
    for (int i = 0; i < SW * SH; ++i) srcAlpha[i] = (u8)(40 + i);
    // The rectangle starts away from the surface's corner because the destination centre counts
    // from the rectangle's corner: (10,9) is surface pixel (13,11), which shows source pixel
    // (8,6).
    const GfxRect rect{3, 2, 23, 20};
    const double dcx = 10, dcy = 9, scx = 8, scy = 6;
    for (double zoom : {0.5, 2.0}) {
      for (double angle : {30.0, -75.0}) {
        // The casts cut toward zero: at -75 degrees the sine gives -989.1 and S is -989. A rounded
        // or floored factor would shift some pixels and break the exact comparison.
        const i64 C = (i64)(std::cos(angle * M_PI / 180) * 1024), S = (i64)(std::sin(angle * M_PI / 180) * 1024);
        // The reciprocal of the zoom, as the mapping runs from destination to source: 2048 at zoom
        // 0.5, 512 at zoom 2.
        const i64 Z = (i64)(1024 / zoom);
        // The source pixel for a destination offset in 1/1024, or -1 outside the source.
        auto sample = [&](i64 dx, i64 dy, u32* pixel, int* alpha) {
          // Each product is cut to 1/1024 before the next step, so regrouping the terms would
          // change some results. At 30 degrees C is 886; one pixel to the right at zoom 0.5 gives
          // 886 * 2048 >> 10 = 1772, plus 8192 is 9964, and >> 10 gives column 9. The shifts round
          // down, so a position just left of the source becomes -1 and not column 0.
          const i64 sx = (((((C * dx) >> 10) - ((S * dy) >> 10)) * Z >> 10) + (i64)(scx * 1024)) >> 10;
          const i64 sy = (((((S * dx) >> 10) + ((C * dy) >> 10)) * Z >> 10) + (i64)(scy * 1024)) >> 10;
          if (sx < 0 || sy < 0 || sx >= SW || sy >= SH) {
            *pixel = 0;
            *alpha = 0;
            return;
          }
          *pixel = TestPixel(A, (int)sx, (int)sy);
          *alpha = srcAlpha[sy * SW + sx];
        };
        for (int filter = 0; filter < 2; ++filter) {
          SCOPED_TRACE(std::string(depth.name) + " zoom " + std::to_string(zoom) + " angle " + std::to_string(angle) +
                       " filter " + std::to_string(filter));
          Gfx_FillSlot(B, 0xFFFFFF);
          std::vector<u8> dstAlpha(DW * DH, 7);
          ASSERT_EQ(
              Fx_RotateZoom(rect, B, A, dstAlpha.data(), srcAlpha.data(), filter, zoom, angle, dcx, dcy, scx, scy), 1);
          for (int j = 0; j < DH; ++j)
            for (int i = 0; i < DW; ++i) {
              // Left and top belong to the rectangle, right and bottom do not. Everything else in
              // B must still be white.
              const bool inside = i >= rect.left && i < rect.right && j >= rect.top && j < rect.bottom;
              if (!inside) {
                ASSERT_EQ(TestPixel(B, i, j) & 0xFFFFFF, Gfx_PackRgb(255, 255, 255) & 0xFFFFFF) << i << "," << j;
                continue;
              }
              // The offset is counted from the rectangle's corner and then from the centre, in
              // 1/1024 of a destination pixel.
              const i64 dx = (i64)(i - rect.left) * 1024 - (i64)(dcx * 1024);
              const i64 dy = (i64)(j - rect.top) * 1024 - (i64)(dcy * 1024);
              u32 p[4];
              int a[4];
              sample(dx, dy, &p[0], &a[0]);
              const u32 got = TestPixel(B, i, j);
              const int gotAlpha = dstAlpha[j * DW + i];
              if (!filter) {
                // Without the filter there is one sample per pixel and nothing to round, so pixel
                // and alpha must match exactly.
                ASSERT_EQ(got, p[0]) << i << "," << j;
                ASSERT_EQ(gotAlpha, a[0]) << i << "," << j;
                continue;
              }
              // 512 is half a destination pixel. In the source that is a whole pixel's distance at
              // zoom 0.5 but a quarter at zoom 2, where the four samples often fall on the same
              // pixel.
              sample(dx + 512, dy, &p[1], &a[1]);
              sample(dx, dy + 512, &p[2], &a[2]);
              sample(dx + 512, dy + 512, &p[3], &a[3]);
              // Each channel of the mix lies between its samples, and four equal samples
              // give that sample.
              Rgb c[4];
              for (int k = 0; k < 4; ++k) c[k] = Native(p[k]);
              const Rgb g = Native(got);
              // Bounds are tested instead of an exact mean, which leaves the rounding of the mix
              // open. A sample outside the source counts as 0, so along the border the lower bound
              // drops to 0.
              auto between = [](int v, int w, int x, int y, int z) {
                return v >= std::min({w, x, y, z}) && v <= std::max({w, x, y, z});
              };
              ASSERT_TRUE(between(g.r, c[0].r, c[1].r, c[2].r, c[3].r)) << i << "," << j;
              ASSERT_TRUE(between(g.g, c[0].g, c[1].g, c[2].g, c[3].g)) << i << "," << j;
              ASSERT_TRUE(between(g.b, c[0].b, c[1].b, c[2].b, c[3].b)) << i << "," << j;
              ASSERT_TRUE(between(gotAlpha, a[0], a[1], a[2], a[3])) << i << "," << j;
              if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3] && a[0] == a[1] && a[0] == a[2] && a[0] == a[3]) {
                ASSERT_EQ(got, p[0]) << i << "," << j;
                ASSERT_EQ(gotAlpha, a[0]) << i << "," << j;
              }
            }
        }
      }
    }
  }
}

TEST(Filters, BlurReplicatesTheBorder) {
  // A 3 x 3 picture under the 5 x 5 box: the edges are replicated (the old smoothing
  // call's border), which OpenCV's default reflection would not give.
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(A, 3, 3), 1);
  int v[3][3];
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) v[y][x] = 25 * ((x * 4 + y * 7) % 10);  // multiples of 25: exact means
  // Reference for the 5 x 5 box at one pixel, with a choice of border. For pixel (0,0) replication
  // weights column and row 0 three times and gives 2125 / 25 = 85, while reflection gives 2750 /
  // 25 = 110.
  auto box = [&](int x, int y, bool replicate) {
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        // Reflection maps -1 to 1, -2 to 2, 3 to 1 and 4 to 0; replication sends them to 0 or 2.
        auto at = [&](int p) { return replicate ? std::clamp(p, 0, 2) : (p < 0 ? -p : (p > 2 ? 4 - p : p)); };
        sum += v[at(y + dy)][at(x + dx)];
      }
    return sum / 25;
  };
  bool differs = false;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) differs |= box(x, y, true) != box(x, y, false);
  // Makes sure the picture can tell the two borders apart at all; if they agreed everywhere, the
  // checks below would prove nothing about the border.
  ASSERT_TRUE(differs);
  // The blur overwrites both picture and alpha, so both are painted anew for each round.
  for (int withAlpha = 0; withAlpha < 2; ++withAlpha) {
    std::vector<u8> alpha(9);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        // Green is the complement of red. The means are whole numbers, so its expected value is
        // 250 minus the red one. Blue is red upside down.
        TestSetPixel(A, x, y, PackNative(v[y][x], 250 - v[y][x], v[2 - y][x]));
        // The alpha plane is red mirrored left to right, so a filter that took alpha from the
        // colour channel would fail.
        alpha[y * 3 + x] = (u8)v[y][2 - x];
      }
    ASSERT_EQ(Fx_Blur(A, withAlpha ? alpha.data() : nullptr, 1), 1);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        const Rgb p = Native(TestPixel(A, x, y));
        EXPECT_EQ(p.r, box(x, y, true)) << x << "," << y;
        EXPECT_EQ(p.g, 250 - box(x, y, true)) << x << "," << y;
        // The unused top byte of the 32-bit pixel must stay 0.
        EXPECT_EQ(TestPixel(A, x, y) >> 24, 0u);
        if (withAlpha) {
          // The coordinate is clamped first and mirrored afterwards, since the border replication
          // happens in the alpha plane's own coordinates.
          int sum = 0;
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) sum += v[std::clamp(y + dy, 0, 2)][2 - std::clamp(x + dx, 0, 2)];
          EXPECT_EQ(alpha[y * 3 + x], sum / 25) << x << "," << y;
        }
      }
    }
  }
}

TEST(Filters, SharpenAndSoftwarePassesWithAlpha) {
  // One bright pixel: centre (15 c) / 7 in software, c x 1.8888889 in OpenCV; neighbours
  // go negative and clamp to 0.
  struct {
    GfxDepth depth;
    int centre;
  } cases[] = {{kAllDepths[0], 170}, {kAllDepths[1], 192}};
  for (auto c : cases) {
    GfxTestDisplay d(c.depth, 64, 64);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(Gfx_CreateSurface(A, 3, 3), 1);
    // The software value is 90 * 15 / 7 = 192.8, cut to 192; the other path gives 90 * 1.8888889 =
    // 170. The same picture thus tells which path ran.
    TestSetPixel(A, 1, 1, PackNative(90, 90, 90));
    ASSERT_EQ(Fx_Sharpen(A, nullptr, 1), 1);
    EXPECT_EQ(Native(TestPixel(A, 1, 1)).g, c.centre) << c.depth.name;
    EXPECT_EQ(TestPixel(A, 0, 1), 0u);
    EXPECT_EQ(TestPixel(A, 2, 2), 0u);
  }
  // A software blur pass reads the alpha plane as it was before the pass: one bright alpha
  // byte spreads evenly to all nine pixels.
  GfxTestDisplay d(kAllDepths[2], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(A, 3, 3), 1);
  std::vector<u8> alpha(9, 0);
  // Every 3 x 3 window in this plane contains the centre once, so each mean is 90 / 9 = 10. Had
  // the pass read its own output, the second byte would already include the 10 written to the
  // first and come out larger.
  alpha[4] = 90;
  ASSERT_EQ(Fx_Blur(A, alpha.data(), 1), 1);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(alpha[k], 10) << k;
  // Too few rows for a 3 x 3 pass; strengths <= 0 change nothing; kinds outside the table.
  ASSERT_EQ(Gfx_CreateSurface(B, 8, 2), 1);
  EXPECT_EQ(Fx_Blur(B, nullptr, 1), 0);
  // One odd pixel keeps the picture from being flat; on a flat one a filter that did run could go
  // unnoticed.
  TestSetPixel(A, 0, 0, 0x1234);
  const auto before = TestSlotBytes(A);
  for (i32 n : {0, -3}) {
    EXPECT_EQ(Fx_Blur(A, nullptr, n), 1);
    EXPECT_EQ(Fx_Sharpen(A, nullptr, n), 1);
  }
  EXPECT_EQ(TestSlotBytes(A), before);
  EXPECT_EQ(Fx_ApplyFilter(2, A, nullptr, 1), 0);
  EXPECT_EQ(Fx_ApplyFilter(-1, A, nullptr, 1), 0);
  // A kind inside the table. This call does filter A, so it has to follow the comparison with the
  // saved bytes.
  EXPECT_EQ(Fx_ApplyFilter(1, A, nullptr, 1), 1);
  EXPECT_EQ(Fx_Blur(999, nullptr, 1), 0);
}

// Luma as the tones compute it (single precision, truncated).
int Luma(int r, int g, int b) { return (int)(0.3f * (float)r + 0.59f * (float)g + 0.11f * (float)b); }

TEST(Tones, TablesPerMode) {
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(A, 256, 1), 1);
  // False colour at the ramp edges, on grey pixels of the wanted luma.
  struct {
    // One channel moves by 4 per level within each quarter of 64 levels. At Y 63 green is 4 * 63 =
    // 252, at 127 blue has come down to 255 - 4 * 63 = 3, and at 191 red is 252; the next level
    // starts the following quarter at its full value.
    int y;
    Rgb want;
  } ramp[] = {{63, {0, 252, 255}}, {64, {0, 255, 255}}, {127, {0, 255, 3}},
              {128, {0, 255, 0}},  {191, {252, 255, 0}}, {192, {255, 255, 0}}};
  for (auto c : ramp) {
    // Searches for a colour whose luma truncates to exactly the wanted level. Blue varies on its
    // own because equal channels can land just below a level in single precision and be cut to the
    // one before.
    int grey = -1, blue = 0;
    for (int v = 0; v < 256 && grey < 0; ++v)
      for (int b = 0; b < 256 && grey < 0; ++b)
        if (Luma(v, v, b) == c.y) grey = v, blue = b;
    ASSERT_GE(grey, 0) << c.y;
    TestSetPixel(A, 0, 0, PackNative(grey, grey, blue));
    GfxRect r{0, 0, 1, 1};
    ASSERT_EQ(Fx_ColourTone(A, &r, 2), 1);
    const Rgb p = Eight(A, 0, 0);
    EXPECT_EQ(p.r, c.want.r) << "Y " << c.y;
    EXPECT_EQ(p.g, c.want.g) << "Y " << c.y;
    EXPECT_EQ(p.b, c.want.b) << "Y " << c.y;
  }
  // Grey and sepia of pure red (Y 76), green (150) and blue (28); other modes are grey.
  struct {
    u32 colourref;
    // Mode 0 is grey, 1 sepia and 2 the false colours above. The sepia values fit luma scaled to
    // 240, 200 and 145: for 76 that is 71.5, 59.6 and 43.1, cut to 71, 59 and 43.
    int mode;
    Rgb want;
  } cases[] = {
      {0x0000FF, 0, {76, 76, 76}},   {0x00FF00, 0, {150, 150, 150}}, {0xFF0000, 0, {28, 28, 28}},
      {0x0000FF, 1, {71, 59, 43}},   {0x00FF00, 1, {141, 117, 85}},  {0x0000FF, 5, {76, 76, 76}},
      {0xFFFFFF, 1, {240, 200, 145}},
  };
  for (auto c : cases) {
    Gfx_FillSlot(A, c.colourref);
    GfxRect r{0, 0, 256, 1};
    ASSERT_EQ(Fx_ColourTone(A, &r, c.mode), 1);
    const Rgb p = Eight(A, 100, 0);
    EXPECT_EQ(p.r, c.want.r) << std::hex << c.colourref << " mode " << c.mode;
    EXPECT_EQ(p.g, c.want.g) << std::hex << c.colourref << " mode " << c.mode;
    EXPECT_EQ(p.b, c.want.b) << std::hex << c.colourref << " mode " << c.mode;
  }
  // At 16 bits the channels are widened by their loss first and narrowed again.
  GfxTestDisplay d16(kAllDepths[2], 64, 64);
  // The surface is created again so that it has the new display's 16-bit format.
  ASSERT_EQ(Gfx_CreateSurface(A, 2, 1), 1);
  Gfx_FillSlot(A, 0x0000FF);  // red 31 -> 248 -> Y 74
  GfxRect r{0, 0, 2, 1};
  ASSERT_EQ(Fx_ColourTone(A, &r, 0), 1);
  // Grey 74 is stored as 9, 18 and 9, green keeping one bit more than red and blue.
  EXPECT_EQ(TestPixel(A, 1, 0), PackNative(74 >> 3, 74 >> 2, 74 >> 3));
}

TEST(Tones, RectanglesClampToTheSlotAndEmptyOnesAreRefused) {
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(A, 1400, 3), 1);
  Gfx_FillSlot(A, 0x0000FF);
  // The rectangle hangs over the left, top and right edges. The function writes the clamped one
  // back, which is why it takes a pointer.
  GfxRect r{-10, -1, 5000, 2};
  ASSERT_EQ(Fx_ColourTone(A, &r, 0), 1);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1400);
  EXPECT_EQ(r.bottom, 2);
  EXPECT_EQ(Eight(A, 1399, 1).g, 76);  // beyond x 1280 too
  EXPECT_EQ(Eight(A, 1399, 2).r, 255);
  GfxRect inv{1300, 0, 1400, 3};
  ASSERT_EQ(Fx_InvertRect(&inv, A), 1);
  // Row 2 was below the toned area and still pure red, 0x00FF0000. The inversion flips all 32
  // bits, the unused top byte included.
  EXPECT_EQ(TestPixel(A, 1399, 2), 0xFF00FFFFu);
  // No width, bottom above top, wholly to the right of the slot, and wholly above it. The last two
  // have an area of their own and become empty through the clamping.
  GfxRect empty[] = {{5, 0, 5, 2}, {5, 2, 9, 1}, {2000, 0, 2100, 2}, {0, -5, 10, -1}};
  for (GfxRect e : empty) {
    // Separate copies, because the first call may change its rectangle and the second must see the
    // original.
    GfxRect a = e, b = e;
    EXPECT_EQ(Fx_ColourTone(A, &a, 0), 0);
    EXPECT_EQ(Fx_InvertRect(&b, A), 0);
  }
  GfxRect any{0, 0, 4, 4};
  EXPECT_EQ(Fx_ColourTone(999, &any, 0), 0);
  EXPECT_EQ(Fx_InvertRect(&any, 999), 0);
}

TEST(Invert, TwiceIsIdentityAtEveryDepth) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 64, 64);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(Gfx_CreateSurface(A, 7, 3), 1);
    Unique(A, 7, 3);
    const auto before = TestSlotBytes(A);
    GfxRect r{0, 0, 7, 3};
    ASSERT_EQ(Fx_InvertRect(&r, A), 1);
    const auto once = TestSlotBytes(A);
    // Every byte is the complement, so the bits outside the colour channels are flipped as well.
    for (size_t k = 0; k < once.size(); ++k) ASSERT_EQ(once[k], (u8)~before[k]) << depth.name;
    ASSERT_EQ(Fx_InvertRect(&r, A), 1);
    EXPECT_EQ(TestSlotBytes(A), before) << depth.name;
  }
}

// Colours here are 0xRRGGBB with red on top, unlike the colour references of Gfx_FillSlot. The
// first argument is the top colour, the last the bottom one.
TEST(Gradient, StepsPerRow) {
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(A, 4, 510), 1);
  ASSERT_EQ(Fx_GradientFill(0x000000, GfxRect{0, 0, 4, 510}, A, 0x0000FF), 1);
  for (int y = 0; y < 510; ++y) ASSERT_EQ(TestPixel(A, 3, y), (u32)(y / 2)) << y;  // one level every second row
  // The difference is spread over the number of rows, so the last row stops one step short of the
  // second colour: 200 - 79 * 200 / 80 = 2.5, seen as 2. A wrap past 0 would show up as a large
  // red value here.
  ASSERT_EQ(Fx_GradientFill(0xC80000, GfxRect{0, 0, 4, 80}, A, 0x000000), 1);
  EXPECT_EQ(Eight(A, 0, 0).r, 200);
  EXPECT_EQ(Eight(A, 0, 79).r, 2);  // near 0, no wrap
  // Rows outside the slot are skipped, the others keep the colours of the whole ramp.
  ASSERT_EQ(Gfx_CreateSurface(B, 2, 10), 1);
  // 30 rows for 30 levels, so each row adds one. Slot row y is row y + 10 of the ramp; a ramp
  // restarted at the slot's edge would give y instead.
  ASSERT_EQ(Fx_GradientFill(0x000000, GfxRect{-1, -10, 3, 20}, B, 0x00001E), 1);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(Eight(B, 1, y).b, y + 10) << y;
  // Refused: no rows or no columns, or no slot.
  EXPECT_EQ(Fx_GradientFill(0, GfxRect{0, 5, 4, 5}, A, 0xFF), 0);
  EXPECT_EQ(Fx_GradientFill(0, GfxRect{0, 5, 4, 2}, A, 0xFF), 0);
  EXPECT_EQ(Fx_GradientFill(0, GfxRect{4, 0, 0, 5}, A, 0xFF), 0);
  EXPECT_EQ(Fx_GradientFill(0, GfxRect{0, 0, 4, 5}, 999, 0xFF), 0);
}

TEST(TranslucentBox, LevelsMapBy17AndTheTemporaryIsReleased) {
  GfxTestDisplay d(kAllDepths[0], 64, 64);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(A, 10, 10), 1);
  // The level for opacity comes before the slot, the three colour levels after it. Level 15
  // becomes 15 * 17 = 255.
  ASSERT_EQ(Fx_TranslucentBox(GfxRect{2, 2, 6, 6}, 15, A, 15, 0, 0), 1);
  EXPECT_EQ(TestPixel(A, 2, 2), 0xFE0000u);  // pure red at alpha 255 over black: 254
  EXPECT_EQ(TestPixel(A, 5, 5), 0xFE0000u);
  EXPECT_EQ(TestPixel(A, 6, 5), 0u);
  // The box is drawn by way of a temporary slot. Both the surface and its bookkeeping must be
  // cleared, or the slot would still count as used after the call.
  EXPECT_EQ(Gfx_SlotSurface(SLOT_TEMP_BOX), nullptr);
  EXPECT_EQ(g_SurfaceSlotInfo[SLOT_TEMP_BOX].used, 0u);
  EXPECT_EQ(g_SurfaceSlotInfo[SLOT_TEMP_BOX].width, 0u);
  // Levels past 15 are taken as 15; a box hanging off the slot draws its visible part.
  Gfx_FillSlot(A, 0);
  // Opacity 40 and red 99 are cut to 15, and green -4 is raised to 0, which leaves red and blue at
  // 254.
  ASSERT_EQ(Fx_TranslucentBox(GfxRect{-5, 8, 100, 100}, 40, A, 99, -4, 15), 1);
  EXPECT_EQ(TestPixel(A, 0, 9), 0xFE00FEu);
  EXPECT_EQ(TestPixel(A, 9, 7), 0u);
  EXPECT_EQ(Fx_TranslucentBox(GfxRect{2, 2, 2, 6}, 15, A, 15, 0, 0), 0);
  EXPECT_EQ(Fx_TranslucentBox(GfxRect{2, 6, 4, 2}, 15, A, 15, 0, 0), 0);
}

TEST(Thumbnail, SizeAndPlaneOrder) {
  for (const GfxDepth& depth : {kAllDepths[0], kAllDepths[2]}) {
    GfxTestDisplay d(depth);
    ASSERT_TRUE(d.ok());
    // A marker that is not null, to show that a refused call sets the pointer to null and does not
    // leave the caller's old value to be freed.
    u8* buf = (u8*)1;
    EXPECT_EQ(Fx_MakeThumbnail(&buf, 0), 0);  // no screen yet
    EXPECT_EQ(buf, nullptr);
    ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720), 1);
    // Top half (10, 20, 30), bottom half (200, 100, 50).
    Gfx_FillSlot(SLOT_SCREEN, 0x1E140A);
    Gfx_FillRectPixel(Gfx_SlotSurface(SLOT_SCREEN), GfxRect{0, 360, 1280, 720}, Gfx_PackRgb(200, 100, 50));
    i32 tw, th;
    // The height is 720 * 168 / 1280 = 94.5, cut to 94.
    ASSERT_TRUE(Fx_ThumbnailSize(1280, 720, &tw, &th));
    EXPECT_EQ(tw, 168);
    EXPECT_EQ(th, 94);
    for (u32 filt = 0; filt < 2; ++filt) {
      ASSERT_EQ(Fx_MakeThumbnail(&buf, filt), 1);
      ASSERT_NE(buf, nullptr);
      const size_t plane = 168 * 94;
      u8 r, g, b, r2, g2, b2;
      // The expected channels are packed and unpacked like the screen's pixels, so the bits lost
      // at 16 bits are lost here too.
      u32 top = Gfx_PackRgb(10, 20, 30), bottom = Gfx_PackRgb(200, 100, 50);
      Gfx_UnpackPixel(depth.bpp, &top, &r, &g, &b);
      Gfx_UnpackPixel(depth.bpp, &bottom, &r2, &g2, &b2);
      // The planes follow each other as blue, green, red. The first byte comes from the upper half
      // of the screen, so the rows run from top to bottom.
      EXPECT_EQ(buf[0], b) << depth.name;
      EXPECT_EQ(buf[plane], g) << depth.name;
      EXPECT_EQ(buf[2 * plane], r) << depth.name;
      // The last byte of a plane is the bottom right pixel, which lies in the lower half.
      const size_t last = plane - 1;
      EXPECT_EQ(buf[last], b2) << depth.name;
      EXPECT_EQ(buf[plane + last], g2) << depth.name;
      EXPECT_EQ(buf[2 * plane + last], r2) << depth.name;
      // The caller owns the buffer and frees it before the next round asks for a new one.
      std::free(buf);
    }
  }
}

}  // namespace
