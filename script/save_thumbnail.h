// The thumbnail of the scene that the next game save carries: captured by the save screen
// and the quick save just before they write, dropped after.
//
// Main thread only.
#pragma once
#include "types.h"

extern u32 g_ThumbCaptured;  // g_ThumbBuffer holds a thumbnail for the next save
extern u8* g_ThumbBuffer;    // std::free; null when none

// Frees the buffer and clears both (nothing stale for a later save).
void Save_DropThumbnail();
