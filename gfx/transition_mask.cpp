/*
 * Loads two rule masks, one named by the caller and one fixed, hands out their bytes and turns
 * either into a per-pixel alpha plane. Both loads pass one size check, so the plane builder can
 * index a mask by the plane's own length. The two are held and freed separately, and a lookup
 * gives null until its mask is loaded.
 */
#include "gfx/transition_mask.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/arc.h"
#include "data/img.h"

TransitionMask g_TransMask;
u8* g_TransMaskRaw;
u8* g_TransMaskPixels;
alignas(16) u8 g_TransAlphaPlane[TRANS_MASK_WIDTH * TRANS_MASK_HEIGHT];

namespace {

// raw is the allocation to free; pixels points into it and is not freed by itself.
struct MaskBytes {
  u8* raw = nullptr;
  u8* pixels = nullptr;
};
MaskBytes g_BuiltInMask;

// 1 loaded, 0 unreadable, -1 of another size than a rule mask.
int LoadMask(const char* file, MaskBytes* out) {
  u8 *raw = nullptr, *pixels = nullptr;
  u32 w = 0, h = 0;
  if (!Img_LoadMask(Arc_SelectImageArchive(file), file, 1, &raw, &pixels, &w, &h)) return 0;
  // Every reader takes 1280 x 720 bytes; a smaller mask would be read past its end.
  if (w != (u32)TRANS_MASK_WIDTH || h != (u32)TRANS_MASK_HEIGHT) {
    std::free(raw);
    return -1;
  }
  out->raw = raw;
  out->pixels = pixels;
  return 1;
}

}  // namespace

void Trans_FreeMask() {
  std::free(g_TransMaskRaw);
  g_TransMaskRaw = g_TransMaskPixels = nullptr;
  g_TransMask = {};
}

int Trans_LoadRuleMask(const char* stem) {
  const size_t n = stem ? strnlen(stem, TRANS_MASK_NAME_SIZE) : 0;
  if (n == 0 || n >= (size_t)TRANS_MASK_NAME_SIZE) return -1;
  char name[TRANS_MASK_NAME_SIZE];
  // Trans_FreeMask zeroes g_TransMask.name, which stem may point at, so the name is copied out
  // before that call.
  std::memcpy(name, stem, n + 1);
  char file[TRANS_MASK_NAME_SIZE + 4];
  std::snprintf(file, sizeof file, "%s.msk", name);
  MaskBytes loaded;
  const int r = LoadMask(file, &loaded);
  if (r < 0) return -1;
  Trans_FreeMask();
  if (r == 0) return 0;
  g_TransMaskRaw = loaded.raw;
  g_TransMaskPixels = loaded.pixels;
  g_TransMask.loaded = 1;
  std::memcpy(g_TransMask.name, name, n + 1);
  return 1;
}

int Trans_LoadBuiltInMask() {
  // LoadMask writes the pointers only on success, so after this reset a failed load leaves them
  // null.
  Trans_FreeBuiltInMask();
  const int r = LoadMask("SaveEf.msk", &g_BuiltInMask);
  if (r < 0) std::fprintf(stderr, "SaveEf.msk is not %dx%d: refused\n", TRANS_MASK_WIDTH, TRANS_MASK_HEIGHT);
  return r == 1 ? 1 : 0;
}

void Trans_FreeBuiltInMask() {
  std::free(g_BuiltInMask.raw);
  g_BuiltInMask = {};
}

const u8* Trans_RuleMaskPixels(int source) {
  if (source == TRANS_MASK_BUILT_IN) return g_BuiltInMask.pixels;
  return g_TransMask.loaded ? g_TransMaskPixels : nullptr;
}

int Trans_BuildMaskAlpha(int source, int direction, i32 step) {
  const u8* m = Trans_RuleMaskPixels(source);
  if (!m) return 0;
  // The value for each of the 256 mask bytes, then one lookup per pixel.
  u8 table[256];
  for (int b = 0; b < 256; ++b) {
    // With direction 0 and step 300, byte 100 gives 200 and byte 20 gives 280, stored as 255. The
    // cast to 16 bits comes before the clamp, so the step has to stay well inside that range to
    // saturate.
    const i32 v = (i16)(direction == 0 ? step - b : b + step + 1);
    table[b] = (u8)(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  const size_t n = sizeof g_TransAlphaPlane;
  for (size_t i = 0; i < n; ++i) g_TransAlphaPlane[i] = table[m[i]];
  return 1;
}
