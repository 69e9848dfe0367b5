/*
 * Reads and sets the layer records and puts a freshly loaded plane on the screen.
 * Scene_PlaceLoadedPlane expects the frames to be in the layer's slots already; it adds the mask,
 * work surface and rectangles and clears the layer's g_LayerAnimated entry.
 * Scene_RefreshLayerAnimatedFlags copies the records' animated flags into those entries, and
 * Scene_RedrawAnimatedLayers draws only layers whose entry is set, so a newly placed character
 * plane is left out until the next refresh.
 */
#include "gfx/layer_queries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/anim_plane.h"
#include "gfx/blit.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/surface.h"

int Scene_LayerShown(int layer) { return Scene_LayerInRange(layer) && g_Layers[layer].shown ? 1 : 0; }

int Scene_LayerAnimated(int layer) { return Scene_LayerInRange(layer) && g_Layers[layer].animated ? 1 : 0; }

void Scene_SetLayerAnimated(int layer, u32 on) {
  if (Scene_LayerInRange(layer)) g_Layers[layer].animated = on ? 1 : 0;
}

namespace {

// The plane's mask at the size of its frame 0 into layer L's buffers. 0, 1
// memory, 2 file.
int LoadPlaneMask(int L, i32 w, i32 h) {
  const AnimPlane &pl = g_AnimPlanes[L];
  char name[ANIM_NAME_SIZE + 8];
  // The precision limits the read to ANIM_NAME_SIZE - 1 bytes, so a name field without a NUL is
  // not read past its end.
  std::snprintf(name, sizeof name, "%.*s.msk", (int)strnlen(pl.name, ANIM_NAME_SIZE - 1), pl.name);
  char archive[ARC_PLANE_NAME_BUFFER] = {};
  Arc_SelectPlaneArchive(name, archive);
  // The old mask goes before the new one is decoded, so after a failure the layer has no mask
  // rather than one that belongs to another picture.
  Scene_FreeLayerMask(L);
  const size_t size = (size_t)w * (size_t)h;
  u8 *raw = nullptr;
  u8 *bits = Img_AllocAligned(size, &raw);
  if (!bits) return 1;
  // Every blend reads the mask with the picture's rows, so one of another shape
  // is refused like a missing one.
  KelFrameRecord rec{};
  if (!Kel_DecodeFrameToBuffer(archive, name, &rec, bits, size, 1, 0) || rec.width != (u32)w || rec.height != (u32)h) {
    std::free(raw);
    return 2;
  }
  LayerBuffers &b = g_LayerBuffers[L];
  // From here the layer owns the block. Scene_FreeLayerMask later frees maskRaw, never the aligned
  // pointer.
  b.maskRaw = raw;
  b.mask = bits;
  b.maskWidth = (u32)w;
  b.maskHeight = (u32)h;
  return 0;
}

}  // namespace

int Scene_PlaceLoadedPlane(int layer, i32 x, i32 y) {
  if (!Scene_LayerInRange(layer)) return 0;
  LayerRecord &r = g_Layers[layer];
  if (layer == 0) {
    r.sourceRect = {x, y, x + SCREEN_WIDTH, y + SCREEN_HEIGHT};
    r.destRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  } else {
    i32 w = 0, h = 0;
    if (!Gfx_GetSurfaceSize(Scene_LayerImageSlot(layer), &w, &h) || !Img_SizeOk((u32)w, (u32)h)) {
      Scene_FreeLayerMask(layer);
      return 2;
    }
    // The stops return before the record is written, so it keeps its earlier rectangles and flags
    // even though the old mask is already gone.
    if (const int stop = LoadPlaneMask(layer, w, h)) return stop;
    if (!Gfx_CreateSurface(SLOT_LAYER_WORK_FIRST + layer, w, h)) return 1;
    r.destRect = {x, y, x + w, y + h};
    r.sourceRect = {0, 0, w, h};
    g_LayerAnimated[layer] = 0;
  }
  r.shown = 1;
  r.changed = 1;
  r.zoomed = 0;
  // The new pixels carry no filter. With the sum at 0, Scene_ApplyLayerFilter accepts either kind
  // again.
  r.filterStrength = 0;
  if (layer != 0) {
    Scene_FreeZoomMask(layer);
    Gfx_ReleaseSurface(SLOT_LAYER_ZOOM_FIRST + layer);
  }
  r.zoomX = r.zoomY = 1.0;
  r.rotation = 0.0;
  if (layer == 0) g_ZoomCentre = {640, 360};
  r.effect = 0;
  return 0;
}

void Scene_RedrawAnimatedLayers(int dstSlot) {
  for (int L = 1; L < LAYER_COUNT; ++L) {
    const LayerRecord &r = g_Layers[L];
    const LayerBuffers &b = g_LayerBuffers[L];
    // A zoomed layer is on the picture at its zoomed size; its unscaled frames
    // would land beside it.
    if (!r.shown || !g_LayerAnimated[L] || r.zoomed) continue;
    const GfxPoint at{r.destRect.left, r.destRect.top};
    const GfxPoint from{r.sourceRect.left, r.sourceRect.top};
    // Without a mask frame 0 is skipped, but the object cells below are still drawn.
    if (b.mask)
      Blt_Blend(GfxSize{r.sourceRect.right - r.sourceRect.left, r.sourceRect.bottom - r.sourceRect.top}, from, dstSlot,
                dstSlot, PLANE_SLOT_BASE[L - 1], at, at, 0, b.mask, BLEND_MASK_ALPHA,
                (size_t)b.maskWidth * b.maskHeight);
    // Cells sit at their frame positions in the layer's picture, which lands at
    // the layer's place.
    BltListEntry list[ANIM_OBJECT_COUNT + 1];
    // The list entries hold pointers into these arrays, so both must stay alive until
    // Gfx_BltFastList returns.
    GfxRect src[ANIM_OBJECT_COUNT], dst[ANIM_OBJECT_COUNT];
    int n = 0;
    for (int o = 0; o < ANIM_OBJECT_COUNT; ++o) {
      int slot = 0;
      const KelFrameRecord *rec = nullptr;
      if (!Anim_ObjectCell(L, o, &slot, &rec)) continue;
      // With the layer at x 300, a cell at 40 and a source part starting at 10, the cell lands at
      // 300 + 40 - 10 = 330.
      const i32 cx = at.x + (i32)rec->x - from.x, cy = at.y + (i32)rec->y - from.y;
      src[n] = {0, 0, (i32)rec->width, (i32)rec->height};
      dst[n] = {cx, cy, cx + (i32)rec->width, cy + (i32)rec->height};
      list[n] = {dstSlot, slot, &src[n], &dst[n], rec->aux ? BLT_SRCCOLORKEY : 0u};
      ++n;
    }
    if (n == 0) continue;
    list[n] = {BLT_LIST_END, 0, nullptr, nullptr, 0};
    Gfx_BltFastList(list);
  }
}

void Scene_RefreshLayerAnimatedFlags() {
  for (int L = 1; L < LAYER_COUNT; ++L) g_LayerAnimated[L] = g_Layers[L].animated ? 1 : 0;
}

void Scene_ClearLayerChangedFlags() {
  for (LayerRecord &r : g_Layers) r.changed = 0;
}

int Scene_AnyNoiseLayer() {
  for (int L = 1; L < LAYER_COUNT; ++L) {
    const LayerRecord &r = g_Layers[L];
    if (r.shown && (r.effect == LAYER_EFFECT_NOISE || r.effect == LAYER_EFFECT_FRAME_NOISE)) return 1;
  }
  return 0;
}

void Scene_MarkZoomedLayersForRezoom() {
  for (LayerRecord &r : g_Layers)
    if (r.shown && r.zoomed) r.rezoom = 1;
}

int Scene_GetLayerView(int layer, VoiceLayerView *out) {
  std::memset(out, 0, sizeof *out);
  if (!Scene_LayerInRange(layer)) return 0;
  const LayerRecord &r = g_Layers[layer];
  out->shown = r.shown;
  static_assert(sizeof out->name == sizeof r.name);
  std::memcpy(out->name, r.name, sizeof out->name);
  // The name is copied byte for byte, so the last byte is forced to NUL for readers that take it
  // as a string.
  out->name[sizeof out->name - 1] = 0;
  out->sourceLeft = r.sourceRect.left;
  out->sourceRight = r.sourceRect.right;
  out->destLeft = r.destRect.left;
  return 1;
}
