// The one text renderer: a Shift-JIS string into a surface slot, either as smoothed
// glyphs (coverage into an 8-bit alpha buffer, colour into the slot as a two-colour
// gradient per glyph, optionally a one-pixel outline) or, without an alpha buffer or
// without smoothing, as plain thresholded glyphs in one colour straight into the slot
// (such layers are later copied with a colour key).
#pragma once
#include "types.h"

// Draws text with the top left of its first cell at (x, y). Each byte is one cell of
// cellWidth pixels (a double-byte character takes two); height is the font height.
//   slot:      surface slot, -1 the back buffer
//   colour:    colour index of every character unless colours is given (outside 0..15: 15)
//   alpha:     8-bit buffer of the slot's size (rows of the slot's width) that receives
//              the coverage; null = plain mode
//   colours:   per-byte colour indices for the smoothed glyphs, or null
//   opaque:    plain mode only: paint each cell with backColour (COLORREF) first
// Returns the height the drawn text covers below y (at least height), or 0 when no font
// could be made or a glyph buffer could not be had.
i32 Text_DrawToSurface(int slot, int colour, int x, int y, int cellWidth, int height, const char* face,
                       const char* text, u8* alpha, const u8* colours, int opaque, u32 backColour);

// Copies a grey glyph (rows x width levels 0..64, rows padded to 4 bytes) into an 8-bit
// buffer at a byte offset: a level v above 0 writes min(4v, 255); level 0 leaves the
// byte. Columns past the buffer's row (offset % pitch + width > pitch) and rows from
// bufferRows on are clipped. A null buffer, a negative offset or an empty glyph do nothing.
void Text_BlitGray8Alpha(i32 rows, i32 width, u8* alpha, const u8* bitmap, i64 offset, i32 pitch, i32 bufferRows);

// The same with the glyph's top left at (left, top), clipped in x and y separately, so a
// glyph may start left of or above the buffer or run past its right edge.
void Text_BlitGray8AlphaAt(u8* alpha, i32 pitch, i32 bufferRows, const u8* bitmap, i32 width, i32 rows, i64 left,
                           i64 top);

// The outline of a grey glyph at (left, top): every level v raises its 3x3 neighbourhood
// in the buffer to at least min(4v, 255), clipped the same way.
void Text_DilateGlyphAt(u8* alpha, i32 pitch, i32 bufferRows, const u8* bitmap, i32 width, i32 rows, i64 left, i64 top);
