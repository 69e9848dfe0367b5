// Reading and writing the script variables (include/script_vars.h).
#pragma once
#include "script_vars.h"
#include "types.h"

// Reads outside 0..2999 give 0; writes there are ignored.
u16 Scr_GetVar(int index);
void Scr_SetVar(int index, u16 value);
inline i16 Scr_GetVarSigned(int index) { return (i16)Scr_GetVar(index); }
inline bool Scr_IsVarIndex(int index) { return index >= 0 && index < VAR_SPACE_SIZE; }
// Zeroes all 3,000 (start-up, before the system save is read).
void Scr_ClearAllVars();
// Zeroes the current game's 0..999.
void Scr_ClearGameVars();
