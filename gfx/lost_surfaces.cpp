#include "gfx/lost_surfaces.h"

#include "gfx/device.h"
#include "gfx/effect_layer.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "text/message_history.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/yes_no.h"

namespace {

constexpr u32 kTintFill = 0x402000;

bool SystemScreenOpen() { return Ui_AnyScreenOpen() || g_YesNo.open; }

}  // namespace

int Gfx_RestoreLostSurfaces() {
  if (!g_DisplayReady) return 1;
  // The primary, the back buffer and the slots cannot be lost here; the rasteriser's
  // states (clamped addressing, no culling, source-alpha blending) are fixed in it.
  return D3dFx_RestoreTextures();
}

int Gfx_RecreateAllSurfaces() {
  for (int n = 0; n < SURFACE_SLOT_COUNT; ++n) {
    const SurfaceSlotInfo info = g_SurfaceSlotInfo[n];
    if (!info.used) continue;
    if (!Gfx_CreateSurface(n, (i32)info.width, (i32)info.height)) return 0;
    if (!Gfx_ReloadSlot(n)) return 0;
  }
  // Movies decode into plain memory too: a playing one carries on into its slot.
  Gfx_RebuildAfterReset();
  Msg_RebuildTextImage(0);
  return D3dFx_RestoreTextures();
}

void Gfx_RebuildAfterReset() {
  g_Transition.active = 0;
  g_BackdropFrozen = 0;
  Face_RequestRedraw();
  g_MsgNeedsRedraw = 1;
  Msg_RequestTextRedraw();
  if (g_Fog) g_Fog->colourChanged = 1;
  Gfx_FillSlot(SLOT_TINT_FILL, kTintFill);
  for (int L = 0; L < LAYER_COUNT; ++L) {
    const LayerRecord& r = g_Layers[L];
    if (r.filterStrength != 0) Scene_ApplyLayerFilter(L, r.filterKind, r.filterStrength, 1);
  }
  if (!SystemScreenOpen()) {
    Scene_Compose(0);
    Trans_FlipPages();
    return;
  }
  // The open screen draws itself again over the scene behind it, which Ui_RedrawScene
  // composes and shows (its own page flip).
  g_UiRecompose = 1;
  g_UiRedraw = 1;
  Ui_RedrawScene(0, 0);
  if (g_SaveScreen.open) SaveUi_Compose();
}
