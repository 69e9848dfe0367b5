// The script commands that arm layer motions and zoom animations, start their
// groups, zoom and rotate layers at once and place the camera; and the inset
// panel's commands.
#pragma once

void Scr_RegisterMotionCommands();
void Scr_RegisterInsetCommands();

// What leaving a sub-script early clears of the groups: the motion group's
// running flag and delay, the zoom group's running and waiting flags.
void Scr_ClearGroupsForSkip();
