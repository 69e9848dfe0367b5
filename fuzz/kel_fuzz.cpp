// KEL and KAL files: the by-name readers and the file object, on the input as a loose
// file and as a member of an archive (the member window is what the game reads through).
//
// Input: the whole file.
#include <cstring>
#include <vector>

#include "data/kel.h"
#include "fuzz_support.h"

namespace {

// Buffers are exact heap blocks of at most this size; larger frames must be refused by
// the size checks before anything is written.
constexpr size_t kMaxOut = 1u << 18;
// Frames larger than this are not decoded: the decoder's paths are the same for a big frame
// as for a small one, and a big one costs the fuzzer thousands of inputs.
constexpr u64 kMaxPixels = 1u << 12;
constexpr int kMaxFrames = 4;

u32 ReadU32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// One frame by name, chosen by the input among the frames before, in and after the file,
// read by one of the by-name readers. Every by-name call opens the file again, which costs
// far more than the decoding, so the frame and its size are taken from the input's own
// header and records (where the readers find them), and the readers that only report the
// count and the record take a turn of their own; the file object below decodes every
// frame from one opening.
void ByName(const char* archive, const char* name, const u8* data, size_t size, int loadOption, size_t pick) {
  const int reader = (int)(pick % 4);
  pick /= 4;
  const u32 count = size >= KEL_HEADER_SIZE ? (u32)(data[4] | (data[5] << 8)) : 0;
  const u32 shown = count < (u32)kMaxFrames ? count : (u32)kMaxFrames;
  const int frame = (int)(pick % (shown + 2));
  const size_t recordAt = KEL_HEADER_SIZE + (size_t)KEL_FRAME_RECORD_SIZE * (frame > 0 ? frame - 1 : 0);
  const bool recorded = frame >= 1 && (u32)frame <= count && recordAt + KEL_FRAME_RECORD_SIZE <= size;
  const u64 pixels = recorded ? (u64)ReadU32(data + recordAt) * ReadU32(data + recordAt + 4) : 0;
  if (pixels > kMaxPixels) return;

  KelFrameRecord got{};
  const size_t rgb = pixels * 3 <= kMaxOut ? (size_t)pixels * 3 : kMaxOut;
  if (reader == 0) {
    // Planes of exactly the frame's size.
    std::vector<u8> planes(rgb);
    if (Kel_DecodeFrameRgb(archive, name, &got, planes.data(), planes.size(), frame, loadOption))
      FUZZ_CHECK((u64)got.width * got.height * 3 <= planes.size());
  } else if (reader == 1) {
    // A buffer one byte short, which must be refused.
    if (rgb) {
      std::vector<u8> shortPlanes(rgb - 1);
      FUZZ_CHECK(!Kel_DecodeFrameRgb(archive, name, &got, shortPlanes.data(), shortPlanes.size(), frame, loadOption));
    }
  } else if (reader == 2) {
    std::vector<u8> mask(pixels <= kMaxOut ? (size_t)pixels : 0);
    if (Kel_DecodeFrameToBuffer(archive, name, &got, mask.data(), mask.size(), frame, loadOption))
      FUZZ_CHECK((size_t)got.width * got.height == mask.size());
  } else {
    // The count is the header's, or 0 for a file that cannot hold its table; the record is
    // the one the input holds for the frame.
    const u32 counted = Kel_GetFrameCount(archive, name);
    FUZZ_CHECK(counted == 0 || counted == count);
    u32 depth = 0;
    if (Kel_ReadFrameInfo(archive, name, &got, &depth, frame, 0)) {
      FUZZ_CHECK(Kel_FrameSizeOk(got.width, got.height));
      FUZZ_CHECK(recorded && (u64)got.width * got.height == pixels);
    }
  }
}

void FileObject(const char* archive, const char* name, const u8* tail, size_t tailSize) {
  KelFile k;
  Kel_FileOpen(&k, archive, name);
  if (k.status == KEL_FILE_OPEN) {
    static const u32 masks32[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    static const u32 masks16[4] = {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu};
    for (u32 index = 0; index <= k.frameCount && index < (u32)kMaxFrames; ++index) {
      u32 wh[2] = {0, 0}, aux = 0;
      if (!Kel_FileGetFrameSize(&k, index, wh, &aux) || (u64)wh[0] * wh[1] > kMaxPixels) continue;
      for (int bits : {8, 16, 32}) {
        const u64 bpp = (u64)bits / 8;
        const u64 need = (u64)wh[0] * wh[1] * bpp;
        if (need > kMaxOut) continue;
        std::vector<u8> out((size_t)need);
        const u32* masks = bits == 16 ? masks16 : masks32;
        Kel_FileDecodeFrame(&k, index, masks, out.data(), out.size(), (i32)(wh[0] * bpp), nullptr, bits);
        // A rectangle taken from the file's own bytes, into a block of its clamped size.
        KelRect r{};
        if (tailSize >= 16) std::memcpy(&r, tail + tailSize - 16, 16);
        KelRect clamped = r;
        if (clamped.right > (i64)wh[0]) clamped.right = (i32)wh[0];
        if (clamped.bottom > (i64)wh[1]) clamped.bottom = (i32)wh[1];
        if (clamped.left >= 0 && clamped.top >= 0 && clamped.left < clamped.right && clamped.top < clamped.bottom) {
          const u64 row = (u64)(clamped.right - clamped.left) * bpp;
          const u64 rows = (u64)(clamped.bottom - clamped.top);
          if (row * rows <= kMaxOut) {
            std::vector<u8> part((size_t)(row * rows));
            Kel_FileDecodeFrame(&k, index, masks, part.data(), part.size(), (i32)row, &r, bits);
          }
        } else {
          u8 one = 0;
          Kel_FileDecodeFrame(&k, index, masks, &one, 1, 1, &r, bits);
        }
      }
    }
  }
  Kel_FileClose(&k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzInWorkDir here;
  // Both readers on every input, from one store: a loose file or an archive member, by the
  // input's size (writing a file costs more than reading it).
  const int loadOption = (int)(size % 21);
  const size_t pick = size / 21;
  const bool loose = pick % 2 == 0;
  if (loose) {
    Fuzz_WriteFile("f.kel", data, size);
  } else {
    ArcWriterMember m;
    m.name = "f.kel";
    m.data.assign(data, data + size);
    Fuzz_WriteArchive("K.ARC", {m});
  }
  const char* archive = loose ? nullptr : "K.ARC";
  ByName(archive, "f.kel", data, size, loadOption, pick / 2);
  FileObject(archive, "f.kel", data, size);
  return 0;
}
