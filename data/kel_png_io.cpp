// PNG reading and writing for the KEL tools, through libpng. See kel_png_io.h.
#include "data/kel_png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "data/kel.h"

namespace {

// Lives in the caller's frame, outside ReadPng and WritePng, so the text outlasts both the longjmp
// and the destruction of the png struct.
struct PngError {
  char message[256];
};

// libpng requires that an error handler does not return; the jump lands in the setjmp branch of
// ReadPng or WritePng, which cleans up. Text over 255 bytes is cut.
void OnError(png_structp png, png_const_charp msg) {
  PngError* e = (PngError*)png_get_error_ptr(png);
  std::snprintf(e->message, sizeof e->message, "%s", msg ? msg : "libpng error");
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads through libpng with all its state in one place, so a longjmp from inside the
// library leaves nothing that needs a destructor on the way.
bool ReadPng(FILE* f, KelPngImage* out, PngError* err, std::string* why) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, err, OnError, OnWarning);
  if (!png) {
    *why = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Volatile because it is assigned after setjmp: a plain local changed between setjmp and longjmp
  // has an indeterminate value afterwards, and the error branch has to delete this one.
  png_bytep* volatile rows = nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    delete[] rows;
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    *why = info ? err->message : "out of memory";
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int bitDepth = 0, colourType = 0;
  png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  // Checked before anything is sized from the header; at the cap of 32 Mi pixels, four channels
  // take 128 MiB.
  if (!Kel_FrameSizeOk(w, h)) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = "image too large";
    return false;
  }
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  png_set_interlace_handling(png);
  // Applies the conversions requested above to info, so the channel count and row size read next
  // describe the output: a 10-pixel-wide palette image with a tRNS chunk gives 4 channels and 40
  // bytes a row.
  png_read_update_info(png, info);
  int channels = png_get_channels(png, info);
  // Rows are placed w * channels bytes apart, so a longer row would overrun the next one and, at
  // the bottom, the buffer.
  if (channels < 1 || channels > 4 || png_get_rowbytes(png, info) != (size_t)w * channels) {
    png_destroy_read_struct(&png, &info, nullptr);
    *why = "unsupported pixel layout";
    return false;
  }
  out->width = w;
  out->height = h;
  out->channels = channels;
  out->pixels.assign((size_t)w * h * channels, 0);
  rows = new png_bytep[h ? h : 1];
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->pixels.data() + (size_t)y * w * channels;
  png_read_image(png, rows);
  // Reads the chunks after the pixels up to the end chunk, so a file cut short there still fails.
  png_read_end(png, nullptr);
  delete[] rows;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool WritePng(FILE* f, const KelPngImage& img, PngError* err, std::string* why) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, OnError, OnWarning);
  if (!png) {
    *why = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  png_bytep* volatile rows = nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    delete[] rows;
    png_destroy_write_struct(&png, info ? &info : nullptr);
    *why = info ? err->message : "out of memory";
    return false;
  }
  static const int kTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGB_ALPHA};
  png_init_io(png, f);
  png_set_IHDR(png, info, img.width, img.height, 8, kTypes[img.channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  rows = new png_bytep[img.height ? img.height : 1];
  for (u32 y = 0; y < img.height; ++y)
    rows[y] = (png_bytep)img.pixels.data() + (size_t)y * img.width * img.channels;
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  delete[] rows;
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int KelPng_Read(const std::string& path, KelPngImage* out, std::string* error) {
  std::string why;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = path + ": " + std::strerror(errno);
    return 0;
  }
  PngError err = {};
  // Filled locally so that a failed read leaves the caller's image as it was.
  KelPngImage img;
  bool ok = ReadPng(f, &img, &err, &why);
  std::fclose(f);
  if (!ok) {
    if (error) *error = path + ": " + why;
    return 0;
  }
  if (out) *out = std::move(img);
  return 1;
}

int KelPng_Write(const std::string& path, const KelPngImage& img, std::string* error) {
  if (img.channels < 1 || img.channels > 4 || img.width == 0 || img.height == 0 ||
      img.pixels.size() != (size_t)img.width * img.height * img.channels) {
    if (error) *error = path + ": not a picture that PNG can hold";
    return 0;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = path + ": " + std::strerror(errno);
    return 0;
  }
  PngError err = {};
  std::string why;
  bool ok = WritePng(f, img, &err, &why);
  // fclose flushes buffered data, so a full disk may show up only here. It runs even after a
  // failed write, whose earlier message is then kept.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    // Opening with "wb" has already emptied any older file, so removing the partial one loses
    // nothing more.
    std::remove(path.c_str());
    if (error) *error = path + ": " + why;
    return 0;
  }
  return 1;
}
