// Japanese line-breaking rules (kinsoku): explicit breaks are inserted where a character
// may not begin or end a line. Ordinary wrapping by width is left to Text_MeasureMessage.
#pragma once
#include "types.h"

// Null-terminated lists of Shift-JIS strings, compared byte for byte.
extern const char* const g_KinsokuNoStartHalf[];  // may not begin a line, one byte
extern const char* const g_KinsokuNoStartFull[];  // may not begin a line, two bytes
extern const char* const g_KinsokuNoEndHalf[];    // may not end a line, one byte
extern const char* const g_KinsokuNoEndFull[];    // may not end a line, two bytes

// 1 when p begins with a no-start character; 0 otherwise and for an empty string.
int Text_IsKinsoku(const char* p);

// line is the current output line, NUL-terminated, in a buffer with capacity bytes from
// line on. Moves the line's end back to a legal break point and appends "\n": mode 0
// passes over no-end characters at the end, mode 1 passes over no-start characters and
// moves the character before them along. *movedBytes receives the bytes that go to the
// next line. Returns 1, or 0 (line untouched) when the line is empty, no legal break point
// exists, the cut would leave the line empty, or the break does not fit.
int Text_FitWidth(char* line, int capacity, int* movedBytes, int mode);

// Applies the rules to the message text (g_MsgText and its per-byte arrays) in place.
// Returns 1, or 0 when it had to give up: then text, arrays and ruby positions are as
// they were before. The result never outgrows the 1,024-byte text (cut on a character
// boundary at 1,023 bytes).
int Text_WrapLines(char* text);
