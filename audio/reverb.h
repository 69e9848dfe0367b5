// The environmental reverb a sound buffer can carry: an algorithmic reverb of our own
// (early reflections from a tapped delay, late reverb from a feedback delay network with
// frequency-dependent decay) driven by the 30 standard I3DL2 environment parameter sets.
#pragma once
#include "types.h"

// One I3DL2 environment, in the units of the standard (mB = hundredths of a decibel).
struct I3dl2Params {
  i32 room;               // mB, level of the whole reflected sound
  i32 roomHF;             // mB, its level at hfReference
  float roomRolloff;      // distance roll-off (no distance here: unused)
  float decayTime;        // s, late reverb decay to -60 dB at low frequencies
  float decayHFRatio;     // high-frequency decay time over decayTime
  i32 reflections;        // mB, early reflections relative to room
  float reflectionsDelay; // s, first reflection after the direct sound
  i32 reverb;             // mB, late reverb relative to room
  float reverbDelay;      // s, late reverb after the first reflection
  float diffusion;        // %, echo density of the late reverb
  float density;          // %, modal density (delay lengths)
  float hfReference;      // Hz
};

// The standard environments in their published order: 0 default, 1 generic, 2 padded cell,
// 3 room, ..., 29 plate. The engine uses 1..29; 0 means no reverb.
constexpr int REVERB_PRESET_COUNT = 30;
extern const I3dl2Params g_I3dl2Presets[REVERB_PRESET_COUNT];

struct SndReverb;

// Builds a reverb for the parameters at the given rate. Null when out of memory. Owned
// by the caller (SndReverb_Destroy).
SndReverb* SndReverb_Create(const I3dl2Params& p, int rate);
void SndReverb_Destroy(SndReverb* r);
// Clears the delay lines (no tail).
void SndReverb_Reset(SndReverb* r);
// Reads frames of stereo input (in, interleaved) and writes the wet signal only
// (wet, interleaved, may not alias in). No allocation; safe on the audio thread.
void SndReverb_Process(SndReverb* r, const float* in, float* wet, int frames);
