// PNG replacements of KEL pictures: a patch archive may ship "bg01.png" beside (or in
// place of) "bg01.kel", and frame 1 of the picture is then read from the PNG. Only plain
// 8-bit RGB images qualify; anything else (palette, grey, alpha, 16-bit channels) is left
// to the KEL frame.
//
// The decoder reads the archive member through libpng's read callback. Sizes from the file
// are held to PNG_MAX_SIDE on a side and PNG_MAX_PIXELS in all before anything is
// allocated, and a read that comes up short is a decoder failure, never a partial image.
// Main thread only.
#pragma once
#include <cstddef>

#include "data/arc.h"
#include "types.h"

enum PngStatus : i32 {
  PNG_DECODED = 0,
  PNG_NO_FILE = -1,
  PNG_DECODER_FAILED = -2,  // the library reported an error, the file was cut short, or too large
  PNG_NOT_RGB8 = -3,
  PNG_NO_MEMORY = -4,
};

constexpr u32 PNG_MAX_SIDE = 8192;
constexpr u64 PNG_MAX_PIXELS = 32ull * 1024 * 1024;

// One decode: the member, the outcome and, once decoded, the pixels (height rows of
// rowBytes bytes, bottom row first, each pixel blue, green, red; rows padded to 4 bytes).
struct PngDecoder {
  ArcEntryStream stream;
  i32 status;
  u32 width;
  u32 height;
  u32 depth;     // 24 once the header was accepted
  u32 rowBytes;  // ((width * 24 + 31) / 32) * 4
  u8* pixels;    // owned; freed by Png_Close
};

// Opens name in archive (Arc_OpenEntryInDir with no folder; a null archive opens a loose
// file) and fills *decoder; with headerOnly nonzero only the sizes are set (no pixels).
// The member is closed on every path before this returns.
void Png_Decode(PngDecoder* decoder, const char* archive, const char* name, int headerOnly);
// The decoded pixels as three planes blue, green, red of width x height bytes each
// (planes holds width x height x 3 bytes). Nothing without decoded pixels.
void Png_SplitPlanes(const PngDecoder* decoder, u8* planes);
// Frees the pixels and closes the member if it is still open.
void Png_Close(PngDecoder* decoder);
// Png_Close, then deletes a decoder made with new.
void Png_Destroy(PngDecoder* decoder);

// The read function handed to libpng: fills data with length bytes of the decoder's member
// file. A short read is reported to the library as an error (png_error), which ends the
// decode with PNG_DECODER_FAILED.
struct png_struct_def;
void Png_ReadCallback(png_struct_def* png, u8* data, size_t length);
