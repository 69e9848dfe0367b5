/*
 * Mixes a set of 16-bit sound buffers into one stereo stream without locks. Creation puts a buffer
 * in a fixed table of slots; SndMix_Render walks that table block by block, resamples each playing
 * buffer, adds its reverb, applies volume and pan, and sums. Control calls reach the mix through
 * atomics in the buffer. Memory the mix may be reading is first unhooked from its slot or pointer,
 * then freed after WaitForMixPass has seen the running pass end.
 */
#include "audio/mixer.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "audio/reverb.h"

struct SndBuffer {
  // Set at creation.
  int channels;
  int rate;
  u32 size;
  u32 blockAlign;
  u32 frames;
  u8* data;
  // A source at half SND_MIX_RATE has step 0x80000000, so each source frame spans two output
  // frames.
  u64 step;  // source frames per output frame, 32.32 fixed point
  // Shared with the mix.
  std::atomic<u32> playing{0};
  std::atomic<u32> looping{0};
  std::atomic<u32> cursorFrame{0};
  std::atomic<i32> volume{0};
  std::atomic<i32> pan{0};
  std::atomic<SndReverb*> reverb{nullptr};
  std::atomic<u32> globalFocus{0};
  // Kept for SndBuf_GetReverb; the mix goes by the reverb pointer instead.
  int reverbPreset = 0;
  // A pull buffer has no ring: the mix asks its source for each block.
  SndPullFn pull = nullptr;
  void* pullUser = nullptr;
  // The mix's own: the fraction between cursorFrame and the next frame.
  u32 phase = 0;
};

namespace {

// ---- process lifetime: the buffers alive, and the count of mix passes (odd while a pass
// runs), which lets a release wait for the pass that may still read a buffer.
std::atomic<SndBuffer*> g_Buffers[SND_MIX_MAX_BUFFERS];
std::atomic<u32> g_MixPass{0};
std::atomic<int> g_BufferCount{0};
std::atomic<u32> g_WindowFocus{1};
// Set on the thread that is inside SndMix_Render, so that it never waits for its own pass.
thread_local bool t_InMix = false;

// Frames mixed at a time; the stack blocks here and in ReadResampled are sized by it, so n must
// not exceed it.
constexpr int kBlock = 256;

// Returns once the pass running at the call has ended. An even count means none is running. Any
// change of an odd count is enough: a later pass can no longer find what the caller has already
// unhooked.
void WaitForMixPass() {
  if (t_InMix) return;
  u32 seen = g_MixPass.load();
  if (!(seen & 1)) return;
  while (g_MixPass.load() == seen) std::this_thread::yield();
}

// Volumes are hundredths of a decibel: -2000 gives 0.1, -600 about 0.5. The lowest value is true
// silence, not just a small gain.
float DbToGain(i32 hundredths) {
  if (hundredths <= SND_VOLUME_MIN) return 0.0f;
  if (hundredths >= 0) return 1.0f;
  return std::pow(10.0f, (float)hundredths / 2000.0f);
}

inline float SampleAt(const SndBuffer* b, u32 frame, int ch) {
  const i16* s = (const i16*)b->data;
  return (float)s[(size_t)frame * (size_t)b->channels + (size_t)ch] * (1.0f / 32768.0f);
}

// Resamples up to n output frames of b into out (stereo); returns how many were made
// (fewer when a one-shot buffer reached its end and stopped).
int ReadResampled(SndBuffer* b, float* out, int n) {
  if (b->pull) {
    i16 pcm[2 * kBlock];
    int got = b->pull(b->pullUser, pcm, n);
    // The count comes from the callback, so it is clamped before it bounds the reads of pcm.
    got = got < 0 ? 0 : (got > n ? n : got);
    for (int i = 0; i < 2 * got; ++i) out[i] = (float)pcm[i] * (1.0f / 32768.0f);
    // A source that falls behind is heard as silence; it keeps playing.
    for (int i = 2 * got; i < 2 * n; ++i) out[i] = 0.0f;
    return n;
  }
  u32 frame = b->cursorFrame.load(std::memory_order_acquire);
  u32 phase = b->phase;
  bool loop = b->looping.load(std::memory_order_relaxed) != 0;
  int made = 0;
  for (; made < n; ++made) {
    // The end is tested before a frame is read. A one-shot buffer whose last frame fills the block
    // therefore still counts as playing until the next read, which makes nothing, rewinds it and
    // stops it.
    if (frame >= b->frames) {
      if (!loop) {
        frame = 0;
        phase = 0;
        b->playing.store(0);
        break;
      }
      frame -= b->frames;
    }
    // The last frame blends towards frame 0 in a loop, which keeps the seam smooth; in a one-shot
    // buffer it blends with itself.
    u32 next = frame + 1 < b->frames ? frame + 1 : (loop ? 0 : frame);
    float t = (float)phase * (1.0f / 4294967296.0f);
    float l0 = SampleAt(b, frame, 0);
    float r0 = b->channels == 2 ? SampleAt(b, frame, 1) : l0;
    if (phase) {
      float l1 = SampleAt(b, next, 0);
      float r1 = b->channels == 2 ? SampleAt(b, next, 1) : l1;
      l0 += (l1 - l0) * t;
      r0 += (r1 - r0) * t;
    }
    out[2 * made] = l0;
    out[2 * made + 1] = r0;
    // The carry out of the low 32 bits moves the frame: phase 0x80000000 plus step 0x180000000
    // gives phase 0 and two frames on.
    u64 pos = (u64)phase + b->step;
    phase = (u32)pos;
    frame += (u32)(pos >> 32);
  }
  // Wraps before publishing, so that a looping buffer's cursor stays inside the ring for its
  // owner.
  if (made == n && frame >= b->frames && loop) frame %= b->frames;
  b->phase = phase;
  b->cursorFrame.store(frame, std::memory_order_release);
  return made;
}

}  // namespace

namespace {
// Takes the first empty slot by compare-and-swap, so two threads cannot claim the same one.
// Returns 0 when the table is full; the caller still owns b then.
int AddBuffer(SndBuffer* b) {
  for (auto& slot : g_Buffers) {
    SndBuffer* expected = nullptr;
    if (slot.compare_exchange_strong(expected, b)) {
      g_BufferCount.fetch_add(1);
      return 1;
    }
  }
  return 0;
}
}  // namespace

SndBuffer* SndBuf_CreatePull(SndPullFn pull, void* user) {
  if (!pull) return nullptr;
  SndBuffer* b = new (std::nothrow) SndBuffer;
  if (!b) return nullptr;
  b->channels = 2;
  b->rate = SND_MIX_RATE;
  // Size 0 makes SndBuf_Lock refuse the buffer, which has no data to write to.
  b->size = 0;
  b->blockAlign = 4;
  b->frames = 0;
  b->data = nullptr;
  b->step = 1ull << 32;
  b->pull = pull;
  b->pullUser = user;
  if (AddBuffer(b)) return b;
  delete b;
  return nullptr;
}

SndBuffer* SndBuf_Create(int channels, int rate, u32 bytes) {
  if ((channels != 1 && channels != 2) || rate < 1000 || rate > 192000) return nullptr;
  u32 align = (u32)channels * 2;
  // Whole frames only, at least one and at most 2^28 bytes, which keeps byte offsets well within
  // 32 bits.
  if (bytes < align || bytes % align || bytes > (1u << 28)) return nullptr;
  SndBuffer* b = new (std::nothrow) SndBuffer;
  if (!b) return nullptr;
  b->data = new (std::nothrow) u8[bytes];
  if (!b->data) {
    delete b;
    return nullptr;
  }
  // Silence until the owner writes, since playing does not require a write first.
  std::memset(b->data, 0, bytes);
  b->channels = channels;
  b->rate = rate;
  b->size = bytes;
  b->blockAlign = align;
  b->frames = bytes / align;
  b->step = ((u64)rate << 32) / SND_MIX_RATE;
  if (AddBuffer(b)) return b;
  delete[] b->data;
  delete b;
  return nullptr;
}

// The order matters: the slot is emptied first so that later passes miss the buffer, then the
// running pass is waited out, and only then are the reverb, data and buffer freed.
void SndBuf_Release(SndBuffer* b) {
  if (!b) return;
  b->playing.store(0);
  for (auto& slot : g_Buffers) {
    SndBuffer* expected = b;
    if (slot.compare_exchange_strong(expected, nullptr)) {
      g_BufferCount.fetch_sub(1);
      break;
    }
  }
  WaitForMixPass();
  SndReverb_Destroy(b->reverb.load());
  delete[] b->data;
  delete b;
}

// Gives the span as one or two pieces of the ring. With size 1000, offset 900 and 300 bytes, the
// first piece is 100 bytes at 900 and the second 200 bytes from the start.
int SndBuf_Lock(SndBuffer* b, u32 offset, u32 bytes, void** p1, u32* n1, void** p2, u32* n2) {
  if (p2) *p2 = nullptr;
  if (n2) *n2 = 0;
  if (!b || offset >= b->size || bytes > b->size || !p1 || !n1) return 0;
  u32 first = b->size - offset;
  *p1 = b->data + offset;
  if (bytes <= first) {
    *n1 = bytes;
    return 1;
  }
  *n1 = first;
  if (!p2 || !n2) return 0;
  *p2 = b->data;
  *n2 = bytes - first;
  return 1;
}

void SndBuf_Unlock(SndBuffer*, void*, u32, void*, u32) {
  // Writes go straight into the ring; the release store of the play cursor and the
  // owner's reading of it order them against the mix.
  std::atomic_thread_fence(std::memory_order_release);
}

// Leaves the cursor alone: a stopped buffer resumes where it was, while a one-shot that ran out
// starts from frame 0.
int SndBuf_Play(SndBuffer* b, int looping) {
  if (!b) return 0;
  b->looping.store(looping ? 1 : 0);
  b->playing.store(1);
  return 1;
}

// Does not wait, so a pass under way may still mix the current block.
void SndBuf_Stop(SndBuffer* b) {
  if (b) b->playing.store(0);
}

int SndBuf_IsPlaying(const SndBuffer* b) { return b && b->playing.load() ? 1 : 0; }

// In bytes, rounded down to a whole frame: frame 100 of a stereo buffer is 400.
u32 SndBuf_GetPlayCursor(const SndBuffer* b) {
  return b ? b->cursorFrame.load(std::memory_order_acquire) * b->blockAlign : 0;
}

u32 SndBuf_Size(const SndBuffer* b) { return b ? b->size : 0; }
int SndBuf_Channels(const SndBuffer* b) { return b ? b->channels : 0; }
int SndBuf_Rate(const SndBuffer* b) { return b ? b->rate : 0; }

void SndBuf_SetVolume(SndBuffer* b, i32 v) {
  if (!b) return;
  b->volume.store(v < SND_VOLUME_MIN ? SND_VOLUME_MIN : (v > 0 ? 0 : v));
}

i32 SndBuf_GetVolume(const SndBuffer* b) { return b ? b->volume.load() : SND_VOLUME_MIN; }

void SndBuf_SetPan(SndBuffer* b, i32 p) {
  if (!b) return;
  b->pan.store(p < SND_PAN_LEFT ? SND_PAN_LEFT : (p > SND_PAN_RIGHT ? SND_PAN_RIGHT : p));
}

i32 SndBuf_GetPan(const SndBuffer* b) { return b ? b->pan.load() : 0; }

// Preset 0 removes the reverb. Refused while the buffer plays. The new reverb is made before the
// swap, so a failure leaves the old one in place.
int SndBuf_SetReverb(SndBuffer* b, int preset) {
  if (!b || b->playing.load() || preset < 0 || preset >= REVERB_PRESET_COUNT) return 0;
  SndReverb* fresh = nullptr;
  if (preset != 0) {
    fresh = SndReverb_Create(g_I3dl2Presets[preset], SND_MIX_RATE);
    if (!fresh) return 0;
  }
  SndReverb* old = b->reverb.exchange(fresh);
  b->reverbPreset = preset;
  // A pass that began before the stop may still hold the old one.
  WaitForMixPass();
  SndReverb_Destroy(old);
  return 1;
}

int SndBuf_GetReverb(const SndBuffer* b) { return b ? b->reverbPreset : 0; }

void SndMix_Render(i16* out, int frames) {
  // Makes the count odd for the length of the pass; the matching add at the end makes it even
  // again.
  g_MixPass.fetch_add(1);
  t_InMix = true;
  const bool focus = g_WindowFocus.load(std::memory_order_relaxed) != 0;
  float acc[2 * kBlock];
  float src[2 * kBlock];
  float wet[2 * kBlock];
  for (int done = 0; done < frames;) {
    int n = frames - done < kBlock ? frames - done : kBlock;
    std::memset(acc, 0, sizeof(float) * 2 * (size_t)n);
    for (auto& slot : g_Buffers) {
      SndBuffer* b = slot.load();
      if (!b || !b->playing.load(std::memory_order_relaxed)) continue;
      // Read before the volume and focus tests, so a silent buffer still advances and, if
      // one-shot, still ends.
      int made = ReadResampled(b, src, n);
      // Pads a buffer that ended inside the block, so the reverb and the sum get n full frames.
      if (made < n) std::memset(src + 2 * made, 0, sizeof(float) * 2 * (size_t)(n - made));
      SndReverb* rv = b->reverb.load(std::memory_order_acquire);
      if (rv) {
        SndReverb_Process(rv, src, wet, n);
        for (int i = 0; i < 2 * n; ++i) src[i] += wet[i];
      }
      float g = DbToGain(b->volume.load(std::memory_order_relaxed));
      i32 pan = b->pan.load(std::memory_order_relaxed);
      // Pan only lowers the opposite side: pan 1000 leaves the right at full volume and takes 10
      // dB off the left.
      float gl = g * (pan > 0 ? DbToGain(-pan) : 1.0f);
      float gr = g * (pan < 0 ? DbToGain(pan) : 1.0f);
      if (gl == 0.0f && gr == 0.0f) continue;
      // Out of focus a buffer plays on unheard, unless it keeps sounding in the background.
      if (!focus && !b->globalFocus.load(std::memory_order_relaxed)) continue;
      for (int i = 0; i < n; ++i) {
        acc[2 * i] += src[2 * i] * gl;
        acc[2 * i + 1] += src[2 * i + 1] * gr;
      }
    }
    for (int i = 0; i < 2 * n; ++i) {
      float v = acc[i] * 32768.0f;
      // Several loud buffers can sum past full scale; clamping keeps the conversion to 16 bits
      // from wrapping.
      v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
      out[2 * done + i] = (i16)std::lrint(v);
    }
    done += n;
  }
  t_InMix = false;
  g_MixPass.fetch_add(1);
}

void SndBuf_SetGlobalFocus(SndBuffer* b, int on) {
  if (b) b->globalFocus.store(on ? 1 : 0);
}

void SndMix_SetWindowFocus(int focused) { g_WindowFocus.store(focused ? 1 : 0); }

int SndMix_BufferCount() { return g_BufferCount.load(); }
