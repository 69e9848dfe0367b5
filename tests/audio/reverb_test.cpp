#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/reverb.h"

namespace {

// The decay time of an impulse response: Schroeder's backward integral of its energy,
// below 1 kHz (the presets give the low-frequency decay), the -5 to -35 dB slope
// extended to 60 dB.
double MeasureDecay(const std::vector<float>& ir, double rate) {
  // Two one-pole low-passes at 500 Hz take the high band out of the measure.
  double a = std::exp(-2 * M_PI * 500 / rate), s1 = 0, s2 = 0;
  std::vector<double> e(ir.size());
  for (size_t i = 0; i < ir.size(); ++i) {
    s1 = (1 - a) * ir[i] + a * s1;
    s2 = (1 - a) * s1 + a * s2;
    e[i] = s2 * s2;
  }
  for (size_t i = e.size() - 1; i-- > 0;) e[i] += e[i + 1];
  double total = e[0];
  auto timeAt = [&](double db) {
    double level = total * std::pow(10.0, db / 10);
    for (size_t i = 0; i < e.size(); ++i)
      if (e[i] <= level) return i / rate;
    return e.size() / rate;
  };
  return (timeAt(-35) - timeAt(-5)) * 2.0;
}

TEST(SoundReverb, EachPresetDecaysInItsDecayTime) {
  const int rate = 44100;
  for (int p = 1; p < REVERB_PRESET_COUNT; ++p) {
    const I3dl2Params& params = g_I3dl2Presets[p];
    SndReverb* r = SndReverb_Create(params, rate);
    ASSERT_NE(r, nullptr);
    size_t n = (size_t)(params.decayTime * 1.5 * rate) + rate / 2;
    std::vector<float> in(2 * n, 0.0f), wet(2 * n);
    in[0] = in[1] = 1.0f;
    SndReverb_Process(r, in.data(), wet.data(), (int)n);
    std::vector<float> ir(n);
    double peak = 0;
    for (size_t i = 0; i < n; ++i) {
      ir[i] = wet[2 * i] + wet[2 * i + 1];
      peak = std::max(peak, (double)std::fabs(ir[i]));
    }
    double t = MeasureDecay(ir, rate);
    EXPECT_NEAR(t, params.decayTime, params.decayTime * 0.15 + 0.03) << "preset " << p;
    EXPECT_LT(peak, 1.0) << "preset " << p;
    // Silence in, silence out once the tail is gone.
    SndReverb_Reset(r);
    std::vector<float> zero(2 * 64, 0.0f), out(2 * 64, 1.0f);
    SndReverb_Process(r, zero.data(), out.data(), 64);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    SndReverb_Destroy(r);
  }
}

}  // namespace
