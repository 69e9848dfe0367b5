// The .anm timetable parser, apart from the plane's playing code: the fuzz build compiles
// this file without comparison tracing, since its 30,100 field reads compare only its own
// offsets against the size, and the cell count compares against one fixed end marker.
#include <cstring>

#include "gfx/anim_plane.h"

namespace {
// Little-endian, as one load.
u32 ReadU32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

// The cells an animation plays: those before its first end marker.
u32 CountCells(const AnmAnimation& a) {
  for (u32 i = 0; i < (u32)ANIM_CELL_COUNT; ++i)
    if (a.cell[i] == ANM_CELL_END) return i;
  return ANIM_CELL_COUNT;
}
}  // namespace

int Anim_ParseAnm(const u8* data, size_t size, AnimPlane* plane) {
  if ((!data && size) || size > ANM_FILE_SIZE || !plane) return 0;
  if (size >= ANIM_NAME_SIZE) std::memcpy(plane->name, data, ANIM_NAME_SIZE);
  plane->name[ANIM_NAME_SIZE - 1] = 0;
  // The u32 fields after the name, each at its place in the file; a field the file does
  // not reach whole keeps its value.
  const size_t fields = size >= ANIM_NAME_SIZE ? (size - ANIM_NAME_SIZE) / 4 : 0;
  const u8* p = data + (size >= ANIM_NAME_SIZE ? ANIM_NAME_SIZE : 0);
  constexpr size_t kPerAnimation = 1 + 3 * (size_t)ANIM_CELL_COUNT;
  for (int a = 0; a < ANIM_OBJECT_COUNT; ++a) {
    AnmAnimation& an = plane->anim[a];
    const size_t first = (size_t)a * kPerAnimation;
    if (first + kPerAnimation <= fields) {
      const u8* q = p + first * 4;
      an.loop = ReadU32(q);
      for (int i = 0; i < ANIM_CELL_COUNT; ++i, q += 12) {
        an.cell[i] = ReadU32(q + 4);
        an.durationMs[i] = ReadU32(q + 8);
        an.percent[i] = ReadU32(q + 12);
      }
    } else if (first < fields) {
      size_t f = first;
      auto take = [&](u32* out) {
        if (f < fields) *out = ReadU32(p + f * 4);
        ++f;
      };
      take(&an.loop);
      for (int i = 0; i < ANIM_CELL_COUNT; ++i) {
        take(&an.cell[i]);
        take(&an.durationMs[i]);
        take(&an.percent[i]);
      }
    }
    plane->obj[a].frameCount = CountCells(an);
  }
  return 1;
}
