// Game saves: writing the whole state of the running game into a slot, and replacing the
// running game by a saved one. The blocks and their order are the table of
// script/save_blocks.h; the slot names and queries are script/save_slots.h.
//
// Loading reads the whole file first, checks its length against the layout, copies every
// block into a staging area, checks each one and reads the saved script; only a save that
// passes every check releases the running game (Game_ResetState) and is committed. A save
// that fails leaves the running game untouched. Main thread only, between frames.
#pragma once
#include <string>
#include <vector>

#include "script/loader.h"
#include "types.h"

// Thumbnail waiting to be written (g_ThumbCaptured, g_ThumbBuffer) is taken when set.
// 1 written; 0 when the slot is outside 1..120, no script runs, the script's name does not
// fit the file's 17-byte field, or the file could not be written (the old one stays).
int Save_WriteSlot(int slot);

// The quick save: the scene redrawn and captured as the thumbnail, written into the next
// slot of the quick ring, the thumbnail freed. 1 written, 0 not.
int Save_QuickSave();

// Replaces the running game by save slot `number` (1..120), or auto-save `number` when
// isAutoSave. 1 loaded; 0 when the file is missing or refused (one line on stderr says
// why; the game goes on untouched), or when a picture, sound or script the save names
// could not be rebuilt (the game's error box, then the title).
int Save_LoadSlot(int number, int isAutoSave);

// ---- the pieces, for the tests and the benchmarks ------------------------------------

// The bytes of a save of the running game: the thumbnail when one is captured, then every
// block. 0 (and *out empty) when the script name does not fit or no script runs.
int Save_BuildFile(u32 now, u32 groupReference, std::vector<u8>* out);

// A save file read whole and staged: each block in its own aligned piece.
struct SaveStaging {
  std::vector<u8> area;
  std::vector<size_t> offset;  // per block of the table, into area
  int hasOptional = 0;         // blocks 37..39 were in the file
  u32 serial = 0;
  u32 readOffset = 0;
  char scriptName[SCRIPT_MAX_NAME] = {};
  u8* Block(int tableIndex) { return area.data() + offset[(size_t)tableIndex]; }
};
// Checks the layout and every block of a whole file and stages it. Touches no game state.
// 1, or 0 with *why.
int Save_StageFile(const u8* data, size_t size, SaveStaging* out, std::string* why);
// Commits a staged save into the game (after the game reset; the script already current)
// and rebuilds what it names. 1, or 0 with *missing naming the file that failed.
int Save_CommitAndRebuild(SaveStaging& staged, u32 rememberedStyle, std::string* missing);
