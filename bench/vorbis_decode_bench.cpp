// Ogg Vorbis decoding through the platform codec, as the streams read it (8,192-byte
// reads). "x_realtime" is how many seconds of sound one second of decoding yields.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio.h"

namespace {

// The cursor that the decoder's three callbacks share through their void pointer. pos stays
// between 0 and data->size(), which Read relies on when it subtracts.
struct Memory {
  const std::vector<u8>* data;
  size_t pos;
};

size_t Read(void* ptr, size_t size, size_t count, void* src) {
  Memory* m = (Memory*)src;
  size_t want = size * count, left = m->data->size() - m->pos;
  size_t n = want < left ? want : left;
  std::memcpy(ptr, m->data->data() + m->pos, n);
  m->pos += n;
  // Counts whole items as fread does; the test keeps a size of 0 from dividing by zero.
  return size ? n / size : 0;
}
int Seek(void* src, i64 off, int whence) {
  Memory* m = (Memory*)src;
  i64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (i64)m->pos : (i64)m->data->size();
  i64 to = base + off;
  // A refused target leaves pos where it was. Landing exactly on the end is allowed, and the next
  // Read then returns 0.
  if (to < 0 || to > (i64)m->data->size()) return -1;
  m->pos = (size_t)to;
  return 0;
}
long Tell(void* src) { return (long)((Memory*)src)->pos; }

const std::vector<u8>& TenSeconds() {
  static std::vector<u8> ogg;
  if (ogg.empty()) {
    std::vector<i16> pcm(44100 * 10 * 2);
    u32 seed = 7;
    for (size_t i = 0; i < pcm.size() / 2; ++i) {
      seed = seed * 1664525u + 1013904223u;
      double t = i / 44100.0;
      // The peak is at most 0.3 + 0.2 + 0.05 = 0.55, about 18,021 of 32,767, so the cast to i16
      // cannot overflow.
      double v = 0.3 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 660 * t) +
                 0.05 * ((double)(seed >> 16) / 32768.0 - 1.0);
      pcm[2 * i] = pcm[2 * i + 1] = (i16)(v * 32767);
    }
    Plat_OggEncode(pcm, 2, 44100, 0.4f, {}, &ogg);
  }
  return ogg;
}

void BM_DecodeVorbis(benchmark::State& state) {
  const std::vector<u8>& ogg = TenSeconds();
  std::vector<u8> buf(8192);
  for (auto _ : state) {
    // Every pass starts at byte 0 with a new decoder, so opening and closing are timed along with
    // the reads.
    Memory m{&ogg, 0};
    PlatOggDecoder* d = Plat_OggOpen(&m, PlatOggIo{Read, Seek, Tell});
    if (!d) {
      state.SkipWithError("the encoded sound does not open");
      break;
    }
    int changed = 0;
    while (Plat_OggRead(d, buf.data(), (int)buf.size(), &changed) > 0) benchmark::DoNotOptimize(buf.data());
    Plat_OggClose(d);
  }
  // With 50 iterations in 2 seconds of measured time this shows 50 * 10 / 2 = 250.
  state.counters["x_realtime"] = benchmark::Counter((double)state.iterations() * 10.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeVorbis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
