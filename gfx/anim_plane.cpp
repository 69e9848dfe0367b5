#include "gfx/anim_plane.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/layer_queries.h"
#include "gfx/surface.h"
#include "platform/plat.h"

AnimPlane g_AnimPlanes[ANIM_PLANE_COUNT];
u32 g_AnimPlaneFramesLoaded[ANIM_PLANE_COUNT];

namespace {

// frameCount as stored, held to the cells an animation has (a save may carry anything).
u32 CellsOf(const AnimObject& o) { return o.frameCount < (u32)ANIM_CELL_COUNT ? o.frameCount : ANIM_CELL_COUNT; }

// "<plane name>.kel" and the archive it is read from: the image rule for the background,
// the plane rule for the character layers.
bool PlaneImageName(int p, char* name, size_t nameSize, char* archive, size_t archiveSize) {
  const AnimPlane& pl = g_AnimPlanes[p];
  size_t len = strnlen(pl.name, sizeof pl.name);
  if (len == 0 || len + 5 > nameSize) return false;
  std::memcpy(name, pl.name, len);
  std::memcpy(name + len, ".kel", 5);
  if (p == 0) {
    std::snprintf(archive, archiveSize, "%s", Arc_SelectImageArchive(name));
  } else {
    char plane[ARC_PLANE_NAME_BUFFER] = {};
    Arc_SelectPlaneArchive(name, plane);
    std::snprintf(archive, archiveSize, "%s", plane);
  }
  return true;
}

// Reads at most cap bytes of the open file; *outSize is what was read.
bool ReadAtMost(FILE* f, u8* buf, size_t cap, size_t* outSize) {
  size_t n = std::fread(buf, 1, cap, f);
  *outSize = n;
  return !std::ferror(f);
}

}  // namespace

void Anim_ResetPlanes() {
  std::memset(g_AnimPlanes, 0, sizeof g_AnimPlanes);
  std::memset(g_AnimPlaneFramesLoaded, 0, sizeof g_AnimPlaneFramesLoaded);
}

int Anim_LoadAnmFile(const char* fileName, const char* archiveName, int p) {
  if (!Anim_PlaneInRange(p) || !fileName || !*fileName) return 0;
  FILE* f = nullptr;
  if (archiveName && *archiveName) {
    u32 size = 0;
    f = Arc_OpenEntry(archiveName, fileName, &size, g_Settings.InstallType != 0);
  } else {
    ArcEntryStream s;
    Arc_OpenEntryInDir(nullptr, &s, fileName, nullptr);
    f = s.file;
  }
  if (!f) return 0;
  // One byte more than a whole file tells an oversized file, refused like a missing one;
  // a short file loads what it holds.
  static u8 buf[ANM_FILE_SIZE + 1];
  size_t got = 0;
  bool ok = ReadAtMost(f, buf, sizeof buf, &got);
  std::fclose(f);
  if (!ok || !Anim_ParseAnm(buf, got, &g_AnimPlanes[p])) return 0;
  return Anim_LoadPlaneImage(p);
}

int Anim_LoadPlaneImage(int p) {
  if (!Anim_PlaneInRange(p)) return 0;
  char name[ANIM_NAME_SIZE + 8], archive[64];
  if (!PlaneImageName(p, name, sizeof name, archive, sizeof archive)) return 0;
  u32 count = Kel_GetFrameCount(archive, name);
  if (count == 0) return 0;
  if (count > (u32)ANIM_PLANE_MAX_FRAMES) count = ANIM_PLANE_MAX_FRAMES;
  AnimPlane& pl = g_AnimPlanes[p];
  g_AnimPlaneFramesLoaded[p] = 0;
  for (u32 i = 0; i < count; ++i) {
    KelFrameRecord rec{};
    u32 depth = 0;
    if (!Img_LoadToSurfaceWithRect(Anim_FrameSlot(p, (int)i), (int)i + 1, archive, name, &rec, &depth))
      return 0;
    pl.frames[i] = rec;
    g_AnimPlaneFramesLoaded[p] = i + 1;
  }
  return 1;
}

void Anim_FreePlane(int p, int keep) {
  if (!Anim_PlaneInRange(p)) return;
  u32 count = 0;
  char name[ANIM_NAME_SIZE + 8], archive[64];
  if (PlaneImageName(p, name, sizeof name, archive, sizeof archive)) count = Kel_GetFrameCount(archive, name);
  if (count > (u32)ANIM_PLANE_MAX_FRAMES) count = ANIM_PLANE_MAX_FRAMES;
  // The frames this run loaded are released even when the image is gone by now: nothing
  // else would ever free their slots.
  if (g_AnimPlaneFramesLoaded[p] > count) count = g_AnimPlaneFramesLoaded[p];
  if (count == 0) return;
  for (u32 i = 0; i < count; ++i) Gfx_ReleaseSurface(Anim_FrameSlot(p, (int)i));
  g_AnimPlaneFramesLoaded[p] = 0;
  if (!keep) std::memset(&g_AnimPlanes[p], 0, sizeof g_AnimPlanes[p]);
}

int Anim_FrameAtTime(int object, int p, i32 elapsed, double* fraction) {
  *fraction = 1.0;
  if (!Anim_PlaneInRange(p) || !Anim_ObjectInRange(object)) return -1;
  const AnimObject& ob = g_AnimPlanes[p].obj[object];
  const AnmAnimation& a = g_AnimPlanes[p].anim[object];
  const i32 count = (i32)CellsOf(ob);
  const i32 current = ob.current;
  // A run that starts later (a restored game starts its objects ahead of the clock) holds
  // its cell until then, instead of taking the wrapped difference as a huge time.
  if (elapsed < 0) return current;
  const u64 t = (u64)elapsed;
  u64 sum = 0, start = 0;
  i32 candidate = -1;
  for (i32 i = 0; i < count; ++i) {
    start = sum;
    sum += a.durationMs[i];
    if (sum >= t) {
      candidate = i;
      break;
    }
  }
  if (candidate < 0) return current < count - 1 ? current + 1 : -1;
  if (a.percent[candidate] != 0) {
    double fadeLen = std::trunc(a.percent[candidate] * 0.01 * a.durationMs[candidate]);
    double into = (double)(t - start);
    if (fadeLen >= 1.0 && into < fadeLen) *fraction = into / fadeLen;
  }
  return (i64)candidate - current > 1 ? current + 1 : candidate;
}

u32 Anim_StepPlanesAt(int from, u32 now) {
  u32 result = 0;
  for (int p = from < 0 ? 0 : from; p < ANIM_PLANE_COUNT; ++p) {
    AnimPlane& pl = g_AnimPlanes[p];
    if (Scene_LayerShown(p)) {
      for (int o = 0; o < ANIM_OBJECT_COUNT; ++o) {
        AnimObject& ob = pl.obj[o];
        if (!ob.playing) continue;
        double fraction = 1.0;
        int f = Anim_FrameAtTime(o, p, (i32)(now - ob.startTime), &fraction);
        ob.fraction = fraction;
        if (f != ob.current) {
          if (f != -1) {
            ob.current = f;
          } else if (pl.anim[o].loop && !ob.stopAtEnd) {
            ob.startTime = now;
            ob.current = 0;
            ob.restarted = 1;
          } else {
            ob.finished = 1;
            ob.playing = 0;
            ob.scriptWait = 0;
          }
          result |= 1u << p;
        }
        // Only the background blends a cell by its fade-in, so only it must be
        // recomposed while one fades.
        if (p == 0 && ob.playing && ob.fraction != 1.0) result |= 1;
      }
    }
    if (pl.redraw) {
      pl.redraw = 0;
      result = 7;
    }
  }
  return result;
}

u32 Anim_StepPlanes(int from) { return Anim_StepPlanesAt(from, Plat_TimeMs()); }

int Anim_AnyObjectWaiting() {
  for (const AnimPlane& pl : g_AnimPlanes)
    for (const AnimObject& ob : pl.obj)
      if (ob.scriptWait) return 1;
  return 0;
}

void Anim_ClearScriptWaits() {
  for (AnimPlane& pl : g_AnimPlanes)
    for (AnimObject& ob : pl.obj) ob.scriptWait = 0;
}

void Anim_ShiftObjectTimes(u32 d) {
  for (int p = 0; p < ANIM_PLANE_COUNT; ++p) {
    if (!Scene_LayerAnimated(p)) continue;
    for (AnimObject& ob : g_AnimPlanes[p].obj)
      if (ob.playing) ob.startTime += d;
  }
}

int Anim_ObjectCell(int p, int o, int* outSlot, const KelFrameRecord** outRecord) {
  if (!Anim_PlaneInRange(p) || !Anim_ObjectInRange(o)) return 0;
  const AnimPlane& pl = g_AnimPlanes[p];
  const AnimObject& ob = pl.obj[o];
  if (!ob.playing && !ob.finished) return 0;
  if (ob.current < 0 || (u32)ob.current >= CellsOf(ob)) return 0;
  u32 cell = pl.anim[o].cell[ob.current];
  // Cell 0 draws nothing; a cell past the frames loaded would name another plane's slot.
  if (cell == 0 || cell >= g_AnimPlaneFramesLoaded[p]) return 0;
  if (outSlot) *outSlot = Anim_FrameSlot(p, (int)cell);
  if (outRecord) *outRecord = &pl.frames[cell];
  return 1;
}

void Anim_StartLipSync(int p, int o, u32 now) {
  if (!Anim_PlaneInRange(p) || !Anim_ObjectInRange(o)) return;
  AnimObject& ob = g_AnimPlanes[p].obj[o];
  ob.stopAtEnd = 0;
  ob.playing = 1;
  ob.startTime = now;
}

void Anim_SetStopAtEnd(int p, int o) {
  if (!Anim_PlaneInRange(p) || !Anim_ObjectInRange(o)) return;
  g_AnimPlanes[p].obj[o].stopAtEnd = 1;
}
