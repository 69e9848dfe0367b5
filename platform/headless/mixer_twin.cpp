// The headless back-end's mixer: one element in memory that tests set and read.
#include "platform/mixer_backend.h"

namespace {

// Keeps one mixer element in memory and answers the mixer calls from it through a table of
// functions. Tests replace or copy the whole element, counters included, whether or not the mixer
// is open. Value calls need it open and the element present; opening and closing leave the element
// as it was.
PlatMixerTwin g_Twin;
bool g_TwinOpen = false;
bool g_TwinChanged = false;

int Open() {
  g_TwinOpen = true;
  g_TwinChanged = false;
  return 1;
}
void Close() { g_TwinOpen = false; }
int FindVolume(i32* minimum, i32* maximum) {
  ++g_Twin.lookups;
  if (!g_TwinOpen || !g_Twin.present) return 0;
  *minimum = g_Twin.minimum;
  *maximum = g_Twin.maximum;
  return 1;
}
int FindMute() {
  ++g_Twin.lookups;
  return g_TwinOpen && g_Twin.present && g_Twin.hasMute;
}
int GetVolume(i32* value) {
  if (!g_TwinOpen || !g_Twin.present) return 0;
  *value = g_Twin.value;
  return 1;
}
int SetVolume(i32 value) {
  if (!g_TwinOpen || !g_Twin.present) return 0;
  // Clamping comes before the comparison, so with a range of 0 to 100 and a value of 100, writing
  // 150 counts as a write but raises no change.
  if (value < g_Twin.minimum) value = g_Twin.minimum;
  if (value > g_Twin.maximum) value = g_Twin.maximum;
  ++g_Twin.writes;
  if (g_Twin.value != value) g_TwinChanged = true;
  g_Twin.value = value;
  return 1;
}
int GetMute(int* muted) {
  if (!g_TwinOpen || !g_Twin.present || !g_Twin.hasMute) return 0;
  *muted = g_Twin.muted;
  return 1;
}
int SetMute(int muted) {
  if (!g_TwinOpen || !g_Twin.present || !g_Twin.hasMute) return 0;
  ++g_Twin.writes;
  if (g_Twin.muted != (muted ? 1 : 0)) g_TwinChanged = true;
  g_Twin.muted = muted ? 1 : 0;
  return 1;
}
int PollChanged() {
  const bool changed = g_TwinOpen && g_TwinChanged;
  g_TwinChanged = false;
  return changed ? 1 : 0;
}

const PlatMixerOps kTwinOps = {Open, Close, FindVolume, FindMute, GetVolume, SetVolume, GetMute, SetMute, PollChanged};

}  // namespace

const PlatMixerOps* PlatMixer_TwinOps() { return &kTwinOps; }

void PlatHeadless_SetMixer(const PlatMixerTwin& twin) {
  g_Twin = twin;
  // An element set while closed raises no change.
  g_TwinChanged = g_TwinOpen;
}

PlatMixerTwin PlatHeadless_Mixer() { return g_Twin; }
