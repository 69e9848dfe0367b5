// Stepping through Shift-JIS text. A double-byte character is a legal pair: lead byte
// 0x81..0x9F or 0xE0..0xFC followed by a trail byte 0x40..0x7E or 0x80..0xFC; every other
// byte is a character of its own. The message line break is the two bytes '\' 'n' where
// the backslash begins a character (in "ソn", 83 5C 6E, the backslash is a trail byte).
// All functions stop at the terminating NUL.
#pragma once
#include "types.h"

inline bool Text_IsSjisTrail(u8 c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }
inline bool Text_IsSjisLeadByte(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// p begins a legal double-byte pair (never reads past a NUL).
inline bool Text_IsSjisPair(const char* p) {
  return Text_IsSjisLeadByte((u8)p[0]) && Text_IsSjisTrail((u8)p[1]);
}
// Bytes of the character at p: 2 for a legal pair, 1 otherwise, 0 at the NUL.
inline int Text_SjisCharBytes(const char* p) { return *p == 0 ? 0 : (Text_IsSjisPair(p) ? 2 : 1); }
// p is a line break, given that p begins a character.
inline bool Text_IsBreakAt(const char* p) { return p[0] == '\\' && p[1] == 'n'; }

// Byte offset after n characters; here a backslash and the byte after it count as one
// two-byte character (so "\n" is one), but a backslash right before the NUL is one byte.
// n <= 0 gives 0.
int Text_SjisAdvance(const char* text, int n);
// Byte offset after n characters, without the backslash rule.
int Text_SjisAdvanceChars(const char* text, int n);
int Text_SjisCountChars(const char* text);
// 1 when the byte at offset n - 1 begins a character (stepping from the start), else 0;
// n below 1, or beyond the text, gives 0.
int Text_SjisIsCharStart(const char* text, int n);
// The longest prefix of text of at most maxBytes bytes that ends on a character boundary.
int Text_SjisFitBytes(const char* text, int maxBytes);
