// Read flags and the system save "save000": what the player has seen across all plays,
// the persistent variables, the unlock flags, the player's name and the total play time.
#pragma once
#include "types.h"

constexpr int READ_FLAG_SCENES = 1000;
constexpr int READ_FLAG_ROW_BYTES = 1000;  // ids 0..7,999 per scene
constexpr int UNLOCK_FLAG_COUNT = 257;
constexpr u32 SYSTEM_SAVE_SIZE = 1012270;

extern u8 g_ReadFlags[READ_FLAG_SCENES][READ_FLAG_ROW_BYTES];
extern u32 g_MessageReadCounts[READ_FLAG_SCENES];
extern u32 g_ChoiceReadCounts[READ_FLAG_SCENES];
extern u8 g_UnlockFlags[UNLOCK_FLAG_COUNT];

// kind 0: a message, else a choice label.
void Game_MarkMessageRead(u32 id, int kind);
// kind 0: may it be skipped as read (never while variable 995 is set); kind 1: was it seen.
int Game_IsMessageRead(u32 id, int kind);

// The system save's path in the save folder.
void Save_SystemSavePath(char* out, size_t size);
// Written whole to a temporary file and renamed over the old one: 1, or 0 with the old
// file left as it was. Also 0, without writing, for the rest of a run whose read found a
// system save it could not read.
int Save_WriteSystemSave();
// 1 read; 0 when there is none (first start: the default player name); -1 when one is
// there but cannot be read (no permission, an I/O error, not a regular file, larger than
// the record): a warning box and a line on stderr say so, the default name is set, and
// the file is never written over in this run. A stored name that is not terminated in its
// field, empty, or not Shift-JIS reads as the default name.
int Save_ReadSystemSave();
// Zeroes what the system save holds (start-up, before reading it), and allows writing it.
void Save_ClearSystemData();
