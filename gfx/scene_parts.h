// Internal to the scene files (gfx/scene.cpp and the inset panel, layer filter and layer
// reload files beside it): the blit list they fill and the helpers they share.
#pragma once
#include <cstdio>
#include <cstring>

#include "data/arc.h"
#include "gfx/anim_plane.h"
#include "gfx/blit.h"
#include "gfx/layers.h"
#include "types.h"

namespace scene_parts {

// A blit list with room for a background and every cell of a plane.
struct BltList {
  BltListEntry e[ANIM_OBJECT_COUNT + 2];
  GfxRect src[ANIM_OBJECT_COUNT + 2];
  GfxRect dst[ANIM_OBJECT_COUNT + 2];
  int n = 0;
  void Add(int dstSlot, int srcSlot, const GfxRect& s, const GfxRect& d, u32 flags) {
    if (n >= ANIM_OBJECT_COUNT + 1) return;
    src[n] = s;
    dst[n] = d;
    e[n] = {dstSlot, srcSlot, &src[n], &dst[n], flags};
    ++n;
  }
  void Run() {
    if (n == 0) return;
    e[n] = {BLT_LIST_END, 0, nullptr, nullptr, 0};
    Gfx_BltFastList(e);
    n = 0;
  }
  // The list ended and kept, for its rows to be drawn in parts (Gfx_BltFastListRows), side
  // by side on several threads: nothing is written to it then.
  const BltListEntry* Ended() {
    e[n] = {BLT_LIST_END, 0, nullptr, nullptr, 0};
    return e;
  }
};

inline BltList g_List;  // one at a time, on the main thread

inline i32 Width(const GfxRect& r) { return r.right - r.left; }
inline i32 Height(const GfxRect& r) { return r.bottom - r.top; }

// trunc(part / whole x 255), clamped to 0..255; a whole of 0 counts as complete.
inline i32 FadeAlpha(double part, double whole) {
  if (whole <= 0.0) return 255;
  double v = part / whole * 255.0;
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return (i32)v;
}

// Characters of a name field, whether or not a NUL ends it within the field.
inline int FieldLength(const char* field, size_t size) { return (int)strnlen(field, size - 1); }

// The image stem of layer 0..6: its plane's name when it shows a plane, else its own.
struct Stem {
  const char* s;
  int len;
};
inline Stem LayerStem(int layer) {
  if (g_Layers[layer].animated)
    return {g_AnimPlanes[layer].name, FieldLength(g_AnimPlanes[layer].name, ANIM_NAME_SIZE)};
  return {g_Layers[layer].name, FieldLength(g_Layers[layer].name, LAYER_NAME_SIZE)};
}

// The plane image's archive and name ("<stem>.kel") for layer 0..6.
inline void PlaneImageName(int layer, Stem stem, char (&name)[32], char (&archive)[ARC_PLANE_NAME_BUFFER]) {
  std::snprintf(name, sizeof name, "%.*s.kel", stem.len, stem.s);
  if (layer == 0) {
    std::snprintf(archive, sizeof archive, "%s", Arc_SelectImageArchive(name));
  } else {
    Arc_SelectPlaneArchive(name, archive);
  }
}

}  // namespace scene_parts
