// Internal to platform/: what each mixer supplies; platform/mixer.cpp picks one at open.
#pragma once
#include "platform/mixer.h"

struct PlatMixerOps {
  int (*open)();
  void (*close)();
  int (*findVolume)(i32* minimum, i32* maximum);
  int (*findMute)();
  int (*getVolume)(i32* value);
  int (*setVolume)(i32 value);
  int (*getMute)(int* muted);
  int (*setMute)(int muted);
  int (*pollChanged)();
};

const PlatMixerOps* PlatMixer_AlsaOps();
const PlatMixerOps* PlatMixer_TwinOps();
