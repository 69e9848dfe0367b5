#include "script/commands_backlog.h"

#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "ui/backlog.h"

namespace {

// Opened this way the backlog holds the script until the player closes it.
ScrResult CmdOpenBacklog(const ScrCommand& c) {
  Scr_Advance(c);
  Backlog_Open(1);
  return SCR_YIELD;
}

ScrResult CmdBacklogClear(const ScrCommand& c) {
  Scr_Advance(c);
  g_ReadSkip = 0;
  g_SkipMode = 0;
  Backlog_Clear();
  g_AutoMode = {};
  return SCR_CONTINUE;
}

}  // namespace

void Scr_RegisterBacklogCommands() {
  Scr_RegisterCommand(OP_OPEN_BACKLOG, CmdOpenBacklog);
  Scr_RegisterCommand(OP_BACKLOG_CLEAR, CmdBacklogClear);
}
