/*
 * Joins two arrays into one index range: numbers below SCRIPT_VAR_COUNT reach the game's own
 * variables, the rest up to VAR_SPACE_SIZE the persistent ones. Outside it, reads give 0 and
 * writes are dropped.
 */
#include "script/vars.h"

#include <cstring>

u16 g_ScriptVars[SCRIPT_VAR_COUNT];
u16 g_PersistentVars[PERSISTENT_VAR_COUNT];

u16 Scr_GetVar(int index) {
  if (index >= 0 && index < SCRIPT_VAR_COUNT) return g_ScriptVars[index];
  // Index SCRIPT_VAR_COUNT itself is persistent entry 0.
  if (index >= SCRIPT_VAR_COUNT && index < VAR_SPACE_SIZE) return g_PersistentVars[index - SCRIPT_VAR_COUNT];
  return 0;
}

void Scr_SetVar(int index, u16 value) {
  if (index >= 0 && index < SCRIPT_VAR_COUNT)
    g_ScriptVars[index] = value;
  else if (index >= SCRIPT_VAR_COUNT && index < VAR_SPACE_SIZE)
    g_PersistentVars[index - SCRIPT_VAR_COUNT] = value;
}

void Scr_ClearAllVars() {
  Scr_ClearGameVars();
  std::memset(g_PersistentVars, 0, sizeof g_PersistentVars);
}

void Scr_ClearGameVars() { std::memset(g_ScriptVars, 0, sizeof g_ScriptVars); }
