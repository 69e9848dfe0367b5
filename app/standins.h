// Stand-ins: functions and state that the frame loop, the window procedure and the script
// machine call but whose subsystems are not built yet. Each has the least body its callers
// need (nothing running, nothing open). When a subsystem lands, its functions move out of
// this file into their own, and callers keep their names.
//
// Still here, by the subsystem that will replace them:
//   input dispatch .. Ui_OnMouseMove, Ui_OnLeftClick (the choice menu's part only),
//                     Ui_OnLeftButtonUp, Ui_OnRightClick, ClickMap_ClearClick
//   display ......... Gfx_RestoreLostSurfaces
//   message window .. Overlay_SelectFrame, Novel_CountPageOnSkip, Ime_InputActive
//   movies .......... g_MovieState, Movie_Pause, Movie_Resume
//   screen effects .. Fx_ScreenEffectRepeating
//   screens ......... Ui_ConfigOpen, Ui_SaveLoadOpen, Ui_YesNoOpen,
//                     Ui_ShortcutOpen, Ui_BacklogOpenedByScript, Ui_GlossaryOpen,
//                     Ui_AnswerQuitQuestion, Ui_BacklogOpen, YesNo_ApplyOutcome,
//                     g_PendingQuit, g_SceneReturnPending
#pragma once
#include "types.h"

// input dispatch (the keys and the pad are built: their callers find them here still)
#include "ui/key_dispatch.h"
void Ui_OnMouseMove(int gameX, int gameY, int wheel);
void Ui_OnLeftClick(u32 window, int gameX, int gameY);
void Ui_OnLeftButtonUp();
void Ui_OnRightClick(u32 window);
void ClickMap_ClearClick();
#include "text/msg_draw.h"  // Text_UpdateLinkHover

// the viewport, the present, the renderer and the transitions are built: their callers
// find them here still
#include "gfx/present.h"
#include "gfx/renderer.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"

// display
void Gfx_RestoreLostSurfaces();

// animation planes are built: their callers find them here still
#include "gfx/anim_plane.h"

// the layer queries are built: their callers find them here still
#include "gfx/layer_queries.h"

// message window and text (the window and the glyph list are built)
#include "text/glyph_fade.h"
#include "text/msg_window.h"
void Overlay_SelectFrame();
void Novel_CountPageOnSkip();
int Ime_InputActive();

// sound is built: its callers find it here still
#include "audio/sound_device.h"
#include "audio/voice.h"

// movies
extern u32 g_MovieState;
void Movie_Pause();
void Movie_Resume();

// screen effects
int Fx_ScreenEffectRepeating();

// screens (the shared services are built)
#include "ui/ui_services.h"
int Ui_ConfigOpen();
int Ui_SaveLoadOpen();
int Ui_YesNoOpen();
int Ui_ShortcutOpen();
int Ui_BacklogOpenedByScript();
int Ui_GlossaryOpen();
int Ui_BacklogOpen();
void YesNo_ApplyOutcome(u32 window);
extern u32 g_PendingQuit;
// Until the yes/no dialog exists, a close request is answered as if the player agreed.
void Ui_AnswerQuitQuestion();
extern u32 g_SceneReturnPending;
