#include "audio/reverb.h"

#include <cmath>
#include <cstring>
#include <new>

const I3dl2Params g_I3dl2Presets[REVERB_PRESET_COUNT] = {
    {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f},     // default
    {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f},     // generic
    {-1000, -6000, 0.0f, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f, 5000.0f},    // padded cell
    {-1000, -454, 0.0f, 0.40f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f, 5000.0f},      // room
    {-1000, -1200, 0.0f, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f, 5000.0f},     // bathroom
    {-1000, -6000, 0.0f, 0.50f, 0.10f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f, 5000.0f},  // living room
    {-1000, -300, 0.0f, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f, 5000.0f},       // stone room
    {-1000, -476, 0.0f, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 100.0f, 100.0f, 5000.0f},     // auditorium
    {-1000, -500, 0.0f, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 100.0f, 100.0f, 5000.0f},      // concert hall
    {-1000, 0, 0.0f, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f, 5000.0f},        // cave
    {-1000, -698, 0.0f, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 100.0f, 100.0f, 5000.0f},      // arena
    {-1000, -1000, 0.0f, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 100.0f, 100.0f, 5000.0f},    // hangar
    {-1000, -4000, 0.0f, 0.30f, 0.10f, -1831, 0.002f, -1630, 0.030f, 100.0f, 100.0f, 5000.0f},  // carpeted hallway
    {-1000, -300, 0.0f, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f, 5000.0f},     // hallway
    {-1000, -237, 0.0f, 2.70f, 0.79f, -1214, 0.013f, 395, 0.020f, 100.0f, 100.0f, 5000.0f},     // stone corridor
    {-1000, -270, 0.0f, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100.0f, 100.0f, 5000.0f},      // alley
    {-1000, -3300, 0.0f, 1.49f, 0.54f, -2560, 0.162f, -613, 0.088f, 79.0f, 100.0f, 5000.0f},    // forest
    {-1000, -800, 0.0f, 1.49f, 0.67f, -2273, 0.007f, -2217, 0.011f, 50.0f, 100.0f, 5000.0f},    // city
    {-1000, -2500, 0.0f, 1.49f, 0.21f, -2780, 0.300f, -2014, 0.100f, 27.0f, 100.0f, 5000.0f},   // mountains
    {-1000, -1000, 0.0f, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f, 5000.0f},   // quarry
    {-1000, -2000, 0.0f, 1.49f, 0.50f, -2466, 0.179f, -2514, 0.100f, 21.0f, 100.0f, 5000.0f},   // plain
    {-1000, 0, 0.0f, 1.65f, 1.50f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f, 5000.0f},      // parking lot
    {-1000, -1000, 0.0f, 2.81f, 0.14f, 429, 0.014f, 648, 0.021f, 80.0f, 60.0f, 5000.0f},        // sewer pipe
    {-1000, -4000, 0.0f, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f, 5000.0f},    // underwater
    {-1000, -600, 0.0f, 1.10f, 0.83f, -400, 0.005f, 500, 0.010f, 100.0f, 100.0f, 5000.0f},      // small room
    {-1000, -600, 0.0f, 1.30f, 0.83f, -1000, 0.010f, -200, 0.020f, 100.0f, 100.0f, 5000.0f},    // medium room
    {-1000, -600, 0.0f, 1.50f, 0.83f, -1600, 0.020f, -1000, 0.040f, 100.0f, 100.0f, 5000.0f},   // large room
    {-1000, -600, 0.0f, 1.80f, 0.70f, -1300, 0.015f, -800, 0.030f, 100.0f, 100.0f, 5000.0f},    // medium hall
    {-1000, -600, 0.0f, 1.80f, 0.70f, -2000, 0.030f, -1400, 0.060f, 100.0f, 100.0f, 5000.0f},   // large hall
    {-1000, -200, 0.0f, 1.30f, 0.90f, 0, 0.002f, 0, 0.010f, 100.0f, 75.0f, 5000.0f},            // plate
};

namespace {

constexpr int kLines = 4;
constexpr int kTaps = 6;
constexpr int kPreDelaySize = 1 << 15;  // > 0.4 s at 48 kHz: reflections plus reverb delay
constexpr int kLineSize = 1 << 13;      // > 150 ms
constexpr int kAllpassSize = 1 << 10;

// Mutually prime lengths (ms at full density) keep the modes of the lines apart.
constexpr float kLineMs[kLines] = {43.7f, 51.3f, 59.9f, 67.1f};
constexpr float kTapMs[kTaps] = {0.0f, 3.3f, 7.9f, 11.3f, 16.7f, 21.1f};
constexpr float kAllpassMs[2] = {4.7f, 6.1f};

float MilliBelToGain(i32 mb) { return mb <= -10000 ? 0.0f : std::pow(10.0f, (float)mb / 2000.0f); }

// A first-order high shelf: unity gain at low frequencies and hf far above the corner,
// y = lp + hf (x - lp) over a one-pole low-pass at the corner.
struct Shelf {
  float a = 0;
  float hf = 1;
  float lp = 0;
  void Set(float gainHf, float corner, float fs) {
    hf = gainHf < 0 ? 0 : (gainHf > 1 ? 1 : gainHf);
    a = std::exp(-2.0f * 3.14159265f * corner / fs);
  }
  float Run(float x) {
    lp = (1.0f - a) * x + a * lp;
    return lp + hf * (x - lp);
  }
};

}  // namespace

struct SndReverb {
  int rate;
  float preDelay[kPreDelaySize];
  int prePos;
  int tapDelay[kTaps];
  float tapGain[kTaps][2];
  int lateDelay;
  float lateGain;
  Shelf roomHf;
  float ap[2][kAllpassSize];
  int apLen[2];
  int apPos[2];
  float apCoef;
  float line[kLines][kLineSize];
  int lineLen[kLines];
  int linePos[kLines];
  float lineGain[kLines];
  Shelf damp[kLines];
};

SndReverb* SndReverb_Create(const I3dl2Params& p, int rate) {
  SndReverb* r = new (std::nothrow) SndReverb;
  if (!r) return nullptr;
  if (rate < 8000) rate = 8000;
  if (rate > 48000) rate = 48000;
  r->rate = rate;
  float fs = (float)rate;
  float room = MilliBelToGain(p.room);
  float decay = p.decayTime < 0.1f ? 0.1f : (p.decayTime > 20.0f ? 20.0f : p.decayTime);
  // A high-frequency decay longer than the low one would need gain above 1 in the loop:
  // high frequencies then decay with the rest.
  float hfRatio = p.decayHFRatio < 0.1f ? 0.1f : (p.decayHFRatio > 1.0f ? 1.0f : p.decayHFRatio);
  float hfRef = p.hfReference < 20.0f ? 20.0f : (p.hfReference > fs * 0.45f ? fs * 0.45f : p.hfReference);
  // The shelves turn over an octave below the reference, so that it lies on their top.
  float corner = hfRef * 0.5f;

  // Input colour: the room's level at high frequencies.
  r->roomHf.Set(MilliBelToGain(p.roomHF), corner, fs);

  // Early reflections: taps spread after the reflections delay, alternating sides.
  float refl = room * MilliBelToGain(p.reflections);
  float reflDelay = p.reflectionsDelay < 0 ? 0 : (p.reflectionsDelay > 0.3f ? 0.3f : p.reflectionsDelay);
  for (int t = 0; t < kTaps; ++t) {
    r->tapDelay[t] = 1 + (int)((reflDelay + kTapMs[t] / 1000.0f) * fs);
    float g = refl / std::sqrt((float)kTaps) * (1.0f - 0.1f * (float)t);
    r->tapGain[t][0] = (t & 1) ? g * 0.6f : g;
    r->tapGain[t][1] = (t & 1) ? g : g * 0.6f;
  }
  float revDelay = p.reverbDelay < 0 ? 0 : (p.reverbDelay > 0.1f ? 0.1f : p.reverbDelay);
  r->lateDelay = 1 + (int)((reflDelay + revDelay) * fs);
  // The network's output sums four lines of unit-energy feedback.
  r->lateGain = room * MilliBelToGain(p.reverb) * 0.35f;

  float diffusion = p.diffusion < 0 ? 0 : (p.diffusion > 100 ? 100 : p.diffusion);
  r->apCoef = 0.65f * diffusion / 100.0f;
  for (int i = 0; i < 2; ++i) {
    r->apLen[i] = (int)(kAllpassMs[i] / 1000.0f * fs);
    r->apPos[i] = 0;
  }

  float density = p.density < 0 ? 0 : (p.density > 100 ? 100 : p.density);
  float scale = 0.4f + 0.6f * density / 100.0f;
  for (int i = 0; i < kLines; ++i) {
    int len = (int)(kLineMs[i] * scale / 1000.0f * fs);
    if (len < 16) len = 16;
    if (len > kLineSize - 1) len = kLineSize - 1;
    r->lineLen[i] = len;
    r->linePos[i] = 0;
    // -60 dB after decay seconds: each pass through a line of len samples loses
    // 60 * len / (decay * fs) dB.
    float g = std::pow(10.0f, -3.0f * (float)len / (decay * fs));
    float gHf = std::pow(10.0f, -3.0f * (float)len / (decay * hfRatio * fs));
    r->lineGain[i] = g;
    r->damp[i].Set(gHf / g, corner, fs);
  }
  SndReverb_Reset(r);
  return r;
}

void SndReverb_Destroy(SndReverb* r) { delete r; }

void SndReverb_Reset(SndReverb* r) {
  if (!r) return;
  std::memset(r->preDelay, 0, sizeof r->preDelay);
  std::memset(r->ap, 0, sizeof r->ap);
  std::memset(r->line, 0, sizeof r->line);
  for (Shelf& d : r->damp) d.lp = 0;
  r->prePos = 0;
  r->roomHf.lp = 0;
  for (int i = 0; i < 2; ++i) r->apPos[i] = 0;
  for (int i = 0; i < kLines; ++i) r->linePos[i] = 0;
}

void SndReverb_Process(SndReverb* r, const float* in, float* wet, int frames) {
  const int mask = kPreDelaySize - 1;
  for (int n = 0; n < frames; ++n) {
    float x = 0.5f * (in[2 * n] + in[2 * n + 1]);
    r->preDelay[r->prePos] = r->roomHf.Run(x);

    float outL = 0, outR = 0;
    for (int t = 0; t < kTaps; ++t) {
      float s = r->preDelay[(r->prePos - r->tapDelay[t]) & mask];
      outL += s * r->tapGain[t][0];
      outR += s * r->tapGain[t][1];
    }

    // Late reverb: diffuse the delayed input, then the feedback network.
    float late = r->preDelay[(r->prePos - r->lateDelay) & mask];
    for (int i = 0; i < 2; ++i) {
      float* buf = r->ap[i];
      int len = r->apLen[i];
      float d = buf[r->apPos[i]];
      float v = late + r->apCoef * d;
      buf[r->apPos[i]] = v;
      late = d - r->apCoef * v;
      if (++r->apPos[i] >= len) r->apPos[i] = 0;
    }

    float o[kLines];
    for (int i = 0; i < kLines; ++i) {
      float d = r->line[i][r->linePos[i]];
      // Loss per pass: the broadband gain and the high-frequency damping.
      o[i] = r->damp[i].Run(d) * r->lineGain[i];
    }
    // Householder feedback (unitary): x - 2/N * sum.
    float sum = (o[0] + o[1] + o[2] + o[3]) * 0.5f;
    for (int i = 0; i < kLines; ++i) {
      r->line[i][r->linePos[i]] = o[i] - sum + late;
      if (++r->linePos[i] >= r->lineLen[i]) r->linePos[i] = 0;
    }
    outL += (o[0] - o[2] + o[1] * 0.5f) * r->lateGain;
    outR += (o[1] - o[3] + o[2] * 0.5f) * r->lateGain;

    wet[2 * n] = outL;
    wet[2 * n + 1] = outR;
    r->prePos = (r->prePos + 1) & mask;
  }
}
