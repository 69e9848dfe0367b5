// Stand-ins: functions and state that the frame loop, the window procedure and the script
// machine call but whose subsystems are not built yet. Each has the least body its callers
// need (nothing running, nothing open). When a subsystem lands, its functions move out of
// this file into their own, and callers keep their names.
//
// Still here, by the subsystem that will replace them:
//   input ........... Inp_StartTimer, Inp_CollectFrameInput, Inp_ClearAccumulators,
//                     Inp_UpdateMouse, Inp_UpdateCursorVisibility, Inp_HandleMessage
//   display ......... Gfx_Present (presents a black picture), Gfx_RestoreLostSurfaces
//   renderer ........ Scene_RenderFrame
//   transitions ..... Trans_Step, Scr_CopyScreenToShownPage
//   motion groups ... Scr_ClearGroupsForSkip, Anim_MotionGroupBusy, Anim_ZoomGroupBusy,
//                     Anim_GroupRunning, Anim_InsetMoving
//   animation ....... Anim_AnyObjectWaiting, Anim_ClearScriptWaits
//   message window .. Msg_CloseWindow, Msg_LoadWindowStyle, Msg_RequestTextRedraw,
//                     Overlay_SelectFrame, Msg_WindowAnimating, Glyph_ListAnyActive,
//                     Novel_CountPageOnSkip, Ime_InputActive, Choice_IsActive
//   movies .......... g_MovieState, Movie_Pause, Movie_Resume
//   screen effects .. Fx_ScreenEffectRepeating
//   screens ......... Ui_StopHeldSkip, Ui_ConfigOpen, Ui_SaveLoadOpen, Ui_YesNoOpen,
//                     Ui_ShortcutOpen, Ui_BacklogOpenedByScript, Ui_GlossaryOpen,
//                     Ui_AnswerQuitQuestion, Ui_BacklogOpen, YesNo_ApplyOutcome,
//                     g_PendingQuit, g_SceneReturnPending
#pragma once
#include "types.h"

// display, renderer
int Gfx_Present(u32 window);
void Gfx_RestoreLostSurfaces();
void Scene_RenderFrame(u32 elapsed, u32 now);

// transitions
void Scr_CopyScreenToShownPage();

// motion groups and inset panel
void Scr_ClearGroupsForSkip();
int Anim_GroupRunning();          // either group runs (script may continue or not)
int Anim_MotionGroupBusy();       // runs without script-may-continue
int Anim_ZoomGroupBusy();
int Anim_InsetMoving();

// animation objects
int Anim_AnyObjectWaiting();
void Anim_ClearScriptWaits();

// message window and text
void Msg_CloseWindow(int how);
void Msg_LoadWindowStyle(int style);
void Msg_RequestTextRedraw();  // also marks the face picture undrawn
void Overlay_SelectFrame();
int Msg_WindowAnimating();
int Glyph_ListAnyActive();
void Novel_CountPageOnSkip();
int Ime_InputActive();
int Choice_IsActive();

// sound is built: its callers find it here still
#include "audio/sound_device.h"
#include "audio/voice.h"

// movies
extern u32 g_MovieState;
void Movie_Pause();
void Movie_Resume();

// screen effects
int Fx_ScreenEffectRepeating();

// screens
int Ui_StopHeldSkip();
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
