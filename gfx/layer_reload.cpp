// Reloading a layer's picture with its mask and filter, and swapping two character layers.
#include "gfx/scene.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "data/img.h"
#include "gfx/scene_parts.h"
#include "gfx/surface.h"

using namespace scene_parts;

namespace {

// Decodes "<stem>.msk" frame 1 as layer L's mask at the size of its image slot.
int LoadLayerMask(int L, Stem stem, int effect) {
  i32 w = 0, h = 0;
  if (!Gfx_GetSurfaceSize(Scene_LayerImageSlot(L), &w, &h)) return 0;
  char name[32], archive[ARC_PLANE_NAME_BUFFER];
  std::snprintf(name, sizeof name, "%.*s.msk", stem.len, stem.s);
  Arc_SelectPlaneArchive(name, archive);
  // The size is read first, so a slot without a surface leaves the old mask in place; a failed
  // decode after this point leaves none.
  Scene_FreeLayerMask(L);
  LayerBuffers& b = g_LayerBuffers[L];
  if (!Img_LoadMaskOfSize(archive, name, 1, (u32)w, (u32)h, effect, &b.maskRaw, &b.mask)) return 0;
  b.maskWidth = (u32)w;
  b.maskHeight = (u32)h;
  return 1;
}

}  // namespace

// Rebuilds pixels, mask, filter and work surface from what the record remembers. A still picture
// gets its recorded filter back whenever the sum is not 0, an animated plane only when
// refilterPlane is set. A layer with neither plane nor name returns 1 unchanged.
int Scene_ReloadLayer(int L, int refilterPlane) {
  if (!Scene_LayerInRange(L)) return 0;
  LayerRecord& r = g_Layers[L];
  if (r.zoomed) r.rezoom = 1;
  const Stem stem = LayerStem(L);
  if (r.animated) {
    if (!Anim_LoadPlaneImage(L)) return 0;
    if (L > 0 && !LoadLayerMask(L, stem, 0)) return 0;
    if (refilterPlane && r.filterStrength != 0 && !Scene_ApplyLayerFilter(L, r.filterKind, r.filterStrength, 1))
      return 0;
  } else if (r.name[0]) {
    char name[32], archive[ARC_PLANE_NAME_BUFFER];
    PlaneImageName(L, stem, name, archive);
    if (!Img_LoadFramesToSurface(Scene_LayerImageSlot(L), r.frame, archive, name, r.effect)) return 0;
    // The mask must be loaded before the filter runs, because Scene_ApplyLayerFilter passes it on
    // to Fx_ApplyFilter.
    if (L > 0 && !LoadLayerMask(L, stem, r.effect)) return 0;
    if (r.filterStrength != 0 && !Scene_ApplyLayerFilter(L, r.filterKind, r.filterStrength, 1)) return 0;
  } else {
    return 1;
  }
  if (L == 0) return 1;
  const LayerBuffers& b = g_LayerBuffers[L];
  return Gfx_CreateSurface(SLOT_LAYER_WORK_FIRST + L, (i32)b.maskWidth, (i32)b.maskHeight);
}

namespace {
// Reloads layer L's picture after a swap; 0 ends the swap.
int ReloadSwappedLayer(int L) { return Scene_ReloadLayer(L, 0); }
}  // namespace

// Takes character indices from 0, so a = 0 and b = 2 exchange layers 1 and 3. Only records and
// plane state are swapped; masks and surfaces stay with their layer number and are made again from
// the swapped records.
void Scene_SwapLayers(int a, int b) {
  if (a < 0 || a >= CHARACTER_LAYER_COUNT || b < 0 || b >= CHARACTER_LAYER_COUNT) return;
  const int A = a + 1, B = b + 1;
  std::swap(g_Layers[A], g_Layers[B]);
  std::swap(g_AnimPlanes[A], g_AnimPlanes[B]);
  for (int L : {A, B}) {
    Scene_FreeLayerMask(L);
    Scene_FreeZoomMask(L);
    if (g_Layers[L].animated) Anim_FreePlane(L, 1);
  }
  for (int L : {std::min(A, B), std::max(A, B)}) {
    if (!ReloadSwappedLayer(L)) return;
    // With a equal to b the second pass would only load the same layer again.
    if (A == B) return;
  }
}
