// The game-save blocks: one declarative table, in file order, that the writer and the
// loader both walk. A block is a raw image of a state record (its owner's header gives the
// fields) or a small computed value. For each block the table gives where its bytes come
// from, how a staged copy read from a file is checked (and harmless faults repaired),
// where it is committed, and which step of the rebuild reloads the resources it names.
//
// The file is the optional thumbnail (a one-frame KEL image) followed by these blocks with
// no header, padding or checksum.
#pragma once
#include <cstddef>

#include "types.h"

// What the writer needs beyond the records.
struct SaveWriteContext {
  u32 now;             // the serial, and the reference of the quick slots' group times
  u32 groupReference;  // the moment the group times are measured at
};

// The rebuild after the commit.
struct SaveRebuild {
  u32 now;
  u32 rememberedStyle;  // the window style number before the load
  char missing[64];     // what could not be loaded when a step failed
};

struct SaveBlock {
  int index;           // block number in the file
  const char* record;  // what the block holds
  u32 size;            // bytes in the file
  void* live;          // the record written and committed raw; null when computed
  // Fills size bytes from the running game when the bytes are not live's (a computed
  // block, or a record written with a field replaced).
  void (*gather)(u8* out, const SaveWriteContext& ctx);
  // Checks a staged block; may repair what is harmless. 1 usable, 0 refused with *why.
  int (*check)(u8* staged, const char** why);
  // Puts a staged block into the game when it is not a raw copy into live.
  void (*commit)(const u8* staged);
  int rebuildStep;  // order of the rebuild step (0: the block names no resource)
  // Reloads what the committed block names; 0 when it failed (rb.missing says what).
  int (*rebuild)(SaveRebuild& rb);
};

extern const SaveBlock SAVE_BLOCKS[];
extern const int SAVE_BLOCK_COUNT;

// Blocks 37..39 (effect animations, the text object, the fog) are written in every save;
// a file from before may lack all three.
constexpr int SAVE_OPTIONAL_FIRST = 37;
constexpr int SAVE_OPTIONAL_LAST = 39;
constexpr u32 SAVE_BODY_SIZE = 2148728;              // every block
constexpr u32 SAVE_BODY_SIZE_NO_OPTIONAL = 2147385;  // without blocks 37..39
constexpr u32 SAVE_CHAPTER_TITLE_BYTES = 78;

// The thumbnail: 168 x 94, three colour planes.
constexpr u32 SAVE_THUMB_WIDTH = 168;
constexpr u32 SAVE_THUMB_HEIGHT = 94;
constexpr u32 SAVE_THUMB_BYTES = SAVE_THUMB_WIDTH * SAVE_THUMB_HEIGHT * 3;
static_assert(SAVE_THUMB_BYTES == 47376);

// Sum of the table's sizes, with or without the optional blocks (the tests compare it with
// the two totals above).
u32 Save_BlockTableSize(int withOptional);
