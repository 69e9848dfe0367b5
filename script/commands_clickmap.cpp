#include "script/commands_clickmap.h"

#include <cstdio>
#include <cstring>

#include "data/arc.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "ui/click_map.h"
#include "ui/click_map_state.h"

namespace {

// "<name>.tbl" from the image archive; a table or mask that cannot be loaded stops the
// game with the file error.
ScrResult CmdClickMapLoad(const ScrCommand& c) {
  const char* name = Scr_Str(c, 1);
  if (strnlen(name, CLICKMAP_NAME_MAX + 1) > (size_t)CLICKMAP_NAME_MAX)
    return Scr_RefuseOperand(c, "click-map name longer than 13 bytes");
  char tbl[CLICKMAP_NAME_MAX + 5];
  std::snprintf(tbl, sizeof tbl, "%s.tbl", name);
  if (!ClickMap_Load(tbl, Arc_SelectImageArchive(tbl))) return Scr_FatalStop(2, tbl);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

// The next poll comes in the next frame, after that frame's input.
ScrResult CmdGetClickMapResult(const ScrCommand& c) {
  Scr_SetVar(Scr_I16(c, 1), (u16)g_ClickMap.result);
  Scr_SetVar(Scr_I16(c, 3), (u16)g_ClickMap.currentId);
  Scr_Advance(c);
  return SCR_YIELD;
}

ScrResult CmdClickMapFree(const ScrCommand& c) {
  ClickMap_Free();
  Scr_Advance(c);
  return SCR_CONTINUE;
}

}  // namespace

void Scr_RegisterClickMapCommands() {
  Scr_RegisterCommand(OP_CLICKMAP_LOAD, CmdClickMapLoad);
  Scr_RegisterCommand(OP_GET_CLICKMAP_RESULT, CmdGetClickMapResult);
  Scr_RegisterCommand(OP_CLICKMAP_FREE, CmdClickMapFree);
}
