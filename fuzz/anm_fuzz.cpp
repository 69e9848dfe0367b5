// .anm timetables: the parser on a longer file (refused, the plane untouched), the loader
// on the input as a loose file, then the input parsed over a cleared plane and played:
// every object started, stepped at times taken from the input, and its cells asked for.
//
// Input: u32 start time, u16 time step, u8 steps, then the file's bytes.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gfx/anim_plane.h"

namespace {

// A zeroed plane whose animations all end at their first cell. Parsed over it, a file
// gives what the whole file would with every field past its end 0 but the cells, which
// end: the hundred timetables a short file does not reach are not each walked cell by
// cell to find no end (a file's own zero cells still are).
void ClearPlane(AnimPlane* plane) {
  std::memset(plane, 0, sizeof *plane);
  for (AnmAnimation& an : plane->anim) std::memset(an.cell, 0xFF, sizeof an.cell);
  static_assert(ANM_CELL_END == 0xFFFFFFFFu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzBytes in{data, size};
  const u32 start = in.Take(4);
  const u32 step = in.Take(2);
  const u32 steps = in.Take(1) % 8;
  const u8* file = in.Rest();
  const size_t fileSize = in.RestSize();

  // A longer file is refused and leaves the plane as it was (filled with 0x5A); a file
  // that fits is parsed below.
  const bool tooLong = fileSize > ANM_FILE_SIZE;
  if (tooLong) {
    static AnimPlane plane, copy;
    static bool filled = false;
    if (!filled) std::memset(&plane, 0x5A, sizeof plane), std::memset(&copy, 0x5A, sizeof copy), filled = true;
    FUZZ_CHECK(Anim_ParseAnm(file, fileSize, &plane) == 0);
    FUZZ_CHECK(std::memcmp(&plane, &copy, sizeof plane) == 0);
  }

  // The loader reads the file from the disk, which costs more than the parse and the play
  // together: one input in eight (by its time step) goes through it.
  if ((step & 7) == 0) {
    FuzzInWorkDir here;
    Fuzz_WriteFile("f.anm", file, fileSize);
    // Only the planes this target uses are cleared: all seven are nearly a megabyte.
    ClearPlane(&g_AnimPlanes[1]);
    // No plane image exists here, so even a whole file ends in a failed image load.
    FUZZ_CHECK(Anim_LoadAnmFile("f.anm", nullptr, 1) == 0);
    if (fileSize > ANM_FILE_SIZE) FUZZ_CHECK(g_AnimPlanes[1].name[0] == 0);
  }

  // What the file holds, over a cleared plane.
  ClearPlane(&g_AnimPlanes[0]);
  g_AnimPlaneFramesLoaded[0] = 0;
  FUZZ_CHECK(Anim_ParseAnm(file, fileSize < ANM_FILE_SIZE ? fileSize : ANM_FILE_SIZE, &g_AnimPlanes[0]) == 1);
  AnimPlane& pl = g_AnimPlanes[0];
  FUZZ_CHECK(std::memchr(pl.name, 0, sizeof pl.name) != nullptr);
  g_AnimPlaneFramesLoaded[0] = (fileSize ? file[0] : 0) % (ANIM_PLANE_MAX_FRAMES + 1);
  for (AnimObject& ob : pl.obj) {
    FUZZ_CHECK(ob.frameCount <= (u32)ANIM_CELL_COUNT);
    ob.playing = 1;
    ob.startTime = start;
  }
  u32 now = start - 500;  // begins ahead of the start: nothing may move
  FUZZ_CHECK(Anim_StepPlanesAt(0, now) == 0);
  for (u32 s = 0; s <= steps; ++s, now += step) {
    i32 before[ANIM_OBJECT_COUNT];
    for (int o = 0; o < ANIM_OBJECT_COUNT; ++o) before[o] = pl.obj[o].current;
    Anim_StepPlanesAt(0, now);
    for (int o = 0; o < ANIM_OBJECT_COUNT; ++o) {
      const AnimObject& ob = pl.obj[o];
      FUZZ_CHECK(ob.fraction >= 0.0 && ob.fraction <= 1.0);
      FUZZ_CHECK(ob.current <= before[o] + 1);
      int slot = -1;
      const KelFrameRecord* rec = nullptr;
      if (Anim_ObjectCell(0, o, &slot, &rec)) {
        FUZZ_CHECK(slot > Anim_FrameSlot(0, 0) && slot < Anim_FrameSlot(0, (int)g_AnimPlaneFramesLoaded[0]));
        FUZZ_CHECK(rec >= pl.frames && rec < pl.frames + ANIM_PLANE_MAX_FRAMES);
      }
    }
  }
  return 0;
}
