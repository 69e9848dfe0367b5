// The fog: a coloured haze laid over the composed page through a drifting 800 x 600
// mask, its strength rising and falling between two levels. It is part of the scene:
// Scene_Compose draws it after the background unless variable 975 hides it, and while it
// is active the frame renderer recomposes every frame and advances it with Fog_Tick.
// One object for the process (g_Fog, made at start-up); its state is saved with a game.
// Main thread only.
#pragma once
#include <cstddef>

#include "gfx/progress.h"
#include "types.h"

constexpr int SLOT_FOG = 2019;
constexpr i32 FOG_MASK_WIDTH = 800;
constexpr i32 FOG_MASK_HEIGHT = 600;

struct FogState {
  i32 slot;  // SLOT_FOG, 800 x 600
  u32 active;
  u32 colourChanged;  // the fog picture must be filled with the colour before the next draw
  u8 colour[4];       // blue, green, red, reserved
  u32 alphaLow;       // strength 0..255
  u32 alphaHigh;
  i32 alphaPeriod;  // ms of one strength cycle
  ProgressCounter alphaCounter;
  i32 driftXAmplitude;  // largest horizontal mask offset
  i32 driftYPeriod;
  ProgressCounter driftXCounter;
  i32 driftYAmplitude;
  i32 driftXPeriod;
  ProgressCounter driftYCounter;
  u8* maskRaw;  // block to free
  u8* mask;     // "fog.msk", 800 x 600, rows of 800 bytes; null when missing or of another size
};
static_assert(offsetof(FogState, alphaCounter) == 28);
static_assert(offsetof(FogState, driftXCounter) == 64);
static_assert(offsetof(FogState, driftYCounter) == 100);
static_assert(offsetof(FogState, maskRaw) == 128);

// The fog block of a game save: nine 32-bit words.
struct FogSaveRecord {
  u32 active;
  u32 alphaLow;
  u32 alphaHigh;
  u8 colour[4];  // as stored: blue, green, red, reserved
  i32 driftXAmplitude;
  i32 driftYAmplitude;
  i32 driftXPeriod;
  i32 driftYPeriod;
  i32 alphaPeriod;
};
static_assert(sizeof(FogSaveRecord) == 36, "the fog block of a game save");
static_assert(offsetof(FogSaveRecord, colour) == 12);
static_assert(offsetof(FogSaveRecord, alphaPeriod) == 32);

// ---- the object (lives for the process; null when it could not be made) ---------------
extern FogState* g_Fog;

// Inactive, counters idle; slot 2019 made at 800 x 600 and "fog.msk" loaded from
// chip.arc. A mask of any other size is dropped with one line on stderr; without a mask
// the fog never starts. Returns the state.
FogState* Fog_LoadAssets(FogState* state);
// Releases slot 2019 and the mask.
void Fog_Free(FogState* state);
// g_Fog made with Fog_LoadAssets, and freed.
void Fog_Create();
void Fog_Destroy();

// The command's operands: colour, the two strengths, then the strength period and the
// horizontal and vertical drift (amplitude and period of each). Every counter runs for
// ever; one whose period is 0 stays still. Nothing without the object or its mask.
void Fog_Start(u8 red, u8 green, u8 blue, u8 alphaLow, u8 alphaHigh, i16 alphaPeriod, i16 driftXAmplitude,
               i16 driftXPeriod, i16 driftYAmplitude, i16 driftYPeriod);
void Fog_Stop();
int Fog_Active();
// Advances the horizontal, vertical and strength cycles by dt ms.
void Fog_Tick(u32 dt);
// Lays the fog over the whole of slot page (nothing when it is not active).
void Fog_Draw(int page);

// The strength and the two mask offsets (0..799, 0..599) at the counters' positions.
i32 Fog_Strength(const FogState& fog);
void Fog_Offsets(const FogState& fog, i32* sx, i32* sy);

// ---- saves ----------------------------------------------------------------------------
void Fog_Save(FogSaveRecord* out);
// Takes the saved fields (strengths cut to 255); an active fog restarts its three cycles
// from position 0 and refills its colour.
void Fog_Load(const FogSaveRecord& in);
