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

// The classic C library generator, so that every draw modulo n has the original's range.
void Sys_Srand(u32 seed);
int Sys_Rand();  // 0..32767
