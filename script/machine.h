// The byte-code machine that plays the game: frame gate, command loop, condition prefix,
// dispatch through the opcode table, and the error stops.
#pragma once
#include "types.h"

// What a command tells the loop.
enum ScrResult {
  SCR_CONTINUE = 0,  // the next command runs in this frame
  SCR_YIELD = 1,     // the frame ends here (Scr_Run returns 1)
  SCR_FATAL = 2,     // a fatal stop: Scr_Run returns 0 at once
  SCR_NOT_RUN = 3,   // the command waits without running: the frame ends, it runs again
                     // next frame, and it does not count as the last command executed
};

// One command as the loop hands it to its routine: the opcode, its bytes (opcode
// included, all of them inside the body) and the frame's values.
struct ScrCommand {
  u8 opcode;
  const u8* p;
  u32 size;
  u32 offset;  // of the opcode in the body
  u32 now;
  int skipHeld;
};
typedef ScrResult (*ScrCommandFn)(const ScrCommand& cmd);

// Little-endian operand reads at a byte offset from the opcode.
inline u8 Scr_U8(const ScrCommand& c, u32 at) { return c.p[at]; }
inline i8 Scr_I8(const ScrCommand& c, u32 at) { return (i8)c.p[at]; }
inline u16 Scr_U16(const ScrCommand& c, u32 at) { return (u16)(c.p[at] | (c.p[at + 1] << 8)); }
inline i16 Scr_I16(const ScrCommand& c, u32 at) { return (i16)Scr_U16(c, at); }
inline u32 Scr_U32(const ScrCommand& c, u32 at) {
  return (u32)c.p[at] | ((u32)c.p[at + 1] << 8) | ((u32)c.p[at + 2] << 16) | ((u32)c.p[at + 3] << 24);
}
inline const char* Scr_Str(const ScrCommand& c, u32 at) { return (const char*)c.p + at; }
// Moves the read pointer past the command.
void Scr_Advance(const ScrCommand& c);

// Command families register their routines; an opcode without one takes the
// undefined-command stop.
void Scr_RegisterCommand(u8 opcode, ScrCommandFn fn);
// The routine of an opcode once the commands are registered; null for none.
ScrCommandFn Scr_CommandHandler(u8 opcode);
void Scr_RegisterAllCommands();

extern u8 g_LastOpcode;
extern u32 g_InputLocked;

// Commands executed in one call beyond which the machine gives up on a script that never
// yields (a real script runs a few thousand at most).
constexpr u32 SCR_MAX_COMMANDS_PER_FRAME = 100000;

int Scr_Run(u32 now, int skipHeld);

// The shared script error box: kind 1 allocation, 2 file (with name), 3 movie driver,
// anything else unknown. Shown only while the player has not confirmed quitting.
void Scr_ShowErrorBox(int kind, u32 owner, const char* name);
// Error box, then the application is asked to close. Returns SCR_FATAL for the command.
ScrResult Scr_FatalStop(int kind, const char* name);
// The undefined-command and end-of-script stops (read pointer unchanged).
ScrResult Scr_UndefinedCommandStop();
ScrResult Scr_EndOfScriptStop();
// One line on stderr naming the script and offset, for operands outside their range.
void Scr_ReportBadOperand(const ScrCommand& c, const char* what);
// A command whose operand is out of range does nothing: the report, past it, go on.
inline ScrResult Scr_RefuseOperand(const ScrCommand& c, const char* what) {
  Scr_ReportBadOperand(c, what);
  Scr_Advance(c);
  return SCR_CONTINUE;
}
