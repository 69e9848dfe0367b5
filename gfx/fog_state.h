// What a game save holds of the fog: nine 32-bit words in a fixed order (a file format).
// The fog object itself comes with the fog effect; until then the record keeps what the
// fog commands and a loaded save set (zeros: no fog). Main thread only.
#pragma once
#include <cstddef>

#include "types.h"

struct FogSaveRecord {
  u32 active;
  u32 alphaLow;
  u32 alphaHigh;
  u8 colour[4];  // blue, green, red, reserved
  i32 driftXAmplitude;
  i32 driftYAmplitude;
  i32 driftXPeriod;
  i32 driftYPeriod;
  i32 alphaPeriod;
};
static_assert(sizeof(FogSaveRecord) == 36);
static_assert(offsetof(FogSaveRecord, colour) == 12);
static_assert(offsetof(FogSaveRecord, alphaPeriod) == 32);

// ---- game state (saved; zeroed by the game reset) -------------------------------------
extern FogSaveRecord g_FogRecord;
void Fog_ResetRecord();
