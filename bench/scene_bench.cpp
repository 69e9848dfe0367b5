// A full recomposition of the scene: a background and six 600 x 720 masked character
// layers, timed per frame and set against the memory floor measured in the same run: a
// memcpy moving as many bytes as the composition must read and write (the background
// copy, each layer's copy into its work surface and its masked blend over the page).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/window.h"
#include "bench/rate_reporter.h"
#include "bench/scene_setup.h"
#include "data/img.h"
#include "gfx/device.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"

namespace {

using namespace bench_scene;

// Bytes the composition must read and write: the background copy (read and write the
// page), per layer the copy into its work surface (read and write) and the masked blend
// (read page, work surface and mask, write page).
size_t FloorBytes() {
  const size_t page = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;
  const size_t layer = (size_t)kLayerW * kLayerH * 4;
  const size_t mask = (size_t)kLayerW * kLayerH;
  return 2 * page + 6 * (2 * layer + 3 * layer + mask);
}

void BM_Compose(benchmark::State& st) {
  for (auto _ : st) {
    Scene_Compose(0);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

// memcpy moves n bytes by reading n and writing n: half the touched bytes each way.
void BM_MemoryFloor(benchmark::State& st) { Bench_CopyBytes(st, FloorBytes() / 2); }

}  // namespace

int main(int argc, char** argv) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0) || !BuildScene()) {
    std::fprintf(stderr, "scene set-up failed\n");
    return 1;
  }
  benchmark::RegisterBenchmark("scene/compose/bg+6x600x720", BM_Compose)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("scene/memory_floor", BM_MemoryFloor)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double compose = reporter.rate["scene/compose/bg+6x600x720"];
  const double floor = reporter.rate["scene/memory_floor"];
  if (compose > 0 && floor > 0) {
    std::printf("\n%-28s %12s %12s\n", "", "ms/frame", "x floor");
    std::printf("%-28s %12.3f %12.2f\n", "compose bg + 6 layers", 1000.0 / compose, floor / compose);
    std::printf("%-28s %12.3f %12.2f\n", "memory floor", 1000.0 / floor, 1.0);
    std::printf("(floor: memcpy of %.1f MB, half the %.1f MB the composition touches)\n", FloorBytes() / 2 / 1e6,
                FloorBytes() / 1e6);
  }
  benchmark::Shutdown();
  Scene_ResetLayers();
  Gfx_Shutdown();
  return 0;
}
