// Effect animations. See effect_anim.h.
#include "gfx/effect_anim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/mask_ops.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "surface_slots.h"

// Null until EffAnim_CreateManager points it at the static object below, and null again after
// EffAnim_DestroyManager, so the pointer doubles as the "module is up" flag. The manager owns its
// definitions on the heap, while instances name a definition by index and therefore survive its
// removal.
EffAnimManager* g_EffAnim = nullptr;
EffAnimManager g_EffAnimManager;

namespace {

constexpr const char* kArchive = "effect.arc";

// The modes are sums of the BLEND_ bits: 6 is mask plus add. Keyed (1) is accepted alone, so 3, 5
// and 7 are refused.
bool ValidBlendMode(i32 m) { return m == 0 || m == 1 || m == 2 || m == 4 || m == 6; }
bool Masked(const EffAnimMat& m) { return (m.blendMode & (i32)BLEND_MASK_ALPHA) != 0; }

bool NameFits(const char* name) { return name && std::strlen(name) <= (size_t)EFFANIM_NAME_MAX; }

// Null for a missing manager, an index out of range or an empty place. A definition that is
// returned may still have a failed status, because EffAnim_LoadState keeps such records.
EffAnimDef* Definition(int index) {
  if (!g_EffAnim || index < 0 || index >= EFFANIM_DEFINITION_COUNT) return nullptr;
  return g_EffAnim->definitions[index];
}

u32 TotalMs(const EffAnimMat& m) {
  u32 total = 0;
  for (int i = 0; i < m.stepCount; ++i) total += m.stepMs[i];  // the parser keeps it within 32 bits
  return total;
}

// The definition's slots and masks go; the record stays.
void ReleaseTextures(EffAnimDef* d) {
  // Goes over the full frame range, not frameCount, because a load can stop halfway with masks or
  // pictures already made. This needs firstSlot and the null masks that LoadFiles sets before its
  // first return.
  for (int k = 0; k < EFFANIM_MAX_FRAMES; ++k) {
    Gfx_ReleaseSurface(d->firstSlot + k);
    // maskRaw is the pointer to free; mask is the one used for drawing and is just cleared along
    // with it.
    std::free(d->maskRaw[k]);
    d->maskRaw[k] = d->mask[k] = nullptr;
  }
}

// Leaves the instances alone; one that still names this index is dealt with when it is next
// advanced or drawn.
void DeleteDefinition(EffAnimManager* m, int index) {
  EffAnimDef* d = m->definitions[index];
  if (!d) return;
  ReleaseTextures(d);
  delete d;
  m->definitions[index] = nullptr;
}

// Reads the .mat; 1 when it parsed.
int ReadMat(const char* name, EffAnimMat* out) {
  char file[32];
  std::snprintf(file, sizeof file, "%s.mat", name);
  u32 size = 0;
  FILE* f = Arc_OpenEntry(kArchive, file, &size, g_Settings.InstallType != 0);
  if (!f) return 0;
  u8 bytes[EFFANIM_MAT_SIZE];
  // At most one record is read, so extra bytes in a longer file are ignored, and a short read is
  // refused by EffAnim_ParseMat through got.
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  const char* why = nullptr;
  if (!EffAnim_ParseMat(bytes, got, out, &why)) {
    std::fprintf(stderr, "%s: %s\n", file, why);
    return 0;
  }
  return 1;
}

// Fills the definition from its files; status -1 when one fails.
void LoadFiles(EffAnimDef* d, int index, const char* name) {
  // These fields are set before anything can fail, so that ReleaseTextures may be called on the
  // definition whatever the outcome.
  d->status = 0;
  std::memset(&d->mat, 0, sizeof d->mat);
  for (int k = 0; k < EFFANIM_MAX_FRAMES; ++k) d->maskRaw[k] = d->mask[k] = nullptr;
  std::snprintf(d->name, sizeof d->name, "%s", name);
  d->firstSlot = SLOT_EFFANIM_FIRST + SLOT_EFFANIM_STRIDE * index;
  d->frameCount = 0;
  if (!ReadMat(name, &d->mat)) {
    d->status = -1;
    return;
  }
  char kel[32], msk[32];
  std::snprintf(kel, sizeof kel, "%s.kel", name);
  std::snprintf(msk, sizeof msk, "%s.msk", name);
  const u32 n = Kel_GetFrameCount(kArchive, kel);
  if (n == 0 || n > (u32)EFFANIM_MAX_FRAMES) {
    d->status = -1;
    return;
  }
  // Every step must show a frame the picture has.
  for (int i = 0; i < d->mat.stepCount; ++i)
    if ((u32)d->mat.frameOfStep[i] >= n) {
      std::fprintf(stderr, "%s.mat: step %d shows frame %d of %u\n", name, i, d->mat.frameOfStep[i], n);
      d->status = -1;
      return;
    }
  for (u32 k = 0; k < n; ++k) {
    u32 depth = 0;
    // Frames count from 1 in the archive calls and from 0 in the slots and arrays: k = 0 loads
    // frame 1 into firstSlot.
    if (!Img_LoadToSurfaceWithRect(d->firstSlot + (int)k, (int)k + 1, kArchive, kel, &d->frames[k], &depth)) {
      d->status = -1;
      return;
    }
    d->frameCount = (i32)k + 1;
  }
  // Without the mask bit the mask pointers stay null, which is how DrawInstance picks the
  // constant-alpha blend.
  if (!Masked(d->mat)) return;
  for (u32 k = 0; k < n; ++k) {
    // A frame's mask must be exactly its picture's size.
    if (!Img_LoadMaskOfSize(kArchive, msk, (int)k + 1, d->frames[k].width, d->frames[k].height, 0, &d->maskRaw[k],
                            &d->mask[k])) {
      d->maskRaw[k] = d->mask[k] = nullptr;
      d->status = -1;
      return;
    }
  }
}

void InitInstance(EffAnimInstance& in, int index, const EffAnimDef& d, i32 x, i32 y, u32 delay, int hold, u32 now) {
  in.definition = index;
  in.x = x;
  in.y = y;
  in.delay = delay;
  in.loopsLeft = d.mat.loops;
  in.active = 1;
  in.hold = 0;
  in.finished = 0;
  in.fadeOut = 0;
  in.waiting = delay != 0;
  in.elapsed = 0;
  in.startTime = now;
  in.totalMs = TotalMs(d.mat);
  in.step = 0;
  in.alpha = 0;
  // A held instance skips its delay and stands on the last step at full opacity, with no play time
  // running, until it is stopped or replaced.
  if (hold) {
    in.hold = 1;
    in.waiting = 0;
    in.step = d.mat.stepCount - 1;
    in.alpha = 1;
  }
}

// Right and bottom edges are exclusive: a rectangle ending at x = 100 does not meet one starting
// at 100. Empty or inverted rectangles meet nothing.
bool Intersects(const GfxRect& a, const GfxRect* b) {
  if (!b) return false;
  return a.left < a.right && a.top < a.bottom && b->left < b->right && b->top < b->bottom && a.left < b->right &&
         b->left < a.right && a.top < b->bottom && b->top < a.bottom;
}

// One bit per area: 1 window, 2 choice, 4 face. EffAnim_Draw ORs these over the instances.
int Touched(const GfxRect& r, const GfxRect* window, const GfxRect* choice, const GfxRect* face) {
  return (Intersects(r, window) ? 1 : 0) | (Intersects(r, choice) ? 2 : 0) | (Intersects(r, face) ? 4 : 0);
}

// Draws frame k of the definition at alpha over slot 1; the rectangle it covered.
GfxRect DrawInstance(const EffAnimInstance& in, const EffAnimDef& d, int k) {
  const KelFrameRecord& f = d.frames[k];
  const GfxPoint p{in.x + (i32)f.x, in.y + (i32)f.y};
  const GfxSize size{(i32)f.width, (i32)f.height};
  const int src = d.firstSlot + k;
  u8* mask = d.mask[k];
  const u32 mode = (u32)d.mat.blendMode;
  // The exact comparison works because full opacity is assigned as the literal 1, not computed; it
  // avoids scaling the mask.
  if (in.alpha == 1.0) {
    if (mask)
      Blt_Blend(size, {0, 0}, SLOT_SCREEN, SLOT_SCREEN, src, p, p, 0, mask, mode | BLEND_MASK_ALPHA);
    else
      Blt_Blend(size, {0, 0}, SLOT_SCREEN, SLOT_SCREEN, src, p, p, 255, nullptr, mode);
  } else {
    // Truncates: an opacity of 0.5 gives 127.
    const i32 a = (i32)(in.alpha * 255);
    // Blt_Blend ignores its constant alpha in mask mode, so the opacity has to go into the mask
    // itself. The mask belongs to the definition and is shared by its instances, hence the restore
    // straight after the blend.
    if (mask) {
      MaskSaveRecord saved{};
      Blt_SaveAndScaleMask({0, 0, size.w, size.h}, &saved, a, mask, f.width);
      Blt_Blend(size, {0, 0}, SLOT_SCREEN, SLOT_SCREEN, src, p, p, 0, mask, mode | BLEND_MASK_ALPHA);
      Blt_RestoreMask(&saved);
    } else {
      Blt_Blend(size, {0, 0}, SLOT_SCREEN, SLOT_SCREEN, src, p, p, a, nullptr, mode);
    }
  }
  return {p.x, p.y, p.x + size.w, p.y + size.h};
}

}  // namespace

// Works on a local copy and writes *out only on success; on failure *why is set instead. The step
// count is checked first because the loop below uses it as its bound.
int EffAnim_ParseMat(const u8* data, size_t size, EffAnimMat* out, const char** why) {
  if (!data || size < EFFANIM_MAT_SIZE) {
    *why = "shorter than 820 bytes";
    return 0;
  }
  EffAnimMat m;
  std::memcpy(&m, data, sizeof m);
  if (m.stepCount < 1 || m.stepCount > EFFANIM_MAX_STEPS) {
    *why = "the step count is not 1..100";
    return 0;
  }
  if (!ValidBlendMode(m.blendMode)) {
    *why = "the blend mode is not 0, 1, 2, 4 or 6";
    return 0;
  }
  u64 total = 0;
  for (int i = 0; i < m.stepCount; ++i) {
    if (m.frameOfStep[i] < 0 || m.frameOfStep[i] >= EFFANIM_MAX_FRAMES) {
      *why = "a step shows a frame outside 0..29";
      return 0;
    }
    total += m.stepMs[i];
  }
  // The sum is kept in 64 bits so that it cannot wrap before this test. TotalMs and the elapsed
  // times are 32-bit and rely on the limit.
  if (total > 0xFFFFFFFFull) {
    *why = "one play lasts longer than 2^32 - 1 ms";
    return 0;
  }
  *out = m;
  return 1;
}

// Overwrites the definition pointers without freeing them, so a manager that was in use must go
// through EffAnim_FreeAll first.
void EffAnim_Construct(EffAnimManager* m) {
  // Padding included, so that every reset leaves the same bytes.
  std::memset(m, 0, sizeof *m);
  m->frozen = 0;
  for (EffAnimDef*& d : m->definitions) d = nullptr;
}

void EffAnim_FreeAll(EffAnimManager* m) {
  if (!m) return;
  for (int i = 0; i < EFFANIM_DEFINITION_COUNT; ++i) DeleteDefinition(m, i);
}

void EffAnim_CreateManager() {
  EffAnim_DestroyManager();
  EffAnim_Construct(&g_EffAnimManager);
  g_EffAnim = &g_EffAnimManager;
}

void EffAnim_DestroyManager() {
  EffAnim_FreeAll(g_EffAnim);
  g_EffAnim = nullptr;
}

void EffAnim_ResetGame() {
  if (!g_EffAnim) return;
  EffAnim_FreeAll(g_EffAnim);
  EffAnim_Construct(g_EffAnim);
}

int EffAnim_Create(int index, const char* name) {
  if (!g_EffAnim || index < 0 || index >= EFFANIM_DEFINITION_COUNT || !NameFits(name)) return 0;
  // The old definition goes before the new one loads, because both use the same slots, derived
  // from the index. A failed load therefore leaves the place empty.
  DeleteDefinition(g_EffAnim, index);
  auto* d = new (std::nothrow) EffAnimDef{};
  if (!d) return 0;
  LoadFiles(d, index, name);
  if (d->status != 0) {
    ReleaseTextures(d);
    delete d;
    return 0;
  }
  g_EffAnim->definitions[index] = d;
  return 1;
}

void EffAnim_Free(int index) {
  // The instances go even when the place is empty (a failed load left them there).
  if (!g_EffAnim || index < 0 || index >= EFFANIM_DEFINITION_COUNT) return;
  for (EffAnimInstance& in : g_EffAnim->instances)
    if (in.active && in.definition == index) {
      // Setting finished makes the next EffAnim_Draw report the area this instance last covered.
      in.active = 0;
      in.finished = 1;
    }
  DeleteDefinition(g_EffAnim, index);
}

void EffAnim_Start(int instance, int index, i32 x, i32 y, u32 delay, int hold) {
  const EffAnimDef* d = Definition(index);
  if (!d || instance < 0 || instance >= EFFANIM_INSTANCE_COUNT) return;
  InitInstance(g_EffAnim->instances[instance], index, *d, x, y, delay, hold, Plat_TimeMs());
}

void EffAnim_Stop(int instance, u32 fadeMs, int fade) {
  if (!g_EffAnim || instance < 0 || instance >= EFFANIM_INSTANCE_COUNT) return;
  EffAnimInstance& in = g_EffAnim->instances[instance];
  if (!in.active) return;
  // The fade runs through the hold branch of EffAnim_FrameAtTime: hold keeps the current step on
  // screen, and startTime now marks the beginning of the fade instead of the play.
  if (fade) {
    in.fadeOut = 1;
    in.hold = 1;
    in.fadeOutMs = fadeMs;
    in.startTime = Plat_TimeMs();
  } else {
    in.active = 0;
    in.finished = 1;
  }
}

// Moving the start forward takes ms out of the elapsed time. With a start of 1000 and a shift of
// 400, the clock at 2000 gives 600 elapsed. Delays and fades use startTime too and shift with it.
void EffAnim_ShiftTimes(u32 ms) {
  if (!g_EffAnim) return;
  for (EffAnimInstance& in : g_EffAnim->instances)
    if (in.active) in.startTime += ms;
}

// Freezing stops the steps from advancing but not the clock; without EffAnim_ShiftTimes the
// animations jump ahead by the frozen time once released.
void EffAnim_SetFrozen(int frozen) {
  if (g_EffAnim) g_EffAnim->frozen = frozen ? 1 : 0;
}

// Advances the instance to now and returns the step to show, or -1 for nothing. The order of the
// tests matters: a delay comes before everything, and a hold bypasses the step search.
int EffAnim_FrameAtTime(EffAnimInstance* p, u32 now) {
  EffAnimInstance& in = *p;
  if (in.waiting) {
    const u32 since = now - in.startTime;
    if (since < in.delay) return -1;
    // Start 1000, delay 300, now 1350: since is 350, the start becomes 1300 and the play is
    // already 50 ms in, so a late call loses no time.
    in.startTime = now - (since - in.delay);  // the play starts exactly when the delay ended
    in.waiting = 0;
  }
  if (in.hold) {
    if (in.fadeOut) {
      const u32 t = now - in.startTime;
      // 250 ms into a 1000 ms fade gives 0.75. A fade of 0 ms fails this test at once and so never
      // reaches the division.
      if (t < in.fadeOutMs) {
        const double a = 1.0 - (double)t / in.fadeOutMs;
        in.alpha = a > 0 ? a : 0;
      } else {
        in.alpha = 0;
        in.active = in.hold = in.fadeOut = 0;
        in.finished = 1;
      }
    }
    return in.step;
  }
  if (!in.active) return -1;
  const EffAnimDef* d = Definition(in.definition);
  if (!d) {
    in.active = 0;
    in.finished = 1;
    return -1;
  }
  EffAnimDef& def = *g_EffAnim->definitions[in.definition];
  const EffAnimMat& m = def.mat;
  in.elapsed = now - in.startTime;
  in.alpha = 0;
  int i = 0;
  u64 start = 0;
  bool found = false;
  // Finds the step whose half-open span holds elapsed. With steps of 100, 50 and 200 ms, 120 falls
  // in step 1, which starts at 100. Steps of 0 ms are passed over.
  for (; i < m.stepCount; ++i) {
    const u64 end = start + m.stepMs[i];
    if (end > in.elapsed) {
      found = true;
      break;
    }
    start = end;
  }
  if (found) {
    in.alpha = 1;
    const u32 duration = m.stepMs[i];
    // 25 ms into a first step of 100 ms gives 0.25 when fading in; the same point of a fading last
    // step gives 0.75. If one step is both first and last, the fade-in wins.
    if (duration != 0) {
      double f = (double)(in.elapsed - start) / duration;
      if (f > 1) f = 1;
      if (i == 0 && m.fadeIn == 1)
        in.alpha = f;
      else if (i == m.stepCount - 1 && m.endMode == 1)
        in.alpha = 1 - f;
    }
  } else {
    i = m.stepCount - 1;
  }
  in.step = i;
  if (in.elapsed >= in.totalMs) {
    // Counts of 0 and 1 both give one play, 2 gives two, and a negative count is not lowered and
    // so repeats without end.
    if (in.loopsLeft > 0) --in.loopsLeft;
    if (in.loopsLeft != 0) {
      // The overshoot carries into the next play: with a total of 350 and 360 elapsed, the new
      // play starts 10 ms ago. This call still returns the last step.
      in.startTime = now - (in.elapsed - in.totalMs);
      in.alpha = 1;
      def.mat.fadeIn = 0;  // only the first play of the loaded definition fades in
    } else if (m.endMode == 2) {
      in.hold = 1;
      in.alpha = 1;
    } else {
      in.active = 0;
      in.finished = 1;
    }
  }
  return in.step;
}

int EffAnim_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face) {
  EffAnimManager* m = g_EffAnim;
  if (!m) return 0;
  // One clock reading serves all instances, so those started together stay in step. Instances are
  // drawn in index order, a higher one over a lower.
  const u32 now = Plat_TimeMs();
  int touched = 0;
  for (int i = 0; i < EFFANIM_INSTANCE_COUNT; ++i) {
    EffAnimInstance& in = m->instances[i];
    if (in.active) {
      int s;
      // While frozen, the step and opacity of the last advance are drawn again, and an instance
      // still in its delay stays hidden.
      if (m->frozen) {
        if (in.waiting) continue;
        s = in.step;
      } else {
        s = EffAnim_FrameAtTime(&in, now);
        if (s < 0) continue;
      }
      const EffAnimDef* d = Definition(in.definition);
      // A definition whose files failed, or one put in its place with fewer steps or
      // frames, draws nothing for this instance.
      if (!d || d->status != 0 || s >= d->mat.stepCount) continue;
      const int k = d->mat.frameOfStep[s];
      if (k < 0 || k >= d->frameCount) continue;
      m->lastRect[i] = DrawInstance(in, *d, k);
      touched |= Touched(m->lastRect[i], window, choice, face);
    } else if (in.finished) {
      // An ended instance reports its last rectangle one more time, then the flag is cleared.
      touched |= Touched(m->lastRect[i], window, choice, face);
      in.finished = 0;
    }
  }
  return touched;
}

void EffAnim_SaveState(EffAnimSaveRecord* out) {
  *out = EffAnimSaveRecord{};
  const EffAnimManager* m = g_EffAnim;
  if (!m) return;
  for (int i = 0; i < EFFANIM_DEFINITION_COUNT; ++i) {
    const EffAnimDef* d = m->definitions[i];
    EffAnimSavedDefinition& s = out->definitions[i];
    if (!d) continue;
    // Definitions whose files failed on an earlier load are recorded too, so their names are
    // carried on to the next save.
    s.present = 1;
    std::memcpy(s.name, d->name, EFFANIM_NAME_MAX);
    s.name[EFFANIM_NAME_MAX] = 0;
  }
  for (int i = 0; i < EFFANIM_INSTANCE_COUNT; ++i) {
    const EffAnimInstance& in = m->instances[i];
    EffAnimSavedInstance& s = out->instances[i];
    s.definition = in.definition;
    s.loopsLeft = in.loopsLeft;
    s.active = in.active;
    s.x = in.x;
    s.y = in.y;
    s.waiting = in.waiting;
    s.delay = in.delay;
    s.hold = in.hold;
    s.step = in.step;
    s.alpha = in.alpha;
    // The elapsed time is saved rather than startTime, which means nothing against the clock of a
    // later session.
    s.elapsed = in.elapsed;
    s.fadeOut = in.fadeOut;
    s.fadeOutMs = in.fadeOutMs;
    s.totalMs = in.totalMs;
  }
}

// Checks what EffAnim_LoadState takes as given, such as a terminated name and a step that is not
// negative. Inactive instances are skipped, as their values are not used for drawing.
int EffAnim_CheckSaved(const EffAnimSaveRecord& in, const char** why) {
  for (const EffAnimSavedDefinition& d : in.definitions)
    if (std::memchr(d.name, 0, EFFANIM_NAME_MAX + 1) == nullptr) {
      *why = "an effect animation name is longer than 12 characters";
      return 0;
    }
  for (const EffAnimSavedInstance& s : in.instances) {
    if (!s.active) continue;
    const double alpha = s.alpha;
    if (s.definition < 0 || s.definition >= EFFANIM_DEFINITION_COUNT) {
      *why = "an effect animation instance names no definition";
      return 0;
    }
    if (!std::isfinite(alpha) || alpha < 0 || alpha > 1) {
      *why = "an effect animation's opacity is not 0..1";
      return 0;
    }
    // This is just the general limit; the definition's own step count is known after loading, and
    // EffAnim_LoadState compares against it there.
    if (s.step < 0 || s.step >= EFFANIM_MAX_STEPS) {
      *why = "an effect animation step is outside 0..99";
      return 0;
    }
  }
  return 1;
}

int EffAnim_LoadState(const EffAnimSaveRecord& in, u32 now) {
  EffAnimManager* m = g_EffAnim;
  if (!m) return 1;
  EffAnim_FreeAll(m);
  for (int i = 0; i < EFFANIM_DEFINITION_COUNT; ++i) {
    const EffAnimSavedDefinition& s = in.definitions[i];
    if (!s.present) continue;
    auto* d = new (std::nothrow) EffAnimDef{};
    if (!d) continue;
    char name[EFFANIM_SAVED_NAME_SIZE] = {};
    std::memcpy(name, s.name, EFFANIM_NAME_MAX);
    LoadFiles(d, i, name);
    // A failed definition keeps its place without textures. EffAnim_Draw passes over it by its
    // status, and its name stays available for saving.
    if (d->status != 0) ReleaseTextures(d);
    m->definitions[i] = d;
  }
  for (int i = 0; i < EFFANIM_INSTANCE_COUNT; ++i) {
    const EffAnimSavedInstance& s = in.instances[i];
    EffAnimInstance& e = m->instances[i];
    e = EffAnimInstance{};
    e.definition = s.definition;
    e.loopsLeft = s.loopsLeft;
    e.active = s.active;
    e.x = s.x;
    e.y = s.y;
    e.waiting = s.waiting;
    e.delay = s.delay;
    e.hold = s.hold;
    e.step = s.step;
    e.alpha = s.alpha;
    e.elapsed = s.elapsed;
    e.fadeOut = s.fadeOut;
    e.fadeOutMs = s.fadeOutMs;
    e.totalMs = s.totalMs;
    e.finished = 0;
    if (!e.active) continue;
    const EffAnimDef* d = Definition(e.definition);
    // The files may have changed since the save. An instance that no longer fits is switched off
    // with its hold, delay and fade, and finished stays 0, so it reports no area.
    if (!d || d->status != 0 || e.step >= d->mat.stepCount) {
      e.active = e.hold = e.waiting = e.fadeOut = 0;
      continue;
    }
    // With 400 ms elapsed and now at 10000 the start becomes 9600. Unsigned wrap-around is
    // harmless, since the later subtraction undoes it.
    e.startTime = now - e.elapsed;  // the play goes on where it was
  }
  return 1;
}
