// A frame of sixteen effect animations over the screen (four masked rings of 128 x 128,
// eight bursts of sparks of 96 x 96 drawn additive through their masks, four additive
// glints of 48 x 48), at full opacity and in the middle of a fade (the masks scaled for
// the draw), each timed per frame and set against a page copy (memcpy of one 1280 x 720
// picture) measured in the same run. The pictures are the demo game's effect.arc (build
// the demo_game target first); the timings are the bench's own, one long step each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window.h"
#include "bench/rate_reporter.h"
#include "data/arc.h"
#include "data/arc_writer.h"
#include "gfx/device.h"
#include "gfx/effect_anim.h"
#include "gfx/surface.h"
#include "platform/plat.h"

namespace {

constexpr size_t kPageBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;
constexpr u32 kStepMs = 2000;

std::string DemoFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path().parent_path() / "demo" / "game").string();
}

bool Member(const std::string& archive, const char* name, std::vector<u8>* out) {
  u32 size = 0;
  FILE* f = Arc_OpenEntryAtPath(archive.c_str(), name, &size);
  if (!f) return false;
  out->resize(size);
  const bool ok = std::fread(out->data(), 1, size, f) == size;
  std::fclose(f);
  return ok;
}

// One step of frame 2 for kStepMs, fading in, for ever.
std::vector<u8> OneStep(i32 blend) {
  EffAnimMat m{};
  m.loops = -1;
  m.blendMode = blend;
  m.stepCount = 1;
  m.fadeIn = 1;
  m.frameOfStep[0] = 2;
  m.stepMs[0] = kStepMs;
  std::vector<u8> b(sizeof m);
  std::memcpy(b.data(), &m, sizeof m);
  return b;
}

// The demo's pictures with the bench's timings, in dir/effect.arc.
bool WriteGame(const std::string& dir, const std::string& demo) {
  const std::string arc = demo + "/effect.arc";
  std::vector<ArcWriterMember> members;
  for (const char* name : {"ring.kel", "ring.msk", "spark.kel", "spark.msk", "glint.kel"}) {
    ArcWriterMember m;
    m.name = name;
    if (!Member(arc, name, &m.data)) return false;
    members.push_back(std::move(m));
  }
  members.push_back({"ring.mat", OneStep(2), {}});
  members.push_back({"spark.mat", OneStep(6), {}});
  members.push_back({"glint.mat", OneStep(4), {}});
  std::string error;
  return ArcWriter_WriteFile(dir + "/effect.arc", members, &error) != 0;
}

// Sixteen instances started at the clock's time, then the clock set `into` ms later: the
// frames are redraws at one moment, so that every one costs the same.
void StartAll(u32 into) {
  EffAnim_ResetGame();
  EffAnim_Create(0, "ring");
  EffAnim_Create(1, "spark");
  EffAnim_Create(2, "glint");
  for (int i = 0; i < 4; ++i) EffAnim_Start(i, 0, 100 + 280 * i, 120, 0, 0);
  for (int i = 0; i < 8; ++i) EffAnim_Start(4 + i, 1, 60 + 150 * i, 300 + 40 * (i % 2), 0, 0);
  for (int i = 0; i < 4; ++i) EffAnim_Start(12 + i, 2, 40 + 380 * i, 560, 0, 0);
  PlatHeadless_AdvanceTime(into);
}

void BM_EffAnim(benchmark::State& st, u32 into) {
  StartAll(into);
  const GfxRect window{116, 554, 1164, 720}, choice{214, 70, 1066, 450}, face{0, 416, 280, 741};
  int touched = 0;
  for (auto _ : st) {
    touched |= EffAnim_Draw(&window, &choice, &face);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(touched);
  st.SetItemsProcessed(st.iterations());
}

void BM_PageCopy(benchmark::State& st) { Bench_CopyBytes(st, kPageBytes); }

}  // namespace

int main(int argc, char** argv) {
  const std::string demo = DemoFolder();
  if (!std::filesystem::exists(demo + "/effect.arc")) {
    std::fprintf(stderr, "no demo game at %s: build the demo_game target first\n", demo.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/effanim-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  Plat_Init(PLAT_BACKEND_HEADLESS);
  if (!dir || !WriteGame(dir, demo)) {
    std::fprintf(stderr, "game set-up failed\n");
    return 1;
  }
  Plat_SetWorkingDirectory(dir);
  Plat_CreateWindow("bench", 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  Gfx_CreateSurface(SLOT_SCREEN, 1280, 720);
  Gfx_FillSlot(SLOT_SCREEN, 0x203040);
  EffAnim_CreateManager();
  StartAll(0);
  for (EffAnimDef* d : g_EffAnim->definitions)
    if (!d) {
      std::fprintf(stderr, "the effect animations did not load\n");
      return 1;
    }

  benchmark::RegisterBenchmark("effanim/16_full", [](benchmark::State& st) {
    BM_EffAnim(st, kStepMs + 10);  // the second play: no fade
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("effanim/16_fading", [](benchmark::State& st) {
    BM_EffAnim(st, kStepMs / 2);  // half through the first play's fade-in
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("page_copy", BM_PageCopy)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  Bench_PrintPageCopyTable(reporter, "page_copy",
                           {{"16 effect animations, opaque", "effanim/16_full"},
                            {"16 effect animations, fading", "effanim/16_fading"},
                            {"page copy", "page_copy"}},
                           {.labelWidth = 36});
  benchmark::Shutdown();
  EffAnim_DestroyManager();
  Gfx_Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
