/*
 * Tracks which messages and choices have been seen, one bit per id and scene, and stores those
 * bits with the other data that outlives a single game. The file is a plain run of memory images
 * with no header. Blocks() gives the order to both the writer and the reader, so resizing or
 * moving an entry shifts everything behind it in existing files.
 */
#include "script/system_save.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/sys.h"
#include "platform/plat.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/name_entry.h"

u8 g_ReadFlags[READ_FLAG_SCENES][READ_FLAG_ROW_BYTES];
u32 g_MessageReadCounts[READ_FLAG_SCENES];
u32 g_ChoiceReadCounts[READ_FLAG_SCENES];
u8 g_UnlockFlags[UNLOCK_FLAG_COUNT];

namespace {

constexpr u32 kMaxId = READ_FLAG_ROW_BYTES * 8;

// The blocks of the file, in order.
struct Block {
  void* data;
  size_t size;
};
std::vector<Block> Blocks() {
  return {{&g_PlayTimeTotal, 4},
          {g_PersistentVars, sizeof g_PersistentVars},
          {g_ReadFlags, sizeof g_ReadFlags},
          {g_PlayerName, NAME_SLOT_SIZE},
          {g_MessageReadCounts, sizeof g_MessageReadCounts},
          {g_ChoiceReadCounts, sizeof g_ChoiceReadCounts},
          {g_UnlockFlags, sizeof g_UnlockFlags}};
}

}  // namespace

void Game_MarkMessageRead(u32 id, int kind) {
  u32 scene = g_SceneNumber;
  if (scene >= (u32)READ_FLAG_SCENES || id >= kMaxId) return;
  // Eight ids share a byte: id 13 is bit 5 of byte 1. Messages and choices use the same row, so
  // kind selects the counter but not the bit.
  u8& byte = g_ReadFlags[scene][id >> 3];
  u8 bit = (u8)(1u << (id & 7));
  // Leaving early here makes the counters count distinct ids, not repeated views.
  if (byte & bit) return;
  byte |= bit;
  if (kind == 0) g_MessageReadCounts[scene] += 1;
  else g_ChoiceReadCounts[scene] += 1;
}

int Game_IsMessageRead(u32 id, int kind) {
  if (kind == 0 && Scr_GetVar(VAR_READ_SWITCH) != 0) return 0;
  u32 scene = g_SceneNumber;
  if (scene >= (u32)READ_FLAG_SCENES || id >= kMaxId) return 0;
  return (g_ReadFlags[scene][id >> 3] >> (id & 7)) & 1;
}

void Save_SystemSavePath(char* out, size_t size) {
  std::snprintf(out, size, "%s", Plat_JoinPath(g_SaveFolder, "save000").c_str());
}

int Save_WriteSystemSave() {
  std::vector<u8> bytes;
  bytes.reserve(SYSTEM_SAVE_SIZE);
  for (const Block& b : Blocks()) bytes.insert(bytes.end(), (const u8*)b.data, (const u8*)b.data + b.size);
  char path[SAVE_FOLDER_SIZE + 16];
  Save_SystemSavePath(path, sizeof path);
  return Plat_WriteFileAtomic(path, bytes.data(), bytes.size());
}

int Save_ReadSystemSave() {
  char path[SAVE_FOLDER_SIZE + 16];
  Save_SystemSavePath(path, sizeof path);
  FILE* f = Plat_OpenFile(path, "rb");
  if (!f) {
    Name_SetDefault();
    return 0;
  }
  // A shorter file gives what it holds; the rest keeps what start-up set.
  for (const Block& b : Blocks()) {
    // Reads go straight into the live globals, so a block cut short keeps its new beginning and
    // its old remainder.
    size_t n = std::fread(b.data, 1, b.size, f);
    if (n < b.size) break;
  }
  std::fclose(f);
  // The name comes raw from the file and may fill its field, so the last byte is forced to be a
  // terminator.
  g_PlayerName[NAME_SLOT_SIZE - 1] = 0;
  return 1;
}

void Save_ClearSystemData() {
  g_PlayTimeTotal = 0;
  std::memset(g_PersistentVars, 0, sizeof g_PersistentVars);
  std::memset(g_ReadFlags, 0, sizeof g_ReadFlags);
  std::memset(g_MessageReadCounts, 0, sizeof g_MessageReadCounts);
  std::memset(g_ChoiceReadCounts, 0, sizeof g_ChoiceReadCounts);
  std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
}
