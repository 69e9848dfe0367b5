// A frame of each of the costlier screen effects over a full 1280 x 720 picture in slot 1
// (the quake's stretch, the two ripples, the row jitter, the sliding double image, the
// tinted ripple through a full-screen mask) and of the pulse alone, each timed per frame
// and set against a page copy (memcpy of one 1280 x 720 picture) measured in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sys.h"
#include "app/window.h"
#include "bench/rate_reporter.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/device.h"
#include "gfx/screen_effects.h"
#include "gfx/surface.h"
#include "platform/plat.h"

namespace {

// Four bytes per pixel: 1280 x 720 x 4 = 3,686,400 bytes, the amount one page copy moves.
constexpr size_t kPageBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;

// CHIP+.ARC with the full-screen tint mask of the tinted ripple.
bool WriteGame(const std::string& dir) {
  KelWriterFrame f;
  f.width = SCREEN_WIDTH;
  f.height = SCREEN_HEIGHT;
  f.pixels.resize((size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
  // Makes bands of grey in steps of 8. The value before masking grows by 7 per row and loses its
  // low three bits, so pixel 1280 gives 7 and becomes 0, while pixel 2560 gives 14 and becomes 8.
  // Past 255 the byte wraps and the bands repeat.
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = (u8)((i * 7 / 1280) & 0xF8);
  std::vector<u8> mask, arc;
  std::string error;
  if (!KelWriter_BuildBytes(KEL_MAGIC, 8, {f}, &mask, &error)) return false;
  if (!ArcWriter_BuildBytes({ArcWriterMember{"fog.msk", mask, {}}}, &arc, &error)) return false;
  FILE* out = std::fopen((dir + "/CHIP+.ARC").c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(arc.data(), 1, arc.size(), out) == arc.size();
  // fclose comes first in the test so that the file is closed even after a short write. Its result
  // counts too, because buffered data may fail to reach the disk only then.
  return std::fclose(out) == 0 && ok;
}

// Starts the effect once, outside the timed loop, and times only the drawing. The parameters reach
// Fx_StartScreenEffect in a different order, with a fixed 1 between b and c.
void BM_Effect(benchmark::State& st, int kind, int a, int b, int c, int d) {
  Fx_StartScreenEffect(kind, -1, a, b, 1, c, d);
  // Sets the amplitude directly, so the timed frames do not depend on the value the start left
  // there.
  g_ScreenEffect.amplitude = a;
  for (auto _ : st) {
    Scene_DrawScreenEffect(1);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
  // The effect lives in global state, so it is stopped here to keep it out of the next benchmark,
  // above all the pulse, which is meant to be drawn alone.
  Fx_StopScreenEffect();
}

// Fills in the pulse state by hand instead of starting an effect, with the current alpha at 60,
// half the peak of 120. The flag is cleared at the end because the same draw call serves the
// effects.
void BM_Pulse(benchmark::State& st) {
  g_ScreenPulse.active = 1;
  g_ScreenPulse.peak = 120;
  g_ScreenPulse.period = 10;
  g_ScreenPulse.colour = 0x2040C0;
  g_ScreenPulse.currentAlpha = 60;
  Fx_ArmPulseCounter(10);
  for (auto _ : st) {
    Scene_DrawScreenEffect(1);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
  g_ScreenPulse.active = 0;
}

void BM_PageCopy(benchmark::State& st) { Bench_CopyBytes(st, kPageBytes); }

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/screen-effects-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  // The null test must come first, since WriteGame takes a std::string and building one from a
  // null pointer is undefined.
  if (!dir || !WriteGame(dir)) {
    std::fprintf(stderr, "game set-up failed\n");
    return 1;
  }
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_SetWorkingDirectory(dir);
  Plat_CreateWindow("bench", 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  Gfx_CreateSurface(SLOT_SCREEN, SCREEN_WIDTH, SCREEN_HEIGHT);
  Gfx_FillSlot(SLOT_SCREEN, 0x403020);
  // A fixed seed makes the engine's random sequence start the same way in each run, so timings can
  // be compared.
  Sys_Srand(3);

  // The name serves both to register the benchmark and to find its rate for the table, where what
  // is the label. The numbers go to BM_Effect in the order declared.
  struct Case {
    const char* name;
    int kind, a, b, c, d;
    const char* what;
  };
  const Case cases[] = {
      {"effect/sliding", 1, 3, 2, 300, 200, "1 sliding double image"},
      {"effect/ripple_rows", 2, 24, 0, 0, 0, "2 ripple of rows"},
      {"effect/ripple_columns", 3, 24, 0, 0, 0, "3 ripple of columns"},
      {"effect/jitter", 5, 256, 0, 0, 0, "5 row jitter, every step"},
      {"effect/quake", 6, 0, 0, 2, 2, "6 quake (stretch)"},
      {"effect/tinted_ripple", 8, 24, 24, 0, 0, "8 tinted ripple"},
  };
  for (const Case& c : cases)
    benchmark::RegisterBenchmark(c.name, [c](benchmark::State& st) {
      // The case is captured by value, so the registered function keeps its own copy.
      BM_Effect(st, c.kind, c.a, c.b, c.c, c.d);
    })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("effect/pulse", BM_Pulse)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("page_copy", BM_PageCopy)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<BenchRow> rows;
  for (const Case& c : cases) rows.push_back({c.what, c.name});
  rows.push_back({"pulse alone", "effect/pulse"});
  rows.push_back({"page copy", "page_copy"});
  // Rows are matched by registered name. These benchmarks do not use real time, so their names
  // carry no suffix.
  Bench_PrintPageCopyTable(reporter, "page_copy", rows);
  benchmark::Shutdown();
  Fx_FreeScreenEffectResources();
  Gfx_Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
