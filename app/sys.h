// Small services used across the program: resource strings, the one message-box routine,
// and the game's random numbers.
#pragma once
#include <cstdarg>

#include "types.h"

constexpr int RESOURCE_STRING_COUNT = 17;
constexpr int RESOURCE_STRING_SIZE = 8192;
constexpr int MESSAGE_BOX_BUFFER = 256;

// Shift-JIS text of resource string id 1..17; "" for other ids.
const char* Sys_LoadString(int id);
// Formats (printf rules) into the 256-byte box buffer, cut on a character boundary so that
// "\r\n" still fits, and shows the box. owner is ignored: there is one window.
int Sys_MessageBoxF(u32 owner, u32 flags, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int Sys_MessageBoxV(u32 owner, u32 flags, const char* caption, const char* format, va_list ap);
// The bounded text the box would show (for tests and the runner).
void Sys_FormatBoxText(char out[MESSAGE_BOX_BUFFER], const char* format, va_list ap);

constexpr int SAVE_FOLDER_SIZE = 260;
extern char g_SaveFolder[SAVE_FOLDER_SIZE];  // Shift-JIS; where saves and the system save live
extern char g_SaveTag[256];                  // the extension of save files
// Sets and creates the save folder: $XDG_DATA_HOME (or ~/.local/share) + brand + title;
// when that cannot be used, the install folder's "savedata".
void Sys_InitSaveFolder();

// The classic C library generator, so that every draw modulo n has the original's range.
void Sys_Srand(u32 seed);
int Sys_Rand();  // 0..32767
