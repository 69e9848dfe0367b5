#include "gfx/transition.h"

#include <algorithm>
#include <climits>

#include "app/settings.h"
#include "gfx/anim_plane.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/effect_layer.h"
#include "gfx/layer_queries.h"
#include "gfx/layers.h"
#include "gfx/overlays.h"
#include "gfx/surface.h"
#include "gfx/transition_effects.h"
#include "gfx/transition_mask.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/vars.h"
#include "text/message_state.h"

TransitionState g_Transition;

const u16 TRANS_STEP_COUNTS[TRANS_TYPE_COUNT] = {
    1,   16,  16,  16,  16,   32,   64,  360, 16,  16,  128, 52,  52,  80,  80,  72,
    640, 720, 720, 1280, 1280, 18,  32,  255, 255, 255, 511, 767, 720, 720, 1280, 1280,
    90,  90,  32,  32,  720,  1280, 360, 360, 360, 360, 511, 255, 511, 767, 255};

namespace {

constexpr GfxSize kScreenSize = {SCREEN_WIDTH, SCREEN_HEIGHT};

void Blend(int src1, int src2, i32 alpha, u32 mode, int dst = SLOT_SCREEN) {
  Blt_Blend(kScreenSize, {0, 0}, dst, src1, src2, {0, 0}, {0, 0}, alpha, nullptr, mode);
}

void MaskBlend(int src1, int src2, u32 mode) {
  Blt_Blend(kScreenSize, {0, 0}, SLOT_SCREEN, src1, src2, {0, 0}, {0, 0}, 0, g_TransAlphaPlane, mode);
}

// The first steps of a transition: skipping turns it into a cut, skipped effects halve it
// (again on every call while the first step has not been reached).
void ApplySkipRules(TransitionState& t) {
  const i32 effectSkip = g_InputLocked ? 0 : g_Settings.EffectSkip;
  const bool skipping = g_ReadSkip || g_SkipMode;
  if (!((effectSkip && t.type != 0) || skipping)) return;
  if (Scr_GetVar(VAR_KEEP_WINDOW) || effectSkip == 2 || skipping) {
    t.type = 0;
    t.duration = 0;
  } else {
    t.duration >>= 1;
  }
  Overlay_SetFrameFadePeriod(t.duration);
}

// The end of a transition: the pages swap. By its end test the new page is shown at once
// and the weather may end with it; by its hold time slot 1 stays as drawn and the frame
// renderer shows the new page in the next frame. The hold stays for the transitions started
// before the next transition command.
void Finish(TransitionState& t, bool byEndTest) {
  t.active = 0;
  Trans_FlipPages();
  if (!byEndTest) return;
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_A);
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
  Gfx_CopyScreenSlot(SLOT_SCREEN, (int)t.shownPage);
  if (Weather_IsOn() && Scr_GetVar(VAR_WEATHER_TRANSITION_OFF) == 2) Weather_SwitchOff();
  Scr_SetVar(VAR_WEATHER_TRANSITION_OFF, 0);
}

// Types that draw nothing and end only through their hold time (127 among them draws: it
// is the masked fade of 27 through the built-in mask).
bool HoldOnly(i32 type) { return (type >= 48 && type <= 141 && type != 127) || type == 143 || type == 146; }

// The rule mask a type draws through, or -1 for types without one.
int MaskSourceOf(i32 type) {
  switch (type) {
    case 23:
    case 24:
    case 27:
    case 34:
    case 35:
    case 42:
    case 44:
    case 45:
      return TRANS_MASK_SCRIPT;
    case 127:
    case 142:
    case 144:
    case 145:
      return TRANS_MASK_BUILT_IN;
    default:
      return -1;
  }
}

bool MakeTemp(int slot) { return Gfx_CreateSurface(slot, SCREEN_WIDTH, SCREEN_HEIGHT) != 0; }

// The push with a trail of the frames before it.
void PushWithTrail(i32 type, u32 p, bool first, int oldPage, int newPage) {
  if (first && MakeTemp(SLOT_TRANS_TEMP_B)) Gfx_CopyScreenSlot(SLOT_TRANS_TEMP_B, oldPage);
  const i32 q = (i32)p;
  if (type == 28)
    Trans_PushVertical(q, newPage, oldPage);
  else if (type == 29)
    Trans_PushVertical(SCREEN_HEIGHT - q, oldPage, newPage);
  else if (type == 30)
    Trans_PushHorizontal(q, newPage, oldPage);
  else
    Trans_PushHorizontal(SCREEN_WIDTH - q, oldPage, newPage);
  if (!first) Blend(SLOT_SCREEN, SLOT_TRANS_TEMP_B, 176, 0);
  Blend(SLOT_SCREEN, oldPage, 255 - (i32)std::min(255u, Trans_GetProgress(255)), 0);
  Gfx_CopyScreenSlot(SLOT_TRANS_TEMP_B, SLOT_SCREEN);
}

// Eight copies of the new page, each a degree nearer upright, over what slot 1 shows.
void RotationBlur(i32 type, u32 p, int newPage) {
  i32 angles[8];
  i32 angle = type == 32 ? (i32)p + 345 : 375 - (i32)p;
  for (i32& a : angles) {
    a = angle;
    angle = type == 32 ? std::min(angle + 1, 360) : std::max(angle - 1, 360);
  }
  Trans_RotateBlendSeries(SLOT_SCREEN, newPage, angles, 8, 1, 17);
}

// Both pages turning the opposite ways while one fades into the other.
void DoubleRotation(i32 type, u32 p, int oldPage, int newPage) {
  const i32 q = (i32)p;
  const bool forward = type == 38 || type == 40, ripple = type == 38 || type == 39;
  const i32 oldAngle = forward ? q : 360 - q, newAngle = forward ? 360 - q : q;
  const i32 a = (i32)(q * 0.70833333);  // 255 / 360
  // The old page turned and the new page turned and mixed over it, in one pass; with the
  // ripple, the mix goes through it band by band instead of through a work surface.
  if (ripple) {
    Trans_RotatedMixRippled(SLOT_SCREEN, oldPage, oldAngle, newPage, newAngle, a, q <= 180 ? q : 360 - q, q);
    return;
  }
  // Without the ripple the turns leave black corners.
  Trans_RotatedMix(SLOT_SCREEN, oldPage, oldAngle, newPage, newAngle, a, 0);
}

// Slot 1 = the slot scrolled up by y rows, the top rows wrapping round below.
void ScrollUpInto(int src, i32 y) {
  if (y == 0) {
    Gfx_CopyScreenSlot(SLOT_SCREEN, src);
    return;
  }
  const GfxRect bottom{0, y, SCREEN_WIDTH, SCREEN_HEIGHT}, top{0, 0, SCREEN_WIDTH, y};
  const GfxRect at0{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, atRest{0, SCREEN_HEIGHT - y, SCREEN_WIDTH, SCREEN_HEIGHT};
  const BltListEntry list[3] = {{SLOT_SCREEN, src, &bottom, &at0, 0},
                                {SLOT_SCREEN, src, &top, &atRest, 0},
                                {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

// One step of the running transition.
void StepRunning(TransitionState& t) {
  const bool first = t.progress == 0;
  if (first) ApplySkipRules(t);
  const u32 elapsed = Plat_TimeMs() - t.startTime;
  if (t.hold && elapsed >= t.hold) {
    Finish(t, false);
    return;
  }
  i32 type = (i32)t.type;
  if (HoldOnly(type)) {
    if (elapsed >= t.hold) Finish(t, false);
    return;
  }
  // Without time to spread over, a transition would never get past its first step.
  if (t.duration == 0) type = 0;
  // A type whose rule mask is missing fades across instead.
  const int maskSource = MaskSourceOf(type);
  const u8* mask = maskSource >= 0 ? Trans_RuleMaskPixels(maskSource) : nullptr;
  if (maskSource >= 0 && !mask) type = 25;

  const int oldPage = (int)t.shownPage, newPage = (int)t.targetPage;
  u32 p = 0;
  // The step at n steps; true when the end test (p >= n, or p > n) is met.
  auto reach = [&](u32 n, bool past) {
    p = Trans_GetProgress((i32)n);
    t.progress = p;
    return past ? p > n : p >= n;
  };
  bool ended = true;
  if (type >= 1 && type <= 20) {
    if (!reach(TRANS_EFFECT_STEPS[type], false)) {
      TRANS_EFFECT_TABLE[type - 1](SLOT_SCREEN, newPage, oldPage, (i32)p);
      ended = false;
    }
  } else {
    switch (type) {
      case 21:
        if (reach(18, true) || !MakeTemp(SLOT_TRANS_TEMP_B)) break;
        Blend(oldPage, newPage, (i32)Trans_GetProgress(255), 0, SLOT_TRANS_TEMP_B);
        // The first frame shows the old page.
        Trans_Mosaic(SLOT_SCREEN, SLOT_TRANS_TEMP_B, oldPage, (i32)p);
        ended = false;
        break;
      case 22:
        if (reach(32, true)) break;
        Trans_ZoomCrossFade(newPage, oldPage, (i32)p);
        ended = false;
        break;
      case 23:
      case 24:
        if (reach(255, true)) break;
        if (type == 23)
          Trans_RuleCut(SLOT_SCREEN, mask, newPage, oldPage, (i32)p, 0);
        else
          Trans_RuleCut(SLOT_SCREEN, mask, newPage, oldPage, 255 - (i32)p, 1);
        ended = false;
        break;
      case 25:
        if (reach(255, true)) break;
        Blend(oldPage, newPage, (i32)p, 0);
        ended = false;
        break;
      case 26:
        if (reach(511, true)) break;
        if (p <= 255)
          Blend(oldPage, newPage, (i32)p, BLEND_ADD);
        else
          Blend(newPage, oldPage, (i32)(512 - p), BLEND_ADD);
        ended = false;
        break;
      case 27:
      case 45:
      case 127:
      case 145:
        if (reach(767, true)) break;
        if (p <= 511) {
          Trans_BuildMaskAlpha(maskSource, type == 27 || type == 127 ? 0 : 1, (i32)p);
          MaskBlend(oldPage, newPage, BLEND_MASK_ALPHA | BLEND_ADD);
        } else {
          Blend(newPage, oldPage, (i32)(767 - p), BLEND_ADD);
        }
        ended = false;
        break;
      case 28:
      case 29:
        if (reach(SCREEN_HEIGHT, false)) break;
        PushWithTrail(type, p, first, oldPage, newPage);
        ended = false;
        break;
      case 30:
      case 31:
        if (reach(SCREEN_WIDTH, false)) break;
        PushWithTrail(type, p, first, oldPage, newPage);
        ended = false;
        break;
      case 32:
      case 33:
        if (reach(15, false)) break;
        RotationBlur(type, p, newPage);
        ended = false;
        break;
      case 34:
      case 35:
        if (reach(32, true)) break;
        if (type == 34)
          Trans_ZoomDoubleBlend(newPage, oldPage, (i32)p, mask, 0);
        else
          Trans_ZoomDoubleBlend(oldPage, newPage, (i32)p, mask, 1);
        ended = false;
        break;
      case 36:
      case 37: {
        const u32 n = type == 36 ? SCREEN_HEIGHT : SCREEN_WIDTH;
        if (reach(n, true) || !MakeTemp(SLOT_TRANS_TEMP_B)) break;
        Blend(oldPage, newPage, (i32)(255.0 / n * p), 0, SLOT_TRANS_TEMP_B);
        const i32 amplitude = p <= n / 2 ? (i32)p : (i32)(n - p);
        Trans_SineRipple(SLOT_SCREEN, SLOT_TRANS_TEMP_B, type == 37, amplitude, (i32)p);
        ended = false;
        break;
      }
      case 38:
      case 39:
      case 40:
      case 41:
        if (reach(360, true)) break;
        DoubleRotation(type, p, oldPage, newPage);
        ended = false;
        break;
      case 42:
      case 44:
      case 142:
      case 144:
        if (reach(511, true)) break;
        Trans_BuildMaskAlpha(maskSource, type == 42 || type == 142 ? 0 : 1, (i32)p);
        MaskBlend(oldPage, newPage, BLEND_MASK_ALPHA);
        ended = false;
        break;
      case 43:
        if (reach(255, true)) break;
        Trans_JitterDissolve((i32)p, newPage, oldPage, SLOT_SCREEN);
        ended = false;
        break;
      case 46:
        if (reach(12960, true) || !MakeTemp(SLOT_TRANS_TEMP_B)) break;
        if (p >= 2161 && p <= 10799) {
          Trans_JitterDissolve((i32)Trans_GetProgress(255) + 1, newPage, oldPage, SLOT_TRANS_TEMP_B);
          ScrollUpInto(SLOT_TRANS_TEMP_B, (i32)(p % SCREEN_HEIGHT));
        } else {
          Trans_JitterDissolve((i32)Trans_GetProgress(255) + 1, newPage, oldPage, SLOT_SCREEN);
        }
        ended = false;
        break;
      default:
        // The cut. The breaking screen (47) cuts too until the effect layer exists;
        // negative types and numbers outside the table end the same way, at once.
        break;
    }
  }
  if (ended) Finish(t, true);
}

}  // namespace

void Trans_FlipPages() {
  g_Transition.shownPage = g_Transition.targetPage;
  g_Transition.targetPage = g_Transition.shownPage == (u32)SLOT_PAGE_A ? SLOT_PAGE_B : SLOT_PAGE_A;
}

void Trans_Start(int type, u32 duration) {
  TransitionState& t = g_Transition;
  t.active = 1;
  t.progress = 0;
  t.type = (u32)type;
  t.duration = duration;
  t.startTime = Plat_TimeMs();
  if (type == 47)
    D3dFx_StartTransition(47, duration, Gfx_SlotSurface((int)t.shownPage), Gfx_SlotSurface((int)t.targetPage),
                          g_ScreenBpp);
  Overlay_ArmFrameFade(duration);
}

void Trans_Step() {
  TransitionState& t = g_Transition;
  if (!t.active) {
    Gfx_CopyScreenSlot(SLOT_SCREEN, (int)t.shownPage);
    if (Weather_IsOn() && Scr_GetVar(VAR_WEATHER_TRANSITION_OFF) == 2) Weather_SwitchOff();
    return;
  }
  StepRunning(t);
  // Eyes and mouths keep moving while the picture changes.
  Anim_StepPlanes(1);
  if (g_LayerAnimated[0]) Scene_RedrawAnimatedLayers(t.active ? SLOT_SCREEN : (int)t.shownPage);
  if (!t.active) {
    g_LayerAnimated[0] = 0;
    Scene_RefreshLayerAnimatedFlags();
  }
}

u32 Trans_GetProgress(i32 count) {
  const TransitionState& t = g_Transition;
  const u32 elapsed = Plat_TimeMs() - t.startTime;
  if (count == 0 || elapsed == 0 || t.duration == 0) return 0;
  const double v = (double)elapsed / (double)t.duration * count;
  const double a = v < 0 ? -v : v;
  if (a >= 2147483648.0) return (u32)(count + 1);
  return (u32)(i32)a;
}

u32 Trans_GetStepCount(i32 type) {
  const i32 index = type > 100 ? type - 100 : type;
  if (index < 0 || index >= TRANS_TYPE_COUNT) return 1;
  return TRANS_STEP_COUNTS[index];
}

void Scr_CopyScreenToShownPage() { Gfx_CopyScreenSlot((int)g_Transition.shownPage, SLOT_SCREEN); }
