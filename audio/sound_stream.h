// One playing sound: an Ogg Vorbis member of an archive decoded into a five-second ring
// of the mixer by the stream's own thread, with loop points from the LOOPSTART and
// LOOPLENGTH comments, fades, volume ramps, pan changes, pause, and the drain that stops
// the sound once it has been heard to the end.
//
// The thread's body is SndStream_Step: one cycle of it. A stream runs it on its own
// thread (players), or, in synchronous mode (the headless back-end, tests), the mix pull
// runs every due stream's step on the thread that moves the clock (SndStream_RunDue), so
// a headless run hears exactly the same thing every time.
//
// The owner (the main thread) writes stop, paused, the fade, ramp and pan fields and reads
// state, ended and the position fields; each is an atomic 32-bit word.
#pragma once
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <mutex>

#include "data/arc.h"
#include "types.h"

struct PlatOggDecoder;
struct SndBuffer;
struct SoundDevice;

enum SndStreamState : i32 {
  SND_STATE_PLAYING = 0,
  SND_STATE_DRAINING = 1,
  SND_STATE_STOPPED = 2,
  SND_STATE_STARTING = 3,
  SND_STATE_FAILED = 4,
};

constexpr u32 SND_DECODE_SIZE = 882000;
constexpr u32 SND_READ_SIZE = 8192;
// A decoded block is at least this long before it is written (about a quarter second).
constexpr u32 SND_BLOCK_MIN = SND_DECODE_SIZE / 16 - 8202;
constexpr u32 SND_CYCLE_MS = 16;
// Decoder reads that fail in a row before the data counts as ended.
constexpr int SND_READ_RETRIES = 16;

// What the decoder's callbacks read: the member [start, start + size) of file.
struct OggMemberSource {
  u32 start;
  u32 size;
  FILE* file;
};

struct SoundStream {
  ArcEntryStream member{};
  std::atomic<i32> state{SND_STATE_STARTING};
  std::atomic<u32> stop{0};
  std::atomic<i32> loopCount{0};
  i32 loopStart = 0;
  i32 loopLength = 0;
  u32 is3D = 0;
  std::atomic<u32> ended{0};
  u32 globalFocus = 0;
  u32 firstWrite = 1;
  std::thread thread;
  std::mutex startSemaphore;
  u32 memberStart = 0;
  u32 ringSize = 0;
  u32 writePos = 0;
  u32 lastByte = 0;
  struct {
    u16 formatTag;
    u16 channels;
    u32 samplesPerSec;
    u32 avgBytesPerSec;
    u16 blockAlign;
    u16 bitsPerSample;
  } format{};
  const SoundDevice* device = nullptr;
  SndBuffer* buffer = nullptr;
  std::atomic<u32> paused{0};
  u32 startDelay = 0;
  std::atomic<i32> fade{0};
  std::atomic<i32> volume{0};
  std::atomic<i32> pan{0};
  u32 reverb = 0;
  u32 wrapped = 0;
  std::atomic<u32> fadeStart{0};
  std::atomic<u32> fadeMs{0};
  std::atomic<u32> rampActive{0};
  std::atomic<u32> rampTimed{0};
  std::atomic<u32> panChanged{0};
  std::atomic<i32> rampTarget{0};
  std::atomic<u32> rampStart{0};
  std::atomic<u32> rampDuration{0};
  u32 pausedAt = 0;
  u32 lastEndCursor = 0;
  u32 blockLen = 0;
  u32 decodedBytes = 0;
  std::atomic<u32> playedBytes{0};
  u32 lastPlayCursor = 0;
  u32 reachedEnd = 0;
  u32 blockPending = 0;
  std::atomic<u32> oggOpen{0};
  OggMemberSource source{};
  u8 readBuffer[SND_READ_SIZE] = {};
  PlatOggDecoder* vorbisFile = nullptr;
  struct {
    int channels;
    int rate;
  } info{};
  i64 totalSamples = -1;
  u32 decodeSize = SND_DECODE_SIZE;
  u32 blockLength = 0;
  u8* blockData = nullptr;
  u8* decodeBuffer = nullptr;

  // How the stream is run: the step it has reached, when the next step is due, and whether
  // the steps run on its own thread or synchronously.
  int phase = 0;
  u32 delayStart = 0;
  u32 nextDue = 0;
  u32 synchronous = 0;
  // Jumps back the decoder has made that the play cursor has not reached yet, and the
  // stream byte where they jump: the position query follows what is heard, not what is
  // decoded seconds ahead.
  u32 loopsAhead = 0;
  u32 loopJumpBytes = 0;
};

// Synchronous mode for streams made from now on (see above). The device sets it for the
// headless back-end.
void SndStream_SetSynchronous(int on);
int SndStream_Synchronous();
// Runs the step of every synchronous stream that is due at now. Thread that moves the
// clock (the mix pull, or tests).
void SndStream_RunDue(u32 now);

// Opens the member and starts the thread; state 4 (and nothing else) when the member is
// missing or there is no memory. reverb outside 1..29 means none; a fade-in of 0 ms means
// no fade. Main thread.
void SndStream_Construct(SoundStream* s, const SoundDevice* device, u32 globalFocus, const char* archive,
                         const char* name, i32 volume, i32 loopCount, int fadeIn, u32 fadeMs,
                         const char* folder, u32 startDelay, i32 pan, u32 reverb);
// Stops the thread (waiting for it), then frees the buffer, decoder and member.
void SndStream_Destroy(SoundStream* s);
// Destroy and free (for streams made with new).
void SndStream_Delete(SoundStream* s);
void SndStream_SetPaused(SoundStream* s, int flag);
int SndStream_FadeOut(SoundStream* s, u32 ms);
void SndStream_SetVolumeRamp(SoundStream* s, i32 target, u32 duration);
void SndStream_SetPan(SoundStream* s, i32 pan);
double SndStream_GetPositionSeconds(SoundStream* s);
double SndStream_GetLengthBytes(SoundStream* s);
// Playing for the system: state 0 or 3, or 1 before ended.
int SndStream_IsPlaying(const SoundStream* s);
int SndStream_IsFadingOut(const SoundStream* s);

// One cycle of the thread at time now: the start delay, the open, then decode, feed,
// pan, ramp and fade. Returns the milliseconds to sleep before the next cycle, or -1 once
// the thread has ended. The stream's thread, or the synchronous runner.
int SndStream_Step(SoundStream* s, u32 now);

// The parts of a cycle, for tests.
int SndStream_OpenOgg(SoundStream* s, u32 now);
// 0 more, 1 end of data (or of the loop), 2 busy (a block is pending).
int SndStream_Decode(SoundStream* s);
void SndStream_Feed(SoundStream* s);

// The decoder's callbacks over an OggMemberSource; they never leave the member.
size_t SndStream_OggRead(void* ptr, size_t size, size_t count, void* source);
int SndStream_OggSeek(void* source, i64 offset, int whence);
long SndStream_OggTell(void* source);

// Volume 0..1000 in hundredths of a decibel, and the script pan -1000..1000 as a buffer pan.
i32 Snd_VolumeToDb(i32 v);
i32 Snd_PanToDsPan(i32 p);
