// The SSE2 kernels against the scalar reference, byte for byte, on random pictures.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"

namespace {

// Runs Blt_Blend twice on the same random input, once with g_CpuHasMmx at 0 and once at 1, and
// requires the destination memory to come out identical. The pictures live in numbered surface
// slots, which the helpers fill, snapshot and restore so that both runs start from the same bytes.
// The two paths are compared only with each other, not with a stated expected picture.
constexpr int S1 = 200, S2 = 201, DST = 202;

// Whole surface memory, padding included, so that a kernel writing past its row shows.
std::vector<u8> Memory(int slot) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  return std::vector<u8>(s->pixels, s->pixels + (size_t)s->pitch * s->height);
}
// Copies m.size() bytes unchecked, so m must be a snapshot of a surface with the same pitch and
// height.
void SetMemory(int slot, const std::vector<u8>& m) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  std::copy(m.begin(), m.end(), s->pixels);
}

// Random pixels with every bit set at random (stray bits above the colour included), a
// good share of them equal to the key; masks built from runs of 0, of 255 and of noise.
void Randomise(std::mt19937& rng, int slot, u32 key, int keyShare) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  const int bytes = Gfx_BytesPerPixel(s->bpp);
  for (int y = 0; y < s->height; ++y) {
    for (int x = 0; x < s->width; ++x) {
      u32 v = rng();
      // keyShare is a percentage: 0 forces no key pixels, 30 forces about three in ten. Half of
      // the forced ones also keep random non-colour bits.
      if ((int)(rng() % 100) < keyShare) v = key | (rng() % 2 ? ~Gfx_ColourBits() & v : 0);
      Gfx_StorePixel(s->bpp, s->pixels + (size_t)y * s->pitch + (size_t)x * bytes, v);
    }
  }
}

std::vector<u8> RunMask(std::mt19937& rng, size_t n) {
  std::vector<u8> m;
  while (m.size() < n) {
    const int kind = rng() % 4;
    const size_t run = 1 + rng() % 23;
    for (size_t k = 0; k < run && m.size() < n; ++k) {
      // The last kind yields bytes 1 and 2, the smallest non-zero mask values.
      m.push_back(kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? (u8)rng() : (u8)(1 + rng() % 2));
    }
  }
  return m;
}

TEST(BlendSimd, MatchesScalarAtEveryDepthModeWidthOffsetAndPitch) {
  std::mt19937 rng(12345);
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 200, 200);
    ASSERT_TRUE(d.ok());
    for (int pad : {0, 1, 3, 6}) {
      // Each side is at least as large as the biggest rectangle drawn below (36 by 5), so the
      // position ranges never become empty and no trial needs clipping.
      const int W1 = 37 + rng() % 40, H1 = 5 + rng() % 6;
      const int W2 = 37 + rng() % 40, H2 = 5 + rng() % 6;
      const int W = 37 + rng() % 40, H = 5 + rng() % 6;
      ASSERT_EQ(TestCreatePaddedSurface(S1, W1, H1, pad), 1);
      ASSERT_EQ(TestCreatePaddedSurface(S2, W2, H2, pad), 1);
      ASSERT_EQ(TestCreatePaddedSurface(DST, W, H, pad), 1);
      const u32 key = rng() & Gfx_ColourBits();
      // The stored key gets random non-colour bits too, so a match has to ignore them on both
      // sides of the comparison.
      Gfx_SlotSurface(S2)->colorKey = key | (rng() & ~Gfx_ColourBits());
      Randomise(rng, S1, key, 0);
      Randomise(rng, S2, key, 30);
      const std::vector<u8> mask = RunMask(rng, (size_t)W2 * H2);
      for (int trial = 0; trial < 40; ++trial) {
        const int w = 1 + rng() % 36, h = 1 + rng() % 5;  // odd widths and all tails
        const GfxPoint p1{(i32)(rng() % (W1 - w + 1)), (i32)(rng() % (H1 - h + 1))};
        const GfxPoint p2{(i32)(rng() % (W2 - w + 1)), (i32)(rng() % (H2 - h + 1))};
        const GfxPoint pd{(i32)(rng() % (W - w + 1)), (i32)(rng() % (H - h + 1))};
        const i32 alpha = (i32)(rng() % 300);
        Randomise(rng, DST, key, 0);
        const std::vector<u8> start = Memory(DST);
        for (u32 mode = 0; mode < 8; ++mode) {
          std::vector<u8> result[2];
          for (u32 simd = 0; simd < 2; ++simd) {
            g_CpuHasMmx = simd;
            SetMemory(DST, start);
            ASSERT_EQ(Blt_Blend(GfxSize{w, h}, p2, DST, S1, S2, pd, p1, alpha, mask.data(), mode), 1);
            result[simd] = Memory(DST);
          }
          ASSERT_EQ(result[0], result[1]) << depth.name << " pad " << pad << " mode " << mode << " w " << w;
        }
        // In place (dst = src1) too.
        for (u32 mode = 0; mode < 8; ++mode) {
          std::vector<u8> result[2];
          // Here the blend overwrites its own source, so S1 is restored before each run and once
          // more afterwards for the following modes and trials.
          const std::vector<u8> s1 = Memory(S1);
          for (u32 simd = 0; simd < 2; ++simd) {
            g_CpuHasMmx = simd;
            SetMemory(S1, s1);
            ASSERT_EQ(Blt_Blend(GfxSize{w, h}, p2, S1, S1, S2, p1, p1, alpha, mask.data(), mode), 1);
            result[simd] = Memory(S1);
          }
          SetMemory(S1, s1);
          ASSERT_EQ(result[0], result[1]) << depth.name << " in place, mode " << mode;
        }
      }
    }
  }
}

}  // namespace
