// Services shared by the system screens.
#pragma once
#include "types.h"

// Confirms quitting and asks the window to close; the window procedure then shuts down
// without asking.
void Ui_Quit(u32 window);
