// Message markup: ruby annotations, the control codes and their layout into the per-byte
// arrays of g_MessageState, the glossary's twin of the layout, and the half-width
// punctuation filter.
//
// The codes, tried in this order at every position that is not a double-byte character
// (each compared over its own length, case-sensitive; a longer code before a shorter one
// with the same beginning, "%" last):
//   "\n" %LC %C(4) %TS(3) %TE %AS(2) %AE %WS(3) %WE %LR %LL %K %P %p %N %O %FE %FS %LF
//   %E %V %W %T(3) %XS(2) %XE %X(3) %as(2) %FF %(3)
// A code with an operand reads exactly that many characters after it with the "%d" rules;
// when fewer remain, only the code itself is removed and the rest stays as text.
#pragma once
#include <cstddef>

#include "types.h"

// The four-character colour codes that follow %C, in index order 0..15.
extern const char* const TEXT_COLOUR_CODES[16];

// Bytes at p that the layout removes for a control code (the operand counted only when
// it is all there); 0 when p starts no removable code ("\n" and %N stay as breaks).
int Text_ControlCodeLength(const char* p);

// Cuts "{base:reading}" markup out of text in place and records each entry at the base's
// offset in the text that Text_Layout will make of it. append = 0 empties the table first.
// A text that ends inside the base or the reading, or a reading of more than 30 bytes,
// stops the parse: the text stays exactly as it was and so does the ruby count it had on
// entry. Beyond 20 entries markup is still removed but not recorded.
void Text_ParseRuby(char* text, int append);

// Executes the control codes of text in place, filling the per-byte colour, keyword,
// effect, size and wait arrays of g_MessageState; colour is the starting colour index
// (outside 0..15: 15). With append nonzero the first oldLength bytes are the already
// laid-out part of the message and keep their colour and keyword.
void Text_Layout(int colour, char* text, int append, int oldLength);

// Opens two cells for an inserted line break at sourcePos - movedBytes + insertedSoFar in
// every per-byte array of g_MessageState (the last two cells drop off the end); the new
// cells are keyword none, wait 0, effect 0, colour 0, size 0. Ruby entries at or after the
// insertion move up by two. The break's bytes themselves are written by the caller.
void Text_InsertBreak(int sourcePos, int movedBytes, int insertedSoFar);

// The glossary and backlog twin of the layout: fills colours[] and keywords[] (1,024 cells
// each) per output byte and replaces text by its output. Breaks and %N stay as "\n"; %C,
// %TS and %TE act as in the layout; other codes only remove themselves and their operand;
// "%" alone is text here. Starts with colour 15 and no keyword.
void Text_ParseMarkup(char* text, u8* colours, u16* keywords);

// Replaces full-width punctuation by half-width forms in place; text lives in a buffer of
// capacity bytes and the result never outgrows it (cut on a character boundary).
void Text_NarrowPunctuation(char* text, size_t capacity);
