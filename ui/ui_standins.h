// Stand-ins: the state and calls of the system screens and of the other subsystems that the
// key dispatch, the shared services and the frame renderer reach but that are not built yet,
// under the names their owners will give them. Bodies live in ui/ui_standins.cpp; each goes
// when its owner lands (the callers keep the names). Every screen here reports "not open"
// and does nothing.
//
// The stand-ins marked "seam" are function pointers set to their least body, so that tests
// can put a double in their place and see what the engine asked of the missing subsystem;
// callers call them by name, as they will call the real function.
//
//   shortcut bar ..... g_ShortcutBar, g_ShortcutOpen, g_ShortcutAction, Shortcut_Open,
//                      Shortcut_RunAction, Shortcut_IsEnabled, Shortcut_Nav*
//   config screen .... g_ConfigScreen, g_ConfigNoClose, ConfigUi_Open, ConfigUi_Close,
//                      ConfigUi_OnAction, ConfigUi_Nav*, ConfigUi_RestoreDefaults
//   glossary ......... g_KwList, g_KwPage, Kw_OpenList, Kw_CloseList, Kw_SetListPage,
//                      Kw_OpenPage, Kw_ClosePage, Kw_SetPage, Kw_ListNav*, Kw_PageNav*
//   backlog screen ... g_BacklogCursor, g_BacklogScroll, g_BacklogLineCount,
//                      g_BacklogLineEntry, g_BacklogLineInEntry, Backlog_HandleInput,
//                      Backlog_HasScrollBar, Backlog_Close, Backlog_OpenIfAny,
//                      Backlog_GetHoveredEntry, Ui_BacklogOpenedByScript
//   click-map ........ ClickMap_Nav*, ClickMap_ClearClick
//   mouse entry ...... ConfigUi_HitTest,
//                      ConfigUi_AlphaFromX, ConfigUi_AutoSpeedFromX, ConfigUi_MasterFromX,
//                      ConfigUi_VolumeFromX, Shortcut_HitTest, Kw_PageHitTest,
//                      Kw_ListHitTest, Backlog_HitTest, Backlog_ScrollBarHitTest,
//                      Backlog_InThumbColumn, g_BacklogThumbDrag, ClickMap_HitTest,
//                      Mixer_SetVolumePercent
//   window buttons ... Hilite_RefreshMsgButtonStates, Hilite_UpdateMsgButtons,
//                      Hilite_AdvanceMsgButtons
//   name entry ....... ImeObject (its active flag), g_Ime, Ime_InputActive, Ime_DrawField
//   script status .... g_SaveForbidden, g_ViewMode
//   saves ............ g_ThumbCaptured, g_ThumbBuffer
//   scene extras ..... Caption_Free
//   effect layer ..... D3dFx_Running, D3dFx_Idle, D3dFx_Update, D3dFx_StartTransition
//   overlays ......... g_TextObject, TextObj_AdvanceScroll, TextObj_Draw, Caption_Draw
//   screen drawing ... ConfigUi_Draw, Shortcut_Draw, Kw_DrawPage, Kw_DrawList, Backlog_Draw
//   movies ........... g_MovieState, g_MovieMode, g_MovieSavedTime, Movie_UpdateFrame,
//                      Movie_Stop, Movie_StopStream, Movie_SeekAndRun, Movie_Pause,
//                      Movie_Resume
#pragma once
#include <cstddef>

#include "types.h"

struct GfxRect;
struct GfxSurface;
struct ProgressCounter;
struct ReplayEntryView;

// The state of every screen above back to closed and zero (part of the game reset).
void Ui_ResetScreenStandIns();

// ---- what the mouse dispatch (ui/mouse_dispatch.h) calls of the screens ---------------

// ---- screen drawing --------------------------------------------------------------------
