// A movie frame: the demo's movie (640 x 360 MPEG-1 at 25 frames a second, with its sound
// track) decoded frame by frame and copied into a surface of its size, and the frame of a
// full-screen movie (decode, then the scaled copy into the 1280 x 720 screen), each set
// against a page copy (memcpy of one 1280 x 720 picture) measured in the same run. The
// margin is how many times over the decoding keeps up with the movie's own 40 ms a frame.
// The movie is the demo game's (build the demo_game target first).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/window.h"
#include "audio/movie.h"
#include "bench/rate_reporter.h"
#include "game_settings.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "platform/video.h"

namespace {

constexpr size_t kPageBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;
constexpr u32 kFrameMs = 40;

std::string DemoFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path().parent_path() / "demo" / "game").string();
}

// One movie frame later on the virtual clock each time; a layer movie starts again at its
// end, as it does in the game.
template <typename Step>
void RunFrames(benchmark::State& st, Step step) {
  for (auto _ : st) {
    PlatHeadless_AdvanceTime(kFrameMs);
    step();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

// Into a surface of the movie's size, as the inset panel plays it: decode and plain copy.
void BM_Decode(benchmark::State& st) {
  i32 w = 0, h = 0;
  Movie_GetSize(&w, &h);
  Gfx_CreateSurface(SLOT_INSET_PANEL, w, h);
  GfxSurface* panel = Gfx_SlotSurface(SLOT_INSET_PANEL);
  RunFrames(st, [&] { return Movie_UpdateFrame(panel, GfxRect{0, 0, w, h}, 0); });
}

void BM_FullScreen(benchmark::State& st) {
  GfxSurface* screen = Gfx_SlotSurface(SLOT_SCREEN);
  RunFrames(st, [&] { return Movie_UpdateFrame(screen, GfxRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, 0); });
}

void BM_PageCopy(benchmark::State& st) { Bench_CopyBytes(st, kPageBytes); }

}  // namespace

int main(int argc, char** argv) {
  const std::string demo = DemoFolder();
  const std::string movie = demo + "/demo.mpg";
  if (!std::filesystem::exists(movie)) {
    std::fprintf(stderr, "no demo movie at %s: build the demo_game target first\n", movie.c_str());
    return 1;
  }
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0) || !Gfx_CreateSurface(SLOT_SCREEN, SCREEN_WIDTH, SCREEN_HEIGHT)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  g_Settings.UseFilt = 1;
  g_MovieState = 3;  // a layer movie: the end rewinds instead of closing
  if (!Movie_Open(movie.c_str(), 0) || !Movie_Start()) {
    std::fprintf(stderr, "the demo movie did not open\n");
    return 1;
  }
  benchmark::RegisterBenchmark("movie/decode", BM_Decode)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("movie/full_screen", BM_FullScreen)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("page_copy", BM_PageCopy)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  Bench_PrintPageCopyTable(
      reporter, "page_copy",
      {{"movie frame decoded and copied", "movie/decode"}, {"full-screen movie frame (scaled)", "movie/full_screen"}},
      {.labelWidth = 36, .marginFrameMs = kFrameMs});
  benchmark::Shutdown();
  Movie_Reset();
  Gfx_Shutdown();
  return 0;
}
