// The speakers' master volume of the platform layer: ALSA's simple mixer element "Master"
// of the default card for players, a twin in memory for the headless back-end, which
// records what the engine wrote. One mixer at a time. Main thread only.
//
// Values are the element's own units; the engine turns them into percent. A machine
// without the element answers 0 from every lookup and every value call.
#pragma once
#include "types.h"

enum PlatMixerKind {
  PLAT_MIXER_FOLLOW_BACKEND = 0,  // ALSA under SDL, the twin when headless
  PLAT_MIXER_ALSA = 1,
  PLAT_MIXER_TWIN = 2,
};

// Opens the default card's mixer (closing one that is open); 1 open.
int Plat_MixerOpen(PlatMixerKind kind);
void Plat_MixerClose();
// Looks up the element's playback volume and gives its range; 1 found.
int Plat_MixerFindVolume(i32* minimum, i32* maximum);
// Looks up the element's playback switch; 1 found.
int Plat_MixerFindMute();
// The first channel's volume; every channel is written.
int Plat_MixerGetVolume(i32* value);
int Plat_MixerSetVolume(i32 value);
// 1 muted (the playback switch off), 0 sounding.
int Plat_MixerGetMute(int* muted);
int Plat_MixerSetMute(int muted);
// Reads the element's change events without waiting: 1 when its value or switch changed
// (or the element came or went) since the last call, whoever changed it.
int Plat_MixerPollChanged();

// ---- headless twin (tests) ---------------------------------------------------------------
struct PlatMixerTwin {
  int present;  // the card has the element
  i32 minimum, maximum;
  i32 value;
  int hasMute;
  int muted;
  u32 lookups;  // element lookups made
  u32 writes;   // volume and switch writes made
};
// Sets the twin's element as another program would (a change event follows when it is open).
void PlatHeadless_SetMixer(const PlatMixerTwin& twin);
PlatMixerTwin PlatHeadless_Mixer();
