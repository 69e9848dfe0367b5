// Engine start-up and shutdown. What exists of the engine so far is started here; each
// subsystem adds its part in the fixed order as it lands.
#pragma once
#include "types.h"

int App_InitEngine(u32 window, const char* startPath, int startFromSave);
void App_ShutdownEngine();
