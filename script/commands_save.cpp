#include "script/commands_save.h"

#include "script/game_save.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/save_slots.h"
#include "ui/ui_standins.h"

namespace {

ScrResult CmdQuickSave(const ScrCommand& c) {
  Scr_Advance(c);
  if (!g_SaveForbidden) Save_QuickSave();
  return SCR_CONTINUE;
}

// Without a quick save the load fails and the script goes on.
ScrResult CmdLoadQuick(const ScrCommand& c) {
  Scr_Advance(c);
  const int slot = Save_NewestQuickSlot();
  if (slot >= QUICK_SAVE_FIRST_SLOT) Save_LoadSlot(slot, 0);
  return SCR_YIELD;
}

}  // namespace

void Scr_RegisterSaveCommands() {
  Scr_RegisterCommand(OP_QUICK_SAVE, CmdQuickSave);
  Scr_RegisterCommand(OP_LOAD_QUICK, CmdLoadQuick);
}
