/*
 * Runs the commands that change script variables, move execution within or between scripts, drive
 * one shared timer and lock input. Handlers that stay in the same script advance past their
 * command; a jump sets the read offset directly, and loading or returning to a script replaces the
 * position. Variables tied to the display are compared before and after a variable operation so
 * the screen follows them.
 */
#include "script/commands_flow.h"

#include <cstring>

#include "app/sys.h"
#include "app/window.h"
#include "gfx/overlays.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/msg_window.h"

namespace {

// Copies a script name out of the body before a load frees it.
void CopyScriptName(char (&dst)[SCRIPT_MAX_NAME + 1], const ScrCommand& c, u32 at) {
  // Zeroing the whole buffer guarantees the NUL, since the copy leaves at least the last byte
  // untouched. A longer name is cut.
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, Scr_Str(c, at), strnlen(Scr_Str(c, at), SCRIPT_MAX_NAME));
}

ScrResult CmdVar(const ScrCommand& c) {
  i8 operation = (i8)Scr_U8(c, 1);
  int var = Scr_I16(c, 2);
  u8 fromVar = Scr_U8(c, 4);
  u16 operand = Scr_U16(c, 5);
  u16 v = fromVar ? Scr_GetVar((i16)operand) : operand;
  // Taken before the switch so that a change by any operation, the full clear included, shows in
  // the comparisons below.
  u16 before930 = Scr_GetVar(VAR_MSG_REFRESH);
  u16 before978 = Scr_GetVar(VAR_WINDOW_STYLE);
  u16 before991 = Scr_GetVar(VAR_SCREEN_FRAME);
  u16 cur = Scr_GetVar(var);
  switch (operation) {
    case 0:
      std::memset(g_ScriptVars, 0, sizeof g_ScriptVars);
      g_SkipMode = 0;
      g_ReadSkip = 0;
      g_PlayTimeGame = 0;
      // Matches the style variable, which the clear has just set to 0.
      Msg_LoadWindowStyle(0);
      break;
    case 1:
      Scr_SetVar(var, v);
      if (var == VAR_WINDOW_STYLE) {
        Msg_LoadWindowStyle(Scr_GetVar(VAR_WINDOW_STYLE));
        Msg_CloseWindow(0);
      }
      break;
    // Sums and differences wrap at 16 bits: 65535 + 2 stores 1, and 0 - 1 stores 65535.
    case 2: Scr_SetVar(var, (u16)(cur + v)); break;
    case 3: Scr_SetVar(var, (u16)(cur - v)); break;
    case 4: {
      // Goes one level deeper than a plain set. With operand 20, fromVar 0 stores the value of
      // variable 20; with fromVar 1, if variable 20 holds 30, the value of variable 30 is stored.
      u16 src = Scr_GetVar((i16)operand);
      Scr_SetVar(var, fromVar ? Scr_GetVar((i16)src) : src);
      break;
    }
    case 5:
      // The remainder is signed: 65529 counts as -7, and -7 % 3 stores -1 as 65535. A divisor of 0
      // leaves the variable unchanged, as in the random operation below.
      if ((i16)v != 0) Scr_SetVar(var, (u16)(i16)((i32)(i16)cur % (i32)(i16)v));
      break;
    case 6:
      if ((i16)v != 0) Scr_SetVar(var, (u16)(i16)(Sys_Rand() % (i32)(i16)v));
      break;
    default: break;
  }
  if (Scr_GetVar(VAR_MSG_REFRESH) != before930 || Scr_GetVar(VAR_WINDOW_STYLE) != before978)
    Msg_RequestTextRedraw();
  if (Scr_GetVar(VAR_SCREEN_FRAME) != before991) Overlay_SelectFrame(Scr_GetVar(VAR_SCREEN_FRAME));
  Scr_Advance(c);
  return SCR_CONTINUE;
}

const char* FillRefusedText() {
  static const std::string s = Plat_Utf8ToSjis("変更不可能な変数を初期化しようとしています");
  return s.c_str();
}

ScrResult CmdVarFill(const ScrCommand& c) {
  int first = Scr_I16(c, 1);
  int count = Scr_I16(c, 3);
  u16 value = Scr_U16(c, 5);
  // A count of 0 or less writes nothing. Indexes rise, so a negative one is met on the first pass,
  // before anything is written.
  for (int i = 0; i < count; ++i) {
    if (first + i < 0) {
      Sys_MessageBoxF(g_MainWindow, 0, Sys_LoadString(17), "%s", FillRefusedText());
      break;
    }
    Scr_SetVar(first + i, value);
  }
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdJump(const ScrCommand& c) {
  u32 target = Scr_U32(c, 1);
  // A target outside the body ends the script instead of running off it.
  if (target >= g_Script.bodySize) {
    Scr_SetReadOffset(g_Script.bodySize);
    return Scr_EndOfScriptStop();
  }
  Scr_SetReadOffset(target);
  return SCR_CONTINUE;
}

ScrResult CmdGotoScript(const ScrCommand& c) {
  char name[SCRIPT_MAX_NAME + 1];
  CopyScriptName(name, c, 1);
  if (!Scr_LoadScript(name)) return Scr_FatalStop(2, name);
  return SCR_CONTINUE;
}

ScrResult CmdCallScript(const ScrCommand& c) {
  char name[SCRIPT_MAX_NAME + 1];
  CopyScriptName(name, c, 1);
  // Steps past the call while the calling script is still loaded, so that returning resumes after
  // it.
  Scr_Advance(c);
  if (!Scr_CallScript(name)) return Scr_FatalStop(2, name);
  return SCR_CONTINUE;
}

ScrResult CmdReturnScript(const ScrCommand&) {
  if (!Scr_ReturnScript()) return Scr_FatalStop(0, nullptr);
  return SCR_CONTINUE;
}

ScrResult CmdTimerStart(const ScrCommand& c) {
  g_ScriptTimer.running = 1;
  g_ScriptTimer.finished = 0;
  g_ScriptTimer.startTime = c.now;
  // Operand 25 puts the end 2500 after now.
  g_ScriptTimer.endTime = c.now + (u32)Scr_U8(c, 1) * 100u;
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdTimerWait(const ScrCommand& c) {
  if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(0);
  Scr_Advance(c);
  // A non-zero operand lets skipping cut the wait. The finished flag stays as it was, so a timer
  // cut before its end still reads as 0 in CmdTimerDone.
  if (Scr_U8(c, 1) && (g_SkipMode || g_ReadSkip)) {
    g_ScriptTimer.running = 0;
    return SCR_CONTINUE;
  }
  // If no timer is running or finished, nothing is marked as waiting, yet the command still
  // yields.
  if (g_ScriptTimer.running || g_ScriptTimer.finished) g_ScriptTimer.waiting = 1;
  return SCR_YIELD;
}

ScrResult CmdTimerDone(const ScrCommand& c) {
  // Reading leaves the finished flag set; starting the timer again clears it.
  Scr_SetVar(Scr_I16(c, 1), g_ScriptTimer.finished ? 1 : 0);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdSetInputLock(const ScrCommand& c) {
  // Skip and auto modes end on unlocking as well as on locking.
  g_ReadSkip = 0;
  g_SkipMode = 0;
  g_AutoMode.on = 0;
  g_InputLocked = Scr_U8(c, 1) != 0;
  Scr_Advance(c);
  return SCR_CONTINUE;
}

}  // namespace

void Scr_RegisterFlowCommands() {
  Scr_RegisterCommand(OP_VAR, CmdVar);
  Scr_RegisterCommand(OP_VAR_FILL, CmdVarFill);
  Scr_RegisterCommand(OP_JUMP, CmdJump);
  Scr_RegisterCommand(OP_GOTO_SCRIPT, CmdGotoScript);
  Scr_RegisterCommand(OP_CALL_SCRIPT, CmdCallScript);
  Scr_RegisterCommand(OP_RETURN_SCRIPT, CmdReturnScript);
  Scr_RegisterCommand(OP_TIMER_START, CmdTimerStart);
  Scr_RegisterCommand(OP_TIMER_WAIT, CmdTimerWait);
  Scr_RegisterCommand(OP_TIMER_DONE, CmdTimerDone);
  Scr_RegisterCommand(OP_SET_INPUT_LOCK, CmdSetInputLock);
}
