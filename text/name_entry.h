// The player's name: slot 0, the only slot, of the name table.
#pragma once
#include "types.h"

constexpr int NAME_SLOT_SIZE = 9;  // at most 8 bytes and the NUL
extern char g_PlayerName[NAME_SLOT_SIZE];

// The game's default name, and the text the player's name replaces in messages.
const char* Name_DefaultName();
void Name_SetDefault();
