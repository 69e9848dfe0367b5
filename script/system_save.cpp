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
  u8& byte = g_ReadFlags[scene][id >> 3];
  u8 bit = (u8)(1u << (id & 7));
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

namespace {

// Set when a system save is there but could not be read: the player's progress is in that
// file, so nothing of this run may replace it.
bool g_SystemSaveKept = false;

// A stored name is used only as a name: terminated inside its field, not empty, and
// Shift-JIS throughout (printable single bytes, lead bytes with their trail bytes).
bool ValidName(const char* name) {
  size_t len = strnlen(name, NAME_SLOT_SIZE);
  if (len == 0 || len == (size_t)NAME_SLOT_SIZE) return false;
  for (size_t i = 0; i < len; ++i) {
    u8 c = (u8)name[i];
    if (Plat_IsSjisLead(c)) {
      u8 t = i + 1 < len ? (u8)name[i + 1] : 0;
      if (t < 0x40 || t > 0xFC || t == 0x7F) return false;
      ++i;
    } else if (c < 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || c >= 0xFD) {
      return false;
    }
  }
  return true;
}

int KeepUnreadable(const char* path, const char* why) {
  g_SystemSaveKept = true;
  std::fprintf(stderr, "system save %s: %s; it is kept as it is and this run's progress is not saved\n",
               Plat_SjisToUtf8(path).c_str(), why);
  Sys_MessageBoxF(0, MB_ICONWARNING, GAME_TITLE_SJIS, Sys_LoadString(15), path);
  return -1;
}

}  // namespace

int Save_WriteSystemSave() {
  if (g_SystemSaveKept) return 0;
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
  int whyNot = 0;
  FILE* f = Plat_OpenFile(path, "rb", &whyNot);
  if (!f) {
    Name_SetDefault();
    if (whyNot == PLAT_FILE_MISSING) return 0;
    return KeepUnreadable(path, "cannot be read");
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    Name_SetDefault();
    return KeepUnreadable(path, "cannot be read");
  }
  if (size > (long)SYSTEM_SAVE_SIZE) {
    // Not a file this engine wrote: reading it would misplace every block.
    std::fclose(f);
    Name_SetDefault();
    return KeepUnreadable(path, "is larger than a system save");
  }
  // A shorter file gives what it holds; the rest keeps what start-up set.
  size_t left = (size_t)size;
  bool failed = false;
  for (const Block& b : Blocks()) {
    size_t want = b.size < left ? b.size : left;
    if (want && std::fread(b.data, 1, want, f) != want) failed = true;
    left -= want;
    if (failed || !left) break;
  }
  std::fclose(f);
  if (failed) {
    // What arrived before the error is not trusted either.
    Save_ClearSystemData();
    Name_SetDefault();
    return KeepUnreadable(path, "could not be read to its end");
  }
  if (size < (long)SYSTEM_SAVE_SIZE)
    std::fprintf(stderr, "system save %s: %ld of %u bytes; the rest starts empty\n", Plat_SjisToUtf8(path).c_str(),
                 size, SYSTEM_SAVE_SIZE);
  if (!ValidName(g_PlayerName)) Name_SetDefault();
  return 1;
}

void Save_ClearSystemData() {
  g_SystemSaveKept = false;
  g_PlayTimeTotal = 0;
  std::memset(g_PersistentVars, 0, sizeof g_PersistentVars);
  std::memset(g_ReadFlags, 0, sizeof g_ReadFlags);
  std::memset(g_MessageReadCounts, 0, sizeof g_MessageReadCounts);
  std::memset(g_ChoiceReadCounts, 0, sizeof g_ChoiceReadCounts);
  std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
}
