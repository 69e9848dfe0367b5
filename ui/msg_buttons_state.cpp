/*
 * Chooses one of four pictures for each message-window button and blends it onto the screen.
 * Hilite_UpdateMsgButtons derives a state from the pointer and the game flags and passes it to
 * Hilite_SetState, which arms the fades on a change and then draws. Hilite_AdvanceMsgButtons has
 * to be called for those fades to progress. Hilite_RefreshMsgButtonStates sets the states without
 * drawing, so its result shows at the next update.
 */
#include "ui/msg_buttons_state.h"

#include <cmath>

#include "app/settings.h"
#include "audio/sound_device.h"
#include "audio/system_sound.h"
#include "audio/voice.h"
#include "gfx/blit.h"
#include "gfx/mask_ops.h"
#include "script/machine.h"
#include "script/timers.h"
#include "script/vars.h"
#include "script_vars.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/mouse_dispatch.h"
#include "ui/save_screen.h"

u32 g_QuickSaveLit;

namespace {

// The sound slot polled to learn whether the quick-save sound is still playing.
constexpr int kQuickSaveSoundSlot = 7;

void ArmTween(ProgressCounter* t, u32 period) { *t = ProgressCounter{0, 1, 0, period, 1, 0, 0}; }

// The zero period matters too: Hilite_EntryLevel then returns the base level without asking for a
// fraction.
void StopTween(ProgressCounter* t) {
  t->active = 0;
  t->position = 0;
  t->period = 0;
}

bool Running(const HiliteStateEntry& e) { return e.tween.active != 0; }

// Blends the entry's picture onto the screen at the window, through its mask scaled to
// level (256: the mask as it is).
void DrawEntry(const HiliteStateEntry& e, i32 wx, i32 wy, int level) {
  if (e.image < 0 || !e.mask) return;
  const i32 w = e.right - e.left, ht = e.bottom - e.top;
  if (w <= 0 || ht <= 0) return;
  MaskSaveRecord rec{};
  // The mask itself is scaled in place and its old content kept in rec. Without the restore after
  // the blend, the picture would grow fainter with every frame drawn.
  if (level < 256) Blt_SaveAndScaleMask(GfxRect{0, 0, w, ht}, &rec, level, e.mask, (u32)w);
  const GfxPoint at{wx + e.left, wy + e.top};
  Blt_Blend(GfxSize{w, ht}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, e.image, at, at, 0, e.mask, BLEND_MASK_ALPHA,
            (size_t)w * ht);
  if (level < 256) Blt_RestoreMask(&rec);
}

bool Skipping() { return g_SkipMode || g_ReadSkip; }
// While input is locked the fades run even if the setting skips effects.
bool EffectsSkipped() { return g_Settings.EffectSkip && !g_InputLocked; }

// The skip, voice and auto buttons follow the same rule in both passes.
int SkipState(int h) {
  // Lit is tested last and wins: with SkipType set, an unread message disables the button, yet a
  // running skip still shows it lit.
  int s = h;
  if (g_Settings.SkipType && !g_MsgAlreadyRead) s = 0;
  if (Skipping() || (g_ChoiceBlock.active && g_SkipAfterChoice)) s = HILITE_STATE_LIT;
  return s;
}
int VoiceState(int h) { return Voice_IsLatestEnabled() && !Skipping() ? h : 0; }
int AutoState(int h) { return g_AutoMode.on ? HILITE_STATE_LIT : h; }

}  // namespace

int Hilite_EntryLevel(const HiliteStateEntry& e) {
  // A fade reversed before it had moved gets period 0, and its base already holds the right level.
  // Otherwise, halfway through a range of 255, trunc(127.5) = 127 gives 127 when fading in from 0
  // and 128 when fading out from 255.
  if (e.tween.period == 0) return e.base;
  const int moved = (int)std::trunc(Prog_Fraction(&e.tween) * e.range);
  return e.fadingIn ? e.base + moved : e.base - moved;
}

void Hilite_SetState(HiliteButton* b, int s, int skipping, int effectsSkipped) {
  if (!b || s < 0 || s > 3) return;
  if (s != b->state) {
    // With either flag set only the state changes; fades already running are left to go on.
    if (!skipping && !effectsSkipped) {
      for (int k = 0; k < 4; ++k) {
        HiliteStateEntry& e = b->entries[k];
        if (Running(e)) {
          // The level and the travelled time both depend on the old base and range, so they are
          // read before those are overwritten. A picture halfway through fading out stands at 128;
          // when chosen again it rises by the remaining 127 in 75 ms instead of jumping.
          const int cur = Hilite_EntryLevel(e);
          // The time this entry has travelled, scaled to its range.
          const u32 t = (u32)std::trunc(Prog_Fraction(&e.tween) * (e.range / 255.0) * HILITE_FADE_MS);
          e.base = (u8)cur;
          if (k == s) {
            e.range = (u8)(255 - cur);
            e.fadingIn = 1;
            ArmTween(&e.tween, t);
          } else {
            e.range = (u8)cur;
            e.fadingIn = 0;
            ArmTween(&e.tween, HILITE_FADE_MS);
          }
        } else if (k == s) {
          e.base = 0;
          e.range = 255;
          e.fadingIn = 1;
          ArmTween(&e.tween, HILITE_FADE_MS);
        } else if (k == b->state) {
          // b->state must still name the old picture here, which is why it is assigned only after
          // the loop.
          e.base = 255;
          e.range = 255;
          e.fadingIn = 0;
          ArmTween(&e.tween, HILITE_FADE_MS);
        }
      }
    }
    b->state = s;
  }
  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  // The window always lies inside the screen.
  if (wx > SCREEN_WIDTH - MSG_WINDOW_WIDTH) wx = SCREEN_WIDTH - MSG_WINDOW_WIDTH;
  if (wy > SCREEN_HEIGHT - MSG_WINDOW_HEIGHT) wy = SCREEN_HEIGHT - MSG_WINDOW_HEIGHT;
  for (int k = 0; k < 4; ++k) {
    const HiliteStateEntry& e = b->entries[k];
    // Several pictures can be drawn at once during a fade. A resting picture is drawn only if it
    // is the current one, so a finished fade-out disappears.
    if (Running(e))
      DrawEntry(e, wx, wy, Hilite_EntryLevel(e));
    else if (k == b->state)
      DrawEntry(e, wx, wy, 256);
  }
}

void Hilite_UpdateMsgButtons() {
  const int skipping = Skipping() ? 1 : 0, effectsSkipped = EffectsSkipped() ? 1 : 0;
  const bool timerWait = g_ScriptTimer.waiting != 0;
  for (int k = 0; k < MSG_BUTTON_COUNT; ++k) {
    HiliteButton* b = g_MsgButtons[k];
    if (!b) continue;
    const int h = g_HoveredMsgButton == k + 1 ? HILITE_STATE_HOVERED : HILITE_STATE_NORMAL;
    int s = h;
    bool lit = false;
    switch (k) {
      case 0:
        if (g_SaveForbidden || !g_SaveScreen.quickSaveExists) s = 0;
        break;
      case 1:
        // Later tests win: a timer wait removes the hover, a save ban disables the button, and the
        // quick-save light overrides both.
        if (timerWait) s = HILITE_STATE_NORMAL;
        if (g_SaveForbidden) s = 0;
        if (g_QuickSaveLit) {
          SoundDevice* d = Snd_Device();
          if (d && Snd_IsSlotPlaying(d, kQuickSaveSoundSlot)) {
            s = HILITE_STATE_LIT;
            lit = true;
          } else {
            // The light goes out once the sound has ended, or at once where there is no sound
            // device.
            g_QuickSaveLit = 0;
          }
        }
        break;
      case 2:
        if (g_SaveForbidden || !g_SaveScreen.anySaveExists) s = 0;
        break;
      case 3:
        if (g_SaveForbidden) s = 0;
        break;
      case 4:
        if (g_MessageHistory.count < 1 || timerWait) s = 0;
        break;
      case 5:
        s = SkipState(h);
        break;
      case 6:
        s = VoiceState(h);
        break;
      case 7:
        s = AutoState(h);
        break;
      default:
        if (timerWait) s = 0;
        break;
    }
    // b->state is still that of the last frame, so the sound comes once, on entering the button.
    // It has to precede Hilite_SetState.
    if (s == HILITE_STATE_HOVERED && b->state != HILITE_STATE_HOVERED && !lit) Ui_PlaySystemSound(UI_SOUND_MOVE);
    Hilite_SetState(b, s, skipping, effectsSkipped);
  }
}

void Hilite_RefreshMsgButtonStates() {
  const bool readSwitch = Scr_GetVar(VAR_READ_SWITCH) != 0;
  for (int k = 0; k < MSG_BUTTON_COUNT; ++k) {
    HiliteButton* b = g_MsgButtons[k];
    if (!b) continue;
    int s = HILITE_STATE_NORMAL;
    switch (k) {
      case 0:
        if (readSwitch || !g_SaveScreen.quickSaveExists) s = 0;
        break;
      case 1:
      case 3:
        if (readSwitch || g_SaveForbidden) s = 0;
        break;
      case 2:
        if (readSwitch || !g_SaveScreen.anySaveExists) s = 0;
        break;
      case 5:
        s = SkipState(HILITE_STATE_NORMAL);
        break;
      case 6:
        s = VoiceState(HILITE_STATE_NORMAL);
        break;
      case 7:
        s = AutoState(HILITE_STATE_NORMAL);
        break;
      default:
        break;
    }
    b->state = s;
    for (HiliteStateEntry& e : b->entries) {
      // A fade left running would go on being drawn beside the new state.
      StopTween(&e.tween);
      e.base = 0;
      e.range = 255;
    }
  }
}

void Hilite_AdvanceMsgButtons(int steps) {
  // Negative steps count as 0, since the cast would turn them into a huge time. Ten steps give 150
  // ms, one full fade.
  const u32 ms = (u32)(steps > 0 ? steps : 0) * 15;
  for (HiliteButton* b : g_MsgButtons) {
    if (!b) continue;
    for (HiliteStateEntry& e : b->entries) Prog_Advance(&e.tween, ms);
  }
}
