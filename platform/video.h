// Movie services of the platform layer: a decoder over a movie file that gives the picture
// of the moment in the screen's pixel format and the sound track as PCM for the engine's
// mixer. Engine code includes this header and never an FFmpeg header.
//
// The movie's clock runs on Plat_TimeMs while the movie runs and stands while it is stopped,
// so under the headless back-end (whose clock moves only when told) a movie shows the same
// frames and yields the same samples on every run: decoding is single-threaded there and
// scaling uses fixed settings. Call everything from the main thread, except
// Plat_VideoReadAudio.
#pragma once
#include "types.h"

// Positions and lengths are in 100-nanosecond ticks, the unit saved games keep.
constexpr i64 PLAT_VIDEO_TICKS_PER_SECOND = 10000000;

// The format frames are written in: the screen's depth (16, 24 or 32 bits per pixel) and
// its single (not doubled) channel masks.
struct PlatVideoFormat {
  int bpp;
  u32 rMask, gMask, bMask;
};

struct PlatVideoInfo {
  int width, height;  // of the picture, in pixels
  i64 duration;       // ticks, as the file's headers estimate it; negative when they do not say
  int mpeg1Video;     // 1 when the video track is MPEG-1
  int mpegSystemStream;  // 1 when the file is an MPEG system (program) stream
  int hasAudio;       // 1 when opened with sound and the file has a sound track
};

struct PlatVideoDecoder;

// Opens the movie file at pathSjis (a loose file, found as Plat_FindPathUtf8 finds it) and
// stops at position 0. withAudio 0 leaves the sound track closed (a muted movie plays
// silently). Null when the file is absent, holds no video, or cannot be decoded.
PlatVideoDecoder* Plat_VideoOpen(const char* pathSjis, int withAudio);
// Stops and frees the decoder and what it decoded; null is ignored.
void Plat_VideoClose(PlatVideoDecoder* d);
void Plat_VideoGetInfo(PlatVideoDecoder* d, PlatVideoInfo* out);

// ---- clock ----------------------------------------------------------------------------
// Run starts the clock from the position; Stop holds it there (both may be repeated).
void Plat_VideoRun(PlatVideoDecoder* d);
void Plat_VideoStop(PlatVideoDecoder* d);
// Moves the position (at least 0; past the end the next frame is the end); a running clock runs on from there. The next
// frame and the sound after it come from the new position. 1 on success.
int Plat_VideoSeek(PlatVideoDecoder* d, i64 ticks);
// The position now, in ticks.
i64 Plat_VideoPosition(PlatVideoDecoder* d);

// ---- picture --------------------------------------------------------------------------
enum PlatVideoFrameResult {
  PLAT_VIDEO_ERROR = -1,  // the data could not be decoded; pixels are unchanged
  PLAT_VIDEO_ENDED = 0,   // the position is past the last frame; pixels are unchanged
  PLAT_VIDEO_FRAME = 1,   // pixels hold the frame shown at the position
};
// Decodes up to the frame shown at the position and writes it, width x height of the movie
// converted into format, at pixels (rows pitch bytes apart; the caller owns the buffer and
// keeps it: a frame already written into the same buffer is not written again).
// Frames between the last call and now are decoded and dropped. It also decodes the sound
// up to the position, for Plat_VideoReadAudio.
PlatVideoFrameResult Plat_VideoFrame(PlatVideoDecoder* d, const PlatVideoFormat& format, void* pixels, int pitch);

// ---- sound ----------------------------------------------------------------------------
// Takes at most frames stereo frames of the decoded sound track, at PLAT_AUDIO_RATE
// (platform/audio.h), signed 16-bit interleaved, into out; returns how many were taken (0
// when none is waiting or the movie has no sound). May be called from the mixer's thread
// while the main thread calls the functions above; never blocks. A seek drops what waits.
int Plat_VideoReadAudio(PlatVideoDecoder* d, i16* out, int frames);
