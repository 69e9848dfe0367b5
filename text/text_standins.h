// Stand-ins: what the text pipeline calls of subsystems that are not built yet, under the
// names those subsystems will give them. Least bodies live in text/text_standins.cpp; each
// goes when its subsystem lands (the callers keep the names).
//
//   message reveal .. Msg_StopCharWaitTimer
//   fonts, glyphs ... Font_Create, Font_ReadTextMetrics, Font_Delete, Glyph_GetTextMetrics
//   choices ......... Choice_EnabledCount, Choice_HistoryCount, Choice_HistoryEntry
#pragma once
#include "text/font_metrics.h"
#include "types.h"

// the per-character wait timer of the reveal: active flag, position and period cleared
void Msg_StopCharWaitTimer();

// fonts and the glyph cache
typedef u32 FontHandle;  // 0 = none
int Font_Create(FontHandle* font, int width, int height, int smoothing, const char* face);
// The font selected into the context of a surface slot; 0 when the slot has no surface.
int Font_ReadTextMetrics(FontHandle font, int slot, TextMetrics* out);
void Font_Delete(FontHandle font);
int Glyph_GetTextMetrics(int width, int height, const char* face, TextMetrics* out);

// choices: enabled choices of g_ChoiceBlock
int Choice_EnabledCount();

// The choice menu as the history records it: the number of choices, and choice i's text
// with its enabled flag.
int Choice_HistoryCount();
const char* Choice_HistoryEntry(int i, u32* enabled);
