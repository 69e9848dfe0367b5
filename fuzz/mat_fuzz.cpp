// .mat effect-animation timings: the parser on the input as it stands (a refused file
// leaves the record untouched), then a parsed one played by an instance at times taken
// from the input, with a stop part way: every evaluation gives a step of the definition
// or none, and an opacity in 0..1.
//
// Input: u32 delay, u16 time step, u8 steps, u8 step of the stop, u16 fade ms, then the
// file's bytes.
#include <cstring>

#include "fuzz_support.h"
#include "gfx/effect_anim.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzBytes in{data, size};
  const u32 delay = in.Take(4) % 100000;
  const u32 step = in.Take(2);
  const u32 steps = in.Take(1) % 64;
  const u32 stopAt = in.Take(1);
  const u32 fadeMs = in.Take(2);
  const u8* file = in.Rest();
  const size_t fileSize = in.RestSize();

  EffAnimMat mat, copy;
  std::memset(&mat, 0x5A, sizeof mat);
  copy = mat;
  const char* why = nullptr;
  if (!EffAnim_ParseMat(file, fileSize, &mat, &why)) {
    FUZZ_CHECK(why != nullptr);
    FUZZ_CHECK(std::memcmp(&mat, &copy, sizeof mat) == 0);
    return 0;
  }
  FUZZ_CHECK(fileSize >= EFFANIM_MAT_SIZE);
  FUZZ_CHECK(mat.stepCount >= 1 && mat.stepCount <= EFFANIM_MAX_STEPS);
  for (int i = 0; i < mat.stepCount; ++i)
    FUZZ_CHECK(mat.frameOfStep[i] >= 0 && mat.frameOfStep[i] < EFFANIM_MAX_FRAMES);

  // A definition without pictures: the timing alone.
  EffAnim_CreateManager();
  static EffAnimDef def;
  def = EffAnimDef{};
  def.mat = mat;
  g_EffAnim->definitions[0] = &def;
  EffAnimInstance& inst = g_EffAnim->instances[0];
  inst = EffAnimInstance{};
  inst.definition = 0;
  inst.loopsLeft = mat.loops;
  inst.active = 1;
  inst.waiting = delay != 0;
  inst.delay = delay;
  u32 total = 0;
  for (int i = 0; i < mat.stepCount; ++i) total += mat.stepMs[i];
  inst.totalMs = total;
  u32 now = 1000;
  inst.startTime = now;
  for (u32 s = 0; s <= steps && inst.active; ++s, now += step) {
    if (s == stopAt) {
      inst.fadeOut = fadeMs != 0;
      inst.hold = fadeMs != 0;
      inst.fadeOutMs = fadeMs;
      inst.startTime = now;
      if (!fadeMs) inst.active = 0;
    }
    const int k = EffAnim_FrameAtTime(&inst, now);
    FUZZ_CHECK(k == -1 || (k >= 0 && k < mat.stepCount));
    FUZZ_CHECK(inst.alpha >= 0.0 && inst.alpha <= 1.0);
  }
  g_EffAnim->definitions[0] = nullptr;
  g_EffAnim = nullptr;
  return 0;
}
