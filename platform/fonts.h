// The font back-end: faces found by name (a fixed alias table, then fontconfig with
// :lang=ja) and rasterised by FreeType. What the engine gets looks like the grey glyph
// outlines it was written for: em = the cell height, half-width glyphs one cell wide,
// light hinting, coverage in levels 0..64, rows padded to 4 bytes.
//
// Face and family names crossing this interface are Shift-JIS; fontconfig sees UTF-8.
// Main thread only (Plat_SjisCodeToUnicode may be called from any thread).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "types.h"

struct PlatFont;

// Opens faceSjis with em = height pixels and half-width glyphs `width` pixels wide
// (width <= 0: the face's own proportions). Faces: "ＭＳ ゴシック", "MS Gothic", an empty
// name and any name fontconfig does not know give IPAGothic; "ＭＳ 明朝" and "MS Mincho"
// give IPAMincho. mono: coverage is thresholded to 0 or 64 (text drawn without
// smoothing). Null when height is below 1 or above PLAT_FONT_MAX_HEIGHT, width above it,
// or no face can be loaded. The caller closes it with Plat_FontClose.
constexpr int PLAT_FONT_MAX_HEIGHT = 1024;
PlatFont* Plat_FontOpen(const char* faceSjis, int width, int height, int mono);
void Plat_FontClose(PlatFont* font);

// height = ascent + descent = the em; the face's ascender and descender share it.
struct PlatFontMetrics {
  i32 height, ascent, descent;
  i32 aveCharWidth, maxCharWidth;  // a half-width and a full-width cell
};
int Plat_FontGetMetrics(const PlatFont* font, PlatFontMetrics* out);

// The family that a font was resolved to, in UTF-8 ("IPAGothic" ...).
std::string Plat_FontFamilyUtf8(const PlatFont* font);

// One glyph's box: its size, the top-left corner relative to the pen on the baseline
// (y up), and the pen's advance.
struct PlatGlyphMetrics {
  u32 blackBoxX, blackBoxY;
  i32 originX, originY;
  i32 advanceX, advanceY;
};
// Renders the glyph of a Unicode code point: blackBoxY rows of (blackBoxX + 3) & ~3 bytes,
// each byte a coverage level 0..64. Returns the bitmap's size in bytes, 0 for a glyph with
// no pixels (a space) or one the face does not have (both have an empty box and draw
// nothing), -1 when the rasteriser fails. With buffer null only *metrics and the size are
// given; otherwise bufferSize must hold the size (else -1). Asking for the size and then
// the bitmap of the same glyph renders it once.
i32 Plat_FontRenderGlyph(PlatFont* font, u32 codepoint, PlatGlyphMetrics* metrics, u8* buffer, size_t bufferSize);

// The Unicode code point of a Shift-JIS (CP932) character code: a single byte, or
// lead << 8 | trail. 0 for a code CP932 does not define. The table is built once.
u32 Plat_SjisCodeToUnicode(u32 code);

// The outline faces fontconfig offers for Japanese, one entry per family, sorted by
// name. The name is the family's Japanese name where it has one; names that do not
// survive the trip to Shift-JIS are left out.
struct PlatFaceInfo {
  std::string nameSjis;
  std::string styleSjis;  // the family's regular style, or its first
  int fixedPitch;         // fontconfig spacing mono or dual (half- and full-width cells)
  int outline;            // scalable outlines (TrueType or CFF)
};
std::vector<PlatFaceInfo> Plat_FontListFaces();
