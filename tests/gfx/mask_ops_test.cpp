// Mask save, scale, ramp, restore and the glyph outline.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/mask_ops.h"

namespace {

std::vector<u8> Pattern(size_t n) {
  std::vector<u8> m(n);
  for (size_t i = 0; i < n; ++i) m[i] = (u8)(i * 37 + 11);
  return m;
}

TEST(MaskScale, LevelsAndExactRestore) {
  const u32 pitch = 48;
  struct {
    i32 level;
    int (*want)(int b);
  } cases[] = {
      {256, [](int b) { return b; }},
      {128, [](int b) { return b / 2; }},
      {0, [](int) { return 0; }},
      {300, [](int b) { return b; }},  // taken as 256
      {-5, [](int) { return 0; }},     // taken as 0
  };
  // A narrow rectangle, and one whose rows run over several 16-byte steps and a tail.
  const GfxRect rects[] = {{3, 2, 11, 7}, {1, 0, 42, 10}};
  for (auto c : cases)
    for (const GfxRect& r : rects) {
      std::vector<u8> m = Pattern(pitch * 10);
      const std::vector<u8> orig = m;
      MaskSaveRecord rec{};
      ASSERT_EQ(Blt_SaveAndScaleMask(r, &rec, c.level, m.data(), pitch), &rec);
      ASSERT_NE(rec.saved, nullptr);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < (int)pitch; ++x) {
          const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
          ASSERT_EQ(m[y * pitch + x], in ? c.want(orig[y * pitch + x]) : orig[y * pitch + x])
              << c.level << " at " << x << "," << y;
        }
      Blt_RestoreMask(&rec);
      EXPECT_EQ(m, orig);
      EXPECT_EQ(rec.saved, nullptr);
      Blt_RestoreMask(&rec);  // a second restore does nothing
    }
  // Every byte at odd levels follows (byte * level) >> 8.
  std::vector<u8> all(256);
  for (int b = 0; b < 256; ++b) all[b] = (u8)b;
  for (i32 level : {1, 77, 255}) {
    std::vector<u8> m = all;
    MaskSaveRecord rec{};
    Blt_SaveAndScaleMask(GfxRect{0, 0, 256, 1}, &rec, level, m.data(), 256);
    for (int b = 0; b < 256; ++b) ASSERT_EQ(m[b], (b * level) >> 8) << level << " " << b;
    Blt_RestoreMask(&rec);
  }
}

TEST(MaskScale, UnusableRectanglesSaveAndScaleNothing) {
  const u32 pitch = 16;
  std::vector<u8> m = Pattern(pitch * 8);
  const std::vector<u8> orig = m;
  const GfxRect bad[] = {{4, 2, 4, 6}, {6, 2, 4, 6}, {4, 6, 8, 2}, {-1, 0, 4, 4}, {0, -2, 4, 4}, {10, 0, 17, 4}};
  for (const GfxRect& r : bad) {
    MaskSaveRecord rec{};
    rec.saved = (u8*)&rec;  // a save clears what was there
    Blt_SaveAndScaleMask(r, &rec, 0, m.data(), pitch);
    EXPECT_EQ(rec.saved, nullptr);
    Blt_SaveAndRampMask(r, &rec, 0, m.data(), pitch, 0, 256);
    EXPECT_EQ(rec.saved, nullptr);
    Blt_RestoreMask(&rec);
  }
  MaskSaveRecord rec{};
  Blt_SaveAndScaleMask(GfxRect{0, 0, 4, 4}, &rec, 0, nullptr, pitch);
  EXPECT_EQ(rec.saved, nullptr);
  EXPECT_EQ(m, orig);
}

TEST(MaskRamp, StepsDirectionsAndLimits) {
  struct {
    i32 a, b, dir, width;
    std::vector<int> levels;  // per column
  } cases[] = {
      {0, 256, 0, 16, {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240}},
      {0, 256, 1, 16, {240, 224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16, 0}},
      {200, 100, 0, 4, {100, 125, 150, 175}},  // swapped into lo 100, hi 200
      {0, 256, 0, 300, std::vector<int>(300, 0)},  // step 0: everything at lo
      {256, 256, 0, 3, {255, 255, 255}},        // ramp levels above 255 are used as 255
      {256, 256, 7, 3, {256, 256, 256}},        // other directions: lo, not capped
      {40, 90, 5, 3, {40, 40, 40}},
  };
  for (auto& c : cases) {
    const u32 pitch = 320;
    std::vector<u8> m(pitch * 3, 200);
    MaskSaveRecord rec{};
    Blt_SaveAndRampMask(GfxRect{10, 1, 10 + c.width, 2}, &rec, c.a, m.data(), pitch, c.dir, c.b);
    ASSERT_NE(rec.saved, nullptr);
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(m[pitch + 10 + x], (200 * c.levels[x]) >> 8) << "a " << c.a << " dir " << c.dir << " x " << x;
    }
    EXPECT_EQ(m[9 + pitch], 200);
    EXPECT_EQ(m[10], 200);
    Blt_RestoreMask(&rec);
    EXPECT_EQ(m, std::vector<u8>(pitch * 3, 200));
  }
}

TEST(MaskOutline, DilationOfGlyphPixels) {
  const i32 stride = 8, height = 5;
  struct {
    i32 offset;
    int gx, gy;  // glyph pixel set in a 3 x 2 glyph
    u8 level;
    std::vector<int> filled;  // destination indices that become the level x 4 (capped)
  } cases[] = {
      {2 * 8 + 3, 0, 0, 64, {8 + 2, 8 + 3, 8 + 4, 16 + 2, 16 + 3, 16 + 4, 24 + 2, 24 + 3, 24 + 4}},
      {2 * 8 + 3, 0, 0, 10, {8 + 2, 8 + 3, 8 + 4, 16 + 2, 16 + 3, 16 + 4, 24 + 2, 24 + 3, 24 + 4}},
      {2 * 8 + 0, 0, 0, 64, {8, 9, 16, 17, 24, 25}},          // left edge: nothing in the previous row's end
      {1 * 8 + 5, 2, 0, 64, {0 + 6, 0 + 7, 8 + 6, 8 + 7, 16 + 6, 16 + 7}},  // right edge
      {4 * 8 + 2, 0, 0, 64, {24 + 1, 24 + 2, 24 + 3, 32 + 1, 32 + 2, 32 + 3}},  // bottom row
      {4 * 8 + 2, 0, 1, 64, {32 + 1, 32 + 2, 32 + 3}},        // glyph row below the buffer
  };
  for (auto& c : cases) {
    std::vector<u8> dst(stride * height, 0);
    std::vector<u8> glyph(4 * 2, 0);  // rows padded to 4 bytes
    glyph[c.gy * 4 + c.gx] = c.level;
    ASSERT_EQ(Blt_DilateGlyphMask(stride, dst.data(), glyph.data(), c.offset, height, 3, 2), 1);
    const int e = std::min(4 * c.level, 255);
    std::vector<u8> want(stride * height, 0);
    for (int i : c.filled) want[i] = (u8)e;
    EXPECT_EQ(dst, want) << "offset " << c.offset << " level " << (int)c.level;
  }
  // Existing higher values stay; a glyph of no rows is fine.
  std::vector<u8> dst(stride * height, 250);
  std::vector<u8> glyph(4 * 2, 0);
  glyph[1] = 20;  // e = 80
  ASSERT_EQ(Blt_DilateGlyphMask(stride, dst.data(), glyph.data(), 8 + 1, height, 3, 2), 1);
  EXPECT_EQ(dst, std::vector<u8>(stride * height, 250));
  EXPECT_EQ(Blt_DilateGlyphMask(stride, dst.data(), glyph.data(), 0, height, 3, 0), 1);
}

}  // namespace
