// Mouse dispatch: the pointer's moves and clicks, in game coordinates, from the input
// step of the frame loop. Of the screens only the choice menu is built, so the pointer
// drives the choice menu only; the button release and the right click are stand-ins
// (ui/ui_standins.h). Main thread.
#pragma once
#include "types.h"

void Ui_OnMouseMove(int gameX, int gameY, int wheel);
void Ui_OnLeftClick(u32 window, int gameX, int gameY);
