// The four colour tables of the 16 text colour indices (the index is the position of a
// %C code): COLORREF values (0x00BBGGRR), constant.
#pragma once
#include "types.h"

#include "text/message_state.h"  // TEXT_COLOUR_COUNT, TEXT_COLOUR_DEFAULT

extern const u32 g_TextColors[TEXT_COLOUR_COUNT];         // text drawn without smoothing
extern const u32 g_TextEdgeColors[TEXT_COLOUR_COUNT];     // gradient top (and the fade edge)
extern const u32 g_TextEdgeColorsAlt[TEXT_COLOUR_COUNT];  // gradient bottom
extern const u32 g_TextOutlineColors[TEXT_COLOUR_COUNT];  // the one-pixel outline

// A colour index from a message, a text object or a save: outside 0..15 it is 15.
inline int Text_ColourIndex(i64 index) {
  return index >= 0 && index < TEXT_COLOUR_COUNT ? (int)index : TEXT_COLOUR_DEFAULT;
}

// A COLORREF as 0x00RRGGBB, the order the gradient fill takes.
inline u32 Text_ColorrefToRgb(u32 c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
