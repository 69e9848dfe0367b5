// Assembler for the text form of compiled scripts (grammar: tools/KES_TEXT_FORMAT.md).
// Pure function over its input: no globals, no files.
#pragma once
#include <string>
#include <vector>

#include "types.h"

// Turns UTF-8 source text into a script body (plain bytes, not yet rotated). On failure
// returns false, leaves *body partly written and sets *error to "line N: message".
// trailerA / trailerB (may be null) receive the words of a `.trailer` directive, 0 without
// one.
bool Kes_Assemble(const std::string& sourceUtf8, std::vector<u8>* body, std::string* error,
                  u32* trailerA = nullptr, u32* trailerB = nullptr);
