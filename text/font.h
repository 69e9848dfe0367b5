// Fonts as the text code uses them: a font of a cell width, a height and a face, its
// text metrics, and its glyphs as grey bitmaps (levels 0..64, rows padded to 4 bytes).
// The glyphs come from a provider: the platform's font back-end normally, a fake one in
// tests.
#pragma once
#include <cstddef>

#include "text/font_metrics.h"
#include "types.h"

// Longest face name a font takes; longer names are cut on a character boundary.
constexpr int FONT_FACE_MAX = 31;

// One glyph's box as the cache keeps it: black box size, top-left corner relative to the
// pen on the baseline (y up), and the pen's advance.
struct GlyphMetrics {
  u32 gmBlackBoxX, gmBlackBoxY;
  i32 gmptGlyphOriginX, gmptGlyphOriginY;
  i16 gmCellIncX, gmCellIncY;
};

// Where glyphs come from. Codes are Shift-JIS: a single byte, or lead << 8 | trail.
struct GlyphProvider {
  // A font of em = height pixels with half-width glyphs width pixels wide; smoothing 0
  // gives coverage of only 0 or 64. Null when it cannot be made.
  void* (*open)(const char* face, int width, int height, int smoothing);
  void (*close)(void* font);
  // 1 and the font's metrics (height, ascent, descent and widths at least), or 0.
  int (*metrics)(void* font, TextMetrics* out);
  // The grey bitmap of one character: its size in bytes (0 for a glyph with no pixels or
  // one the font lacks), -1 on failure. With buffer null only the size and *m.
  i32 (*render)(void* font, u32 code, GlyphMetrics* m, u8* buffer, size_t bufferSize);
};
// The platform's fonts (FreeType and fontconfig).
extern const GlyphProvider g_PlatformGlyphProvider;
// Puts a provider in place (null: the platform's). The provider must outlive its fonts.
void Font_SetGlyphProvider(const GlyphProvider* provider);
const GlyphProvider* Font_GlyphProvider();

// Smoothed (grey) glyphs are available. 1 at start-up; cleared for the rest of the run by
// start-up on systems without smoothing and by the renderer when a smoothed font or a
// glyph fails.
extern u32 g_FontClearType;

struct Font;
typedef Font* FontHandle;  // null = none

// Creates the font of cell width x height in face (cut to FONT_FACE_MAX bytes on a
// character boundary), smoothed or not. 1 and *font on success; 0 and *font null when no
// font can be made. Free it with Font_Delete.
int Font_Create(FontHandle* font, int width, int height, int smoothing, const char* face);
void Font_Delete(FontHandle font);
// The font's metrics as read through the context of a surface slot: 1, or 0 (all zero)
// when the slot has no surface or the font gives none.
int Font_ReadTextMetrics(FontHandle font, int slot, TextMetrics* out);
// The font's metrics without a slot: 1, or 0 (all zero).
int Font_GetTextMetrics(FontHandle font, TextMetrics* out);
// The glyph of a character, as the provider renders it (see GlyphProvider::render).
i32 Font_RenderGlyph(FontHandle font, u32 code, GlyphMetrics* m, u8* buffer, size_t bufferSize);
int Font_IsSmoothed(FontHandle font);
