// KEL and KAL images: the container, the LZSS decoder, the colour tones, the by-name
// readers the rest of the engine calls with an (archive, image name) pair, and the
// reusable file object that the effect layer reads KAL textures through.
//
// A file is "KELF" or "KALF", u16 frameCount, u16 bitDepth, frameCount frame records of
// 24 bytes, then one block per frame: a 1024-byte palette for 8-bit KEL frames, then
// packedSize bytes of LZSS data. Unpacked frames are rows top to bottom with no padding:
// 8-bit KEL = width x height bytes; 24-bit KEL = three planes blue, green, red; KAL =
// four planes alpha, red, green, blue.
//
// Everything read from a file is checked before it sizes or indexes anything: frame
// numbers against the count, frame sizes against KEL_MAX_SIDE / KEL_MAX_PIXELS, blocks
// against the file's length, and every decoder writes no more than the buffer its caller
// names. A file that fails a check is treated like a missing one (the call returns 0).
//
// Main thread only (the readers share nothing, but callers never use them elsewhere).
#pragma once
#include <cstddef>
#include <cstdio>

#include "data/arc.h"
#include "types.h"

// One frame's size and placement. x and y place the frame inside a larger picture; aux
// nonzero makes pure green pixels of an appended frame leave the destination unchanged.
struct KelFrameRecord {
  u32 width;
  u32 height;
  u32 x;
  u32 y;
  u32 aux;
  u32 packedSize;  // LZSS bytes of the frame, not counting an 8-bit frame's palette
};
static_assert(sizeof(KelFrameRecord) == 24, "frame records are 24 bytes on disk");

constexpr u32 KEL_MAGIC = 0x464C454B;  // "KELF" read as a little-endian u32
constexpr u32 KAL_MAGIC = 0x464C414B;  // "KALF"
constexpr u32 KEL_HEADER_SIZE = 8;
constexpr u32 KEL_FRAME_RECORD_SIZE = 24;
constexpr u32 KEL_PALETTE_SIZE = 1024;  // 256 x {blue, green, red, unused}

// Largest frame the readers accept: a side of at most 16,384 pixels and at most 32 Mi
// pixels in all (a 128 MiB KAL frame). Game pictures are a few screens at most.
constexpr u32 KEL_MAX_SIDE = 16384;
constexpr u64 KEL_MAX_PIXELS = 32ull * 1024 * 1024;

// 1 when width x height is within the caps (a 0 x 0 frame is allowed: it holds nothing).
int Kel_FrameSizeOk(u32 width, u32 height);

// ---- LZSS ---------------------------------------------------------------------------
constexpr u32 LZSS_WINDOW_SIZE = 4096;
constexpr u32 LZSS_MAX_MATCH = 17;

// Why a decode stopped.
enum KelLzssStop {
  KEL_LZSS_END_MARKER = 0,  // the stream's end marker (a match from window position 0)
  KEL_LZSS_INPUT_END = 1,   // the packed bytes ran out first
  KEL_LZSS_OUTPUT_FULL = 2, // the stream wanted to write past outCapacity
};

// Decodes packedSize bytes of LZSS data into out, writing at most outCapacity bytes and
// reading nothing past packedSize. Returns the number of bytes written; *outStop (may be
// null) says why it stopped. The window starts zero-filled with the write position at 1.
size_t Kel_LzssDecode(const u8* packed, size_t packedSize, u8* out, size_t outCapacity,
                      KelLzssStop* outStop = nullptr);

// ---- colour tones -------------------------------------------------------------------
// The tone on three planes (blue first in memory, then green, then red), each
// width x height bytes: for each plane whose level L is not 0,
// v = trunc(255 * (v / 255) ^ (0.5 ^ (L / 100))); then, when offset is not 0, offset is
// added to all three planes, clamped to 0..255.
void Img_AdjustGamma(u32 width, u32 height, int redLevel, int greenLevel, int blueLevel, int offset,
                     u8* planes);
// The tone a loadOption selects, on three planes as above (14 black, 15 white; 0 and
// unlisted values change nothing).
void Kel_ApplyTone(u8* planes, u32 width, u32 height, int loadOption);
// The mask scaling a loadOption selects on an 8-bit frame (9..13 and 17; others nothing).
void Kel_ScaleMask(u8* pixels, size_t size, int loadOption);

// ---- by-name readers ----------------------------------------------------------------
// archive is an archive name (opened with Arc_OpenEntry, InstallType != 0); a null or
// empty archive means name is a loose file in the working directory. Frames are
// numbered from 1. Every reader closes the file before it returns.

// frameCount of a "KELF" file; 0 on any failure (a KAL file too, or a frame table the
// file is too short to hold).
u32 Kel_GetFrameCount(const char* archive, const char* name);

// The record and the file's bit depth of one frame. For frame 1 with an archive given and
// noPng 0, "<stem>.png" in the same archive is tried first: when its header decodes, the
// record is {png width, png height, 0, 0, 0, 0} and the depth 24. 1/0.
int Kel_ReadFrameInfo(const char* archive, const char* name, KelFrameRecord* outRecord,
                      u32* outBitDepth, int frame, int noPng);

// Decodes one frame of an 8-bit KEL file into outBuffer, which holds exactly capacity
// bytes: a frame whose width x height is not capacity fails (as a missing file does).
// Scales the bytes by loadOption (Kel_ScaleMask). Never uses a PNG. 1/0; *outRecord is
// written on success.
int Kel_DecodeFrameToBuffer(const char* archive, const char* name, KelFrameRecord* outRecord,
                            u8* outBuffer, size_t capacity, int frame, int loadOption);

// Decodes one frame into three planes blue, green, red (width x height x 3 bytes, which
// must not exceed capacity) and applies the tone of loadOption. 8-bit frames go through
// their palette. For frame 1 with an archive given, "<stem>.png" in the same archive
// replaces the frame when it decodes (unless noPng); the record is then {png width,
// png height, 0...}. 1/0.
int Kel_DecodeFrameRgb(const char* archive, const char* name, KelFrameRecord* outRecord,
                       u8* outPlanes, size_t capacity, int frame, int loadOption, int noPng = 0);

// A headered LZSS file (.fil): u32, u32 (skipped), u32 packedSize, then the LZSS data,
// decoded into outBuffer (at most capacity bytes; what the data leaves unwritten is
// zeroed). 1/0.
int Kel_LoadLzssFile(const char* archive, const char* name, u8* outBuffer, size_t capacity);

// ---- the file object ----------------------------------------------------------------
enum KelPixelKind : u32 {
  KEL_KIND_KAL = 0,    // four planes
  KEL_KIND_RGB = 1,    // KEL, three planes
  KEL_KIND_8BIT = 2,   // KEL, palette frames
};

enum KelFileStatus : i32 {
  KEL_FILE_OPEN = 0,
  KEL_FILE_NO_FILE = -1,    // missing, unreadable or cut short
  KEL_FILE_NO_MEMORY = -2,
  KEL_FILE_BAD_MAGIC = -3,
};

// An open KEL or KAL file. Frames are numbered from 0 here. Open with Kel_FileOpen,
// always release with Kel_FileClose (also after a failed open).
struct KelFile {
  ArcEntryStream stream;
  i32 status;
  u32 pixelKind;
  u32 magic;
  u16 frameCount;
  u16 bitDepth;
  KelFrameRecord* frames;  // frameCount records, owned
  u64 firstBlock;          // file position of frame 0's block
  u64 length;              // bytes in the file (the member)
};

// A source rectangle {left, top, right, bottom}, right and bottom exclusive.
struct KelRect {
  i32 left;
  i32 top;
  i32 right;
  i32 bottom;
};

// Opens name in archive (Arc_OpenEntryInDir with no folder; a null archive opens a loose
// file), checks the header and reads the frame table. The outcome is in kelFile->status.
void Kel_FileOpen(KelFile* kelFile, const char* archive, const char* name);
// Frees the frame table and closes the file; the object is then closed (status -1).
void Kel_FileClose(KelFile* kelFile);
// Width and height (outWidthHeight[0], [1]) and aux of frame index; 0 when index is
// not a frame of an open file.
int Kel_FileGetFrameSize(const KelFile* kelFile, u32 index, u32* outWidthHeight, u32* outAux);
// Decodes frame index into pixels of a locked surface: out holds outSize bytes, rows
// outPitch bytes apart. rect (may be null: the whole frame) is clamped to the frame and
// the clamped right and bottom are written back. targetBits 8 for an 8-bit KEL (rows of
// bytes), 32 or 16 for a KAL: each pixel is the OR over k of
// ((plane k byte << shift of channelMasks[k]) & channelMasks[k]), planes and masks in
// the order alpha, red, green, blue; at 16 bits each byte is first shifted right by 4.
// Three-plane KEL frames are not converted (0). 1/0.
int Kel_FileDecodeFrame(KelFile* kelFile, u32 index, const u32 channelMasks[4], void* out,
                        size_t outSize, i32 outPitch, KelRect* rect, int targetBits);
