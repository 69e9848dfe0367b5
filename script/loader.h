// The current script and the script call stack.
#pragma once
#include "types.h"

constexpr int SCRIPT_MAX_NAME = 20;
constexpr int SCRIPT_CALL_DEPTH = 8;
constexpr int SCRIPT_FILE_NAME_SIZE = 260;

struct LoadedScript {
  u32 fromPatchArchive;  // 1 when the script came from the patch archive
  u32 bodySize;
  u32 trailer[2];
  char name[SCRIPT_MAX_NAME];
  u8* body;              // unscrambled body, owned
  u8* readPtr;           // the machine's program counter into body
};

// Saved raw in game saves: the field order and widths are a file format.
struct ScriptCallFrame {
  u32 sceneNumber;
  u32 offset;
  char name[SCRIPT_MAX_NAME];
};
struct ScriptCallStack {
  u32 depth;
  ScriptCallFrame frames[SCRIPT_CALL_DEPTH];
};
static_assert(sizeof(ScriptCallFrame) == 28);
static_assert(sizeof(ScriptCallStack) == 228);

extern LoadedScript g_Script;
extern ScriptCallStack g_ScriptCallStack;
extern u32 g_LogoScriptRunning;
extern const char* const SCRIPT_SKIPPABLE_NAMES[];

// Makes the named script current, read pointer at its first byte. 1 loaded, 0 failed (no
// script is loaded after a failure).
int Scr_LoadScript(const char* name);
// Reads and unscrambles "<name>.kes" into *out (read pointer at the start) without touching
// the current script. 1, or 0 with *out empty. The body belongs to *out (std::free).
int Scr_ReadScriptFile(const char* name, LoadedScript* out);
// Makes a script read by Scr_ReadScriptFile current (the old body freed); *script is
// emptied.
void Scr_InstallScript(LoadedScript* script);
int Scr_CallScript(const char* name);
int Scr_ReturnScript();
void Scr_SkipSubScript();
// Frees the body (shutdown).
void Scr_UnloadScript();

// Offset of the read pointer from the start of the body.
inline u32 Scr_ReadOffset() { return g_Script.body ? (u32)(g_Script.readPtr - g_Script.body) : 0; }
// Moves the read pointer; offsets past the body are refused (0).
int Scr_SetReadOffset(u32 offset);
// A script name the loader accepts: shorter than SCRIPT_MAX_NAME, no path separator, no "..".
bool Scr_IsValidScriptName(const char* name);
