// Animation planes: a layer's base picture with up to 100 small frames ("cells") that up
// to 100 independent animations swap over it on a timetable read from a ".anm" file.
// Plane p belongs to layer p (0 = background); its frames live in the surface slots
// SLOT_PLANE_FIRST + SLOT_PLANE_STRIDE * p + i.
//
// The seven AnimPlane records are game state: game saves store them raw, so their layout
// is a file format (little-endian, offsets fixed below). They are zeroed at engine
// start-up and when a plane is freed. Main thread only.
#pragma once
#include <cstddef>

#include "data/kel.h"
#include "surface_slots.h"
#include "types.h"

constexpr int ANIM_PLANE_COUNT = 7;
constexpr int ANIM_OBJECT_COUNT = 100;   // animations per plane (animation i drives object i)
constexpr int ANIM_CELL_COUNT = 100;     // cells per animation
constexpr int ANIM_PLANE_MAX_FRAMES = 100;
constexpr int ANIM_NAME_SIZE = 13;
constexpr u32 ANM_CELL_END = 0xFFFFFFFFu;  // ends an animation's cell list
// The .anm file: name[13], then per animation u32 loop and 100 {cell, durationMs, percent}.
constexpr size_t ANM_FILE_SIZE = ANIM_NAME_SIZE + (size_t)ANIM_OBJECT_COUNT * (4 + ANIM_CELL_COUNT * 12);
static_assert(ANM_FILE_SIZE == 120413);

// One animation's timetable.
struct AnmAnimation {
  u32 loop;                       // nonzero: start again after the last cell
  u32 cell[ANIM_CELL_COUNT];      // frame index within the plane image; 0 draws nothing
  u32 durationMs[ANIM_CELL_COUNT];
  u32 percent[ANIM_CELL_COUNT];   // the first percent % of a cell's time fades it in
};
static_assert(sizeof(AnmAnimation) == 1204);
static_assert(offsetof(AnmAnimation, cell) == 4);
static_assert(offsetof(AnmAnimation, durationMs) == 404);
static_assert(offsetof(AnmAnimation, percent) == 804);

// Playback state of one animation.
struct AnimObject {
  u32 frameCount;   // cells before the first ANM_CELL_END (100 when there is none)
  i32 current;      // index of the cell now shown
  double fraction;  // 1.0, or the fade-in progress of the current cell (0..1)
  u32 restarted;    // a looping animation started again
  u32 playing;
  u32 scriptWait;   // the script waits until this object finishes
  u32 stopAtEnd;    // end at the last cell even when the animation loops
  u32 finished;     // ran to its end; its last cell stays drawn
  u32 startTime;    // Plat_TimeMs when the current run started
};
static_assert(sizeof(AnimObject) == 40);
static_assert(offsetof(AnimObject, current) == 4);
static_assert(offsetof(AnimObject, fraction) == 8);
static_assert(offsetof(AnimObject, restarted) == 16);
static_assert(offsetof(AnimObject, playing) == 20);
static_assert(offsetof(AnimObject, scriptWait) == 24);
static_assert(offsetof(AnimObject, stopAtEnd) == 28);
static_assert(offsetof(AnimObject, finished) == 32);
static_assert(offsetof(AnimObject, startTime) == 36);

struct AnimPlane {
  char name[ANIM_NAME_SIZE];  // image stem of the plane, NUL-terminated
  u8 pad0[3];
  AnmAnimation anim[ANIM_OBJECT_COUNT];
  u32 redraw;  // the next plane step reports a change and clears it
  i32 x;       // position given by the plane load command
  i32 y;
  KelFrameRecord frames[ANIM_PLANE_MAX_FRAMES];  // record of loaded frame i (slot base + i)
  u8 pad1[4];
  AnimObject obj[ANIM_OBJECT_COUNT];
};
static_assert(sizeof(AnimPlane) == 126832);
static_assert(offsetof(AnimPlane, anim) == 16);
static_assert(offsetof(AnimPlane, redraw) == 120416);
static_assert(offsetof(AnimPlane, x) == 120420);
static_assert(offsetof(AnimPlane, y) == 120424);
static_assert(offsetof(AnimPlane, frames) == 120428);
static_assert(offsetof(AnimPlane, pad1) == 122828);
static_assert(offsetof(AnimPlane, obj) == 122832);

// ---- game state (saved raw; zeroed at engine start-up) --------------------------------
extern AnimPlane g_AnimPlanes[ANIM_PLANE_COUNT];

// ---- runtime beside the records (not saved) --------------------------------------------
// Frames of each plane image that are loaded into slots (0 when none): cells at or past it
// draw nothing. Set by Anim_LoadPlaneImage, cleared by Anim_FreePlane.
extern u32 g_AnimPlaneFramesLoaded[ANIM_PLANE_COUNT];

// Zeroes the records and their runtime without touching any slot (engine start-up).
void Anim_ResetPlanes();

inline bool Anim_PlaneInRange(int p) { return p >= 0 && p < ANIM_PLANE_COUNT; }
inline bool Anim_ObjectInRange(int o) { return o >= 0 && o < ANIM_OBJECT_COUNT; }
// Surface slot of frame i of plane p.
inline int Anim_FrameSlot(int p, int i) { return SLOT_PLANE_FIRST + SLOT_PLANE_STRIDE * p + i; }

// Parses an .anm file of at most ANM_FILE_SIZE bytes into the name and timetables of
// *plane and counts each object's frameCount; the name always ends with a NUL. A shorter
// file leaves the fields it does not reach whole as they were. Touches nothing else of
// *plane and no globals. 1; 0 (plane untouched) for a longer file.
int Anim_ParseAnm(const u8* data, size_t size, AnimPlane* plane);

// Loads fileName ("stem.anm") into plane p, from archiveName through Arc_OpenEntry (the
// install folder when InstallType is nonzero), or as a loose file when the archive is
// null or empty; then loads the plane image (Anim_LoadPlaneImage). Returns that result;
// 0 when the file cannot be opened or is not a whole .anm file, or p is out of range.
int Anim_LoadAnmFile(const char* fileName, const char* archiveName, int p);

// Loads every frame (at most 100) of "<plane name>.kel" into the plane's slots and their
// records into frames[]. 1; 0 when the image has no frames or a frame fails.
int Anim_LoadPlaneImage(int p);

// Releases the plane's frame surfaces (their slots no longer reload) and, unless keep,
// zeroes the record. When the plane image cannot be found nothing is released or zeroed.
void Anim_FreePlane(int p, int keep);

// Advances the playing objects of planes from..6 whose layer is shown, at time now (the
// first form reads the clock). Nonzero when anything changed (bit p for plane p, 7 when a
// plane's redraw flag was set); callers use it only as changed / unchanged.
u32 Anim_StepPlanes(int from);
u32 Anim_StepPlanesAt(int from, u32 now);

// The cell index of object o of plane p after elapsed ms of its run, or -1 after its last
// cell; *fraction is 1.0 or the fade-in progress. Never more than one cell past current.
// A negative elapsed (a run that starts in the future) holds the current cell.
int Anim_FrameAtTime(int object, int p, i32 elapsed, double* fraction);

// 1 when any object of any plane has scriptWait set (the script machine's busy test).
int Anim_AnyObjectWaiting();
// Clears scriptWait of every object (skipping a sub-script).
void Anim_ClearScriptWaits();

// Adds d to the start time of every playing object of the planes whose layer holds a
// plane (the pause shift).
void Anim_ShiftObjectTimes(u32 d);

// The cell object o of plane p draws now: 1 with its slot and frame record, or 0 when it
// draws nothing (stopped, cell 0, a cell past the frames loaded, indices out of range).
// A finished object keeps drawing its last cell.
int Anim_ObjectCell(int p, int o, int* outSlot, const KelFrameRecord** outRecord);

// Voice lip-sync: starts object o of plane p (playing, not stopAtEnd, run from now), and
// asks it to end at its last cell. Indices out of range do nothing.
void Anim_StartLipSync(int p, int o, u32 now);
void Anim_SetStopAtEnd(int p, int o);
