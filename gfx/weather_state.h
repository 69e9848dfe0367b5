// The weather's record: kind, density, spawn times, its .fil mask and the 3 x 70 particles.
// Game saves store it raw, so its layout is a file format. Until the particles are drawn
// the record stays as the weather command and a loaded save leave it (zeros in a new game).
// Main thread only.
#pragma once
#include <cstddef>

#include "data/fil.h"
#include "types.h"

constexpr int WEATHER_DEPTH_LAYERS = 3;
constexpr int WEATHER_PARTICLES_PER_LAYER = 70;

// Eleven 32-bit fields; only these are shared by every kind.
struct WeatherParticle {
  i32 kindState0, kindState1;
  u32 alive;
  i32 phase;    // 0..239, offset into the sway table
  i32 variant;  // adds to the speed or picks a picture
  i32 kindState2;
  i32 x, y;  // in the background's scroll window
  i32 kindState3, kindState4, kindState5;
};
static_assert(sizeof(WeatherParticle) == 44);
static_assert(offsetof(WeatherParticle, alive) == 8);
static_assert(offsetof(WeatherParticle, x) == 24);

struct WeatherState {
  u32 enabled;
  i32 kind;      // 1..16
  i32 level;     // density 0..3
  i32 perSpawn;  // particles added per spawn
  u32 lastSpawn[WEATHER_DEPTH_LAYERS];
  FilBitmap mask;  // as g_FilMask holds it; its buffers live beside that
  WeatherParticle particles[WEATHER_DEPTH_LAYERS][WEATHER_PARTICLES_PER_LAYER];
};
static_assert(sizeof(WeatherState) == 9312);
static_assert(offsetof(WeatherState, lastSpawn) == 16);
static_assert(offsetof(WeatherState, mask) == 28);
static_assert(offsetof(WeatherState, particles) == 72);

// ---- game state (saved raw; zeroed by the game reset) ---------------------------------
extern WeatherState g_Weather;
void Weather_ResetState();
