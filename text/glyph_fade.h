// The glyph fade list: every revealed piece of text fades in over a few frames by
// re-blending its rectangle from the window picture without text and the text layer,
// through the text alpha scaled by a rising level; the same list fades text blocks out.
// Lifetime: not saved; emptied by a new message, a new game and a load. Main thread only.
#pragma once
#include "gfx/gfx_types.h"
#include "gfx/progress.h"
#include "types.h"

constexpr int GLYPH_LIST_MAX = 1024;

struct GlyphList {
  i32 count;
  i32 mode;
  i32 effect[GLYPH_LIST_MAX];
  u32 edgeColour[GLYPH_LIST_MAX];  // 0xRRGGBB
  i32 boxWidth[GLYPH_LIST_MAX];
  i32 boxHeight[GLYPH_LIST_MAX];
  i32 elapsed[GLYPH_LIST_MAX];
  i32 state[GLYPH_LIST_MAX];       // 16..1 animating, 0 finished
  GfxRect rect[GLYPH_LIST_MAX];
  i32 sign[GLYPH_LIST_MAX];        // 0 fade-in, negative fade-out
};
extern GlyphList g_GlyphList;
extern u32 g_GlyphFinishAll;
extern ProgressCounter g_GlyphListTimer;

// Empties the list and clears the finish-all flag; the blink timer is left running.
void Glyph_ListClear();
// The list timer armed (start-up).
void Glyph_ListInit();
// The list, its finish-all flag and its timer as a new game starts with them.
void Glyph_ListReset();
int Glyph_ListAdd(int mode, const GfxRect& rect, int finish, int effectsSkipped, int sign, int effect,
                  int boxWidth, int boxHeight, u32 edgeColour, int fullPage);
void Glyph_ListTick(int steps, u32 dt);
// pitch: bytes per row of alpha (the target surface's width).
int Glyph_ListDraw(int dst, int frameSlot, int textSlot, u8* alpha, int pitch);
int Glyph_ListAnyActive();
// Frame steps per state for a mode (speeds outside 0..3 take 1).
int Glyph_ListDivisor(int mode);
