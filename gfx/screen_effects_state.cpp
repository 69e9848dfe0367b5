/*
 * Defines the records of the overlay devices and resets them, all but g_ScreenEffect; the plane
 * overlay's image is released before its record is cleared.
 */
#include "gfx/screen_effects_state.h"

#include "gfx/overlays.h"
#include "gfx/screen_effects.h"

ScreenEffectState g_ScreenEffect;
ScreenPulse g_ScreenPulse;
PlaneOverlay g_PlaneOverlay;
ReticleMarker g_ReticleMarkers[RETICLE_MARKER_COUNT];

void Overlay_ResetState() {
  g_ScreenPulse = {};
  Fx_StopPulseCounter();
  Fx_FreeScreenEffectResources();
  Overlay_FreeImage();
  g_PlaneOverlay = {};
  Overlay_ResetFrame();
  for (ReticleMarker& m : g_ReticleMarkers) {
    m = {};
    m.x = 400;
    m.y = 300;
  }
}
