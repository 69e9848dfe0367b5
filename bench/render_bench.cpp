// A frame of an unchanged scene through the frame renderer: the shown page copied into the
// screen slot, the time-driven layers over it (stand-ins here), the final stage into the
// scaling source. Measured as time per frame and against the memory floor of the same run:
// memcpy of the bytes such a frame must touch (the page into slot 1, slot 1 into slot 0).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/window.h"
#include "gfx/device.h"
#include "gfx/renderer.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"

namespace {

constexpr size_t kFrameBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;

void BM_UnchangedFrame(benchmark::State& st) {
  u32 now = 1000;
  for (auto _ : st) {
    Scene_RenderFrame(15, now);
    now += 15;
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

// Two whole-picture copies between distinct buffers, as the frame makes.
void BM_MemoryFloor(benchmark::State& st) {
  std::vector<u8> a(kFrameBytes + 128, 1), b(kFrameBytes + 128, 2), c(kFrameBytes + 128, 3);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), kFrameBytes);
    std::memcpy(c.data(), b.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> micros;  // per iteration (both benchmarks report in us)
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        micros[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A private settings file: the final stage reads the display settings every frame.
  char regPath[] = "/tmp/render-bench-XXXXXX";
  const int fd = mkstemp(regPath);
  if (fd >= 0) close(fd);
  setenv("ENGINE_REGISTRY_FILE", regPath, 1);

  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  for (int slot : {SLOT_SCALED_FRAME, SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) Gfx_CreateSurface(slot, 1280, 720);
  Gfx_FillSlot(SLOT_PAGE_A, 0x336699);
  g_Transition = {};
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;

  benchmark::RegisterBenchmark("render/unchanged_frame", BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("render/memory_floor", BM_MemoryFloor)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double frame = reporter.micros["render/unchanged_frame"];
  const double floor = reporter.micros["render/memory_floor"];
  std::printf("\n%-28s %12s %10s\n", "frame", "us/frame", "/floor");
  std::printf("%-28s %12.1f %10.2f\n", "unchanged scene", frame, floor > 0 ? frame / floor : 0.0);
  std::printf("%-28s %12.1f %10.2f\n", "memory floor", floor, 1.0);
  Gfx_Shutdown();
  std::remove(regPath);
  return 0;
}
