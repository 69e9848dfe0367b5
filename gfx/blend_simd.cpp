// SSE2 blend rows. Every lane computes exactly the scalar rule: the mix
// (c1 * 256 + (c2 - c1) * a) >> 8 is done in 16-bit lanes, where the wrap-around of the
// intermediate products cancels because the true sum lies in 0..65280.
#include <emmintrin.h>

#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/blit.h"
#include "gfx/pixel_format.h"

namespace {

inline u32 Load32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

inline __m128i LoadU(const u8* p) { return _mm_loadu_si128((const __m128i*)p); }
inline void StoreU(u8* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }

// Four 3-byte pixels (12 bytes) spread into four 32-bit lanes with a zero top byte, and back.
inline __m128i Load12(const u8* p) {
  __m128i lo = _mm_loadl_epi64((const __m128i*)p);
  __m128i hi = _mm_slli_si128(_mm_cvtsi32_si128((int)Load32(p + 8)), 8);
  return _mm_or_si128(lo, hi);
}
inline void Store12(u8* p, __m128i v) {
  _mm_storel_epi64((__m128i*)p, v);
  u32 t = (u32)_mm_cvtsi128_si32(_mm_srli_si128(v, 8));
  std::memcpy(p + 8, &t, 4);
}
inline __m128i Spread24(__m128i x) {
  const __m128i m0 = _mm_setr_epi32(0x00FFFFFF, 0, 0, 0);
  const __m128i m1 = _mm_setr_epi32(0, 0x00FFFFFF, 0, 0);
  const __m128i m2 = _mm_setr_epi32(0, 0, 0x00FFFFFF, 0);
  const __m128i m3 = _mm_setr_epi32(0, 0, 0, 0x00FFFFFF);
  __m128i r = _mm_and_si128(x, m0);
  r = _mm_or_si128(r, _mm_and_si128(_mm_slli_si128(x, 1), m1));
  r = _mm_or_si128(r, _mm_and_si128(_mm_slli_si128(x, 2), m2));
  r = _mm_or_si128(r, _mm_and_si128(_mm_slli_si128(x, 3), m3));
  return r;
}
inline __m128i Pack24(__m128i y) {
  const __m128i m0 = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i m1 = _mm_setr_epi8(0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i m2 = _mm_setr_epi8(0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0);
  const __m128i m3 = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0, 0);
  __m128i r = _mm_and_si128(y, m0);
  r = _mm_or_si128(r, _mm_and_si128(_mm_srli_si128(y, 1), m1));
  r = _mm_or_si128(r, _mm_and_si128(_mm_srli_si128(y, 2), m2));
  r = _mm_or_si128(r, _mm_and_si128(_mm_srli_si128(y, 3), m3));
  return r;
}

// Alphas of four pixels from their mask bytes (m + 1, 0 stays 0), each spread over the
// four 16-bit lanes of its pixel: pixels 0, 1 in lo, 2, 3 in hi.
inline void MaskAlpha4(u32 m4, __m128i* lo, __m128i* hi) {
  const __m128i z = _mm_setzero_si128();
  __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)m4), z);
  m = _mm_sub_epi16(m, _mm_cmpgt_epi16(m, z));
  __m128i t = _mm_unpacklo_epi16(m, m);
  *lo = _mm_unpacklo_epi32(t, t);
  *hi = _mm_unpackhi_epi32(t, t);
}

template <bool ADD>
inline __m128i Blend4(__m128i p1, __m128i p2, __m128i alo, __m128i ahi) {
  const __m128i z = _mm_setzero_si128();
  __m128i a1 = _mm_unpacklo_epi8(p1, z), b1 = _mm_unpackhi_epi8(p1, z);
  __m128i a2 = _mm_unpacklo_epi8(p2, z), b2 = _mm_unpackhi_epi8(p2, z);
  __m128i lo, hi;
  if (ADD) {
    lo = _mm_add_epi16(a1, _mm_srli_epi16(_mm_mullo_epi16(a2, alo), 8));
    hi = _mm_add_epi16(b1, _mm_srli_epi16(_mm_mullo_epi16(b2, ahi), 8));
  } else {
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a1, 8), _mm_mullo_epi16(_mm_sub_epi16(a2, a1), alo)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(b1, 8), _mm_mullo_epi16(_mm_sub_epi16(b2, b1), ahi)), 8);
  }
  // Saturation at 255 is the additive clamp of an 8-bit channel; mixed values are in range.
  return _mm_packus_epi16(lo, hi);
}

// 24 and 32 bits per pixel: channels are whole bytes in the low three bytes of a lane.
template <int BPP, bool MASK, bool KEY, bool ADD>
void Rows8bit(const BlendJob& j) {
  constexpr int B = BPP / 8;
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i keyv = _mm_set1_epi32((int)j.key);
  const __m128i aconst = _mm_set1_epi16((short)j.alpha);
  for (i32 y = 0; y < j.h; ++y) {
    const u8* s1 = j.src1 + (size_t)y * j.src1Pitch;
    const u8* s2 = j.src2 + (size_t)y * j.src2Pitch;
    u8* d = j.dst + (size_t)y * j.dstPitch;
    const u8* m = MASK ? j.mask + (size_t)y * j.maskPitch : nullptr;
    i32 x = 0;
    for (; x + 4 <= j.w; x += 4) {
      __m128i p1 = BPP == 32 ? LoadU(s1 + x * B) : Spread24(Load12(s1 + x * B));
      __m128i p2 = BPP == 32 ? LoadU(s2 + x * B) : Spread24(Load12(s2 + x * B));
      __m128i alo = aconst, ahi = aconst;
      __m128i r;
      bool done = false;
      if (MASK) {
        const u32 m4 = Load32(m + x);
        if (!KEY && !ADD && (m4 == 0 || m4 == 0xFFFFFFFFu)) {
          // Runs of fully clear or fully set mask bytes need no arithmetic.
          r = m4 ? p2 : p1;
          done = true;
        } else {
          MaskAlpha4(m4, &alo, &ahi);
        }
      }
      if (!done) r = Blend4<ADD>(p1, p2, alo, ahi);
      if (KEY) {
        __m128i eq = _mm_cmpeq_epi32(_mm_and_si128(p2, colour), keyv);
        r = _mm_or_si128(_mm_and_si128(eq, p1), _mm_andnot_si128(eq, r));
      }
      r = _mm_and_si128(r, colour);
      if (BPP == 32) StoreU(d + x * B, r);
      else Store12(d + x * B, Pack24(r));
    }
    if (x < j.w) {
      // The tail of the row goes through the reference rule.
      BlendJob t = j;
      t.src1 = s1 + x * B;
      t.src2 = s2 + x * B;
      t.dst = d + x * B;
      t.mask = MASK ? m + x : nullptr;
      t.w = j.w - x;
      t.h = 1;
      Blt_BlendRowsScalar(t);
    }
  }
}

// 16 bits per pixel: eight pixels per step, each channel in its own 16-bit lanes at its
// own precision (5 or 6 bits; nothing is widened to 8 bits).
template <bool MASK, bool KEY, bool ADD>
void Rows16(const BlendJob& j) {
  const u32 masks[3] = {(u32)(g_MmxChannelMasks[0] & 0xFFFF), (u32)(g_MmxChannelMasks[1] & 0xFFFF),
                        (u32)(g_MmxChannelMasks[2] & 0xFFFF)};
  const u32 shifts[3] = {g_PixelFormat.rShift, g_PixelFormat.gShift, g_PixelFormat.bShift};
  __m128i cm[3], cs[3], cmax[3];
  for (int i = 0; i < 3; ++i) {
    cm[i] = _mm_set1_epi16((short)masks[i]);
    cs[i] = _mm_cvtsi32_si128((int)shifts[i]);
    cmax[i] = _mm_set1_epi16((short)(masks[i] >> shifts[i]));
  }
  const __m128i colour = _mm_set1_epi16((short)(masks[0] | masks[1] | masks[2]));
  const __m128i keyv = _mm_set1_epi16((short)j.key);
  const __m128i aconst = _mm_set1_epi16((short)j.alpha);
  const __m128i z = _mm_setzero_si128();
  for (i32 y = 0; y < j.h; ++y) {
    const u8* s1 = j.src1 + (size_t)y * j.src1Pitch;
    const u8* s2 = j.src2 + (size_t)y * j.src2Pitch;
    u8* d = j.dst + (size_t)y * j.dstPitch;
    const u8* m = MASK ? j.mask + (size_t)y * j.maskPitch : nullptr;
    i32 x = 0;
    for (; x + 8 <= j.w; x += 8) {
      const __m128i p1 = LoadU(s1 + x * 2);
      const __m128i p2 = LoadU(s2 + x * 2);
      __m128i a = aconst;
      if (MASK) {
        __m128i mb = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(m + x)), z);
        a = _mm_sub_epi16(mb, _mm_cmpgt_epi16(mb, z));
      }
      __m128i r = z;
      for (int c = 0; c < 3; ++c) {
        __m128i c1 = _mm_srl_epi16(_mm_and_si128(p1, cm[c]), cs[c]);
        __m128i c2 = _mm_srl_epi16(_mm_and_si128(p2, cm[c]), cs[c]);
        __m128i v;
        if (ADD) {
          v = _mm_min_epi16(_mm_add_epi16(c1, _mm_srli_epi16(_mm_mullo_epi16(c2, a), 8)), cmax[c]);
        } else {
          v = _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(c1, 8), _mm_mullo_epi16(_mm_sub_epi16(c2, c1), a)), 8);
        }
        r = _mm_or_si128(r, _mm_and_si128(_mm_sll_epi16(v, cs[c]), cm[c]));
      }
      if (KEY) {
        __m128i eq = _mm_cmpeq_epi16(_mm_and_si128(p2, colour), keyv);
        r = _mm_or_si128(_mm_and_si128(eq, _mm_and_si128(p1, colour)), _mm_andnot_si128(eq, r));
      }
      StoreU(d + x * 2, r);
    }
    if (x < j.w) {
      BlendJob t = j;
      t.src1 = s1 + x * 2;
      t.src2 = s2 + x * 2;
      t.dst = d + x * 2;
      t.mask = MASK ? m + x : nullptr;
      t.w = j.w - x;
      t.h = 1;
      Blt_BlendRowsScalar(t);
    }
  }
}

template <int BPP>
void Rows8bitFor(const BlendJob& j) {
  const bool mk = j.mode & BLEND_MASK_ALPHA, ky = j.mode & BLEND_KEYED, ad = j.mode & BLEND_ADD;
  if (mk) {
    if (ky) ad ? Rows8bit<BPP, true, true, true>(j) : Rows8bit<BPP, true, true, false>(j);
    else ad ? Rows8bit<BPP, true, false, true>(j) : Rows8bit<BPP, true, false, false>(j);
  } else {
    if (ky) ad ? Rows8bit<BPP, false, true, true>(j) : Rows8bit<BPP, false, true, false>(j);
    else ad ? Rows8bit<BPP, false, false, true>(j) : Rows8bit<BPP, false, false, false>(j);
  }
}

void Rows16For(const BlendJob& j) {
  const bool mk = j.mode & BLEND_MASK_ALPHA, ky = j.mode & BLEND_KEYED, ad = j.mode & BLEND_ADD;
  if (mk) {
    if (ky) ad ? Rows16<true, true, true>(j) : Rows16<true, true, false>(j);
    else ad ? Rows16<true, false, true>(j) : Rows16<true, false, false>(j);
  } else {
    if (ky) ad ? Rows16<false, true, true>(j) : Rows16<false, true, false>(j);
    else ad ? Rows16<false, false, true>(j) : Rows16<false, false, false>(j);
  }
}

// The byte-lane kernels assume each channel is one whole byte of the low three.
bool ByteChannels() {
  const u32 m[3] = {g_PixelFormat.rMask, g_PixelFormat.gMask, g_PixelFormat.bMask};
  u32 all = 0;
  for (u32 v : m) {
    if (v != 0xFF && v != 0xFF00 && v != 0xFF0000) return false;
    all |= v;
  }
  return all == 0xFFFFFF;
}

}  // namespace

void Blt_BlendRowsSimd(const BlendJob& j) {
  if (j.bpp == 16) return Rows16For(j);
  if (!ByteChannels()) return Blt_BlendRowsScalar(j);
  if (j.bpp == 24) return Rows8bitFor<24>(j);
  if (j.bpp == 32) return Rows8bitFor<32>(j);
  Blt_BlendRowsScalar(j);
}
