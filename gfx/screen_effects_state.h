// The records of the devices laid over the composed scene: the screen effect, the screen
// pulse, the plane overlay and the six reticle markers. The first three and the first four
// fields of each marker are written raw into game saves, so these layouts are a file
// format. Main thread only.
#pragma once
#include <cstddef>

#include "gfx/progress.h"
#include "types.h"

struct ScreenEffectState {
  i32 kind;  // 0 none, 1..8
  i32 repeats;
  i32 position;
  i32 a, b, c, d;
  i32 noWait;
  i32 amplitude;
  u32 alphaTable[256];
};
static_assert(sizeof(ScreenEffectState) == 1060);
static_assert(offsetof(ScreenEffectState, noWait) == 28);
static_assert(offsetof(ScreenEffectState, alphaTable) == 36);

struct ScreenPulse {
  u32 active;
  u32 additive;  // 1 blended with BLEND_ADD, 0 a plain mix
  u8 peak;
  u8 peakPad[3];  // never written by the pulse commands
  u32 reserved;
  u32 currentAlpha;
  u32 period;  // tenths of a second
  u32 colour;  // COLORREF
};
static_assert(sizeof(ScreenPulse) == 28);
static_assert(offsetof(ScreenPulse, peak) == 8);
static_assert(offsetof(ScreenPulse, currentAlpha) == 16);
static_assert(offsetof(ScreenPulse, colour) == 24);

constexpr int PLANE_OVERLAY_NAME_SIZE = 20;
struct PlaneOverlay {
  u32 shown;
  i32 position;   // 0..5 after character layer position + 1, 6 or -1 after the background
  u32 maskBlock;  // placeholder (pointer)
  u32 mask;       // placeholder (pointer)
  char name[PLANE_OVERLAY_NAME_SIZE];
};
static_assert(sizeof(PlaneOverlay) == 36);
static_assert(offsetof(PlaneOverlay, maskBlock) == 8);
static_assert(offsetof(PlaneOverlay, name) == 16);

constexpr int RETICLE_MARKER_COUNT = 6;
struct ReticleMarker {
  u32 shown;
  u32 ringShown;
  i32 x, y;
  ProgressCounter move;  // the 200 ms glide
  i32 prevX, prevY;
};
static_assert(sizeof(ReticleMarker) == 52);
static_assert(offsetof(ReticleMarker, move) == 16);
// What a save holds of a marker: its first four fields.
constexpr size_t RETICLE_SAVED_SIZE = offsetof(ReticleMarker, move);
static_assert(RETICLE_SAVED_SIZE == 16);

// ---- game state (saved; zeroed by the game reset) -------------------------------------
extern ScreenEffectState g_ScreenEffect;
extern ScreenPulse g_ScreenPulse;
extern PlaneOverlay g_PlaneOverlay;
extern ReticleMarker g_ReticleMarkers[RETICLE_MARKER_COUNT];
// The pulse (its counter stopped), the overlay and the screen frame (their pictures and
// masks freed) and the markers (hidden at (400, 300), counters idle).
// The screen effect record belongs to the effect pass and is zeroed with it.
void Overlay_ResetState();
