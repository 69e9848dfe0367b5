// The display viewport: where the 1280x720 picture goes in the window's client area (or
// on the screen), by one of four fit modes, and the mapping of mouse points between the
// client area and the picture. Main thread only.
#pragma once
#include "gfx/gfx_types.h"
#include "types.h"

constexpr u32 FIT_MODE_FULL = 0;       // stretched over the whole client area
constexpr u32 FIT_MODE_LETTERBOX = 1;  // 16:9 kept, black bars
constexpr u32 FIT_MODE_SIDE_CUT = 2;   // fills the client, the picture's excess is cut
constexpr u32 FIT_MODE_NONE = 3;       // unscaled, centred

struct DisplayViewport {
  u32 fitMode;
  i32 clientWidth, clientHeight;
  i32 backBufferWidth, backBufferHeight;  // stored only
  // Destination corners in client pixels, each (x, y, 0, 0): top-left, top-right,
  // bottom-right, bottom-left. They carry the half-pixel shift of a pixel-centre-at-integer
  // rasteriser; Gfx_ViewportDestRect undoes it for ours.
  float quad[4][4];
  GfxRect sourceRect;  // the part of the picture that is shown
};

// Lives from engine start-up to shutdown; null outside.
extern DisplayViewport* g_Viewport;

// Makes g_Viewport (replacing one that exists) and computes it. 1, or 0 without memory.
int Gfx_CreateViewport(u32 fitMode, i32 clientWidth, i32 clientHeight, i32 backBufferWidth,
                       i32 backBufferHeight);
void Gfx_DestroyViewport();
int Gfx_ViewportExists();

// Recomputes quad and sourceRect from fitMode and the client size. A client size of 0 (a
// minimised window) keeps the previous result.
void Gfx_UpdateViewport(DisplayViewport* v);
// The fit-mode key: nothing at a client of exactly 1280x720; at 16:9 it toggles between
// no fit and full; otherwise it steps 0, 1, 2, 3, 0.
void Gfx_CycleFitMode();
// The client area changed size: stores it and recomputes (when the viewport exists).
void Gfx_OnClientResize(i32 width, i32 height);
// Maps a client point to game coordinates in place (when the viewport exists).
void Gfx_MapMouseToGame(GfxPoint* point);
// Client coordinates to 1280x720 game coordinates and back. Without a viewport the
// picture is taken as unscaled at the client's origin.
void Gfx_WindowToGame(i32 x, i32 y, i32* gameX, i32* gameY);
void Gfx_GameToWindow(i32 gameX, i32 gameY, i32* x, i32* y);

// The destination rectangle for a renderer whose pixel centres lie at half-integers: the
// quad without its half-pixel shift, rounded to whole pixels.
GfxRect Gfx_ViewportDestRect(const DisplayViewport& v);
