// The text colour definitions of "txtcolor.def": numbered colour names, loaded once at
// start-up. Nothing else in the engine reads them yet.
#pragma once
#include <cstddef>

#include "types.h"

constexpr int TEXT_COLOR_DEF_MAX = 256;
constexpr int TEXT_COLOR_NAME_SIZE = 72;

struct TextColorDef {
  i32 number;
  char name[TEXT_COLOR_NAME_SIZE];
};

struct TextColorDefTable {
  u32 count;
  TextColorDef entries[TEXT_COLOR_DEF_MAX];
};

// Lifetime: the process (filled at start-up).
extern TextColorDefTable g_TextColorDefs;

// Parses data (size bytes, need not be terminated) as repeated "number name" pairs, each
// part separated by white space, into *out (cleared first). A name longer than 71 bytes
// keeps its first 71 bytes (cut on a character boundary) and the parse goes on after the
// whole name. Stops at the first pair that does not convert, and after 256 entries.
// Returns the count.
int Text_ParseColorDef(const char* data, size_t size, TextColorDefTable* out);

// Clears the table and loads "txtcolor.def": a loose file in the working folder, else the
// member of TAM.ARC. 1 on success, 0 when the file is missing or unreadable (the table
// stays empty).
int Text_LoadColorDef();
