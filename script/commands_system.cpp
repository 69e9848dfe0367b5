/*
 * Lets the script end the game, read engine status into script variables, hold itself for a time
 * and set a few global switches. A handler reads its operands at fixed byte offsets, does its work
 * and calls Scr_Advance to step past the command. Where it returns without advancing, the command
 * stays in place: this is how the quit waits for a transition. Results travel through the
 * variables or through globals that other modules read.
 */
#include "script/commands_system.h"

#include <cstdio>

#include "app/input.h"
#include "app/window.h"
#include "audio/sound_device.h"
#include "game_settings.h"
#include "gfx/motion_state.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/yes_no.h"

u32 g_SaveForbidden;
u32 g_ViewMode;

void Scr_ResetSystemStatus() { g_SaveForbidden = g_ViewMode = 0; }

namespace {

// The cast keeps the low 16 bits, so -1 would be stored as 65535.
void SetVar(int index, int value) { Scr_SetVar(index, (u16)value); }

// The quit question: in mouse mode nothing is highlighted and the pointer glides onto the
// dialog's buttons.
void AskQuit() {
  const bool mouse = g_MouseMode == 1;
  // The glide needs both mouse mode and a true result from Ui_AskQuestion; otherwise the pointer
  // stays where it is.
  if (Ui_AskQuestion(&g_PendingQuit, mouse ? -1 : 1, 3) && mouse) Inp_StartCursorGlide(528, 465, 250);
}

// With variable 992 set the player is asked; without it the game closes as soon as no
// transition runs, the command staying in place until the window has gone.
ScrResult CmdEndGame(const ScrCommand& c) {
  if (Scr_GetVar(VAR_QUIT_ASKS) != 0) {
    AskQuit();
    // Advancing here makes the question appear once; left in place, the command would ask again on
    // its next run.
    Scr_Advance(c);
    return SCR_YIELD;
  }
  if (!g_Transition.active) Ui_Quit(g_MainWindow);
  return SCR_YIELD;
}

ScrResult CmdAskQuit(const ScrCommand& c) {
  AskQuit();
  Scr_Advance(c);
  return SCR_YIELD;
}

ScrResult CmdSetSaveForbidden(const ScrCommand& c) {
  // The signed byte is widened before the cast, so an operand of -1 becomes 0xFFFFFFFF, which
  // still counts as set.
  g_SaveForbidden = (u32)(i32)Scr_I8(c, 1);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdGetStatus(const ScrCommand& c) {
  SetVar(VAR_SYS_VOICE, g_Settings.SysVoice & 0xFFFF);
  // This looks at the held skip and skip mode, while CmdGetSkipping looks at read-skip and skip
  // mode, so the two can disagree.
  SetVar(VAR_SKIPPING, g_SkipHeld || g_SkipMode ? 1 : 0);
  SoundDevice* device = Snd_Device();
  // With no sound device the variable reads 0.
  SetVar(VAR_SYS_SOUND_PLAYING, device && Snd_IsSlotPlaying(device, SND_SLOT_VOICE_SAMPLE) ? 1 : 0);
  SetVar(VAR_FROM_PATCH, g_Script.fromPatchArchive ? 1 : 0);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdGetSkipping(const ScrCommand& c) {
  const int var = Scr_I16(c, 1);
  // The target index comes from the script, so it is checked before anything is written through
  // it.
  if (!Scr_IsVarIndex(var)) return Scr_RefuseOperand(c, "variable");
  SetVar(var, g_ReadSkip || g_SkipMode ? 1 : 0);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdGetGroupsRunning(const ScrCommand& c) {
  SetVar(VAR_MOTION_GROUP_RUNNING, g_LayerMotionGroup.running ? 1 : 0);
  SetVar(VAR_ZOOM_GROUP_RUNNING, g_LayerZoomGroup.running ? 1 : 0);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdGetSavePresence(const ScrCommand& c) {
  SetVar(VAR_SAVE_EXISTS, g_SaveScreen.anySaveExists ? 1 : 0);
  SetVar(VAR_QUICK_SAVE_EXISTS, g_SaveScreen.quickSaveExists ? 1 : 0);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdSetScene(const ScrCommand& c) {
  g_SceneNumber = Scr_U16(c, 1);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

// Holds the script for a time, timed by Game_TickTimers (0: the auto-mode delay or a
// click); skipping passes over it, and so does a negative time, which would otherwise read
// as a wait of weeks. The window closes first unless variable 996 keeps it.
ScrResult CmdAutoWait(const ScrCommand& c) {
  const i16 ms = Scr_I16(c, 1);
  Scr_Advance(c);
  if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(0);
  // The command has been advanced and the window closed by now, so a skipped wait still has both
  // effects.
  if (g_SkipMode || g_ReadSkip || ms < 0) return SCR_CONTINUE;
  const u32 now = Plat_TimeMs();
  g_AutoWait.active = 1;
  g_AutoWait.duration = (u32)ms;
  // A zero duration leaves the old startTime alone; the auto-mode fields below are armed in either
  // case.
  if (g_AutoWait.duration != 0) g_AutoWait.startTime = now;
  g_AutoMode.endTime = now;
  g_AutoMode.armed = 1;
  return SCR_YIELD;
}

ScrResult CmdNothing(const ScrCommand& c) {
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdSetViewMode(const ScrCommand& c) {
  g_ViewMode = Scr_U8(c, 1) != 0;
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdUnlock(const ScrCommand& c) {
  const int index = Scr_I16(c, 1);
  // The range check must precede the write, as the operand indexes g_UnlockFlags directly.
  if (index < 0 || index >= UNLOCK_FLAG_COUNT) return Scr_RefuseOperand(c, "unlock index");
  g_UnlockFlags[index] = 1;
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdMsgRedraw(const ScrCommand& c) {
  Msg_RebuildTextImage(1);
  Msg_RequestTextRedraw();
  Scr_Advance(c);
  return SCR_CONTINUE;
}

}  // namespace

// The handlers are local to this file, so this table is how the script reaches them. Two opcodes
// share CmdNothing and two share CmdMsgRedraw; changing either handler changes both of its
// opcodes.
void Scr_RegisterSystemCommands() {
  Scr_RegisterCommand(OP_END_GAME, CmdEndGame);
  Scr_RegisterCommand(OP_ASK_QUIT, CmdAskQuit);
  Scr_RegisterCommand(OP_SET_SAVE_FORBIDDEN, CmdSetSaveForbidden);
  Scr_RegisterCommand(OP_GET_STATUS, CmdGetStatus);
  Scr_RegisterCommand(OP_GET_SKIPPING, CmdGetSkipping);
  Scr_RegisterCommand(OP_GET_GROUPS_RUNNING, CmdGetGroupsRunning);
  Scr_RegisterCommand(OP_GET_SAVE_PRESENCE, CmdGetSavePresence);
  Scr_RegisterCommand(OP_SET_SCENE, CmdSetScene);
  Scr_RegisterCommand(OP_AUTO_WAIT, CmdAutoWait);
  Scr_RegisterCommand(OP_NOP, CmdNothing);
  Scr_RegisterCommand(OP_RESERVED_8E, CmdNothing);
  Scr_RegisterCommand(OP_SET_VIEW_MODE, CmdSetViewMode);
  Scr_RegisterCommand(OP_UNLOCK, CmdUnlock);
  Scr_RegisterCommand(OP_MSG_REDRAW_S, CmdMsgRedraw);
  Scr_RegisterCommand(OP_MSG_REDRAW, CmdMsgRedraw);
}
