// Writing KEL files: the header writer and the LZSS encoder that the save thumbnails use,
// plus whole-file builders for KEL and KAL images that the tools and tests use.
//
// The encoder's output is byte-exact: a binary search tree over a 4096-byte window, 17
// bytes of look-ahead, matches of 2..17 bytes coded as (position << 4) | (length - 2)
// high byte first, eight items per flag byte (bit set = literal), and an end marker (a
// match from position 0). Everything it writes decodes with Kel_LzssDecode.
//
// The encoder's window and tree are process-wide scratch tables, cleared at the start of
// every encode: encode on one thread only (the main thread, or a tool's).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "data/kel.h"
#include "types.h"

// What the header writer writes: magic, frame count, bit depth and frameCount records.
struct KelHeader {
  u32 magic;  // KEL_MAGIC or KAL_MAGIC
  u16 frameCount;
  u16 bitDepth;
  std::vector<KelFrameRecord> frames;  // at least frameCount of them
};

// Seeks to offset 0 and writes the header and its frame records. The usual order: write
// it with packedSize 0, append the frame data, write it again with the real sizes, seek
// back to the end. 1, or 0 when a write or the seek fails or frames is short.
int Kel_WriteHeader(const KelHeader* header, FILE* file);

// Compresses size bytes of source and writes them at the file's current position.
// Returns the number of bytes written, or -1 when a write failed.
i64 Kel_LzssEncodeToFile(const u8* source, FILE* file, size_t size);

// The same stream appended to *out. Returns the number of bytes appended.
size_t Kel_LzssEncode(const u8* source, size_t size, std::vector<u8>* out);

// ---- encoder internals (exposed for tests) ------------------------------------------
struct LzssTreeNode {
  u32 parent;
  u32 smallerChild;
  u32 largerChild;
};
constexpr u32 LZSS_TREE_ROOT = LZSS_WINDOW_SIZE;  // node 4096; its largerChild is the top node
extern u8 g_LzssWindow[LZSS_WINDOW_SIZE];
extern LzssTreeNode g_LzssTree[LZSS_WINDOW_SIZE + 1];

// Inserts window position r; returns the longest match length (at most 17) and, in
// *outPosition, where it starts. Position 0 is never inserted (0).
u32 Kel_LzssInsertNode(u32 r, u32* outPosition);
// Removes node s from the tree (nothing when it is not there).
void Kel_LzssDeleteNode(u32 s);
// Puts child (which may be 0, none) in s's place; s leaves the tree.
void Kel_LzssContractNode(u32 s, u32 child);
// The rightmost node of s's smaller subtree.
u32 Kel_LzssFindNextNode(u32 s);
// Puts q in s's place with s's parent and children; s leaves the tree.
void Kel_LzssReplaceNode(u32 s, u32 q);

// ---- whole files --------------------------------------------------------------------
// One frame to build: size and placement (packedSize is filled in), the unpacked bytes
// in the layout of its kind (8-bit: width x height; 24-bit KEL: planes blue, green, red;
// KAL: planes alpha, red, green, blue) and, for 8-bit frames, its 256 palette entries
// {blue, green, red, unused}.
struct KelWriterFrame {
  u32 width = 0;
  u32 height = 0;
  u32 x = 0;
  u32 y = 0;
  u32 aux = 0;
  std::vector<u8> pixels;
  std::vector<u8> palette;  // 1024 bytes for 8-bit frames; empty means a grey ramp
};

// A whole "KELF" file of bitDepth 8 or 24, or with magic KAL_MAGIC a "KALF" file (the
// bitDepth field then written as 32). 1, or 0 with a message (no frames, more than
// 65,535, a frame over the size caps, pixels or palette of the wrong size).
int KelWriter_BuildBytes(u32 magic, u16 bitDepth, const std::vector<KelWriterFrame>& frames,
                         std::vector<u8>* out, std::string* error);
