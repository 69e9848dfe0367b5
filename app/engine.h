// Engine start-up and shutdown. What exists of the engine so far is started here; each
// subsystem adds its part in the fixed order as it lands.
#pragma once
#include "types.h"

int App_InitEngine(u32 window, const char* startPath, int startFromSave);
void App_ShutdownEngine();
// The game save named by the start path's file title (saveN or asaveN, any folder, any
// case) is loaded and the game plays on from it. 1 loaded, 0 not.
int App_StartFromSave(const char* startPath);
