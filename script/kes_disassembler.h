// Disassembler of script bodies into the text form (grammar: tools/KES_TEXT_FORMAT.md).
// Pure function over its input: no globals, no files.
#pragma once
#include <string>

#include "types.h"

// The text of a script body (plain bytes, already unrotated), UTF-8. Kes_Assemble turns
// it back into exactly the same bytes, whatever the body holds: bytes that form no whole
// command come out as `.byte` lines, non-zero pad bytes as `pad=N`, string bytes without
// a CP932 character as \xNN. Jump, skip and choice-jump targets at a command get labels
// named L_<hex offset>. Non-zero trailer words add a `.trailer` line at the top.
std::string Kes_Disassemble(const u8* body, u32 size, u32 trailerA = 0, u32 trailerB = 0);
