// Program entry: command line, window, engine start-up, frame loop, release.
#pragma once
#include "platform/plat.h"

constexpr int START_PATH_SIZE = 260;

extern u32 g_CmdShowSetup;  // "/s"
extern u32 g_CmdNoWheel;    // "/w"

// The exit status of a run that failed: the back-end could not start (no display), a
// fatal box ended the start-up or the game, or the window could not be made.
constexpr int APP_EXIT_FAILED = 1;

// Runs the whole program on the chosen back-end with the game's command line ("/l SAVE",
// "/s", "/w") for the game whose settings key is installed. Returns the exit code of the
// final quit message; 0 when a malformed command line or a running first copy ends it
// early; APP_EXIT_FAILED for a failed run.
int App_Main(int argc, char** argv, PlatBackendKind backend);

// Parses the game's command line into the start path ("START" without "/l"); 0, or -1
// for a malformed option (the program then ends silently).
int App_ParseCommandLine(const char* cmdLine, char* startPath, int* startFromSave);
int App_CmdTokenLength(const char* p);
int App_CmdQuotedLength(const char* p);

// The start-up steps of App_Main. The environment: 1 go on, 0 end (its box shown).
int App_CheckEnvironment();
// Input, display and sound, in that order: 0, or 1 display, 2 sound, 3 input failed.
int App_InitDevices(int forceFeedback);
// Releases what App_InitDevices made; safe to run again and after a partial start.
void App_ReleaseDevices();
