/*
 * Owns the playing streams in a fixed slot table: effects use slots 0 to 9, indexed voices 10 to
 * 19 and the two music tracks 20 to 23. Play calls choose an archive and folder and end in
 * Snd_PlayOnSlot, which replaces whatever the slot held. Callers reach the device through
 * Snd_Device, which gives null until Snd_StartUp has succeeded, and the calls then do nothing or
 * report failure. The output pulls mixed sound through Snd_AudioPull, which in synchronous mode
 * also steps the streams.
 */
#include "audio/sound_device.h"

#include <cstring>
#include <new>
#include <string>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "audio/mixer.h"
#include "platform/audio.h"
#include "platform/plat.h"

// ---- process lifetime: the system, created at start-up ------------------------------------
SoundSystem* g_SoundSystem = nullptr;

// ---- game state: zeroed at start-up and by a new game, restored by a load ------------------
SeChannelRecord g_SeChannels[SND_SE_CHANNELS];
BgmState g_BgmState;

namespace {

// The lower bound also catches the -1 of Bgm_CurrentSlot, so its result can be passed on
// unchecked.
bool SlotOk(int slot) { return slot >= 0 && slot < SND_SLOT_COUNT; }

// Blocks until the stream has ended: SndStream_Delete joins its thread, or steps a synchronous
// stream to its exit, before the memory goes.
void FreeSlot(SoundDevice* d, int slot) {
  if (!d || !SlotOk(slot) || !d->slot[slot]) return;
  SndStream_Delete(d->slot[slot]);
  d->slot[slot] = nullptr;
}

// The voice archives in the order of the folder table.
struct VoiceSource {
  const char* archive;
  bool installDir;
};
// Fills out in search order and returns the count. InstallType 0 or 1 gives three places, starting
// with the install folder's "voice+.arc"; a higher type gives two, both in the install folder.
int VoiceSources(VoiceSource out[3]) {
  if (g_Settings.InstallType <= 1) {
    out[0] = {"voice+.arc", true};
    out[1] = {"voice+.arc", false};
    out[2] = {"voice.arc", false};
    return 3;
  }
  out[0] = {"voice+.arc", true};
  out[1] = {"voice.arc", true};
  return 2;
}

// A voice from the first archive of the folder table that has it.
int PlayVoice(SoundDevice* d, int slot, const char* name, i32 volume, i32 loopCount, int fadeIn, u32 fadeMs,
              u32 startDelay, i32 pan, u32 reverb) {
  VoiceSource sources[3];
  int n = VoiceSources(sources);
  for (int i = 0; i < n; ++i) {
    const std::string folder = Cfg_InstallFolder(sources[i].installDir);
    // A 1 means that the member was opened and the stream set up. The Ogg data itself is opened
    // later, in the stream's own steps.
    if (Snd_PlayOnSlot(d, slot, sources[i].archive, name, volume, loopCount, fadeIn, fadeMs, folder.c_str(), startDelay,
                       pan, reverb))
      return 1;
  }
  return 0;
}

// Backs the pointers returned by Snd_BgmFolder (0) and Snd_SeFolder (1). Each pointer holds until
// the next call of the same function, and neither function disturbs the other's text.
std::string g_FolderBuffer[2];

}  // namespace

// Clears the records only; streams that are playing go on.
void Snd_ResetGameState() {
  std::memset(g_SeChannels, 0, sizeof g_SeChannels);
  std::memset(&g_BgmState, 0, sizeof g_BgmState);
}

// ---- the system -------------------------------------------------------------------------

SoundSystem* Snd_NewSystem(u32 window, u32 globalFocus) {
  SoundSystem* s = new (std::nothrow) SoundSystem;
  if (!s) return nullptr;
  std::memset(s, 0, sizeof *s);
  Snd_CreateSystem(s, window, globalFocus);
  return s;
}

void Snd_CreateSystem(SoundSystem* system, u32 window, u32 globalFocus) {
  system->status = 0;
  Snd_CreateDevice(&system->device, window, globalFocus);
  system->status = system->device.status;
  system->bgmToggle[0] = system->bgmToggle[1] = 0;
}

void Snd_CreateDevice(SoundDevice* device, u32, u32 globalFocus) {
  // Leaves every slot null and status 0, so below only a failure has to set the status.
  std::memset(device, 0, sizeof *device);
  device->globalFocus = globalFocus;
  // On the headless clock the streams are stepped by the pull itself, so a run always
  // hears the same thing.
  SndStream_SetSynchronous(Plat_Backend() == PLAT_BACKEND_HEADLESS);
  // The synchronous mode must be set before this, because Snd_AudioPull reads it as soon as the
  // output runs.
  if (!Plat_OpenAudio(Snd_AudioPull, device)) {
    device->status = -1;
    return;
  }
  device->outputOpen = 1;
}

void Snd_DestroyDevice(SoundDevice* device) {
  if (!device) return;
  // Every thread is told first, so that they end together rather than one after another.
  for (SoundStream* s : device->slot)
    if (s) s->stop = 1;
  for (int i = 0; i < SND_SLOT_COUNT; ++i) FreeSlot(device, i);
  if (device->outputOpen) Plat_CloseAudio();
  device->outputOpen = 0;
}

void Snd_DeleteSystem(SoundSystem* system) {
  if (!system) return;
  Snd_DestroyDevice(&system->device);
  delete system;
}

int Snd_StartUp(u32 window, u32 globalFocus) {
  // Allows a second start-up: the old system and its output are gone before the new one opens.
  Snd_ShutDown();
  SoundSystem* s = Snd_NewSystem(window, globalFocus);
  if (!s) return 0;
  if (s->status != 0) {
    Snd_DeleteSystem(s);
    return 0;
  }
  // Published only once the output is open, so a non-null g_SoundSystem is one that started
  // properly.
  g_SoundSystem = s;
  return 1;
}

void Snd_ShutDown() {
  SoundSystem* s = g_SoundSystem;
  // Cleared before the deletion, so that Snd_Device gives null rather than a system being torn
  // down.
  g_SoundSystem = nullptr;
  Snd_DeleteSystem(s);
}

void Snd_AudioPull(void*, i16* out, int frames, u32 timeMs) {
  // The due streams write their blocks first, so that the mix below already contains them.
  if (SndStream_Synchronous()) SndStream_RunDue(timeMs);
  SndMix_Render(out, frames);
}

SoundDevice* Snd_Device() { return g_SoundSystem ? &g_SoundSystem->device : nullptr; }

// ---- slots ------------------------------------------------------------------------------

int Snd_PlayOnSlot(SoundDevice* device, int slot, const char* archive, const char* name, i32 volume,
                   i32 loopCount, int fadeIn, u32 fadeMs, const char* folder, u32 startDelay, i32 pan,
                   u32 reverb) {
  if (!device || !SlotOk(slot)) return 0;
  // The old stream goes before the new one is tried, so a failed start leaves the slot empty.
  FreeSlot(device, slot);
  SoundStream* s = new (std::nothrow) SoundStream;
  if (!s) return 0;
  SndStream_Construct(s, device, device->globalFocus, archive, name, volume, loopCount, fadeIn, fadeMs,
                      folder, startDelay, pan, reverb);
  if (s->state == SND_STATE_FAILED) {
    SndStream_Delete(s);
    return 0;
  }
  device->slot[slot] = s;
  return 1;
}

void Snd_SetSlotVolumeRamp(SoundDevice* device, int slot, i32 target, u32 duration) {
  SoundStream* s = Snd_SlotStream(device, slot);
  if (s) SndStream_SetVolumeRamp(s, target, duration);
}

int Snd_IsSlotPlaying(SoundDevice* device, int slot) { return SndStream_IsPlaying(Snd_SlotStream(device, slot)); }

SoundStream* Snd_SlotStream(SoundDevice* device, int slot) {
  if (!device || !SlotOk(slot)) return nullptr;
  return device->slot[slot];
}

void Snd_StopSlot(SoundDevice* device, int slot) { FreeSlot(device, slot); }

// Pauses do not nest: a stream ignores a flag it already has, so one resume undoes several pauses.
void Snd_SetAllPaused(int flag) {
  SoundDevice* d = Snd_Device();
  if (!d) return;
  for (SoundStream* s : d->slot)
    if (s) SndStream_SetPaused(s, flag);
}

void Snd_PauseAllStreams() {
  if (g_SoundSystem) Snd_SetAllPaused(1);
}

void Snd_ResumeAllStreams() {
  if (g_SoundSystem) Snd_SetAllPaused(0);
}

const char* Snd_BgmFolder() {
  g_FolderBuffer[0] = Cfg_InstallFolder(g_Settings.InstallType != 0);
  return g_FolderBuffer[0].c_str();
}

const char* Snd_SeFolder() {
  g_FolderBuffer[1] = Cfg_InstallFolder(g_Settings.InstallType != 0);
  return g_FolderBuffer[1].c_str();
}

// Takes a raw slot number, not a voice index, and plays once without fade or delay.
int Snd_PlayVoiceFile(int slot, const char* name, i32 volume, i32 pan, u32 reverb) {
  SoundDevice* d = Snd_Device();
  if (!d) return 0;
  return PlayVoice(d, slot, name, volume, 0, 0, 0, 0, pan, reverb);
}

// ---- effects ----------------------------------------------------------------------------

int Snd_PlaySeOrVoice(int index, const char* name, int isVoice, i32 volume, i32 loopCount, int fadeIn,
                      u32 fadeMs, u32 startDelay, i32 pan, u32 reverb) {
  SoundDevice* d = Snd_Device();
  if (!d || index < 0 || index >= 10) return 0;
  // Effects 5 to 9 are not started while the window is inactive; the script channels 0 to 4 and
  // voices are. A refusal here leaves the slot's present sound playing.
  if (!isVoice && index >= 5 && !g_WindowActive) return 0;
  int slot = isVoice ? index + SND_SLOT_VOICE_FIRST : index;
  FreeSlot(d, slot);
  if (!isVoice)
    return Snd_PlayOnSlot(d, slot, "se.arc", name, volume, loopCount, fadeIn, fadeMs, Snd_SeFolder(), startDelay,
                          pan, reverb);
  return PlayVoice(d, slot, name, volume, loopCount, fadeIn, fadeMs, startDelay, pan, reverb);
}

void Se_Stop(int n) {
  if (n >= 0 && n < 10) FreeSlot(Snd_Device(), n);
}

// Covers the script channels 0 to 4 only; effects on slots 5 to 9 play on.
void Se_StopAll() {
  for (int c = 0; c < SND_SE_CHANNELS; ++c) Se_Stop(c);
}

// Polled by the caller, and it changes the records. The loop does not stop at the first busy
// channel, so every finished wait is released in the same call. Without a device all streams are
// null and all waits end.
int Se_IsWaitBusy() {
  SoundDevice* d = Snd_Device();
  int busy = 0;
  for (int c = 0; c < SND_SE_CHANNELS; ++c) {
    SeChannelRecord& ch = g_SeChannels[c];
    SoundStream* s = Snd_SlotStream(d, c);
    if (ch.waitEnd) {
      if (SndStream_IsPlaying(s)) {
        busy = 1;
      } else {
        ch.endless = 0;
        ch.waitEnd = 0;
      }
    }
    if (ch.waitFade) {
      // Read once, because the stream's thread may change the state between the comparisons.
      i32 st = s ? s->state.load() : SND_STATE_STOPPED;
      // A draining stream with ended set has played its last byte, though its thread may not have
      // exited yet.
      if (!s || st == SND_STATE_STOPPED || st == SND_STATE_FAILED || (st == SND_STATE_DRAINING && s->ended)) {
        ch.waitFade = 0;
      } else if (s->fade != 0) {
        busy = 1;
      } else {
        // The fade is over but the sound may go on, as after a fade-in; only the fade was waited
        // for.
        ch.waitFade = 0;
      }
    }
  }
  return busy;
}

void Se_FreeScriptChannels() {
  SoundDevice* d = Snd_Device();
  for (int c = 0; c < SND_SE_CHANNELS; ++c) FreeSlot(d, c);
}

// ---- music ------------------------------------------------------------------------------

int Bgm_CurrentSlot(int track) {
  if (!g_SoundSystem || track < 0 || track > 1) return -1;
  // Track 0 alternates between slots 20 and 21, track 1 between 22 and 23; track 1 with its toggle
  // at 1 gives 20 + 2 + 1 = 23.
  return SND_SLOT_BGM_FIRST + 2 * track + (int)(g_SoundSystem->bgmToggle[track] & 1);
}

void Bgm_CompanionName(const char* name, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!name) return;
  std::string n(name, strnlen(name, SND_BGM_NAME_SIZE));
  // The extension is what follows the last dot of the file name; a name without one gets
  // the companion's extension added.
  size_t dot = n.rfind('.');
  size_t sep = n.find_last_of("\\/");
  // A dot before the last separator belongs to a folder: "a.b/song" becomes "a.b/song.sub", while
  // "song.ogg" becomes "song.sub".
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) n.resize(dot);
  n += ".sub";
  // A result that does not fit gives an empty name, since a cut one would name another file.
  if (n.size() >= size) {
    out[0] = 0;
    return;
  }
  std::memcpy(out, n.c_str(), n.size() + 1);
}

int Bgm_Play(int track, const char* name, i32 volume, int crossfade, u32 fadeMs, i32 loopCount,
             u32 startDelay) {
  SoundDevice* d = Snd_Device();
  if (!d || track < 0 || track > 1 || !name) return 0;
  char companion[SND_BGM_NAME_SIZE];
  const char* file = name;
  if (track == 1) {
    Bgm_CompanionName(name, companion, sizeof companion);
    file = companion;
  }
  const char* folder = Snd_BgmFolder();
  u32& toggle = g_SoundSystem->bgmToggle[track];
  // Taken before the toggle flips, as Bgm_CurrentSlot gives the other slot afterwards.
  int current = Bgm_CurrentSlot(track);
  if (crossfade && fadeMs != 0) {
    SoundStream* old = Snd_SlotStream(d, current);
    // The old piece keeps its slot while it fades and the new one fades in on the other, ending
    // any still older piece there.
    if (old) SndStream_FadeOut(old, fadeMs);
    toggle ^= 1;
    return Snd_PlayOnSlot(d, Bgm_CurrentSlot(track), "bgm.arc", file, volume, loopCount, 1, fadeMs, folder, 0, 0, 0);
  }
  // A crossfade of no length is a cut: the old piece ends and the new one starts at once.
  FreeSlot(d, current);
  toggle ^= 1;
  return Snd_PlayOnSlot(d, Bgm_CurrentSlot(track), "bgm.arc", file, volume, loopCount, 0, 0, folder,
                        crossfade ? 0 : startDelay, 0, 0);
}

// Ends the current slot only; a piece still fading out after a crossfade finishes its fade on the
// other slot.
void Bgm_Stop(int track) {
  int slot = Bgm_CurrentSlot(track);
  if (slot >= 0) FreeSlot(Snd_Device(), slot);
}

void Bgm_FadeOut(int track, u32 ms) {
  SoundStream* s = Snd_SlotStream(Snd_Device(), Bgm_CurrentSlot(track));
  if (s) SndStream_FadeOut(s, ms);
}

// Ramps both slots of the track, so a crossfade in progress follows too: a fading stream takes the
// target as its volume at once and carries on with its fade.
void Bgm_SetVolume(int track, i32 target, u32 duration) {
  if (!g_SoundSystem || track < 0 || track > 1) return;
  Snd_SetSlotVolumeRamp(Snd_Device(), SND_SLOT_BGM_FIRST + 2 * track, target, duration);
  Snd_SetSlotVolumeRamp(Snd_Device(), SND_SLOT_BGM_FIRST + 2 * track + 1, target, duration);
}

double Bgm_GetPositionSeconds() {
  SoundStream* s = Snd_SlotStream(Snd_Device(), Bgm_CurrentSlot(0));
  return s ? SndStream_GetPositionSeconds(s) : 0.0;
}

int Bgm_IsPlaying() { return Snd_IsSlotPlaying(Snd_Device(), Bgm_CurrentSlot(0)); }
