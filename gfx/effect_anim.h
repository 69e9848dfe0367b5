// Effect animations: short frame animations (sparks, flashes, petals) laid over the
// finished screen. Up to three definitions are loaded from effect.arc, each a .mat timing
// record with the frames of "<name>.kel" (at most 30) and, for the masked blend modes,
// "<name>.msk"; sixteen instances play them at their own place with a start delay, loop
// count and fades. Time is the platform clock; while a screen holds the game clock the
// manager is frozen and the paused time is added to the start times afterwards.
//
// The manager g_EffAnim lives for the process (made at start-up); its definitions and
// instances are game state, emptied by the game reset and saved in block 37. Main thread
// only.
#pragma once
#include <cstddef>

#include "data/kel.h"
#include "gfx/effect_anim_state.h"
#include "gfx/gfx_types.h"
#include "types.h"

constexpr int EFFANIM_MAX_FRAMES = 30;
constexpr int EFFANIM_MAX_STEPS = 100;
constexpr int EFFANIM_NAME_MAX = 12;  // characters of a definition name (the archive's stems)
constexpr size_t EFFANIM_MAT_SIZE = 820;

// The .mat file, read raw (little-endian).
struct EffAnimMat {
  i32 loops;      // plays: 0 and 1 once, n > 1 n times, negative for ever
  i32 blendMode;  // 0 mix, 1 keyed, 2 through the frame masks, 4 additive, 6 additive through the masks
  i32 stepCount;  // 1..100
  i32 fadeIn;     // 1: the first step fades in over its duration
  i32 endMode;    // 1: the last step fades out over its duration; 2: the last step stays
  i32 frameOfStep[EFFANIM_MAX_STEPS];  // image frame (0-based) of each step
  u32 stepMs[EFFANIM_MAX_STEPS];
};
static_assert(sizeof(EffAnimMat) == EFFANIM_MAT_SIZE);
static_assert(offsetof(EffAnimMat, frameOfStep) == 20);
static_assert(offsetof(EffAnimMat, stepMs) == 420);

// Parses a .mat file (its first 820 bytes; a shorter file is refused). Refused as well: a
// step count outside 1..100, a frame number of a used step outside 0..29, a blend mode
// other than 0, 1, 2, 4 and 6, and a play longer than 2^32 - 1 ms. 1, or 0 with *why.
int EffAnim_ParseMat(const u8* data, size_t size, EffAnimMat* out, const char** why);

struct EffAnimDef {
  i32 firstSlot;  // frame k lives in slot firstSlot + k
  i32 status;     // 0 loaded; -1 a file failed (such a definition draws nothing)
  EffAnimMat mat;
  u8* maskRaw[EFFANIM_MAX_FRAMES];  // blocks to free (masked modes only)
  u8* mask[EFFANIM_MAX_FRAMES];     // 8-byte aligned, one byte per pixel of the frame
  KelFrameRecord frames[EFFANIM_MAX_FRAMES];
  i32 frameCount;  // frames loaded
  char name[16];
};

struct EffAnimInstance {
  i32 definition;  // 0..2
  i32 step;
  i32 loopsLeft;
  u32 finished;  // ended: the next draw reports its last rectangle once and clears it
  u32 active;
  u32 hold;     // shows step without advancing (held last step, or fading out after a stop)
  u32 waiting;  // the start delay runs
  u32 totalMs;  // one play
  u32 delay;
  i32 x, y;  // screen position of the canvas's top-left
  u32 startTime;
  u32 elapsed;  // ms since startTime at the last evaluation
  double alpha;
  u32 fadeOut;
  u32 fadeOutMs;
};

struct EffAnimManager {
  u32 frozen;  // the game clock is held
  GfxRect lastRect[EFFANIM_INSTANCE_COUNT];
  EffAnimDef* definitions[EFFANIM_DEFINITION_COUNT];
  EffAnimInstance instances[EFFANIM_INSTANCE_COUNT];
};

// ---- the manager (lives for the process; null before start-up) -------------------------
extern EffAnimManager* g_EffAnim;
// The storage g_EffAnim points at once made (one fixed place, so that the game reset
// leaves the same bytes in every run).
extern EffAnimManager g_EffAnimManager;

// Not frozen, nothing playing, no definitions.
void EffAnim_Construct(EffAnimManager* manager);
// Releases and deletes the three definitions.
void EffAnim_FreeAll(EffAnimManager* manager);
// g_EffAnim made (start-up) and freed (shutdown).
void EffAnim_CreateManager();
void EffAnim_DestroyManager();
// The game reset: the definitions freed, every instance and rectangle cleared, not frozen.
void EffAnim_ResetGame();

// ---- what the commands do (nothing without the manager) --------------------------------
// Loads definition index 0..2 from "<name>.mat", "<name>.kel" (and "<name>.msk") in
// effect.arc; what was there is released first. 1 loaded; 0 for an index outside 0..2, a
// name longer than 12 characters or a file that is missing or bad (the place stays empty).
int EffAnim_Create(int index, const char* name);
// Every active instance of the definition stops; the definition is released. Indices
// outside 0..2 are ignored.
void EffAnim_Free(int index);
// Instance 0..15 of an existing definition 0..2 starts at (x, y) after delay ms; with hold
// it shows its last step at once (a start while skipping). Otherwise nothing.
void EffAnim_Start(int instance, int index, i32 x, i32 y, u32 delay, int hold);
// An active instance 0..15 stops: at once (fade 0), or its current step fades out over
// fadeMs.
void EffAnim_Stop(int instance, u32 fadeMs, int fade);
// Every active instance's start time moves on by ms (after a pause of the game clock).
void EffAnim_ShiftTimes(u32 ms);
void EffAnim_SetFrozen(int frozen);

// The step instance i shows at now, or -1 (waiting, or not playing); advances its plays.
int EffAnim_FrameAtTime(EffAnimInstance* instance, u32 now);
// Draws every instance into slot 1 at the platform clock's time. Returns the rectangles
// whose contents were drawn over: bit 0 the message window, 1 the choices, 2 the face.
int EffAnim_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face);

// ---- saves -------------------------------------------------------------------------------
void EffAnim_SaveState(EffAnimSaveRecord* out);
// Checks a saved block before it is used: names NUL-terminated within 12 characters, and
// for each active instance a definition 0..2, a step 0..99 and an alpha in 0..1. 1, or 0
// with *why.
int EffAnim_CheckSaved(const EffAnimSaveRecord& in, const char** why);
// Releases the definitions, loads the saved ones from their files (a definition whose
// files fail is kept and draws nothing) and takes the instances, each active one resuming
// at its elapsed time; an instance whose definition is missing or whose step lies past its
// steps does not play. 1.
int EffAnim_LoadState(const EffAnimSaveRecord& in, u32 now);
