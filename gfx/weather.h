// Weather: snow, rain, sun glints, lights and petals drawn over the finished picture in
// SLOT_SCREEN every frame, up to 3 x 70 particles in three depth layers (0 nearest, with
// the widest sway). The .fil mask of the background keeps particles off its set bits, and
// shown character layers and their pictures hide the particles behind them. The script's
// weather command (script/commands_weather.cpp) sets the record; variable 987 fades the
// weather in or out with the next transition. Main thread only.
//
// g_Weather is written raw into game saves: its layout is a file format.
#pragma once
#include <cstddef>

#include "data/fil.h"
#include "types.h"

constexpr int WEATHER_LAYERS = 3;
constexpr int WEATHER_PARTICLES = 70;  // per depth layer
constexpr i32 WEATHER_KIND_MAX = 16;   // kinds 1..16; 0 is off

// Slots of the weather sheets, loaded at start-up.
constexpr int SLOT_WEATHER_SAKURA_L = 1997;
constexpr int SLOT_WEATHER_SAKURA_M = 1998;
constexpr int SLOT_WEATHER_SAKURA_S = 1999;
constexpr int SLOT_WEATHER_RAIN3 = 2001;
constexpr int SLOT_WEATHER_LIGHT = 2004;
constexpr int SLOT_WEATHER_SUN = 2007;
constexpr int SLOT_WEATHER_RAIN = 2043;
constexpr int SLOT_WEATHER_RAIN2 = 2044;
constexpr int SLOT_WEATHER_SNOW = 2045;

// One particle: eleven 32-bit words. Only alive, phase, variant, x and y mean the same for
// every kind; the others by kind:
//   petals (14..16): k0 type 0..5, k1 frame, k5 fall counter
//   sun glints (9):  k5 age in steps (0..511)
//   lights (10):     k0 direction (0 or 1), k8 / k9 the centre moved to; x / y the centre
//                    moved from
struct WeatherParticle {
  i32 k0;
  i32 k1;
  u32 alive;
  i32 phase;    // 0..239, offset into the sway table
  i32 variant;  // adds to the speed, or picks a picture
  i32 k5;
  i32 x, y;  // screen position before the sway
  i32 k8;
  i32 k9;
  i32 k10;
};
static_assert(sizeof(WeatherParticle) == 44);
static_assert(offsetof(WeatherParticle, alive) == 8);
static_assert(offsetof(WeatherParticle, x) == 24);
static_assert(offsetof(WeatherParticle, k8) == 32);

struct WeatherState {
  u32 enabled;
  i32 kind;      // 1..16
  i32 level;     // density: 0..1, 0..3 for kinds 1 and 11
  i32 perSpawn;  // particles added per spawn (rain and streaks)
  // Clock value of the last spawn per depth layer; kinds 9 and 10 keep their own
  // millisecond clock in the first word instead.
  u32 lastSpawn[WEATHER_LAYERS];
  FilBitmap mask;  // the weather mask, g_FilMask (data/fil.h)
  WeatherParticle particles[WEATHER_LAYERS][WEATHER_PARTICLES];
};
static_assert(sizeof(WeatherState) == 9312, "the weather block of a game save");
static_assert(offsetof(WeatherState, lastSpawn) == 16);
static_assert(offsetof(WeatherState, mask) == 28);
static_assert(offsetof(WeatherState, particles) == 72);

// ---- game state (saved raw; wiped by Weather_Reset) -----------------------------------
extern WeatherState g_Weather;

// ---- the sheets (live for the process) ------------------------------------------------
// Loads the ten weather pictures into their slots and the masks beside them, with a work
// mask of each mask's size. 1, or 0 when any is missing or a mask is not the size of its
// picture; the kinds that draw from a missing sheet then draw nothing.
int Weather_LoadSheets();
void Weather_FreeSheets();

// Off, no particles, no mask (the mask's buffers freed).
void Weather_Reset();

// Spawns, moves by steps of 15 ms and draws the particles into SLOT_SCREEN; steps 0 draws
// them where they are. 1 when the weather drew (the message text must be rebuilt over
// it); 0 when it is off or the save/load or config screen is open.
int Weather_UpdateDraw(int steps);
int Weather_IsOn();
// Off at the end of a fading-out transition: no kind, no particles (the mask stays).
void Weather_SwitchOff();
// Clears every particle and the spawn clocks.
void Weather_ClearParticles();

// The window paused for d ms: the spawn times move on with it.
void Weather_ShiftSpawnTimes(u32 d);

// ---- saves ----------------------------------------------------------------------------
// Repairs a record read from a save before it is used: a kind outside the table turns the
// weather off, the level and the particles per spawn are clamped to their ranges, a
// particle whose words would index outside a table is dropped, the buffer words are
// zeroed and the mask name ends with a NUL.
void Weather_RepairRecord(WeatherState* w);
// After a load put g_Weather in place: loads the weather mask again by its name (the
// archive of "<name>.kel"). 1, or 0 when a named mask cannot be loaded.
int Weather_RestoreAfterLoad();
