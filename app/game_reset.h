// The state of one game, back to what a new game starts from.
//
// Everything a game save holds and everything a running game changes (the script and its
// call stack, variables 0..999, timers and modes, the transition, layers, planes, motion,
// the message and its window, choices, the history, sounds of the game, voice lines and
// the interface services) is wiped here, in one fixed order. Start-up, the return to the
// title, loading a save, the tests and the fuzz targets all go through this one function;
// a subsystem that adds game state adds its reset here.
//
// Not touched: what lives for the process (settings, surface slots and their pictures,
// caches, devices) and the persistent data of the system save (Save_ClearSystemData).
#pragma once

void Game_ResetState();
