#include "gfx/lost_surfaces.h"

#include "audio/movie.h"
#include "gfx/anim_plane.h"
#include "gfx/device.h"
#include "gfx/effect_layer.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/motion.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "script/vars.h"
#include "text/caption.h"
#include "text/message_history.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "text/text_object.h"
#include "ui/backlog.h"
#include "ui/config_screen.h"
#include "ui/glossary.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "ui/ui_services.h"
#include "ui/yes_no.h"

namespace {

constexpr u32 kTintFill = 0x402000;
static_assert(ANIM_PLANE_COUNT == LAYER_COUNT);  // plane p belongs to layer p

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
  g_BackdropFrozen = 0;  // the dialog's backdrop is taken again when it is next needed

  // What keeps rendered text or pictures in a slot that came back empty draws it again;
  // each mark is a no-op for an object that holds nothing.
  Msg_RequestTextRedraw();  // the message text and the face
  TextObj_MarkNeedsRender();
  Caption_MarkNeedsRender(&g_TimeCaption);
  Caption_MarkNeedsRender(&g_ChapterCaption);
  for (CaptionSprite& c : g_SpareCaptions) Caption_MarkNeedsRender(&c);
  if (g_Fog) g_Fog->colourChanged = 1;
  Gfx_FillSlot(SLOT_TINT_FILL, kTintFill);
  for (int L = 0; L < LAYER_COUNT; ++L) {
    const LayerRecord& r = g_Layers[L];
    if (r.filterStrength != 0) Scene_ApplyLayerFilter(L, r.filterKind, r.filterStrength, 1);
    if (g_AnimPlaneFramesLoaded[L]) g_AnimPlanes[L].redraw = 1;
  }

  if (!SystemScreenOpen()) {
    Scene_Compose(0);
  } else {
    // The scene behind the screens shows the movie's frame, not the slot's reloaded picture.
    const GfxRect full = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    const int noRewind = Scr_GetVar(VAR_MOVIE_NO_LOOP);
    if (g_MovieState == 3)
      Movie_UpdateFrame(Gfx_SlotSurface(SLOT_PLANE_FIRST), full, noRewind);
    else if (g_MovieState == 4)
      Movie_UpdateFrame(Gfx_SlotSurface(SLOT_INSET_PANEL), Scene_InsetMovieRect(), noRewind);
    g_UiRecompose = 1;
    // Each open screen's frames came back as loaded: it redraws the scene behind it and
    // blends them over it again.
    SaveUi_RestoreAfterDeviceLoss();
    Shortcut_RestoreAfterDeviceLoss();
    ConfigUi_RestoreAfterDeviceLoss();
    Backlog_RestoreAfterDeviceLoss();
    Kw_RestoreAfterDeviceLoss();
    if (g_YesNo.open) g_UiRedraw = 1;
  }
  Trans_FlipPages();
}
