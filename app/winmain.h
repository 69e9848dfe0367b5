// Program entry: command line, window, engine start-up, frame loop, release.
#pragma once
#include "platform/plat.h"

constexpr int START_PATH_SIZE = 260;

extern u32 g_CmdShowSetup;  // "/s"
extern u32 g_CmdNoWheel;    // "/w"

// Runs the whole program on the chosen back-end with the game's command line ("/l SAVE",
// "/s", "/w") for the game whose settings key is installed. Returns the exit code of the
// final quit message, or 0 on every early exit.
int App_Main(int argc, char** argv, PlatBackendKind backend);

// Parses the game's command line into the start path ("START" without "/l"); 0, or -1
// for a malformed option (the program then ends silently).
int App_ParseCommandLine(const char* cmdLine, char* startPath, int* startFromSave);
int App_CmdTokenLength(const char* p);
int App_CmdQuotedLength(const char* p);
