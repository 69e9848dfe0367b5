// Filters on a layer's picture, on every frame of its animation plane.
#include "gfx/scene.h"

#include <algorithm>

#include "data/kel.h"
#include "gfx/effects.h"
#include "gfx/scene_parts.h"

using namespace scene_parts;

int Scene_ApplyLayerFilter(int layer, int kind, int strength, int reapply) {
  if (!Scene_LayerInRange(layer) || kind < 0 || kind >= FX_FILTER_KINDS) return 0;
  if (strength <= 0) return 1;
  LayerRecord& r = g_Layers[layer];
  // One layer stores a single kind and a single sum, so a fresh request of another kind is
  // refused; a mixture could not be rebuilt later.
  if (!reapply && r.filterStrength != 0 && r.filterKind != kind) return 0;
  const int base = Scene_LayerImageSlot(layer);
  if (!Fx_ApplyFilter(kind, base, layer == 0 ? nullptr : g_LayerBuffers[layer].mask, strength)) return 0;
  if (r.animated) {
    char name[32], archive[ARC_PLANE_NAME_BUFFER];
    PlaneImageName(layer, LayerStem(layer), name, archive);
    const u32 count = std::min<u32>(Kel_GetFrameCount(archive, name), ANIM_PLANE_MAX_FRAMES);
    for (u32 i = 1; i < count; ++i)
      if (!Fx_ApplyFilter(kind, base + (int)i, nullptr, strength)) return 0;
  }
  // Strengths add up: 3 and then 2 record 5, which a reload passes back in one call with reapply
  // set. Adding it again there would double the sum.
  if (!reapply) {
    r.filterStrength += strength;
    r.filterKind = kind;
  }
  if (r.zoomed) r.rezoom = 1;
  return 1;
}
