#include "script/machine.h"

#include <cstdio>
#include <string>

#include "app/sys.h"
#include "app/window.h"
#include "audio/movie.h"
#include "audio/sound_commands.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "gfx/anim_plane.h"
#include "gfx/motion.h"
#include "gfx/screen_effects.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/commands_backlog.h"
#include "script/commands_caption.h"
#include "script/commands_choice.h"
#include "script/commands_effanim.h"
#include "script/commands_effects.h"
#include "script/commands_flow.h"
#include "script/commands_motion.h"
#include "script/commands_movie.h"
#include "script/commands_novel.h"
#include "script/commands_plane.h"
#include "script/commands_clickmap.h"
#include "script/commands_save.h"
#include "script/commands_scene.h"
#include "script/commands_system.h"
#include "script/commands_text.h"
#include "script/commands_transition.h"
#include "script/commands_weather.h"
#include "script/loader.h"
#include "script/opcode_table.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/backlog.h"
#include "ui/config_screen.h"
#include "text/novel_state.h"
#include "text/name_entry.h"
#include "ui/ui_services.h"

u8 g_LastOpcode;
u32 g_InputLocked;

namespace {

ScrCommandFn g_Commands[256];
bool g_CommandsRegistered = false;

// Opcodes that may run while a motion or zoom group runs with script-may-continue.
const u8 SCRIPT_GROUP_WAIT_OPCODES[30] = {
    0x03, 0x05, 0x0B, 0x0C, 0x21, 0x22, 0x33, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30,
    0x08, 0x41, 0xB6, 0x42, 0xFE, 0xB4, 0xB5, 0x31, 0x32, 0xE5, 0x06, 0x01, 0x88, 0x4B, 0x81};

bool MayRunDuringGroup(u8 op) {
  for (u8 o : SCRIPT_GROUP_WAIT_OPCODES)
    if (o == op) return true;
  return false;
}

// The machine's two stop texts, converted once.
const char* UndefinedCommandText() {
  static const std::string s = Plat_Utf8ToSjis("[%s]未知のコマンドを検出しました");
  return s.c_str();
}
const char* EndOfScriptText() {
  static const std::string s = Plat_Utf8ToSjis("[%s]スクリプト終端を検出しました");
  return s.c_str();
}

// The box names the script; the read pointer stays, so the box comes back on the next
// frame that passes the gate until the application has closed.
ScrResult ShowStopBox(const char* format) {
  Sys_MessageBoxF(g_MainWindow, 0, Sys_LoadString(17), format, g_Script.name);
  g_EndedByFatalBox = 1;
  if (!g_Transition.active) Ui_Quit(g_MainWindow);
  return SCR_YIELD;
}

ScrResult EndScriptCommand(const ScrCommand&) { return Scr_EndOfScriptStop(); }

// The conditions that hold the script for this frame.
bool IsBusy() {
  // The first group is evaluated as a whole: the sound-effect wait test also releases the
  // waits of channels that have finished, so it runs on every frame that gets here.
  int first = (g_MovieState == 1 || g_MovieState == 2);
  first |= Fx_ScreenEffectRepeating() != 0;
  first |= Se_IsWaitBusy() != 0;
  first |= Anim_AnyObjectWaiting() != 0;
  first |= Anim_InsetMoving() != 0;
  first |= Ui_ConfigOpen() != 0;
  first |= Ui_SaveLoadOpen() != 0;
  first |= Ui_YesNoOpen() != 0;
  first |= g_AutoWait.active != 0;
  first |= g_ScriptTimer.waiting != 0;
  first |= Choice_IsActive() != 0;
  first |= g_Transition.active != 0;
  first |= g_MsgFadeOutRequest != 0;
  first |= g_MsgFadeOutRunning != 0;
  first |= g_MsgWaitClick != 0;
  if (first) return true;
  if (Ui_ShortcutOpen()) return true;
  if (g_SceneReturnPending) return true;
  if (Ui_BacklogOpenedByScript()) return true;
  if (Ui_GlossaryOpen()) return true;
  if (Anim_MotionGroupBusy()) return true;
  if (Anim_ZoomGroupBusy()) return true;
  if (g_NovelPageWait && Msg_WindowAnimating()) return true;
  return false;
}

bool Compare(int kind, i16 left, i16 right, bool previous) {
  switch (kind & 0x0F) {
    case 1: return left >= right;
    case 2: return left <= right;
    case 3: return left == right;
    case 4: return left != right;
    case 5: return left > right;
    case 6: return left < right;
    default: return previous;  // not produced by the compiler: the last result stands
  }
}

}  // namespace

void Scr_RegisterCommand(u8 opcode, ScrCommandFn fn) { g_Commands[opcode] = fn; }

ScrCommandFn Scr_CommandHandler(u8 opcode) { return g_Commands[opcode]; }

void Scr_Advance(const ScrCommand& c) { Scr_SetReadOffset(c.offset + c.size); }

void Scr_RegisterAllCommands() {
  if (g_CommandsRegistered) return;
  g_CommandsRegistered = true;
  Scr_RegisterCommand(OP_END_SCRIPT, EndScriptCommand);
  Scr_RegisterFlowCommands();
  Scr_RegisterSoundCommands();
  Scr_RegisterTransitionCommands();
  Scr_RegisterPlaneCommands();
  Scr_RegisterChoiceCommands();
  Scr_RegisterTextCommands();
  Scr_RegisterSceneCommands();
  Scr_RegisterMotionCommands();
  Scr_RegisterInsetCommands();
  Scr_RegisterSaveCommands();
  Scr_RegisterClickMapCommands();
  Scr_RegisterWeatherCommands();
  Scr_RegisterEffAnimCommands();
  Scr_RegisterEffectCommands();
  Scr_RegisterMovieCommands();
  Scr_RegisterSystemCommands();
  Scr_RegisterBacklogCommands();
  Scr_RegisterConfigCommands();
  Scr_RegisterNovelCommands();
  Scr_RegisterCaptionCommands();
}

void Scr_ShowErrorBox(int kind, u32 owner, const char* name) {
  if (g_QuitConfirmed) return;
  const char* caption = Sys_LoadString(17);
  switch (kind) {
    case 1: Sys_MessageBoxF(owner, MB_ICONERROR, caption, "%s", Sys_LoadString(14)); break;
    case 2: Sys_MessageBoxF(owner, MB_ICONERROR, caption, Sys_LoadString(15), name ? name : ""); break;
    case 3: Sys_MessageBoxF(owner, MB_ICONERROR, caption, "%s", Sys_LoadString(16)); break;
    default: Sys_MessageBoxF(owner, MB_ICONERROR, caption, "%s", Sys_LoadString(13)); break;
  }
}

ScrResult Scr_FatalStop(int kind, const char* name) {
  if (!g_QuitConfirmed) g_EndedByFatalBox = 1;  // a box shown while quitting ends nothing
  Scr_ShowErrorBox(kind, g_MainWindow, name);
  Ui_Quit(g_MainWindow);
  return SCR_FATAL;
}

ScrResult Scr_UndefinedCommandStop() { return ShowStopBox(UndefinedCommandText()); }

ScrResult Scr_EndOfScriptStop() { return ShowStopBox(EndOfScriptText()); }

void Scr_ReportBadOperand(const ScrCommand& c, const char* what) {
  std::fprintf(stderr, "script %s at 0x%X: command 0x%02X: %s\n", g_Script.name, c.offset, c.opcode,
               what);
}

int Scr_Run(u32 now, int skipHeld) {
  if (!g_Script.body) return 0;
  if (Ime_InputActive()) return 1;

  // While skipping, a fully revealed message ends at once, so the next one follows in
  // this same frame.
  if ((g_SkipMode || g_ReadSkip) && g_MsgWaitClick && g_MsgRevealDone && !Glyph_ListAnyActive()) {
    Novel_CountPageOnSkip();
    g_MsgShown = 0;
    g_MsgWaitClick = 0;
    g_MsgFadeOutRunning = 0;
    g_MsgFadeOutRequest = 0;
  }
  Voice_StopLipSyncIfDone();

  if (IsBusy()) return 1;
  Scr_RegisterAllCommands();

  for (u32 executed = 0;; ++executed) {
    if (executed >= SCR_MAX_COMMANDS_PER_FRAME) {
      // A script that never yields would freeze the window for good.
      std::fprintf(stderr, "script %s: no command yielded after %u commands\n", g_Script.name,
                   executed);
      Scr_FatalStop(0, nullptr);
      return 0;
    }
    // Any earlier command may have replaced the body (goto, call, return).
    if (!g_Script.body) return 0;
    u32 off = Scr_ReadOffset();
    if (off >= g_Script.bodySize) return Scr_EndOfScriptStop(), 1;
    u8 op = g_Script.body[off];

    if (Anim_GroupRunning() && !MayRunDuringGroup(op)) {
      if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(0);
      return 1;
    }

    bool condition = true;  // a malformed first condition of a chain counts as holding
    while (op == OP_IF) {
      if (Kes_CommandSize(g_Script.body, g_Script.bodySize, off) == 0) return Scr_EndOfScriptStop(), 1;
      ScrCommand c{op, g_Script.body + off, 11, off, now, skipHeld};
      u8 kind = Scr_U8(c, 1);
      i16 left = Scr_GetVarSigned(Scr_I16(c, 2));
      i16 operand = Scr_I16(c, 4);
      i16 right = (kind & 0x10) ? Scr_GetVarSigned(operand) : operand;
      condition = Compare(kind, left, right, condition);
      u64 next = (u64)off + 11;
      if (!condition) next += Scr_U32(c, 6);
      // A skip that leaves the body ends the script rather than reading outside it.
      if (next >= g_Script.bodySize) {
        Scr_SetReadOffset(g_Script.bodySize);
        return Scr_EndOfScriptStop(), 1;
      }
      off = (u32)next;
      Scr_SetReadOffset(off);
      op = g_Script.body[off];
      ++executed;
    }

    ScrCommandFn fn = g_Commands[op];
    if (!fn || !Kes_FindOpcode(op)) return Scr_UndefinedCommandStop(), 1;
    u32 size = Kes_CommandSize(g_Script.body, g_Script.bodySize, off);
    if (size == 0) return Scr_EndOfScriptStop(), 1;

    ScrCommand c{op, g_Script.body + off, size, off, now, skipHeld};
    ScrResult r = fn(c);
    if (r == SCR_FATAL) return 0;
    if (r == SCR_NOT_RUN) return 1;
    if (op != OP_VOICE_PLAY_LINE1) g_LastOpcode = op;
    if (r == SCR_YIELD) return 1;
  }
}
