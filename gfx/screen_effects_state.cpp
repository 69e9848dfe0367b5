#include "gfx/screen_effects_state.h"

ScreenPulse g_ScreenPulse;
PlaneOverlay g_PlaneOverlay;
ReticleMarker g_ReticleMarkers[RETICLE_MARKER_COUNT];

void Overlay_ResetState() {
  g_ScreenPulse = {};
  g_PlaneOverlay = {};
  for (ReticleMarker& m : g_ReticleMarkers) {
    m = {};
    m.x = 400;
    m.y = 300;
  }
}
