/*
 * Carries out the script's commands for music, effects and voices. Each handler reads its operands
 * from the command, moves the script past it with Scr_Advance, updates the saved or shared records
 * (g_BgmState, g_SeChannels, g_VoiceLines) and then drives the sound device. The records take what
 * the script asked for even when a group is muted, so they can differ from what is heard. Handlers
 * return SCR_CONTINUE, or SCR_YIELD when the script has to wait. Scr_RegisterSoundCommands ties
 * the handlers to their opcodes.
 */
#include "audio/sound_commands.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/settings.h"
#include "app/window.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "gfx/anim_plane.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "text/name_entry.h"

char g_LastVoiceName[SND_LAST_VOICE_NAME_SIZE];

void Snd_ClearLastVoiceName() { std::memset(g_LastVoiceName, 0, sizeof g_LastVoiceName); }

namespace {

i32 Clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Bytes of the longest prefix of s (at most max bytes) that ends on a character boundary.
size_t CharacterPrefix(const char* s, size_t max) {
  size_t n = 0;
  while (s[n]) {
    // A lead byte right before the terminator counts as a single byte, so the scan cannot step
    // over the end of the string.
    size_t step = Plat_IsSjisLead((u8)s[n]) && s[n + 1] ? 2 : 1;
    if (n + step > max) break;
    n += step;
  }
  return n;
}

bool Skipping() { return g_SkipMode || g_ReadSkip; }

// Applies a group's volume setting to a script volume of 0..10: 5 at a setting of 1000 gives 500.
i32 Scaled(i32 v, int group) { return (i32)(v * g_Settings.Volume[group] * 0.1); }

void CloseWindowUnlessKept() {
  if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(0);
}

// Skips the bad command so that the script goes on. It advances by itself, so a handler may call
// it only before its own Scr_Advance.
ScrResult Refuse(const ScrCommand& c, const char* what) {
  Scr_ReportBadOperand(c, what);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

// ---- music --------------------------------------------------------------------------------

ScrResult CmdBgmPlay(const ScrCommand& c) {
  int crossfade = Scr_U8(c, 1) != 0;
  u32 fadeMs = Scr_U16(c, 2);
  i32 balance = Clamp(Scr_I8(c, 4), 0, 10);
  i32 loops = Scr_I16(c, 5);
  u32 delay = Scr_U32(c, 7);
  char name[SND_BGM_NAME_SIZE];
  Snd_CompleteName(Scr_Str(c, 11), name, sizeof name);
  Scr_Advance(c);
  g_BgmState.balance = (u32)balance;
  i32 v = g_Settings.Volume[19];
  // The same track plays on two music channels, and balance shares the volume between them: 7 at a
  // setting of 800 gives 560 on channel 0 and 240 on channel 1.
  i32 v0 = (i32)(balance * v * 0.1), v1 = (i32)((10 - balance) * v * 0.1);
  // A track that is already playing, compared without regard to case, is not restarted: only its
  // volumes and loop count change, and the fade and delay operands go unused.
  if (g_BgmState.playing && strcasecmp(g_BgmState.name, name) == 0) {
    Bgm_SetVolume(0, v0, 0);
    Bgm_SetVolume(1, v1, 0);
    g_BgmState.loopCount = (u32)loops;
    return SCR_CONTINUE;
  }
  std::memcpy(g_BgmState.name, name, sizeof g_BgmState.name);
  g_BgmState.loopCount = (u32)loops;
  // Muted music is recorded as playing although nothing is started.
  if (g_Settings.Mute[19]) {
    g_BgmState.playing = 1;
    return SCR_CONTINUE;
  }
  // Channel 0 decides whether the track counts as playing; the result of channel 1 is not looked
  // at.
  if (!Bgm_Play(0, name, v0, crossfade, fadeMs, loops, delay)) {
    Scr_ShowErrorBox(2, g_MainWindow, name);
    g_BgmState.playing = 0;
    return SCR_CONTINUE;
  }
  Bgm_Play(1, name, v1, crossfade, fadeMs, loops, delay);
  g_BgmState.playing = 1;
  return SCR_CONTINUE;
}

ScrResult CmdBgmStop(const ScrCommand& c) {
  int fade = Scr_U8(c, 1);
  u32 ms = Scr_U16(c, 2);
  Scr_Advance(c);
  // A fade of 0 ms is an immediate stop.
  if (fade && ms) {
    Bgm_FadeOut(0, ms);
    Bgm_FadeOut(1, ms);
  } else {
    Bgm_Stop(0);
    Bgm_Stop(1);
  }
  // Cleared while a fade may still be running, so asking for the same track again starts it anew
  // instead of only setting its volumes.
  g_BgmState.playing = 0;
  return SCR_CONTINUE;
}

ScrResult CmdBgmVolume(const ScrCommand& c) {
  i32 balance = Clamp(Scr_I8(c, 1), 0, 10);
  u32 ms = Scr_U16(c, 2);
  Scr_Advance(c);
  // Kept even while muted, when no channel volume is touched.
  g_BgmState.balance = (u32)balance;
  if (!g_Settings.Mute[19]) {
    i32 v = g_Settings.Volume[19];
    Bgm_SetVolume(0, (i32)(balance * v * 0.1), ms);
    Bgm_SetVolume(1, (i32)((10 - balance) * v * 0.1), ms);
  }
  return SCR_CONTINUE;
}

ScrResult CmdGetBgmPosition(const ScrCommand& c) {
  int mv = Scr_I16(c, 1), sv = Scr_I16(c, 3), msv = Scr_I16(c, 5);
  Scr_Advance(c);
  if (!Bgm_IsPlaying()) {
    // Without music all three variables get 65535, which is -1 when read as signed.
    Scr_SetVar(mv, (u16)-1);
    Scr_SetVar(sv, (u16)-1);
    Scr_SetVar(msv, (u16)-1);
    return SCR_CONTINUE;
  }
  double s = Bgm_GetPositionSeconds();
  double whole = 0;
  double fraction = std::modf(s, &whole);
  // A position of 125.5 s is stored as 2 minutes, 5 seconds and 500 milliseconds.
  Scr_SetVar(mv, (u16)(i32)(whole * (1.0 / 60)));
  Scr_SetVar(sv, (u16)(i32)std::fmod(whole, 60));
  Scr_SetVar(msv, (u16)(i32)(fraction * 1000));
  return SCR_CONTINUE;
}

// ---- effects ------------------------------------------------------------------------------

void ClearChannelFlags(SeChannelRecord& r) {
  r.endless = 0;
  r.waitFade = 0;
  r.waitEnd = 0;
  r.active = 0;
}

ScrResult CmdSePlay(const ScrCommand& c) {
  int ch = Scr_I8(c, 1);
  if (ch < 0 || ch >= SND_SE_CHANNELS) return Refuse(c, "effect channel outside 0..4");
  i8 loops = Scr_I8(c, 2);
  int wait = Scr_U8(c, 3);
  int fadeIn = Scr_U8(c, 4);
  u32 fadeMs = Scr_U16(c, 5);
  i32 volume = Clamp(Scr_I8(c, 7), 0, 10);
  u32 delay = Scr_U16(c, 8);
  i32 pan = Clamp(Scr_I8(c, 10), -100, 100);
  i32 reverb = Scr_I8(c, 11);
  char name[SND_SE_NAME_SIZE];
  Snd_CompleteName(Scr_Str(c, 12), name, sizeof name);
  Scr_Advance(c);

  SeChannelRecord& r = g_SeChannels[ch];
  ClearChannelFlags(r);
  Se_Stop(ch);
  r.active = 1;
  std::memcpy(r.name, name, sizeof r.name);
  // A loop count of -1 marks an endless effect, which is started even while skipping, unlike one
  // that ends by itself.
  r.endless = loops == -1;
  // The record holds the script's own 0..10, before the volume setting is applied.
  r.volume = volume;
  r.startDelay = delay;
  r.pan = pan * 10;
  r.reverb = reverb;
  // Returns without yielding even if a wait was asked for, since no sound will play.
  if (g_Settings.Mute[20]) {
    r.waitEnd = 0;
    return SCR_CONTINUE;
  }
  if (!Skipping() || r.endless) {
    // The script counts plays, the player repeats after the first: 3 becomes 2, and 1 becomes 0.
    // Values of 0 and below pass unchanged.
    i32 repeats = loops >= 1 ? loops - 1 : loops;
    if (!Snd_PlaySeOrVoice(ch, name, 0, Scaled(volume, 20), repeats, fadeIn && fadeMs, fadeMs, delay,
                           g_Settings.DisablePan ? 0 : pan * 10, (u32)reverb))
      Scr_ShowErrorBox(2, g_MainWindow, name);
  }
  r.waitEnd = wait != 0;
  if (!r.waitEnd) return SCR_CONTINUE;
  CloseWindowUnlessKept();
  return SCR_YIELD;
}

ScrResult CmdSeStop(const ScrCommand& c) {
  int ch = Scr_I8(c, 1);
  if (ch != -1 && (ch < 0 || ch >= SND_SE_CHANNELS)) return Refuse(c, "effect channel outside -1..4");
  Scr_Advance(c);
  for (int i = 0; i < SND_SE_CHANNELS; ++i) {
    // Channel -1 matches all the channels.
    if (ch != -1 && i != ch) continue;
    Se_Stop(i);
    ClearChannelFlags(g_SeChannels[i]);
  }
  return SCR_CONTINUE;
}

ScrResult CmdSeVolume(const ScrCommand& c) {
  int ch = Scr_I8(c, 1);
  if (ch < 0 || ch >= SND_SE_CHANNELS) return Refuse(c, "effect channel outside 0..4");
  i32 volume = Clamp(Scr_I8(c, 2), 0, 10);
  u32 ms = Scr_U16(c, 3);
  Scr_Advance(c);
  // Recorded even while muted; only the ramp on the device is left out.
  g_SeChannels[ch].volume = volume;
  if (!g_Settings.Mute[20] && Snd_Device()) Snd_SetSlotVolumeRamp(Snd_Device(), ch, Scaled(volume, 20), ms);
  return SCR_CONTINUE;
}

ScrResult CmdSeFadeOut(const ScrCommand& c) {
  int ch = Scr_I8(c, 1);
  if (ch < 0 || ch >= SND_SE_CHANNELS) return Refuse(c, "effect channel outside 0..4");
  u32 ms = Scr_U16(c, 2);
  Scr_Advance(c);
  SoundStream* s = Snd_SlotStream(Snd_Device(), ch);
  if (s) SndStream_FadeOut(s, ms);
  // The channel counts as inactive as soon as the fade begins, so a wait command given during the
  // fade sets no wait flag.
  ClearChannelFlags(g_SeChannels[ch]);
  return SCR_CONTINUE;
}

ScrResult CmdSeWait(const ScrCommand& c) {
  int ch = Scr_I8(c, 1);
  if (ch < 0 || ch >= SND_SE_CHANNELS) return Refuse(c, "effect channel outside 0..4");
  Scr_Advance(c);
  SeChannelRecord& r = g_SeChannels[ch];
  // A wait flag is set only for an effect that is really sounding. The script yields in either
  // case.
  if (!g_Settings.Mute[20] && r.active && Snd_Device() && Snd_IsSlotPlaying(Snd_Device(), ch)) {
    if (c.opcode == OP_SE_WAIT_END) r.waitEnd = 1;
    else r.waitFade = 1;
  }
  CloseWindowUnlessKept();
  return SCR_YIELD;
}

// ---- voices -------------------------------------------------------------------------------

ScrResult CmdVoicePlay(const ScrCommand& c) {
  int line = c.opcode == OP_VOICE_PLAY_LINE1 ? 1 : 0;
  u8 fromVar = Scr_U8(c, 1);
  i32 plane = Scr_I16(c, 2);
  i32 object = Scr_I16(c, 4);
  i32 kind = Scr_I16(c, 6);
  i32 panOperand = Scr_I8(c, 8);
  i32 character = Scr_I8(c, 9);
  const char* raw = Scr_Str(c, 10);
  // Bit 0 of fromVar makes the plane operand a variable number, bit 1 the object operand.
  if (fromVar & 1) plane = Scr_GetVarSigned(plane);
  if (fromVar & 2) object = Scr_GetVarSigned(object);
  if (kind < 0 || kind > 1) return Refuse(c, "voice kind outside 0..1");
  if (character < 0 || character >= VOICE_CHARACTER_COUNT) return Refuse(c, "character outside the switch table");
  // Plane -1 means no lip sync, and the object is then not checked.
  if (plane != -1 && (plane < 0 || plane >= ANIM_PLANE_COUNT || object < 0 || object >= ANIM_OBJECT_COUNT))
    return Refuse(c, "lip-sync plane or object out of range");
  // The follow value is a marker and not a pan, so it must escape the clamp.
  if (panOperand != VOICE_PAN_FOLLOW) panOperand = Clamp(panOperand, -100, 100);

  // 1. The stem, without the "R" variant while the player keeps the default name.
  char stem[SND_LAST_VOICE_NAME_SIZE];
  // Leaves five bytes for ".ogg" and its terminator, added to the stem further down.
  size_t len = CharacterPrefix(raw, sizeof stem - 5);
  const char* dot = (const char*)std::memchr(raw, '.', len);
  // A plain byte search works here because the second byte of a Shift-JIS character is never '.'.
  if (dot) len = (size_t)(dot - raw);
  std::memcpy(stem, raw, len);
  stem[len] = 0;
  // 'R' and 'r' can also be the second byte of a Shift-JIS character. The prefix test rules that
  // out: for "abR" the prefix of at most 2 bytes is 2 long, so the R stands alone and is dropped;
  // were it half of a character, the prefix would come out shorter.
  if (len > 0 && (stem[len - 1] == 'R' || stem[len - 1] == 'r') && Name_IsDefault() &&
      CharacterPrefix(stem, len - 1) == len - 1)
    stem[--len] = 0;
  Scr_Advance(c);

  VoiceLineState& v = g_VoiceLines[line];
  // 2. A mouth that was moving for this line comes to rest.
  if (v.playing && v.lipSyncLinked) Anim_SetStopAtEnd(v.lipSyncPlane, v.lipSyncObject);

  // 3.
  int fileCharacter = Voice_CharacterOfFile(stem);
  VoiceLayerView layers[7];
  for (int l = 0; l < 7; ++l) Scene_GetLayerView(l, &layers[l]);
  i32 faceX = 0, layer = 0;
  i32 p = Voice_PanFromPictures(stem, layers, &faceX, &layer);
  char name[SND_LAST_VOICE_NAME_SIZE];
  std::memcpy(name, stem, len);
  std::memcpy(name + len, ".ogg", 5);

  // 4.
  v.followsPicture = 0;
  v.panOperand = panOperand;
  v.character = fileCharacter;
  i32 pan;
  if (panOperand == VOICE_PAN_FOLLOW) {
    // With no matching picture the voice plays in the centre and followsPicture stays 0.
    pan = p == VOICE_PAN_NONE ? 0 : p;
    if (p != VOICE_PAN_NONE) {
      v.pictureLayer = layer;
      v.faceX = faceX;
      v.followsPicture = 1;
    }
  } else {
    pan = panOperand * 10;
  }
  // Only the pan used for playing and the backlog is zeroed; the line keeps its operand and
  // picture data.
  if (g_Settings.DisablePan) pan = 0;

  // 5.
  Backlog_Record(line == 0 ? 0 : 4, kind, pan, character, name);

  // 6.
  if (!Skipping()) {
    // While skipping, the line's earlier voice is not faded either. The backlog entry has already
    // been made by then.
    Voice_FadeOut(line);
    if (!Voice_IsMuted(kind, character)) {
      int channel = g_VoiceChannelMap[kind + 2 * line + 4 * (int)(g_VoiceBank & 1)];
      int slot = SND_SLOT_VOICE_FIRST + channel;
      Snd_StopSlot(Snd_Device(), slot);
      if (Snd_PlayVoiceFile(slot, name, Voice_GetChannelVolume(channel), pan, 0)) {
        v.playing = 1;
        g_VoiceLineSlot[line] = slot;
      } else {
        Scr_ShowErrorBox(2, g_MainWindow, name);
      }
    }
  }

  // 7.
  if (plane != -1) {
    // The mouth is started whether or not the voice was played, so it also moves for muted and
    // skipped lines.
    Anim_StartLipSync(plane, object, c.now);
    v.lipSyncPlane = plane;
    v.lipSyncObject = object;
    v.lipSyncLinked = 1;
  }

  // 8.
  std::memcpy(g_LastVoiceName, name, sizeof g_LastVoiceName);
  return SCR_CONTINUE;
}

ScrResult CmdVoiceStop(const ScrCommand& c) {
  Scr_Advance(c);
  Voice_FadeOut(-1);
  return SCR_CONTINUE;
}

ScrResult CmdGetVoicePlaying(const ScrCommand& c) {
  Scr_Advance(c);
  Scr_SetVar(VAR_VOICE_PLAYING, Voice_AnyPlaying() ? 1 : 0);
  return SCR_CONTINUE;
}

}  // namespace

// Adds ".ogg" to a name without a dot: "bgm01" becomes "bgm01.ogg", while "a.wav" stays as it is.
// A name too long for out is cut at a character boundary, with room kept for the extension. A null
// name or a size below 5 gives an empty string.
void Snd_CompleteName(const char* name, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!name || size < 5) return;
  bool hasDot = std::strchr(name, '.') != nullptr;
  size_t n = CharacterPrefix(name, hasDot ? size - 1 : size - 5);
  std::memcpy(out, name, n);
  out[n] = 0;
  if (!hasDot) std::memcpy(out + n, ".ogg", 5);
}

void Scr_RegisterSoundCommands() {
  Scr_RegisterCommand(OP_BGM_PLAY, CmdBgmPlay);
  Scr_RegisterCommand(OP_BGM_STOP, CmdBgmStop);
  Scr_RegisterCommand(OP_BGM_VOLUME, CmdBgmVolume);
  Scr_RegisterCommand(OP_GET_BGM_POSITION, CmdGetBgmPosition);
  Scr_RegisterCommand(OP_SE_PLAY, CmdSePlay);
  Scr_RegisterCommand(OP_SE_STOP, CmdSeStop);
  Scr_RegisterCommand(OP_SE_VOLUME, CmdSeVolume);
  Scr_RegisterCommand(OP_SE_FADE_OUT, CmdSeFadeOut);
  // Both waits share one handler, which tells them apart by c.opcode; the two voice play commands
  // do the same to choose their line.
  Scr_RegisterCommand(OP_SE_WAIT_END, CmdSeWait);
  Scr_RegisterCommand(OP_SE_WAIT_FADE, CmdSeWait);
  Scr_RegisterCommand(OP_VOICE_PLAY, CmdVoicePlay);
  Scr_RegisterCommand(OP_VOICE_PLAY_LINE1, CmdVoicePlay);
  Scr_RegisterCommand(OP_VOICE_STOP, CmdVoiceStop);
  Scr_RegisterCommand(OP_GET_VOICE_PLAYING, CmdGetVoicePlaying);
}
