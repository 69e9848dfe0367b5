// The SDL audio output: one device at 44,100 Hz stereo 16-bit whose callback pulls the
// engine's mix. The callback never waits on the engine; what it runs must not block.
#include <SDL.h>

#include <cstdio>

#include "platform/audio_backend.h"

namespace {
SDL_AudioDeviceID g_Device = 0;
PlatAudioPull g_Pull = nullptr;
void* g_User = nullptr;
bool g_SubsystemStarted = false;

void Callback(void*, Uint8* stream, int len) {
  int frames = len / (int)(sizeof(i16) * PLAT_AUDIO_CHANNELS);
  if (g_Pull) g_Pull(g_User, (i16*)stream, frames, SDL_GetTicks());
  else SDL_memset(stream, 0, (size_t)len);
}
}  // namespace

int PlatSdlAudio_Open(PlatAudioPull pull, void* user) {
  if (!g_SubsystemStarted) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "SDL audio: %s\n", SDL_GetError());
      return 0;
    }
    g_SubsystemStarted = true;
  }
  g_Pull = pull;
  g_User = user;
  SDL_AudioSpec want = {};
  want.freq = PLAT_AUDIO_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = PLAT_AUDIO_CHANNELS;
  want.samples = 1024;
  want.callback = Callback;
  SDL_AudioSpec have = {};
  // No changes allowed: SDL converts whatever the hardware wants.
  g_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_Device) {
    // A machine without a usable sound device still plays the game, silently, rather than
    // refusing to start.
    std::fprintf(stderr, "SDL audio device: %s; playing without sound\n", SDL_GetError());
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0) g_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (!g_Device) {
    std::fprintf(stderr, "SDL audio device: %s\n", SDL_GetError());
    g_Pull = nullptr;
    return 0;
  }
  SDL_PauseAudioDevice(g_Device, 0);
  return 1;
}

void PlatSdlAudio_Close() {
  // SDL_CloseAudioDevice returns after the callback has finished its last run.
  if (g_Device) SDL_CloseAudioDevice(g_Device);
  g_Device = 0;
  g_Pull = nullptr;
  g_User = nullptr;
  if (g_SubsystemStarted) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_SubsystemStarted = false;
  }
}
