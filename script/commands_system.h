// Script commands of the system side: ending the game and asking to quit, status queries
// into variables, the scene number of the read flags, forbidding saves, the automatic wait,
// the view mode, glossary unlocks and the message redraw.
//
// Main thread only.
#pragma once
#include "types.h"

// ---- game state: zeroed at every game reset (Scr_ResetSystemStatus) ---------------------
extern u32 g_SaveForbidden;  // the script forbids saving (saved in game saves)
extern u32 g_ViewMode;       // the wheel and arrow keys scroll the scene (the input dispatch)

void Scr_ResetSystemStatus();
void Scr_RegisterSystemCommands();
