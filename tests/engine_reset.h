// The game state back to what a new engine starts from: script, variables, timers, modes,
// transition, planes, layers, motion, message window and choices. Shared by the unit tests
// and the script-playing fuzz target (which cannot link the test support: it uses gtest).
#pragma once

void Test_ResetGameState();
