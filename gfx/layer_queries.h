// What the rest of the engine asks of, and sets in, the layer records: whether
// a layer is shown or shows its animation plane, the placement of a freshly
// loaded plane, the per-transition redraw of animated character layers, and the
// small flag sweeps of the frame renderer and the transition command. Main
// thread only.
#pragma once
#include "types.h"

// 1 when layer 0..6 is drawn; 0 outside the range.
int Scene_LayerShown(int layer);
// 1 when layer 0..6 shows its animation plane; 0 outside the range.
int Scene_LayerAnimated(int layer);
void Scene_SetLayerAnimated(int layer, u32 on);

// After a plane was loaded into layer L (its frames in the layer's slots) at
// (x, y): the background takes the scroll window (x, y, x + 1280, y + 720); a
// character layer gets the plane's mask ("<plane name>.msk", frame 1, at the
// size of frame 0), its work surface and its place (x, y) at the picture's
// size. Both are shown and changed, unzoomed, unfiltered and without effect. 0,
// or the error box kind of a fatal stop (1 memory, 2 file).
int Scene_PlaceLoadedPlane(int layer, i32 x, i32 y);

// Every shown, unzoomed character layer whose g_LayerAnimated entry is set,
// drawn again into dstSlot: frame 0 through its mask at its place, then its
// objects' current cells.
void Scene_RedrawAnimatedLayers(int dstSlot);
// g_LayerAnimated[1..6] from the layers' animated flags.
void Scene_RefreshLayerAnimatedFlags();
// The changed flag of all seven layers cleared.
void Scene_ClearLayerChangedFlags();
// 1 when a shown character layer has effect 18 or 19 (noise that moves every
// frame).
int Scene_AnyNoiseLayer();
// Every shown and zoomed layer gets rezoom = 1.
void Scene_MarkZoomedLayersForRezoom();

// What the picture-following voice pan reads of a layer.
struct VoiceLayerView {
  u32 shown;
  char name[16];  // image stem
  i32 sourceLeft;
  i32 sourceRight;
  i32 destLeft;
};
// Layer 0..6 as the pan sees it; 0 and an empty view outside the range.
int Scene_GetLayerView(int layer, VoiceLayerView* out);
