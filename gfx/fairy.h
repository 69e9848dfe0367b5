// The fairy's trail: small sparkles laid along a curve through four control points; each
// appears in turn, drifts down and to the left and fades out over two seconds. Drawn over
// the finished picture in SLOT_SCREEN every frame. One object for the process (g_Fairy,
// made at start-up); it is not saved, and loading a game clears it. Main thread only.
#pragma once
#include <cstddef>
#include <vector>

#include "data/kel.h"
#include "gfx/gfx_types.h"
#include "gfx/progress.h"
#include "types.h"

constexpr int SLOT_FAIRY = 2006;
constexpr u32 FAIRY_LIFE_MS = 2000;
constexpr i32 FAIRY_CELL = 8;  // the sparkle cells are 8 x 8, side by side in row 0
// The most sparkles one trail holds; a longer trail gets a wider spacing instead.
constexpr u32 FAIRY_MAX_SPARKLES = 4096;

// Where the path passes each control point.
constexpr double FAIRY_NODES[4] = {0.0, 0.25, 0.7, 1.0};

struct FairyParticle {
  u32 visible;
  i32 x, y;              // birth position
  ProgressCounter life;  // once, 2000 ms, delayed by the birth time
};
static_assert(sizeof(FairyParticle) == 40);

struct FairyState {
  i32 status;  // 0 ready; -1 no image; -2 no mask
  u32 active;
  u32 mirror;    // every sparkle also at x = 1280 - x
  i32 sprite;    // cell (8 x sprite, 0) of the sparkle image
  u32 interval;  // ms between births
  u32 life;
  i32 points[8];         // x0, y0, ..., x3, y3
  i32 slot;              // SLOT_FAIRY
  KelFrameRecord frame;  // frame 1 of "fairy.kel"; its width is the mask's row length
  u8* maskRaw;
  u8* mask;
  i32 count;
  std::vector<FairyParticle> particles;
};

// ---- the object (lives for the process; null when it could not be made) ---------------
extern FairyState* g_Fairy;

// Ready and empty, then frame 1 of "fairy.kel" from effect.arc into slot 2006 (status -1
// when that fails) and "fairy.msk" of the same size (status -2 when it is missing or of
// another size). Returns the state.
FairyState* Fairy_LoadAssets(FairyState* state);
void Fairy_Free(FairyState* state);
void Fairy_Create();
void Fairy_Destroy();

// Replaces any running trail: totalMs / interval sparkles (interval 0 taken as 15 ms)
// along the path. 1 started; 0 when the fairy is unusable or the sprite's cell does not
// lie inside the sparkle image.
int Fairy_Start(i32 sprite, u32 totalMs, u32 interval, const i32 points[8], u32 mirror);
void Fairy_Clear();
int Fairy_Active();
// Draws every sparkle that lives and advances them by dt ms. 0 when the fairy is
// unusable, else 1.
int Fairy_DrawAndTick(u32 dt);
// The sparkle's position and alpha now: 1, or 0 when it has not been born yet or is over.
int Fairy_GetParticleSprite(const FairyParticle& p, GfxPoint* at, u16* alpha);
// The cubic through (FAIRY_NODES[k], values[k]) at t.
double Fairy_Lagrange4(const double values[4], double t);
