// The PNG replacement path: Png_Decode on the input as "p.png" in an archive (header
// only on half the inputs, then whole), the planes it splits out, and the KEL reader that
// prefers the PNG over "p.kel". On the other half, the tools' PNG reader (kel-make's
// input) on the same bytes.
//
// Input: the whole PNG file.
#include <cstring>
#include <string>
#include <vector>

#include "data/kel.h"
#include "data/kel_png_io.h"
#include "data/png.h"
#include "fuzz_support.h"

namespace {

constexpr u64 kMaxPlanes = 1u << 22;
// Pictures larger than this are not decoded whole: the decoder's paths are the same for a
// big picture as for a small one, and a big one costs the fuzzer thousands of inputs.
constexpr u64 kMaxPixels = 1u << 12;

u32 ReadBe32(const u8* p) { return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3]; }

// The size in the first IHDR chunk, found the way libpng reads: chunk after chunk from
// the signature on (it passes over ancillary chunks before the header).
bool FindHeader(const u8* data, size_t size, u32* width, u32* height) {
  for (size_t at = 8; at + 16 <= size;) {
    if (std::memcmp(data + at + 4, "IHDR", 4) == 0) {
      if (at + 16 > size) return false;
      *width = ReadBe32(data + at + 8);
      *height = ReadBe32(data + at + 12);
      return true;
    }
    at += 12 + (size_t)ReadBe32(data + at);
  }
  return false;
}

void CheckDecoded(const PngDecoder& d, bool headerOnly) {
  if (d.status != PNG_DECODED) return;
  FUZZ_CHECK(d.width > 0 && d.height > 0);
  if (headerOnly) return;
  FUZZ_CHECK(d.pixels != nullptr);
  FUZZ_CHECK((u64)d.rowBytes >= (u64)d.width * 3 && d.rowBytes % 4 == 0);
  // Touch the first and the last byte the decoder says it holds.
  volatile u8 first = d.pixels[0];
  volatile u8 last = d.pixels[(size_t)d.rowBytes * d.height - 1];
  (void)first;
  (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzInWorkDir here;
  ArcWriterMember m;
  m.name = "p.png";
  m.data.assign(data, data + size);
  Fuzz_WriteArchive("P.ARC", {m});

  // The size is read from the input's own header chunk, so that only half the inputs need
  // the header-only decode as well: every opening costs more than a small decode.
  u32 headerWidth = 0, headerHeight = 0;
  const bool ihdr = FindHeader(data, size, &headerWidth, &headerHeight);
  if ((u64)headerWidth * headerHeight > kMaxPixels) return 0;

  PngDecoder d;
  if (size % 2 == 0) {
    Png_Decode(&d, "P.ARC", "p.png", 1);
    CheckDecoded(d, true);
    if (d.status == PNG_DECODED) FUZZ_CHECK(ihdr && d.width == headerWidth && d.height == headerHeight);
    Png_Close(&d);
  }

  Png_Decode(&d, "P.ARC", "p.png", 0);
  CheckDecoded(d, false);
  const bool decoded = d.status == PNG_DECODED;
  if (decoded) FUZZ_CHECK(ihdr && d.width == headerWidth && d.height == headerHeight);
  const u32 width = decoded ? d.width : 0, height = decoded ? d.height : 0;
  if (decoded && (u64)width * height * 3 <= kMaxPlanes) {
    std::vector<u8> planes((size_t)width * height * 3);
    Png_SplitPlanes(&d, planes.data());
  }
  Png_Close(&d);
  Png_Close(&d);  // a second close is harmless

  // The KEL reader takes "p.png" in place of frame 1 of "p.kel", which is not there, and
  // finds the size the decoder found.
  if (decoded) {
    std::vector<u8> planes((size_t)width * height * 3);
    KelFrameRecord got{};
    if (Kel_DecodeFrameRgb("P.ARC", "p.kel", &got, planes.data(), planes.size(), 1, 3))
      FUZZ_CHECK(got.width == width && got.height == height);
  }

  // The tools' reader on the other half.
  if (size % 2 == 1) {
    Fuzz_WriteFile("p.png", data, size);
    KelPngImage img;
    std::string error;
    if (KelPng_Read(Fuzz_WorkDir() + "/p.png", &img, &error)) {
      FUZZ_CHECK(img.channels >= 1 && img.channels <= 4 && Kel_FrameSizeOk(img.width, img.height));
      FUZZ_CHECK(img.pixels.size() == (size_t)img.width * img.height * img.channels);
    } else {
      FUZZ_CHECK(!error.empty());
    }
  }
  return 0;
}
