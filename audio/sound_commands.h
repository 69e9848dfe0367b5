// The script commands of music, sound effects and voices.
#pragma once
#include "types.h"

constexpr int SND_LAST_VOICE_NAME_SIZE = 260;
// The file name of the last voice command (the clipboard copy reads it).
extern char g_LastVoiceName[SND_LAST_VOICE_NAME_SIZE];
// No voice command yet (a new game).
void Snd_ClearLastVoiceName();

void Scr_RegisterSoundCommands();

// A script name with ".ogg" added when it has no '.', cut to fit size bytes on a
// character boundary.
void Snd_CompleteName(const char* name, char* out, size_t size);
