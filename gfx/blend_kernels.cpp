/*
 * Blends two source rectangles into a destination rectangle, either mixing them or adding the
 * second onto the first, weighted by a constant alpha or by a byte mask. The four entry points
 * pass a row function to RunKernel, which checks the slots, turns points into pixel addresses in a
 * BlendJob and hands bands of rows to that function. The scalar rows take their channel layout
 * from g_PixelFormat, so it must match the surfaces' depth before a blend runs.
 */
#include "gfx/blend_kernels.h"

#include <cstring>
#include <vector>

#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/pixel_format.h"
#include "gfx/row_split.h"
#include "gfx/surface.h"

u64 g_MmxChannelMasks[3];

// Reads g_PixelFormat and g_ScreenBpp, so both must be set first, and it must run again if they
// change. At 24 bits a mask of 0x0000FF becomes 0xFF0000FF, which covers two adjacent three-byte
// pixels.
void Blt_InitMmxMasks() {
  const u32 m[3] = {g_PixelFormat.rMask, g_PixelFormat.gMask, g_PixelFormat.bMask};
  for (int i = 0; i < 3; ++i) {
    g_MmxChannelMasks[i] = g_ScreenBpp == 24 ? ((u64)m[i] | ((u64)m[i] << 24))
                                             : ((u64)m[i] | ((u64)m[i] << 32));
  }
}

namespace {

struct Channel {
  u32 mask;  // single (not doubled) mask
  u32 shift;
  // Largest value of the channel once shifted down, the ceiling for additive blending.
  i32 max;
};

void Channels(int bpp, Channel out[3]) {
  const u32 m[3] = {g_PixelFormat.rMask, g_PixelFormat.gMask, g_PixelFormat.bMask};
  const u32 s[3] = {g_PixelFormat.rShift, g_PixelFormat.gShift, g_PixelFormat.bShift};
  for (int i = 0; i < 3; ++i) {
    // The 16-bit masks are doubled into both halves of the word. Keeping the low half makes max
    // right: 0xF800 >> 11 is 31, while 0xF800F800 >> 11 would be 0x1F001F.
    u32 mask = bpp == 16 ? (m[i] & 0xFFFF) : m[i];
    out[i] = Channel{mask, s[i], (i32)(mask >> s[i])};
  }
}

}  // namespace

namespace {

template <int BPP>
inline u32 Load(const u8* p) {
  if constexpr (BPP == 16) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
  } else if constexpr (BPP == 24) {
    // Byte by byte, because a four-byte load would read past the end of the row at its last pixel.
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16);
  } else {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
  }
}

template <int BPP>
inline void Store(u8* p, u32 v) {
  if constexpr (BPP == 16) {
    const u16 w = (u16)v;
    std::memcpy(p, &w, 2);
  } else if constexpr (BPP == 24) {
    // Three single bytes, so the first byte of the next pixel stays untouched.
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
    p[2] = (u8)(v >> 16);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// The rule itself, one pixel at a time, in the channels' own precision.
template <int BPP>
void ScalarRows(const BlendJob& j) {
  Channel ch[3];
  Channels(BPP, ch);
  constexpr int bytes = BPP / 8;
  const u32 cbits = ch[0].mask | ch[1].mask | ch[2].mask;
  const bool masked = (j.mode & BLEND_MASK_ALPHA) != 0;
  const bool keyed = (j.mode & BLEND_KEYED) != 0;
  const bool add = (j.mode & BLEND_ADD) != 0;
  for (i32 y = 0; y < j.h; ++y) {
    const u8* s1 = j.src1 + (size_t)y * j.src1Pitch;
    const u8* s2 = j.src2 + (size_t)y * j.src2Pitch;
    u8* d = j.dst + (size_t)y * j.dstPitch;
    const u8* m = masked ? j.mask + (size_t)y * j.maskPitch : nullptr;
    for (i32 x = 0; x < j.w; ++x) {
      const u32 p1 = Load<BPP>(s1 + x * bytes);
      const u32 p2 = Load<BPP>(s2 + x * bytes);
      u32 out = 0;
      // A src2 pixel of the key colour lets src1 through. Bits outside the channels are dropped on
      // both sides of the test, since j.key was masked the same way, and they are written as zero.
      if (keyed && (p2 & cbits) == j.key) {
        out = p1 & cbits;
      } else {
        // Mask bytes 1..255 become 2..256, so 255 gives src2 in full and 0 leaves src1 as it is.
        // The constant alpha is not raised: at 255, mixing 0 with 255 gives 254.
        const i32 a = masked ? (m[x] ? m[x] + 1 : 0) : (i32)j.alpha;
        for (const Channel& c : ch) {
          const i32 c1 = (i32)((p1 & c.mask) >> c.shift);
          const i32 c2 = (i32)((p2 & c.mask) >> c.shift);
          i32 r;
          if (add) {
            r = c1 + ((c2 * a) >> 8);
            // Without the clamp a sum would wrap in the channel: 200 + 100 in eight bits is 300,
            // which the mask below would cut to 44.
            if (r > c.max) r = c.max;
          } else {
            // With c1 = 200, c2 = 100 and a = 128 this is (51200 - 12800) >> 8 = 150. As a never
            // exceeds 256, the sum stays non-negative and the result lies between the two inputs.
            r = (c1 * 256 + (c2 - c1) * a) >> 8;
          }
          out |= ((u32)r << c.shift) & c.mask;
        }
      }
      Store<BPP>(d + x * bytes, out);
    }
  }
}

}  // namespace

void Blt_BlendRowsScalar(const BlendJob& j) {
  switch (j.bpp) {
    case 16: return ScalarRows<16>(j);
    case 24: return ScalarRows<24>(j);
    case 32: return ScalarRows<32>(j);
    default: return;
  }
}

namespace {

// Checks the slots, positions the views and runs the rows. When the destination is one of
// the sources at another position and the blocks overlap, that source is read from a
// copy, so the result never depends on the order in which a kernel walks the pixels.
int RunKernel(void (*rows)(const BlendJob&), int dst, int src1, int src2, GfxPoint pd,
              GfxPoint p1, GfxPoint p2, GfxSize size, u32 alpha, const u8* mask, u32 mode) {
  GfxSurface* D = Gfx_SlotInRange(dst) ? g_SurfaceTable[dst] : nullptr;
  const GfxSurface* S1 = Gfx_SlotInRange(src1) ? g_SurfaceTable[src1] : nullptr;
  const GfxSurface* S2 = Gfx_SlotInRange(src2) ? g_SurfaceTable[src2] : nullptr;
  if (!D || !S1 || !S2) return 0;
  if ((mode & BLEND_MASK_ALPHA) && !mask) return 0;
  // An empty rectangle counts as success, even when the depths differ.
  if (size.w <= 0 || size.h <= 0) return 1;
  const int bpp = D->bpp;
  const int bytes = Gfx_BytesPerPixel(bpp);
  if (!bytes || S1->bpp != bpp || S2->bpp != bpp) return 0;
  // Blt_Blend has clipped; a direct caller that has not gets nothing drawn.
  auto inside = [&](const GfxSurface* s, GfxPoint p) {
    // The sums are 64-bit so that a large coordinate plus the size cannot overflow and pass the
    // test.
    return p.x >= 0 && p.y >= 0 && (i64)p.x + size.w <= s->width && (i64)p.y + size.h <= s->height;
  };
  if (!inside(D, pd) || !inside(S1, p1) || !inside(S2, p2)) return 0;

  BlendJob j{};
  j.bpp = bpp;
  j.w = size.w;
  j.h = size.h;
  j.alpha = alpha > 255 ? 255 : alpha;
  j.mode = mode;
  // ScalarRows compares this with a pixel stripped to its colour bits, so stray high bits in the
  // key would stop it from ever matching.
  j.key = S2->colorKey & Gfx_ColourBits();
  j.dst = D->pixels + (size_t)pd.y * D->pitch + (size_t)pd.x * bytes;
  j.dstPitch = D->pitch;
  j.src1 = S1->pixels + (size_t)p1.y * S1->pitch + (size_t)p1.x * bytes;
  j.src1Pitch = S1->pitch;
  j.src2 = S2->pixels + (size_t)p2.y * S2->pitch + (size_t)p2.x * bytes;
  j.src2Pitch = S2->pitch;
  if (mode & BLEND_MASK_ALPHA) {
    // The mask holds one byte per pixel of the whole src2 surface, so it is indexed by src2's
    // position and width, not by the blend rectangle.
    j.mask = mask + (size_t)p2.y * S2->width + p2.x;
    j.maskPitch = S2->width;
  }

  // Equal positions do not count as an overlap: each pixel is then read before it is written in
  // the same place.
  auto overlaps = [&](GfxPoint a, GfxPoint b) {
    return (a.x != b.x || a.y != b.y) && a.x < b.x + size.w && b.x < a.x + size.w &&
           a.y < b.y + size.h && b.y < a.y + size.h;
  };
  // Declared out here because the job points into these buffers until the last row is done.
  std::vector<u8> copy1, copy2;
  const size_t rowBytes = (size_t)size.w * bytes;
  // Copies just the blended rectangle, packed without padding, and redirects the job's pointer and
  // pitch to it.
  auto takeCopy = [&](std::vector<u8>& buf, const u8*& src, i32& pitch) {
    buf.resize(rowBytes * size.h);
    for (i32 y = 0; y < size.h; ++y) std::memcpy(&buf[y * rowBytes], src + (size_t)y * pitch, rowBytes);
    src = buf.data();
    pitch = (i32)rowBytes;
  };
  if (D == S1 && overlaps(pd, p1)) takeCopy(copy1, j.src1, j.src1Pitch);
  if (D == S2 && overlaps(pd, p2)) takeCopy(copy2, j.src2, j.src2Pitch);
  // Rows blend alone, and the sources that overlap the destination were copied above.
  Gfx_ForRows(j.h, (i64)j.w * j.h, [&](i64 y0, i64 y1) {
    // Each band works on its own copy of the job, moved down by y0 rows, so bands share no
    // changing state.
    BlendJob part = j;
    part.dst += (size_t)y0 * j.dstPitch;
    part.src1 += (size_t)y0 * j.src1Pitch;
    part.src2 += (size_t)y0 * j.src2Pitch;
    if (part.mask) part.mask += (size_t)y0 * j.maskPitch;
    part.h = (i32)(y1 - y0);
    rows(part);
  });
  return 1;
}

}  // namespace

// The depth comes from the destination surface, not from the entry point, so this and Blt_Blend16
// do the same work.
int Blt_Blend32(int dst, int src1, int src2, GfxPoint pd, GfxPoint p1, GfxPoint p2, GfxSize size,
                u32 alpha, const u8* mask, u32 mode) {
  return RunKernel(Blt_BlendRowsScalar, dst, src1, src2, pd, p1, p2, size, alpha, mask, mode);
}

int Blt_Blend16(int dst, int src1, int src2, GfxPoint pd, GfxPoint p1, GfxPoint p2, GfxSize size,
                u32 alpha, const u8* mask, u32 mode) {
  return RunKernel(Blt_BlendRowsScalar, dst, src1, src2, pd, p1, p2, size, alpha, mask, mode);
}

// Same checks and overlap copies as the scalar entry points; just the row function differs.
int Blt_BlendMmx32(int dst, int src1, int src2, GfxPoint pd, GfxPoint p1, GfxPoint p2,
                   GfxSize size, u32 alpha, const u8* mask, u32 mode) {
  return RunKernel(Blt_BlendRowsSimd, dst, src1, src2, pd, p1, p2, size, alpha, mask, mode);
}

int Blt_BlendMmx16(int dst, int src1, int src2, GfxPoint pd, GfxPoint p1, GfxPoint p2,
                   GfxSize size, u32 alpha, const u8* mask, u32 mode) {
  return RunKernel(Blt_BlendRowsSimd, dst, src1, src2, pd, p1, p2, size, alpha, mask, mode);
}
