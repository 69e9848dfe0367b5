#include "script/commands_save.h"

#include <cstdio>

#include "app/input.h"
#include "script/commands_system.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/save_slots.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/msg_window.h"
#include "ui/save_screen.h"

namespace {

// A quick save that could not be written says so (the old file stays); the script goes on.
ScrResult CmdQuickSave(const ScrCommand& c) {
  Scr_Advance(c);
  if (!g_SaveForbidden && !Save_QuickSave())
    std::fprintf(stderr, "%s at %u: the quick save could not be written\n", g_Script.name, c.offset);
  return SCR_CONTINUE;
}

// Without a quick save the load fails and the script goes on.
ScrResult CmdLoadQuick(const ScrCommand& c) {
  Scr_Advance(c);
  const int slot = Save_NewestQuickSlot();
  if (slot >= QUICK_SAVE_FIRST_SLOT) Save_LoadSlot(slot, 0);
  return SCR_YIELD;
}

// Opened by the script with variable 997 clear, the screen may not be left for another.
void SetLimitedFromScript() {
  if (Scr_GetVar(VAR_SAVE_SCREEN_FULL) == 0) g_UiLimitedMode = 1;
}

ScrResult CmdOpenLoadScreen(const ScrCommand& c) {
  Scr_Advance(c);
  SetLimitedFromScript();
  SaveUi_Open(1, g_MouseMode == 1);
  return SCR_YIELD;
}

ScrResult CmdOpenSaveScreen(const ScrCommand& c) {
  Scr_Advance(c);
  SetLimitedFromScript();
  Msg_CloseWindow(0);
  g_MsgWindowAnimating = 0;
  g_ChoiceFade.active = 0;
  SaveUi_Open(0, g_MouseMode == 1);
  return SCR_YIELD;
}

}  // namespace

void Scr_RegisterSaveCommands() {
  Scr_RegisterCommand(OP_OPEN_LOAD_SCREEN, CmdOpenLoadScreen);
  Scr_RegisterCommand(OP_OPEN_SAVE_SCREEN, CmdOpenSaveScreen);
  Scr_RegisterCommand(OP_QUICK_SAVE, CmdQuickSave);
  Scr_RegisterCommand(OP_LOAD_QUICK, CmdLoadQuick);
}
