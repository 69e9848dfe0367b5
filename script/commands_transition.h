// The script's transition command: composes the new scene and starts the transition that
// reveals it.
#pragma once

void Scr_RegisterTransitionCommands();
