// Copies between slots (blit lists, straight or scaled) and the three-surface blend
// dst = mix(src1, src2) with a constant or per-pixel alpha, optionally keyed or additive.
#pragma once
#include <cstddef>

#include "gfx/gfx_types.h"
#include "types.h"

constexpr int BLT_LIST_END = -2;

// Straight lists: bit 0 skips source pixels equal to the source's colour key.
constexpr u32 BLT_SRCCOLORKEY = 0x1;
// The platform's wait flag; accepted and meaningless here, as every copy completes at once.
constexpr u32 BLT_WAIT = 0x10;
// Scaled lists: use the software stretch.
constexpr u32 BLT_SOFTWARE_STRETCH = 0x2000;

// One copy of a list; a list ends with an entry whose dst is BLT_LIST_END. The
// rectangles belong to the caller and are never changed.
struct BltListEntry {
  i32 dst;  // slot, or BLT_TARGET_BACKBUFFER (-1), or BLT_LIST_END (-2)
  i32 src;  // slot (or -1, the back buffer)
  const GfxRect* srcRect;
  const GfxRect* dstRect;  // left/top: position; right/bottom: the far edges for clipping
  u32 flags;
};

// Blend modes (bits that combine).
constexpr u32 BLEND_KEYED = 1;       // src2 pixels equal to src2's key give src1
constexpr u32 BLEND_MASK_ALPHA = 2;  // alpha per pixel from the 8-bit mask
constexpr u32 BLEND_ADD = 4;         // src1 + src2 x alpha, saturating

// The mask covers src2's surface: one byte per pixel, rows of src2's width.
constexpr size_t BLT_MASK_COVERS_SRC2 = (size_t)-1;

// Runs the straight copies of a list. Each entry is clipped against the destination (or
// the back buffer) and against its source; an entry with a missing slot or nothing left
// draws nothing. Source and destination may be the same slot and may overlap.
void Gfx_BltFastList(const BltListEntry* list);
// The rows [top, bottom) of the destinations of the same list, so that parts of rows can
// run side by side. False, with nothing drawn, for a list with an entry that copies
// within one surface: its rows are not independent.
bool Gfx_BltFastListRows(const BltListEntry* list, i64 top, i64 bottom);
// One plain copy of srcRect of slot src onto dstRect of slot dst (flags as a list entry's),
// and of the whole 1280 x 720 screen area.
void Gfx_CopySlotRect(int dst, int src, const GfxRect& srcRect, const GfxRect& dstRect, u32 flags = 0);
void Gfx_CopyScreenSlot(int dst, int src);
// Runs the scaled copies of a list (Fx_StretchBlend, no alpha planes, no filter).
void Gfx_StretchBltList(const BltListEntry* list);

// dst = mix(src1, src2) over size w x h. alpha: its low 16 bits, above 255 taken as 255
// (ignored with BLEND_MASK_ALPHA). mask: one byte per src2 pixel, rows of src2's width;
// maskBytes is its length when it does not cover the whole of src2. The call is clipped
// against dst, src1, src2 and the mask (the caller's values are not changed).
// 1 when the blend ran or nothing was left after clipping; 0 for an empty or out-of-range
// slot, or a null mask in mask mode.
int Blt_Blend(GfxSize size, GfxPoint src2Pt, int dst, int src1, int src2, GfxPoint dstPt,
              GfxPoint src1Pt, i32 alpha, const u8* mask, u32 mode,
              size_t maskBytes = BLT_MASK_COVERS_SRC2);
