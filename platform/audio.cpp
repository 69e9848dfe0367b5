// The audio output front: the SDL device for players, and for the headless back-end a
// pull driven by the virtual clock, with the capture that the runner writes as WAV.
#include <cstring>

#include "platform/audio_backend.h"
#include "platform/plat.h"

namespace {

// Lives from Plat_OpenAudio to Plat_CloseAudio (the pull) and from the capture's start to
// its next start (the samples). Touched only by the thread that moves the headless clock.
struct HeadlessAudio {
  PlatAudioPull pull = nullptr;
  void* user = nullptr;
  int open = 0;
  int capturing = 0;
  int inPull = 0;
  u32 frameRemainder = 0;  // thousandths of a frame carried to the next millisecond
  std::vector<i16> captured;
  i16 chunk[2 * 64] = {};
};
HeadlessAudio g_HA;
int g_SdlOpen = 0;

}  // namespace

int Plat_OpenAudio(PlatAudioPull pull, void* user) {
  Plat_CloseAudio();
  if (!pull) return 0;
  if (Plat_Backend() == PLAT_BACKEND_SDL) {
    if (!PlatSdlAudio_Open(pull, user)) return 0;
    g_SdlOpen = 1;
    return 1;
  }
  g_HA.pull = pull;
  g_HA.user = user;
  g_HA.open = 1;
  return 1;
}

void Plat_CloseAudio() {
  if (g_SdlOpen) {
    PlatSdlAudio_Close();
    g_SdlOpen = 0;
  }
  g_HA.pull = nullptr;
  g_HA.user = nullptr;
  g_HA.open = 0;
}

int Plat_AudioOpen() { return g_SdlOpen || g_HA.open; }

void PlatHeadless_StartAudioCapture() {
  g_HA.captured.clear();
  g_HA.capturing = 1;
}

void PlatHeadless_StopAudioCapture() { g_HA.capturing = 0; }

const std::vector<i16>& PlatHeadless_CapturedAudio() { return g_HA.captured; }

void PlatHeadlessAudio_Advance(u32* clock, u32 ms) {
  // A pull that itself waits on the clock only moves the clock.
  if (g_HA.inPull || (!g_HA.open && !g_HA.capturing)) {
    *clock += ms;
    return;
  }
  for (u32 i = 0; i < ms; ++i) {
    g_HA.frameRemainder += PLAT_AUDIO_RATE;
    int frames = (int)(g_HA.frameRemainder / 1000);
    g_HA.frameRemainder %= 1000;
    std::memset(g_HA.chunk, 0, sizeof g_HA.chunk);
    if (g_HA.open && g_HA.pull) {
      g_HA.inPull = 1;
      g_HA.pull(g_HA.user, g_HA.chunk, frames, *clock);
      g_HA.inPull = 0;
    }
    if (g_HA.capturing) g_HA.captured.insert(g_HA.captured.end(), g_HA.chunk, g_HA.chunk + frames * 2);
    *clock += 1;
  }
}

void PlatHeadlessAudio_ClockSet(u32) { g_HA.frameRemainder = 0; }

namespace {
void PutU32(std::vector<u8>& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back((u8)(v >> (8 * i)));
}
void PutU16(std::vector<u8>& b, u32 v) {
  b.push_back((u8)v);
  b.push_back((u8)(v >> 8));
}
}  // namespace

int Plat_WriteWav(const char* pathUtf8, const std::vector<i16>& samples) {
  if (!pathUtf8) return 0;
  u64 dataBytes = (u64)samples.size() * 2;
  if (dataBytes > 0xFFFFFFFFull - 36) return 0;
  std::vector<u8> h;
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  PutU32(h, (u32)(36 + dataBytes));
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(h, 16);
  PutU16(h, 1);
  PutU16(h, PLAT_AUDIO_CHANNELS);
  PutU32(h, PLAT_AUDIO_RATE);
  PutU32(h, PLAT_AUDIO_RATE * PLAT_AUDIO_CHANNELS * 2);
  PutU16(h, PLAT_AUDIO_CHANNELS * 2);
  PutU16(h, 16);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  PutU32(h, (u32)dataBytes);
  FILE* f = std::fopen(pathUtf8, "wb");
  if (!f) return 0;
  bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
  if (ok && !samples.empty()) ok = std::fwrite(samples.data(), 2, samples.size(), f) == samples.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}
