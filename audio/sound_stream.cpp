#include "audio/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "audio/mixer.h"
#include "audio/reverb.h"
#include "platform/audio.h"
#include "platform/plat.h"

namespace {

// ---- process lifetime: the synchronous streams ------------------------------------------
int g_Synchronous = 0;
std::vector<SoundStream*> g_SyncStreams;  // main thread only

enum Phase { PHASE_START = 0, PHASE_DELAY, PHASE_LOOP, PHASE_EXITED };

void SetBufferVolume(SoundStream* s, i32 hundredths) {
  if (s->buffer) SndBuf_SetVolume(s->buffer, hundredths);
}

// LOOPSTART and LOOPLENGTH as atoi reads them; a comment that is not there counts as 0.
i32 CommentNumber(SoundStream* s, const char* tag, bool* present) {
  std::string v;
  *present = Plat_OggComment(s->vorbisFile, tag, &v) != 0;
  return *present ? (i32)std::atoi(v.c_str()) : 0;
}

void ThreadExit(SoundStream* s) {
  // The buffer stays with the stream until it is destroyed, so that the owner's calls on
  // it never meet a freed buffer; stopped, it is silent.
  if (s->buffer) SndBuf_Stop(s->buffer);
  s->phase = PHASE_EXITED;
}

void ThreadProc(SoundStream* s) {
  { std::lock_guard<std::mutex> hold(s->startSemaphore); }
  for (;;) {
    int sleep = SndStream_Step(s, Plat_TimeMs());
    if (sleep < 0) break;
    Plat_Sleep((u32)sleep);
  }
}

void UnregisterSync(SoundStream* s) {
  auto it = std::find(g_SyncStreams.begin(), g_SyncStreams.end(), s);
  if (it != g_SyncStreams.end()) g_SyncStreams.erase(it);
}

}  // namespace

void SndStream_SetSynchronous(int on) { g_Synchronous = on ? 1 : 0; }
int SndStream_Synchronous() { return g_Synchronous; }

void SndStream_RunDue(u32 now) {
  // A step may end a stream but never destroys one, so the list holds still; copy anyway
  // in case a step's caller adds streams.
  std::vector<SoundStream*> due(g_SyncStreams);
  for (SoundStream* s : due) {
    if (s->phase == PHASE_EXITED || (i32)(now - s->nextDue) < 0) continue;
    int sleep = SndStream_Step(s, now);
    s->nextDue = now + (u32)(sleep < 0 ? 0 : (sleep == 0 ? 1 : sleep));
  }
}

// ---- volume and pan ----------------------------------------------------------------------

i32 Snd_VolumeToDb(i32 v) {
  if (v < 0) v = 0;
  if (v > 1000) v = 1000;
  if (v == 0) return -10000;
  return (i32)(2000.0 * std::log10((double)v / 1000.0));
}

i32 Snd_PanToDsPan(i32 p) {
  if (p < -1000) return -10000;
  if (p > 1000) return 10000;
  if (p < 0) return Snd_VolumeToDb(1000 + p);
  if (p > 0) return -Snd_VolumeToDb(1000 - p);
  return 0;
}

// ---- decoder callbacks ----------------------------------------------------------------

size_t SndStream_OggRead(void* ptr, size_t size, size_t count, void* source) {
  OggMemberSource* src = (OggMemberSource*)source;
  if (!src || !src->file || !ptr || size == 0 || count == 0) return 0;
  long pos = std::ftell(src->file);
  u64 end = (u64)src->start + src->size;
  u64 want = (u64)size * count;
  if (pos >= 0 && (u64)pos >= src->start && (u64)pos + want <= end) return std::fread(ptr, size, count, src->file);
  // Past the member's end the decoder gets zeros and the short count, never the next member.
  std::memset(ptr, 0, (size_t)want);
  if (pos < 0 || (u64)pos < src->start || (u64)pos >= end) return 0;
  return std::fread(ptr, 1, (size_t)(end - (u64)pos), src->file);
}

int SndStream_OggSeek(void* source, i64 offset, int whence) {
  OggMemberSource* src = (OggMemberSource*)source;
  if (!src || !src->file) return -1;
  i64 base;
  switch (whence) {
    case SEEK_SET: base = src->start; break;
    case SEEK_CUR: base = std::ftell(src->file); break;
    case SEEK_END: base = (i64)src->start + src->size; break;
    default: return -1;
  }
  if (base < 0 || offset > (i64)1 << 40 || offset < -((i64)1 << 40)) return -1;
  i64 target = base + offset;
  // The member's bounds hold for seeks as for reads.
  if (target < (i64)src->start || target > (i64)src->start + src->size) return -1;
  return std::fseek(src->file, (long)target, SEEK_SET) == 0 ? 0 : -1;
}

long SndStream_OggTell(void* source) {
  OggMemberSource* src = (OggMemberSource*)source;
  if (!src || !src->file) return -1;
  long pos = std::ftell(src->file);
  return pos < 0 ? -1 : pos - (long)src->start;
}

// ---- life ------------------------------------------------------------------------------

void SndStream_Construct(SoundStream* s, const SoundDevice* device, u32 globalFocus, const char* archive,
                         const char* name, i32 volume, i32 loopCount, int fadeIn, u32 fadeMs, const char* folder,
                         u32 startDelay, i32 pan, u32 reverb) {
  s->device = device;
  s->globalFocus = globalFocus;
  Arc_OpenEntryInDir(archive, &s->member, name, folder);
  if (!s->member.file) {
    s->state = SND_STATE_FAILED;
    return;
  }
  long start = std::ftell(s->member.file);
  s->memberStart = start > 0 ? (u32)start : 0;
  if (s->member.size == 0) {
    // A loose file: its length is where its end is.
    if (std::fseek(s->member.file, 0, SEEK_END) == 0) {
      long end = std::ftell(s->member.file);
      if (end > (long)s->memberStart && end - (long)s->memberStart <= 0x7FFFFFFFL)
        s->member.size = (u32)(end - (long)s->memberStart);
    }
    std::fseek(s->member.file, (long)s->memberStart, SEEK_SET);
  }
  s->state = SND_STATE_STARTING;
  s->volume = volume < 0 ? 0 : (volume > 1000 ? 1000 : volume);
  s->pan = pan < -1000 ? -1000 : (pan > 1000 ? 1000 : pan);
  s->loopCount = loopCount;
  // A fade of no length is no fade (the level formula would divide by it).
  s->fade = (fadeIn && fadeMs) ? 1 : 0;
  s->fadeMs = fadeMs;
  s->startDelay = startDelay;
  // Presets 1..29; anything else, including a character value passed in this place, is none.
  s->reverb = (reverb >= 1 && reverb < (u32)REVERB_PRESET_COUNT) ? reverb : 0;
  s->decodeSize = SND_DECODE_SIZE;
  s->decodeBuffer = new (std::nothrow) u8[SND_DECODE_SIZE];
  if (!s->decodeBuffer) {
    s->state = SND_STATE_FAILED;
    return;
  }
  s->phase = PHASE_START;
  if (g_Synchronous) {
    s->synchronous = 1;
    s->nextDue = Plat_TimeMs();
    g_SyncStreams.push_back(s);
    return;
  }
  std::lock_guard<std::mutex> hold(s->startSemaphore);
  try {
    s->thread = std::thread(ThreadProc, s);
  } catch (...) {
    s->state = SND_STATE_FAILED;
  }
}

void SndStream_Destroy(SoundStream* s) {
  if (!s) return;
  if (s->synchronous) {
    s->stop = 1;
    while (s->phase != PHASE_EXITED && s->decodeBuffer) {
      if (SndStream_Step(s, Plat_TimeMs()) < 0) break;
    }
    UnregisterSync(s);
    s->synchronous = 0;
  } else if (s->thread.joinable()) {
    s->stop = 1;
    s->thread.join();
  }
  if (s->buffer) {
    SndBuf_SetVolume(s->buffer, SND_VOLUME_MIN);
    SndBuf_Release(s->buffer);
    s->buffer = nullptr;
  }
  delete[] s->decodeBuffer;
  s->decodeBuffer = nullptr;
  if (s->oggOpen) {
    Plat_OggClose(s->vorbisFile);
    s->vorbisFile = nullptr;
    s->oggOpen = 0;
  }
  Arc_CloseEntryStream(&s->member);
}

void SndStream_Delete(SoundStream* s) {
  if (!s) return;
  SndStream_Destroy(s);
  delete s;
}

void SndStream_SetPaused(SoundStream* s, int flag) {
  if (!s || !s->buffer) return;
  i32 st = s->state;
  u32 f = flag ? 1 : 0;
  if ((st != SND_STATE_PLAYING && st != SND_STATE_DRAINING) || f == s->paused) return;
  u32 now = Plat_TimeMs();
  if (f) {
    s->pausedAt = now;
    s->paused = 1;
    SndBuf_Stop(s->buffer);
    return;
  }
  u32 d = now - s->pausedAt;
  if (s->rampActive && s->rampTimed) s->rampStart = s->rampStart + d;
  if (s->fade) s->fadeStart = s->fadeStart + d;
  s->paused = 0;
  SndBuf_Play(s->buffer, 1);
  // The thread may have ended the sound in the meantime; a stopped stream stays silent.
  i32 after = s->state;
  if (after != SND_STATE_PLAYING && after != SND_STATE_DRAINING) SndBuf_Stop(s->buffer);
}

int SndStream_FadeOut(SoundStream* s, u32 ms) {
  if (!s || ms == 0) return 0;
  i32 st = s->state;
  if (st != SND_STATE_PLAYING && st != SND_STATE_DRAINING && st != SND_STATE_STARTING) return 0;
  if (s->fade == -1) return 0;
  s->fadeStart = Plat_TimeMs();
  s->fadeMs = ms;
  s->fade = -1;
  return 1;
}

void SndStream_SetVolumeRamp(SoundStream* s, i32 target, u32 duration) {
  if (!s) return;
  s->rampTarget = target < 0 ? 0 : (target > 1000 ? 1000 : target);
  s->rampTimed = duration != 0;
  s->rampStart = Plat_TimeMs();
  s->rampDuration = duration;
  s->rampActive = 1;
}

void SndStream_SetPan(SoundStream* s, i32 pan) {
  if (!s) return;
  s->pan = pan < -1000 ? -1000 : (pan > 1000 ? 1000 : pan);
  s->panChanged = 1;
}

double SndStream_GetPositionSeconds(SoundStream* s) {
  if (!s) return 0;
  i32 st = s->state;
  if ((st != SND_STATE_PLAYING && st != SND_STATE_DRAINING) || s->info.channels <= 0 || s->info.rate <= 0) return 0;
  return (double)s->playedBytes / s->info.channels / 2 / s->info.rate;
}

double SndStream_GetLengthBytes(SoundStream* s) {
  if (!s) return 0;
  while (s->state == SND_STATE_STARTING) {
    Plat_Sleep(1);
    if (s->synchronous) SndStream_RunDue(Plat_TimeMs());
  }
  if (!s->oggOpen || s->info.channels <= 0) return 0;
  if (s->loopCount != 0 && s->loopLength != 0)
    return ((double)s->loopStart + s->loopLength) * s->info.channels * 2;
  return (double)(s->totalSamples < 0 ? 0 : s->totalSamples) * s->info.channels * 2;
}

int SndStream_IsPlaying(const SoundStream* s) {
  if (!s) return 0;
  i32 st = s->state;
  return st == SND_STATE_PLAYING || st == SND_STATE_STARTING || (st == SND_STATE_DRAINING && !s->ended);
}

int SndStream_IsFadingOut(const SoundStream* s) { return s && s->fade == -1; }

// ---- the thread ------------------------------------------------------------------------

int SndStream_OpenOgg(SoundStream* s, u32 now) {
  if (!s->device || !s->member.file || !s->decodeBuffer) return 0;
  if (s->oggOpen) {
    Plat_OggClose(s->vorbisFile);
    s->vorbisFile = nullptr;
    s->oggOpen = 0;
  }
  s->source = OggMemberSource{s->memberStart, s->member.size, s->member.file};
  PlatOggIo io = {SndStream_OggRead, SndStream_OggSeek, SndStream_OggTell};
  s->vorbisFile = Plat_OggOpen(&s->source, io);
  if (!s->vorbisFile) return 0;
  int channels = 0, rate = 0;
  Plat_OggInfo(s->vorbisFile, &channels, &rate);
  s->info.channels = channels;
  s->info.rate = rate;
  s->totalSamples = Plat_OggPcmTotal(s->vorbisFile);
  // The mixer plays mono and stereo at sane rates; anything else is not a sound of ours.
  if ((channels != 1 && channels != 2) || rate < 1000 || rate > 192000) {
    Plat_OggClose(s->vorbisFile);
    s->vorbisFile = nullptr;
    s->info.channels = s->info.rate = 0;
    return 0;
  }
  s->oggOpen = 1;

  bool hasStart = false, hasLength = false;
  i32 start = CommentNumber(s, "LOOPSTART", &hasStart);
  i32 length = CommentNumber(s, "LOOPLENGTH", &hasLength);
  // Loop points are taken only when they lie inside the stream: a loop start alone loops
  // the rest of it; anything else loops the whole stream.
  i64 total = s->totalSamples;
  bool valid;
  if (length != 0) valid = start >= 0 && length > 0 && total >= 0 && (i64)start + length <= total;
  else valid = start >= 0 && (start == 0 || (total >= 0 && start < total));
  s->loopStart = valid ? start : 0;
  s->loopLength = valid ? length : 0;

  s->format.formatTag = 1;
  s->format.channels = (u16)channels;
  s->format.samplesPerSec = (u32)rate;
  s->format.bitsPerSample = 16;
  s->format.blockAlign = (u16)(channels * 2);
  s->format.avgBytesPerSec = s->format.blockAlign * (u32)rate;
  s->ringSize = 5 * s->format.avgBytesPerSec;
  s->buffer = SndBuf_Create(channels, rate, s->ringSize);
  if (!s->buffer) return 0;
  SndBuf_SetGlobalFocus(s->buffer, s->globalFocus != 0);

  if (s->fade != 0) {
    SetBufferVolume(s, SND_VOLUME_MIN);
    s->fadeStart = now;
  } else {
    SetBufferVolume(s, Snd_VolumeToDb(s->volume));
  }
  SndBuf_SetPan(s->buffer, Snd_PanToDsPan(s->pan));
  s->reachedEnd = 0;
  s->blockPending = 0;
  s->wrapped = 0;
  s->blockLen = 0;
  s->lastEndCursor = 0;
  s->playedBytes = 0;
  s->decodedBytes = 0;
  s->loopsAhead = 0;
  s->writePos = 0;
  s->lastPlayCursor = 0;
  s->firstWrite = 1;
  // A reverb that cannot be had leaves the sound dry.
  if (s->reverb != 0) SndBuf_SetReverb(s->buffer, (int)s->reverb);
  return 1;
}

int SndStream_Decode(SoundStream* s) {
  if (s->blockPending) return 2;
  u32 len = 0;
  bool end = false;
  u32 align = (u32)s->info.channels * 2;
  bool loops = s->loopCount != 0 && s->loopLength != 0;
  u64 loopEnd = ((u64)s->loopStart + (u64)s->loopLength) * align;
  int failures = 0;
  while (len < SND_BLOCK_MIN) {
    int want = (int)SND_READ_SIZE;
    if (loops) {
      u64 pos = (u64)s->decodedBytes + len;
      // The piece that would pass the loop end is cut there; the next is cut to nothing.
      u64 left = pos >= loopEnd ? 0 : loopEnd - pos;
      if (left == 0) {
        end = true;
        break;
      }
      if ((u64)want > left) want = (int)left;
    }
    int changed = 0;
    long n = Plat_OggRead(s->vorbisFile, s->readBuffer, want, &changed);
    if (n < 0) {
      if (++failures >= SND_READ_RETRIES) {
        end = true;
        break;
      }
      continue;
    }
    failures = 0;
    // A chained stream whose format changes cannot go on in this ring.
    if (n == 0 || changed) {
      end = true;
      break;
    }
    if (n > want) n = want;
    n -= n % (long)align;
    std::memcpy(s->decodeBuffer + len, s->readBuffer, (size_t)n);
    len += (u32)n;
  }
  s->decodedBytes += len;
  s->blockLen = s->blockLength = len;
  s->blockData = s->decodeBuffer;
  s->blockPending = 1;
  return end ? 1 : 0;
}

void SndStream_Feed(SoundStream* s) {
  if (!s->buffer) return;
  u32 S = s->ringSize;
  u32 W = s->writePos;
  u32 P = s->firstWrite ? 0 : SndBuf_GetPlayCursor(s->buffer);
  u32 F;
  if (P >= W) F = P - W;
  else if (!s->wrapped && s->lastPlayCursor >= P) F = P;
  else F = S - W + P;

  i32 st = s->state;
  if ((st == SND_STATE_PLAYING && !s->firstWrite) || (st == SND_STATE_DRAINING && !s->ended)) {
    u32 heard = P >= s->lastPlayCursor ? P - s->lastPlayCursor : S - s->lastPlayCursor + P;
    u32 played = s->playedBytes + heard;
    // Back to the loop start for every jump the cursor has passed: the decoder may be
    // several jumps ahead, or have made its last one, when the first is heard.
    const u32 loopBase = (u32)s->loopStart * (u32)s->info.channels * 2;
    while (s->loopsAhead && played >= s->loopJumpBytes) {
      played -= s->loopJumpBytes > loopBase ? s->loopJumpBytes - loopBase : 0;
      --s->loopsAhead;
    }
    // The silence after the last byte is no part of the sound.
    if (!s->loopsAhead && played > s->decodedBytes) played = s->decodedBytes;
    s->playedBytes = played;
  }

  u32 L = s->blockLength;
  bool writeBlock = s->blockPending &&
                    (s->firstWrite || (s->wrapped && F > L) || (!s->wrapped && S - W + P > L));
  if (writeBlock) {
    void *p1 = nullptr, *p2 = nullptr;
    u32 n1 = 0, n2 = 0;
    if (L && SndBuf_Lock(s->buffer, W, L, &p1, &n1, &p2, &n2)) {
      std::memcpy(p1, s->blockData, n1);
      if (p2 && n2) std::memcpy(p2, s->blockData + n1, n2);
      SndBuf_Unlock(s->buffer, p1, n1, p2, n2);
    }
    if (s->firstWrite && SndBuf_Play(s->buffer, 1)) s->firstWrite = 0;
    if (W + L >= S) s->wrapped = 1;
    W = (W + L) % S;
    s->writePos = W;
    s->blockPending = 0;
    if (s->state == SND_STATE_DRAINING) {
      s->lastByte = W == 0 ? S - 1 : W - 1;
      s->lastEndCursor = 0;
      // A sound without a single sample has been heard as soon as it starts.
      if (W == 0 && !s->wrapped) {
        s->ended = 1;
        SetBufferVolume(s, SND_VOLUME_MIN);
      }
    }
  } else if (st == SND_STATE_DRAINING && F > s->blockLen) {
    void *p1 = nullptr, *p2 = nullptr;
    u32 n1 = 0, n2 = 0;
    if (SndBuf_Lock(s->buffer, W, F, &p1, &n1, &p2, &n2)) {
      std::memset(p1, 0, n1);
      if (p2 && n2) std::memset(p2, 0, n2);
      SndBuf_Unlock(s->buffer, p1, n1, p2, n2);
    }
    if (!s->ended) {
      if (!s->wrapped) {
        u32 Q = SndBuf_GetPlayCursor(s->buffer);
        if (Q > s->lastByte || Q < s->lastEndCursor) s->ended = 1;
        s->lastEndCursor = Q;
      } else {
        // The silence covers [W, W + F): the cursor has left the last byte behind.
        u32 off = s->lastByte >= W ? s->lastByte - W : S - W + s->lastByte;
        if (off < F) s->ended = 1;
      }
    }
    s->blockLen = (u32)s->info.channels * 44100 / 16;
    if (s->ended) SetBufferVolume(s, SND_VOLUME_MIN);
    if (W + F >= S) s->wrapped = 1;
    W = (W + F) % S;
    s->writePos = W;
  }
  s->lastPlayCursor = P;
}

int SndStream_Step(SoundStream* s, u32 now) {
  switch (s->phase) {
    case PHASE_EXITED: return -1;
    case PHASE_START:
      if (s->startDelay != 0) {
        s->delayStart = now;
        s->phase = PHASE_DELAY;
      } else {
        s->phase = PHASE_LOOP;
        goto open;
      }
      [[fallthrough]];
    case PHASE_DELAY: {
      if (s->stop) s->state = SND_STATE_STOPPED;
      bool leave = s->state == SND_STATE_STOPPED || now - s->delayStart >= s->startDelay;
      if (!leave) return (int)SND_CYCLE_MS;
      s->phase = PHASE_LOOP;
      if (s->state != SND_STATE_STARTING) {
        ThreadExit(s);
        return -1;
      }
    }
    open:
      s->state = SndStream_OpenOgg(s, now) ? SND_STATE_PLAYING : SND_STATE_FAILED;
      break;
    default: break;
  }

  // a. the end of the thread
  if (s->stop) {
    s->state = SND_STATE_STOPPED;
    ThreadExit(s);
    return -1;
  }
  i32 st = s->state;
  if ((st == SND_STATE_DRAINING && s->ended) || st == SND_STATE_STOPPED) {
    s->state = SND_STATE_STOPPED;
    ThreadExit(s);
    return -1;
  }
  // b. nothing to do while paused
  if (!s->member.file || s->paused) return 1;
  // c. decode
  if (st == SND_STATE_PLAYING) {
    int r = SndStream_Decode(s);
    if (r == 1) {
      s->reachedEnd = 1;
      if (s->loopCount == 0) {
        s->state = SND_STATE_DRAINING;
      } else if (Plat_OggPcmSeek(s->vorbisFile, s->loopStart) != 0) {
        // Without the seek there is no loop: the sound ends where its data ended.
        s->loopCount = 0;
        s->state = SND_STATE_DRAINING;
      } else {
        s->loopJumpBytes = s->decodedBytes;
        ++s->loopsAhead;
        s->decodedBytes = (u32)s->loopStart * (u32)s->info.channels * 2;
        if (s->loopCount > 0) s->loopCount = s->loopCount - 1;
      }
    }
  }
  // d. feed the ring
  SndStream_Feed(s);
  // e. pan
  if (s->panChanged) {
    if (s->buffer) SndBuf_SetPan(s->buffer, Snd_PanToDsPan(s->pan));
    s->panChanged = 0;
  }
  // f. volume ramp
  if (s->rampActive) {
    if (s->fade != 0) {
      s->volume = s->rampTarget.load();
      s->rampActive = 0;
    } else {
      bool done = true;
      if (s->rampTimed) {
        u32 dur = s->rampDuration;
        u32 elapsed = now - s->rampStart;
        if (elapsed > dur) elapsed = dur;
        i32 v = s->volume, t = s->rampTarget;
        SetBufferVolume(s, Snd_VolumeToDb(v + (i32)((double)(t - v) / dur * elapsed)));
        done = elapsed >= dur;
      }
      if (done) {
        SetBufferVolume(s, Snd_VolumeToDb(s->rampTarget));
        s->volume = s->rampTarget.load();
        s->rampActive = 0;
      }
    }
  }
  // g. fade
  i32 fade = s->fade;
  if (fade != 0) {
    u32 ms = s->fadeMs;
    if (ms == 0) {
      // Set in a race with a zero length: no fade.
      s->fade = 0;
    } else {
      u32 elapsed = now - s->fadeStart;
      if (elapsed > ms) elapsed = ms;
      i32 v = s->volume;
      i32 level = fade < 0 ? v - (i32)((double)v / ms * elapsed) : (i32)((double)v / ms * elapsed);
      SetBufferVolume(s, Snd_VolumeToDb(level));
      if (elapsed >= ms) {
        if (fade < 0 && s->state != SND_STATE_FAILED) s->state = SND_STATE_STOPPED;
        s->fade = 0;
      }
    }
  }
  return (int)SND_CYCLE_MS;
}
