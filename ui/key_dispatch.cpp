/*
 * Turns one frame's key and pad snapshots into actions. Ui_OnKeysAndPad wraps them in a
 * UiKeyFrame, deals with Escape, the fit mode and the held skip itself, and leaves the rest to
 * Cascade. Cascade gives the frame to an open screen, or lets the scene's own handlers look at it
 * in turn. Directions depend on the shared g_KeyRepeat records, which are brought up to date only
 * after the handlers have run.
 */
#include "ui/key_dispatch.h"

#include <algorithm>

#include "app/input.h"
#include "app/settings.h"
#include "audio/system_sound.h"
#include "data/tips.h"
#include "gfx/motion.h"
#include "gfx/scene.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/system_save.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "ui/backlog.h"
#include "ui/click_map.h"
#include "ui/click_map_state.h"
#include "ui/config_screen.h"
#include "ui/glossary.h"
#include "ui/key_parts.h"
#include "ui/reading_keys.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "ui/ui_services.h"
#include "ui/yes_no.h"

// ---- the frame's presses ---------------------------------------------------------------

bool UiKeyFrame::KeyPressed(u32 mask) const { return (keys->pressed & mask) != 0; }
// A mask of several bits matches when one of them is set: UI_KEY_CTRL counts as released when
// either Ctrl key goes up, even with the other still held.
bool UiKeyFrame::KeyReleased(u32 mask) const { return (keys->released & mask) != 0; }
bool UiKeyFrame::KeyHeld(u32 mask) const { return (keys->held & mask) != 0; }
bool UiKeyFrame::PadPressed(int bit) const { return (pad->pressed & UiPadBit(bit)) != 0; }
bool UiKeyFrame::PadReleased(int bit) const { return (pad->released & UiPadBit(bit)) != 0; }
bool UiKeyFrame::PadHeld(int bit) const { return (pad->held & UiPadBit(bit)) != 0; }

namespace {

// Repeat records: arrows 0..3, pad directions 8..11, pad bits 8, 9, 12, 13 in 12..15.
bool Fresh(const InputSnapshot* s, int bit, int record) {
  return (s->held & (1u << bit)) && !g_KeyRepeat[record].held;
}
// A direction has the same bit in both snapshots; left is bit 2, with record 2 for the keys and 10
// for the pad.
bool FreshDirection(const UiKeyFrame& f, int bit) { return Fresh(f.keys, bit, bit) || Fresh(f.pad, bit, 8 + bit); }

}  // namespace

bool UiKeyFrame::FreshUp() const { return FreshDirection(*this, 0); }
bool UiKeyFrame::FreshDown() const { return FreshDirection(*this, 1); }
bool UiKeyFrame::FreshLeft() const { return FreshDirection(*this, 2); }
bool UiKeyFrame::FreshRight() const { return FreshDirection(*this, 3); }
bool UiKeyFrame::FreshPad(int bit) const {
  // Other bits have no record; the -1 ends the test before g_KeyRepeat is indexed.
  int record = bit == 8 ? 12 : bit == 9 ? 13 : bit == 12 ? 14 : bit == 13 ? 15 : -1;
  return record >= 0 && Fresh(pad, bit, record);
}
bool UiKeyFrame::Decide() const { return KeyPressed(UI_KEY_RETURN) || PadPressed(4); }
bool UiKeyFrame::Cancel() const { return KeyPressed(UI_KEY_SPACE) || PadPressed(5); }
bool UiKeyFrame::CancelPlus() const { return Cancel() || PadPressed(7); }

using namespace ui_keys;

namespace {

// ---- 11: layer motions and zooms -------------------------------------------------------
bool LayerAnimationsHurriable() {
  const LayerMotionGroup& m = g_LayerMotionGroup;
  const LayerMotionGroup& z = g_LayerZoomGroup;
  // The groups differ: a motion that lets the script continue can still be hurried while no
  // message is shown, a zoom that does so cannot.
  return (m.running && !m.waiting && (!m.scriptMayContinue || !g_MsgShown)) ||
         (z.running && !z.waiting && !z.scriptMayContinue);
}

// ---- 13: view mode ---------------------------------------------------------------------
// Moves [*lo, *hi) by axis / 100, kept inside 0..limit; false when nothing moved (also when
// the background is not larger than the window it scrolls).
bool ScrollAxis(i32 axis, i32* lo, i32* hi, i32 limit) {
  const i32 span = *hi - *lo;
  // The division drops the remainder, so an axis from -99 to 99 moves nothing and 250 moves 2
  // pixels.
  const i32 d = axis / 100;
  if (d == 0 || span <= 0 || limit < span) return false;
  // The check above keeps limit - span from going negative, as clamp requires. With limit 800,
  // span 600 and *lo 195, a step of 10 stops at 200 and *hi becomes 800.
  i32 newLo = std::clamp(*lo + d, 0, limit - span);
  if (newLo == *lo) return false;
  *lo = newLo;
  *hi = newLo + span;
  return true;
}

void ViewModeScroll(const UiKeyFrame& f) {
  GfxRect* r = Scene_LayerSourceRect(0);
  i32 w = 0, h = 0;
  if (!r || !Gfx_GetSurfaceSize(SLOT_PLANE_FIRST, &w, &h)) return;
  bool moved = ScrollAxis(f.pad->axisY, &r->top, &r->bottom, h);
  // The call stands before the || so that a vertical move does not skip the horizontal one.
  moved = ScrollAxis(f.pad->axisX, &r->left, &r->right, w) || moved;
  if (!moved) return;
  // Composing comes before the swap: the target page becomes the shown one, and the other of the
  // two pages is the next target.
  Scene_Compose(0);
  g_Transition.shownPage = g_Transition.targetPage;
  g_Transition.targetPage = g_Transition.shownPage == (u32)SLOT_PAGE_A ? SLOT_PAGE_B : SLOT_PAGE_A;
}

// ---- 15: choices -----------------------------------------------------------------------
void ChoiceKeys(const UiKeyFrame& f) {
  const bool free = !g_SceneReturnPending && !g_MsgHiddenByUser && !f.mouseMode;
  const int n = (int)std::min<u32>(g_ChoiceBlock.count, CHOICE_MAX);
  ChoiceRecord* rec = g_ChoiceBlock.records;
  auto step = [&](bool up) {
    int current = -1;
    // Should several be highlighted, up starts from the last and down from the first: with 1 and 3
    // lit, both look at 2 next.
    for (int i = 0; i < n; ++i)
      if (rec[i].highlighted && (up || current < 0)) current = i;
    int target = -1;
    // Without a highlight, both directions pick the first enabled choice.
    if (current < 0) {
      for (int i = 0; i < n && target < 0; ++i)
        if (rec[i].enabled) target = i;
    } else if (up) {
      for (int i = current - 1; i >= 0 && target < 0; --i)
        if (rec[i].enabled) target = i;
    } else {
      for (int i = current + 1; i < n && target < 0; ++i)
        if (rec[i].enabled) target = i;
    }
    // At either end the highlight stays, silently.
    if (target < 0) return;
    for (int i = 0; i < n; ++i) rec[i].highlighted = i == target;
    g_ChoiceBlock.redraw = 1;
    Sound(UI_SOUND_MOVE);
  };
  if (free && !g_Transition.active) {
    if (f.FreshUp()) step(true);
    if (f.FreshDown()) step(false);
  }
  if (free && g_MessageHistory.count >= 1 && (f.KeyPressed(UI_KEY_F7) || f.PadPressed(15))) {
    Sound(UI_SOUND_DECIDE);
    g_SkipAfterChoice ^= 1;
  }
  // Not tied to free: letting go clears the flag in mouse mode or with the message hidden too.
  if (f.KeyReleased(UI_KEY_CTRL) || f.PadReleased(13)) g_SkipAfterChoice = 0;
}

// The cascade after the keys that act in every state; returns when a mode took the frame.
void Cascade(const UiKeyFrame& f) {
  if (g_YesNo.open) return YesNo_OnKeys(f);
  if (g_LogoScriptRunning) {
    if (f.Decide()) Scr_SkipSubScript();
    return;
  }
  if (g_InputLocked || Ui_TextEntryActive()) return;
  if (g_ShortcutOpen) return Shortcut_OnKeys(f);
  if (g_SaveScreen.open) return SaveUi_OnKeys(f);
  if (g_ConfigScreen.open) return ConfigUi_OnKeys(f);
  if (g_KwPage.open) return Kw_OnPageKeys(f);
  if (g_KwList.open) return Kw_OnListKeys(f);
  if (g_MessageHistory.backlogOpen) return Backlog_OnKeys(f);
  // An effect with negative repeats is not ended here, and the press goes on to the steps below.
  if (g_ScreenEffect.kind != 0 && g_ScreenEffect.repeats >= 0 && f.Decide()) {
    g_Settings.MsgPos = g_MessageWindowPos;
    g_ScreenEffect.kind = 0;
    g_MsgNeedsRedraw = 1;
    return;
  }
  // No return here, so the same press also reaches the transition check and the handlers after it.
  if (LayerAnimationsHurriable() && f.Decide()) Scene_HurryLayerAnimations();
  if (g_Transition.active && !g_SkipMode && !g_ReadSkip && f.Decide()) {
    g_Transition.type = 0;
    return;
  }
  // From here on nothing returns early: view mode, click-map, choices and reading keys can all act
  // on one frame, in this order.
  if (g_ViewMode && !g_Transition.active) ViewModeScroll(f);
  if (g_ClickMap.open) ClickMap_OnKeys(f);
  if (g_ChoiceBlock.active) ChoiceKeys(f);
  Ui_ReadingStateKeys(f);
}

}  // namespace

void Ui_OnKeysAndPad(u32 window, u32 now, const InputSnapshot* keys, const InputSnapshot* pad) {
  const UiKeyFrame f{keys, pad, window, now, (int)g_MouseMode};
  // A frame with Escape pressed skips the cascade even during text entry, and g_SkipHeld keeps its
  // previous value.
  if (f.KeyPressed(UI_KEY_ESC)) {
    if (!Ui_TextEntryActive()) Plat_MinimiseWindow();
  } else {
    if (f.KeyPressed(UI_KEY_F10) || f.PadPressed(14)) {
      if (Gfx_ViewportExists()) Gfx_CycleFitMode();
      if (g_ConfigScreen.open && g_ConfigScreen.page == 0) g_ConfigScreen.redraw = 1;
    }
    g_SkipHeld = f.KeyHeld(UI_KEY_CTRL) || f.PadHeld(13) ? 1 : 0;
    Cascade(f);
  }
  // Must stay last: run earlier, it would mark a direction that has just gone down, and the Fresh
  // tests would miss its first frame.
  Inp_TrackKeyRepeat(keys, pad, now);
}
