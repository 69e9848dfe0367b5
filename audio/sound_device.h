// The sound device and its 128 stream slots: music tracks with crossfades, the script's
// effect channels with their wait flags, voices and interface sounds, pausing, and the
// archive and folder each kind of sound comes from. Main thread unless a function says
// otherwise.
#pragma once
#include "audio/sound_stream.h"
#include "types.h"

constexpr int SND_SLOT_COUNT = 128;
constexpr int SND_SE_CHANNELS = 5;
constexpr int SND_SLOT_VOICE_FIRST = 10;
constexpr int SND_SLOT_VOICE_SAMPLE = 18;
constexpr int SND_SLOT_BGM_FIRST = 20;
constexpr int SND_SE_NAME_SIZE = 20;
constexpr int SND_BGM_NAME_SIZE = 260;

struct SoundDevice {
  i32 status;        // 0 ready; -1 no output could be opened
  u32 globalFocus;   // streams keep playing while the window is inactive
  u32 outputOpen;
  SoundStream* slot[SND_SLOT_COUNT];
};

struct SoundSystem {
  i32 status;
  u32 bgmToggle[2];  // which slot of music track 0 and 1 is the current one
  SoundDevice device;
};

// Null before start-up creates it and while the settings screen re-creates it.
extern SoundSystem* g_SoundSystem;

// ---- game state (written raw into game saves) -------------------------------------------
struct SeChannelRecord {
  u32 active;
  u32 startDelay;
  u32 endless;
  u32 waitEnd;
  u32 waitFade;
  i32 volume;
  i32 pan;
  i32 reverb;
  char name[SND_SE_NAME_SIZE];
};
static_assert(sizeof(SeChannelRecord) == 52, "SeChannelRecord is a saved record");
static_assert(offsetof(SeChannelRecord, name) == 32, "SeChannelRecord layout");

struct BgmState {
  u32 playing;
  u32 loopCount;
  u32 balance;
  char name[SND_BGM_NAME_SIZE];
};
static_assert(sizeof(BgmState) == 272, "BgmState is a saved record");

extern SeChannelRecord g_SeChannels[SND_SE_CHANNELS];
extern BgmState g_BgmState;
// Zeroes the effect channel table and the music state (engine start-up, new game).
void Snd_ResetGameState();

// ---- the system -------------------------------------------------------------------------
// new + Snd_CreateSystem; null without memory. The caller checks status.
SoundSystem* Snd_NewSystem(u32 window, u32 globalFocus);
void Snd_CreateSystem(SoundSystem* system, u32 window, u32 globalFocus);
// Opens the mixer's output (status -1 when none can be opened). Streams of the headless
// back-end run synchronously on its clock.
void Snd_CreateDevice(SoundDevice* device, u32 window, u32 globalFocus);
void Snd_DestroyDevice(SoundDevice* device);
// Destroys the device and frees the system.
void Snd_DeleteSystem(SoundSystem* system);
// The engine's system: created for the start-up (0 on failure, the system then deleted)
// and released at exit.
int Snd_StartUp(u32 window, u32 globalFocus);
void Snd_ShutDown();

// The mix pull handed to the output. Audio thread (SDL) or the headless clock.
void Snd_AudioPull(void* device, i16* out, int frames, u32 timeMs);

// ---- slots ------------------------------------------------------------------------------
// 1 when a stream was started; 0 for a slot outside 0..127, a missing member or no memory.
int Snd_PlayOnSlot(SoundDevice* device, int slot, const char* archive, const char* name, i32 volume,
                   i32 loopCount, int fadeIn, u32 fadeMs, const char* folder, u32 startDelay, i32 pan,
                   u32 reverb);
void Snd_SetSlotVolumeRamp(SoundDevice* device, int slot, i32 target, u32 duration);
int Snd_IsSlotPlaying(SoundDevice* device, int slot);
// The slot's stream (null for an empty slot or a slot out of range).
SoundStream* Snd_SlotStream(SoundDevice* device, int slot);
// Destroys and frees the slot's stream.
void Snd_StopSlot(SoundDevice* device, int slot);
void Snd_SetAllPaused(int flag);
void Snd_PauseAllStreams();
void Snd_ResumeAllStreams();

// The device of g_SoundSystem, or null.
SoundDevice* Snd_Device();

// Folders of the folder table: music and effects come from InstallSrc when InstallType is
// 0, else from InstallDir.
const char* Snd_BgmFolder();
const char* Snd_SeFolder();
// Plays a voice file on slot, trying the voice archives in the order of the folder table;
// 1 when one started.
int Snd_PlayVoiceFile(int slot, const char* name, i32 volume, i32 pan, u32 reverb);

// ---- effects ----------------------------------------------------------------------------
int Snd_PlaySeOrVoice(int index, const char* name, int isVoice, i32 volume, i32 loopCount, int fadeIn,
                      u32 fadeMs, u32 startDelay, i32 pan, u32 reverb);
void Se_Stop(int n);
void Se_StopAll();
// 1 while a script effect channel holds the script; releases the waits of channels whose
// sound has ended.
int Se_IsWaitBusy();
// Frees the streams of the five script effect channels (the records stay).
void Se_FreeScriptChannels();

// ---- music ------------------------------------------------------------------------------
int Bgm_Play(int track, const char* name, i32 volume, int crossfade, u32 fadeMs, i32 loopCount,
             u32 startDelay);
void Bgm_Stop(int track);
void Bgm_FadeOut(int track, u32 ms);
void Bgm_SetVolume(int track, i32 target, u32 duration);
double Bgm_GetPositionSeconds();
int Bgm_IsPlaying();
// The current slot of a track (20 + 2 track + toggle), -1 without a system.
int Bgm_CurrentSlot(int track);
// The companion of track 1: name with its extension replaced by ".sub", within size bytes.
void Bgm_CompanionName(const char* name, char* out, size_t size);
