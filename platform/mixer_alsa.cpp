// The speakers' mixer on ALSA: the simple element "Master" of the default card. The mixer
// handle stays open; the element is looked up again whenever it is not known (a card that
// comes later, an element that went away). Change events are read without waiting.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <vector>

#include "platform/mixer_backend.h"

namespace {

snd_mixer_t* g_Mixer = nullptr;
snd_mixer_elem_t* g_Master = nullptr;
bool g_Changed = false;

int OnElementEvent(snd_mixer_elem_t* elem, unsigned int mask) {
  if (mask == SND_CTL_EVENT_MASK_REMOVE) {
    if (elem == g_Master) g_Master = nullptr;
    g_Changed = true;
    return 0;
  }
  if (mask & SND_CTL_EVENT_MASK_VALUE) g_Changed = true;
  return 0;
}

// New elements (a card's controls that appear) count as a change, so the screen reads again.
int OnMixerEvent(snd_mixer_t*, unsigned int mask, snd_mixer_elem_t*) {
  if (mask & SND_CTL_EVENT_MASK_ADD) g_Changed = true;
  return 0;
}

// Hands pending events to the callbacks; never blocks.
void DrainEvents() {
  if (!g_Mixer) return;
  const int n = snd_mixer_poll_descriptors_count(g_Mixer);
  if (n <= 0) return;
  std::vector<pollfd> fds((size_t)n);
  if (snd_mixer_poll_descriptors(g_Mixer, fds.data(), (unsigned)n) <= 0) return;
  if (poll(fds.data(), (nfds_t)n, 0) <= 0) return;
  unsigned short revents = 0;
  if (snd_mixer_poll_descriptors_revents(g_Mixer, fds.data(), (unsigned)n, &revents) < 0) return;
  if (revents & (POLLIN | POLLERR | POLLNVAL)) snd_mixer_handle_events(g_Mixer);
}

snd_mixer_elem_t* Master() {
  if (!g_Mixer) return nullptr;
  DrainEvents();
  if (g_Master) return g_Master;
  snd_mixer_selem_id_t* sid = nullptr;
  if (snd_mixer_selem_id_malloc(&sid) < 0) return nullptr;
  snd_mixer_selem_id_set_index(sid, 0);
  snd_mixer_selem_id_set_name(sid, "Master");
  g_Master = snd_mixer_find_selem(g_Mixer, sid);
  snd_mixer_selem_id_free(sid);
  if (g_Master) snd_mixer_elem_set_callback(g_Master, OnElementEvent);
  return g_Master;
}

// A machine without a sound card is normal here; the library's own complaints stay quiet.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

int Open() {
  snd_lib_error_set_handler(QuietErrors);
  snd_mixer_t* m = nullptr;
  if (snd_mixer_open(&m, 0) < 0) return 0;
  if (snd_mixer_attach(m, "default") < 0 || snd_mixer_selem_register(m, nullptr, nullptr) < 0 ||
      snd_mixer_load(m) < 0) {
    snd_mixer_close(m);
    return 0;
  }
  snd_mixer_set_callback(m, OnMixerEvent);
  g_Mixer = m;
  g_Master = nullptr;
  g_Changed = false;
  return 1;
}

void Close() {
  if (g_Mixer) snd_mixer_close(g_Mixer);
  g_Mixer = nullptr;
  g_Master = nullptr;
}

int FindVolume(i32* minimum, i32* maximum) {
  snd_mixer_elem_t* e = Master();
  if (!e || !snd_mixer_selem_has_playback_volume(e)) return 0;
  long lo = 0, hi = 0;
  if (snd_mixer_selem_get_playback_volume_range(e, &lo, &hi) < 0) return 0;
  if (lo < INT32_MIN || hi > INT32_MAX) return 0;
  *minimum = (i32)lo;
  *maximum = (i32)hi;
  return 1;
}

int FindMute() {
  snd_mixer_elem_t* e = Master();
  return e && snd_mixer_selem_has_playback_switch(e) ? 1 : 0;
}

int GetVolume(i32* value) {
  snd_mixer_elem_t* e = Master();
  long v = 0;
  if (!e || !snd_mixer_selem_has_playback_volume(e) ||
      snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &v) < 0)
    return 0;
  *value = (i32)v;
  return 1;
}

int SetVolume(i32 value) {
  snd_mixer_elem_t* e = Master();
  if (!e || !snd_mixer_selem_has_playback_volume(e)) return 0;
  return snd_mixer_selem_set_playback_volume_all(e, value) < 0 ? 0 : 1;
}

int GetMute(int* muted) {
  snd_mixer_elem_t* e = Master();
  int on = 1;
  if (!e || !snd_mixer_selem_has_playback_switch(e) ||
      snd_mixer_selem_get_playback_switch(e, SND_MIXER_SCHN_FRONT_LEFT, &on) < 0)
    return 0;
  *muted = on ? 0 : 1;
  return 1;
}

int SetMute(int muted) {
  snd_mixer_elem_t* e = Master();
  if (!e || !snd_mixer_selem_has_playback_switch(e)) return 0;
  return snd_mixer_selem_set_playback_switch_all(e, muted ? 0 : 1) < 0 ? 0 : 1;
}

int PollChanged() {
  DrainEvents();
  const bool changed = g_Changed;
  g_Changed = false;
  return changed ? 1 : 0;
}

const PlatMixerOps kAlsaOps = {Open, Close, FindVolume, FindMute, GetVolume, SetVolume, GetMute, SetMute, PollChanged};

}  // namespace

const PlatMixerOps* PlatMixer_AlsaOps() { return &kAlsaOps; }
