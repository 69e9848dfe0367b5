// Text metrics: which display line every byte of the message lands on, the packed
// per-byte metrics words the drawing code reads, and the small geometry of the message
// window (characters per line, the next novel text block, the choice list, window alpha).
#pragma once
#include "types.h"

// The packed metrics word of one byte (replaces its size percent after measuring):
// bits 23..31 size in percent (0 for the two cells of a break), 20..22 display line
// modulo 8, 11..19 y offset of the glyph inside its line, 2..10 line height in pixels.
inline u32 Text_PackMetrics(u32 size, u32 line, u32 yOffset, u32 height) {
  return ((size & 0x1FF) << 23) | ((line & 7) << 20) | ((yOffset & 0x1FF) << 11) | ((height & 0x1FF) << 2);
}
inline u32 Text_MetricsSize(u32 word) { return word >> 23; }
inline u32 Text_MetricsLine(u32 word) { return (word >> 20) & 7; }
inline u32 Text_MetricsYOffset(u32 word) { return (word >> 11) & 0x1FF; }
inline u32 Text_MetricsHeight(u32 word) { return (word >> 2) & 0x1FF; }

// Half-width cells per line at a size in percent (70 at 100 %).
int Msg_LineChars(int size);

// Assigns every byte of g_MsgText to a display line by pixel width and replaces the size
// array of g_MessageState by packed metrics words.
void Text_MeasureMessage();

// The whole preparation of a message text (text is g_MessageState's): ruby, layout with
// its colour, the line-break rules and measuring, in that order. append and oldLength as
// Text_Layout takes them.
void Text_PrepareMessage(char* text, int colour, int append, int oldLength);

// Over the packed words of text: the bytes on display line `line` (break cells included),
// their width and the line height; stops at the first byte of a later line.
int Text_MeasureLine(const char* text, int line, int* width, int* height, const u32* words);

// Width of the first n bytes with nonzero size of display line `line` of g_MsgText.
int Text_LineWidth(int line, int n);

// Top y of the next text block on the novel page.
int Msg_TextTop();

// Top of the choice list for the enabled choices of g_ChoiceBlock, and for n choices.
int Choice_ListTop();
int Choice_ListTopFor(int enabledChoices);

// Message-window alpha for the MsgAlpha setting (level 1 gives 0, 11 gives 255; levels
// outside 1..11 are held to that range), and for a given level.
int Msg_AlphaFromLevel();
int Msg_AlphaForLevel(int level);
