// Audio services of the platform layer: the output device that pulls the engine's mix,
// the headless capture of what was played, and the Ogg Vorbis codec (decoding for the
// streams, encoding for the tools that build game data). Engine code includes this header
// and never an SDL, Vorbis or Ogg header.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "types.h"

// ---- output -------------------------------------------------------------------------
// The output is 44,100 Hz, 2 channels, signed 16-bit, interleaved.
constexpr int PLAT_AUDIO_RATE = 44100;
constexpr int PLAT_AUDIO_CHANNELS = 2;

// Fills frames stereo frames at out. timeMs is the clock at the start of the span the
// frames belong to. The SDL back-end calls it on its audio thread, where it must not block;
// the headless back-end calls it on the thread that moves the virtual clock, in spans of
// at most 1 ms, before the clock shows the later time.
typedef void (*PlatAudioPull)(void* user, i16* out, int frames, u32 timeMs);

// Starts pulling (one output at a time; a second open replaces the first). 1 on success,
// 0 when no output device can be opened.
int Plat_OpenAudio(PlatAudioPull pull, void* user);
// Stops pulling; returns once no pull runs or will run.
void Plat_CloseAudio();
int Plat_AudioOpen();

// ---- headless capture (tests and the headless runner) ---------------------------------
// From the call on, every frame the virtual clock passes is kept: the mix while an output
// is open, silence otherwise. Starting again drops what was kept.
void PlatHeadless_StartAudioCapture();
void PlatHeadless_StopAudioCapture();
const std::vector<i16>& PlatHeadless_CapturedAudio();  // interleaved stereo
// Writes samples (interleaved stereo, 44,100 Hz) as a 16-bit PCM WAV file. 1 on success.
int Plat_WriteWav(const char* pathUtf8, const std::vector<i16>& samples);
// Called by the headless clock: the time moves from its value to now + ms, 1 ms at a
// time, pulling the output for each millisecond. *clock is the clock itself.
void PlatHeadlessAudio_Advance(u32* clock, u32 ms);
// The clock was set to a new value: the next millisecond starts there.
void PlatHeadlessAudio_ClockSet(u32 now);

// ---- Ogg Vorbis decoding --------------------------------------------------------------
// The decoder reads its data through these callbacks (stdio-like; seek whence is
// SEEK_SET, SEEK_CUR or SEEK_END; tell gives the position). Called on the thread that
// uses the decoder.
struct PlatOggIo {
  size_t (*read)(void* ptr, size_t size, size_t count, void* source);
  int (*seek)(void* source, i64 offset, int whence);
  long (*tell)(void* source);
};
struct PlatOggDecoder;
// Opens the decoder over source; null when the data is not Ogg Vorbis (or no memory).
PlatOggDecoder* Plat_OggOpen(void* source, const PlatOggIo& io);
void Plat_OggClose(PlatOggDecoder* d);
// Channels and sampling rate of the first logical stream.
void Plat_OggInfo(PlatOggDecoder* d, int* channels, int* rate);
// The value of the first comment "TAG=value" (tag compared without case), or "" and 0.
int Plat_OggComment(PlatOggDecoder* d, const char* tag, std::string* value);
// Reads at most bytes bytes of 16-bit little-endian signed interleaved PCM. Returns the
// count, 0 at the end of the data, a negative value for a read error (a hole or a bad
// link; reading may go on). *changed is set when the data moved to a logical stream whose
// channels or rate differ from the first one's.
long Plat_OggRead(PlatOggDecoder* d, void* buffer, int bytes, int* changed);
// Seeks to a sample (per channel) of the stream. 0 on success.
int Plat_OggPcmSeek(PlatOggDecoder* d, i64 sample);
// The stream's length in samples per channel; negative when unknown.
i64 Plat_OggPcmTotal(PlatOggDecoder* d);

// ---- Ogg Vorbis encoding (tools) ------------------------------------------------------
// Encodes interleaved 16-bit PCM (channels 1 or 2) at quality -0.1..1.0, with comments
// "TAG=value", into out. 1 on success.
int Plat_OggEncode(const std::vector<i16>& samples, int channels, int rate, float quality,
                   const std::vector<std::string>& comments, std::vector<u8>* out);
