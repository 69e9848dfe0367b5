// The config screen's controls: the option groups, the sliders by key and by mouse with
// their geometry, the voice switches with their samples, the buttons, and the restore of
// the defaults.
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "audio/speaker_mixer.h"
#include "audio/voice.h"
#include "gfx/viewport.h"
#include "script/machine.h"
#include "text/glyph_cache.h"
#include "text/message_state.h"
#include "ui/config_parts.h"
#include "ui/key_parts.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "ui/ui_services.h"
#include "ui/yes_no.h"

using namespace ui_keys;

namespace {

constexpr i32 kKnobWidth = 24, kKnobHeight = 21;

// Null when the loaded screen has too few frame records; the origins below then fall back to 0.
const KelFrameRecord* Knob(int record) {
  const ConfigScreenBuffers& b = g_ConfigBuffers;
  return record < b.frameCount ? &b.frames[record] : nullptr;
}
// The lower edge is outside: a row at 100 covers y 100 to 120.
bool OnRow(i32 y, i32 rowY) { return y >= rowY && y < rowY + kKnobHeight; }
bool OnKnob(i32 x, i32 y, i32 knobX, i32 rowY) { return OnRow(y, rowY) && x >= knobX && x < knobX + kKnobWidth; }
// The page in the state counts from 0, so the PAGE2 knob is the origin of the sliders on page 1,
// and the PAGE3 knob that of the sliders on page 2.
i32 X1() { return Knob(CONFIG_KNOB_PAGE2) ? (i32)Knob(CONFIG_KNOB_PAGE2)->x : 0; }
i32 Y1() { return Knob(CONFIG_KNOB_PAGE2) ? (i32)Knob(CONFIG_KNOB_PAGE2)->y : 0; }
i32 X0() { return Knob(CONFIG_KNOB_PAGE3) ? (i32)Knob(CONFIG_KNOB_PAGE3)->x : 0; }
i32 Y0() { return Knob(CONFIG_KNOB_PAGE3) ? (i32)Knob(CONFIG_KNOB_PAGE3)->y : 0; }
// The left end of a page-3 volume slider: the voice slider sits 467 pixels right.
i32 VolumeBase(int control) { return X0() + (control == 2 ? 467 : 0); }

// A value from 10 steps over 156 pixels, cut toward zero, never below zero.
i32 Steps(i32 offset) {
  // Multiplied before the division to keep the fraction: 78 pixels give 780 / 156 = 5 steps, 15
  // pixels give 0.
  const i32 v = 10 * offset / 156;
  return v < 0 ? 0 : v;
}

// The knob hit tests go through here, so asking whether a knob was hit also starts the drag. A
// miss leaves the flag as it was.
bool StartDrag(bool hit) {
  if (hit) g_ConfigScreen.dragging = 1;
  return hit;
}

// ---- sound that must start again --------------------------------------------------------

void RestartBgm() {
  const BgmState& m = g_BgmState;
  if (g_Settings.Mute[19] || !m.playing) return;
  const i32 v = g_Settings.Volume[19];
  // The balance splits the volume between two streams in tenths: volume 1000 with balance 7 gives
  // 700 to stream 0 and 300 to stream 1.
  const i32 b = (i32)m.balance;
  Bgm_Play(0, m.name, (i32)(v * b * 0.1), 0, 0, (i32)m.loopCount, 0);
  Bgm_Play(1, m.name, (i32)(v * (10 - b) * 0.1), 0, 0, (i32)m.loopCount, 0);
}

void RestartEffects() {
  for (int c = 0; c < SND_SE_CHANNELS; ++c) {
    SeChannelRecord& ch = g_SeChannels[c];
    if (!ch.active) continue;
    // Only effects that loop or that are flagged waitEnd start again; other active ones are not
    // replayed. The waitFade flag is cleared on every active channel, even while effects are
    // muted.
    if (!g_Settings.Mute[20] && (ch.endless || ch.waitEnd))
      Snd_PlaySeOrVoice(c, ch.name, 0, (i32)(g_Settings.Volume[20] * ch.volume * 0.1), ch.endless ? -1 : 0, 0, 0, 0,
                        g_Settings.DisablePan ? 0 : ch.pan, (u32)ch.reverb);
    ch.waitFade = 0;
  }
}

// The sound system made again with the background play now in force.
void RecreateSoundSystem(u32 window) { Snd_StartUp(window, !g_InputLocked && g_Settings.DeactivePlay != 0); }

void ApplyBgmVolume() {
  const i32 v = g_Settings.Volume[19];
  // Held to 10 so that the second stream's share, 10 - b, cannot go negative.
  const i32 b = (i32)(g_BgmState.balance > 10 ? 10 : g_BgmState.balance);
  Bgm_SetVolume(0, (i32)(v * b * 0.1), 0);
  Bgm_SetVolume(1, (i32)(v * (10 - b) * 0.1), 0);
}

// Each channel's own volume is scaled by the setting: channel volume 8 at setting 500 gives 400.
// Without a device the loop does not run, and channels without a stream are passed over.
void ApplySeVolume() {
  SoundDevice* d = Snd_Device();
  for (int c = 0; c < SND_SE_CHANNELS && d; ++c)
    if (SoundStream* s = Snd_SlotStream(d, c))
      SndStream_SetVolumeRamp(s, g_SeChannels[c].volume * g_Settings.Volume[20] / 10, 0);
}

// A volume control takes v (0..1000): its mute goes first, then the streams follow.
void SetVolume(int control, i32 v) {
  const int index = ConfigUi_VolumeIndex(control);
  if (index < 0) return;
  // Index 0 is the voice volume, which Voice_SetAllVolumes takes over entirely; the other indexes
  // are written here.
  if (index == 0) {
    Voice_SetAllVolumes(v);
  } else {
    g_Settings.Volume[index] = v;
    // The new volume is stored and the mute cleared before the restart, because RestartBgm and
    // RestartEffects read both and start nothing while muted.
    if (g_Settings.Mute[index]) {
      g_Settings.Mute[index] = 0;
      if (index == 19) RestartBgm();
      if (index == 20) RestartEffects();
    }
    if (index == 19) ApplyBgmVolume();
    if (index == 20) ApplySeVolume();
  }
  g_ConfigScreen.redraw = 1;
}

void SetMaster(int percent) {
  u32 muted = 0;
  // The mute is lifted only when it could be read and is on; the volume is set either way.
  if (Mixer_GetMute(&muted) && muted) Mixer_Unmute();
  Mixer_SetVolumePercent(percent);
  g_ConfigScreen.redraw = 1;
}

// ---- option groups -----------------------------------------------------------------------

void ApplyOption(const ConfigOptionGroup& g, i32 v, u32 window) {
  GameSettings& s = g_Settings;
  // Page and first control id make one key: the group on page 2 that starts at control 4 is case
  // 204, and page 0 groups use their bare id.
  switch (g.page * 100 + g.first) {
    case 1:
      // The call toggles, so it is made only when the wanted mode differs from the present one;
      // comparing both with 0 keeps other non-zero values from counting as a difference.
      if ((g_FullScreenMode != 0) != (v != 0)) Disp_ToggleScreenMode(window);
      g_UiRecompose = 1;
      break;
    case 3:
      if (g_Viewport) {
        g_Viewport->fitMode = (u32)v;
        Gfx_UpdateViewport(g_Viewport);
      }
      break;
    case 7:
      s.EffectSkip = v;
      break;
    case 10:
      s.Dialog = v;
      break;
    case 12:
      s.DisableCursor = v;
      break;
    case 14:
      // The order matters: RecreateSoundSystem reads the new setting, and music and effects can
      // start again only after the sound system has been remade.
      s.DeactivePlay = v;
      RecreateSoundSystem(window);
      RestartBgm();
      RestartEffects();
      break;
    case 16:
      s.CursorHide = v;
      break;
    case 19:
      s.RButtonMode = v;
      break;
    case 101:
      s.MsgSpeed = v;
      break;
    case 107:
      s.SkipType = v;
      if (v == 1) g_SkipAfterChoice = 0;
      break;
    case 110:
      s.SelSkip = v;
      break;
    case 112:
      s.SelAuto = v;
      break;
    case 204:
      s.VoiceSkip = v;
      break;
    case 207:
      // Stored first, so that the voices' pan is reapplied under the new setting.
      s.DisablePan = v;
      Voice_ReapplyPan();
      break;
    default:
      break;
  }
}

// Choosing the option already in force does nothing. Otherwise the id's place in the group picks
// the value: id 8 in a group starting at 7 takes values[1]. In a group of two, the key focus then
// wraps from 8 back to 7.
void SelectOption(const ConfigOptionGroup& g, int id, int byKey, u32 window) {
  if (!ConfigUi_IsOptionOff(id)) return;
  ApplyOption(g, g.values[id - g.first], window);
  g_ConfigScreen.redraw = 1;
  // By key the focus moves on inside the group, so that it never rests on the selection.
  if (byKey) ConfigUi_FocusInRow(g.first + (id - g.first + 1) % g.count);
}

// ---- voice switches -----------------------------------------------------------------------

void ToggleVoice(int id) {
  const int c = ConfigUi_SwitchCharacter(id);
  // Any non-zero mute becomes 0, and 0 becomes 1.
  g_Settings.Mute[c] = g_Settings.Mute[c] ? 0 : 1;
  const bool on = g_Settings.Mute[c] == 0;
  std::string prefix = "OTHER_";
  // Character 0 stands for everyone under "OTHER_"; character c uses the first prefix of list c -
  // 1. An empty list gives an empty prefix, and then no sample is played.
  if (c > 0) prefix = g_VoicePrefixLists[c - 1].empty() ? std::string() : g_VoicePrefixLists[c - 1][0] + "_";
  if (!prefix.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%s.ogg", prefix.c_str(), on ? "On" : "Off");
    // The sample plays for switching off as well as on, at the voice volume and in a slot of its
    // own.
    Snd_PlayVoiceFile(SND_SLOT_VOICE_SAMPLE, name, g_Settings.Volume[0], 0, 0);
  }
  g_SampleVoiceCharacter = c;
  // What the character still says fades out.
  SoundDevice* d = Snd_Device();
  for (int line = 0; line < 2 && d; ++line) {
    if (g_VoiceLines[line].character != c) continue;
    for (int bank = 0; bank < 2; ++bank) {
      SoundStream* s = Snd_SlotStream(d, SND_SLOT_VOICE_FIRST + g_VoiceChannelMap[2 * line + 4 * bank]);
      if (s && SndStream_IsPlaying(s) && !SndStream_IsFadingOut(s)) SndStream_FadeOut(s, VOICE_FADE_MS);
    }
  }
  g_ConfigScreen.redraw = 1;
}

// ---- the buttons ---------------------------------------------------------------------------

void Ask(u32* pending, int kind, int byKey) {
  // Only a question asked by mouse moves the cursor, and only if it really opened.
  if (Ui_AskQuestion(pending, byKey ? 0 : -1, kind) && !byKey) {
    GlideToQuestion();
    g_CursorWarped = 1;
  }
}

void Button(int id, int byKey) {
  switch (id) {
    case 101:
    case 102:
    case 103:
      // Buttons 101 to 103 stand for pages 0 to 2, while ConfigUi_LoadPage counts from 1: button
      // 102 loads with 2 when page 1 is not already shown.
      if (id - 101 != g_ConfigScreen.page) ConfigUi_LoadPage(id - 100);
      break;
    case 104:
    case 105:
      Sound(UI_SOUND_DECIDE);
      // The config screen closes before the save screen opens, and the limited mode is set in
      // between so that it is in place at the opening.
      ConfigUi_Close(0);
      g_UiLimitedMode = UiLimitedVar() ? 1 : 0;
      SaveUi_Open(id == 104 ? 0 : 1, 1);
      break;
    case 106:
      Sound(UI_SOUND_DECIDE);
      ConfigUi_Close(0);
      Shortcut_Open();
      break;
    case 107:
      Sound(UI_SOUND_DECIDE);
      Ask(&g_PendingRestoreDefaults, YESNO_RESTORE_DEFAULTS, byKey);
      break;
    case 108:
      // Refused without a sound when the limited variable is set or the screen may not be closed.
      if (UiLimitedVar() || g_ConfigScreen.noClose) break;
      Sound(UI_SOUND_DECIDE);
      ConfigUi_Close(300);
      Ui_ReturnToScene();
      break;
    case 109:
      Sound(UI_SOUND_DECIDE);
      // With the limited variable set, this button goes back to the scene without a question
      // instead of asking about the title.
      if (UiLimitedVar()) {
        ConfigUi_Close(300);
        Ui_ReturnToScene();
      } else {
        Ask(&g_PendingTitle, YESNO_TITLE, byKey);
      }
      break;
    case 110:
      Sound(UI_SOUND_DECIDE);
      Ask(&g_PendingQuit, YESNO_QUIT, byKey);
      break;
    default:
      break;
  }
}

}  // namespace

// ---- geometry ---------------------------------------------------------------------------------

int ConfigUi_VolumeIndex(int control) {
  // Links a page-2 control to its entry in Volume and Mute. The -1 also serves callers as the test
  // for "not a volume slider".
  switch (control) {
    case 2:
      return 0;
    case 3:
      return 19;
    case 6:
      return 20;
    case 9:
      return 21;
    default:
      return -1;
  }
}

i32 ConfigUi_SoundRowY(int control) {
  switch (control) {
    case 3:
      return Y0() + 37;
    case 6:
      return Y0() + 74;
    case 9:
      return Y0() + 111;
    // The voice slider, control 2, shares the top row with the master slider and so takes the
    // default.
    default:
      return Y0();
  }
}

int ConfigUi_MasterPercent() {
  u32 p = 0;
  // -1 means that the mixer could not be read; callers check for it before using the value.
  return Mixer_GetVolumePercent(&p) ? (int)p : -1;
}

// Settings run from 1 to 11, with 15.6 pixels a step: 1 puts the knob at X1 - 11, and 11 at X1 +
// 145.
i32 ConfigUi_AlphaKnobX() { return (i32)(15.6 * (g_Settings.MsgAlpha - 1) + X1()) - 11; }
// The same scale further right: 1 gives X1 + 378, and 11 gives X1 + 534.
i32 ConfigUi_AutoSpeedKnobX() { return (i32)(15.6 * (g_Settings.AutoMsg - 1) + X1()) + 378; }
i32 ConfigUi_MasterKnobX(int percent) { return (i32)(X0() + 1.56 * percent); }
i32 ConfigUi_VolumeKnobX(int control) {
  const int index = ConfigUi_VolumeIndex(control);
  // Volumes run to 1000, so 0.156 pixels a unit spans 156 pixels: 500 lies 78 pixels from the
  // base.
  return (i32)(VolumeBase(control) + 0.156 * (index >= 0 ? g_Settings.Volume[index] : 0));
}

int ConfigUi_HitAlphaKnob(i32 x, i32 y) { return StartDrag(OnKnob(x, y, ConfigUi_AlphaKnobX(), Y1())); }
int ConfigUi_HitAutoSpeedKnob(i32 x, i32 y) { return StartDrag(OnKnob(x, y, ConfigUi_AutoSpeedKnobX(), Y1() + 97)); }
int ConfigUi_HitMasterKnob(i32 x, i32 y) {
  const int p = ConfigUi_MasterPercent();
  // The percentage is checked first, so an unreadable mixer never starts a drag.
  return p >= 0 && StartDrag(OnKnob(x, y, (i32)(1.56 * p + X0()) - 11, Y0()));
}
int ConfigUi_HitVolumeKnob(int control, i32 x, i32 y) {
  const int index = ConfigUi_VolumeIndex(control);
  if (index < 0) return 0;
  // The hit test reads the knob a little left of where it is drawn, as the game always did.
  const i32 knobX = (i32)(0.145 * g_Settings.Volume[index] + VolumeBase(control));
  return StartDrag(OnKnob(x, y, knobX, ConfigUi_SoundRowY(control)));
}

// The inverse of ConfigUi_AlphaKnobX: x1 + 67 gives 10 * 78 / 156 + 1 = 6, and setting 6 draws the
// knob at x1 + 67. Off the row the answer is -1, which callers take as no change.
int ConfigUi_AlphaFromX(i32 x, i32 y) {
  if (!OnRow(y, Y1())) return -1;
  const i32 x1 = X1();
  if (x <= x1) return 1;
  if (x > x1 + 145) return 11;
  return 10 * (x - x1 + 11) / 156 + 1;
}

int ConfigUi_AutoSpeedFromX(i32 x, i32 y) {
  if (!OnRow(y, Y1() + 97)) return -1;
  const i32 x1 = X1();
  if (x <= x1 + 389) return 1;
  if (x > x1 + 534) return 11;
  // The offset 378 matches ConfigUi_AutoSpeedKnobX, so x1 + 456 gives 6 and setting 6 lands there
  // again.
  return 10 * (x - x1 - 378) / 156 + 1;
}

int ConfigUi_MasterFromX(i32 x, i32 y) {
  if (!OnRow(y, Y0())) return -1;
  const i32 x0 = X0();
  if (x <= x0) return 0;
  if (x > x0 + 145) return 100;
  // Results are whole tens of a percent: x0 + 89 is 78 pixels of travel, 5 steps, 50 percent.
  return 10 * Steps(x - x0 - 11);
}

int ConfigUi_VolumeFromX(int control, i32 x, i32 y) {
  if (ConfigUi_VolumeIndex(control) < 0 || !OnRow(y, ConfigUi_SoundRowY(control))) return -1;
  const i32 base = VolumeBase(control);
  if (x <= base) return 0;
  if (x > base + 145) return 1000;
  // A step is 100 units here, so base + 89 gives 500.
  return 100 * Steps(x - base - 11);
}

// Page and focus choose the slider. A pointer off the slider's row yields -1 and leaves the
// setting as it is, so the value holds until the pointer comes back to the row.
void ConfigUi_FollowSlider(i32 x, i32 y) {
  ConfigScreenState& c = g_ConfigScreen;
  if (c.page == 1 && c.focus == 6) {
    const int v = ConfigUi_AlphaFromX(x, y);
    if (v >= 1 && v != g_Settings.MsgAlpha) g_Settings.MsgAlpha = v, c.redraw = 1;
  } else if (c.page == 1 && c.focus == 9) {
    const int v = ConfigUi_AutoSpeedFromX(x, y);
    if (v >= 1 && v != g_Settings.AutoMsg) g_Settings.AutoMsg = v, c.redraw = 1;
  } else if (c.page == 2 && c.focus == 1) {
    const int v = ConfigUi_MasterFromX(x, y);
    // The level lives in the mixer, not in the settings, so a redraw is asked for only when the
    // mixer took the value.
    if (v >= 0 && Mixer_SetVolumePercent(v)) c.redraw = 1;
  } else if (c.page == 2 && ConfigUi_VolumeIndex(c.focus) >= 0) {
    const int v = ConfigUi_VolumeFromX(c.focus, x, y);
    if (v < 0) return;
    const int index = ConfigUi_VolumeIndex(c.focus);
    if (index == 0) {
      Voice_SetAllVolumes(v);
    } else {
      // Unlike SetVolume, this leaves the mute flag alone and only adjusts the streams.
      g_Settings.Volume[index] = v;
      if (index == 19) ApplyBgmVolume();
      if (index == 20) ApplySeVolume();
    }
    c.redraw = 1;
  }
}

// ---- the action -------------------------------------------------------------------------------

void ConfigUi_OnAction(int byKey, int x, int y, u32 window) {
  ConfigScreenState& s = g_ConfigScreen;
  const int id = s.focus;
  if (!s.open || id <= 0) return;
  // Button ids from 101 up are handled before the page is looked at, since they mean the same on
  // every page.
  if (id >= 101) return Button(id, byKey);
  const int page = s.page;
  if (const ConfigOptionGroup* g = ConfigUi_GroupOf(page, id)) return SelectOption(*g, id, byKey, window);
  if (page == 1 && (id == 6 || id == 9)) {
    i32& setting = id == 6 ? g_Settings.MsgAlpha : g_Settings.AutoMsg;
    if (byKey) {
      // Each key press adds one step and wraps from 11 to 1. A stored value below 0 would still be
      // under 1 after the step, so it is raised to 1.
      setting = setting + 1 > 11 ? 1 : setting + 1;
      if (setting < 1) setting = 1;
      s.redraw = 1;
      return;
    }
    // A press on the knob only starts the drag and keeps the value; a press elsewhere on the row
    // jumps to that point.
    if (id == 6 ? ConfigUi_HitAlphaKnob(x, y) : ConfigUi_HitAutoSpeedKnob(x, y)) return;
    const int v = id == 6 ? ConfigUi_AlphaFromX(x, y) : ConfigUi_AutoSpeedFromX(x, y);
    if (v >= 1) setting = v, s.redraw = 1;
    return;
  }
  if (page != 2) return;
  if (id == 1) {
    if (byKey) {
      const int p = ConfigUi_MasterPercent();
      if (p < 0) return;
      // Goes up to the next full ten: 45 becomes 50, and 100 becomes 110, which wraps to 0.
      const int next = (p / 10 + 1) * 10;
      SetMaster(next > 100 ? 0 : next);
      return;
    }
    if (ConfigUi_HitMasterKnob(x, y)) return;
    const int v = ConfigUi_MasterFromX(x, y);
    if (v >= 0) SetMaster(v);
    return;
  }
  if (ConfigUi_VolumeIndex(id) >= 0) {
    if (byKey) {
      // Steps of 100: 900 becomes 1000, while 950 would pass the top and goes to 0.
      const i32 v = g_Settings.Volume[ConfigUi_VolumeIndex(id)] + 100;
      SetVolume(id, v > 1000 ? 0 : (v < 0 ? 0 : v));
      return;
    }
    if (ConfigUi_HitVolumeKnob(id, x, y)) return;
    const int v = ConfigUi_VolumeFromX(id, x, y);
    if (v >= 0) SetVolume(id, v);
    return;
  }
  // Reached only on page 2, after the option groups and sliders have had their turn.
  if (id >= 10 && id <= 21) ToggleVoice(id);
}

// ---- the defaults --------------------------------------------------------------------------------

void ConfigUi_RestoreDefaults(u32 window) {
  GameSettings& s = g_Settings;
  // The old settings are copied because the reset overwrites them, and the steps below depend on
  // what was muted and whether background play was off.
  const GameSettings before = s;
  const bool backgroundWasOff = g_InputLocked || before.DeactivePlay == 0;
  // The values first, then what each of them drives.
  Cfg_SetFirstRunValues(&s);
  // The old display mode is put back for the time of the toggle; the line near the end then stores
  // the mode that is really in force.
  s.DisplayMode = before.DisplayMode;
  if (g_FullScreenMode) Disp_ToggleScreenMode(window);
  g_UiRecompose = 1;
  if (g_Viewport) {
    g_Viewport->fitMode = FIT_MODE_FULL;
    Gfx_UpdateViewport(g_Viewport);
  }
  // The font may have changed with the defaults, so cached glyphs go before the message fonts are
  // registered.
  Glyph_PurgeAll();
  Glyph_RegisterMessageFonts(Cfg_GetFontFace(0));
  // The sound system is remade only if background play was off before. Whatever was muted, or was
  // lost with the old system, is then started again under the new settings.
  if (backgroundWasOff) RecreateSoundSystem(window);
  if (before.Mute[19] || backgroundWasOff) RestartBgm();
  if (before.Mute[20] || backgroundWasOff) RestartEffects();
  ApplyBgmVolume();
  // 100 times the channel volume is what ApplySeVolume gives at an effect setting of 1000: a
  // channel at 8 gets 800.
  for (int c = 0; c < SND_SE_CHANNELS; ++c) Snd_SetSlotVolumeRamp(Snd_Device(), c, 100 * g_SeChannels[c].volume, 0);
  for (int slot : {10, 14, 11, 15, 18, 12, 16, 13, 17}) Snd_SetSlotVolumeRamp(Snd_Device(), slot, 1000, 0);
  s.DisplayMode = (i32)g_FullScreenMode;
  g_ConfigScreen.redraw = 1;
}
