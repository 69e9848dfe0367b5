#include "app/game_reset.h"

#include <cstring>

#include "app/input.h"
#include "app/standins.h"
#include "audio/movie_state.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "data/fil.h"
#include "gfx/anim_plane.h"
#include "gfx/effect_anim_state.h"
#include "gfx/fog_state.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "gfx/weather_state.h"
#include "script/chapter_title.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "text/text_object_state.h"
#include "ui/msg_buttons_state.h"
#include "ui/ui_services.h"
#include "ui/ui_standins.h"

namespace {
constexpr int kSlotMovie = 2037;  // the frame of a movie playing over the scene
}  // namespace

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
  Trans_FreeMask();
  Fil_Free();
  Weather_ResetState();
  g_ScreenEffect = {};
  Overlay_ResetState();
  Fog_ResetRecord();
  EffAnim_ResetRecord();

  // Text: the message, its window, choices and the history.
  Text_ClearMessageState();
  Msg_ResetWindowState();
  Choice_ResetState();
  Backlog_Clear();
  Msg_FreePicture();
  Face_Free();
  TextObj_ResetRecord();
  std::memset(g_ChapterTitle, 0, sizeof g_ChapterTitle);

  // Sound of the game and the voice lines.
  Snd_ResetGameState();
  Voice_ResetLines();
  if (g_MovieState) {
    Gfx_ReleaseSurface(kSlotMovie);
    Movie_Stop();
  }
  g_MovieState = 0;
  Movie_ResetRecord();

  // What the script and the screens keep of one game.
  g_SaveForbidden = 0;
  g_ClickMap = {};
  g_QuickSaveLit = 0;

  Ui_ResetServices();
}
