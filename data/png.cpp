// The PNG replacement decoder over libpng 1.6. Errors inside the library come back through
// its jump buffer; the code between setjmp and the end of the decode keeps every resource
// in the decoder record or in a volatile local, so the error path can free all of it.
#include "data/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(png_byte) == sizeof(u8));

namespace {

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// The decode proper, on an open member; returns the status. Nothing is left allocated
// except decoder->pixels on success.
i32 Decode(PngDecoder* d, int headerOnly) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, OnError, OnWarning);
  if (!png) return PNG_DECODER_FAILED;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  if (!info || !endInfo) {
    png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
    return PNG_DECODER_FAILED;
  }
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    std::free(rows);
    std::free(d->pixels);
    d->pixels = nullptr;
    png_destroy_read_struct(&png, &info, &endInfo);
    return PNG_DECODER_FAILED;
  }
  // The library refuses larger images itself before it allocates anything for them.
  png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
  png_set_read_fn(png, d, Png_ReadCallback);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, &interlace, nullptr, nullptr);
  if (colourType != PNG_COLOR_TYPE_RGB || bitDepth != 8) {
    png_destroy_read_struct(&png, &info, &endInfo);
    return PNG_NOT_RGB8;
  }
  if (w == 0 || h == 0 || w > PNG_MAX_SIDE || h > PNG_MAX_SIDE || (u64)w * h > PNG_MAX_PIXELS) {
    png_destroy_read_struct(&png, &info, &endInfo);
    return PNG_DECODER_FAILED;
  }
  const u64 rowBytes = ((u64)w * 24 + 31) / 32 * 4;
  d->depth = 24;
  if (headerOnly) {
    png_destroy_read_struct(&png, &info, &endInfo);
    d->width = w;
    d->height = h;
    d->rowBytes = (u32)rowBytes;
    return PNG_DECODED;
  }
  // Zero-filled, so the row padding holds no stale bytes.
  d->pixels = (u8*)std::calloc((size_t)(rowBytes * h), 1);
  rows = (png_bytep*)std::malloc(sizeof(png_bytep) * h);
  if (!d->pixels || !rows) {
    std::free(rows);
    std::free(d->pixels);
    d->pixels = nullptr;
    png_destroy_read_struct(&png, &info, &endInfo);
    return PNG_NO_MEMORY;
  }
  // The block holds the picture bottom row first.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = d->pixels + (size_t)(h - 1 - y) * rowBytes;
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) > rowBytes) png_error(png, "row larger than expected");
  png_read_image(png, rows);
  png_read_end(png, endInfo);
  std::free(rows);
  rows = nullptr;
  png_destroy_read_struct(&png, &info, &endInfo);
  d->width = w;
  d->height = h;
  d->rowBytes = (u32)rowBytes;
  return PNG_DECODED;
}

}  // namespace

void Png_ReadCallback(png_struct_def* png, u8* data, size_t length) {
  PngDecoder* d = (PngDecoder*)png_get_io_ptr(png);
  if (!d || !d->stream.file || (length && std::fread(data, 1, length, d->stream.file) != length)) {
    png_error(png, "short read");
  }
}

void Png_Decode(PngDecoder* decoder, const char* archive, const char* name, int headerOnly) {
  if (!decoder) return;
  *decoder = PngDecoder{};
  decoder->status = PNG_NO_FILE;
  if (!name || !*name) return;
  Arc_OpenEntryInDir(archive, &decoder->stream, name, nullptr);
  if (!decoder->stream.file) return;
  decoder->status = Decode(decoder, headerOnly);
  if (decoder->status != PNG_DECODED) {
    std::free(decoder->pixels);
    decoder->pixels = nullptr;
    decoder->width = decoder->height = decoder->rowBytes = 0;
  }
  Arc_CloseEntryStream(&decoder->stream);
}

void Png_SplitPlanes(const PngDecoder* d, u8* planes) {
  if (!d || !planes || !d->pixels || d->status != PNG_DECODED) return;
  const size_t n = (size_t)d->width * d->height;
  u8* blue = planes;
  u8* green = planes + n;
  u8* red = planes + 2 * n;
  for (u32 y = 0; y < d->height; ++y) {
    const u8* s = d->pixels + (size_t)(d->height - 1 - y) * d->rowBytes;
    const size_t row = (size_t)y * d->width;
    for (u32 x = 0; x < d->width; ++x) {
      blue[row + x] = s[3 * x];
      green[row + x] = s[3 * x + 1];
      red[row + x] = s[3 * x + 2];
    }
  }
}

void Png_Close(PngDecoder* decoder) {
  if (!decoder) return;
  std::free(decoder->pixels);
  decoder->pixels = nullptr;
  Arc_CloseEntryStream(&decoder->stream);
}

void Png_Destroy(PngDecoder* decoder) {
  if (!decoder) return;
  Png_Close(decoder);
  delete decoder;
}
