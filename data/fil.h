// Bit masks (.fil): one bit per pixel that keeps weather particles and scene effects off
// parts of the background. One mask is loaded at a time.
//
// A .fil member is u32 width, u32 height, u32 packedSize, then LZSS data that decodes to
// height rows of (width + 7) / 8 bytes, rows top to bottom; in each byte the most
// significant bit is the leftmost pixel.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "types.h"

// The loaded mask as game saves store it (inside the weather state). The four buffer
// words are placeholders written as 0: the buffers live in FilBuffers beside it, and
// loading a save loads the mask again by name.
struct FilBitmap {
  u32 width;
  u32 height;
  u32 bytesPerRow;        // (width + 7) / 8
  u32 rawPlaceholder;     // the pixel block
  u32 pixelsPlaceholder;  // its 8-byte-aligned start
  u32 screenRawPlaceholder;     // the screen-sized copy the compositor derives
  u32 screenPixelsPlaceholder;  // its aligned start
  char name[16];          // without extension; empty when no mask is loaded
};
static_assert(sizeof(FilBitmap) == 44, "the mask record is 44 bytes in a save");
static_assert(offsetof(FilBitmap, name) == 28, "the name follows the seven words");

// The buffers of the loaded mask. raw/pixels are made by Fil_Load; screenRaw/
// screenPixels by the compositor, which must allocate screenRaw with std::malloc, since
// Fil_Load and Fil_Free release it with std::free.
struct FilBuffers {
  u8* raw;
  u8* pixels;   // height x bytesPerRow bytes, 8-byte aligned inside raw
  u8* screenRaw;
  u8* screenPixels;
};

// ---- game state (part of the weather state; wiped by Fil_Free) ------------------------
// The mask field of g_Weather (gfx/weather.h), which game saves write with the weather.
extern FilBitmap& g_FilMask;
extern FilBuffers g_FilBuffers;

// Frees the previous mask (its block and the screen-sized copy) and clears its name, then
// loads "<name>.fil" from archive (a null or empty archive: a loose file). 1 on success,
// the name stored; 0 with no mask loaded when the member is missing, its size is over
// the image caps, the name does not fit the field, or the decode fails.
int Fil_Load(const char* archive, const char* name);
// Frees both buffers and clears the sizes and the name.
void Fil_Free();

// Pixel (x, y) of the loaded mask: 1 set, 0 clear or outside the mask (or no mask).
int Fil_GetPixel(int x, int y);

// A .fil file for tools and tests: bits holds height rows of (width + 7) / 8 bytes.
// 1, or 0 with a message (wrong size, over the caps).
int Fil_BuildBytes(u32 width, u32 height, const std::vector<u8>& bits, std::vector<u8>* out,
                   std::string* error);
