/*
 * Puts the engine's global game state back group by group: plain globals are cleared in place, and
 * subsystems with their own reset or free functions go through those.
 */
#include "engine_reset.h"

#include <cstring>

#include "app/frame_loop.h"
#include "app/input.h"
#include "app/window.h"
#include "gfx/anim_plane.h"
#include "gfx/motion_state.h"
#include "gfx/scene.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "script/kes_format.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_state.h"
#include "text/msg_window.h"

// A global that is neither named here nor covered by a called reset keeps its value into the next
// run.
void Test_ResetGameState() {
  // Unloading comes before the memset, since a zeroed g_Script could no longer tell what it held.
  Scr_UnloadScript();
  std::memset(&g_Script, 0, sizeof g_Script);
  std::memset(&g_ScriptCallStack, 0, sizeof g_ScriptCallStack);
  g_LogoScriptRunning = 0;
  Scr_ClearAllVars();
  g_LastOpcode = 0;
  g_InputLocked = 0;
  g_ScriptTimer = {};
  g_AutoWait = {};
  g_AutoMode = {};
  g_PlayTimeTotal = g_PlayTimeGame = 0;
  g_Transition = {};
  Trans_FreeRuleMask();
  Anim_ResetPlanes();
  g_SceneNumber = g_SkipMode = g_ReadSkip = g_MsgShown = g_MsgWaitClick = g_MsgRevealDone = 0;
  g_MsgFadeOutRequest = g_MsgFadeOutRunning = g_NovelPageWait = 0;
  g_QuitRequested = g_QuitConfirmed = 0;
  // The one flag set to 1: the reset state counts the window as active.
  g_WindowActive = 1;
  g_RunInBackground = g_ForceFrame = g_StopFrames = g_InModalLoop = g_PauseStartTime = g_PausedSince = 0;
  std::memset(g_KeyRepeat, 0, sizeof g_KeyRepeat);
  Choice_ResetState();
  Msg_ResetWindowState();
  Scene_ResetLayers();
  Scene_ResetMotionState();
}
