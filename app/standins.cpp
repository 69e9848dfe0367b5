// Least bodies for what is not built yet; see standins.h for the list.
#include "app/standins.h"

// display
void Gfx_RestoreLostSurfaces() {}

// screen frame
void Overlay_SelectFrame() {}

// screen effects
int Fx_ScreenEffectRepeating() { return 0; }
