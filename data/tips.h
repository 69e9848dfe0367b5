// The glossary store, tips.dat: entries (a title and pages of Shift-JIS text) and the
// entry ids of ten categories, in display order. Loaded once at engine start-up.
//
// Layout (little-endian): the string block (L bytes); for categories 0..9 a u32 count
// and count u32 entry ids; u32 textOffset[257] and u32 pageCount[257] by entry id; last,
// u32 L. An entry's text at textOffset[id] is NUL-terminated strings: the title, then
// page 0, page 1, ...
#pragma once
#include <string>
#include <vector>

#include "types.h"

constexpr int TIPS_CATEGORY_COUNT = 10;
constexpr int TIPS_ENTRY_COUNT = 257;  // entry ids 0..256
// tips.dat larger than this is refused (as a missing one).
constexpr size_t TIPS_MAX_FILE_SIZE = 64u * 1024 * 1024;

struct TipsData {
  char* strings;      // the string block and one NUL of ours after it, owned
  u32 stringSize;     // L
  u32 count[TIPS_CATEGORY_COUNT];
  u32* ids[TIPS_CATEGORY_COUNT];  // count[c] ids each (null when count is 0), owned
  u32 textOffset[TIPS_ENTRY_COUNT];
  u32 pageCount[TIPS_ENTRY_COUNT];
};

// ---- process lifetime: made at engine start-up, destroyed at shutdown -----------------
extern TipsData* g_Tips;

// Reads InstallDir/tips.dat into *tips (replacing what it held). A missing, short or
// malformed file leaves an empty store: every count 0, no arrays.
void Tips_Load(TipsData* tips);
// The same from bytes in memory; 1 when they form a store, else 0 and an empty store.
int Tips_LoadBytes(TipsData* tips, const u8* data, size_t size);

// Page `page` (from 0) of entry ids[category][index] in g_Tips: the title is skipped,
// then `page` strings. Null when there is no such category, index, page or text.
const char* Tips_GetPageText(int category, int index, int page);
// The entry's title (null as above).
const char* Tips_GetTitle(int category, int index);
// The first (category, index) holding id, categories 0..9 and each list in order. 1
// when found; else 0 with -1, -1.
int Tips_FindId(u32 id, int* outCategory, int* outIndex);
// Frees the id arrays, the string block and the object (made with new).
void Tips_Destroy(TipsData* tips);

// A tips.dat for tools and tests.
struct TipsEntry {
  u32 id;                          // 0..256
  std::string title;               // Shift-JIS
  std::vector<std::string> pages;  // Shift-JIS
};
// 1, or 0 with a message (an id over 256, an id given twice, a NUL inside a text).
int Tips_BuildBytes(const std::vector<TipsEntry>& entries, const std::vector<std::vector<u32>>& categories,
                    std::vector<u8>* out, std::string* error);
