// Operations on 8-bit mask buffers (0 transparent, 255 opaque): scale a rectangle for a
// moment and put it back, ramp it across its width, and dilate a glyph into an outline.
#pragma once
#include "gfx/gfx_types.h"
#include "types.h"

// Filled by a save, undone by Blt_RestoreMask; held by the caller.
struct MaskSaveRecord {
  GfxRect rect;
  u32 pitch;    // bytes per row of the mask buffer
  u8* saved;    // copy of the rectangle, rows of (right - left) bytes; null when nothing saved
  u8* buffer;   // the mask buffer
};

// Saves the rectangle of the buffer (rows `pitch` bytes apart) and scales it by
// level / 256 (level 0..256). An empty or negative rectangle, one starting left of or above
// the buffer or wider than the row, a null buffer or no memory save nothing and scale nothing.
MaskSaveRecord* Blt_SaveAndScaleMask(const GfxRect& rect, MaskSaveRecord* record, i32 level, u8* buffer,
                                     u32 pitch);
// Saves, then scales by a level ramping from A to B across the width: direction 0 rising
// to the right, 1 falling, other values level min(A, B) throughout.
MaskSaveRecord* Blt_SaveAndRampMask(const GfxRect& rect, MaskSaveRecord* record, i32 levelA, u8* buffer,
                                    u32 pitch, i32 direction, i32 levelB);
// Puts the saved bytes back and frees the copy.
void Blt_RestoreMask(MaskSaveRecord* record);
// Writes the outline of a grey glyph (levels 0..64, rows padded to 4 bytes) into the
// destination buffer: every glyph pixel of level v raises its 3x3 neighbourhood to at
// least min(4v, 255), never across the buffer's rows or edges. Returns 1.
int Blt_DilateGlyphMask(i32 dstStride, u8* dst, const u8* glyph, i32 dstOffset, i32 dstHeight,
                        i32 glyphWidth, i32 glyphHeight);
