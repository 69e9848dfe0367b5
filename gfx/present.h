// Getting the finished picture of SLOT_SCREEN onto the window: the last stage of every
// frame (Gfx_FinishFrame) and the present itself. Main thread only.
//
// Two ways to the window. Scaled: slot 0 holds the 1280x720 picture and the platform
// draws the viewport's source rectangle of it onto the viewport's destination, linearly
// filtered, black around it. Back buffer: the picture was already put into the back
// buffer at its final size (exclusive full screen, the software-scaled UseCV path, a
// cleared screen) and is shown 1:1.
#pragma once
#include "gfx/gfx_types.h"
#include "types.h"

enum GfxPresentSource : u32 { GFX_PRESENT_SCALED = 0, GFX_PRESENT_BACKBUFFER = 1 };

// What the next present shows (set by Gfx_FinishFrame and Gfx_ClearAndPresent).
extern u32 g_PresentSource;

// Shows the frame. 1, or 0 when the display is not ready, there is no window or the
// platform failed. Applies the VSync setting to the renderer first.
int Gfx_Present(u32 window);
// Fills the back buffer black and presents it (when the display exists).
int Gfx_ClearAndPresent(u32 window);

// The final stage of a frame: slot 1 to slot 0 (or to the back buffer in exclusive full
// screen), or scaled in software into the back buffer when the screen is 32 bits deep and
// the UseCV display setting is on. d3dRendered: the effect layer has already drawn the
// frame (into the back buffer in exclusive full screen, else into slot 0).
void Gfx_FinishFrame(int d3dRendered);

// The software scaling of the UseCV path into slot 0 and the back buffer, exposed for
// tests: the viewport's destination D (truncated), clipped to slot 0 with the source cut
// to match. Returns the rectangle of slot 0 and the back buffer that was written (empty
// when nothing was).
GfxRect Gfx_ScaleIntoBackBuffer();
