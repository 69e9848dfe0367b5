// Internal to platform/: the SDL audio output behind Plat_OpenAudio.
#pragma once
#include "platform/audio.h"

int PlatSdlAudio_Open(PlatAudioPull pull, void* user);
void PlatSdlAudio_Close();
