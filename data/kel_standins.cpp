// Least bodies of the PNG replacement decoder (see kel_standins.h): no PNG is ever found.
#include "data/kel_standins.h"

#include <cstdlib>

void Png_Decode(PngDecoder* decoder, const char* /*archive*/, const char* /*name*/, int /*headerOnly*/) {
  if (!decoder) return;
  *decoder = PngDecoder{};
  decoder->status = PNG_NO_FILE;
}

void Png_SplitPlanes(const PngDecoder* /*decoder*/, u8* /*planes*/) {}

void Png_Close(PngDecoder* decoder) {
  if (!decoder) return;
  std::free(decoder->pixels);
  decoder->pixels = nullptr;
  Arc_CloseEntryStream(&decoder->stream);
}
