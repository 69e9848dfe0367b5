// The master (speakers) volume that the config screen shows and changes, over the platform
// layer's mixer (ALSA's "Master" of the default card; a twin when headless). The volume
// and the mute control are looked up once each; a failed lookup is tried again on the next
// call. A machine without them answers 0 from every operation. Main thread only.
#pragma once
#include "types.h"

struct SpeakerMixer {
  u32 open;
  i32 volumeMinimum;
  i32 volumeMaximum;
  u32 volumeControlId;  // 0 once found, -1 until then
  u32 muteControlId;    // 0 once found, -1 until then
};
constexpr u32 MIXER_CONTROL_UNKNOWN = 0xFFFFFFFFu;

// Made by engine start-up (Mixer_CreateSpeakerMixer), freed at shutdown; null outside.
extern SpeakerMixer* g_SpeakerMixer;

// Both ids unknown; opens the platform mixer (the default one of the back-end).
void Mixer_Open(SpeakerMixer* mixer, u32 window);
int Mixer_FindVolumeControl(SpeakerMixer* mixer);
int Mixer_FindMuteControl(SpeakerMixer* mixer);
// The volume in percent: ((v - min) x 100 + (max - min) / 2) / (max - min). A range with
// max <= min is refused like a missing control.
int Mixer_GetVolumePercent(u32* out);
// Writes (max - min) x percent / 100 + min (percent clamped to 0..100).
int Mixer_SetVolumePercent(int percent);
int Mixer_GetMute(u32* out);
int Mixer_Unmute();
// 1 when the element changed since the last call (another program, or ours); read every
// frame in place of the window's mixer message.
int Mixer_PollChanged();

void Mixer_CreateSpeakerMixer(u32 window);
void Mixer_DestroySpeakerMixer();
