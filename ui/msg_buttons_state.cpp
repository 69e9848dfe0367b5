#include "ui/msg_buttons_state.h"

u32 g_QuickSaveLit;
