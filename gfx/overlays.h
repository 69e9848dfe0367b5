// What lies over the scene besides the screen effect: the plane overlay the compositor
// draws above one layer, the screen frame (letterbox bars or a framing picture) with its
// fades, and the six reticle markers. The saved records are in gfx/screen_effects_state.h.
// Main thread only.
#pragma once
#include "gfx/gfx_types.h"
#include "gfx/progress.h"
#include "gfx/screen_effects_state.h"
#include "types.h"

constexpr int SLOT_PLANE_OVERLAY = 13;

// The screen frame shown, as selected by script variable 991. Not saved.
struct ScreenFrameOverlay {
  i32 current;    // 0 none, 1 letterbox bars, 2 "sepfrm", 3 "tvfrm"
  i32 previous;   // drawn while fading out to 0
  i32 direction;  // +1 fading in, -1 fading out
  u32 fadePending;
  u8* maskRaw;  // std::free
  u8* mask;     // the frame picture's 8-bit mask, rows of the picture's width
  i32 maskWidth, maskHeight;
  ProgressCounter fade;  // armed by the next transition
};
extern ScreenFrameOverlay g_ScreenFrame;
constexpr int SCREEN_FRAME_COUNT = 4;
// The frame pictures by number; null for those that have none.
extern const char* const SCREEN_FRAME_NAMES[SCREEN_FRAME_COUNT];

// ---- plane overlay ---------------------------------------------------------------------
// "<name>.kel" (frame 1, at least 1280 x 720) into slot 13 and "<name>.msk" of the same
// size, from the plane archive; position -1..6 (6: above the background, turned into -1
// at the first draw). 1, or 0 with nothing shown. The name is kept cut to its field.
int Overlay_LoadImage(int position, const char* name);
void Overlay_FreeImage();
// Called by the compositor with p = -1 after the background and p = 0..5 after character
// layer p + 1: the overlay blended through its mask when it sits there.
void Overlay_DrawImage(int page, int p);

// ---- screen frame ----------------------------------------------------------------------
// Selects frame n: the picture and mask of frames 2 and 3 loaded, the change waiting for
// the next transition to fade it. 1, or 0 when n names no frame or its picture or mask
// cannot be loaded (no frame is shown then).
int Overlay_SelectFrame(int n);
// Draws the frame over slot 1 and advances its fade by dt ms: 1 while a change fades.
int Overlay_DrawFrame(u32 dt);
// When a frame is shown and its fade counter idles: armed once for periodMs (active only
// for a nonzero period).
void Overlay_ArmFrameFade(u32 periodMs);
// When a frame is shown and its fade runs: the fade's period.
void Overlay_SetFrameFadePeriod(u32 periodMs);
// The frame's picture and mask freed, nothing shown, the fade stopped.
void Overlay_ResetFrame();

// ---- reticle markers -------------------------------------------------------------------
// Draws marker 0..5 into slot 1: 1 when it is shown, else 0.
int Overlay_DrawReticle(int marker);
// The glide counter of marker 0..5; null for another number.
ProgressCounter* Overlay_ReticleCounter(int marker);
// Shown at once at point (nothing else changes).
void Overlay_SetReticle(int marker, GfxPoint point);
// A 200 ms glide from where the marker is to point; Show also shows the ring.
void Overlay_MoveReticle(int marker, GfxPoint point);
void Overlay_ShowReticle(int marker, GfxPoint point);
// Cross-hair and ring hidden, the counter stopped.
void Overlay_HideReticle(int marker);
