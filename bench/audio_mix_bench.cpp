// The mix of 16 streams per 1,024-frame period: several at rates that need resampling,
// five with reverb. "period_share" is the time one mix takes as a share of the period's
// duration (1,024 / 44,100 s); below 1 the mix keeps up.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "audio/mixer.h"

namespace {

void FillNoise(SndBuffer* b, u32 seed) {
  void *p1, *p2;
  u32 n1, n2;
  if (!SndBuf_Lock(b, 0, SndBuf_Size(b), &p1, &n1, &p2, &n2)) return;
  i16* s = (i16*)p1;
  for (u32 i = 0; i < n1 / 2; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s[i] = (i16)((i32)(seed >> 16) - 32768) / 8;
  }
  SndBuf_Unlock(b, p1, n1, p2, n2);
}

void BM_Mix16Streams(benchmark::State& state) {
  const int rates[16] = {44100, 44100, 44100, 44100, 44100, 44100, 22050, 22050,
                         48000, 48000, 32000, 11025, 44100, 44100, 22050, 48000};
  std::vector<SndBuffer*> bufs;
  for (int i = 0; i < 16; ++i) {
    int channels = i % 3 == 2 ? 1 : 2;
    SndBuffer* b = SndBuf_Create(channels, rates[i], 5u * (u32)rates[i] * (u32)channels * 2);
    FillNoise(b, (u32)i + 1);
    if (i < 5) SndBuf_SetReverb(b, 1 + i * 5);
    SndBuf_SetVolume(b, -1200);
    SndBuf_SetPan(b, (i % 5 - 2) * 1000);
    SndBuf_Play(b, 1);
    bufs.push_back(b);
  }
  std::vector<i16> out(2 * 1024);
  for (auto _ : state) {
    SndMix_Render(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["period_share"] =
      benchmark::Counter((double)state.iterations() * 1024.0 / 44100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (SndBuffer* b : bufs) SndBuf_Release(b);
}
BENCHMARK(BM_Mix16Streams)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
