// The work-saving OpenCV routes of rotation and stretch against the plain route: every
// pixel byte (padding and fourth byte included) and every alpha byte must come out the
// same, for rectangles on, inside and partly off the destination, with and without alpha
// planes. Two source pictures take turns so that the kept work pictures always hold the
// other picture's pixels: a read of a part the fast route did not copy shows as a
// difference.
#include "gfx/effects_cv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/effects.h"
#include "gfx/gfx_test_display.h"
#include "gfx/row_split.h"
#include "gfx/surface.h"

namespace {

constexpr int SRC_A = 400, SRC_B = 401, FAST = 402, PLAIN = 403;
// Large enough that the copies are split over threads.
constexpr int SW = 270, SH = 250, DW = 300, DH = 280;
// Rows longer than the pixels: the wrapped pictures' step is not 4 x width.
constexpr i32 kPad = 12;

struct Planes {
  std::vector<u8> srcA, srcB, fast, plain;
};

void Noise(int slot, std::mt19937& rng, bool topByte) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      u32 p = rng();
      if (!topByte) p &= 0xFFFFFF;
      std::memcpy(s->pixels + (size_t)y * s->pitch + (size_t)x * 4, &p, 4);
    }
}

std::vector<u8> NoisePlane(size_t n, std::mt19937& rng) {
  std::vector<u8> v(n);
  for (u8& b : v) b = (u8)rng();
  return v;
}

// Both destinations the same busy starting picture and plane, so untouched bytes count.
void ResetDestinations(Planes& p, std::mt19937& rng) {
  Noise(FAST, rng, true);
  GfxSurface* f = Gfx_SlotSurface(FAST);
  GfxSurface* q = Gfx_SlotSurface(PLAIN);
  std::memcpy(q->pixels, f->pixels, (size_t)f->pitch * f->height);
  p.fast = NoisePlane((size_t)DW * DH, rng);
  p.plain = p.fast;
}

::testing::AssertionResult Same(const Planes& p) {
  const GfxSurface* f = Gfx_SlotSurface(FAST);
  const GfxSurface* q = Gfx_SlotSurface(PLAIN);
  for (int y = 0; y < DH; ++y) {
    const u8* a = f->pixels + (size_t)y * f->pitch;
    const u8* b = q->pixels + (size_t)y * q->pitch;
    for (int i = 0; i < f->pitch; ++i)
      if (a[i] != b[i])
        return ::testing::AssertionFailure() << "pixel byte " << i % 4 << " of (" << i / 4 << ", " << y
                                             << "): " << (int)a[i] << " against " << (int)b[i];
  }
  for (size_t i = 0; i < p.fast.size(); ++i)
    if (p.fast[i] != p.plain[i])
      return ::testing::AssertionFailure()
             << "alpha of (" << i % DW << ", " << i / DW << "): " << (int)p.fast[i] << " against " << (int)p.plain[i];
  return ::testing::AssertionSuccess();
}

class FastRouteMatchesPlain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ok());
    for (int s : {SRC_A, SRC_B}) ASSERT_EQ(TestCreatePaddedSurface(s, SW, SH, kPad), 1);
    for (int s : {FAST, PLAIN}) ASSERT_EQ(TestCreatePaddedSurface(s, DW, DH, kPad), 1);
    // The sources' fourth byte is junk: it must not reach the destination either way.
    Noise(SRC_A, rng_, true);
    Noise(SRC_B, rng_, true);
    planes_.srcA = NoisePlane((size_t)SW * SH, rng_);
    planes_.srcB = NoisePlane((size_t)SW * SH, rng_);
  }

  std::mt19937 rng_{20240607};
  GfxTestDisplay display_{kAllDepths[0], 64, 64};
  Planes planes_;
};

// Rectangles: the whole surface, inside it, off the top left, off the bottom right, and
// larger than the surface on every side.
const GfxRect kRects[] = {
    {0, 0, DW, DH}, {31, 17, 211, 190}, {-60, -45, 150, 120}, {140, 130, 390, 345}, {-25, -30, DW + 40, DH + 35}};

struct AlphaMode {
  bool src, dst;
};
const AlphaMode kAlphaModes[] = {{true, true}, {true, false}, {false, true}, {false, false}};

// The cubic warp (zooms of 1 and more) has a kernel of its own in SSE2 and one in AVX2;
// each runs the table below, and AVX2 only where the processor has it.
std::vector<u32> CubicKernels() {
  std::vector<u32> k{0};
  if (g_CpuHasAvx2) k.push_back(1);
  return k;
}

TEST_F(FastRouteMatchesPlain, RotateZoom) {
  for (const u32 avx2 : CubicKernels()) {
    g_CpuHasAvx2 = avx2;
    SCOPED_TRACE(avx2 ? "AVX2" : "SSE2");
  struct Turn {
    double zoom, angle;
  };
  // Area and cubic sampling, turns that hit whole pixels and ones that do not; 1e-4 is so
  // steep a map that the fast route falls back to copying the whole source.
  const Turn turns[] = {{1.0, 0},   {1.3, 12},     {1.0, 90},  {2.5, -33.3}, {0.6, 171},
                        {0.93, 45}, {1.7, 359.99}, {0.05, 20}, {1e-4, 7},    {37.0, -101}};
  int run = 0;
  for (const Turn& t : turns)
    for (const GfxRect& r : kRects)
      for (const AlphaMode& m : kAlphaModes) {
        ++run;
        const bool second = run & 1;
        const int src = second ? SRC_B : SRC_A;
        const u8* srcAlpha = m.src ? (second ? planes_.srcB : planes_.srcA).data() : nullptr;
        // Centres: the picture's middle at the rectangle's middle, or off to one side.
        const double dcx = (r.right - r.left) / 2.0 + (run % 3) * 17.25, dcy = (r.bottom - r.top) / 2.0 - (run % 5);
        const double scx = SW / 2.0 - (run % 4) * 21.5, scy = SH / 2.0 + (run % 7);
        ResetDestinations(planes_, rng_);
        ASSERT_EQ(FxCv_RotateZoom(r, Gfx_SlotSurface(FAST), Gfx_SlotSurface(src), m.dst ? planes_.fast.data() : nullptr,
                                  srcAlpha, t.zoom, t.angle, dcx, dcy, scx, scy),
                  1);
        ASSERT_EQ(
            FxCv_RotateZoomPlain(r, Gfx_SlotSurface(PLAIN), Gfx_SlotSurface(src),
                                 m.dst ? planes_.plain.data() : nullptr, srcAlpha, t.zoom, t.angle, dcx, dcy, scx, scy),
            1);
        ASSERT_TRUE(Same(planes_)) << "zoom " << t.zoom << " angle " << t.angle << " rect " << r.left << "," << r.top
                                   << "," << r.right << "," << r.bottom << " alpha " << m.src << m.dst;
      }
  }
}

// The cubic kernel's edge cases: a zoom a hair above 1 with a tiny turn (a zoom group's
// first frames), half-pixel and whole-pixel shifts, steep zooms that hold one source
// pixel over many, and sources too small for any 4 x 4 block to fit inside (every pixel
// then takes the edge path), each with and without alpha planes.
TEST_F(FastRouteMatchesPlain, RotateZoomCubicEdges) {
  struct Case {
    int sw, sh;
    double zoom, angle, dx, dy;
  };
  const Case cases[] = {{SW, SH, 1.0000001, 1e-6, 0, 0}, {SW, SH, 1.0, 0, 0.5, -0.5},     {SW, SH, 1.0, 0, 7, 3},
                        {SW, SH, 1.0, 180, 0, 0},        {SW, SH, 1.0, -90, 0.25, 0.75}, {SW, SH, 8.0, 3, -40, 20},
                        {SW, SH, 250.0, 45, 0, 0},       {3, 3, 1.5, 10, 0, 0},          {1, 5, 20.0, 0, 0, 0},
                        {4, 4, 1.0, 0, 0, 0},            {5, 2, 3.3, 77, 1, 1}};
  for (const u32 avx2 : CubicKernels()) {
    g_CpuHasAvx2 = avx2;
    SCOPED_TRACE(avx2 ? "AVX2" : "SSE2");
    for (const Case& c : cases) {
      ASSERT_EQ(TestCreatePaddedSurface(SRC_A, c.sw, c.sh, kPad), 1);
      Noise(SRC_A, rng_, true);
      const std::vector<u8> alpha = NoisePlane((size_t)c.sw * c.sh, rng_);
      for (const GfxRect& r : kRects)
        for (const AlphaMode& m : kAlphaModes) {
          const double dcx = (r.right - r.left) / 2.0 + c.dx, dcy = (r.bottom - r.top) / 2.0 + c.dy;
          const double scx = c.sw / 2.0, scy = c.sh / 2.0;
          const u8* srcAlpha = m.src ? alpha.data() : nullptr;
          ResetDestinations(planes_, rng_);
          ASSERT_EQ(FxCv_RotateZoom(r, Gfx_SlotSurface(FAST), Gfx_SlotSurface(SRC_A),
                                    m.dst ? planes_.fast.data() : nullptr, srcAlpha, c.zoom, c.angle, dcx, dcy, scx, scy),
                    1);
          ASSERT_EQ(FxCv_RotateZoomPlain(r, Gfx_SlotSurface(PLAIN), Gfx_SlotSurface(SRC_A),
                                         m.dst ? planes_.plain.data() : nullptr, srcAlpha, c.zoom, c.angle, dcx, dcy,
                                         scx, scy),
                    1);
          ASSERT_TRUE(Same(planes_)) << "source " << c.sw << "x" << c.sh << " zoom " << c.zoom << " angle " << c.angle
                                     << " rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom
                                     << " alpha " << m.src << m.dst;
        }
    }
  }
}

TEST_F(FastRouteMatchesPlain, Stretch) {
  // Source rectangles inside the source and reaching past its edges (the reads repeat the
  // edge pixels); sizes that enlarge, shrink, and do each in one direction.
  const GfxRect sources[] = {{0, 0, SW, SH}, {20, 33, 120, 101}, {-15, -9, 60, 70}, {200, 190, SW + 30, SH + 12}};
  const GfxSize sizes[] = {{DW, DH}, {41, 37}, {250, 60}, {3, 200}};
  const GfxPoint places[] = {{0, 0}, {20, 11}, {-17, -23}, {DW - 30, DH - 25}};
  int run = 0;
  for (const GfxRect& sr : sources)
    for (const GfxSize& size : sizes)
      for (const GfxPoint& at : places)
        for (const AlphaMode& m : kAlphaModes) {
          ++run;
          const bool second = run & 1;
          const int src = second ? SRC_B : SRC_A;
          const u8* srcAlpha = m.src ? (second ? planes_.srcB : planes_.srcA).data() : nullptr;
          const GfxRect dr{at.x, at.y, at.x + size.w, at.y + size.h};
          ResetDestinations(planes_, rng_);
          ASSERT_EQ(FxCv_Stretch(sr, Gfx_SlotSurface(FAST), Gfx_SlotSurface(src), dr,
                                 m.dst ? planes_.fast.data() : nullptr, srcAlpha),
                    1);
          ASSERT_EQ(FxCv_StretchPlain(sr, Gfx_SlotSurface(PLAIN), Gfx_SlotSurface(src), dr,
                                      m.dst ? planes_.plain.data() : nullptr, srcAlpha),
                    1);
          ASSERT_TRUE(Same(planes_)) << "source " << sr.left << "," << sr.top << "," << sr.right << "," << sr.bottom
                                     << " to " << dr.left << "," << dr.top << "," << dr.right << "," << dr.bottom
                                     << " alpha " << m.src << m.dst;
        }
}

// A rotation prepared once and drawn in uneven parts of rows, in no particular order (as
// the layers drawn side by side do it), against the plain route; a zoom below 1 is not
// prepared and is left to the whole call.
TEST_F(FastRouteMatchesPlain, RotateZoomInPartsMatchesPlain) {
  struct Turn {
    double zoom, angle;
    bool prepared;
  };
  const Turn turns[] = {{1.0, 0.5, true}, {1.3, 12, true},  {2.5, -33.3, true}, {1.0000001, 1e-6, true},
                        {1.2, 135, true}, {1.0, -90, true}, {0.8, 20, false}};
  FxWarpPlan plan;  // one plan for every case: what it keeps must not leak into the next
  for (const u32 avx2 : CubicKernels()) {
    g_CpuHasAvx2 = avx2;
    SCOPED_TRACE(avx2 ? "AVX2" : "SSE2");
    int run = 0;
    for (const Turn& t : turns)
      for (const GfxRect& r : kRects)
        for (const AlphaMode& m : kAlphaModes) {
          ++run;
          const int src = run & 1 ? SRC_B : SRC_A;
          const u8* srcAlpha = m.src ? (run & 1 ? planes_.srcB : planes_.srcA).data() : nullptr;
          const double dcx = (r.right - r.left) / 2.0 + run % 3, dcy = (r.bottom - r.top) / 2.0;
          const double scx = SW / 2.0, scy = SH / 2.0 - run % 4;
          ResetDestinations(planes_, rng_);
          u8* fastAlpha = m.dst ? planes_.fast.data() : nullptr;
          const int ready =
              Fx_PrepareRotateZoom(&plan, r, FAST, src, fastAlpha, srcAlpha, t.zoom, t.angle, dcx, dcy, scx, scy);
          ASSERT_EQ(ready, t.prepared ? 1 : 0) << "zoom " << t.zoom;
          if (ready) {
            // The source read and the rows drawn in parts of 1, 2, 3 ... rows, reaching past
            // both ends: the source from the top down, the rows from the bottom up.
            for (i64 first = -3, n = 1; first < SH + 3; first += n, ++n)
              Fx_FillRotateZoomSource(plan, first, first + n);
            const i64 rows = r.bottom - r.top;
            i64 end = rows + 5;
            for (i64 n = 1; end > -5; end -= n, ++n) Fx_RunRotateZoomRows(plan, end - n, end);
          } else {
            ASSERT_EQ(Fx_RotateZoom(r, FAST, src, fastAlpha, srcAlpha, 1, t.zoom, t.angle, dcx, dcy, scx, scy), 1);
          }
          ASSERT_EQ(FxCv_RotateZoomPlain(r, Gfx_SlotSurface(PLAIN), Gfx_SlotSurface(src),
                                         m.dst ? planes_.plain.data() : nullptr, srcAlpha, t.zoom, t.angle, dcx, dcy,
                                         scx, scy),
                    1);
          ASSERT_TRUE(Same(planes_)) << "zoom " << t.zoom << " angle " << t.angle << " rect " << r.left << "," << r.top
                                     << "," << r.right << "," << r.bottom << " alpha " << m.src << m.dst;
        }
  }
  // Not prepared: the same slot read and written, and a missing one.
  EXPECT_EQ(Fx_PrepareRotateZoom(&plan, kRects[0], FAST, FAST, nullptr, nullptr, 1.2, 5, 1, 1, 1, 1), 0);
  EXPECT_EQ(Fx_PrepareRotateZoom(&plan, kRects[0], FAST, 999, nullptr, nullptr, 1.2, 5, 1, 1, 1, 1), 0);
}

// The loops split by rows over the worker threads give the same bytes on one thread as on
// three (an odd count, so the parts are uneven): warps by area and cubic sampling, a
// stretch, a masked blend onto itself and block copies with and without the colour key.
TEST_F(FastRouteMatchesPlain, ThreadCountChangesNoByte) {
  const GfxRect whole{0, 0, DW, DH}, part{-20, 10, DW - 5, DH + 30};
  const GfxRect from{0, 0, SW, SH}, to{10, 12, 10 + SW, 12 + SH};
  const auto steps = [&](int dst, u8* alpha) {
    ASSERT_EQ(FxCv_RotateZoom(whole, Gfx_SlotSurface(dst), Gfx_SlotSurface(SRC_A), alpha, planes_.srcA.data(), 1.3,
                              12.0, DW / 2.0, DH / 2.0, SW / 2.0, SH / 2.0),
              1);
    ASSERT_EQ(FxCv_RotateZoom(part, Gfx_SlotSurface(dst), Gfx_SlotSurface(SRC_B), alpha, nullptr, 0.8, -31.0, 140.5,
                              120.25, SW / 2.0, SH / 2.0),
              1);
    ASSERT_EQ(FxCv_Stretch(from, Gfx_SlotSurface(dst), Gfx_SlotSurface(SRC_B), part, alpha, planes_.srcB.data()), 1);
    ASSERT_EQ(Blt_Blend(GfxSize{SW, SH}, GfxPoint{0, 0}, dst, dst, SRC_A, GfxPoint{15, 20}, GfxPoint{15, 20}, 0,
                        planes_.srcA.data(), BLEND_MASK_ALPHA),
              1);
    Gfx_SlotSurface(SRC_B)->colorKey = 0x00808080;
    const BltListEntry list[] = {{dst, SRC_B, &from, &to, 0},
                                 {dst, SRC_A, &from, &whole, BLT_SRCCOLORKEY},
                                 {BLT_LIST_END, 0, nullptr, nullptr, 0}};
    Gfx_BltFastList(list);
  };
  for (const u32 avx2 : CubicKernels()) {
    g_CpuHasAvx2 = avx2;
    SCOPED_TRACE(avx2 ? "AVX2" : "SSE2");
    ResetDestinations(planes_, rng_);
    Gfx_SetWorkerThreads(1);
    steps(FAST, planes_.fast.data());
    Gfx_SetWorkerThreads(3);
    steps(PLAIN, planes_.plain.data());
    Gfx_SetWorkerThreads(0);
    ASSERT_TRUE(Same(planes_));
  }
}

}  // namespace
