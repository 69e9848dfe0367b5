// Mouse dispatch: the pointer gives the interface what the keys give it. The input step
// of the frame loop calls these in mouse mode while the pointer is inside the game area,
// after the keys of the same frame, with game coordinates: the move every frame, then a
// left press, a left release, a right press. They test the modes in the order of the key
// cascade; a move hovers (the focus of a screen is its hover id), a left click activates
// the hovered id, a right click cancels. Main thread.
#pragma once
#include "types.h"

// The message-window button under the pointer: -1 outside the window, 0 none, 1..10.
extern i32 g_HoveredMsgButton;
// Frames in a row with the wheel turned over the backlog.
extern u32 g_BacklogWheelRun;

void Ui_OnMouseMove(int gameX, int gameY, int wheel);
void Ui_OnLeftClick(u32 window, int gameX, int gameY);
void Ui_OnLeftButtonUp();
void Ui_OnRightClick(u32 window);
