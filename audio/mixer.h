// The software mixer: what the game asks of DirectSound's secondary buffers, over a mix
// of our own at 44,100 Hz stereo.
//
// A buffer is a ring of 16-bit PCM bytes (mono or stereo, any rate) that its owner locks
// and fills; the mix plays it from its play cursor, which advances only by what was really
// mixed. Stopping keeps the cursor, so playing again resumes. Volume is in hundredths of a
// decibel (0 .. -10000, -10000 silent), pan in hundredths of a decibel of attenuation of
// the other side (-10000 left only .. 10000 right only). A buffer may carry one I3DL2
// reverb. The mix resamples every buffer to 44,100 Hz, sums in floating point and clips.
//
// Threads: any thread may create, fill, control and release buffers; SndMix_Render runs on
// the audio thread and never blocks. A buffer's shared fields are atomics; releasing one
// waits until no mix pass still uses it.
#pragma once
#include "types.h"

constexpr int SND_MIX_RATE = 44100;
constexpr int SND_MIX_MAX_BUFFERS = 256;
constexpr i32 SND_VOLUME_MIN = -10000;
constexpr i32 SND_PAN_LEFT = -10000;
constexpr i32 SND_PAN_RIGHT = 10000;

struct SndBuffer;

// A silent ring of bytes bytes (a whole number of frames) for 16-bit PCM of channels (1
// or 2) at rate (1,000..192,000). Null on bad arguments, no memory or too many buffers.
// Any thread.
SndBuffer* SndBuf_Create(int channels, int rate, u32 bytes);
// A buffer without a ring, for a source that makes its sound as it plays (a movie's sound
// track): each mix block asks pull for up to frames stereo frames at 44,100 Hz; what it
// does not give is silence. pull runs on the audio thread and must not block; after
// SndBuf_Release returns it is not called again. Play, volume, pan and focus work as for
// any buffer. Null without memory or with too many buffers.
typedef int (*SndPullFn)(void* user, i16* out, int frames);
SndBuffer* SndBuf_CreatePull(SndPullFn pull, void* user);
// Stops and frees the buffer once no mix pass uses it. Any thread.
void SndBuf_Release(SndBuffer* b);

// The bytes [offset, offset + bytes) of the ring as one or two parts (the second from the
// ring's start when the span wraps; p2 null and n2 0 otherwise). 1 on success; 0 when
// offset or bytes lie outside the ring. The owner writes only where the mix does not play.
int SndBuf_Lock(SndBuffer* b, u32 offset, u32 bytes, void** p1, u32* n1, void** p2, u32* n2);
void SndBuf_Unlock(SndBuffer* b, void* p1, u32 n1, void* p2, u32 n2);

// Starts playing from the play cursor; looping rings play on at the ring's start, others
// stop at its end (cursor back to 0). 1 on success.
int SndBuf_Play(SndBuffer* b, int looping);
// Stops; the play cursor stays.
void SndBuf_Stop(SndBuffer* b);
int SndBuf_IsPlaying(const SndBuffer* b);
// Byte offset of the next frame the mix will play.
u32 SndBuf_GetPlayCursor(const SndBuffer* b);
u32 SndBuf_Size(const SndBuffer* b);
int SndBuf_Channels(const SndBuffer* b);
int SndBuf_Rate(const SndBuffer* b);
// Clamped to their ranges.
void SndBuf_SetVolume(SndBuffer* b, i32 hundredthsDb);
i32 SndBuf_GetVolume(const SndBuffer* b);
void SndBuf_SetPan(SndBuffer* b, i32 pan);
i32 SndBuf_GetPan(const SndBuffer* b);
// Gives the buffer the reverb of preset 1..29 (0 removes it). Only while stopped, as with
// DirectSound's effects: 0 while playing, for another index or without memory.
int SndBuf_SetReverb(SndBuffer* b, int preset);
int SndBuf_GetReverb(const SndBuffer* b);
// A buffer with the flag is heard while the game window is out of focus; one without it
// plays on silently then (its cursor still advances). Off at creation. Any thread.
void SndBuf_SetGlobalFocus(SndBuffer* b, int on);

// Mixes frames stereo frames of every playing buffer into out (interleaved). Audio thread.
void SndMix_Render(i16* out, int frames);
// Whether the game window has the focus (it has at start). Any thread.
void SndMix_SetWindowFocus(int focused);
// Number of buffers alive (tests).
int SndMix_BufferCount();
