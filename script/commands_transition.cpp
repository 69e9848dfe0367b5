#include "script/commands_transition.h"

#include <cstdio>

#include "gfx/anim_plane.h"
#include "gfx/effect_layer.h"
#include "gfx/layer_queries.h"
#include "gfx/layers.h"
#include "gfx/scene.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/msg_window.h"

namespace {

// i8 type, u16 duration ms, u16 hold ms, pad.
ScrResult CmdTransition(const ScrCommand& c) {
  Anim_StepPlanes(0);
  Scene_Compose(0);
  g_LayerAnimated[0] = 1;
  g_Transition.active = 1;
  g_Transition.progress = 0;

  i32 type = Scr_I8(c, 1);
  const u32 duration = Scr_U16(c, 2);
  const u32 hold = Scr_U16(c, 4);
  // The logo sequence keeps its transitions while skipping; everything else cuts.
  if (!g_LogoScriptRunning && (g_SkipMode || g_ReadSkip)) type = 0;
  if (type != 0 && duration == 0) type = 0;
  g_Transition.duration = duration;
  g_Transition.hold = hold;
  Trans_Start(type, duration);
  Scr_Advance(c);

  // A cut hides the message window at once; other types let it fade.
  if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(type == 0 ? 1 : 0);
  Scene_ClearLayerChangedFlags();
  if (!D3dFx_Idle()) {
    Scr_SetVar(VAR_KEEP_WINDOW, 0);
    g_MsgWindowAnimating = 0;
    g_MsgWindowShown = 0;
  }
  return SCR_YIELD;
}

// name NUL: the rule mask "name.msk" for the masked transitions.
ScrResult CmdTransMaskLoad(const ScrCommand& c) {
  const char* name = Scr_Str(c, 1);
  switch (Trans_LoadRuleMask(name)) {
    case 1:
      break;
    case 0: {
      char file[TRANS_MASK_NAME_SIZE + 4];
      std::snprintf(file, sizeof file, "%s.msk", name);
      return Scr_FatalStop(2, file);
    }
    default:
      return Scr_RefuseOperand(c, "rule mask name empty or longer than 15 bytes, or the mask not 1280x720");
  }
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdTransMaskFree(const ScrCommand& c) {
  Trans_FreeMask();
  Scr_Advance(c);
  return SCR_CONTINUE;
}

}  // namespace

void Scr_RegisterTransitionCommands() {
  Scr_RegisterCommand(OP_TRANSITION, CmdTransition);
  Scr_RegisterCommand(OP_TRANS_MASK_LOAD, CmdTransMaskLoad);
  Scr_RegisterCommand(OP_TRANS_MASK_FREE, CmdTransMaskFree);
}
