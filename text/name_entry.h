// The player's name: slot 0, the only slot, of the name table.
#pragma once
#include <cstddef>

#include "types.h"

constexpr int NAME_SLOT_SIZE = 9;  // at most 8 bytes and the NUL
extern char g_PlayerName[NAME_SLOT_SIZE];

// The game's default name, and the text the player's name replaces in messages.
const char* Name_DefaultName();
void Name_SetDefault();
// 1 while the player's name is the game's default name.
int Name_IsDefault();

// Replaces, in place, every occurrence of the default name in text (a buffer of capacity
// bytes) by g_PlayerName, unless the player's name is the default. Inserted bytes are not
// searched again. The text never outgrows its buffer: a replacement that would not fit
// cuts the text there, on a character boundary.
void Name_Substitute(char* text, size_t capacity);
