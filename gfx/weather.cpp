// Weather particles. See weather.h.
#include "gfx/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "app/sys.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/vars.h"
#include "ui/config_screen.h"
#include "ui/save_screen.h"

WeatherState g_Weather = {};
FilBitmap& g_FilMask = g_Weather.mask;

namespace {

// ---- sheets and cells -----------------------------------------------------------------
//
// Where each kind's picture lies in its sheet (sheet pixels). The sheets are loaded at
// start-up at whatever size their files have; a cell that does not lie inside its sheet
// draws nothing.
//
//   kind     sheet               cell (x, y)                          size
//   1        snow                (14 L, 0); odd sway: (56 + 14 L, 0)  14 x 14
//   2        rain, rain2 (v988)  (16 variant, 0), variant 0..4        16 x 150
//   3        snow                (56, 14)                             14 x 14
//   4        snow                (0, 42)                              57 x 59
//   5        snow                (57, 42)                             57 x 59
//   6        snow                (114, 42)                            57 x 59
//   7, 8     snow                (28, 0)                              14 x 14
//   9        sun                 the whole sheet
//   10       light               the whole sheet
//   11       snow                (14 (L + 3 img), 101), img 0..3      14 x 14
//   12       rain3               (150 L, 0)                           150 x 259
//   13       rain3               (150 L, 259)                         150 x 259
//   14..16   sakura_l/_m/_s (L)  kPetalCellX[e], frame x kPetalH[e]   kPetalW[e] x kPetalH[e]
//
// (L is the depth layer.) Rain and rain2 share one mask: rain.msk.
constexpr i32 kFlake = 14;
constexpr i32 kBigW = 57, kBigH = 59;
constexpr i32 kRainW = 16, kRainH = 150;
constexpr i32 kStreakW = 150, kStreakH = 259;
constexpr int kRainCells = 5;

enum SheetId { SNOW, RAIN, RAIN2, RAIN3, SUN, LIGHT, SAKURA_L, SAKURA_M, SAKURA_S, SHEET_COUNT };

struct Sheet {
  int slot;
  const char* picture;
  const char* maskName;  // null: drawn without a mask
  int maskOf;            // the sheet whose mask and work mask it uses
  // Runtime.
  bool loaded;
  i32 width, height;
  u8* maskRaw;
  u8* mask;  // width x height
  u8* workRaw;
  u8* work;  // width x height, rebuilt over each particle's rectangle before it is drawn
};

Sheet g_Sheets[SHEET_COUNT] = {
    {SLOT_WEATHER_SNOW, "snow.kel", "snow.msk", SNOW, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_RAIN, "rain.kel", "rain.msk", RAIN, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_RAIN2, "rain2.kel", nullptr, RAIN, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_RAIN3, "rain3.kel", "rain3.msk", RAIN3, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_SUN, "sun.kel", "sun.msk", SUN, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_LIGHT, "light.kel", nullptr, LIGHT, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_SAKURA_L, "sakura_l.kel", "sakura_l.msk", SAKURA_L, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_SAKURA_M, "sakura_m.kel", "sakura_m.msk", SAKURA_M, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
    {SLOT_WEATHER_SAKURA_S, "sakura_s.kel", "sakura_s.msk", SAKURA_S, false, 0, 0, nullptr, nullptr, nullptr, nullptr},
};

// The part of each cell where its alpha is not 0, found once per cell: the rest of the
// cell leaves the screen as it is, so only that part is masked and blended.
std::unordered_map<u64, GfxRect> g_TightCells;

GfxRect TightCell(int sheetId, const GfxRect& cell, const u8* mask, i32 pitch) {
  const u64 key = ((u64)sheetId << 56) | ((u64)(u16)cell.left << 42) | ((u64)(u16)cell.top << 28) |
                  ((u64)(u16)cell.right << 14) | (u64)(u16)cell.bottom;
  if (auto it = g_TightCells.find(key); it != g_TightCells.end()) return it->second;
  GfxRect t{cell.right, cell.bottom, cell.left, cell.top};
  for (i32 y = cell.top; y < cell.bottom; ++y)
    for (i32 x = cell.left; x < cell.right; ++x)
      if (mask[(size_t)y * pitch + x]) {
        t.left = std::min(t.left, x);
        t.top = std::min(t.top, y);
        t.right = std::max(t.right, x + 1);
        t.bottom = std::max(t.bottom, y + 1);
      }
  g_TightCells.emplace(key, t);
  return t;
}

void FreeSheetBuffers(Sheet& s) {
  std::free(s.maskRaw);
  std::free(s.workRaw);
  s.maskRaw = s.mask = s.workRaw = s.work = nullptr;
}

// ---- petals ---------------------------------------------------------------------------
constexpr int kPetalTypes = 6;
constexpr int kPetalFrames[kPetalTypes] = {15, 10, 10, 10, 8, 6};
constexpr i32 kPetalShift[kPetalTypes][15] = {
    {0, 42, 42, 46, 40, 36, 38, 40, 57, 41, 38, 46, 47, 39, 32},
    {0, 62, 35, 54, 41, 64, 91, 55, 43, 90},
    {0, 51, 50, 33, 35, 41, 49, 40, 45, 35},
    {0, 3, -17, -13, 2, -7, -21, -26, 4, -10},
    {0, 100, 41, 82, 43, 87, 72, 75},
    {0, 100, 92, 91, 104, 99},
};
// By type + 6 x depth layer: the column of the type in its layer's sheet, and its cell size.
constexpr i32 kPetalCellX[18] = {0, 91, 177, 212, 245, 327, 0, 46, 89, 107, 124, 165, 0, 23, 45, 54, 63, 84};
constexpr i32 kPetalW[18] = {91, 86, 35, 33, 82, 81, 46, 43, 18, 17, 41, 41, 23, 22, 9, 9, 21, 21};
constexpr i32 kPetalH[18] = {72, 84, 68, 64, 76, 80, 36, 42, 34, 32, 38, 40, 18, 21, 17, 16, 19, 20};

// ---- timing by kind -------------------------------------------------------------------
constexpr u16 kIntervalSnow[4][3] = {{150, 120, 60}, {90, 45, 30}, {24, 12, 8}, {8, 4, 2}};  // 1, 11
constexpr u16 kIntervalFast[2][3] = {{24, 12, 8}, {8, 4, 2}};                                // 2, 7, 8, 12, 13
constexpr u16 kIntervalSparkle[2][3] = {{160, 120, 100}, {120, 100, 80}};                    // 3, 4, 5
constexpr u16 kIntervalBig[2][3] = {{1320, 880, 720}, {660, 440, 360}};                      // 6
constexpr u16 kIntervalPetal[2][3] = {{800, 300, 100}, {400, 150, 50}};                      // 14, 15, 16

struct KindTiming {
  const u16 (*interval)[3];
  int levels;
  i32 speed[WEATHER_LAYERS];
};

KindTiming Timing(int kind) {
  switch (kind) {
    case 1:
    case 11:
      return {kIntervalSnow, 4, {2, 2, 1}};
    case 2:
    case 12:
    case 13:
      return {kIntervalFast, 2, {30, 40, 80}};
    case 3:
    case 4:
    case 5:
      return {kIntervalSparkle, 2, {8, 6, 4}};
    case 6:
      return {kIntervalBig, 2, {2, 2, 1}};
    case 7:
    case 8:
      return {kIntervalFast, 2, {16, 12, 10}};
    case 14:
      return {kIntervalPetal, 2, {24, 10, 4}};
    case 15:
      return {kIntervalPetal, 2, {10, 10, 4}};
    default:
      return {kIntervalPetal, 2, {10, 4, 1}};
  }
}

bool IsPetal(int kind) { return kind >= 14 && kind <= 16; }
bool IsStreak(int kind) { return kind == 12 || kind == 13; }
bool UsesPerSpawn(int kind) { return kind == 2 || IsStreak(kind); }
int LevelCount(int kind) { return kind == 1 || kind == 11 ? 4 : 2; }

// Additive kinds glow over the scene; the others cover it.
u32 BlendMode(int kind) {
  switch (kind) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 11:
      return BLEND_MASK_ALPHA | BLEND_ADD;
    default:
      return BLEND_MASK_ALPHA;
  }
}

// ---- sway -----------------------------------------------------------------------------
constexpr int kSwaySteps = 480;
struct SwayTables {
  i32 v[WEATHER_LAYERS][kSwaySteps];
  SwayTables() {
    const double amplitude[WEATHER_LAYERS] = {8.0, 6.0, 4.0};
    for (int L = 0; L < WEATHER_LAYERS; ++L)
      for (int i = 0; i < kSwaySteps; ++i)
        v[L][i] = (i32)(amplitude[L] * std::sin(2.0 * 3.14159265358979323846 * i / kSwaySteps));
  }
};
const SwayTables kSway;

i32 Sway(int L, const WeatherParticle& p) {
  const i64 at = ((i64)p.phase + std::max(p.y, 0)) % kSwaySteps;
  return kSway.v[L][at < 0 ? at + kSwaySteps : at];
}

// ---- what keeps particles off ---------------------------------------------------------
// The area the particles are clipped against and the mask bits in it: the screen-sized
// copy of the weather mask while the background is zoomed through it, else the mask in
// background coordinates, else the background without a mask.
struct MaskArea {
  i32 ox, oy;  // added to a screen position to give the area's coordinates
  i32 w, h;
  const u8* bits;  // null: nothing masked
  u32 stride;
};

MaskArea CurrentMaskArea() {
  const LayerRecord& bg = g_Layers[0];
  if (bg.zoomed && g_FilBuffers.screenPixels)
    return {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, g_FilBuffers.screenPixels, (u32)SCREEN_MASK_STRIDE};
  if (g_FilBuffers.pixels && g_FilMask.width && g_FilMask.height)
    return {bg.sourceRect.left,    bg.sourceRect.top,   (i32)g_FilMask.width,
            (i32)g_FilMask.height, g_FilBuffers.pixels, g_FilMask.bytesPerRow};
  i32 w = 0, h = 0;
  Gfx_GetSurfaceSize(SLOT_PLANE_FIRST, &w, &h);
  return {bg.sourceRect.left, bg.sourceRect.top, w, h, nullptr, 0};
}

// A picture in front of the particles: its screen rectangle, its 8-bit mask at the
// rectangle's top-left, and how far it is faded in (256 fully there).
struct Hider {
  GfxRect r;
  const u8* mask;  // at r.left, r.top
  u32 stride;
  i32 level;
};

constexpr int kMaxHiders = CHARACTER_LAYER_COUNT + LAYER_PICTURE_COUNT;

GfxRect Intersect(const GfxRect& a, const GfxRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
bool Empty(const GfxRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// A mask of maskW x maskH bytes whose pixel (0, 0) lands at screen (x0, y0), cut to rect.
bool AddHider(Hider* out, int* n, GfxRect rect, const u8* mask, u32 maskW, u32 maskH, i32 x0, i32 y0, i32 level) {
  if (!mask || maskW == 0 || maskH == 0 || *n >= kMaxHiders) return false;
  const GfxRect all{x0, y0, (i32)std::min<i64>((i64)x0 + maskW, INT32_MAX),
                    (i32)std::min<i64>((i64)y0 + maskH, INT32_MAX)};
  const GfxRect r = Intersect(Intersect(rect, all), GfxRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
  if (Empty(r)) return false;
  out[(*n)++] = {r, mask + (size_t)(r.top - y0) * maskW + (size_t)(r.left - x0), maskW, level};
  return true;
}

// How far a fading character is there: 256 when it is not fading, else its fade alpha.
i32 LayerFadeLevel(const LayerRecord& L, u32 now) {
  const LayerMotionGroup& m = g_LayerMotionGroup;
  if (!m.running || m.waiting || !L.motionActive || L.fadeKind == 0 || L.fadeDuration == 0) return 256;
  const u32 e = now - m.startTime;
  if (e <= L.delay) return 256;
  const double v = (double)(e - L.delay) / (double)L.fadeDuration * 255.0;
  i32 f = v >= 255.0 ? 255 : (i32)v;
  if (f < 0) f = 0;
  return L.fadeKind < 0 ? 255 - f : f;
}

int CollectHiders(Hider* out, u32 now) {
  int n = 0;
  for (int L = 1; L <= CHARACTER_LAYER_COUNT; ++L) {
    const LayerRecord& r = g_Layers[L];
    const LayerBuffers& b = g_LayerBuffers[L];
    if (!r.shown) continue;
    const i32 level = LayerFadeLevel(r, now);
    if (r.zoomed) {
      if (r.zoomValid)
        AddHider(out, &n, r.zoomDestRect, b.zoomMask, b.zoomMaskWidth, b.zoomMaskHeight, r.zoomDestRect.left,
                 r.zoomDestRect.top, level);
    } else {
      AddHider(out, &n, r.destRect, b.mask, b.maskWidth, b.maskHeight, r.destRect.left - r.sourceRect.left,
               r.destRect.top - r.sourceRect.top, level);
    }
  }
  for (int i = 0; i < LAYER_PICTURE_COUNT; ++i) {
    const LayerPicture& p = g_LayerPictures[i];
    const LayerRecord& r = g_Layers[i + 1];
    if (!r.shown || !p.shown || p.width <= 0 || p.height <= 0) continue;
    const i32 x = r.destRect.left + p.x, y = r.destRect.top + p.y;
    AddHider(out, &n, GfxRect{x, y, x + p.width, y + p.height}, g_LayerPictureBuffers[i].mask, (u32)p.width,
             (u32)p.height, x, y, 256);
  }
  return n;
}

// ---- one frame ------------------------------------------------------------------------
struct Frame {
  MaskArea area;
  Hider hiders[kMaxHiders];
  int hiderCount;
  // With variable 987 set during a transition every particle is scaled by fade (0..255)
  // and covers the scene; with 987 = 2 and no transition nothing is drawn.
  bool transitionFade;
  i32 fade;
  bool hidden;
};

void PrepareFrame(Frame* f, u32 now) {
  f->area = CurrentMaskArea();
  f->hiderCount = CollectHiders(f->hiders, now);
  const u16 off = Scr_GetVar(VAR_WEATHER_TRANSITION_OFF);
  f->transitionFade = g_Transition.active && off != 0;
  f->hidden = !g_Transition.active && off == 2;
  f->fade = 255;
  if (f->transitionFade) {
    const u32 count = Trans_GetStepCount((i32)g_Transition.type);
    double v = count ? (double)g_Transition.progress / (double)count * 255.0 : 255.0;
    i32 a = v >= 255.0 ? 255 : (v > 0.0 ? (i32)v : 0);
    f->fade = off == 2 ? 255 - a : a;
  }
}

// Builds the work alpha of one particle over the part of its cell that lies inside the
// mask area and on the screen, and blends that part into SLOT_SCREEN. 0 when nothing of
// the particle lay inside.
int Weather_DrawParticle(const Frame& f, int sheetId, const GfxRect& fullCell, i32 dstX, i32 dstY, u32 mode) {
  const Sheet& sheet = g_Sheets[sheetId];
  const Sheet& masks = g_Sheets[sheet.maskOf];
  if (!sheet.loaded || !masks.mask || !masks.work || masks.width != sheet.width || masks.height != sheet.height)
    return 0;
  if (fullCell.left < 0 || fullCell.top < 0 || fullCell.right > sheet.width || fullCell.bottom > sheet.height ||
      Empty(fullCell))
    return 0;
  const GfxRect tight = TightCell(sheet.maskOf, fullCell, masks.mask, sheet.width);
  if (Empty(tight)) return 0;
  const GfxRect cell = tight;
  dstX += tight.left - fullCell.left;
  dstY += tight.top - fullCell.top;
  const i32 cw = cell.right - cell.left, ch = cell.bottom - cell.top;
  const MaskArea& a = f.area;
  const i64 ax = (i64)dstX + a.ox, ay = (i64)dstY + a.oy;
  i64 lx0 = std::max<i64>({0, -ax, -(i64)dstX}), ly0 = std::max<i64>({0, -ay, -(i64)dstY});
  i64 lx1 = std::min<i64>({cw, a.w - ax, SCREEN_WIDTH - (i64)dstX}),
      ly1 = std::min<i64>({ch, a.h - ay, SCREEN_HEIGHT - (i64)dstY});
  if (lx1 <= lx0 || ly1 <= ly0) return 0;

  const u32 pitch = (u32)sheet.width;
  u8* work = masks.work;
  const u8* source = masks.mask;
  for (i64 ly = ly0; ly < ly1; ++ly) {
    const size_t row = (size_t)(cell.top + ly) * pitch + (size_t)cell.left;
    const u8* src = source + row;
    u8* dst = work + row;
    if (!a.bits) {
      std::memcpy(dst + lx0, src + lx0, (size_t)(lx1 - lx0));
      continue;
    }
    const u8* bits = a.bits + (size_t)(ay + ly) * a.stride;
    u64 mx = (u64)(ax + lx0);
    for (i64 lx = lx0; lx < lx1;) {
      // Whole mask bytes that are clear or set need no bit tests.
      if ((mx & 7) == 0 && lx + 8 <= lx1 && (bits[mx >> 3] == 0 || bits[mx >> 3] == 0xFF)) {
        if (bits[mx >> 3])
          std::memset(dst + lx, 0, 8);
        else
          std::memcpy(dst + lx, src + lx, 8);
        lx += 8;
        mx += 8;
        continue;
      }
      dst[lx] = (bits[mx >> 3] & (0x80u >> (mx & 7))) ? 0 : src[lx];
      ++lx;
      ++mx;
    }
  }

  // Characters in front hide what is behind them.
  const GfxRect drawn{dstX + (i32)lx0, dstY + (i32)ly0, dstX + (i32)lx1, dstY + (i32)ly1};
  for (int h = 0; h < f.hiderCount; ++h) {
    const Hider& hd = f.hiders[h];
    const GfxRect o = Intersect(drawn, hd.r);
    if (Empty(o)) continue;
    for (i32 y = o.top; y < o.bottom; ++y) {
      const u8* m = hd.mask + (size_t)(y - hd.r.top) * hd.stride + (size_t)(o.left - hd.r.left);
      u8* w = work + (size_t)(cell.top + (y - dstY)) * pitch + (size_t)(cell.left + (o.left - dstX));
      const i32 n = o.right - o.left;
      const u32 level = (u32)std::min(hd.level, 256);
      for (i32 x = 0; x < n; ++x) {
        const u32 mv = level == 256 ? m[x] : (m[x] * level) >> 8;
        const u32 v = w[x];
        w[x] = (u8)(mv ? (v * (255 - mv)) >> 8 : v);
      }
    }
  }

  if (f.transitionFade) {
    const u32 l = (u32)f.fade;
    for (i64 ly = ly0; ly < ly1; ++ly) {
      u8* w = work + (size_t)(cell.top + ly) * pitch + (size_t)cell.left;
      for (i64 lx = lx0; lx < lx1; ++lx) w[lx] = (u8)((w[lx] * l) >> 8);
    }
    mode = BLEND_MASK_ALPHA;
  }
  Blt_Blend(GfxSize{(i32)(lx1 - lx0), (i32)(ly1 - ly0)}, GfxPoint{cell.left + (i32)lx0, cell.top + (i32)ly0},
            SLOT_SCREEN, SLOT_SCREEN, sheet.slot, GfxPoint{drawn.left, drawn.top}, GfxPoint{drawn.left, drawn.top}, 0,
            work, mode);
  return 1;
}

GfxRect Cell(i32 x, i32 y, i32 w, i32 h) { return {x, y, x + w, y + h}; }

// ---- spawning -------------------------------------------------------------------------
int Rand(int n) { return Sys_Rand() % n; }

void SpawnOne(int kind, int L, WeatherParticle& p) {
  p = WeatherParticle{};
  p.alive = 1;
  switch (kind) {
    case 1:
    case 11:
      p.x = Rand(1280);
      p.y = kind == 1 ? 5 : 739;
      p.phase = Rand(240);
      p.variant = Rand(3);
      break;
    case 2:
      p.x = Rand(1280);
      p.y = -Rand(149);
      p.variant = Rand(kRainCells);
      break;
    case 3:
    case 4:
    case 5:
      p.x = kind == 3 ? Rand(1280) : kind == 4 ? Rand(1380) : Rand(1380) - 100;
      p.y = -14;
      p.phase = Rand(240);
      p.variant = Rand(3);
      break;
    case 6:
      p.x = Rand(1280);
      p.y = -59;
      p.phase = Rand(240);
      p.variant = Rand(3);
      break;
    case 7:
    case 8:
      // They drift across the screen, so they enter at the side at any height.
      p.x = kind == 7 ? Rand(3200) : Rand(3200) - 1920;
      p.y = Rand(720) - 28;
      p.phase = Rand(240);
      p.variant = Rand(3);
      break;
    case 12:
    case 13:
      p.x = Rand(1430) - 150;
      p.y = -Rand(129);
      p.variant = Rand(5);
      break;
    default: {  // petals
      p.x = Rand(1920);
      p.phase = Rand(240);
      p.variant = Rand(3);
      p.k0 = Rand(kPetalTypes);
      p.k1 = Rand(kPetalFrames[p.k0]);
      p.k5 = 0;
      p.y = -(kPetalH[p.k0 + 6 * L] / 2);
      break;
    }
  }
}

void Spawn(int kind, u32 now) {
  WeatherState& w = g_Weather;
  const KindTiming t = Timing(kind);
  const int level = std::clamp(w.level, 0, t.levels - 1);
  const u16 rate = Scr_GetVar(VAR_WEATHER_RATE);
  for (int L = 0; L < WEATHER_LAYERS; ++L) {
    double interval = t.interval[level][L];
    if ((kind == 2 || IsStreak(kind)) && rate > 0) interval *= 1.0 + rate * 0.001;
    if ((double)(u32)(now - w.lastSpawn[L]) <= interval) continue;
    int want = UsesPerSpawn(kind) ? std::clamp(w.perSpawn, 1, WEATHER_PARTICLES) : 1;
    for (int j = 0; j < WEATHER_PARTICLES && want > 0; ++j) {
      WeatherParticle& p = w.particles[L][j];
      if (p.alive) continue;
      SpawnOne(kind, L, p);
      --want;
    }
    w.lastSpawn[L] = now;
  }
}

// ---- motion and drawing of the falling kinds ------------------------------------------
void StepAndDraw(const Frame& f, int kind, int L, WeatherParticle& p, int steps) {
  const KindTiming t = Timing(kind);
  const i32 dy = (t.speed[L] + p.variant) * steps;
  bool dies = false;
  const u32 mode = BlendMode(kind);
  if (kind == 11) {
    p.y -= dy;
    dies = p.y < -kFlake;
  } else if (kind == 7) {
    p.x -= dy;
    dies = p.x < -kFlake;
  } else if (kind == 8) {
    p.x += dy;
    dies = p.x >= SCREEN_WIDTH;
  } else {
    p.y += dy;
    dies = p.y >= SCREEN_HEIGHT;
  }
  if (IsStreak(kind) && steps > 0) p.x += kind == 12 ? 15 : -15;

  const i32 s = Sway(L, p);
  if (!f.hidden) {
    switch (kind) {
      case 1: {
        const i32 cx = ((s & 1) ? 56 : 0) + kFlake * L;
        Weather_DrawParticle(f, SNOW, Cell(cx, 0, kFlake, kFlake), p.x + s / 2, p.y, mode);
        break;
      }
      case 11: {
        const u16 v = Scr_GetVar(VAR_WEATHER_IMAGE);
        const i32 img = v < 4 ? v : Rand(4);
        Weather_DrawParticle(f, SNOW, Cell(kFlake * (L + 3 * img), 101, kFlake, kFlake), p.x + s, p.y, mode);
        break;
      }
      case 2: {
        // Variable 988 picks the second rain sheet; anything above 1 is taken as 1.
        const int sheet = Scr_GetVar(VAR_WEATHER_IMAGE) ? RAIN2 : RAIN;
        Weather_DrawParticle(f, sheet, Cell(kRainW * p.variant, 0, kRainW, kRainH), p.x + s, p.y, mode);
        break;
      }
      case 3:
        Weather_DrawParticle(f, SNOW, Cell(56, 14, kFlake, kFlake), p.x + s, p.y, mode);
        break;
      case 4:
        Weather_DrawParticle(f, SNOW, Cell(0, 42, kBigW, kBigH), p.x + s, p.y, mode);
        break;
      case 5:
        Weather_DrawParticle(f, SNOW, Cell(57, 42, kBigW, kBigH), p.x + s, p.y, mode);
        break;
      case 6:
        Weather_DrawParticle(f, SNOW, Cell(114, 42, kBigW, kBigH), p.x + s, p.y, mode);
        break;
      case 7:
      case 8:
        Weather_DrawParticle(f, SNOW, Cell(28, 0, kFlake, kFlake), p.x + s, p.y, mode);
        break;
      case 12:
      case 13: {
        const i32 jitter = Rand(6) - 3;
        Weather_DrawParticle(f, RAIN3, Cell(kStreakW * L, kind == 12 ? 0 : kStreakH, kStreakW, kStreakH), p.x + jitter,
                             p.y, mode);
        break;
      }
      default:
        break;
    }
  }
  if (dies) p.alive = 0;
}

void StepAndDrawPetal(const Frame& f, int kind, int L, WeatherParticle& p, int steps) {
  const KindTiming t = Timing(kind);
  const i32 dy = (t.speed[L] + p.variant) * steps;
  p.y += dy;
  p.k5 += dy;
  const bool dies = p.y >= SCREEN_HEIGHT;
  const int type = p.k0, frames = kPetalFrames[type];
  i32 glide = 0;
  if (p.k5 > 20) {
    p.k1 = (p.k1 + 1) % frames;
    p.x -= kPetalShift[type][p.k1] / (L + 1) / 3;
    p.k5 %= 20;
  } else {
    const i32 next = kPetalShift[type][(p.k1 + 1) % frames] / (L + 1) / 3;
    glide = (i32)(p.k5 * 0.05 * next);
  }
  if (!f.hidden) {
    const int e = type + 6 * L;
    const GfxRect cell = Cell(kPetalCellX[e], p.k1 * kPetalH[e], kPetalW[e], kPetalH[e]);
    Weather_DrawParticle(f, SAKURA_L + L, cell, p.x + Sway(L, p) - glide, p.y, BlendMode(kind));
  }
  if (dies) p.alive = 0;
}

// ---- sun glints (kind 9) ---------------------------------------------------------------
constexpr int kGlints = 8;

void Glints(const Frame& f, int steps) {
  WeatherState& w = g_Weather;
  if (f.hidden) return;
  w.lastSpawn[0] += 15u * (u32)steps;
  if (w.lastSpawn[0] % 1000 > 415) {
    for (int j = 0; j < kGlints; ++j) {
      WeatherParticle& p = w.particles[0][j];
      if (p.alive) continue;
      p = WeatherParticle{};
      p.alive = 1;
      p.x = -Rand(300);
      p.y = Rand(300) - 200;
      break;
    }
    w.lastSpawn[0] = 0;
  }
  const Sheet& sun = g_Sheets[SUN];
  const bool drawable = sun.loaded && sun.mask && sun.work;
  const u16 off = Scr_GetVar(VAR_WEATHER_TRANSITION_OFF);
  for (int j = 0; j < kGlints; ++j) {
    WeatherParticle& p = w.particles[0][j];
    if (!p.alive) continue;
    p.k5 += steps;
    if (p.k5 >= 512 || p.k5 < 0) {
      p.alive = 0;
      continue;
    }
    i32 alpha = p.k5 < 256 ? p.k5 : 511 - p.k5;
    if (g_Transition.active && (off == 1 || off == 2)) {
      const u32 count = Trans_GetStepCount((i32)g_Transition.type);
      const double t = count ? (double)g_Transition.progress / (double)count : 1.0;
      alpha = (i32)(alpha * (off == 1 ? t : 1.0 - t));
    }
    alpha /= 2;
    if (!drawable) continue;
    const size_t n = (size_t)sun.width * sun.height;
    const u32 l = (u32)std::clamp(alpha, 0, 256);
    for (size_t i = 0; i < n; ++i) sun.work[i] = (u8)((sun.mask[i] * l) >> 8);
    Blt_Blend(GfxSize{sun.width, sun.height}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, sun.slot, GfxPoint{p.x, p.y},
              GfxPoint{p.x, p.y}, 0, sun.work, BLEND_MASK_ALPHA | BLEND_ADD);
  }
}

// ---- lights (kind 10) -----------------------------------------------------------------
constexpr int kLights = 4;

i32 VarCoordinate(int index) { return (i16)Scr_GetVar(index); }

void Lights(int steps) {
  WeatherState& w = g_Weather;
  w.lastSpawn[0] += 15u * (u32)steps;
  if (w.lastSpawn[0] >= 2000) {
    w.lastSpawn[0] %= 2000;
    for (int k = 0; k < kLights; ++k) {
      WeatherParticle& p = w.particles[0][k];
      p.k0 = Rand(2);
      p.x = p.k8;
      p.y = p.k9;
      p.k8 = VarCoordinate(VAR_WEATHER_PARAMS + 1 + 3 * k) + Rand(200) - 100;
      p.k9 = VarCoordinate(VAR_WEATHER_PARAMS + 2 + 3 * k) + Rand(200) - 100;
    }
  }
  const u32 c = w.lastSpawn[0] % 2000;
  const double t = c / 2000.0;
  const i32 alpha = c < 1000 ? (i32)(c * 0.001 * 255) : 255 - (i32)((c - 1000) * 0.001 * 255);
  const Sheet& light = g_Sheets[LIGHT];
  if (!light.loaded) return;
  for (int k = 0; k < kLights; ++k) {
    if (!Scr_GetVar(VAR_WEATHER_PARAMS + 3 * k)) continue;
    const WeatherParticle& p = w.particles[0][k];
    const double turn = p.k0 == 0 ? 360.0 - 360.0 * t : 360.0 * t;
    const double a = (turn + 45.0 * k) * (3.14159265358979323846 / 180.0);
    const i32 x = (i32)(50.0 * std::sin(a) + (double)(p.k8 - p.x) * t + p.x);
    const i32 y = (i32)(50.0 * std::cos(a) + (double)(p.k9 - p.y) * t + p.y);
    Blt_Blend(GfxSize{light.width, light.height}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, light.slot, GfxPoint{x, y},
              GfxPoint{x, y}, alpha, nullptr, BLEND_ADD);
  }
}

}  // namespace

int Weather_LoadSheets() {
  Weather_FreeSheets();
  int ok = 1;
  for (Sheet& s : g_Sheets) {
    KelFrameRecord record{};
    u32 depth = 0;
    s.loaded = Img_LoadToSurfaceWithRect(s.slot, 1, Arc_SelectImageArchive(s.picture), s.picture, &record, &depth);
    if (!s.loaded || !Gfx_GetSurfaceSize(s.slot, &s.width, &s.height)) {
      s.loaded = false;
      ok = 0;
    }
  }
  for (Sheet& s : g_Sheets) {
    if (!s.maskName) continue;
    u32 w = 0, h = 0;
    if (!Img_LoadMask(Arc_SelectImageArchive(s.maskName), s.maskName, 1, &s.maskRaw, &s.mask, &w, &h)) {
      ok = 0;
      continue;
    }
    // A mask must cover its picture pixel for pixel: the work mask is blended as the
    // picture's own alpha.
    s.work = Img_AllocAligned((size_t)w * h, &s.workRaw);
    if (!s.work || !s.loaded || (i32)w != s.width || (i32)h != s.height) {
      FreeSheetBuffers(s);
      ok = 0;
    }
  }
  return ok;
}

void Weather_FreeSheets() {
  g_TightCells.clear();
  for (Sheet& s : g_Sheets) {
    FreeSheetBuffers(s);
    s.loaded = false;
    s.width = s.height = 0;
  }
}

void Weather_Reset() {
  Fil_Free();
  std::memset(&g_Weather, 0, sizeof g_Weather);
}

void Weather_ClearParticles() {
  std::memset(g_Weather.particles, 0, sizeof g_Weather.particles);
  std::memset(g_Weather.lastSpawn, 0, sizeof g_Weather.lastSpawn);
}

int Weather_IsOn() { return g_Weather.enabled != 0; }

void Weather_SwitchOff() {
  g_Weather.enabled = 0;
  g_Weather.kind = 0;
  Weather_ClearParticles();
}

void Weather_ShiftSpawnTimes(u32 d) {
  // Kinds 9 and 10 keep a running clock there, not the time of a spawn.
  if (!g_Weather.enabled || g_Weather.kind == 9 || g_Weather.kind == 10) return;
  for (u32& t : g_Weather.lastSpawn) t += d;
}

int Weather_UpdateDraw(int steps) {
  WeatherState& w = g_Weather;
  if (!w.enabled || g_SaveScreen.open || g_ConfigScreen.open) return 0;
  const int kind = w.kind;
  if (kind < 1 || kind > WEATHER_KIND_MAX) return 0;
  if (steps < 0) steps = 0;
  const u32 now = Plat_TimeMs();
  Frame f;
  PrepareFrame(&f, now);
  if (kind == 9) {
    Glints(f, steps);
    return 1;
  }
  if (kind == 10) {
    Lights(steps);
    return 1;
  }
  // A redraw (no steps) shows the particles where they are and adds none.
  if (steps > 0) Spawn(kind, now);
  for (int L = WEATHER_LAYERS - 1; L >= 0; --L)
    for (WeatherParticle& p : w.particles[L]) {
      if (!p.alive) continue;
      if (IsPetal(kind))
        StepAndDrawPetal(f, kind, L, p, steps);
      else
        StepAndDraw(f, kind, L, p, steps);
    }
  return 1;
}

void Weather_RepairRecord(WeatherState* w) {
  constexpr i32 kFarAway = 100000;
  w->enabled = w->enabled ? 1 : 0;
  if (w->kind < 0 || w->kind > WEATHER_KIND_MAX) {
    w->enabled = 0;
    w->kind = 0;
  }
  if (w->kind == 0) w->enabled = 0;
  w->level = std::clamp(w->level, 0, LevelCount(w->kind) - 1);
  // 0 is what a new game holds; the spawn takes at least one all the same.
  w->perSpawn = std::clamp(w->perSpawn, 0, WEATHER_PARTICLES);
  FilBitmap& m = w->mask;
  m.rawPlaceholder = m.pixelsPlaceholder = m.screenRawPlaceholder = m.screenPixelsPlaceholder = 0;
  m.name[sizeof m.name - 1] = 0;
  for (int L = 0; L < WEATHER_LAYERS; ++L)
    for (WeatherParticle& p : w->particles[L]) {
      // Positions far off the screen are of no use and could overflow the motion (the
      // lights read theirs whether alive or not).
      for (i32* v : {&p.x, &p.y, &p.k5, &p.k8, &p.k9}) *v = std::clamp(*v, -kFarAway, kFarAway);
      if (!p.alive) continue;  // its other words are not read until it spawns again
      p.alive = 1;
      bool bad = p.phase < 0 || p.phase >= 240 || p.variant < 0 || p.variant >= kRainCells;
      if (IsPetal(w->kind)) bad = bad || p.k0 < 0 || p.k0 >= kPetalTypes || p.k1 < 0 || p.k1 >= kPetalFrames[p.k0];
      if (w->kind == 9) bad = bad || p.k5 < 0 || p.k5 >= 512;
      if (w->kind == 10) p.k0 = p.k0 ? 1 : 0;
      if (bad) p = WeatherParticle{};
    }
}

int Weather_RestoreAfterLoad() {
  char name[sizeof g_FilMask.name];
  std::memcpy(name, g_FilMask.name, sizeof name);
  name[sizeof name - 1] = 0;
  // The record's sizes describe buffers of another run; Fil_Load makes them anew.
  Fil_Free();
  if (!name[0]) return 1;
  char kel[sizeof name + 4];
  std::snprintf(kel, sizeof kel, "%s.kel", name);
  return Fil_Load(Arc_SelectImageArchive(kel), name);
}
