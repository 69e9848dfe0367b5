// Stand-ins for the PNG replacement decoder that the KEL readers call. The real decoder
// (libpng through a read callback on the archive member) comes with the image loaders;
// until then Png_Decode finds no PNG, so every picture is read from its KEL frame.
// When the decoder lands, these declarations move to its header and
// data/kel_standins.cpp goes away; the KEL readers keep calling the same names.
#pragma once
#include "data/arc.h"
#include "types.h"

enum PngStatus : i32 {
  PNG_DECODED = 0,
  PNG_NO_FILE = -1,
  PNG_DECODER_FAILED = -2,
  PNG_NOT_RGB8 = -3,
  PNG_NO_MEMORY = -4,
};

// One decode: the member, the outcome and, once decoded, the pixels (height rows of
// rowBytes bytes, bottom row first, each pixel blue, green, red; rows padded to 4 bytes).
struct PngDecoder {
  ArcEntryStream stream;
  i32 status;
  u32 width;
  u32 height;
  u32 depth;
  u32 rowBytes;
  u8* pixels;  // owned; freed by Png_Close
};

// Fills *decoder for name in archive; with headerOnly nonzero only the sizes are set.
void Png_Decode(PngDecoder* decoder, const char* archive, const char* name, int headerOnly);
// The decoded pixels as three planes blue, green, red of width x height bytes each.
void Png_SplitPlanes(const PngDecoder* decoder, u8* planes);
// Frees the pixels and closes the member if it is still open.
void Png_Close(PngDecoder* decoder);
