// Replacing a save file safely: the bytes go to "<name>.tmp" beside it, every write is
// checked, the file is flushed and synced, and only then renamed over the old one. Any
// failure removes the temporary file and leaves the old save as it was.
#pragma once
#include <cstddef>

#include "types.h"

// 1 written, 0 failed (the old file untouched).
int Save_WriteFileReplacing(const char* pathSjis, const u8* data, size_t size);
