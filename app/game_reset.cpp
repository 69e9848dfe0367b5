#include "app/game_reset.h"

#include <cstring>

#include "app/input.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "gfx/anim_plane.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/transition.h"
#include "gfx/weather.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/ui_services.h"

void Game_ResetState() {
  // The script first: nothing below may still be driven by it.
  Scr_UnloadScript();
  std::memset(&g_Script, 0, sizeof g_Script);
  std::memset(&g_ScriptCallStack, 0, sizeof g_ScriptCallStack);
  g_LogoScriptRunning = 0;
  g_LastOpcode = 0;
  g_InputLocked = 0;
  Scr_ClearGameVars();
  g_ScriptTimer = {};
  g_AutoWait = {};
  g_AutoMode = {};
  g_PlayTimeGame = 0;
  std::memset(g_KeyRepeat, 0, sizeof g_KeyRepeat);

  // Pictures: the transition with its page pair, planes, layers, motion.
  g_Transition = {};
  g_Transition.shownPage = 9;
  g_Transition.targetPage = 10;
  Anim_ResetPlanes();
  Scene_ResetLayers();
  Scene_ResetMotionState();
  // Weather with its mask, the fog and the fairy trail (their objects stay).
  Weather_Reset();
  Fog_Stop();
  Fairy_Clear();

  // Text: the message, its window, choices and the history.
  Text_ClearMessageState();
  Msg_ResetWindowState();
  Choice_ResetState();
  Backlog_Clear();

  // Sound of the game and the voice lines.
  Snd_ResetGameState();
  Voice_ResetLines();

  Ui_ResetServices();
}
