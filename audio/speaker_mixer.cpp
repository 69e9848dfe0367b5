/*
 * Reads and changes the master volume and mute through one heap object, g_SpeakerMixer, whose two
 * control ids double as "already looked up" marks. Each get or set first runs the matching Find
 * function, which asks the platform only while the id is unknown. When a platform value call then
 * fails, Failed puts the id back to unknown, so a stale control is not kept. Before
 * Mixer_CreateSpeakerMixer, or when the platform mixer did not open, every operation stops at the
 * null or open check and returns 0.
 */
#include "audio/speaker_mixer.h"

#include <new>

#include "platform/mixer.h"

SpeakerMixer* g_SpeakerMixer = nullptr;

void Mixer_Open(SpeakerMixer* mixer, u32) {
  mixer->volumeControlId = mixer->muteControlId = MIXER_CONTROL_UNKNOWN;
  mixer->volumeMinimum = mixer->volumeMaximum = 0;
  mixer->open = Plat_MixerOpen(PLAT_MIXER_FOLLOW_BACKEND) ? 1 : 0;
}

int Mixer_FindVolumeControl(SpeakerMixer* mixer) {
  if (!mixer || !mixer->open) return 0;
  if (mixer->volumeControlId != MIXER_CONTROL_UNKNOWN) return 1;
  i32 lo = 0, hi = 0;
  // An empty range cannot be turned into percent: no control.
  if (!Plat_MixerFindVolume(&lo, &hi) || hi <= lo) return 0;
  // The range is stored before the id marks the control as found. The percent functions divide by
  // or scale with it, relying on maximum > minimum from here on.
  mixer->volumeMinimum = lo;
  mixer->volumeMaximum = hi;
  mixer->volumeControlId = 0;
  return 1;
}

int Mixer_FindMuteControl(SpeakerMixer* mixer) {
  if (!mixer || !mixer->open) return 0;
  if (mixer->muteControlId != MIXER_CONTROL_UNKNOWN) return 1;
  if (!Plat_MixerFindMute()) return 0;
  mixer->muteControlId = 0;
  return 1;
}

namespace {

// A value call that fails drops the control, so the next call looks it up again (the
// element may have gone with its card).
int Failed(u32* id) {
  *id = MIXER_CONTROL_UNKNOWN;
  return 0;
}

}  // namespace

int Mixer_GetVolumePercent(u32* out) {
  SpeakerMixer* m = g_SpeakerMixer;
  if (!out || !Mixer_FindVolumeControl(m)) return 0;
  i32 v = 0;
  if (!Plat_MixerGetVolume(&v)) return Failed(&m->volumeControlId);
  if (v < m->volumeMinimum) v = m->volumeMinimum;
  if (v > m->volumeMaximum) v = m->volumeMaximum;
  // Widened to 64 bits before subtracting, because the distance between two i32 limits may not fit
  // in an i32. The clamp above keeps the unsigned difference from wrapping. Example: range -10..30
  // and v = 9 give (19 * 100 + 20) / 40 = 48.
  const u64 range = (u64)((i64)m->volumeMaximum - m->volumeMinimum);
  const u64 above = (u64)((i64)v - m->volumeMinimum);
  *out = (u32)((above * 100 + range / 2) / range);
  return 1;
}

int Mixer_SetVolumePercent(int percent) {
  SpeakerMixer* m = g_SpeakerMixer;
  if (!Mixer_FindVolumeControl(m)) return 0;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  const u64 range = (u64)((i64)m->volumeMaximum - m->volumeMinimum);
  // The division rounds down: for a range 0..87, 50 percent gives 4350 / 100 = 43.
  const i64 v = (i64)(range * (u64)percent / 100) + m->volumeMinimum;
  if (!Plat_MixerSetVolume((i32)v)) return Failed(&m->volumeControlId);
  return 1;
}

int Mixer_GetMute(u32* out) {
  SpeakerMixer* m = g_SpeakerMixer;
  if (!out || !Mixer_FindMuteControl(m)) return 0;
  int muted = 0;
  if (!Plat_MixerGetMute(&muted)) return Failed(&m->muteControlId);
  *out = muted ? 1 : 0;
  return 1;
}

int Mixer_Unmute() {
  SpeakerMixer* m = g_SpeakerMixer;
  if (!Mixer_FindMuteControl(m)) return 0;
  if (!Plat_MixerSetMute(0)) return Failed(&m->muteControlId);
  return 1;
}

int Mixer_PollChanged() {
  if (!g_SpeakerMixer || !g_SpeakerMixer->open) return 0;
  return Plat_MixerPollChanged();
}

void Mixer_CreateSpeakerMixer(u32 window) {
  // Closes and frees an earlier mixer first, so a repeated create does not leak it.
  Mixer_DestroySpeakerMixer();
  g_SpeakerMixer = new (std::nothrow) SpeakerMixer{};
  if (g_SpeakerMixer) Mixer_Open(g_SpeakerMixer, window);
}

void Mixer_DestroySpeakerMixer() {
  if (!g_SpeakerMixer) return;
  if (g_SpeakerMixer->open) Plat_MixerClose();
  delete g_SpeakerMixer;
  g_SpeakerMixer = nullptr;
}
