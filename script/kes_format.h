// The compiled script file: a body of commands, every byte stored rotated, then two u32
// trailer words. No header, no magic.
#pragma once
#include <vector>

#include "types.h"

// Body bytes are stored rotated left by this many bits; loading rotates them back.
constexpr int KES_BODY_ROTATE_BITS = 2;
constexpr u32 KES_TRAILER_SIZE = 8;

inline u8 Kes_EncodeByte(u8 b) { return (u8)((b << KES_BODY_ROTATE_BITS) | (b >> (8 - KES_BODY_ROTATE_BITS))); }
inline u8 Kes_DecodeByte(u8 b) { return (u8)((b >> KES_BODY_ROTATE_BITS) | (b << (8 - KES_BODY_ROTATE_BITS))); }

// The bytes of a .kes file for a plain body (the compiler writes both trailer words as 0).
std::vector<u8> Kes_BuildFile(const std::vector<u8>& body, u32 trailerA = 0, u32 trailerB = 0);
// Splits a .kes file into its plain body and trailer words; false when shorter than the
// trailer.
bool Kes_ParseFile(const std::vector<u8>& file, std::vector<u8>* body, u32* trailerA, u32* trailerB);
