// The main window and the window procedure.
#pragma once
#include "game_settings.h"
#include "platform/plat.h"
#include "types.h"

constexpr u32 WINDOW_HANDLE = 1;     // the one window's handle while it exists
constexpr u32 CMD_TOGGLE_SCREEN_MODE = 40001;
constexpr u32 CMD_COPY_MESSAGE = 40002;

extern u32 g_MainWindow;             // 0 until the window exists
extern u32 g_WindowCreated;
extern u32 g_FullScreenMode;
extern u32 g_ExclusiveFullScreen;
extern u32 g_ModeChanging;
struct ClientSize {
  i32 width, height;
};
extern ClientSize g_ClientSize;
extern CfgPoint g_PrevWndPos;      // WndPos before the last move
extern u32 g_QuitRequested;
extern u32 g_QuitConfirmed;
// Set when the run ends because of a fatal box (a script error that stops the game): the
// program's exit status then says it failed.
extern u32 g_EndedByFatalBox;

// Creates the window from the settings and the display settings; 1 on success.
int Wnd_Create();
// Switches between window and full screen (F5, the config screen); the display is made
// again for the new mode, and the pointer is put at the client centre.
void Disp_ToggleScreenMode(u32 window);
// Posts a close that needs no confirmation (the display could not be made again): the quit
// question cannot be shown without a display.
void Wnd_PostFatalClose();
// Process-start values of the shell's state (the loop, the window, the close handshake).
void App_ResetShellState();
// Handles one message as the window procedure; returns its result.
i32 Wnd_Proc(const PlatMsg& msg);
