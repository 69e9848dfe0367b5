// What a game save holds of the effect animations: for each of the three definitions a
// presence word and its name, then the sixteen instances without their start time. The
// layout is a file format with no padding (the doubles are not 8-aligned in the file), so
// these records are packed. The manager (gfx/effect_anim.h) writes the block; a loaded
// save's block is committed into g_EffAnimRecord and read back by the rebuild.
// Main thread only.
#pragma once
#include <cstddef>

#include "types.h"

constexpr int EFFANIM_DEFINITION_COUNT = 3;
constexpr int EFFANIM_INSTANCE_COUNT = 16;
constexpr int EFFANIM_SAVED_NAME_SIZE = 13;

#pragma pack(push, 1)
struct EffAnimSavedDefinition {
  u32 present;
  char name[EFFANIM_SAVED_NAME_SIZE];  // NUL-terminated
};
struct EffAnimSavedInstance {
  i32 definition;  // 0..2
  i32 loopsLeft;
  u32 active;
  i32 x, y;
  u32 waiting;
  u32 delay;
  u32 hold;
  i32 step;
  double alpha;  // 0..1
  u32 elapsed;
  u32 fadeOut;
  u32 fadeOutMs;
  u32 totalMs;
};
struct EffAnimSaveRecord {
  EffAnimSavedDefinition definitions[EFFANIM_DEFINITION_COUNT];
  EffAnimSavedInstance instances[EFFANIM_INSTANCE_COUNT];
};
#pragma pack(pop)
static_assert(sizeof(EffAnimSavedDefinition) == 17);
static_assert(sizeof(EffAnimSavedInstance) == 60);
static_assert(offsetof(EffAnimSavedInstance, step) == 32);
static_assert(offsetof(EffAnimSavedInstance, alpha) == 36);
static_assert(offsetof(EffAnimSavedInstance, elapsed) == 44);
static_assert(offsetof(EffAnimSavedInstance, totalMs) == 56);
static_assert(sizeof(EffAnimSaveRecord) == 1011);
static_assert(offsetof(EffAnimSaveRecord, instances) == 51);

// ---- game state (saved; zeroed by the game reset) -------------------------------------
extern EffAnimSaveRecord g_EffAnimRecord;
void EffAnim_ResetRecord();
