// The front of the speakers' mixer: picks ALSA or the twin at open and forwards.
#include "platform/mixer.h"

#include "platform/mixer_backend.h"
#include "platform/plat.h"

namespace {
// Forwards mixer calls to the function table chosen at open. The pointer is null while no mixer is
// open, and calls that return a result then answer 0. Null output pointers are turned away here,
// because the back-ends write through them unchecked.
const PlatMixerOps* g_MixerOps = nullptr;
}

int Plat_MixerOpen(PlatMixerKind kind) {
  Plat_MixerClose();
  if (kind == PLAT_MIXER_FOLLOW_BACKEND)
    kind = Plat_Backend() == PLAT_BACKEND_HEADLESS ? PLAT_MIXER_TWIN : PLAT_MIXER_ALSA;
  const PlatMixerOps* ops = kind == PLAT_MIXER_ALSA ? PlatMixer_AlsaOps() : PlatMixer_TwinOps();
  if (!ops->open()) return 0;
  // Stored only after a successful open, so a failed one leaves no mixer open: the earlier one was
  // already closed above.
  g_MixerOps = ops;
  return 1;
}

void Plat_MixerClose() {
  if (g_MixerOps) g_MixerOps->close();
  g_MixerOps = nullptr;
}

int Plat_MixerFindVolume(i32* minimum, i32* maximum) {
  return g_MixerOps && minimum && maximum ? g_MixerOps->findVolume(minimum, maximum) : 0;
}
int Plat_MixerFindMute() { return g_MixerOps ? g_MixerOps->findMute() : 0; }
int Plat_MixerGetVolume(i32* value) { return g_MixerOps && value ? g_MixerOps->getVolume(value) : 0; }
int Plat_MixerSetVolume(i32 value) { return g_MixerOps ? g_MixerOps->setVolume(value) : 0; }
int Plat_MixerGetMute(int* muted) { return g_MixerOps && muted ? g_MixerOps->getMute(muted) : 0; }
int Plat_MixerSetMute(int muted) { return g_MixerOps ? g_MixerOps->setMute(muted) : 0; }
int Plat_MixerPollChanged() { return g_MixerOps ? g_MixerOps->pollChanged() : 0; }
