#include "gfx/transition.h"

#include <climits>

#include "app/settings.h"
#include "gfx/anim_plane.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/layer_queries.h"
#include "gfx/layers.h"
#include "gfx/overlays.h"
#include "gfx/surface.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "ui/ui_standins.h"

TransitionState g_Transition;

const u16 TRANS_STEP_COUNTS[TRANS_TYPE_COUNT] = {
    1,   16,  16,  16,  16,   32,   64,  360, 16,  16,  128, 52,  52,  80,  80,  72,
    640, 720, 720, 1280, 1280, 18,  32,  255, 255, 255, 511, 767, 720, 720, 1280, 1280,
    90,  90,  32,  32,  720,  1280, 360, 360, 360, 360, 511, 255, 511, 767, 255};

namespace {

constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr GfxSize kScreenSize = {SCREEN_WIDTH, SCREEN_HEIGHT};

void CopyWhole(int dst, int src) {
  BltListEntry list[2] = {{dst, src, &kScreenRect, &kScreenRect, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

void Blend(int src1, int src2, i32 alpha, u32 mode) {
  Blt_Blend(kScreenSize, {0, 0}, SLOT_SCREEN, src1, src2, {0, 0}, {0, 0}, alpha, nullptr, mode);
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
// and the weather may end with it; by its hold time slot 1 stays as drawn.
void Finish(TransitionState& t, bool byEndTest) {
  t.active = 0;
  // A hold belongs to the transition it came with, not to the next one started without.
  t.hold = 0;
  Trans_FlipPages();
  if (!byEndTest) return;
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_A);
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
  CopyWhole(SLOT_SCREEN, (int)t.shownPage);
  if (Weather_IsOn() && Scr_GetVar(VAR_WEATHER_TRANSITION_OFF) == 2) Weather_SwitchOff();
  Scr_SetVar(VAR_WEATHER_TRANSITION_OFF, 0);
}

// Types that draw nothing and end only through their hold time.
bool HoldOnly(i32 type) { return (type >= 48 && type <= 141) || type == 143 || type == 146; }

// One step of the running transition.
void StepRunning(TransitionState& t) {
  if (t.progress == 0) ApplySkipRules(t);
  const u32 elapsed = Plat_TimeMs() - t.startTime;
  if (t.hold && elapsed >= t.hold) {
    Finish(t, false);
    return;
  }
  const i32 type = (i32)t.type;
  const int oldPage = (int)t.shownPage, newPage = (int)t.targetPage;
  if (HoldOnly(type)) {
    if (elapsed >= t.hold) Finish(t, false);
    return;
  }
  switch (type) {
    case 25: {
      const u32 p = Trans_GetProgress(255);
      t.progress = p;
      if (p > 255) break;
      Blend(oldPage, newPage, (i32)p, 0);
      return;
    }
    case 26: {
      const u32 p = Trans_GetProgress(511);
      t.progress = p;
      if (p > 511) break;
      if (p <= 255) Blend(oldPage, newPage, (i32)p, BLEND_ADD);
      else Blend(newPage, oldPage, (i32)(512 - p), BLEND_ADD);
      return;
    }
    default:
      // The cut; types whose drawing is not built yet, negative types and numbers outside
      // the table end the same way, at once.
      break;
  }
  Finish(t, true);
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
    CopyWhole(SLOT_SCREEN, (int)t.shownPage);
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

void Scr_CopyScreenToShownPage() { CopyWhole((int)g_Transition.shownPage, SLOT_SCREEN); }
