#include "gfx/screen_effects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "app/sys.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/effects.h"
#include "gfx/surface.h"
#include "gfx/transition_effects.h"
#include "gfx/weather.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"

ProgressCounter g_ScreenPulseCounter;

namespace {

constexpr i32 W = 1280;
constexpr i32 H = 720;

// The quake's path over its twelve steps.
constexpr i32 QUAKE_X[12] = {-2, -4, -1, 2, 4, 1, 2, 4, 1, -2, -4, -1};
constexpr i32 QUAKE_Y[12] = {-2, -4, -1, 2, 4, 1, -2, -4, -1, 2, 4, 1};

// Kind 8's tint mask: "fog.msk" at the screen's size, loaded when kind 8 first runs.
u8* g_EffectFogMaskRaw = nullptr;
u8* g_EffectFogMask = nullptr;
bool g_EffectFogMaskTried = false;

int Rand(int n) { return Sys_Rand() % n; }

void RebuildText() {
  Msg_RebuildTextImage(1);
  g_MsgNeedsRedraw = 1;
  Face_MarkUndrawn();
}

void MsgPosBack() { g_Settings.MsgPos = g_MessageWindowPos; }

// position += n, back to 0 rather than overflowing (only a damaged save gets there).
void Advance(i32& position, i64 n) {
  const i64 p = (i64)position + n;
  position = p > INT32_MAX || p < 0 ? 0 : (i32)p;
}

void CopySlot(int dst, int src, const GfxRect& dstRect) {
  const GfxRect all{0, 0, W, H};
  const BltListEntry list[] = {{dst, src, &all, &dstRect, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

// Counts one repeat; the effect ends at 0.
void CountRepeat(ScreenEffectState& e) {
  if (e.repeats > 0 && --e.repeats == 0) e.kind = 0;
}

void SlidingDoubleImage(ScreenEffectState& e, int steps) {
  const i64 a = e.a, b = e.b, c = e.c, d = e.d;
  // Without a speed on either axis the picture stands still; each step then counts.
  i64 period = 1;
  if (a) period = std::max(period, c / a);
  if (b) period = std::max(period, d / b);
  // Wide: a position of many cycles times a speed passes 32 bits.
  const i32 ox = a && c ? (i32)(c - ((i64)e.position * a) % c) : 0;
  const i32 oy = b && d ? (i32)(d - ((i64)e.position * b) % d) : 0;
  CopySlot(SLOT_SCREEN, SLOT_SCREEN_FX, GfxRect{-ox, -oy, W - ox, H - oy});
  Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_SCREEN_FX, GfxPoint{ox, oy}, GfxPoint{ox, oy},
            128, nullptr, 0);
  const i64 cycle = e.position / period;
  Advance(e.position, steps);
  if (e.position / period != cycle) CountRepeat(e);
}

// Kinds 2 and 3 without a count: up to a while running, down to 0 (the end) after.
void RampRippleAmplitude(ScreenEffectState& e, int steps) {
  if (e.repeats != 0) {
    if (e.amplitude != e.a) e.amplitude = (i32)std::min<i64>((i64)e.amplitude + 8 * steps, e.a);
  } else {
    e.amplitude -= 8 * steps;
    if (e.amplitude <= 0) {
      e.amplitude = 0;
      e.kind = 0;  // this frame is still drawn
    }
  }
}

void FlashingInversion(ScreenEffectState& e, int steps) {
  if (e.repeats % 2 != 0) {
    GfxRect all{0, 0, W, H};
    Fx_InvertRect(&all, SLOT_SCREEN);
  }
  Advance(e.position, steps);
  if (e.position >= 4) {
    e.position = 0;
    if (e.repeats > 0)
      CountRepeat(e);
    else
      e.repeats = e.repeats == -1 ? -2 : -1;
  }
}

void RowJitter(ScreenEffectState& e, int steps) {
  if (e.repeats == -2) {
    Trans_JitterDissolve(128, SLOT_SCREEN, SLOT_SCREEN, SLOT_SCREEN);
    e.kind = 0;
    return;
  }
  if (e.position >= 0 && e.position < 256 && e.alphaTable[e.position])
    Trans_JitterDissolve((i32)std::min<u32>(e.alphaTable[e.position], 255), SLOT_SCREEN, SLOT_SCREEN, SLOT_SCREEN);
  Advance(e.position, steps);
  if (e.position >= 255) {
    e.position = 0;
    CountRepeat(e);
  }
}

void Quake(ScreenEffectState& e, int steps) {
  Advance(e.position, steps);
  if (e.position >= 12) {
    e.position = 0;
    if (e.repeats > 0 && --e.repeats == 0) {
      e.kind = 0;
      RebuildText();
      return;
    }
  }
  // A shake as wide as the screen would take the source rectangle outside the picture.
  const i32 dx = (i32)std::clamp<i64>(((i64)e.c + 1) * QUAKE_X[e.position], -(W - 1), W - 1);
  const i32 dy = (i32)std::clamp<i64>(((i64)e.d + 1) * QUAKE_Y[e.position], -(H - 1), H - 1);
  const GfxRect src{std::max(dx, 0), std::max(dy, 0), std::min(W + dx, W), std::min(H + dy, H)};
  const GfxRect dst{0, 0, W, H};
  const BltListEntry list[] = {{SLOT_SCREEN, SLOT_SCREEN_FX, &src, &dst, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_StretchBltList(list);
}

void WindowShake(ScreenEffectState& e, int steps) {
  const i32 x = Rand(32) - 16;
  const i32 y = Rand(32) - 16;
  g_Settings.MsgPos = CfgPoint{g_MessageWindowPos.x + x, g_MessageWindowPos.y + y};
  RebuildText();
  Advance(e.position, steps);
  if (e.position >= 8) {
    e.position = 0;
    if (e.repeats > 0 && --e.repeats == 0) {
      e.kind = 0;
      MsgPosBack();
    }
  }
}

const u8* EffectFogMask() {
  if (!g_EffectFogMaskTried) {
    g_EffectFogMaskTried = true;
    // One byte for each pixel of the tint: a mask of another size is not used.
    Img_LoadMaskOfSize(Arc_SelectImageArchive("fog.msk"), "fog.msk", 1, W, H, 0, &g_EffectFogMaskRaw, &g_EffectFogMask);
  }
  return g_EffectFogMask;
}

void TintedRipple(ScreenEffectState& e, int steps) {
  Gfx_CreateSurface(SLOT_SCREEN_FX_B, W, H);
  if (!Gfx_SlotSurface(SLOT_TINT_FILL) && Gfx_CreateSurface(SLOT_TINT_FILL, W, H))
    Gfx_FillSlot(SLOT_TINT_FILL, TINT_FILL_COLOUR);
  const i32 y = (i32)((((i64)(e.amplitude >> 2)) % H + H) % H);
  if (const u8* mask = EffectFogMask()) {
    Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, SLOT_SCREEN_FX, SLOT_SCREEN_FX, SLOT_TINT_FILL, GfxPoint{0, -y},
              GfxPoint{0, -y}, 0, mask, BLEND_MASK_ALPHA | BLEND_ADD);
    if (y != 0)
      Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, SLOT_SCREEN_FX, SLOT_SCREEN_FX, SLOT_TINT_FILL, GfxPoint{0, H - y},
                GfxPoint{0, H - y}, 0, mask, BLEND_MASK_ALPHA | BLEND_ADD);
  }
  if (e.repeats == 0) {
    e.amplitude -= 8 * steps;
    if (e.amplitude <= 0) {
      e.amplitude = 0;
      e.kind = 0;
    }
  } else {
    // The counter keeps growing (it drives the scroll); whole turns of the scroll are
    // taken off far above any ripple cap so that it never overflows.
    i64 amp = (i64)e.amplitude + 8 * steps;
    constexpr i64 kTurn = 4 * H;
    if (amp > (1 << 30)) amp -= kTurn * ((amp - 65536) / kTurn);
    e.amplitude = (i32)amp;
  }
  Trans_SineRipple(SLOT_SCREEN_FX_B, SLOT_SCREEN_FX, 1, std::min(e.amplitude, e.b), e.position);
  Trans_SineRipple(SLOT_SCREEN, SLOT_SCREEN_FX_B, 0, std::min(e.amplitude, e.a), e.position);
  Advance(e.position, 4 * steps);
  if (e.repeats > 0 && (i64)e.position >= (i64)H * e.repeats) e.repeats = 0;
}

void RunKind(ScreenEffectState& e, int steps) {
  switch (e.kind) {
    case 1:
      SlidingDoubleImage(e, steps);
      break;
    case 2:
    case 3: {
      const int kind = e.kind;
      RampRippleAmplitude(e, steps);
      Trans_SineRipple(SLOT_SCREEN, SLOT_SCREEN_FX, kind == 3, e.amplitude, e.position);
      Advance(e.position, 4 * steps);
      const i64 n = kind == 2 ? H : W;
      if (e.repeats > 0 && (i64)e.position >= n * e.repeats) e.repeats = 0;
      break;
    }
    case 4:
      FlashingInversion(e, steps);
      break;
    case 5:
      RowJitter(e, steps);
      break;
    case 6:
      Quake(e, steps);
      break;
    case 7:
      WindowShake(e, steps);
      break;
    case 8:
      TintedRipple(e, steps);
      break;
    default:
      break;
  }
}

void RunPulse(int steps) {
  ScreenPulse& p = g_ScreenPulse;
  Gfx_FillSlot(SLOT_SCREEN_FX, p.colour);
  Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_SCREEN_FX, GfxPoint{0, 0}, GfxPoint{0, 0},
            (i32)(p.currentAlpha & 0xFFFF), nullptr, p.additive ? BLEND_ADD : 0);
  Prog_Advance(&g_ScreenPulseCounter, 15u * (u32)steps);
  const double f = 2.0 * Prog_Fraction(&g_ScreenPulseCounter);
  p.currentAlpha = f <= 1.0 ? (u32)(p.peak * f) : (u32)(p.peak - (f - 1.0) * p.peak);
}

}  // namespace

void Scene_DrawScreenEffect(int steps) {
  ScreenEffectState& e = g_ScreenEffect;
  // The work copy stays while effects run (making a full picture every frame costs more
  // than the copy itself) and goes with the first frame without one.
  if (e.kind == 0 && !g_ScreenPulse.active) {
    if (Gfx_SlotSurface(SLOT_SCREEN_FX)) Gfx_ReleaseSurface(SLOT_SCREEN_FX);
    return;
  }
  if (steps < 0) steps = 0;
  if (!Gfx_SlotSurface(SLOT_SCREEN) || !Gfx_CreateSurface(SLOT_SCREEN_FX, W, H)) return;
  CopySlot(SLOT_SCREEN_FX, SLOT_SCREEN, GfxRect{0, 0, W, H});
  RunKind(e, steps);
  if (g_ScreenPulse.active) RunPulse(steps);
  if (!g_Weather.enabled) RebuildText();
}

int Fx_ScreenEffectRepeating() {
  const ScreenEffectState& e = g_ScreenEffect;
  return e.kind >= 1 && e.kind <= 8 && e.repeats > 0 && e.noWait == 0;
}

int Fx_StartScreenEffect(i32 kind, i32 repeats, i32 a, i32 b, i32 noWait, i32 c, i32 d) {
  // Only the eight kinds exist; another would run (and hold the script) with nothing to end it.
  if (kind < 0 || kind > 8) return 0;
  ScreenEffectState& e = g_ScreenEffect;
  MsgPosBack();
  e.kind = kind;
  e.repeats = repeats;
  e.a = a;
  e.b = b;
  e.noWait = noWait;
  e.c = c;
  e.d = d;
  e.position = 0;
  e.amplitude = 0;
  if (kind == 5) {
    std::memset(e.alphaTable, 0, sizeof e.alphaTable);
    if (e.a > 256) e.a = 256;
    // Only a positive count places jitters: the steps of any other would never reach 256.
    if (e.a > 0) {
      const i32 step = 256 / e.a;
      for (i32 base = 0; base < 256; base += step) {
        const i32 index = std::min(255, Rand(step) + base);
        e.alphaTable[index] = (u32)Rand(255);
      }
    }
  }
  return 1;
}

void Fx_StopScreenEffect() {
  g_ScreenEffect.kind = 0;
  MsgPosBack();
}

void Fx_ArmPulseCounter(u32 periodTenths) {
  ProgressCounter& c = g_ScreenPulseCounter;
  c = {};
  c.loops = -1;
  c.period = periodTenths * 100;
  c.started = 1;
  c.active = c.period != 0;
}

void Fx_StopPulseCounter() {
  ProgressCounter& c = g_ScreenPulseCounter;
  c.active = c.position = c.period = 0;
}

void Fx_FreeScreenEffectResources() {
  Gfx_ReleaseSurface(SLOT_SCREEN_FX);
  Gfx_ReleaseSurface(SLOT_SCREEN_FX_B);
  std::free(g_EffectFogMaskRaw);
  g_EffectFogMaskRaw = g_EffectFogMask = nullptr;
  g_EffectFogMaskTried = false;
}
