// Metrics of a font as the text code reads them: the 56-byte record the glyph cache keeps
// per font (the layout of GDI's TEXTMETRICA, so cached records and saves of it match).
#pragma once
#include <cstddef>

#include "types.h"

struct TextMetrics {
  i32 tmHeight;
  i32 tmAscent;
  i32 tmDescent;
  i32 tmInternalLeading;
  i32 tmExternalLeading;
  i32 tmAveCharWidth;
  i32 tmMaxCharWidth;
  i32 tmWeight;
  i32 tmOverhang;
  i32 tmDigitizedAspectX;
  i32 tmDigitizedAspectY;
  u8 tmFirstChar;
  u8 tmLastChar;
  u8 tmDefaultChar;
  u8 tmBreakChar;
  u8 tmItalic;
  u8 tmUnderlined;
  u8 tmStruckOut;
  u8 tmPitchAndFamily;
  u8 tmCharSet;
  u8 pad[3];
};
static_assert(sizeof(TextMetrics) == 56);
static_assert(offsetof(TextMetrics, tmDescent) == 8);
static_assert(offsetof(TextMetrics, tmFirstChar) == 44);

// The metrics of the font of cell width x height in face (smoothing on), read through the
// screen slot's context. All zero when the font cannot be made or the slot has no surface.
void Font_GetMetrics(int width, int height, const char* face, TextMetrics* metrics);
