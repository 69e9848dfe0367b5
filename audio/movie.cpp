/*
 * Plays one movie at a time by tying together a platform video decoder, a pull buffer of the mixer
 * and the SLOT_MOVIE surface. Movie_Open sets up decoder and sound, Movie_Start makes the surface
 * and sets both running, and Movie_UpdateFrame decodes into that surface and draws it to the
 * target. Movie_Stop takes all three down. Pause, suspend and stop leave the stream time in
 * g_MovieSavedTime, from which a resume or a reopen continues; g_MoviePath outlives a stop for the
 * same purpose.
 */
#include "audio/movie.h"

#include <cmath>
#include <cstring>

#include "app/settings.h"
#include "audio/mixer.h"
#include "audio/movie_state.h"
#include "audio/sound_device.h"
#include "game_settings.h"
#include "gfx/effects.h"
#include "gfx/gfx_types.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "platform/video.h"
#include "surface_slots.h"

u32 g_MovieState;
u32 g_MovieMode;
i64 g_MovieSavedTime;

namespace {

constexpr int kMovieChannel = 21;  // settings group of movies (volume and mute)

PlatVideoDecoder* g_Decoder;
SndBuffer* g_Sound;
std::string g_MoviePath;  // kept for reopening after a display change
i32 g_Width, g_Height;
bool g_AtEnd;  // a layer movie that may not rewind stays on its last frame

// Runs on the audio thread with the decoder as user, so the decoder has to outlive g_Sound.
int PullSound(void* user, i16* out, int frames) {
  return Plat_VideoReadAudio(static_cast<PlatVideoDecoder*>(user), out, frames);
}

bool SoundOutputOpen() { return g_SoundSystem && g_SoundSystem->device.outputOpen; }

void ReleaseSound() {
  // Released first: once this returns the mixer no longer reads the decoder.
  SndBuf_Release(g_Sound);
  g_Sound = nullptr;
}

PlatVideoFormat FormatOf(const GfxSurface* s) { return PlatVideoFormat{s->bpp, s->rMask, s->gMask, s->bMask}; }

// The frame surface's pixels into destRect of target, row by row (same format).
void PlainCopy(GfxSurface* target, const GfxSurface* frame, const GfxRect& dest) {
  const int bytes = frame->bpp / 8;
  for (i32 y = 0; y < frame->height; ++y) {
    const i32 ty = dest.top + y;
    if (ty < 0 || ty >= target->height) continue;
    // Clips to the target's width: with dest.left -10 and a frame 640 wide, sx becomes 10, w 630
    // and x0 0.
    i32 x0 = dest.left, sx = 0, w = frame->width;
    if (x0 < 0) {
      sx = -x0;
      w += x0;
      x0 = 0;
    }
    if (x0 + w > target->width) w = target->width - x0;
    // The horizontal clip is the same for each row, so an empty one ends the whole copy.
    if (w <= 0) return;
    std::memcpy(target->pixels + (size_t)ty * target->pitch + (size_t)x0 * bytes,
                frame->pixels + (size_t)y * frame->pitch + (size_t)sx * bytes, (size_t)w * bytes);
  }
}

}  // namespace

// Takes the setting as an amplitude ratio: 500 gives 2000 * log10(0.5) = -602 and 1 gives -6000.
// Zero has no logarithm and maps to silence.
i32 Movie_VolumeToHundredthsDb(i32 volume) {
  if (volume <= 0) return SND_VOLUME_MIN;
  if (volume >= 1000) return 0;
  return (i32)std::trunc(2000.0 * std::log10((double)volume / 1000.0));
}

std::string Movie_PathFor(const char* name) {
  // The terminator counts towards MOVIE_NAME_SIZE, so twelve bytes is the longest name. An empty
  // result makes Movie_Open return 0.
  if (!name || !*name || std::strlen(name) >= MOVIE_NAME_SIZE) return "";
  if (std::strpbrk(name, "/\\:") || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return "";
  return Plat_JoinPath(Cfg_InstallFolder(g_Settings.InstallType == 2), name);
}

int Movie_Open(const char* pathSjis, int reopen) {
  if (g_Decoder) Movie_Stop();
  const std::string path = reopen ? g_MoviePath : std::string(pathSjis ? pathSjis : "");
  if (path.empty()) return 0;
  const bool withSound = !g_Settings.Mute[kMovieChannel] && SoundOutputOpen();
  PlatVideoDecoder* d = Plat_VideoOpen(path.c_str(), withSound ? 1 : 0);
  if (!d) return 0;
  PlatVideoInfo info;
  Plat_VideoGetInfo(d, &info);
  // The game's movies are MPEG-1; anything else is treated as a missing file.
  if (!info.mpeg1Video || !info.mpegSystemStream) {
    Plat_VideoClose(d);
    return 0;
  }
  g_Decoder = d;
  // Set only once the stream is accepted, so a failed open keeps the previous path for a later
  // reopen.
  g_MoviePath = path;
  g_Width = info.width;
  g_Height = info.height;
  g_AtEnd = false;
  if (info.hasAudio) {
    g_Sound = SndBuf_CreatePull(PullSound, d);
    // Without a mixer buffer the movie still opens and plays silently.
    if (g_Sound) SndBuf_SetVolume(g_Sound, Movie_VolumeToHundredthsDb(g_Settings.Volume[kMovieChannel]));
  }
  if (reopen) Plat_VideoSeek(d, g_MovieSavedTime);
  return 1;
}

int Movie_Start() {
  if (!g_Decoder) return 0;
  if (!Gfx_CreateSurface(SLOT_MOVIE, g_Width, g_Height)) return 0;
  Plat_VideoRun(g_Decoder);
  if (g_Sound) SndBuf_Play(g_Sound, 1);
  return 1;
}

int Movie_UpdateFrame(GfxSurface* target, const GfxRect& destRect, int noRewind) {
  if (!target) return 0;
  if (!g_Decoder) return 1;
  GfxSurface* frame = Gfx_SlotSurface(SLOT_MOVIE);
  if (!frame || frame == target) return 1;
  if (g_AtEnd) return 1;
  PlatVideoFrameResult r = Plat_VideoFrame(g_Decoder, FormatOf(frame), frame->pixels, frame->pitch);
  if (r != PLAT_VIDEO_FRAME) {
    // Movie_Stop releases the surface that frame points to, so nothing may be drawn after it.
    if (g_MovieState == 1 || g_MovieState == 2) {
      Movie_Stop();
      return 1;
    }
    if (noRewind) {
      g_AtEnd = true;
      return 1;
    }
    // Decoding again right after the seek gives this same call a picture to draw; r keeps the
    // earlier result, so the caller is still told of the end.
    Plat_VideoSeek(g_Decoder, 0);
    if (Plat_VideoFrame(g_Decoder, FormatOf(frame), frame->pixels, frame->pitch) != PLAT_VIDEO_FRAME) return 1;
  }
  const i32 dw = destRect.right - destRect.left, dh = destRect.bottom - destRect.top;
  // Only a frame of the destination's very size is copied as it is.
  if (dw == frame->width && dh == frame->height && target->bpp == frame->bpp)
    PlainCopy(target, frame, destRect);
  else
    Fx_StretchBlend(GfxRect{0, 0, frame->width, frame->height}, target, frame, destRect, nullptr, nullptr,
                    g_Settings.UseFilt, 0);
  return r == PLAT_VIDEO_FRAME ? 0 : 1;
}

void Movie_Pause() {
  if (!g_Decoder) return;
  Plat_VideoStop(g_Decoder);
  // Read after the clock has stopped, so that the saved time is the one playback halted at.
  g_MovieSavedTime = Plat_VideoPosition(g_Decoder);
  if (g_Sound) SndBuf_Stop(g_Sound);
}

void Movie_Resume() {
  if (!g_Decoder) return;
  Plat_VideoSeek(g_Decoder, g_MovieSavedTime);
  Plat_VideoRun(g_Decoder);
  if (g_Sound) SndBuf_Play(g_Sound, 1);
}

void Movie_Suspend() {
  if (!g_Decoder) return;
  Movie_Pause();
  Movie_Stop();
}

void Movie_Stop() {
  // Without a decoder the saved time is left alone, so a second stop does not lose it.
  if (g_Decoder) g_MovieSavedTime = Plat_VideoPosition(g_Decoder);
  ReleaseSound();
  Plat_VideoClose(g_Decoder);
  g_Decoder = nullptr;
  g_AtEnd = false;
  g_Width = g_Height = 0;
  Gfx_ReleaseSurface(SLOT_MOVIE);
}

int Movie_StopStream(i64* outTime) {
  if (!g_Decoder) {
    if (outTime) *outTime = 0;
    return 0;
  }
  Movie_Pause();
  if (outTime) *outTime = g_MovieSavedTime;
  return 1;
}

void Movie_SeekAndRun(i64 time) {
  if (!g_Decoder) return;
  // Movie_Resume seeks to the saved time, so storing the new time there is what moves the stream.
  g_MovieSavedTime = time;
  Movie_Resume();
}

int Movie_IsOpen() { return g_Decoder != nullptr; }

void Movie_GetSize(i32* width, i32* height) {
  if (width) *width = g_Width;
  if (height) *height = g_Height;
}

u64 Movie_CurrentPosition() { return g_Decoder ? (u64)Plat_VideoPosition(g_Decoder) : 0; }

void Movie_Reset() {
  Movie_Stop();
  g_MoviePath.clear();
  g_MovieState = g_MovieMode = 0;
  // Cleared after Movie_Stop, which stores an open stream's position here.
  g_MovieSavedTime = 0;
}
