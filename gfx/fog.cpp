// The drifting fog. See fog.h.
#include "gfx/fog.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/surface.h"

FogState* g_Fog = nullptr;

namespace {

// The mask scaled by the strength it was last drawn at: the strength changes slowly, so
// most frames blend with the copy as it is.
struct ScaledMask {
  std::vector<u8> bytes;
  const u8* from = nullptr;
  i32 level = -1;
};
// One cached copy, valid for a single pair of mask address and level.
ScaledMask g_Scaled;

const u8* ScaledMaskAt(const u8* mask, i32 level) {
  ScaledMask& s = g_Scaled;
  const size_t n = (size_t)FOG_MASK_WIDTH * FOG_MASK_HEIGHT;
  // Rebuilds the copy only when the mask address, the level or the size differs; otherwise the
  // last result is returned. The pointer stays good until the next rebuild or Fog_Free.
  if (s.from != mask || s.level != level || s.bytes.size() != n) {
    s.bytes.resize(n);
    // m x level / 256 for sixteen bytes at a time (level <= 255 keeps the products in 16 bits).
    const __m128i l = _mm_set1_epi16((short)level), zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      // Bytes are widened to 16 bits, multiplied, shifted down and packed again. The largest
      // product, 255 x 255 = 65025, needs the unsigned shift. A mask byte of 200 at level 128
      // gives 25600 >> 8 = 100.
      const __m128i m = _mm_loadu_si128((const __m128i*)(mask + i));
      const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(m, zero), l), 8);
      const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(m, zero), l), 8);
      _mm_storeu_si128((__m128i*)(s.bytes.data() + i), _mm_packus_epi16(lo, hi));
    }
    // Takes any bytes left over after the blocks of sixteen; 800 x 600 divides evenly, so at that
    // size none are.
    for (; i < n; ++i) s.bytes[i] = (u8)((mask[i] * (u32)level) >> 8);
    s.from = mask;
    s.level = level;
  }
  return s.bytes.data();
}

void Arm(ProgressCounter& c, i32 period) {
  c = ProgressCounter{};
  // A zero period leaves the counter cleared and inactive, so Fog_Tick passes over it.
  if (period == 0) return;
  c.loops = -1;
  c.active = 1;
  c.period = (u32)period;
  c.started = 1;
}

void Halt(ProgressCounter& c) {
  c.active = 0;
  c.position = 0;
  c.period = 0;
}

// 0 up to peak in the first half of the cycle and back in the second.
double Triangle(double f, double low, double high) {
  // With low 40 and high 200, f = 0.25 gives 120, 0.5 gives 200, 0.75 gives 120 again and 1
  // returns to 40, so the cycle repeats without a jump.
  if (f <= 0.5) return low + 2.0 * f * (high - low);
  return high - 2.0 * (f - 0.5) * (high - low);
}

i32 Wrap(i32 v, i32 n) {
  // The remainder takes the sign of v, and a negative amplitude makes v negative: -30 in 800
  // leaves -30, which becomes 770.
  const i32 r = v % n;
  return r < 0 ? r + n : r;
}

void ArmAll(FogState& fog) {
  Arm(fog.alphaCounter, fog.alphaPeriod);
  Arm(fog.driftXCounter, fog.driftXPeriod);
  Arm(fog.driftYCounter, fog.driftYPeriod);
}

}  // namespace

FogState* Fog_LoadAssets(FogState* s) {
  if (!s) return s;
  *s = FogState{};
  s->slot = SLOT_FOG;
  Gfx_CreateSurface(SLOT_FOG, FOG_MASK_WIDTH, FOG_MASK_HEIGHT);
  u32 w = 0, h = 0;
  if (Img_LoadMask("chip.arc", "fog.msk", 1, &s->maskRaw, &s->mask, &w, &h) &&
      (w != (u32)FOG_MASK_WIDTH || h != (u32)FOG_MASK_HEIGHT)) {
    std::fprintf(stderr, "fog.msk is %ux%u, not %dx%d: the fog is not shown\n", w, h, FOG_MASK_WIDTH, FOG_MASK_HEIGHT);
    // Both pointers go to null together, because a null mask is what keeps Fog_Start, Fog_Draw and
    // Fog_Load from running the fog.
    std::free(s->maskRaw);
    s->maskRaw = s->mask = nullptr;
  }
  return s;
}

void Fog_Free(FogState* s) {
  if (!s) return;
  Gfx_ReleaseSurface(SLOT_FOG);
  std::free(s->maskRaw);
  s->maskRaw = s->mask = nullptr;
  s->active = 0;
  // The cache is keyed by address, and a mask loaded later could land at the same one. Without
  // this reset the old mask's scaled bytes would be taken for the new mask's.
  g_Scaled = ScaledMask{};
}

void Fog_Create() {
  Fog_Destroy();
  g_Fog = Fog_LoadAssets(new (std::nothrow) FogState{});
}

void Fog_Destroy() {
  Fog_Free(g_Fog);
  delete g_Fog;
  g_Fog = nullptr;
}

void Fog_Start(u8 red, u8 green, u8 blue, u8 alphaLow, u8 alphaHigh, i16 alphaPeriod, i16 driftXAmplitude,
               i16 driftXPeriod, i16 driftYAmplitude, i16 driftYPeriod) {
  FogState* fog = g_Fog;
  if (!fog || !fog->mask) return;
  fog->colour[0] = blue;
  fog->colour[1] = green;
  fog->colour[2] = red;
  fog->alphaLow = alphaLow;
  fog->alphaHigh = alphaHigh;
  fog->alphaPeriod = alphaPeriod;
  fog->driftXAmplitude = driftXAmplitude;
  fog->driftXPeriod = driftXPeriod;
  fog->driftYAmplitude = driftYAmplitude;
  fog->driftYPeriod = driftYPeriod;
  fog->active = 1;
  fog->colourChanged = 1;
  // Must follow the assignments above, since the counters take their periods from the state. A
  // restart begins at the low strength with no offset.
  ArmAll(*fog);
}

void Fog_Stop() {
  FogState* fog = g_Fog;
  if (!fog) return;
  // Colour, strengths, amplitudes and periods are kept, so Fog_Save still records them for a
  // stopped fog.
  fog->active = 0;
  Halt(fog->alphaCounter);
  Halt(fog->driftXCounter);
  Halt(fog->driftYCounter);
}

int Fog_Active() { return g_Fog && g_Fog->active; }

void Fog_Tick(u32 dt) {
  FogState* fog = g_Fog;
  if (!fog || !fog->active) return;
  for (ProgressCounter* c : {&fog->driftXCounter, &fog->driftYCounter, &fog->alphaCounter})
    if (c->active) Prog_Advance(c, dt);
}

i32 Fog_Strength(const FogState& fog) {
  return (i32)Triangle(Prog_Fraction(&fog.alphaCounter), (double)fog.alphaLow, (double)fog.alphaHigh);
}

// Each offset swings from 0 to its amplitude and back, then is wrapped into the mask. A horizontal
// amplitude of 1000 therefore reads from column 200 at its peak.
void Fog_Offsets(const FogState& fog, i32* sx, i32* sy) {
  *sx = Wrap((i32)Triangle(Prog_Fraction(&fog.driftXCounter), 0.0, fog.driftXAmplitude), FOG_MASK_WIDTH);
  *sy = Wrap((i32)Triangle(Prog_Fraction(&fog.driftYCounter), 0.0, fog.driftYAmplitude), FOG_MASK_HEIGHT);
}

void Fog_Draw(int page) {
  FogState* fog = g_Fog;
  if (!fog || !fog->active || !fog->mask) return;
  if (fog->colourChanged) {
    // Red goes in the low byte, then green, then blue: red 255, green 128, blue 0 packs to
    // 0x0080FF. The slot is refilled only after a colour change, as the drift moves just the place
    // it is read from.
    Gfx_FillSlot(fog->slot, (u32)fog->colour[2] | ((u32)fog->colour[1] << 8) | ((u32)fog->colour[0] << 16));
    fog->colourChanged = 0;
  }
  // ScaledMaskAt relies on this range for its 16-bit products.
  const i32 level = std::clamp(Fog_Strength(*fog), 0, 255);
  i32 sx = 0, sy = 0;
  Fog_Offsets(*fog, &sx, &sy);
  const u8* mask = ScaledMaskAt(fog->mask, level);
  // The picture repeated over the page, source (sx, sy) at the page's top-left: bands of
  // rows, each cut into tiles no wider than the picture.
  for (i32 py = 0, srcY = sy; py < SCREEN_HEIGHT; srcY = 0) {
    const i32 th = std::min(SCREEN_HEIGHT - py, FOG_MASK_HEIGHT - srcY);
    for (i32 px = 0, srcX = sx; px < SCREEN_WIDTH; srcX = 0) {
      const i32 tw = std::min(SCREEN_WIDTH - px, FOG_MASK_WIDTH - srcX);
      Blt_Blend(GfxSize{tw, th}, GfxPoint{srcX, srcY}, page, page, fog->slot, GfxPoint{px, py}, GfxPoint{px, py}, 0,
                mask, BLEND_MASK_ALPHA);
      px += tw;
    }
    py += th;
  }
}

void Fog_Save(FogSaveRecord* out) {
  *out = FogSaveRecord{};
  const FogState* fog = g_Fog;
  if (!fog) return;
  out->active = fog->active;
  out->alphaLow = fog->alphaLow;
  out->alphaHigh = fog->alphaHigh;
  for (int i = 0; i < 4; ++i) out->colour[i] = fog->colour[i];
  out->driftXAmplitude = fog->driftXAmplitude;
  out->driftYAmplitude = fog->driftYAmplitude;
  out->driftXPeriod = fog->driftXPeriod;
  out->driftYPeriod = fog->driftYPeriod;
  out->alphaPeriod = fog->alphaPeriod;
}

void Fog_Load(const FogSaveRecord& in) {
  FogState* fog = g_Fog;
  if (!fog) return;
  // A saved fog that was active comes back inactive when this process has no mask to draw it with.
  fog->active = in.active && fog->mask ? 1 : 0;
  fog->alphaLow = std::min<u32>(in.alphaLow, 255);
  fog->alphaHigh = std::min<u32>(in.alphaHigh, 255);
  for (int i = 0; i < 4; ++i) fog->colour[i] = in.colour[i];
  fog->driftXAmplitude = in.driftXAmplitude;
  fog->driftYAmplitude = in.driftYAmplitude;
  fog->driftXPeriod = in.driftXPeriod;
  fog->driftYPeriod = in.driftYPeriod;
  fog->alphaPeriod = in.alphaPeriod;
  if (fog->active) {
    ArmAll(*fog);
    fog->colourChanged = 1;
  } else {
    // Halts the counters that a fog running before the load may have left active.
    Fog_Stop();
  }
}
