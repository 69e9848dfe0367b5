// A frame of full weather (3 x 70 particles, over a .fil mask and behind a 600 x 720
// character) for the snow, rain, petals and slanting streaks, and a frame of fog laid over
// the page; each timed per frame and set against a page copy (memcpy of one 1280 x 720
// picture) measured in the same run. The sheets and the fog mask are the demo game's
// (build the demo_game target first).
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
#include "data/fil.h"
#include "data/img.h"
#include "gfx/device.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/surface.h"
#include "gfx/weather.h"
#include "platform/plat.h"

namespace {

constexpr size_t kPageBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4;

// A scratch folder with the demo's CHIP.ARC (its weather sheets and fog mask) and a loose
// .fil mask with some roofs.
bool WriteGame(const std::string& dir, const std::string& demo) {
  std::error_code ec;
  std::filesystem::create_symlink(demo + "/CHIP.ARC", dir + "/CHIP.ARC", ec);
  if (ec) return false;
  std::vector<u8> bits((size_t)1280 / 8 * 720);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = (i / 160) % 97 < 20 ? 0xF0 : 0;
  std::vector<u8> fil;
  std::string error;
  if (!Fil_BuildBytes(1280, 720, bits, &fil, &error)) return false;
  FILE* f = std::fopen((dir + "/roof.fil").c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(fil.data(), 1, fil.size(), f) == fil.size();
  return std::fclose(f) == 0 && ok;
}

// The demo game beside this program: build/bench/.. is the build folder.
std::string DemoFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (exe.parent_path().parent_path() / "demo" / "game").string();
}

// Every particle of the three layers alive somewhere on the screen; frames are redraws
// (no steps), so that the sky stays full.
void FillSky(int kind) {
  Weather_ClearParticles();
  g_Weather.enabled = 1;
  g_Weather.kind = kind;
  g_Weather.level = 1;
  g_Weather.perSpawn = 1;
  for (u32& t : g_Weather.lastSpawn) t = Plat_TimeMs();
  Sys_Srand(5);
  for (int L = 0; L < WEATHER_LAYERS; ++L)
    for (WeatherParticle& p : g_Weather.particles[L]) {
      p = WeatherParticle{};
      p.alive = 1;
      p.x = Sys_Rand() % 1280;
      p.y = Sys_Rand() % 720 - 20;
      p.phase = Sys_Rand() % 240;
      p.variant = Sys_Rand() % 3;
      p.k0 = Sys_Rand() % 6;
    }
}

void BM_Weather(benchmark::State& st, int kind) {
  FillSky(kind);
  for (auto _ : st) {
    Weather_UpdateDraw(0);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_Fog(benchmark::State& st) {
  Fog_Start(200, 210, 230, 60, 180, 4000, 300, 9000, 80, 7000);
  for (auto _ : st) {
    Fog_Tick(15);
    Fog_Draw(SLOT_PAGE_B);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_PageCopy(benchmark::State& st) { Bench_CopyBytes(st, kPageBytes); }

// A character in front of the weather: a 600 x 720 layer with a half-opaque mask.
void ShowCharacter() {
  LayerRecord& r = g_Layers[1];
  LayerBuffers& b = g_LayerBuffers[1];
  b.mask = Img_AllocAligned((size_t)600 * 720, &b.maskRaw);
  for (size_t i = 0; i < (size_t)600 * 720; ++i) b.mask[i] = (i % 600) < 100 ? 0 : 255;
  b.maskWidth = 600;
  b.maskHeight = 720;
  r.shown = 1;
  r.sourceRect = {0, 0, 600, 720};
  r.destRect = {340, 0, 940, 720};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string demo = DemoFolder();
  if (!std::filesystem::exists(demo + "/CHIP.ARC")) {
    std::fprintf(stderr, "no demo game at %s: build the demo_game target first\n", demo.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/weather-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir || !WriteGame(dir, demo)) {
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
  for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B, SLOT_PLANE_FIRST}) Gfx_CreateSurface(slot, 1280, 720);
  Gfx_FillSlot(SLOT_SCREEN, 0x403020);
  Gfx_FillSlot(SLOT_PAGE_B, 0x203040);
  g_Layers[0].shown = 1;
  g_Layers[0].sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  if (Weather_LoadSheets() != 1 || !Fil_Load(nullptr, "roof")) {
    std::fprintf(stderr, "the weather sheets did not load\n");
    return 1;
  }
  ShowCharacter();
  Fog_Create();

  struct Case {
    const char* name;
    int kind;
    const char* what;
  };
  const Case cases[] = {{"weather/snow_210", 1, "snow, 210 flakes"},
                        {"weather/rain_210", 2, "rain, 210 drops"},
                        {"weather/petals_210", 14, "petals, 210"},
                        {"weather/streaks_210", 12, "slanting streaks, 210"}};
  for (const Case& c : cases)
    benchmark::RegisterBenchmark(c.name, [kind = c.kind](benchmark::State& st) {
      BM_Weather(st, kind);
    })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("fog/frame", BM_Fog)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("page_copy", BM_PageCopy)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<BenchRow> rows;
  for (const Case& c : cases) rows.push_back({c.what, c.name});
  rows.push_back({"fog over the page", "fog/frame"});
  rows.push_back({"page copy", "page_copy"});
  Bench_PrintPageCopyTable(reporter, "page_copy", rows);
  benchmark::Shutdown();
  Fog_Destroy();
  Weather_Reset();
  Weather_FreeSheets();
  Scene_FreeLayerMask(1);
  Gfx_Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
