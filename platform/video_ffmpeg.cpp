// Movie decoding with FFmpeg's libraries, behind platform/video.h.
//
// Video frames are decoded ahead into a short queue and converted into the screen's format
// only when the engine asks for the frame of the moment; the sound track is resampled to
// the mixer's rate into a ring that the mixer's thread drains. While the sound track plays,
// the samples the mixer has taken are the movie's clock, so picture and sound stay
// together; without sound (muted, none in the file, or after its end) the clock is
// Plat_TimeMs. The SDL back-end decodes on a thread of its own, so a frame never waits for
// a whole picture to decode; the headless back-end decodes on the caller's thread, which
// makes every run give the same frames.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/audio.h"
#include "platform/plat.h"
#include "platform/video.h"

namespace {

constexpr AVRational kTicks = {1, (int)PLAT_VIDEO_TICKS_PER_SECOND};
constexpr size_t kQueueSoftCap = 8;   // decoded frames the thread keeps ahead
constexpr size_t kQueueHardCap = 48;  // beyond this the oldest are dropped
constexpr i64 kAudioRingFrames = 2 * PLAT_AUDIO_RATE;
constexpr i64 kAudioLead = PLAT_AUDIO_RATE / 2;  // sound kept decoded ahead of the clock
constexpr int kMaxSide = 4096;

struct QueuedFrame {
  AVFrame* frame;
  i64 pts;  // ticks from the movie's start
};

}  // namespace

struct PlatVideoDecoder {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* vctx = nullptr;
  AVCodecContext* actx = nullptr;
  int vstream = -1, astream = -1;
  i64 startPts[2] = {0, 0};  // first time stamp of the video and the sound stream
  AVRational vtb{1, 1}, atb{1, 1};
  i64 frameTicks = 400000;  // one frame's length (25 fps until the file says otherwise)
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* scratch = nullptr;
  PlatVideoInfo info{};

  // Guarded by m (the decode thread and the main thread).
  std::mutex m;
  std::condition_variable cv;
  std::deque<QueuedFrame> queue;
  bool demuxEnded = false, videoEnded = false, audioEnded = true;
  bool decodeError = false;
  i64 audioFrom = 0;  // sound before this tick (a seek's target) is dropped
  i64 lastPts = -1;   // of the frame decoded last
  bool firstFrameDamaged = false;
  std::thread thread;
  bool quit = false;

  // The frame last handed out (main thread).
  AVFrame* shown = nullptr;
  i64 shownPts = -1;
  u64 shownSerial = 0;  // counts the frames handed out
  // Where the last conversion went: the same frame is not converted again into the same
  // buffer (the frame loop runs faster than the movie's frames come).
  u64 convertedSerial = 0;
  void* convertedPixels = nullptr;
  int convertedPitch = 0;
  AVPixelFormat convertedFormat = AV_PIX_FMT_NONE;

  // Sound ring: written under m, read by the mixer without a lock.
  std::vector<i16> ring;
  std::atomic<i64> written{0}, taken{0};
  std::atomic<int> gate{0};  // 1 while the ring is being reset: the reader takes nothing
  std::atomic<int> reading{0};

  // Clock (main thread, except `running` and `audioClock`, read by the reader).
  std::atomic<int> running{0};
  std::atomic<int> audioClock{0};
  i64 basePos = 0;
  i64 takenAtBase = 0;
  u32 runStartMs = 0;
};

namespace {

i64 ToTicks(i64 pts, i64 start, AVRational tb) {
  if (pts == AV_NOPTS_VALUE) return 0;
  return av_rescale_q(pts - start, tb, kTicks);
}

i64 FrameTime(const AVFrame* f) {
  return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
}

AVCodecContext* OpenCodec(AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  // One thread inside the codec: the order of work must not depend on timing.
  c->thread_count = 1;
  if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

i64 RingFill(const PlatVideoDecoder* d) { return d->written.load() - d->taken.load(); }

// Appends converted sound, dropping what lies before audioFrom. Under m.
void PushAudio(PlatVideoDecoder* d, AVFrame* f) {
  if (!d->swr) return;
  const i64 pts = ToTicks(FrameTime(f), d->startPts[1], d->atb);
  int outMax = (int)av_rescale_rnd(swr_get_delay(d->swr, d->actx->sample_rate) + f->nb_samples, PLAT_AUDIO_RATE,
                                   d->actx->sample_rate, AV_ROUND_UP);
  if (outMax <= 0) return;
  std::vector<i16> tmp((size_t)outMax * 2);
  u8* outp = (u8*)tmp.data();
  int n = swr_convert(d->swr, &outp, outMax, (const u8**)f->extended_data, f->nb_samples);
  if (n <= 0) return;
  int skip = 0;
  if (pts < d->audioFrom) {
    i64 lateFrames = av_rescale(d->audioFrom - pts, PLAT_AUDIO_RATE, PLAT_VIDEO_TICKS_PER_SECOND);
    if (lateFrames >= n) return;
    skip = (int)lateFrames;
  }
  i64 w = d->written.load();
  const i64 room = kAudioRingFrames - (w - d->taken.load());
  const i64 count = std::min<i64>(n - skip, room);  // more than the ring holds is dropped
  for (i64 i = 0; i < count; ++i) {
    const size_t at = (size_t)((w + i) % kAudioRingFrames) * 2;
    d->ring[at] = tmp[(size_t)(skip + i) * 2];
    d->ring[at + 1] = tmp[(size_t)(skip + i) * 2 + 1];
  }
  d->written.store(w + count);
}

void PushVideo(PlatVideoDecoder* d, AVFrame* f) {
  if (d->lastPts < 0 && d->queue.empty())
    d->firstFrameDamaged = f->decode_error_flags != 0 || (f->flags & AV_FRAME_FLAG_CORRUPT) != 0;
  AVFrame* keep = av_frame_clone(f);
  if (!keep) return;
  // A frame without a time stamp (the last one out of the decoder, say) follows the one
  // before it.
  const i64 t = FrameTime(f);
  const i64 pts = t != AV_NOPTS_VALUE ? ToTicks(t, d->startPts[0], d->vtb) : d->lastPts + d->frameTicks;
  d->lastPts = pts;
  d->queue.push_back({keep, pts});
  while (d->queue.size() > kQueueHardCap) {
    av_frame_free(&d->queue.front().frame);
    d->queue.pop_front();
  }
}

void Receive(PlatVideoDecoder* d, AVCodecContext* c, bool video) {
  for (;;) {
    int r = avcodec_receive_frame(c, d->scratch);
    if (r == AVERROR(EAGAIN)) return;
    if (r == AVERROR_EOF) {
      (video ? d->videoEnded : d->audioEnded) = true;
      return;
    }
    if (r < 0) {
      if (video) d->decodeError = true;
      return;
    }
    if (video)
      PushVideo(d, d->scratch);
    else
      PushAudio(d, d->scratch);
    av_frame_unref(d->scratch);
  }
}

// One step of demuxing and decoding; false when nothing is left to do. Under m.
bool PumpOne(PlatVideoDecoder* d) {
  if (d->demuxEnded) return false;
  int r = av_read_frame(d->fmt, d->pkt);
  if (r < 0) {
    d->demuxEnded = true;
    avcodec_send_packet(d->vctx, nullptr);
    Receive(d, d->vctx, true);
    d->videoEnded = true;
    if (d->actx) {
      avcodec_send_packet(d->actx, nullptr);
      Receive(d, d->actx, false);
    }
    d->audioEnded = true;
    return false;
  }
  if (d->pkt->stream_index == d->vstream) {
    if (avcodec_send_packet(d->vctx, d->pkt) >= 0) Receive(d, d->vctx, true);
  } else if (d->actx && d->pkt->stream_index == d->astream) {
    if (avcodec_send_packet(d->actx, d->pkt) >= 0) Receive(d, d->actx, false);
  }
  av_packet_unref(d->pkt);
  return true;
}

i64 Position(PlatVideoDecoder* d) {
  if (!d->running.load()) return d->basePos;
  i64 pos;
  if (d->audioClock.load())
    pos = d->basePos + av_rescale(d->taken.load() - d->takenAtBase, PLAT_VIDEO_TICKS_PER_SECOND, PLAT_AUDIO_RATE);
  else
    pos = d->basePos + (i64)(u32)(Plat_TimeMs() - d->runStartMs) * 10000;
  return pos;
}

// Fixes the clock at its value and restarts it from there (used when it changes kind).
void Rebase(PlatVideoDecoder* d, bool audio) {
  d->basePos = Position(d);
  d->takenAtBase = d->taken.load();
  d->runStartMs = Plat_TimeMs();
  d->audioClock.store(audio ? 1 : 0);
}

bool WantsMore(PlatVideoDecoder* d, i64 pos) {
  if (d->demuxEnded) return false;
  bool videoShort = d->queue.size() < kQueueSoftCap && (d->queue.empty() || d->queue.back().pts <= pos + d->frameTicks);
  bool audioShort = d->actx && !d->audioEnded && RingFill(d) < kAudioLead;
  return videoShort || audioShort;
}

void DecodeThread(PlatVideoDecoder* d) {
  std::unique_lock<std::mutex> lock(d->m);
  while (!d->quit) {
    // The clock is read without the main thread's help: it only moves forward.
    bool more =
        !d->demuxEnded && (d->queue.size() < kQueueSoftCap || (d->actx && !d->audioEnded && RingFill(d) < kAudioLead));
    if (more) {
      PumpOne(d);
      lock.unlock();
      lock.lock();
    } else {
      d->cv.wait_for(lock, std::chrono::milliseconds(5));
    }
  }
}

void ResetRing(PlatVideoDecoder* d) {
  d->gate.store(1);
  while (d->reading.load()) std::this_thread::yield();
  d->written.store(0);
  d->taken.store(0);
  d->takenAtBase = 0;
  d->gate.store(0);
}

AVPixelFormat PixelFormatFor(const PlatVideoFormat& f) {
  if (f.bpp == 32 && f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF) return AV_PIX_FMT_BGR0;
  if (f.bpp == 24 && f.rMask == 0xFF0000 && f.gMask == 0xFF00 && f.bMask == 0xFF) return AV_PIX_FMT_BGR24;
  if (f.bpp == 16 && f.rMask == 0xF800 && f.gMask == 0x07E0 && f.bMask == 0x001F) return AV_PIX_FMT_RGB565LE;
  if (f.bpp == 16 && f.rMask == 0x7C00 && f.gMask == 0x03E0 && f.bMask == 0x001F) return AV_PIX_FMT_RGB555LE;
  return AV_PIX_FMT_NONE;
}

}  // namespace

PlatVideoDecoder* Plat_VideoOpen(const char* pathSjis, int withAudio) {
  if (!pathSjis || !*pathSjis) return nullptr;
  const std::string path = Plat_FindPathUtf8(pathSjis);
  if (path.empty()) return nullptr;
  av_log_set_level(AV_LOG_QUIET);
  auto* d = new PlatVideoDecoder;
  if (avformat_open_input(&d->fmt, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(d->fmt, nullptr) < 0) {
    Plat_VideoClose(d);
    return nullptr;
  }
  d->vstream = av_find_best_stream(d->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d->vstream < 0) {
    Plat_VideoClose(d);
    return nullptr;
  }
  AVStream* vs = d->fmt->streams[d->vstream];
  d->vctx = OpenCodec(vs);
  if (!d->vctx || d->vctx->width <= 0 || d->vctx->height <= 0 || d->vctx->width > kMaxSide ||
      d->vctx->height > kMaxSide) {
    Plat_VideoClose(d);
    return nullptr;
  }
  d->vtb = vs->time_base;
  d->startPts[0] = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;
  AVRational rate = av_guess_frame_rate(d->fmt, vs, nullptr);
  if (rate.num > 0 && rate.den > 0) d->frameTicks = av_rescale(PLAT_VIDEO_TICKS_PER_SECOND, rate.den, rate.num);
  d->info.width = d->vctx->width;
  d->info.height = d->vctx->height;
  d->info.mpeg1Video = vs->codecpar->codec_id == AV_CODEC_ID_MPEG1VIDEO;
  d->info.mpegSystemStream = d->fmt->iformat && std::strcmp(d->fmt->iformat->name, "mpeg") == 0;
  if (vs->duration != AV_NOPTS_VALUE)
    d->info.duration = av_rescale_q(vs->duration, vs->time_base, kTicks);
  else if (d->fmt->duration != AV_NOPTS_VALUE)
    d->info.duration = av_rescale_q(d->fmt->duration, AV_TIME_BASE_Q, kTicks);
  else
    d->info.duration = -1;

  if (withAudio) {
    d->astream = av_find_best_stream(d->fmt, AVMEDIA_TYPE_AUDIO, -1, d->vstream, nullptr, 0);
    if (d->astream >= 0) {
      AVStream* as = d->fmt->streams[d->astream];
      d->actx = OpenCodec(as);
      if (d->actx) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&d->swr, &stereo, AV_SAMPLE_FMT_S16, PLAT_AUDIO_RATE, &d->actx->ch_layout,
                                d->actx->sample_fmt, d->actx->sample_rate, 0, nullptr) < 0 ||
            swr_init(d->swr) < 0) {
          swr_free(&d->swr);
          avcodec_free_context(&d->actx);
        }
      }
      if (d->actx) {
        d->atb = as->time_base;
        // Sound and picture share the movie's first time stamp, so their offset survives.
        d->startPts[1] = av_rescale_q(d->startPts[0], d->vtb, d->atb);
        d->audioEnded = false;
        d->info.hasAudio = 1;
        d->ring.assign((size_t)kAudioRingFrames * 2, 0);
      }
    }
  }
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
    if ((int)i != d->vstream && (int)i != d->astream) d->fmt->streams[i]->discard = AVDISCARD_ALL;
  d->pkt = av_packet_alloc();
  d->scratch = av_frame_alloc();
  if (!d->pkt || !d->scratch) {
    Plat_VideoClose(d);
    return nullptr;
  }
  // A file that gives no picture at all (cut short, or not really a movie) is refused here
  // rather than played as a black screen.
  while (d->queue.empty() && PumpOne(d)) {
  }
  if (d->queue.empty() || d->firstFrameDamaged) {
    Plat_VideoClose(d);
    return nullptr;
  }
  d->audioClock.store(d->info.hasAudio);
  if (Plat_Backend() == PLAT_BACKEND_SDL) d->thread = std::thread(DecodeThread, d);
  return d;
}

void Plat_VideoClose(PlatVideoDecoder* d) {
  if (!d) return;
  if (d->thread.joinable()) {
    {
      std::lock_guard<std::mutex> g(d->m);
      d->quit = true;
    }
    d->cv.notify_all();
    d->thread.join();
  }
  d->running.store(0);
  ResetRing(d);
  for (auto& q : d->queue) av_frame_free(&q.frame);
  av_frame_free(&d->shown);
  av_frame_free(&d->scratch);
  av_packet_free(&d->pkt);
  sws_freeContext(d->sws);
  swr_free(&d->swr);
  avcodec_free_context(&d->vctx);
  avcodec_free_context(&d->actx);
  avformat_close_input(&d->fmt);
  delete d;
}

void Plat_VideoGetInfo(PlatVideoDecoder* d, PlatVideoInfo* out) {
  if (!out) return;
  *out = d ? d->info : PlatVideoInfo{};
}

void Plat_VideoRun(PlatVideoDecoder* d) {
  if (!d || d->running.load()) return;
  d->runStartMs = Plat_TimeMs();
  d->takenAtBase = d->taken.load();
  d->running.store(1);
}

void Plat_VideoStop(PlatVideoDecoder* d) {
  if (!d || !d->running.load()) return;
  d->basePos = Position(d);
  d->running.store(0);
}

int Plat_VideoSeek(PlatVideoDecoder* d, i64 ticks) {
  if (!d) return 0;
  if (ticks < 0) ticks = 0;
  const bool wasRunning = d->running.load() != 0;
  d->running.store(0);
  std::lock_guard<std::mutex> g(d->m);
  i64 target = av_rescale_q(ticks, kTicks, d->vtb) + d->startPts[0];
  int r = avformat_seek_file(d->fmt, d->vstream, INT64_MIN, target, target, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = av_seek_frame(d->fmt, d->vstream, target, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(d->vctx);
  if (d->actx) avcodec_flush_buffers(d->actx);
  if (d->swr) swr_init(d->swr);
  for (auto& q : d->queue) av_frame_free(&q.frame);
  d->queue.clear();
  av_frame_free(&d->shown);
  d->shownPts = -1;
  ++d->shownSerial;
  d->demuxEnded = d->videoEnded = false;
  d->audioEnded = d->actx == nullptr;
  d->decodeError = false;
  d->audioFrom = ticks;
  d->lastPts = ticks - d->frameTicks;
  ResetRing(d);
  d->basePos = ticks;
  d->audioClock.store(d->actx ? 1 : 0);
  if (wasRunning) {
    d->runStartMs = Plat_TimeMs();
    d->running.store(1);
  }
  d->cv.notify_all();
  return r >= 0 ? 1 : 0;
}

i64 Plat_VideoPosition(PlatVideoDecoder* d) { return d ? Position(d) : 0; }

PlatVideoFrameResult Plat_VideoFrame(PlatVideoDecoder* d, const PlatVideoFormat& format, void* pixels, int pitch) {
  if (!d || !pixels) return PLAT_VIDEO_ERROR;
  const AVPixelFormat dstFmt = PixelFormatFor(format);
  if (dstFmt == AV_PIX_FMT_NONE) return PLAT_VIDEO_ERROR;
  std::unique_lock<std::mutex> lock(d->m);
  // The sound's end hands the clock to the timer, so the rest of the picture plays on.
  if (d->audioClock.load() && d->audioEnded && RingFill(d) == 0) Rebase(d, false);
  i64 pos = Position(d);
  if (!d->thread.joinable()) {
    while (WantsMore(d, pos) && PumpOne(d)) {
      while (d->queue.size() > 1 && d->queue[1].pts <= pos) {
        av_frame_free(&d->queue.front().frame);
        d->queue.pop_front();
      }
    }
  }
  // The newest frame due at the position (the first one when none is due yet).
  while (!d->queue.empty() && (d->queue.front().pts <= pos || !d->shown)) {
    av_frame_free(&d->shown);
    d->shown = d->queue.front().frame;
    d->shownPts = d->queue.front().pts;
    ++d->shownSerial;
    d->queue.pop_front();
  }
  const bool ended = d->videoEnded && d->queue.empty();
  lock.unlock();
  d->cv.notify_all();
  if (!d->shown) return d->decodeError || ended ? PLAT_VIDEO_ERROR : PLAT_VIDEO_ENDED;
  if (ended && pos >= d->shownPts + d->frameTicks) return PLAT_VIDEO_ENDED;
  const int w = d->info.width, h = d->info.height;
  if (d->shown->width != w || d->shown->height != h) return PLAT_VIDEO_ERROR;
  if (d->convertedSerial == d->shownSerial && d->convertedPixels == pixels && d->convertedPitch == pitch &&
      d->convertedFormat == dstFmt)
    return PLAT_VIDEO_FRAME;
  // Fixed settings: the same frame converts to the same pixels on every machine.
  d->sws = sws_getCachedContext(d->sws, w, h, (AVPixelFormat)d->shown->format, w, h, dstFmt,
                                SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (!d->sws) return PLAT_VIDEO_ERROR;
  u8* dst[4] = {(u8*)pixels, nullptr, nullptr, nullptr};
  int dstPitch[4] = {pitch, 0, 0, 0};
  sws_scale(d->sws, d->shown->data, d->shown->linesize, 0, h, dst, dstPitch);
  d->convertedSerial = d->shownSerial;
  d->convertedPixels = pixels;
  d->convertedPitch = pitch;
  d->convertedFormat = dstFmt;
  return PLAT_VIDEO_FRAME;
}

int Plat_VideoReadAudio(PlatVideoDecoder* d, i16* out, int frames) {
  if (!d || !out || frames <= 0 || !d->info.hasAudio) return 0;
  d->reading.fetch_add(1);
  int n = 0;
  if (!d->gate.load() && d->running.load()) {
    const i64 t = d->taken.load();
    const i64 avail = d->written.load() - t;
    n = (int)std::min<i64>(avail, frames);
    for (int i = 0; i < n; ++i) {
      const size_t at = (size_t)((t + i) % kAudioRingFrames) * 2;
      out[2 * i] = d->ring[at];
      out[2 * i + 1] = d->ring[at + 1];
    }
    d->taken.store(t + n);
  }
  d->reading.fetch_sub(1);
  return n;
}
