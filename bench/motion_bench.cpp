// Zoom and rotation cost per frame: one 600 x 720 character layer rotated and zoomed into
// its zoom surface, and a whole frame of a zoom group in which all six layers of the
// scene zoom and turn at once (the group step, each layer's new zoom surface and the
// composition). Each is printed as time per frame and as its share of the 15 ms frame,
// beside a memcpy of one screen page measured in the same run. The single layer is also
// drawn by the plain route (whole copies into fresh pictures and the library's warp), the
// yardstick of the work the fast route saves. Each figure is the median of five runs.
// Times are wall-clock: the warp and the copies run over OpenCV's threads, which the
// calling thread's processor time would not count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/window.h"
#include "bench/rate_reporter.h"
#include "bench/scene_setup.h"
#include "gfx/device.h"
#include "gfx/effects.h"
#include "gfx/effects_cv.h"
#include "gfx/motion.h"
#include "platform/plat.h"

namespace {

using namespace bench_scene;

constexpr int kLayer = 1;
// Each figure is the median of this many runs: the machine is shared and one run swings.
constexpr int kRepetitions = 5;
const std::string kKeySuffix = "/repeats:" + std::to_string(kRepetitions) + "/real_time";

// One layer turned by 12 degrees at 1.3 times its size, as its zoom mapping places it.
template <bool Plain>
void BM_RotateZoom(benchmark::State& st) {
  LayerRecord& r = g_Layers[kLayer];
  r.destRect = {340, 0, 340 + kLayerW, kLayerH};
  Scene_MapLayerZoom(kLayer - 1, 1.3, 1.3, 12.0);
  const GfxRect out{0, 0, r.zoomDestRect.right - r.zoomDestRect.left, r.zoomDestRect.bottom - r.zoomDestRect.top};
  const int Z = SLOT_LAYER_ZOOM_FIRST + kLayer;
  std::vector<u8> alpha((size_t)out.right * out.bottom);
  if (!Gfx_CreateSurface(Z, out.right, out.bottom)) {
    st.SkipWithError("no zoom surface");
    return;
  }
  const int image = Scene_LayerImageSlot(kLayer);
  // The destination point of the source centre: the scaled picture's centre, as the
  // compositor passes it.
  GfxRect scaled;
  Scene_ScaleRect(r.destRect, &scaled, 1.3, 1.3);
  const double cx = r.rotatedOffsetX + (scaled.right - scaled.left) / 2.0;
  const double cy = r.rotatedOffsetY + (scaled.bottom - scaled.top) / 2.0;
  for (auto _ : st) {
    if (Plain)
      FxCv_RotateZoomPlain(out, Gfx_SlotSurface(Z), Gfx_SlotSurface(image), alpha.data(), g_LayerBuffers[kLayer].mask,
                           1.3, 12.0, cx, cy, r.pivotX, r.pivotY);
    else
      Fx_RotateZoom(out, Z, image, alpha.data(), g_LayerBuffers[kLayer].mask, 1, 1.3, 12.0, cx, cy, r.pivotX,
                    r.pivotY);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

// Six layers zooming from 1.0 to 1.4 and turning by 20 degrees over a long group, one
// 15 ms step of the virtual clock per frame.
void BM_SixLayersZooming(benchmark::State& st) {
  BuildScene();
  u32 now = 1000;
  PlatHeadless_SetTime(now);
  g_LayerZoomGroup = {};
  g_LayerZoomGroup.running = 1;
  g_LayerZoomGroup.startTime = now;
  for (int L = 1; L <= 6; ++L) {
    LayerRecord& r = g_Layers[L];
    r.zoomX = r.zoomY = 1.0;
    r.rotation = 0.0;
    r.zoomAnimActive = 1;
    r.zoomAnimStartX = r.zoomAnimStartY = 1.0;
    r.zoomAnimTargetX = r.zoomAnimTargetY = 1.4;
    r.rotationDirection = L & 1;
    r.rotationDelta = 20.0;
    r.zoomAnimStartRotation = 0.0;
    r.zoomAnimDuration = 0xFFFFFFF0u;  // never ends inside the run
  }
  for (auto _ : st) {
    now += 15;
    PlatHeadless_SetTime(now);
    Scene_StepLayerZooms();
    Scene_Compose(0);
    Trans_FlipPages();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
  g_LayerZoomGroup = {};
}

void BM_PageCopy(benchmark::State& st) { Bench_CopyBytes(st, (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 4); }

}  // namespace

int main(int argc, char** argv) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0) || !BuildScene() ||
      !Gfx_CreateSurface(SLOT_LAYER_ZOOM_FIRST, SCREEN_WIDTH, SCREEN_HEIGHT)) {
    std::fprintf(stderr, "scene set-up failed\n");
    return 1;
  }
  benchmark::RegisterBenchmark("motion/rotate_zoom/600x720", BM_RotateZoom<false>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("motion/rotate_zoom_plain/600x720", BM_RotateZoom<true>)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("motion/six_layers_zooming", BM_SixLayersZooming)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("motion/page_copy", BM_PageCopy)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(kRepetitions);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::vector<BenchRow> rows;
  for (const char* name : {"motion/rotate_zoom/600x720", "motion/rotate_zoom_plain/600x720",
                           "motion/six_layers_zooming", "motion/page_copy"})
    rows.push_back({name, name + kKeySuffix});
  Bench_PrintPageCopyTable(reporter, "motion/page_copy" + kKeySuffix, rows,
                           {.style = PageCopyTable::kFrameShare, .labelWidth = 34});
  benchmark::Shutdown();
  Scene_ResetLayers();
  Gfx_Shutdown();
  return 0;
}
