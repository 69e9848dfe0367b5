// The script's effect-animation commands: load and free the three definitions, start and
// stop the sixteen instances.
#pragma once

void Scr_RegisterEffAnimCommands();
