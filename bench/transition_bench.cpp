// One 15 ms step of each transition type at 32 bits per pixel between two busy pages, as
// the frame renderer runs it, measured against a plain copy of one page (memcpy of its
// bytes) in the same run. Prints the time per step and the ratio to the page copy; a type
// may take at most 20 page copies per step (a third of a frame). For steadier figures:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window.h"
#include "bench/rate_reporter.h"
#include "bench/scene_setup.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "platform/plat.h"

namespace {

constexpr size_t kPageBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;
constexpr u32 kDuration = 100000;  // long, so that every type stays at the step chosen
constexpr u32 kT0 = 1000000;

struct TypeCase {
  int type;
  const char* name;
  double at;  // fraction of the duration at which the step is measured
};
// Each at its costliest place: the rotation blur before its copies settle, the rolling
// jitter inside its scrolling range, the others half way.
const TypeCase kTypes[] = {
    {1, "blinds down", 0.5},
    {2, "blinds up", 0.5},
    {3, "columns right", 0.5},
    {4, "columns left", 0.5},
    {5, "zoom-in", 0.5},
    {6, "tiled cross-fade", 0.5},
    {7, "comb rows", 0.5},
    {8, "pattern dissolve", 0.5},
    {9, "diagonal stripes", 0.5},
    {10, "four-way split", 0.5},
    {11, "staggered rows down", 0.5},
    {12, "staggered rows up", 0.5},
    {13, "staggered cols right", 0.5},
    {14, "staggered cols left", 0.5},
    {15, "checkerboard", 0.5},
    {16, "comb columns", 0.5},
    {17, "soft wipe down", 0.5},
    {18, "soft wipe up", 0.5},
    {19, "soft wipe right", 0.5},
    {20, "soft wipe left", 0.5},
    {21, "mosaic", 0.5},
    {22, "zoom cross-fade", 0.5},
    {23, "rule cut", 0.5},
    {24, "rule cut reversed", 0.5},
    {25, "cross-fade", 0.5},
    {26, "additive flash", 0.5},
    {27, "rule fade additive", 0.3},
    {28, "push up with trail", 0.5},
    {30, "push left with trail", 0.5},
    {32, "rotation blur", 0.01},
    {34, "zoom double blend", 0.5},
    {36, "sine ripple rows", 0.5},
    {37, "sine ripple columns", 0.5},
    {38, "double rotation ripple", 0.5},
    {40, "double rotation", 0.5},
    {42, "rule fade", 0.5},
    {43, "jitter dissolve", 0.5},
    {46, "rolling jitter", 0.5},
    {127, "built-in rule fade add.", 0.3},
    {142, "built-in rule fade", 0.5},
};

void BM_Step(benchmark::State& st, int type, double at) {
  const u32 now = kT0 + (u32)(kDuration * at);
  // The first iteration is a first step, which makes the temporary surface of the pushes.
  bool first = true;
  for (auto _ : st) {
    g_Transition.active = 1;
    g_Transition.type = (u32)type;
    g_Transition.startTime = kT0;
    g_Transition.duration = kDuration;
    g_Transition.hold = 0;
    if (!first) g_Transition.progress = 1;  // past the first step
    first = false;
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    PlatHeadless_SetTime(now);
    Trans_Step();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

// A rule mask of rings and a diagonal into a game folder, loaded as the script's mask and
// as the built-in one.
bool LoadMasks(const std::string& dir) {
  KelWriterFrame f;
  f.width = SCREEN_WIDTH;
  f.height = SCREEN_HEIGHT;
  f.pixels.resize((size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x) f.pixels[(size_t)y * SCREEN_WIDTH + x] = (u8)((x + y) / 8 + (x ^ y) % 7);
  std::vector<u8> kel, arc;
  std::string error;
  if (!KelWriter_BuildBytes(KEL_MAGIC, 8, {f}, &kel, &error)) return false;
  if (!ArcWriter_BuildBytes({{"rule.msk", kel, {}}, {"SaveEf.msk", kel, {}}}, &arc, &error)) return false;
  FILE* out = std::fopen((dir + "/CHIP+.ARC").c_str(), "wb");
  if (!out) return false;
  std::fwrite(arc.data(), 1, arc.size(), out);
  std::fclose(out);
  if (!Plat_SetWorkingDirectory(dir.c_str())) return false;
  return Trans_LoadRuleMask("rule") == 1 && Trans_LoadBuiltInMask() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/transition-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) Gfx_CreateSurface(slot, SCREEN_WIDTH, SCREEN_HEIGHT);
  bench_scene::FillBusy(SLOT_PAGE_A, 0);
  bench_scene::FillBusy(SLOT_PAGE_B, 97);
  if (!LoadMasks(dir)) {
    std::fprintf(stderr, "the rule masks could not be made\n");
    return 1;
  }

  benchmark::RegisterBenchmark("page_copy", [](benchmark::State& st) {
    Bench_CopyBytes(st, kPageBytes);
  })->Unit(benchmark::kMicrosecond);
  for (const TypeCase& c : kTypes)
    benchmark::RegisterBenchmark(("type/" + std::to_string(c.type)).c_str(), BM_Step, c.type, c.at)
        ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double copyRate = reporter.rate["page_copy"];
  std::printf("\n%-5s %-26s %12s %14s %s\n", "type", "name", "us/step", "/page copy", "");
  std::printf("%-5s %-26s %12.1f %14.2f\n", "-", "page copy", copyRate > 0 ? 1e6 / copyRate : 0.0, 1.0);
  for (const TypeCase& c : kTypes) {
    const double rate = reporter.rate["type/" + std::to_string(c.type)];
    if (rate <= 0) continue;
    const double ratio = copyRate / rate;
    std::printf("%-5d %-26s %12.1f %14.2f %s\n", c.type, c.name, 1e6 / rate, ratio, ratio > 20 ? "over 20" : "");
  }
  Trans_FreeMask();
  Trans_FreeBuiltInMask();
  Gfx_Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
