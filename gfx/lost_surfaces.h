// The picture after the display was lost or made anew. Our slots are plain memory, which a
// lost device does not take away: a loss (the platform's present failing after a device or
// render-target reset) needs only the effect layer's textures back. A change of screen
// mode releases the display and makes it again: every used slot then comes back at its
// size, refilled from its reload record, and the scene is rebuilt. Main thread only.
#pragma once
#include "types.h"

// 1 when everything lost is back (or the display is not ready); 0 when a texture could not
// be rebuilt. Run by the window procedure on activation and when presenting failed.
int Gfx_RestoreLostSurfaces();
// After a re-creation: marks every picture-holding object for redraw; with no screen open
// recomposes the scene, else each open screen redraws the scene behind it and blends its
// frames over it again; then flips the pages.
void Gfx_RebuildAfterReset();
