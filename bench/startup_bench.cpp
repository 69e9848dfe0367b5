// Start-up to the first frame: the whole program on the headless back-end with the demo
// game (the display dialog answered at once, the window, the devices, the fixed slots, the
// system images and masks, the system save, the first script) until its first frame is
// shown. The reference, measured in the same run, decodes the same system images and
// masks into the same slots and buffers and nothing else: the ratio says how much start-up
// costs beyond the decoding it cannot avoid.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "app/window.h"
#include "app/winmain.h"
#include "bench/rate_reporter.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "ui/ui_services.h"

namespace {

std::string g_Game;  // Shift-JIS
using Clock = std::chrono::steady_clock;
Clock::time_point g_FirstFrame;
bool g_Shown = false;

void OnPass(u32 passes) {
  if (passes != 1 || g_Shown) return;
  g_FirstFrame = Clock::now();
  g_Shown = true;
  Ui_Quit(g_MainWindow);
}

void BM_StartToFirstFrame(benchmark::State& st) {
  g_AppPassHook = OnPass;
  for (auto _ : st) {
    g_Shown = false;
    char a0[] = "engine";
    char* argv[] = {a0};
    const Clock::time_point t0 = Clock::now();
    if (App_Main(1, argv, PLAT_BACKEND_HEADLESS) != 0 || !g_Shown) {
      st.SkipWithError("the demo did not start");
      break;
    }
    st.SetIterationTime(std::chrono::duration<double>(g_FirstFrame - t0).count());
  }
  g_AppPassHook = nullptr;
  st.SetItemsProcessed(st.iterations());
}

// What start-up decodes: pictures into their slots, masks into buffers.
struct Image {
  const char* name;
  int slot;  // 0: a mask
};
const Image kImages[] = {
    {"clkwait.kel", SLOT_CLICK_WAIT_ICON},
    {"clkwait.msk", 0},
    {"snow.kel", 2045},
    {"rain.kel", 2043},
    {"rain2.kel", 2044},
    {"rain3.kel", 2001},
    {"sun.kel", 2007},
    {"sakura_l.kel", 1997},
    {"sakura_m.kel", 1998},
    {"sakura_s.kel", 1999},
    {"light.kel", 2004},
    {"SaveEf.msk", 0},
    {"snow.msk", 0},
    {"rain.msk", 0},
    {"rain3.msk", 0},
    {"sun.msk", 0},
    {"sakura_l.msk", 0},
    {"sakura_m.msk", 0},
    {"sakura_s.msk", 0},
    {"chatns.kel", 1981},
    {"chatwnd.kel", 1982},
    {"chatwnd.msk", 0},
    {"new.kel", 2027},
    {"new.msk", 0},
};

void BM_DecodeSystemImages(benchmark::State& st) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0) || !Plat_SetWorkingDirectory(g_Game.c_str())) {
    st.SkipWithError("no display or no game");
    return;
  }
  for (auto _ : st) {
    for (const Image& im : kImages) {
      const char* arc = Arc_SelectImageArchive(im.name);
      if (im.slot) {
        if (!Img_LoadToSurface(im.slot, 1, arc, im.name, 0)) st.SkipWithError(im.name);
      } else {
        u8 *raw = nullptr, *pixels = nullptr;
        u32 w = 0, h = 0;
        if (!Img_LoadMask(arc, im.name, 1, &raw, &pixels, &w, &h)) st.SkipWithError(im.name);
        std::free(raw);
      }
    }
  }
  Gfx_Shutdown();
  Plat_Shutdown();
  st.SetItemsProcessed(st.iterations());
}

// The demo's settings key, as install-game writes it, in a registry file of the run's own.
bool InstallDemo(const std::string& dir) {
  Plat_RegSetFilePath(dir + "/registry.reg");
  PlatRegKey key = 0;
  if (!Plat_RegCreateKey(Cfg_BuildKeyPath(CFG_KEY_NAME).c_str(), &key)) return false;
  Cfg_WriteFirstRunValues(key);
  GameSettings s = {};
  Cfg_CopyText(s.InstallDir, sizeof s.InstallDir, g_Game.c_str(), g_Game.size());
  Cfg_CopyText(s.InstallSrc, sizeof s.InstallSrc, g_Game.c_str(), g_Game.size());
  for (const char* name : {"InstallType", "InstallDir", "InstallSrc"}) Cfg_WriteSetting(key, s, name);
  Cfg_CloseKey(&key);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string game = n > 0 ? std::string(exe, (size_t)n) : "";
  game = game.substr(0, game.rfind('/')) + "/../demo/game";
  if (const char* env = std::getenv("STARTUP_BENCH_GAME")) game = env;
  char real[4096];
  if (!realpath(game.c_str(), real)) {
    std::fprintf(stderr, "no demo game at %s (build demo_game first)\n", game.c_str());
    return 1;
  }
  g_Game = Plat_NativeToSjis(real);
  char dir[] = "/tmp/startup-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("XDG_DATA_HOME", dir, 1);
  if (!InstallDemo(dir)) return 1;

  benchmark::RegisterBenchmark("startup/first-frame", BM_StartToFirstFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  benchmark::RegisterBenchmark("reference/decode-system-images", BM_DecodeSystemImages)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double start = reporter.rate["startup/first-frame/manual_time"];
  const double decode = reporter.rate["reference/decode-system-images/real_time"];
  if (start > 0 && decode > 0)
    std::printf("\nstart-up to the first frame: %.2f x the decoding of its system images (%.1f ms, %.1f ms)\n",
                decode / start, 1000.0 / start, 1000.0 / decode);
  std::string cmd = std::string("rm -rf '") + dir + "'";
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
