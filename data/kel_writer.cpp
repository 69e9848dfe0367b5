// The KEL header writer, the LZSS encoder, and KEL/KAL file builders. See kel_writer.h.
#include "data/kel_writer.h"

#include <cstring>

// ---- encoder scratch: cleared at the start of every encode ----------------------------
u8 g_LzssWindow[LZSS_WINDOW_SIZE];
// Binary search tree of the window's strings, indexed by start position. Link 0 means no node, and
// a parent of 0 means not in the tree. Encodes share it, so one must finish before another starts.
LzssTreeNode g_LzssTree[LZSS_WINDOW_SIZE + 1];

namespace {

constexpr u32 kMask = LZSS_WINDOW_SIZE - 1;
constexpr u32 kNone = 0;

void PutU16(std::vector<u8>* out, u32 v) {
  out->push_back((u8)v);
  out->push_back((u8)(v >> 8));
}
void PutU32(std::vector<u8>* out, u32 v) {
  for (int i = 0; i < 4; ++i) out->push_back((u8)(v >> (8 * i)));
}

// The parent's link that points at s.
u32* LinkTo(u32 s) {
  LzssTreeNode& p = g_LzssTree[g_LzssTree[s].parent];
  return p.largerChild == s ? &p.largerChild : &p.smallerChild;
}

// The encoder proper; every completed group goes to emit. Returns false when emit does.
template <typename Emit>
bool Encode(const u8* source, size_t size, Emit emit) {
  std::memset(g_LzssWindow, 0, sizeof g_LzssWindow);
  std::memset(g_LzssTree, 0, sizeof g_LzssTree);
  size_t next = 0;  // next source byte to enter the window
  u32 len = 0;
  while (len < LZSS_MAX_MATCH && next < size) g_LzssWindow[1 + len++] = source[next++];
  u32 r = 1;
  g_LzssTree[LZSS_TREE_ROOT].largerChild = 1;
  g_LzssTree[1].parent = LZSS_TREE_ROOT;
  u32 matchLen = 0, matchPos = 0;

  // A group is a flag byte and up to eight items, at most 1 + 8 * 2 = 17 bytes. Flags fill from
  // the lowest bit: 1 for a literal byte, 0 for a two-byte match.
  u8 group[1 + 16 * 2 + 2];
  u32 groupLen = 1;
  u8 bitMask = 1;
  group[0] = 0;

  while (len > 0) {
    // Near the end of the input the tree also compares stale window bytes beyond the remaining
    // len, so a match could otherwise run past the data.
    if (matchLen > len) matchLen = len;
    u32 itemLen;
    if (matchLen <= 1) {
      group[0] |= bitMask;
      group[groupLen++] = g_LzssWindow[r];
      itemLen = 1;
    } else {
      // Twelve bits of position, then four of length minus 2: position 0x123 and length 5 give
      // 0x1233, and the longest length, 17, is stored as 15.
      u32 code = (matchPos << 4) | (matchLen - 2);
      group[groupLen++] = (u8)(code >> 8);
      group[groupLen++] = (u8)code;
      itemLen = matchLen;
    }
    bitMask = (u8)(bitMask << 1);
    if (bitMask == 0) {
      if (!emit(group, groupLen)) return false;
      group[0] = 0;
      groupLen = 1;
      bitMask = 1;
    }
    for (u32 i = 0; i < itemLen; ++i) {
      u32 s = (r + LZSS_MAX_MATCH) & kMask;
      // Slot s is about to be reused, so the string starting there must leave the tree first, or
      // its place in the sort order would no longer fit its bytes.
      Kel_LzssDeleteNode(s);
      if (next < size)
        g_LzssWindow[s] = source[next++];
      else
        --len;
      r = (r + 1) & kMask;
      if (len > 0) matchLen = Kel_LzssInsertNode(r, &matchPos);
    }
  }
  // The end marker: a match item from position 0.
  group[groupLen++] = 0;
  // The item's flag bit is still 0, which makes it a match. Real matches never have position 0.
  // Empty input encodes to three zero bytes.
  group[groupLen++] = 0;
  return emit(group, groupLen);
}

}  // namespace

// Walks down from the top of the tree, comparing up to 17 bytes at each node, and links r where
// the path ends. Returns the longest common prefix met and its position; on ties the deeper node
// wins.
u32 Kel_LzssInsertNode(u32 r, u32* outPosition) {
  *outPosition = 0;
  // Position 0 is reserved for the end marker, so no string starts there and the byte at it goes
  // out as a literal.
  if (r == kNone) return 0;
  LzssTreeNode& node = g_LzssTree[r];
  node.smallerChild = node.largerChild = kNone;
  u32 p = g_LzssTree[LZSS_TREE_ROOT].largerChild;
  if (p == kNone) {
    g_LzssTree[LZSS_TREE_ROOT].largerChild = r;
    node.parent = LZSS_TREE_ROOT;
    return 0;
  }
  u32 best = 0;
  for (;;) {
    u32 i = 0;
    while (i < LZSS_MAX_MATCH && g_LzssWindow[(r + i) & kMask] == g_LzssWindow[(p + i) & kMask]) ++i;
    if (i >= best) {
      best = i;
      *outPosition = p;
    }
    // Both strings are equal, so r takes over p's place: the tree holds no duplicates, and the
    // newer copy stays in the window longer.
    if (i >= LZSS_MAX_MATCH) {
      Kel_LzssReplaceNode(p, r);
      return LZSS_MAX_MATCH;
    }
    bool larger = g_LzssWindow[(r + i) & kMask] > g_LzssWindow[(p + i) & kMask];
    u32* child = larger ? &g_LzssTree[p].largerChild : &g_LzssTree[p].smallerChild;
    if (*child == kNone) {
      *child = r;
      node.parent = p;
      return best;
    }
    p = *child;
  }
}

// Removes s, which must be linked and have at most one child, by moving that child (or none) up to
// s's parent.
void Kel_LzssContractNode(u32 s, u32 child) {
  *LinkTo(s) = child;
  if (child != kNone) g_LzssTree[child].parent = g_LzssTree[s].parent;
  g_LzssTree[s].parent = kNone;
}

// Finds the largest string that sorts before s within its subtree. The caller must make sure that
// s has a smaller child.
u32 Kel_LzssFindNextNode(u32 s) {
  u32 q = g_LzssTree[s].smallerChild;
  while (g_LzssTree[q].largerChild != kNone) q = g_LzssTree[q].largerChild;
  return q;
}

// Gives q all of s's links and takes s out. q must not be linked anywhere else by then.
void Kel_LzssReplaceNode(u32 s, u32 q) {
  LzssTreeNode& from = g_LzssTree[s];
  *LinkTo(s) = q;
  LzssTreeNode& to = g_LzssTree[q];
  to.parent = from.parent;
  to.smallerChild = from.smallerChild;
  to.largerChild = from.largerChild;
  if (to.smallerChild != kNone) g_LzssTree[to.smallerChild].parent = q;
  if (to.largerChild != kNone) g_LzssTree[to.largerChild].parent = q;
  from.parent = kNone;
}

void Kel_LzssDeleteNode(u32 s) {
  if (s == kNone || g_LzssTree[s].parent == kNone) return;
  if (g_LzssTree[s].largerChild == kNone) {
    Kel_LzssContractNode(s, g_LzssTree[s].smallerChild);
  } else if (g_LzssTree[s].smallerChild == kNone) {
    Kel_LzssContractNode(s, g_LzssTree[s].largerChild);
  } else {
    u32 q = Kel_LzssFindNextNode(s);
    // Must come before the replacement: when q is s's own smaller child, this first moves s's link
    // past q, so q does not inherit itself as a child.
    Kel_LzssContractNode(q, g_LzssTree[q].smallerChild);  // q has no larger child
    Kel_LzssReplaceNode(s, q);
  }
}

i64 Kel_LzssEncodeToFile(const u8* source, FILE* file, size_t size) {
  if (!file || (!source && size)) return -1;
  i64 written = 0;
  bool ok = Encode(source, size, [&](const u8* data, size_t n) {
    if (std::fwrite(data, 1, n, file) != n) return false;
    written += (i64)n;
    return true;
  });
  return ok ? written : -1;
}

size_t Kel_LzssEncode(const u8* source, size_t size, std::vector<u8>* out) {
  if (!out || (!source && size)) return 0;
  size_t before = out->size();
  Encode(source, size, [&](const u8* data, size_t n) {
    out->insert(out->end(), data, data + n);
    return true;
  });
  return out->size() - before;
}

int Kel_WriteHeader(const KelHeader* header, FILE* file) {
  if (!header || !file || header->frames.size() < header->frameCount) return 0;
  std::vector<u8> b;
  PutU32(&b, header->magic);
  PutU16(&b, header->frameCount);
  PutU16(&b, header->bitDepth);
  for (u32 i = 0; i < header->frameCount; ++i) {
    const KelFrameRecord& r = header->frames[i];
    PutU32(&b, r.width);
    PutU32(&b, r.height);
    PutU32(&b, r.x);
    PutU32(&b, r.y);
    PutU32(&b, r.aux);
    PutU32(&b, r.packedSize);
  }
  // The header goes to the start of the file whatever the current position, and leaves the
  // position after the table: 8 + 2 * 24 = 56 for two frames.
  if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
  return std::fwrite(b.data(), 1, b.size(), file) == b.size() ? 1 : 0;
}

int KelWriter_BuildBytes(u32 magic, u16 bitDepth, const std::vector<KelWriterFrame>& frames,
                         std::vector<u8>* out, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return 0;
  };
  if (!out) return fail("no output");
  bool kal = magic == KAL_MAGIC;
  if (!kal && magic != KEL_MAGIC) return fail("unknown magic");
  if (!kal && bitDepth != 8 && bitDepth != 24) return fail("bit depth must be 8 or 24");
  if (frames.empty()) return fail("no frames");
  if (frames.size() > 0xFFFF) return fail("more than 65535 frames");
  u32 planes = kal ? 4 : bitDepth == 24 ? 3 : 1;
  bool paletted = !kal && bitDepth == 8;

  std::vector<u8> blocks;
  std::vector<KelFrameRecord> records;
  // Blocks are packed first because the table that precedes them needs their packed sizes. out is
  // cleared only after this loop, so a failed build leaves it unchanged.
  for (size_t i = 0; i < frames.size(); ++i) {
    const KelWriterFrame& f = frames[i];
    std::string which = "frame " + std::to_string(i + 1) + ": ";
    if (!Kel_FrameSizeOk(f.width, f.height)) return fail(which + "too large");
    if (f.pixels.size() != (size_t)f.width * f.height * planes) return fail(which + "pixel data of the wrong size");
    if (paletted) {
      if (f.palette.empty()) {
        for (u32 v = 0; v < 256; ++v) {
          blocks.push_back((u8)v);
          blocks.push_back((u8)v);
          blocks.push_back((u8)v);
          blocks.push_back(0);
        }
      } else if (f.palette.size() == KEL_PALETTE_SIZE) {
        blocks.insert(blocks.end(), f.palette.begin(), f.palette.end());
      } else {
        return fail(which + "palette must be 1024 bytes");
      }
    }
    size_t packed = Kel_LzssEncode(f.pixels.data(), f.pixels.size(), &blocks);
    if (packed > 0xFFFFFFFFu) return fail(which + "packed data over 4 GiB");
    records.push_back({f.width, f.height, f.x, f.y, f.aux, (u32)packed});
  }
  out->clear();
  PutU32(out, magic);
  PutU16(out, (u32)frames.size());
  // A KAL file gets 32 here; the caller's bitDepth is ignored for it.
  PutU16(out, kal ? 32 : bitDepth);
  for (const KelFrameRecord& r : records) {
    PutU32(out, r.width);
    PutU32(out, r.height);
    PutU32(out, r.x);
    PutU32(out, r.y);
    PutU32(out, r.aux);
    PutU32(out, r.packedSize);
  }
  out->insert(out->end(), blocks.begin(), blocks.end());
  return 1;
}
