// Engine start-up and shutdown. What exists of the engine so far is started here; each
// subsystem adds its part in the fixed order as it lands.
#pragma once
#include "types.h"

// 1 started, 0 failed (start-up then ends with the initialisation error), -1 the data
// folder is missing (its box has been shown). After a failure App_ShutdownEngine frees
// what was made and writes nothing.
int App_InitEngine(u32 window, const char* startPath, int startFromSave);
// Writes the system save and the display settings of a started engine, then frees
// everything it holds. Safe to call twice, and after a failed start.
void App_ShutdownEngine();
extern u32 g_EngineMade;     // App_InitEngine has made something that shutdown frees
extern u32 g_EngineStarted;  // App_InitEngine succeeded
// The game save named by the start path's file title (saveN or asaveN, any folder, any
// case) is loaded and the game plays on from it. 1 loaded, 0 not.
int App_StartFromSave(const char* startPath);
