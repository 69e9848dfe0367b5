// OpenCV does the 32-bit resampling, warping and filtering. Slot memory is wrapped in a
// cv::Mat (B, G, R and the unused fourth byte as four channels) without copying; after
// each call we check that OpenCV wrote into that memory and did not allocate its own.
// A picture that carries an alpha plane goes through a 4-channel copy with the alpha as
// the fourth channel. Those copies live in work pictures kept between calls (zoomed
// layers redraw every frame of an animation, and fresh pages cost more than the copy),
// and are made over several threads when the picture is large.
#include "gfx/effects_cv.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "gfx/device.h"
#include "gfx/row_split.h"
#include "gfx/surface.h"

namespace {

cv::Mat Wrap(const GfxSurface* s, i32 x, i32 y, i32 w, i32 h) {
  return cv::Mat(h, w, CV_8UC4, s->pixels + (size_t)y * s->pitch + (size_t)x * 4, (size_t)s->pitch);
}

bool Inside(const GfxSurface* s, i64 l, i64 t, i64 r, i64 b) {
  return l >= 0 && t >= 0 && r <= s->width && b <= s->height;
}

// The fourth byte of a pixel read as a word, so that the copies run on whole words.
constexpr int FOURTH_SHIFT = std::endian::native == std::endian::little ? 24 : 0;
constexpr u32 COLOUR_BITS = ~(0xFFu << FOURTH_SHIFT);

inline u32 LoadWord(const u8* p) {
  u32 c;
  std::memcpy(&c, p, 4);
  return c;
}
inline void StoreWord(u8* p, u32 c) { std::memcpy(p, &c, 4); }

// Moves the fourth bytes of n pixels into a plane (when given) and clears them: each loop
// without a test inside, so the compiler vectorises it.
void SplitFourth(const u8* from, u8* to, u8* plane, i64 n, bool keep) {
  if (plane && keep) {
    for (i64 i = 0; i < n; ++i) {
      const u32 c = LoadWord(from + 4 * i);
      plane[i] = (u8)(c >> FOURTH_SHIFT);
      StoreWord(to + 4 * i, c & COLOUR_BITS);
    }
    return;
  }
  for (i64 i = 0; i < n; ++i) StoreWord(to + 4 * i, LoadWord(from + 4 * i) & COLOUR_BITS);
  if (plane) std::fill(plane, plane + n, (u8)0);
}

// A 4-channel work picture of h x w over memory kept by this thread, grown when too small.
// Its earlier contents stay: callers fill what the library will read.
struct WorkBuffer {
  std::unique_ptr<u8[]> mem;
  size_t size = 0;
  cv::Mat Picture(i64 w, i64 h) {
    const size_t need = (size_t)w * (size_t)h * 4;
    if (need > size) {
      mem.reset();
      size = 0;
      mem.reset(new (std::nothrow) u8[need]);
      // Reported like OpenCV's own allocation failures, which the callers turn into 0.
      if (!mem) CV_Error(cv::Error::StsNoMem, "no memory for a work picture");
      size = need;
    }
    return cv::Mat((int)h, (int)w, CV_8UC4, mem.get());
  }
};

thread_local WorkBuffer t_In, t_Out;

// Work pictures beyond this are given back when the call ends: a one-off huge picture
// should not hold its memory for the rest of the game.
constexpr size_t KEEP_BYTES = (size_t)32 << 20;

// The plan of this thread's own cubic rotations (FxCv_RotateZoom).
thread_local FxWarpPlan t_Warp;

// The thread that ran the static initialisers: the frame loop's. Pool threads keep no work
// pictures between calls, or every thread that ever took a layer would hold a set.
const std::thread::id g_FrameThread = std::this_thread::get_id();

struct TrimWorkBuffers {
  ~TrimWorkBuffers() {
    const size_t keep = std::this_thread::get_id() == g_FrameThread ? KEEP_BYTES : 0;
    for (WorkBuffer* b : {&t_In, &t_Out})
      if (b->size > keep) {
        b->mem.reset();
        b->size = 0;
      }
    if (t_Warp.merged.size() > keep) std::vector<u8>().swap(t_Warp.merged);
  }
};

// n pixels' colour bytes with the alpha bytes q on top.
void MergeAlpha(u8* d, const u8* p, const u8* q, i64 n) {
  i64 x = 0;
#if defined(__SSE2__)
  if constexpr (FOURTH_SHIFT == 24) {
    const __m128i colour = _mm_set1_epi32((int)COLOUR_BITS), z = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
      const __m128i a = _mm_unpacklo_epi8(z, _mm_unpacklo_epi8(z, _mm_cvtsi32_si128((int)LoadWord(q + x))));
      const __m128i c = _mm_and_si128(_mm_loadu_si128((const __m128i*)(p + 4 * x)), colour);
      _mm_storeu_si128((__m128i*)(d + 4 * x), _mm_or_si128(c, a));
    }
  }
#endif
  for (; x < n; ++x) StoreWord(d + 4 * x, (LoadWord(p + 4 * x) & COLOUR_BITS) | (u32)q[x] << FOURTH_SHIFT);
}

// Copies the rectangle (l, t, w, h) of the surface (clamped reads) with the alpha plane (or 0)
// as the fourth channel into m at (ox, oy).
void CopyInto(const GfxSurface* s, const u8* alpha, i64 l, i64 t, i64 w, i64 h, cv::Mat& m, i64 ox, i64 oy) {
  // Columns [a, b) read the surface directly; those left and right of them repeat its edge.
  const i64 a = std::clamp<i64>(-l, 0, w), b = std::clamp<i64>((i64)s->width - l, a, w);
  Gfx_ForRows(h, w * h, [&](i64 y0, i64 y1) {
    for (i64 y = y0; y < y1; ++y) {
      const i64 sy = std::clamp<i64>(t + y, 0, s->height - 1);
      const u8* row = s->pixels + (size_t)sy * s->pitch;
      const u8* arow = alpha ? alpha + (size_t)sy * s->width : nullptr;
      u8* d = m.ptr<u8>((int)(oy + y)) + (size_t)ox * 4;
      auto put = [&](i64 x, i64 sx) {
        const u8* p = row + (size_t)sx * 4;
        d[4 * x] = p[0];
        d[4 * x + 1] = p[1];
        d[4 * x + 2] = p[2];
        d[4 * x + 3] = arow ? arow[sx] : 0;
      };
      for (i64 x = 0; x < a; ++x) put(x, 0);
      if (arow) {
        // Whole words: colour bytes kept, alpha on top.
        MergeAlpha(d + 4 * a, row + (size_t)(l + a) * 4, arow + (l + a), b - a);
      } else {
        for (i64 x = a; x < b; ++x) put(x, l + x);
      }
      for (i64 x = b; x < w; ++x) put(x, s->width - 1);
    }
  });
}

// Writes the visible part of a 4-channel picture placed at (l, t) into the surface: colour
// with a zero top byte, and into the alpha plane when there is one the fourth channel
// (withAlpha) or 0.
void CopyOut(const cv::Mat& m, GfxSurface* s, u8* alpha, i64 l, i64 t, bool withAlpha) {
  const i64 x0 = std::max<i64>(0, -l), x1 = std::min<i64>(m.cols, s->width - l);
  const i64 y0 = std::max<i64>(0, -t), y1 = std::min<i64>(m.rows, s->height - t);
  if (x0 >= x1 || y0 >= y1) return;
  Gfx_ForRows(y1 - y0, (x1 - x0) * (y1 - y0), [&](i64 r0, i64 r1) {
    for (i64 y = y0 + r0; y < y0 + r1; ++y) {
      const u8* p = m.ptr<u8>((int)y) + (size_t)x0 * 4;
      u8* q = s->pixels + (size_t)(t + y) * s->pitch + (size_t)(l + x0) * 4;
      u8* a = alpha ? alpha + (size_t)(t + y) * s->width + (l + x0) : nullptr;
      SplitFourth(p, q, a, x1 - x0, withAlpha);
    }
  });
}

// After OpenCV wrote straight into the slot: the fourth byte goes to the alpha plane when
// it carried the source's alpha (withAlpha), else the plane reads 0; then it goes back to 0.
void Settle(GfxSurface* s, u8* alpha, i64 l, i64 t, i64 w, i64 h, bool withAlpha) {
  Gfx_ForRows(h, w * h, [&](i64 r0, i64 r1) {
    for (i64 y = t + r0; y < t + r1; ++y) {
      u8* d = s->pixels + (size_t)y * s->pitch + (size_t)l * 4;
      u8* a = alpha ? alpha + (size_t)y * s->width + l : nullptr;
      SplitFourth(d, d, a, w, withAlpha);
    }
  });
}

// ---- the straightforward route, kept as the yardstick of the work-saving one -----------

cv::Mat PlainCopyIn(const GfxSurface* s, const u8* alpha, i64 l, i64 t, i64 w, i64 h) {
  cv::Mat m((int)h, (int)w, CV_8UC4);
  for (i64 y = 0; y < h; ++y) {
    const i64 sy = std::clamp<i64>(t + y, 0, s->height - 1);
    u8* d = m.ptr<u8>((int)y);
    for (i64 x = 0; x < w; ++x) {
      const i64 sx = std::clamp<i64>(l + x, 0, s->width - 1);
      const u8* p = s->pixels + (size_t)sy * s->pitch + (size_t)sx * 4;
      d[4 * x] = p[0];
      d[4 * x + 1] = p[1];
      d[4 * x + 2] = p[2];
      d[4 * x + 3] = alpha ? alpha[(size_t)sy * s->width + sx] : 0;
    }
  }
  return m;
}

void PlainCopyOut(const cv::Mat& m, GfxSurface* s, u8* alpha, i64 l, i64 t) {
  const i64 x0 = std::max<i64>(0, -l), x1 = std::min<i64>(m.cols, s->width - l);
  const i64 y0 = std::max<i64>(0, -t), y1 = std::min<i64>(m.rows, s->height - t);
  for (i64 y = y0; y < y1; ++y) {
    const u8* p = m.ptr<u8>((int)y);
    u8* d = s->pixels + (size_t)(t + y) * s->pitch;
    for (i64 x = x0; x < x1; ++x) {
      u8* q = d + (size_t)(l + x) * 4;
      q[0] = p[4 * x];
      q[1] = p[4 * x + 1];
      q[2] = p[4 * x + 2];
      q[3] = 0;
      if (alpha) alpha[(size_t)(t + y) * s->width + (l + x)] = p[4 * x + 3];
    }
  }
}

void PlainTidy(GfxSurface* s, u8* alpha, i64 l, i64 t, i64 w, i64 h) {
  for (i64 y = t; y < t + h; ++y) {
    u8* d = s->pixels + (size_t)y * s->pitch + (size_t)l * 4;
    for (i64 x = 0; x < w; ++x) d[4 * x + 3] = 0;
    if (alpha) std::fill(alpha + (size_t)y * s->width + l, alpha + (size_t)y * s->width + l + w, (u8)0);
  }
}

// The rotation map: a single-precision matrix, as the old interface made it, moved by the
// translation that puts the source centre at the destination centre.
cv::Mat RotationMap(const GfxSurface* src, double zoom, double angle, double dcx, double dcy, double scx, double scy) {
  const double W = src->width, H = src->height;
  cv::Mat m64 = cv::getRotationMatrix2D(cv::Point2f((float)scx, (float)scy), angle, zoom);
  cv::Mat map;
  m64.convertTo(map, CV_32F);
  cv::Mat shift = cv::Mat::zeros(2, 3, CV_32F);
  shift.at<float>(0, 2) = (float)(dcx - scx * zoom - W * (1.0 - zoom) / 2.0);
  shift.at<float>(1, 2) = (float)(dcy - scy * zoom - H * (1.0 - zoom) / 2.0);
  cv::add(map, shift, map);
  return map;
}

struct Box {
  i64 left, top, right, bottom;
};

// The source pixels the warp of an rw x rh picture by the map can read for its pixels
// [x0, x1) x [y0, y1): the corners mapped back, widened by the cubic kernel's reach (one
// pixel before, two after) and a margin for the library's fixed-point rounding, clamped
// to the source. A map so steep that the library's fixed-point coordinates could overflow
// gives the whole source.
Box SourceReach(const cv::Mat& map, i64 rw, i64 rh, i64 x0, i64 y0, i64 x1, i64 y1, i64 W, i64 H) {
  const Box whole{0, 0, W, H};
  cv::Mat m64, inv;
  map.convertTo(m64, CV_64F);
  cv::invertAffineTransform(m64, inv);
  const double* a = inv.ptr<double>(0);
  const double* b = inv.ptr<double>(1);
  // The library sums the row and column terms in 1/1024 pixel integers.
  constexpr double LIMIT = (double)(1 << 20);
  for (const double* r : {a, b})
    if (!(std::abs(r[0]) * (double)rw + std::abs(r[1]) * (double)rh + std::abs(r[2]) < LIMIT)) return whole;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const i64 y : {y0, y1 - 1})
    for (const i64 x : {x0, x1 - 1}) {
      const double sx = a[0] * (double)x + a[1] * (double)y + a[2];
      const double sy = b[0] * (double)x + b[1] * (double)y + b[2];
      minX = std::min(minX, sx);
      maxX = std::max(maxX, sx);
      minY = std::min(minY, sy);
      maxY = std::max(maxY, sy);
    }
  constexpr i64 MARGIN = 3;
  const i64 l = (i64)std::floor(minX) - 1 - MARGIN, r = (i64)std::floor(maxX) + 3 + MARGIN;
  const i64 t = (i64)std::floor(minY) - 1 - MARGIN, bt = (i64)std::floor(maxY) + 3 + MARGIN;
  Box box{std::clamp<i64>(l, 0, W), std::clamp<i64>(t, 0, H), std::clamp<i64>(r, 0, W), std::clamp<i64>(bt, 0, H)};
  if (box.left >= box.right || box.top >= box.bottom) box = Box{0, 0, 0, 0};
  return box;
}

// ---- our own cubic warp ----------------------------------------------------------------
//
// The library's cubic warp of four 8-bit channels runs one channel at a time with no
// vector code; this one gives the same bytes several times faster. It follows the same
// arithmetic step for step: the map inverted in doubles, source coordinates in 1/32
// pixel steps from 1/1024 pixel fixed point, 16 weights of 15 bits from a 32 x 32 table
// made in single precision, sums in integers, a rounded shift, and transparent black
// where the kernel leaves the source. Tests hold it against the library on a table of
// zooms, angles and placements.

constexpr int TAB_BITS = 5, TAB = 1 << TAB_BITS;
// The map's coordinates are summed in 1/1024 pixels, as the library sums them.
constexpr int AB_BITS = 10, AB_SCALE = 1 << AB_BITS;
constexpr int COEF_BITS = 15, COEF_ONE = 1 << COEF_BITS;

struct CubicTable {
  alignas(16) i16 w[TAB * TAB][16];  // [y fraction * 32 + x fraction][row * 4 + column]
};

inline i16 RoundToShort(float v) {
  const long r = std::lrintf(v);
  return (i16)std::clamp<long>(r, -32768, 32767);
}

CubicTable MakeCubicTable() {
  float k[TAB][4];
  const float scale = 1.f / TAB;
  for (int i = 0; i < TAB; ++i) {
    const float x = (float)i * scale, A = -0.75f;
    k[i][0] = ((A * (x + 1) - 5 * A) * (x + 1) + 8 * A) * (x + 1) - 4 * A;
    k[i][1] = ((A + 2) * x - (A + 3)) * x * x + 1;
    k[i][2] = ((A + 2) * (1 - x) - (A + 3)) * (1 - x) * (1 - x) + 1;
    k[i][3] = 1.f - k[i][0] - k[i][1] - k[i][2];
  }
  CubicTable t;
  for (int i = 0; i < TAB; ++i)
    for (int j = 0; j < TAB; ++j) {
      i16* w = t.w[i * TAB + j];
      int sum = 0;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) sum += w[r * 4 + c] = RoundToShort(k[i][r] * k[j][c] * (float)COEF_ONE);
      if (sum == COEF_ONE) continue;
      // The rounding error goes to the largest (or smallest) of the lower right middle
      // taps, as the library's table has it.
      int lo = 2 * 4 + 2, hi = lo;
      for (int r = 2; r < 4; ++r)
        for (int c = 2; c < 4; ++c) {
          const int at = r * 4 + c;
          if (w[at] < w[lo])
            lo = at;
          else if (w[at] > w[hi])
            hi = at;
        }
      const int diff = sum - COEF_ONE;
      if (diff < 0)
        w[hi] = (i16)(w[hi] - diff);
      else
        w[lo] = (i16)(w[lo] - diff);
    }
  return t;
}

const CubicTable& Cubic() {
  static const CubicTable table = MakeCubicTable();
  return table;
}

// The inverse of a 2 x 3 map, as the library inverts it before warping.
void InvertMap(const cv::Mat& map, double m[6]) {
  for (int i = 0; i < 6; ++i) m[i] = (double)map.ptr<float>(i / 3)[i % 3];
  double d = m[0] * m[4] - m[1] * m[3];
  d = d != 0 ? 1. / d : 0;
  const double a11 = m[4] * d, a22 = m[0] * d;
  m[0] = a11;
  m[1] *= -d;
  m[3] *= -d;
  m[4] = a22;
  const double b1 = -m[0] * m[2] - m[1] * m[5];
  const double b2 = -m[3] * m[2] - m[4] * m[5];
  m[2] = b1;
  m[5] = b2;
}

inline int RoundToInt(double v) { return (int)std::lrint(v); }

inline u8 Descale(int sum) { return (u8)std::clamp((sum + (COEF_ONE >> 1)) >> COEF_BITS, 0, 255); }

// The picture the warp reads: four channels a pixel, rows pitch bytes apart. The fourth
// channel is the alpha when the source has an alpha plane (merged in first: every source
// pixel is read by many output pixels), else whatever the slot holds there.
struct WarpSource {
  const u8* pixels;
  size_t pitch;
  int width, height;
};

#if !defined(__SSE2__)
// The 4 x 4 block at (sx, sy) with the pixels outside the source as 0; false when no
// pixel of it is inside.
bool EdgeBlock(const WarpSource& in, int sx, int sy, u8 block[4][16]) {
  if (sx >= in.width || sx + 4 <= 0 || sy >= in.height || sy + 4 <= 0) return false;
  std::memset(block, 0, 64);
  for (int r = 0; r < 4; ++r) {
    const int y = sy + r;
    if (y < 0 || y >= in.height) continue;
    const u8* row = in.pixels + (size_t)y * in.pitch;
    if (sx >= 0 && sx + 4 <= in.width) {
      // One whole copy, which the kernel's wide load can then read at once.
      std::memcpy(block[r], row + (size_t)sx * 4, 16);
      continue;
    }
    for (int c = 0; c < 4; ++c) {
      const int x = sx + c;
      if (x >= 0 && x < in.width) StoreWord(block[r] + 4 * c, LoadWord(row + (size_t)x * 4));
    }
  }
  return true;
}

#endif

#if defined(__SSE2__)
// The vector kernels take rows in pairs (0 and 1, 2 and 3) and interleave a pair's bytes,
// so that each 16-bit pair holds one channel of one pixel from both rows; the weights
// are laid out to match: per entry and column j, the weight pair of rows 0 and 1
// repeated four times, then that of rows 2 and 3.
struct CubicPairTable {
  alignas(32) i16 w[TAB * TAB][4][16];
};

const CubicPairTable& CubicPairs() {
  static CubicPairTable t;
  static const bool filled = [] {
    const CubicTable& n = Cubic();
    for (int e = 0; e < TAB * TAB; ++e)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 16; ++k) t.w[e][j][k] = n.w[e][((k / 8) * 2 + (k & 1)) * 4 + j];
    return true;
  }();
  (void)filled;
  return t;
}

// Four channel sums to the pixel's bytes: the rounded shift and the saturation.
inline u32 CubicDescale(__m128i sum) {
  sum = _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(COEF_ONE >> 1)), COEF_BITS);
  return (u32)_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sum, sum), sum));
}

// One output pixel from the 4 x 4 block of the rows r (four pixels each).
inline u32 CubicPixelSse2(const __m128i r[4], const i16* w) {
  const __m128i z = _mm_setzero_si128();
  __m128i acc = z;
  for (int pair = 0; pair < 2; ++pair) {
    const __m128i a = r[2 * pair], b = r[2 * pair + 1];
    const __m128i p01 = _mm_unpacklo_epi8(a, b), p23 = _mm_unpackhi_epi8(a, b);
    const __m128i* v = (const __m128i*)w + pair;  // column j at v[2 * j]
    acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(p01, z), _mm_load_si128(v)),
                                           _mm_madd_epi16(_mm_unpackhi_epi8(p01, z), _mm_load_si128(v + 2))));
    acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(p23, z), _mm_load_si128(v + 4)),
                                           _mm_madd_epi16(_mm_unpackhi_epi8(p23, z), _mm_load_si128(v + 6))));
  }
  return CubicDescale(acc);
}

// The four rows of the block whose top left pixel is p.
inline void BlockRows(const u8* p, size_t pitch, __m128i r[4]) {
  // Spelt out, so that the rows stay in registers.
  r[0] = _mm_loadu_si128((const __m128i*)p);
  r[1] = _mm_loadu_si128((const __m128i*)(p + pitch));
  r[2] = _mm_loadu_si128((const __m128i*)(p + 2 * pitch));
  r[3] = _mm_loadu_si128((const __m128i*)(p + 3 * pitch));
}

// The rows of the block at (sx, sy) with the pixels outside the source as 0, built in
// registers; false when no pixel of it is inside.
inline bool EdgeRows(const WarpSource& in, int sx, int sy, __m128i r[4]) {
  if (sx >= in.width || sx + 4 <= 0 || sy >= in.height || sy + 4 <= 0) return false;
  for (int k = 0; k < 4; ++k) {
    const int y = sy + k;
    r[k] = _mm_setzero_si128();
    if (y < 0 || y >= in.height) continue;
    const u8* row = in.pixels + (size_t)y * in.pitch;
    if (sx >= 0 && sx + 4 <= in.width) {
      r[k] = _mm_loadu_si128((const __m128i*)(row + (size_t)sx * 4));
      continue;
    }
    u32 v[4];
    for (int c = 0; c < 4; ++c) v[c] = sx + c >= 0 && sx + c < in.width ? LoadWord(row + (size_t)(sx + c) * 4) : 0;
    r[k] = _mm_setr_epi32((int)v[0], (int)v[1], (int)v[2], (int)v[3]);
  }
  return true;
}

#define FX_AVX2 __attribute__((target("avx2")))

// The same with both row pairs at once, one in each half of the registers: the channel
// sums of rows 0 and 1 in the low half, of rows 2 and 3 in the high half.
FX_AVX2 inline __m256i CubicSumsAvx2(const __m128i r[4], const i16* w) {
  const __m256i z = _mm256_setzero_si256();
  const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(r[0]), r[2], 1);
  const __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(r[1]), r[3], 1);
  const __m256i p01 = _mm256_unpacklo_epi8(a, b), p23 = _mm256_unpackhi_epi8(a, b);
  const __m256i* v = (const __m256i*)w;  // column j at v[j]
  return _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(p01, z), _mm256_load_si256(v)),
                                           _mm256_madd_epi16(_mm256_unpackhi_epi8(p01, z), _mm256_load_si256(v + 1))),
                          _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(p23, z), _mm256_load_si256(v + 2)),
                                           _mm256_madd_epi16(_mm256_unpackhi_epi8(p23, z), _mm256_load_si256(v + 3))));
}

FX_AVX2 inline u32 CubicPixelAvx2(const __m128i r[4], const i16* w) {
  const __m256i acc = CubicSumsAvx2(r, w);
  return CubicDescale(_mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)));
}

// Two pixels at once: their halves added side by side and descaled together, each half
// as CubicDescale does it, and written out side by side: colour with a zero fourth byte
// at d, the fourth bytes at da (when there is a plane) or 0 there without Alpha. The
// processors with AVX2 keep words little-endian.
template <bool Alpha>
FX_AVX2 inline void CubicPairAvx2(const u8* p0, const u8* p1, size_t pitch, const i16* w0, const i16* w1, u8* d,
                                  u8* da) {
  static_assert(FOURTH_SHIFT == 24);
  __m128i r0[4], r1[4];
  BlockRows(p0, pitch, r0);
  BlockRows(p1, pitch, r1);
  const __m256i a0 = CubicSumsAvx2(r0, w0), a1 = CubicSumsAvx2(r1, w1);
  __m256i sum = _mm256_add_epi32(_mm256_permute2x128_si256(a0, a1, 0x20), _mm256_permute2x128_si256(a0, a1, 0x31));
  sum = _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(COEF_ONE >> 1)), COEF_BITS);
  const __m256i w16 = _mm256_packs_epi32(sum, sum);
  const __m256i b8 = _mm256_packus_epi16(w16, sum);
  // The first pixel's word is word 0, the second's word 4.
  const __m128i both =
      _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(b8, _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0)));
  _mm_storel_epi64((__m128i*)d, _mm_and_si128(both, _mm_set1_epi32((int)COLOUR_BITS)));
  if (da) {
    const u16 a = Alpha ? (u16)_mm_cvtsi128_si32(_mm_shuffle_epi8(
                              both, _mm_setr_epi8(3, 7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)))
                        : 0;
    std::memcpy(da, &a, 2);
  }
}

// The blocks and weight entries of the first k & ~7 pixels of a run, eight at a time, as
// the scalar loop in CubicRows makes them; returns how many it made.
FX_AVX2 inline i64 CubicCodesAvx2(int X0, int Y0, const int* ad, const int* bd, i64 k, u32 pitch, unsigned innerW,
                                  unsigned innerH, u32* at, u32* code) {
  const __m256i x0 = _mm256_set1_epi32(X0), y0 = _mm256_set1_epi32(Y0), one = _mm256_set1_epi32(1);
  const __m256i frac = _mm256_set1_epi32(TAB - 1), pitchv = _mm256_set1_epi32((int)pitch);
  // Unsigned comparisons as signed ones with the top bit flipped.
  const __m256i flip = _mm256_set1_epi32(INT32_MIN);
  const __m256i w = _mm256_xor_si256(_mm256_set1_epi32((int)innerW), flip);
  const __m256i h = _mm256_xor_si256(_mm256_set1_epi32((int)innerH), flip);
  const __m256i edge = _mm256_set1_epi32(0x8000);
  i64 j = 0;
  for (; j + 8 <= k; j += 8) {
    const __m256i X =
        _mm256_srai_epi32(_mm256_add_epi32(x0, _mm256_loadu_si256((const __m256i*)(ad + j))), AB_BITS - TAB_BITS);
    const __m256i Y =
        _mm256_srai_epi32(_mm256_add_epi32(y0, _mm256_loadu_si256((const __m256i*)(bd + j))), AB_BITS - TAB_BITS);
    const __m256i sx = _mm256_sub_epi32(_mm256_srai_epi32(X, TAB_BITS), one);
    const __m256i sy = _mm256_sub_epi32(_mm256_srai_epi32(Y, TAB_BITS), one);
    _mm256_storeu_si256((__m256i*)(at + j), _mm256_add_epi32(_mm256_mullo_epi32(sy, pitchv), _mm256_slli_epi32(sx, 2)));
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(w, _mm256_xor_si256(sx, flip)),
                                            _mm256_cmpgt_epi32(h, _mm256_xor_si256(sy, flip)));
    const __m256i entry =
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(Y, frac), TAB_BITS), _mm256_and_si256(X, frac));
    _mm256_storeu_si256((__m256i*)(code + j), _mm256_or_si256(entry, _mm256_andnot_si256(inside, edge)));
  }
  return j;
}
#else
// The sums of one 4 x 4 block without vector instructions.
u32 CubicPixelScalar(const u8* p, size_t pitch, const i16* w) {
  int sum[4] = {0, 0, 0, 0};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) sum[k] += p[r * pitch + 4 * c + k] * w[r * 4 + c];
  u8 out[4];
  for (int k = 0; k < 4; ++k) out[k] = Descale(sum[k]);
  return LoadWord(out);
}
#endif

// One output pixel from the 4 x 4 block at p with the weights w, by the chosen kernel.
template <bool Wide>
[[gnu::always_inline]] inline u32 CubicPixel(const u8* p, size_t pitch, const i16* w) {
#if defined(__SSE2__)
  __m128i r[4];
  BlockRows(p, pitch, r);
  if constexpr (Wide)
    return CubicPixelAvx2(r, w);
  else
    return CubicPixelSse2(r, w);
#else
  return CubicPixelScalar(p, pitch, w);
#endif
}

// The same for a block that leaves the source (at (sx, sy)): the taps outside it are 0.
template <bool Wide>
[[gnu::always_inline]] inline u32 CubicEdgePixel(const WarpSource& in, int sx, int sy, const i16* w) {
#if defined(__SSE2__)
  __m128i r[4];
  if (!EdgeRows(in, sx, sy, r)) return 0;
  if constexpr (Wide)
    return CubicPixelAvx2(r, w);
  else
    return CubicPixelSse2(r, w);
#else
  alignas(16) u8 block[4][16];
  return EdgeBlock(in, sx, sy, block) ? CubicPixelScalar(block[0], 16, w) : 0;
#endif
}

// The weights of the table for the kernels, an entry each ENTRY weights.
#if defined(__SSE2__)
constexpr int ENTRY = 64;
const i16* CubicWeights() { return CubicPairs().w[0][0]; }
#else
constexpr int ENTRY = 16;
const i16* CubicWeights() { return Cubic().w[0]; }
#endif

// Narrows [*a, *b) to the pixels of a row of n whose block starts within [lo, hi] along one
// coordinate (start + delta[j] in 1/1024 pixels, the block one pixel before it). Along a
// row the coordinate moves one way only, so they are one run, found by halving.
void NarrowToReach(int start, const int* delta, i64 n, int lo, int hi, i64* a, i64* b) {
  if (n <= 0) return;
  const auto at = [&](i64 j) { return ((start + delta[j]) >> AB_BITS) - 1; };
  const auto firstNot = [n](auto&& holds) {  // the first j at which holds(j) stops holding
    i64 l = 0, r = n;
    while (l < r) {
      const i64 m = l + (r - l) / 2;
      if (holds(m))
        l = m + 1;
      else
        r = m;
    }
    return l;
  };
  i64 first, end;
  if (at(0) <= at(n - 1)) {
    first = firstNot([&](i64 j) { return at(j) < lo; });
    end = firstNot([&](i64 j) { return at(j) <= hi; });
  } else {
    first = firstNot([&](i64 j) { return at(j) > hi; });
    end = firstNot([&](i64 j) { return at(j) >= lo; });
  }
  *a = std::max(*a, first);
  *b = std::min(*b, end);
}

// The visible rows [r0, r1) of the warp (see CubicWarpRows).
template <bool Alpha, bool Wide>
[[gnu::always_inline]] inline void CubicRows(const double m[6], const int* adelta, const int* bdelta,
                                             const WarpSource& in, GfxSurface* dst, u8* dstAlpha, i64 left, i64 top,
                                             i64 x0, i64 n, i64 r0, i64 r1) {
  constexpr int ROUND = AB_SCALE / TAB / 2;
  // Pixels go in runs: first each one's block and weights (a loop the compiler can
  // vectorise), then the sums. A pixel whose block leaves the source is marked.
  constexpr i64 RUN = 256;
  constexpr u32 EDGE = 0x8000;
  const i16* weights = CubicWeights();
  const unsigned innerW = (unsigned)std::max(in.width - 3, 0), innerH = (unsigned)std::max(in.height - 3, 0);
  const u32 pitch32 = (u32)in.pitch;
  u32 at[RUN], code[RUN];
  for (i64 y = r0; y < r1; ++y) {
    const int X0 = RoundToInt((m[1] * (double)y + m[2]) * AB_SCALE) + ROUND;
    const int Y0 = RoundToInt((m[4] * (double)y + m[5]) * AB_SCALE) + ROUND;
    u32* d = (u32*)(void*)(dst->pixels + (size_t)(top + y) * dst->pitch + (size_t)(left + x0) * 4);
    u8* da = dstAlpha ? dstAlpha + (size_t)(top + y) * dst->width + (left + x0) : nullptr;
    // A block wholly outside the source samples nothing but its zero border: the turned
    // picture's corners are written as the zeros they come to, without sampling.
    i64 ja = 0, jb = n;
    NarrowToReach(X0, adelta, n, -3, in.width - 1, &ja, &jb);
    NarrowToReach(Y0, bdelta, n, -3, in.height - 1, &ja, &jb);
    jb = std::max(ja, jb);
    std::memset(d, 0, (size_t)ja * 4);
    std::memset(d + jb, 0, (size_t)(n - jb) * 4);
    if (da) {
      std::memset(da, 0, (size_t)ja);
      std::memset(da + jb, 0, (size_t)(n - jb));
    }
    for (i64 i0 = ja; i0 < jb; i0 += RUN) {
      const i64 k = std::min(RUN, jb - i0);
      const int* ad = adelta + i0;
      const int* bd = bdelta + i0;
      // The coordinates stay within the 16-bit range the library saturates to (see
      // WarpInRange), and offsets are taken modulo 2^32: they are used only inside.
      i64 j = 0;
#if defined(__SSE2__)
      if constexpr (Wide) j = CubicCodesAvx2(X0, Y0, ad, bd, k, pitch32, innerW, innerH, at, code);
#endif
      for (; j < k; ++j) {
        const int X = (X0 + ad[j]) >> (AB_BITS - TAB_BITS), Y = (Y0 + bd[j]) >> (AB_BITS - TAB_BITS);
        const u32 sx = (u32)((X >> TAB_BITS) - 1), sy = (u32)((Y >> TAB_BITS) - 1);
        at[j] = sy * pitch32 + sx * 4;
        code[j] = (u32)((Y & (TAB - 1)) * TAB + (X & (TAB - 1))) | ((sx < innerW) & (sy < innerH) ? 0 : EDGE);
      }
      for (i64 j = 0; j < k; ++j) {
#if defined(__SSE2__)
        if constexpr (Wide) {
          if (j + 1 < k && !((code[j] | code[j + 1]) & EDGE)) {
            CubicPairAvx2<Alpha>(in.pixels + at[j], in.pixels + at[j + 1], in.pitch, weights + code[j] * ENTRY,
                                 weights + code[j + 1] * ENTRY, (u8*)(d + i0 + j), da ? da + i0 + j : nullptr);
            ++j;
            continue;
          }
        }
#endif
        const i16* w = weights + (code[j] & (EDGE - 1)) * ENTRY;
        u32 c = 0;
        if (!(code[j] & EDGE)) {
          c = CubicPixel<Wide>(in.pixels + at[j], in.pitch, w);
        } else {
          // The block with the taps outside the source as 0, through the same kernel.
          const int X = (X0 + ad[j]) >> (AB_BITS - TAB_BITS), Y = (Y0 + bd[j]) >> (AB_BITS - TAB_BITS);
          c = CubicEdgePixel<Wide>(in, (X >> TAB_BITS) - 1, (Y >> TAB_BITS) - 1, w);
        }
        d[i0 + j] = c & COLOUR_BITS;
        if (da) da[i0 + j] = Alpha ? (u8)(c >> FOURTH_SHIFT) : 0;
      }
    }
  }
}

// The row loop for each kernel: the AVX2 one compiled for that instruction set alone.
#define FX_CUBIC_ROWS_ARGS                                                                                    \
  const double m[6], const int *adelta, const int *bdelta, const WarpSource &in, GfxSurface *dst, u8 *dstAlpha, \
      i64 left, i64 top, i64 x0, i64 n, i64 r0, i64 r1
template <bool Alpha>
void CubicRowsSse2(FX_CUBIC_ROWS_ARGS) {
  CubicRows<Alpha, false>(m, adelta, bdelta, in, dst, dstAlpha, left, top, x0, n, r0, r1);
}
#if defined(__SSE2__)
template <bool Alpha>
FX_AVX2 void CubicRowsAvx2(FX_CUBIC_ROWS_ARGS) {
  CubicRows<Alpha, true>(m, adelta, bdelta, in, dst, dstAlpha, left, top, x0, n, r0, r1);
}
#endif
#undef FX_CUBIC_ROWS_ARGS

// Draws the rows [r0, r1) of the plan's visible part: each pixel the cubic sample of the
// source at the inverse map, colour with a zero fourth byte, its fourth channel into the
// alpha plane (withAlpha) or 0 there.
void CubicWarpRows(const FxWarpPlan& p, i64 r0, i64 r1) {
  const i64 n = p.x1 - p.x0;
  const WarpSource in{p.pixels, p.pitch, p.width, p.height};
  // Instructions beyond SSE2 only where the processor has them; both give the same bytes.
  auto rows = p.withAlpha ? CubicRowsSse2<true> : CubicRowsSse2<false>;
#if defined(__SSE2__)
  if (g_CpuHasAvx2) rows = p.withAlpha ? CubicRowsAvx2<true> : CubicRowsAvx2<false>;
#endif
  rows(p.m, p.delta.data(), p.delta.data() + n, in, p.dst, p.dstAlpha, p.left, p.top, p.x0, n, r0, r1);
}

// Whether the inverse map keeps every source coordinate of an rw x rh rectangle well
// inside the 16-bit range in which the library keeps them (a steeper map is left to the
// library).
bool WarpInRange(const double m[6], i64 rw, i64 rh) {
  constexpr double LIMIT = 30000.0;
  for (const double* r : {m, m + 3})
    if (!(std::abs(r[0]) * (double)rw + std::abs(r[1]) * (double)rh + std::abs(r[2]) < LIMIT)) return false;
  return true;
}

}  // namespace

int FxCv_Stretch(const GfxRect& sr, GfxSurface* dst, const GfxSurface* src, const GfxRect& dr, u8* dstAlpha,
                 const u8* srcAlpha) {
  const TrimWorkBuffers trim;  // after the pictures over the buffers are gone
  try {
    const i64 sw = (i64)sr.right - sr.left, sh = (i64)sr.bottom - sr.top;
    const i64 dw = (i64)dr.right - dr.left, dh = (i64)dr.bottom - dr.top;
    const int interp = (sw < dw && sh < dh) ? cv::INTER_CUBIC : cv::INTER_AREA;
    const bool withAlpha = srcAlpha != nullptr;
    cv::Mat in;
    if (!withAlpha && Inside(src, sr.left, sr.top, sr.right, sr.bottom)) {
      in = Wrap(src, sr.left, sr.top, (i32)sw, (i32)sh);
    } else {
      in = t_In.Picture(sw, sh);
      CopyInto(src, srcAlpha, sr.left, sr.top, sw, sh, in, 0, 0);
    }
    const bool straight = Inside(dst, dr.left, dr.top, dr.right, dr.bottom);
    cv::Mat out = straight ? Wrap(dst, dr.left, dr.top, (i32)dw, (i32)dh) : t_Out.Picture(dw, dh);
    const uchar* mem = out.data;
    cv::resize(in, out, out.size(), 0, 0, interp);
    if (out.data != mem) return 0;
    if (straight)
      Settle(dst, dstAlpha, dr.left, dr.top, dw, dh, withAlpha);
    else
      CopyOut(out, dst, dstAlpha, dr.left, dr.top, withAlpha);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

int FxCv_RotateZoom(const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha, const u8* srcAlpha,
                    double zoom, double angle, double dcx, double dcy, double scx, double scy) {
  const TrimWorkBuffers trim;  // after the pictures over the buffers are gone
  try {
    const i64 rw = (i64)rect.right - rect.left, rh = (i64)rect.bottom - rect.top;
    const bool withAlpha = srcAlpha != nullptr;
    const cv::Mat map = RotationMap(src, zoom, angle, dcx, dcy, scx, scy);
    const int flags = zoom >= 1.0 ? cv::INTER_CUBIC : cv::INTER_AREA;
    // The part of the rectangle on the destination surface, relative to the rectangle.
    const i64 x0 = std::max<i64>(0, -(i64)rect.left), x1 = std::min<i64>(rw, (i64)dst->width - rect.left);
    const i64 y0 = std::max<i64>(0, -(i64)rect.top), y1 = std::min<i64>(rh, (i64)dst->height - rect.top);
    if (x0 >= x1 || y0 >= y1) return 1;
    // This thread's plan, named here: inside the worker threads the name is theirs.
    FxWarpPlan& plan = t_Warp;
    if (flags == cv::INTER_CUBIC &&
        FxCv_PrepareRotateZoom(&plan, rect, dst, src, dstAlpha, srcAlpha, zoom, angle, dcx, dcy, scx, scy)) {
      FxCv_FillRotateZoomSource(plan, 0, src->height);
      Gfx_ForRows(y1 - y0, (x1 - x0) * (y1 - y0),
                  [&plan](i64 r0, i64 r1) { CubicWarpRows(plan, plan.y0 + r0, plan.y0 + r1); });
      return 1;
    }
    cv::Mat in;
    if (withAlpha) {
      // A picture of the whole source, as the map expects, in which only the part the
      // visible pixels can read is filled: the rest is never read.
      in = t_In.Picture(src->width, src->height);
      const Box b = SourceReach(map, rw, rh, x0, y0, x1, y1, src->width, src->height);
      if (b.left < b.right)
        CopyInto(src, srcAlpha, b.left, b.top, b.right - b.left, b.bottom - b.top, in, b.left, b.top);
    } else {
      in = Wrap(src, 0, 0, src->width, src->height);
    }
    // A rectangle wholly on the surface is drawn straight into it, the alpha riding in
    // the fourth byte until Settle moves it to its plane.
    const bool straight = x0 == 0 && y0 == 0 && x1 == rw && y1 == rh;
    cv::Mat out = straight ? Wrap(dst, rect.left, rect.top, (i32)rw, (i32)rh) : t_Out.Picture(rw, rh);
    const uchar* mem = out.data;
    cv::warpAffine(in, out, map, out.size(), flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (out.data != mem) return 0;
    if (straight)
      Settle(dst, dstAlpha, rect.left, rect.top, rw, rh, withAlpha);
    else
      CopyOut(out, dst, dstAlpha, rect.left, rect.top, withAlpha);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

int FxCv_PrepareRotateZoom(FxWarpPlan* plan, const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha,
                           const u8* srcAlpha, double zoom, double angle, double dcx, double dcy, double scx,
                           double scy) {
  if (!(zoom >= 1.0)) return 0;
  try {
    FxWarpPlan& p = *plan;
    const i64 rw = (i64)rect.right - rect.left, rh = (i64)rect.bottom - rect.top;
    const cv::Mat map = RotationMap(src, zoom, angle, dcx, dcy, scx, scy);
    // The part of the rectangle on the destination surface, relative to the rectangle.
    p.x0 = std::max<i64>(0, -(i64)rect.left);
    p.x1 = std::min<i64>(rw, (i64)dst->width - rect.left);
    p.y0 = std::max<i64>(0, -(i64)rect.top);
    p.y1 = std::min<i64>(rh, (i64)dst->height - rect.top);
    if (p.x0 >= p.x1 || p.y0 >= p.y1) return 0;
    InvertMap(map, p.m);
    if (!WarpInRange(p.m, rw, rh)) return 0;
    p.withAlpha = srcAlpha != nullptr;
    p.dst = dst;
    p.dstAlpha = dstAlpha;
    p.left = rect.left;
    p.top = rect.top;
    p.pixels = src->pixels;
    p.pitch = (size_t)src->pitch;
    p.width = src->width;
    p.height = src->height;
    p.src = src;
    p.srcAlpha = srcAlpha;
    p.reachLeft = p.reachTop = p.reachRight = p.reachBottom = 0;
    if (p.withAlpha) {
      // The part of the source the visible pixels can read, to be filled with its alpha.
      p.merged.resize((size_t)src->width * (size_t)src->height * 4);
      const Box b = SourceReach(map, rw, rh, p.x0, p.y0, p.x1, p.y1, src->width, src->height);
      if (b.left < b.right) {
        p.reachLeft = b.left;
        p.reachTop = b.top;
        p.reachRight = b.right;
        p.reachBottom = b.bottom;
      }
      p.pixels = p.merged.data();
      p.pitch = (size_t)src->width * 4;
    }
    const i64 n = p.x1 - p.x0;
    p.delta.resize((size_t)(2 * n));
    for (i64 x = p.x0; x < p.x1; ++x) {
      p.delta[(size_t)(x - p.x0)] = RoundToInt(p.m[0] * (double)x * AB_SCALE);
      p.delta[(size_t)(n + x - p.x0)] = RoundToInt(p.m[3] * (double)x * AB_SCALE);
    }
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void FxCv_FillRotateZoomSource(FxWarpPlan& p, i64 first, i64 end) {
  if (!p.withAlpha) return;
  first = std::max(first, p.reachTop);
  end = std::min(end, p.reachBottom);
  if (first >= end || p.reachLeft >= p.reachRight) return;
  cv::Mat merged(p.src->height, p.src->width, CV_8UC4, p.merged.data());
  CopyInto(p.src, p.srcAlpha, p.reachLeft, first, p.reachRight - p.reachLeft, end - first, merged, p.reachLeft, first);
}

void FxCv_RunRotateZoomRows(const FxWarpPlan& plan, i64 first, i64 end) {
  first = std::max(first, plan.y0);
  end = std::min(end, plan.y1);
  if (first < end) CubicWarpRows(plan, first, end);
}

int FxCv_StretchPlain(const GfxRect& sr, GfxSurface* dst, const GfxSurface* src, const GfxRect& dr, u8* dstAlpha,
                      const u8* srcAlpha) {
  try {
    const i64 sw = (i64)sr.right - sr.left, sh = (i64)sr.bottom - sr.top;
    const i64 dw = (i64)dr.right - dr.left, dh = (i64)dr.bottom - dr.top;
    const int interp = (sw < dw && sh < dh) ? cv::INTER_CUBIC : cv::INTER_AREA;
    const bool withAlpha = srcAlpha != nullptr;
    cv::Mat in = (!withAlpha && Inside(src, sr.left, sr.top, sr.right, sr.bottom))
                     ? Wrap(src, sr.left, sr.top, (i32)sw, (i32)sh)
                     : PlainCopyIn(src, srcAlpha, sr.left, sr.top, sw, sh);
    if (!withAlpha && Inside(dst, dr.left, dr.top, dr.right, dr.bottom)) {
      cv::Mat out = Wrap(dst, dr.left, dr.top, (i32)dw, (i32)dh);
      const uchar* mem = out.data;
      cv::resize(in, out, out.size(), 0, 0, interp);
      if (out.data != mem) return 0;
      PlainTidy(dst, dstAlpha, dr.left, dr.top, dw, dh);
      return 1;
    }
    cv::Mat out;
    cv::resize(in, out, cv::Size((int)dw, (int)dh), 0, 0, interp);
    if (!withAlpha) out.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 0; });
    PlainCopyOut(out, dst, dstAlpha, dr.left, dr.top);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

int FxCv_RotateZoomPlain(const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha, const u8* srcAlpha,
                         double zoom, double angle, double dcx, double dcy, double scx, double scy) {
  try {
    const i64 rw = (i64)rect.right - rect.left, rh = (i64)rect.bottom - rect.top;
    const bool withAlpha = srcAlpha != nullptr;
    cv::Mat in = withAlpha ? PlainCopyIn(src, srcAlpha, 0, 0, src->width, src->height)
                           : Wrap(src, 0, 0, src->width, src->height);
    const cv::Mat map = RotationMap(src, zoom, angle, dcx, dcy, scx, scy);
    const int flags = zoom >= 1.0 ? cv::INTER_CUBIC : cv::INTER_AREA;
    const cv::Size size((int)rw, (int)rh);
    if (!withAlpha && Inside(dst, rect.left, rect.top, rect.right, rect.bottom)) {
      cv::Mat out = Wrap(dst, rect.left, rect.top, (i32)rw, (i32)rh);
      const uchar* mem = out.data;
      cv::warpAffine(in, out, map, size, flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
      if (out.data != mem) return 0;
      PlainTidy(dst, dstAlpha, rect.left, rect.top, rw, rh);
      return 1;
    }
    cv::Mat out;
    cv::warpAffine(in, out, map, size, flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (!withAlpha) out.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 0; });
    PlainCopyOut(out, dst, dstAlpha, rect.left, rect.top);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

namespace {

// Runs a whole-surface filter: straight on the slot memory, or through a 4-channel copy
// when there is an alpha plane.
template <typename F>
int WholeSurface(GfxSurface* s, u8* alpha, F filter) {
  try {
    if (alpha) {
      cv::Mat in(s->height, s->width, CV_8UC4);
      CopyInto(s, alpha, 0, 0, s->width, s->height, in, 0, 0);
      cv::Mat out;
      filter(in, out);
      if (out.size() != in.size() || out.type() != CV_8UC4) return 0;
      CopyOut(out, s, alpha, 0, 0, true);
      return 1;
    }
    cv::Mat out = Wrap(s, 0, 0, s->width, s->height);
    const cv::Mat in = out.clone();
    const uchar* mem = out.data;
    filter(in, out);
    if (out.data != mem) return 0;
    Settle(s, nullptr, 0, 0, s->width, s->height, false);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

}  // namespace

int FxCv_Box(GfxSurface* s, u8* alpha, int k) {
  // The old smoothing call replicated the edge pixels; cv::blur's default reflects them.
  return WholeSurface(s, alpha, [k](const cv::Mat& in, cv::Mat& out) {
    cv::boxFilter(in, out, -1, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
  });
}

int FxCv_Sharpen(GfxSurface* s, u8* alpha, i32 n) {
  const float edge = -0.1111111f * (float)n;
  const float centre = 1.0f + 0.8888889f * (float)n;
  cv::Mat kernel(3, 3, CV_32F, cv::Scalar(edge));
  kernel.at<float>(1, 1) = centre;
  return WholeSurface(s, alpha, [&kernel](const cv::Mat& in, cv::Mat& out) {
    cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  });
}
