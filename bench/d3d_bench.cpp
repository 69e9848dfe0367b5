// One frame of the 3-D effect layer at 32 bits per pixel: the new page drawn whole and the
// old page broken into its triangles over it, rendered by the software rasteriser into
// slot 0, at three points of the breaking-screen transition; and the capture of both pages
// that starts it. Measured against a plain copy of one page (memcpy of its bytes) in the
// same run; prints the time per frame and the ratio to the page copy. A frame should stay
// within a 15 ms frame. For steadier figures: --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/window.h"
#include "bench/rate_reporter.h"
#include "bench/scene_setup.h"
#include "gfx/device.h"
#include "gfx/effect_layer.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"

namespace {

constexpr size_t kPageBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;
constexpr u32 kDuration = 100000;

void StartLayer() {
  D3dFx_ResetLayer();
  D3dFx_StartTransition(47, kDuration, Gfx_SlotSurface(SLOT_PAGE_A), Gfx_SlotSurface(SLOT_PAGE_B), 32);
}

// A frame at a fraction of the transition: the counter is put there, then one update of
// 0 ms renders it.
void BM_Frame(benchmark::State& st, double at) {
  StartLayer();
  g_D3dFx.transition.position = (u32)(kDuration * at);
  for (auto _ : st) {
    D3dFx_Update(0);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
  D3dFx_ResetLayer();
}

void BM_Start(benchmark::State& st) {
  for (auto _ : st) {
    StartLayer();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
  D3dFx_ResetLayer();
}

const struct {
  const char* name;
  double at;
} kFrames[] = {{"frame/p=0", 0.0}, {"frame/p=0.5", 0.5}, {"frame/p=0.9", 0.9}};

}  // namespace

int main(int argc, char** argv) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  for (int slot : {SLOT_SCALED_FRAME, SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B})
    Gfx_CreateSurface(slot, SCREEN_WIDTH, SCREEN_HEIGHT);
  bench_scene::FillBusy(SLOT_PAGE_A, 0);
  bench_scene::FillBusy(SLOT_PAGE_B, 97);
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;

  benchmark::RegisterBenchmark("page_copy", [](benchmark::State& st) {
    Bench_CopyBytes(st, kPageBytes);
  })->Unit(benchmark::kMicrosecond);
  for (const auto& f : kFrames) benchmark::RegisterBenchmark(f.name, BM_Frame, f.at)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("start (two captures)", BM_Start)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double copyRate = reporter.rate["page_copy"];
  std::printf("\n%-22s %12s %14s\n", "", "us", "/page copy");
  std::printf("%-22s %12.1f %14.2f\n", "page copy", copyRate > 0 ? 1e6 / copyRate : 0.0, 1.0);
  for (const char* name : {"frame/p=0", "frame/p=0.5", "frame/p=0.9", "start (two captures)"}) {
    const double rate = reporter.rate[name];
    if (rate <= 0) continue;
    std::printf("%-22s %12.1f %14.2f%s\n", name, 1e6 / rate, copyRate / rate,
                1e6 / rate > 15000 ? "  over a 15 ms frame" : "");
  }
  Gfx_Shutdown();
  return 0;
}
