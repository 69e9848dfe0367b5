// Where game saves live and the small questions about them: does a slot exist, which save
// is the newest, where the next quick save goes. They look only at file existence, the
// last-write time and the serial each save stores; they never parse more of a file.
//
// Slots 1..108 are the save screen's nine pages of 12; 109..120 the quick-save ring.
// Auto-saves ("asaveN") are only ever read.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "types.h"

constexpr int SAVE_SLOT_FIRST = 1;
constexpr int SAVE_SLOT_LAST = 108;
constexpr int QUICK_SAVE_FIRST_SLOT = 109;
constexpr int QUICK_SAVE_LAST_SLOT = 120;
constexpr int QUICK_SAVE_RING = QUICK_SAVE_LAST_SLOT - QUICK_SAVE_FIRST_SLOT + 1;

// "<save folder>/save%03d.<tag>" or, for an auto-save, "<save folder>/asave%1d.<tag>".
std::string Save_SlotPath(int number, int isAutoSave);

// 1 when the file exists, else 0.
int Save_SlotExists(int number, int isAutoSave);
// The number with the newest save among first..last (last-write time in whole seconds,
// equal times ordered by serial), -1 when none. quickOnly: the quick ring 109..120, else
// slots 1..120; isAutoSave: auto-save 1 only.
int Save_FindNewest(int quickOnly, int isAutoSave);
// Save_FindNewest(0, 0) and Save_FindNewest(1, 0) together, from one look at the folder.
struct NewestSaves {
  int any = -1, quick = -1;
};
NewestSaves Save_FindNewestSaves();
// 1 and the file's serial (behind the thumbnail when there is one); 0 and serial 0 when
// the file cannot be opened or is too short.
int Save_ReadSerial(int number, int isAutoSave, u32* serial);
// The newest quick slot 109..120, or -1.
int Save_NewestQuickSlot();
// The slot the next quick save goes to: after the newest, 120 wrapping to 109; 109 when
// there is none.
int Save_NextQuickSlot();
// 1 when any save file exists (quick slots, auto-save 1, slots 1..108).
int Save_AnyExists();

// Last-write time of the slot's file in whole seconds since the epoch: 1, or 0 when there
// is no such file.
int Save_SlotTime(int number, int isAutoSave, i64* seconds);

// The thumbnail at the start of a save file's bytes: a one-frame 24-bit KEL picture of at
// most SAVE_THUMB_MAX_WIDTH x SAVE_THUMB_MAX_HEIGHT, decoded into planes blue, green, red.
// 1, or 0 (planes empty) when the bytes start with no thumbnail or a damaged one.
constexpr u32 SAVE_THUMB_MAX_WIDTH = 320;
constexpr u32 SAVE_THUMB_MAX_HEIGHT = 180;
int Save_DecodeThumbnail(const u8* data, size_t size, std::vector<u8>* planes, u32* width, u32* height);
// The same read from slot `number`'s file (only the thumbnail's bytes are read).
int Save_ReadThumbnail(int number, std::vector<u8>* planes, u32* width, u32* height);
