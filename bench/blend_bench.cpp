// Throughput of the blend kernels, copies and effects at 32 bits per pixel, each blend
// measured against memcpy of the same bytes and against pixman's nearest operation in
// the same run. Prints a ratio table after Google Benchmark's own report. Pixel rates are
// per destination pixel, except the resizes, which count source pixels. For steadier
// figures: --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/window.h"
#include "bench/rate_reporter.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/effects.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "platform/plat.h"

namespace {

constexpr int SRC = 100, DST = 101, BIG = 102;

struct Size {
  int w, h;
  const char* name;
};
const Size kSizes[] = {{1280, 720, "1280x720"}, {32, 32, "glyph32x32"}};

std::vector<u8> g_Mask;  // for the largest size; rows of the source width

// Source: a busy picture; destination: another one; mask: per row a third clear, a third
// ramping and a third set, the mix a window or glyph mask has.
void Prepare(const Size& s) {
  Gfx_CreateSurface(SRC, s.w, s.h);
  Gfx_CreateSurface(DST, s.w, s.h);
  for (int y = 0; y < s.h; ++y) {
    for (int x = 0; x < s.w; ++x) {
      GfxSurface* a = Gfx_SlotSurface(SRC);
      GfxSurface* b = Gfx_SlotSurface(DST);
      u32 p = (u32)((x * 7 + y * 13) & 0xFF) << 16 | (u32)((x ^ y) & 0xFF) << 8 | (u32)((x * y) & 0xFF);
      std::memcpy(a->pixels + (size_t)y * a->pitch + x * 4, &p, 4);
      p = ~p & 0xFFFFFF;
      std::memcpy(b->pixels + (size_t)y * b->pitch + x * 4, &p, 4);
    }
  }
  g_Mask.assign((size_t)s.w * s.h, 0);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const int third = x * 3 / s.w;
      g_Mask[(size_t)y * s.w + x] = third == 0 ? 0 : third == 1 ? (u8)((x * 255) / s.w) : 255;
    }
  // Some key pixels for the keyed modes.
  Gfx_SlotSurface(SRC)->colorKey = 0;
}

void BM_Blend(benchmark::State& st, Size s, u32 mode, u32 simd) {
  Prepare(s);
  g_CpuHasMmx = simd;
  for (auto _ : st) {
    Blt_Blend(GfxSize{s.w, s.h}, GfxPoint{0, 0}, DST, DST, SRC, GfxPoint{0, 0}, GfxPoint{0, 0}, 128, g_Mask.data(),
              mode);
    benchmark::ClobberMemory();
  }
  g_CpuHasMmx = 1;
  st.SetItemsProcessed(st.iterations() * s.w * s.h);
}

void BM_Memcpy(benchmark::State& st, Size s) {
  // One buffer, the copy 128 bytes off the page offset of its source: the C library's copy
  // is at its best there (same-offset copies are much slower).
  const size_t n = (size_t)s.w * s.h * 4;
  std::vector<u8> buf(2 * n + 4096 + 128, 1);
  const u8* a = buf.data();
  u8* b = buf.data() + ((n + 4095) & ~(size_t)4095) + 128;
  for (auto _ : st) {
    std::memcpy(b, a, n);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * s.w * s.h);
}

enum PixmanKind { PX_OVER_SOLID, PX_OVER_A8, PX_ADD_SOLID, PX_ADD_A8 };

void BM_Pixman(benchmark::State& st, Size s, PixmanKind kind) {
  Prepare(s);
  GfxSurface* a = Gfx_SlotSurface(SRC);
  GfxSurface* b = Gfx_SlotSurface(DST);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, s.w, s.h, (uint32_t*)a->pixels, a->pitch);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, s.w, s.h, (uint32_t*)b->pixels, b->pitch);
  // pixman wants mask rows on 4-byte boundaries: the widths used here are multiples of 4.
  pixman_image_t* mask = nullptr;
  if (kind == PX_OVER_A8 || kind == PX_ADD_A8) {
    mask = pixman_image_create_bits(PIXMAN_a8, s.w, s.h, (uint32_t*)g_Mask.data(), s.w);
  } else {
    pixman_color_t c = {0, 0, 0, 128 * 257};
    mask = pixman_image_create_solid_fill(&c);
  }
  const pixman_op_t op = (kind == PX_ADD_SOLID || kind == PX_ADD_A8) ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  for (auto _ : st) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  st.SetItemsProcessed(st.iterations() * s.w * s.h);
}

void BM_Copy(benchmark::State& st, u32 flags) {
  Prepare(kSizes[0]);
  const GfxRect r{0, 0, 1280, 720};
  BltListEntry list[] = {{DST, SRC, &r, &r, flags}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  for (auto _ : st) {
    Gfx_BltFastList(list);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 1280 * 720);
}

void BM_Resize(benchmark::State& st, int tw, int th) {
  Prepare(kSizes[0]);
  Gfx_CreateSurface(BIG, tw, th);
  for (auto _ : st) {
    Fx_StretchSlot(0, nullptr, BIG, SRC, GfxRect{0, 0, tw, th}, GfxRect{0, 0, 1280, 720}, nullptr);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 1280 * 720);  // source pixels
}

void BM_Rotate(benchmark::State& st) {
  Prepare(kSizes[0]);
  for (auto _ : st) {
    Fx_RotateZoom(GfxRect{0, 0, 1280, 720}, DST, SRC, nullptr, nullptr, 1, 1.25, 30.0, 640, 360, 640, 360);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 1280 * 720);
}

void BM_Box5(benchmark::State& st) {
  Prepare(kSizes[0]);
  for (auto _ : st) {
    Fx_Blur(DST, nullptr, 1);  // (2n + 3) = 5
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 1280 * 720);
}

}  // namespace

int main(int argc, char** argv) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  const u32 modes[] = {0, BLEND_KEYED, BLEND_MASK_ALPHA, BLEND_ADD, BLEND_MASK_ALPHA | BLEND_ADD};
  for (const Size& s : kSizes) {
    for (u32 m : modes) {
      for (u32 simd : {1u, 0u}) {
        const std::string name = std::string("blend/mode") + std::to_string(m) + (simd ? "/sse2/" : "/scalar/") + s.name;
        benchmark::RegisterBenchmark(name.c_str(), BM_Blend, s, m, simd);
      }
    }
    benchmark::RegisterBenchmark((std::string("memcpy/") + s.name).c_str(), BM_Memcpy, s);
    benchmark::RegisterBenchmark((std::string("pixman/over_solid/") + s.name).c_str(), BM_Pixman, s, PX_OVER_SOLID);
    benchmark::RegisterBenchmark((std::string("pixman/over_a8/") + s.name).c_str(), BM_Pixman, s, PX_OVER_A8);
    benchmark::RegisterBenchmark((std::string("pixman/add_solid/") + s.name).c_str(), BM_Pixman, s, PX_ADD_SOLID);
    benchmark::RegisterBenchmark((std::string("pixman/add_a8/") + s.name).c_str(), BM_Pixman, s, PX_ADD_A8);
  }
  benchmark::RegisterBenchmark("copy/straight/1280x720", BM_Copy, 0u);
  benchmark::RegisterBenchmark("copy/keyed/1280x720", BM_Copy, (u32)BLT_SRCCOLORKEY);
  benchmark::RegisterBenchmark("cv/resize_area/1280x720_to_168x94", BM_Resize, 168, 94);
  benchmark::RegisterBenchmark("cv/resize_cubic/1280x720_to_1920x1080", BM_Resize, 1920, 1080);
  benchmark::RegisterBenchmark("cv/rotate_zoom/1280x720", BM_Rotate);
  benchmark::RegisterBenchmark("cv/box5x5/1280x720", BM_Box5);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Ratios: blend pixel rate over memcpy's and over pixman's nearest operation.
  const char* nearest[8] = {"pixman/over_solid/", nullptr, "pixman/over_a8/", nullptr, "pixman/add_solid/",
                            nullptr, "pixman/add_a8/", nullptr};
  std::printf("\n%-34s %14s %10s %10s\n", "blend", "Mpixel/s", "/memcpy", "/pixman");
  for (const Size& s : kSizes) {
    const double mem = reporter.rate[std::string("memcpy/") + s.name];
    for (u32 m : modes) {
      for (const char* k : {"/sse2/", "/scalar/"}) {
        const std::string name = std::string("blend/mode") + std::to_string(m) + k + s.name;
        if (!reporter.rate.count(name)) continue;
        const double r = reporter.rate[name];
        double px = 0;
        if (nearest[m]) px = reporter.rate[std::string(nearest[m]) + s.name];
        std::printf("%-34s %14.1f %10.3f", name.c_str(), r / 1e6, mem > 0 ? r / mem : 0.0);
        if (px > 0) std::printf(" %10.3f", r / px);
        std::printf("\n");
      }
    }
  }
  benchmark::Shutdown();
  Gfx_Shutdown();
  return 0;
}
