// State of the message-window buttons that the saves touch.
#pragma once
#include "types.h"

// Lights the quick-save button: set by a quick save made while a message or a choice is
// on display, cleared by a load.
extern u32 g_QuickSaveLit;
