/*
 * Holds the layer and picture state and releases the masks kept beside it. Records and buffers are
 * separate arrays under the same index, so clearing a record frees nothing; Scene_ResetLayers
 * therefore frees a layer's masks along with zeroing its record. The free functions ignore an
 * index out of range and null their pointers, so a repeated call has nothing left to free.
 */
#include "gfx/layers.h"

#include <cstdlib>
#include <cstring>

const int PLANE_SLOT_BASE[CHARACTER_LAYER_COUNT] = {Scene_LayerImageSlot(1), Scene_LayerImageSlot(2),
                                                    Scene_LayerImageSlot(3), Scene_LayerImageSlot(4),
                                                    Scene_LayerImageSlot(5), Scene_LayerImageSlot(6)};

LayerRecord g_Layers[LAYER_COUNT];
LayerPicture g_LayerPictures[LAYER_PICTURE_COUNT];
i32 g_LayerLoadEffect[CHARACTER_LAYER_COUNT];
u32 g_LayerAnimated[LAYER_COUNT];
LayerBuffers g_LayerBuffers[LAYER_COUNT];
LayerPictureBuffers g_LayerPictureBuffers[LAYER_PICTURE_COUNT];

void Scene_FreeLayerMask(int layer) {
  if (!Scene_LayerInRange(layer)) return;
  LayerBuffers& b = g_LayerBuffers[layer];
  // The aligned mask pointer may lie inside this block, so only maskRaw can be given to free.
  std::free(b.maskRaw);
  b.maskRaw = b.mask = nullptr;
  b.maskWidth = b.maskHeight = 0;
}

void Scene_FreeZoomMask(int layer) {
  if (!Scene_LayerInRange(layer)) return;
  LayerBuffers& b = g_LayerBuffers[layer];
  std::free(b.zoomMaskRaw);
  b.zoomMaskRaw = b.zoomMask = nullptr;
  b.zoomMaskWidth = b.zoomMaskHeight = 0;
}

void Scene_FreePictureMask(int picture) {
  if (picture < 0 || picture >= LAYER_PICTURE_COUNT) return;
  LayerPictureBuffers& b = g_LayerPictureBuffers[picture];
  std::free(b.maskRaw);
  b.maskRaw = b.mask = nullptr;
}

void Scene_ResetLayers() {
  for (int l = 0; l < LAYER_COUNT; ++l) {
    Scene_FreeLayerMask(l);
    Scene_FreeZoomMask(l);
    g_Layers[l] = LayerRecord{};
    // A zeroed record would carry a zoom factor of 0; 1.0 is the unscaled size.
    g_Layers[l].zoomX = g_Layers[l].zoomY = 1.0;
  }
  for (int i = 0; i < LAYER_PICTURE_COUNT; ++i) {
    Scene_FreePictureMask(i);
    g_LayerPictures[i] = LayerPicture{};
  }
  std::memset(g_LayerLoadEffect, 0, sizeof g_LayerLoadEffect);
  std::memset(g_LayerAnimated, 0, sizeof g_LayerAnimated);
}
