// PNG files for the tools and tests that make and inspect KEL pictures (kel-make): whole
// images read into 8-bit grey, grey + alpha, RGB or RGBA, and written back. Not the
// engine's PNG replacement decoder. Paths are native (UTF-8) file-system paths; error
// messages are UTF-8.
#pragma once
#include <string>
#include <vector>

#include "types.h"

struct KelPngImage {
  u32 width = 0;
  u32 height = 0;
  int channels = 0;       // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<u8> pixels; // rows top to bottom, channels bytes a pixel, no padding
};

// Reads any PNG: palettes become RGB (RGBA with transparency), 16-bit channels are cut
// to 8, grey below 8 bits is widened, a tRNS chunk becomes an alpha channel. Images over
// the KEL size caps are refused. 1, or 0 with a message.
int KelPng_Read(const std::string& path, KelPngImage* out, std::string* error);

// Writes img (channels 1..4) as an 8-bit PNG. 1, or 0 with a message.
int KelPng_Write(const std::string& path, const KelPngImage& img, std::string* error);
