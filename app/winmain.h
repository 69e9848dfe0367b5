// Program entry: single instance, command line, devices, engine start-up, frame loop.
#pragma once
#include "platform/plat.h"

// Runs the whole program on the chosen back-end; returns the exit code of the final quit
// message, or 0 on every early exit.
int App_Main(int argc, char** argv, PlatBackendKind backend);
