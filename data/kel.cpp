// KEL/KAL reading: LZSS decoding, colour tones, the by-name readers and the file object.
// See kel.h for the format and the checks every reader makes.
#include "data/kel.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "data/png.h"

namespace {

u16 ReadU16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }
u32 ReadU32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// A heap scratch block freed when it goes out of scope. Allocation failure is reported,
// never thrown: a picture too big for memory is a failed load, not a crash.
class Scratch {
 public:
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { std::free(p_); }
  bool Alloc(size_t n, bool zero) {
    std::free(p_);
    p_ = (u8*)(zero ? std::calloc(n ? n : 1, 1) : std::malloc(n ? n : 1));
    return p_ != nullptr;
  }
  u8* get() const { return p_; }

 private:
  u8* p_ = nullptr;
};

bool ReadExact(FILE* f, void* buf, size_t n) { return n == 0 || std::fread(buf, 1, n, f) == n; }

bool SeekTo(FILE* f, u64 pos) { return fseeko(f, (off_t)pos, SEEK_SET) == 0; }

// Bytes in an open file or member window; leaves the position at 0.
bool FileLength(FILE* f, u64* out) {
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  off_t end = ftello(f);
  if (end < 0 || !SeekTo(f, 0)) return false;
  *out = (u64)end;
  return true;
}

// The by-name readers' way in: an archive member, or a loose file when there is no
// archive name.
FILE* OpenImage(const char* archive, const char* name) {
  if (!name || !*name) return nullptr;
  if (!archive || !*archive) {
    ArcEntryStream s;
    Arc_OpenEntryInDir(nullptr, &s, name, nullptr);
    return s.file;
  }
  u32 size = 0;
  return Arc_OpenEntry(archive, name, &size, g_Settings.InstallType != 0);
}

// An image opened by name with its header read; the file is closed with the object.
struct OpenedKel {
  FILE* f = nullptr;
  u64 length = 0;
  u32 magic = 0;
  u16 frameCount = 0;
  u16 bitDepth = 0;

  OpenedKel() = default;
  OpenedKel(const OpenedKel&) = delete;
  OpenedKel& operator=(const OpenedKel&) = delete;
  ~OpenedKel() {
    if (f) std::fclose(f);
  }

  bool Open(const char* archive, const char* name) {
    f = OpenImage(archive, name);
    if (!f || !FileLength(f, &length)) return false;
    u8 h[KEL_HEADER_SIZE];
    if (!ReadExact(f, h, sizeof h)) return false;
    magic = ReadU32(h);
    frameCount = ReadU16(h + 4);
    bitDepth = ReadU16(h + 6);
    return true;
  }

  u64 TableEnd() const { return KEL_HEADER_SIZE + (u64)KEL_FRAME_RECORD_SIZE * frameCount; }

  // The record of frame (1-based) and the file position of its block (its palette, for
  // an 8-bit file). Walks the records before it to add up their blocks; every block must
  // lie inside the file.
  bool Locate(int frame, KelFrameRecord* rec, u64* blockPos) {
    if (frame < 1 || frame > frameCount || TableEnd() > length) return false;
    if (!SeekTo(f, KEL_HEADER_SIZE)) return false;
    u64 pos = TableEnd();
    u64 palette = bitDepth == 8 ? KEL_PALETTE_SIZE : 0;
    for (int i = 1; i <= frame; ++i) {
      u8 b[KEL_FRAME_RECORD_SIZE];
      if (!ReadExact(f, b, sizeof b)) return false;
      KelFrameRecord r = {ReadU32(b), ReadU32(b + 4), ReadU32(b + 8), ReadU32(b + 12), ReadU32(b + 16),
                          ReadU32(b + 20)};
      if (i == frame) {
        if (!Kel_FrameSizeOk(r.width, r.height)) return false;
        if (pos + palette + r.packedSize > length) return false;
        *rec = r;
        *blockPos = pos;
        return true;
      }
      pos += palette + r.packedSize;
      if (pos > length) return false;
    }
    return false;
  }

  // Reads the frame's packed bytes (the file positioned at them) and decodes them into
  // out, zeroing whatever the data leaves unwritten.
  bool DecodePacked(const KelFrameRecord& rec, u8* out, size_t outSize) {
    Scratch packed;
    if (!packed.Alloc(rec.packedSize, false)) return false;
    if (!ReadExact(f, packed.get(), rec.packedSize)) return false;
    size_t n = Kel_LzssDecode(packed.get(), rec.packedSize, out, outSize);
    if (n < outSize) std::memset(out + n, 0, outSize - n);
    return true;
  }
};

// "<stem>.png" for an image name, the stem being the name up to its last dot.
std::string PngNameFor(const char* name) {
  std::string n(name);
  size_t dot = n.rfind('.');
  if (dot != std::string::npos) n.resize(dot);
  return n + ".png";
}

struct ToneLevels {
  int red, green, blue, offset;
};

// The tone table; false for values that change nothing. 14 and 15 are handled apart.
bool ToneFor(int loadOption, ToneLevels* t) {
  switch (loadOption) {
    case 1: *t = {0, 0, 0, -10}; return true;
    case 2: *t = {15, 0, 0, 0}; return true;
    case 3:
    case 17: *t = {40, 0, 0, 10}; return true;
    case 4: *t = {0, 0, 10, -10}; return true;
    case 5: *t = {0, 0, 25, -25}; return true;
    case 6: *t = {0, 0, 25, -40}; return true;
    case 7: *t = {0, 0, 10, -5}; return true;
    case 8: *t = {0, 0, 15, -40}; return true;
    case 16: *t = {0, 0, 20, 10}; return true;
    case 18:
    case 19:
    case 20: *t = {-55, 100, -53, -40}; return true;
    default: return false;
  }
}

void CloseKelFileParts(KelFile* k) {
  std::free(k->frames);
  k->frames = nullptr;
  Arc_CloseEntryStream(&k->stream);
}

}  // namespace

int Kel_FrameSizeOk(u32 width, u32 height) {
  return width <= KEL_MAX_SIDE && height <= KEL_MAX_SIDE && (u64)width * height <= KEL_MAX_PIXELS;
}

// ---- LZSS -----------------------------------------------------------------------------

namespace {

// The window holds the last 4096 bytes written, so a match from window position pos,
// with the next write at output index w, copies from w - dist (dist = 1 + ((w - pos) mod
// 4096), 1..4096) of the output itself; a window byte not yet written reads as 0, the
// window's initial value. Matches are copied in whole words where the distance allows,
// each word within the match's own bytes, so nothing past them is touched.

inline u64 Load8(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store8(u8* p, u64 v) { std::memcpy(p, &v, 8); }
inline u32 Load4(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store4(u8* p, u32 v) { std::memcpy(p, &v, 4); }
inline u16 Load2(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store2(u8* p, u16 v) { std::memcpy(p, &v, 2); }

// A match: a 12-bit window position (0 is the end marker) and a length of 2..17.
struct MatchWord {
  u32 pos, len;
};
inline MatchWord ReadMatch(const u8** ip) {
  const u32 b0 = (*ip)[0], b1 = (*ip)[1];
  *ip += 2;
  return MatchWord{(b0 << 4) | (b1 >> 4), (b1 & 0x0F) + 2};
}

// Copies len (2..17) bytes to d from d - dist, byte after byte in effect: a word is read
// only once every byte in it has been written.
inline void CopyMatch(u8* d, size_t dist, u32 len) {
  const u8* s = d - dist;
  if (dist >= 8) {
    if (len >= 8) {
      Store8(d, Load8(s));
      if (len > 16) Store8(d + 8, Load8(s + 8));
      Store8(d + len - 8, Load8(s + len - 8));
    } else if (len >= 4) {
      Store4(d, Load4(s));
      Store4(d + len - 4, Load4(s + len - 4));
    } else {
      Store2(d, Load2(s));
      Store2(d + len - 2, Load2(s + len - 2));
    }
  } else if (dist == 1) {
    // A run of one byte, in the same whole words: a call to memset costs more than so few
    // bytes, and the pictures are mostly runs.
    const u64 v = 0x0101010101010101ull * s[0];
    if (len >= 8) {
      Store8(d, v);
      if (len > 16) Store8(d + 8, v);
      Store8(d + len - 8, v);
    } else if (len >= 4) {
      Store4(d, (u32)v);
      Store4(d + len - 4, (u32)v);
    } else {
      Store2(d, (u16)v);
      Store2(d + len - 2, (u16)v);
    }
  } else {
    for (u32 k = 0; k < len; ++k) d[k] = s[k];
  }
}

}  // namespace

size_t Kel_LzssDecode(const u8* packed, size_t packedSize, u8* out, size_t outCapacity, KelLzssStop* outStop) {
  const u32 mask = LZSS_WINDOW_SIZE - 1;
  // A whole group of eight items reads at most 17 bytes and writes at most 8 x 17.
  constexpr size_t GROUP_IN = 1 + 8 * 2, GROUP_OUT = 8 * LZSS_MAX_MATCH;
  const u8* ip = packed;
  const u8* const end = packed + packedSize;
  size_t w = 0;
  KelLzssStop stop = KEL_LZSS_INPUT_END;
  while (ip < end) {
    u32 flags = *ip++;
    if ((size_t)(end - ip) >= GROUP_IN - 1 && outCapacity - w >= GROUP_OUT && w >= LZSS_WINDOW_SIZE) {
      // Room for the whole group, and every window byte comes from the output.
      if (flags == 0xFF) {
        std::memcpy(out + w, ip, 8);
        ip += 8;
        w += 8;
        continue;
      }
      for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
        if (flags & 1) {
          out[w++] = *ip++;
          continue;
        }
        const MatchWord m = ReadMatch(&ip);
        if (m.pos == 0) {
          stop = KEL_LZSS_END_MARKER;
          goto done;
        }
        CopyMatch(out + w, 1 + ((w - m.pos) & mask), m.len);
        w += m.len;
      }
      continue;
    }
    // Near either end: every item checked on its own.
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (flags & 1) {
        if (ip >= end) goto done;
        if (w >= outCapacity) {
          stop = KEL_LZSS_OUTPUT_FULL;
          goto done;
        }
        out[w++] = *ip++;
        continue;
      }
      if (end - ip < 2) goto done;
      const MatchWord m = ReadMatch(&ip);
      if (m.pos == 0) {
        stop = KEL_LZSS_END_MARKER;
        goto done;
      }
      const size_t dist = 1 + ((w - m.pos) & mask);
      for (u32 k = 0; k < m.len; ++k, ++w) {
        if (w >= outCapacity) {
          stop = KEL_LZSS_OUTPUT_FULL;
          goto done;
        }
        out[w] = w >= dist ? out[w - dist] : 0;
      }
    }
  }
done:
  if (outStop) *outStop = stop;
  return w;
}

// ---- colour tones -------------------------------------------------------------------

void Img_AdjustGamma(u32 width, u32 height, int redLevel, int greenLevel, int blueLevel, int offset,
                     u8* planes) {
  if (!planes) return;
  size_t n = (size_t)width * height;
  const int levels[3] = {blueLevel, greenLevel, redLevel};  // planes in memory order
  for (int p = 0; p < 3; ++p) {
    u8* plane = planes + n * p;
    int level = levels[p];
    if (level != 0) {
      // The curve depends on the value alone, so one table per plane does the whole image.
      u8 lut[256];
      double exponent = std::pow(0.5, level / 100.0);
      for (int v = 0; v < 256; ++v) lut[v] = (u8)(int)(255.0 * std::pow(v / 255.0, exponent));
      for (size_t i = 0; i < n; ++i) plane[i] = lut[plane[i]];
    }
    if (offset != 0) {
      for (size_t i = 0; i < n; ++i) {
        int v = plane[i] + offset;
        plane[i] = (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

void Kel_ApplyTone(u8* planes, u32 width, u32 height, int loadOption) {
  if (!planes) return;
  if (loadOption == 14 || loadOption == 15) {
    std::memset(planes, loadOption == 14 ? 0 : 255, (size_t)width * height * 3);
    return;
  }
  ToneLevels t;
  if (ToneFor(loadOption, &t)) Img_AdjustGamma(width, height, t.red, t.green, t.blue, t.offset, planes);
}

void Kel_ScaleMask(u8* pixels, size_t size, int loadOption) {
  static const double kFactors[5] = {0.8, 0.7, 0.6, 0.4, 0.3};
  if (!pixels || !((loadOption >= 9 && loadOption <= 13) || loadOption == 17)) return;
  int idx = loadOption - 9;
  if (idx > 4) idx = 4;
  double f = kFactors[idx];
  for (size_t i = 0; i < size; ++i) pixels[i] = (u8)(int)(pixels[i] * f);
}

// ---- by-name readers ----------------------------------------------------------------

u32 Kel_GetFrameCount(const char* archive, const char* name) {
  OpenedKel k;
  // A count whose table the file cannot hold would send callers after frames that
  // are not there.
  if (!k.Open(archive, name) || k.magic != KEL_MAGIC || k.TableEnd() > k.length) return 0;
  return k.frameCount;
}

int Kel_ReadFrameInfo(const char* archive, const char* name, KelFrameRecord* outRecord, u32* outBitDepth,
                      int frame, int noPng) {
  if (!name || !outRecord || !outBitDepth) return 0;
  if (frame == 1 && archive && *archive && !noPng) {
    PngDecoder png;
    Png_Decode(&png, archive, PngNameFor(name).c_str(), 1);
    bool usable = png.status == PNG_DECODED && Kel_FrameSizeOk(png.width, png.height);
    u32 w = png.width, h = png.height;
    Png_Close(&png);
    if (usable) {
      *outRecord = {w, h, 0, 0, 0, 0};
      *outBitDepth = 24;
      return 1;
    }
  }
  OpenedKel k;
  KelFrameRecord rec;
  u64 pos;
  if (!k.Open(archive, name) || k.magic != KEL_MAGIC || !k.Locate(frame, &rec, &pos)) return 0;
  *outRecord = rec;
  *outBitDepth = k.bitDepth;
  return 1;
}

int Kel_DecodeFrameToBuffer(const char* archive, const char* name, KelFrameRecord* outRecord, u8* outBuffer,
                            size_t capacity, int frame, int loadOption) {
  if (!outRecord || (!outBuffer && capacity)) return 0;
  OpenedKel k;
  KelFrameRecord rec;
  u64 pos;
  if (!k.Open(archive, name) || k.magic != KEL_MAGIC || k.bitDepth != 8 || !k.Locate(frame, &rec, &pos))
    return 0;
  // A mask must match the buffer its caller sized for it.
  size_t size = (size_t)rec.width * rec.height;
  if (size != capacity) return 0;
  // The palette is read past, not used: a mask's bytes are its values.
  if (!SeekTo(k.f, pos + KEL_PALETTE_SIZE) || !k.DecodePacked(rec, outBuffer, size)) return 0;
  Kel_ScaleMask(outBuffer, size, loadOption);
  *outRecord = rec;
  return 1;
}

int Kel_DecodeFrameRgb(const char* archive, const char* name, KelFrameRecord* outRecord, u8* outPlanes,
                       size_t capacity, int frame, int loadOption, int noPng) {
  if (!name || !outRecord || (!outPlanes && capacity)) return 0;
  if (frame == 1 && archive && *archive && !noPng) {
    PngDecoder png;
    Png_Decode(&png, archive, PngNameFor(name).c_str(), 0);
    if (png.status == PNG_DECODED && Kel_FrameSizeOk(png.width, png.height)) {
      u32 w = png.width, h = png.height;
      bool fits = (u64)w * h * 3 <= capacity;
      if (fits) Png_SplitPlanes(&png, outPlanes);
      Png_Close(&png);
      if (!fits) return 0;
      Kel_ApplyTone(outPlanes, w, h, loadOption);
      *outRecord = {w, h, 0, 0, 0, 0};
      return 1;
    }
    Png_Close(&png);
  }
  OpenedKel k;
  KelFrameRecord rec;
  u64 pos;
  if (!k.Open(archive, name) || k.magic != KEL_MAGIC || (k.bitDepth != 8 && k.bitDepth != 24) ||
      !k.Locate(frame, &rec, &pos))
    return 0;
  size_t n = (size_t)rec.width * rec.height;
  if ((u64)n * 3 > capacity) return 0;
  if (!SeekTo(k.f, pos)) return 0;
  if (k.bitDepth == 24) {
    if (!k.DecodePacked(rec, outPlanes, n * 3)) return 0;
  } else {
    u8 palette[KEL_PALETTE_SIZE];
    Scratch indexes;
    if (!ReadExact(k.f, palette, sizeof palette) || !indexes.Alloc(n, false) ||
        !k.DecodePacked(rec, indexes.get(), n))
      return 0;
    u8* blue = outPlanes;
    u8* green = outPlanes + n;
    u8* red = outPlanes + 2 * n;
    const u8* ix = indexes.get();
    for (size_t i = 0; i < n; ++i) {
      const u8* e = palette + 4 * ix[i];
      blue[i] = e[0];
      green[i] = e[1];
      red[i] = e[2];
    }
  }
  Kel_ApplyTone(outPlanes, rec.width, rec.height, loadOption);
  *outRecord = rec;
  return 1;
}

int Kel_LoadLzssFile(const char* archive, const char* name, u8* outBuffer, size_t capacity) {
  if (!outBuffer && capacity) return 0;
  FILE* f = OpenImage(archive, name);
  if (!f) return 0;
  u64 length = 0;
  u8 h[12];
  bool ok = FileLength(f, &length) && ReadExact(f, h, sizeof h);
  u32 packedSize = ok ? ReadU32(h + 8) : 0;
  Scratch packed;
  ok = ok && (u64)packedSize <= length - sizeof h && packed.Alloc(packedSize, false) &&
       ReadExact(f, packed.get(), packedSize);
  std::fclose(f);
  if (!ok) return 0;
  size_t n = Kel_LzssDecode(packed.get(), packedSize, outBuffer, capacity);
  if (n < capacity) std::memset(outBuffer + n, 0, capacity - n);
  return 1;
}

// ---- the file object ----------------------------------------------------------------

void Kel_FileOpen(KelFile* kelFile, const char* archive, const char* name) {
  if (!kelFile) return;
  *kelFile = KelFile{};
  kelFile->status = KEL_FILE_NO_FILE;
  Arc_OpenEntryInDir(archive, &kelFile->stream, name, nullptr);
  FILE* f = kelFile->stream.file;
  if (!f) return;
  u8 h[KEL_HEADER_SIZE];
  if (!FileLength(f, &kelFile->length) || !ReadExact(f, h, sizeof h)) {
    kelFile->status = KEL_FILE_BAD_MAGIC;  // too short to hold a header
    CloseKelFileParts(kelFile);
    return;
  }
  kelFile->magic = ReadU32(h);
  kelFile->frameCount = ReadU16(h + 4);
  kelFile->bitDepth = ReadU16(h + 6);
  if (kelFile->magic == KAL_MAGIC) {
    kelFile->pixelKind = KEL_KIND_KAL;
  } else if (kelFile->magic == KEL_MAGIC) {
    kelFile->pixelKind = kelFile->bitDepth == 8 ? KEL_KIND_8BIT : KEL_KIND_RGB;
  } else {
    kelFile->status = KEL_FILE_BAD_MAGIC;
    CloseKelFileParts(kelFile);
    return;
  }
  u64 tableBytes = (u64)KEL_FRAME_RECORD_SIZE * kelFile->frameCount;
  if (KEL_HEADER_SIZE + tableBytes > kelFile->length) {
    CloseKelFileParts(kelFile);  // a table cut short: as good as no file
    return;
  }
  kelFile->frames = (KelFrameRecord*)std::malloc(tableBytes ? tableBytes : 1);
  if (!kelFile->frames) {
    kelFile->status = KEL_FILE_NO_MEMORY;
    CloseKelFileParts(kelFile);
    return;
  }
  for (u32 i = 0; i < kelFile->frameCount; ++i) {
    u8 b[KEL_FRAME_RECORD_SIZE];
    if (!ReadExact(f, b, sizeof b)) {
      CloseKelFileParts(kelFile);
      return;
    }
    kelFile->frames[i] = {ReadU32(b), ReadU32(b + 4), ReadU32(b + 8), ReadU32(b + 12), ReadU32(b + 16),
                          ReadU32(b + 20)};
  }
  kelFile->firstBlock = KEL_HEADER_SIZE + tableBytes;
  kelFile->status = KEL_FILE_OPEN;
}

void Kel_FileClose(KelFile* kelFile) {
  if (!kelFile) return;
  CloseKelFileParts(kelFile);
  kelFile->frameCount = 0;
  kelFile->status = KEL_FILE_NO_FILE;
}

int Kel_FileGetFrameSize(const KelFile* kelFile, u32 index, u32* outWidthHeight, u32* outAux) {
  if (!kelFile || kelFile->status != KEL_FILE_OPEN || index >= kelFile->frameCount) return 0;
  const KelFrameRecord& r = kelFile->frames[index];
  if (outWidthHeight) {
    outWidthHeight[0] = r.width;
    outWidthHeight[1] = r.height;
  }
  if (outAux) *outAux = r.aux;
  return 1;
}

int Kel_FileDecodeFrame(KelFile* kelFile, u32 index, const u32 channelMasks[4], void* out, size_t outSize,
                        i32 outPitch, KelRect* rect, int targetBits) {
  if (!kelFile || kelFile->status != KEL_FILE_OPEN || !kelFile->stream.file || index >= kelFile->frameCount ||
      !out)
    return 0;
  u32 kind = kelFile->pixelKind;
  if (kind == KEL_KIND_RGB) return 0;  // three-plane frames are not converted here
  if (kind == KEL_KIND_8BIT && targetBits != 8) return 0;
  if (kind == KEL_KIND_KAL && ((targetBits != 32 && targetBits != 16) || !channelMasks)) return 0;
  const KelFrameRecord rec = kelFile->frames[index];
  if (!Kel_FrameSizeOk(rec.width, rec.height)) return 0;

  // The block of frame index follows the blocks of the frames before it.
  u64 palette = kind == KEL_KIND_8BIT ? KEL_PALETTE_SIZE : 0;
  u64 pos = kelFile->firstBlock;
  for (u32 i = 0; i < index; ++i) {
    pos += palette + kelFile->frames[i].packedSize;
    if (pos > kelFile->length) return 0;
  }
  if (pos + palette + rec.packedSize > kelFile->length) return 0;

  // The converted area: the rectangle clamped to the frame, or the whole frame.
  i64 left = 0, top = 0, right = rec.width, bottom = rec.height;
  if (rect) {
    if (rect->right > (i64)rec.width) rect->right = (i32)rec.width;
    if (rect->bottom > (i64)rec.height) rect->bottom = (i32)rec.height;
    if (rect->left < 0 || rect->top < 0) return 0;
    left = rect->left;
    top = rect->top;
    right = rect->right;
    bottom = rect->bottom;
  }
  if (left >= right || top >= bottom) return 1;  // nothing to convert
  u64 bpp = (u64)targetBits / 8;
  u64 rowBytes = (u64)(right - left) * bpp;
  if (outPitch <= 0 || (u64)outPitch < rowBytes) return 0;
  if ((u64)(bottom - top - 1) * (u64)outPitch + rowBytes > outSize) return 0;

  FILE* f = kelFile->stream.file;
  u32 planes = kind == KEL_KIND_KAL ? 4 : 1;
  size_t planeSize = (size_t)rec.width * rec.height;
  Scratch packed, pixels;
  if (!packed.Alloc(rec.packedSize, true) || !pixels.Alloc(planeSize * planes, true)) return 0;
  if (!SeekTo(f, pos + palette) || !ReadExact(f, packed.get(), rec.packedSize)) return 0;
  Kel_LzssDecode(packed.get(), rec.packedSize, pixels.get(), planeSize * planes);

  u8* dst = (u8*)out;
  const u8* px = pixels.get();
  if (kind == KEL_KIND_8BIT) {
    for (i64 y = top; y < bottom; ++y, dst += outPitch)
      std::memcpy(dst, px + (size_t)y * rec.width + left, (size_t)rowBytes);
    return 1;
  }
  u32 shift[4];
  for (int k = 0; k < 4; ++k) shift[k] = channelMasks[k] ? (u32)__builtin_ctz(channelMasks[k]) : 0;
  for (i64 y = top; y < bottom; ++y, dst += outPitch) {
    for (i64 x = left; x < right; ++x) {
      size_t at = (size_t)y * rec.width + (size_t)x;
      u32 v = 0;
      for (int k = 0; k < 4; ++k) {
        u32 b = px[planeSize * k + at];
        if (targetBits == 16) b >>= 4;
        v |= (b << shift[k]) & channelMasks[k];
      }
      u8* d = dst + (size_t)(x - left) * bpp;
      if (targetBits == 32) {
        std::memcpy(d, &v, 4);
      } else {
        u16 w = (u16)(v & 0xFFFF);
        std::memcpy(d, &w, 2);
      }
    }
  }
  return 1;
}
