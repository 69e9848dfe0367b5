/*
 * Gathers armed layer animations into the motion and zoom groups and starts them against one
 * shared start time. The group records are filled first, then shortened if the player is hurrying,
 * and last the background's fade source is drawn into SLOT_LAYER_FADE. A message's start picks its
 * groups from the layers' active flags and then takes the same path.
 */
#include "app/settings.h"
#include "gfx/blit.h"
#include "gfx/layers.h"
#include "gfx/motion.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "text/message_state.h"

namespace {

constexpr u32 kBlack = 0;
constexpr u32 kWhite = 0x00FFFFFF;

// Skip mode or read-skip runs, or effects are skipped while the input is free.
bool Hurrying() { return g_SkipMode || g_ReadSkip || (g_Settings.EffectSkip && !g_InputLocked); }

// The picture a background fade starts from: the shown page for a fade-in, else a colour.
void PrepareBackgroundFade(int groups) {
  const LayerRecord& bg = g_Layers[0];
  const bool motion = groups & MOTION_GROUP_BIT, zoom = groups & ZOOM_GROUP_BIT;
  const bool fadeIn = (motion && bg.fadeKind > 0) || (zoom && bg.zoomFadeKind > 0);
  if (fadeIn) {
    const GfxRect all{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    const BltListEntry list[2] = {{SLOT_LAYER_FADE, (i32)g_Transition.shownPage, &all, &all, 0},
                                  {BLT_LIST_END, 0, nullptr, nullptr, 0}};
    Gfx_BltFastList(list);
    return;
  }
  u32 colour;
  // With both groups, one -1 is enough for black: fadeKind 0 with zoomFadeKind -1 gives black,
  // with -2 white. Alone, the defaults differ: kind 0 gives black for motion but white for zoom.
  if (motion && zoom)
    colour = (bg.fadeKind == -1 || bg.zoomFadeKind == -1) ? kBlack : kWhite;
  else if (motion)
    colour = bg.fadeKind == -2 ? kWhite : kBlack;
  else
    colour = bg.zoomFadeKind == -1 ? kBlack : kWhite;
  Gfx_FillSlot(SLOT_LAYER_FADE, colour);
}

}  // namespace

void Scene_StartLayerGroups(int groups, int scriptMayContinue, i32 easing, i32 hurryMode, u32 delay, u32 now) {
  for (int bit : {MOTION_GROUP_BIT, ZOOM_GROUP_BIT}) {
    if (!(groups & bit)) continue;
    LayerMotionGroup& g = bit == MOTION_GROUP_BIT ? g_LayerMotionGroup : g_LayerZoomGroup;
    g.delay = delay;
    g.running = 1;
    g.startTime = now;
    g.waiting = delay != 0;
    g.scriptMayContinue = scriptMayContinue != 0;
    g.easing = (u32)easing;
  }
  if (Hurrying()) Scene_HurryLayerMotions(groups, hurryMode);
  PrepareBackgroundFade(groups);
  for (LayerRecord& r : g_Layers) r.changed = 0;
}

void Anim_StartPreparedMotions() {
  int groups = 0;
  for (const LayerRecord& r : g_Layers) {
    if (r.motionActive) groups |= MOTION_GROUP_BIT;
    if (r.zoomAnimActive) groups |= ZOOM_GROUP_BIT;
  }
  // Hurry mode 0 cuts times to a third while skipping, so 300 ms becomes 100. With nothing armed,
  // SLOT_LAYER_FADE keeps its picture.
  if (groups) Scene_StartLayerGroups(groups, 1, 0, 0, 0, Plat_TimeMs());
}
