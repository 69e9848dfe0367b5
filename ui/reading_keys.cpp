#include "ui/reading_keys.h"

#include <cstdlib>

#include "app/frame_loop.h"
#include "app/input.h"
#include "app/settings.h"
#include "audio/movie.h"
#include "audio/sound_device.h"
#include "audio/system_sound.h"
#include "audio/voice.h"
#include "gfx/effects.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/game_save.h"
#include "script/save_slots.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/config_screen.h"
#include "text/novel_state.h"
#include "ui/key_dispatch.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/backlog.h"
#include "ui/shortcut_bar.h"
#include "ui/yes_no.h"

namespace {

void Sound(int s) { Ui_PlaySystemSound(s); }

bool ChoiceMenu() { return g_ChoiceBlock.active != 0; }
bool VoiceTimedReveal() { return g_MsgVoiceWait != 0; }
bool SavingAllowed() { return !g_SaveForbidden; }
bool SkipKeyPressed(const UiKeyFrame& f) { return f.KeyPressed(UI_KEY_F7) || f.PadPressed(15); }

void SkipOn() {
  g_SkipMode = 1;
  g_GlyphFinishAll = 1;
  Voice_FadeOut(-1);
}

// A screen or question opened this frame owns the input from here on.
bool ScreenOpened() {
  return g_YesNo.open || g_MessageHistory.backlogOpen || g_ShortcutOpen || g_SaveScreen.open || g_ConfigScreen.open;
}

enum Next { NEXT_SKIP_KEYS, NEXT_HIDE, NEXT_DONE };

// Step 2: the function keys, while the message waits for its click or a choice is up.
Next FunctionKeys(const UiKeyFrame& f) {
  if (!g_MsgWaitClick && !ChoiceMenu()) return NEXT_SKIP_KEYS;
  if (g_MsgHiddenByUser) return NEXT_HIDE;
  if (g_SkipMode || g_ReadSkip || g_Transition.active || g_SceneReturnPending || g_ScriptTimer.running)
    return NEXT_SKIP_KEYS;
  const bool voice = VoiceTimedReveal();
  if ((f.KeyPressed(UI_KEY_F1) || f.PadPressed(7)) && !voice) {
    Sound(UI_SOUND_DECIDE);
    ConfigUi_Open(g_ConfigScreen.page + 1, 0);
    return NEXT_DONE;
  }
  if ((f.KeyPressed(UI_KEY_F2) || f.PadPressed(8)) && SavingAllowed() && !voice) {
    Sound(UI_SOUND_DECIDE);
    SaveUi_Open(0, 0);
    return NEXT_DONE;
  }
  if ((f.KeyPressed(UI_KEY_F3) || f.PadPressed(9)) && SavingAllowed() && !voice && g_SaveScreen.anySaveExists) {
    Sound(UI_SOUND_DECIDE);
    SaveUi_Open(1, 0);
    return NEXT_DONE;
  }
  if (f.KeyPressed(UI_KEY_F12) && !voice) {
    Sound(UI_SOUND_DECIDE);
    g_ConfigNoClose = 0;
    Shortcut_Open();
    return NEXT_DONE;
  }
  if ((f.KeyPressed(UI_KEY_PGUP) || f.PadPressed(12)) && !voice) {
    if (g_MessageHistory.count >= 1) Sound(UI_SOUND_DECIDE);
    Backlog_OpenIfAny();
    // The same frame's decide must not advance the text behind the backlog.
    if (ScreenOpened()) return NEXT_DONE;
  }
  if (f.KeyPressed(UI_KEY_F6) || f.PadPressed(6)) {
    g_AutoMode.on ^= 1;
    if (g_MsgRevealDone && !Glyph_ListAnyActive()) {
      Sound(UI_SOUND_DECIDE);
      g_AutoMode.endTime = Plat_TimeMs();
      g_AutoMode.armed = 1;
    }
  }
  if ((f.KeyPressed(UI_KEY_F8) || f.PadPressed(11)) && SavingAllowed() && !voice && !g_ScriptTimer.running)
    Ui_QuickSave();
  if ((f.KeyPressed(UI_KEY_F9) || f.PadPressed(10)) && g_Settings.DisableQuick == 0 && SavingAllowed() && !voice) {
    if (Ui_AskQuickLoad(0)) return NEXT_DONE;
  }
  return NEXT_SKIP_KEYS;
}

// Steps 3 to 5: skip keys, the release that ends skipping, the voice fade of a Ctrl press.
void SkipKeys(const UiKeyFrame& f) {
  const bool skipWasOn = g_SkipMode != 0;
  const bool ctrlHeld = f.KeyHeld(UI_KEY_CTRL) || f.PadHeld(13);
  if (!g_SkipMode && ctrlHeld && !ChoiceMenu() && g_MsgShown) SkipOn();
  if (!g_SkipMode && (g_MsgAlreadyRead || g_Settings.SkipType == 0) && SkipKeyPressed(f) && !ChoiceMenu() &&
      g_MsgShown) {
    Sound(UI_SOUND_DECIDE);
    SkipOn();
  }
  // Only a skip that was on as the frame began is turned off, so one F7 press never turns
  // skipping on and off again in the same frame.
  if (skipWasOn && SkipKeyPressed(f)) {
    Sound(UI_SOUND_DECIDE);
    g_SkipMode = 0;
    g_SkipCancelled = 1;
  }
  if (g_WindowActive && (f.KeyReleased(UI_KEY_CTRL) || f.PadReleased(13))) {
    g_SkipMode = 0;
    g_SkipCancelled = 1;
  }
  if (f.KeyPressed(UI_KEY_CTRL) || f.PadPressed(13)) Voice_FadeOut(-1);
}

void ExecuteHighlightedChoice(u32 window) {
  if (!ChoiceMenu() || g_MsgHiddenByUser || g_ChoiceFade.active) return;
  const int n = g_ChoiceBlock.count < (u32)CHOICE_MAX ? (int)g_ChoiceBlock.count : CHOICE_MAX;
  for (int i = 0; i < n; ++i) {
    if (!g_ChoiceBlock.records[i].highlighted) continue;
    Backlog_Record(2, i, 0, 0, nullptr);
    Sound(UI_SOUND_DECIDE);
    if (Choice_ExecuteAction(i, window)) {
      g_ChoiceBlock.active = 0;
      g_MsgShown = 0;
    }
    return;
  }
}

// Step 8: the decide key.
void DecideKey(const UiKeyFrame& f) {
  if (g_SkipMode || g_ReadSkip) {
    g_SkipMode = 0;
    g_SkipCancelled = 1;
    ExecuteHighlightedChoice(f.window);
  } else if (g_MsgShown && !g_MsgHiddenByUser && !ChoiceMenu()) {
    if (Ui_AdvanceText(0, 0)) ExecuteHighlightedChoice(f.window);
  } else {
    ExecuteHighlightedChoice(f.window);
  }
  Ui_EndDecideWaits();
}

}  // namespace

int Ui_AdvanceText(int finishInWindowMode2, int endClearsFinishReveal) {
  if (!g_MsgRevealDone) {
    if (!VoiceTimedReveal() && (g_MsgWindowMode != 2 || finishInWindowMode2)) g_MsgFinishReveal = 1;
    return 0;
  }
  if (Glyph_ListAnyActive()) {
    g_GlyphFinishAll = 1;
    return 0;
  }
  if (!g_MsgFadeOutRequest) {
    if (g_NovelMode) Novel_CountPageOnSkip();
    g_MsgShown = 0;
    g_MsgWaitClick = 0;
    if (endClearsFinishReveal) g_MsgFinishReveal = 0;
  } else if (g_MsgInnerWait) {
    g_MsgWaitClick = 0;
  }
  if (g_Settings.VoiceSkip == 0) Voice_FadeOut(-1);
  return 1;
}

void Ui_StopWaitedEffects() {
  if (!Se_IsWaitBusy()) return;
  for (int c = 0; c < SND_SE_CHANNELS; ++c) {
    SeChannelRecord& ch = g_SeChannels[c];
    if (!ch.waitEnd && !ch.waitFade) continue;
    Se_Stop(c);
    ch.waitEnd = ch.waitFade = 0;
  }
}

void Ui_SkipMovie() {
  Movie_UpdateFrame(Gfx_SlotSurface((int)g_Transition.shownPage), GfxRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT},
                    Scr_GetVar(VAR_MOVIE_NO_LOOP));
  Gfx_ReleaseSurface(SLOT_MOVIE);
  Movie_Stop();
  g_MovieState = 0;
  g_MovieMode = 0;
}

void Ui_EndDecideWaits() {
  // Waited-for script effects and the script's automatic wait end with every decide.
  Ui_StopWaitedEffects();
  if (g_AutoWait.active) {
    if (g_Settings.VoiceSkip == 0) Voice_FadeOut(-1);
    g_AutoWait.active = 0;
  }
}

int Ui_QuickSave() {
  const int written = Save_QuickSave();
  if (written) Sound(UI_SOUND_QUICK_SAVE);
  return written ? 1 : 0;
}

int Ui_AskQuickLoad(i32 initialCursor) {
  const int slot = Save_NewestQuickSlot();
  if (slot < QUICK_SAVE_FIRST_SLOT || slot > QUICK_SAVE_LAST_SLOT) return 0;
  Sound(UI_SOUND_DECIDE);
  g_PendingLoadSlot = slot;
  if (!Ui_AskQuestion(&g_PendingLoad, initialCursor, 5)) return 0;
  Ui_PauseGameClock();
  g_BackdropFrozen = 0;
  Ui_FreezeScreen();
  Trans_Start(25, 200);
  return 1;
}

void Ui_ReadingStateKeys(const UiKeyFrame& f) {
  if (g_MsgWindowAnimating) return;
  Next next = FunctionKeys(f);
  if (next == NEXT_DONE) return;
  if (next == NEXT_SKIP_KEYS && !g_MsgHiddenByUser && !g_MessageHistory.backlogOpen) SkipKeys(f);

  if (!g_SkipMode && !g_ReadSkip && (g_MsgShown || ChoiceMenu()) && !VoiceTimedReveal() &&
      (f.KeyPressed(UI_KEY_SPACE | UI_KEY_F4) || f.PadPressed(5))) {
    Sound(UI_SOUND_CANCEL);
    g_MsgHiddenByUser ^= 1;
  }

  if (g_MovieState == 2 && g_MovieMode != 0 &&
      (f.KeyPressed(UI_KEY_RETURN | UI_KEY_CTRL) || f.PadPressed(4) || f.PadPressed(13))) {
    Ui_SkipMovie();
  }

  if (f.Decide()) DecideKey(f);
}
