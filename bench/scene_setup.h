// The scene the scene benchmarks compose: a 1600 x 900 background and six 600 x 720
// character layers of busy pixels with figure-shaped masks, spread over the screen, and
// the two pages. Benchmark programs only.
#pragma once
#include <cstdlib>
#include <cstring>

#include "data/img.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"

namespace bench_scene {

constexpr int kLayerW = 600, kLayerH = 720;

inline void FillBusy(int slot, u32 seed) {
  GfxSurface* s = Gfx_SlotSurface(slot);
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      const u32 p = ((u32)(x * 7 + y * 13 + seed) & 0xFF) << 16 | ((u32)((x ^ y) + seed) & 0xFF) << 8 |
                    ((u32)(x * y + seed) & 0xFF);
      std::memcpy(s->pixels + (size_t)y * s->pitch + (size_t)x * 4, &p, 4);
    }
}

inline bool BuildScene() {
  for (int slot : {SLOT_PAGE_A, SLOT_PAGE_B, SLOT_LAYER_FADE})
    if (!Gfx_CreateSurface(slot, SCREEN_WIDTH, SCREEN_HEIGHT)) return false;
  if (!Gfx_CreateSurface(SLOT_PLANE_FIRST, 1600, 900)) return false;
  FillBusy(SLOT_PLANE_FIRST, 0);
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  LayerRecord& bg = g_Layers[0];
  bg.shown = 1;
  bg.sourceRect = {100, 50, 100 + SCREEN_WIDTH, 50 + SCREEN_HEIGHT};
  bg.destRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  for (int L = 1; L <= 6; ++L) {
    const int slot = Scene_LayerImageSlot(L);
    if (!Gfx_CreateSurface(slot, kLayerW, kLayerH) || !Gfx_CreateSurface(SLOT_LAYER_WORK_FIRST + L, kLayerW, kLayerH))
      return false;
    FillBusy(slot, (u32)L * 40);
    LayerBuffers& b = g_LayerBuffers[L];
    b.mask = Img_AllocAligned((size_t)kLayerW * kLayerH, &b.maskRaw);
    if (!b.mask) return false;
    b.maskWidth = kLayerW;
    b.maskHeight = kLayerH;
    // A figure: clear at the sides, a soft edge, solid in the middle.
    for (int y = 0; y < kLayerH; ++y)
      for (int x = 0; x < kLayerW; ++x) {
        const int d = std::abs(x - kLayerW / 2);
        b.mask[(size_t)y * kLayerW + x] = d > 250 ? 0 : d > 200 ? (u8)((250 - d) * 5) : 255;
      }
    LayerRecord& r = g_Layers[L];
    r.shown = 1;
    r.sourceRect = {0, 0, kLayerW, kLayerH};
    const int x = -100 + (L - 1) * 140;
    r.destRect = {x, 0, x + kLayerW, kLayerH};
  }
  return true;
}

}  // namespace bench_scene
