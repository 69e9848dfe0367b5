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

// ---- shortcut bar ----------------------------------------------------------------------
struct ShortcutBarState {
  i32 focus;
  i32 gridColumn;
  i32 gridRow;
};
extern ShortcutBarState g_ShortcutBar;
extern u32 g_ShortcutOpen;
extern u32 g_ShortcutAction;
extern int (*Shortcut_Open)();                                 // seam
extern void (*Shortcut_RunAction)(int closeOnly, int cancel);  // seam
int Shortcut_IsEnabled(int id);
int Shortcut_NavUp();
int Shortcut_NavLeft();
int Shortcut_NavDown();
int Shortcut_NavRight();

// ---- config screen ---------------------------------------------------------------------
struct ConfigScreenState {
  i32 page;  // 0..2
  i32 focus;
  u32 dragging;
  u32 open;
  u32 noClose;
  u32 redraw;
  i32 gridColumn, gridRow;
};
extern ConfigScreenState g_ConfigScreen;
extern u32& g_ConfigNoClose;
extern int (*ConfigUi_Open)(int page, int limited);  // seam
void ConfigUi_Close(u32 returning);
void ConfigUi_OnAction(int byKey, int x, int y, u32 window);
int ConfigUi_NavUp();
int ConfigUi_NavLeft();
int ConfigUi_NavDown();
int ConfigUi_NavRight();
// The default settings back, after a yes to the restore-defaults question.
void ConfigUi_RestoreDefaults(u32 window);

// ---- glossary --------------------------------------------------------------------------
struct KwListWindow {
  u32 open;
  u32 category;  // 0..9
  u32 firstRow;
  u32 cursor;
  u32 gridColumn, gridRow;
};
struct KwPageWindow {
  u32 open;
  u32 returnTarget;  // 1 opened from the list
  u32 page;
  u32 pageCount;
  u32 cursor;
  u32 entryId;
  u32 category;
  u32 index;
  u32 gridColumn, gridRow;
};
extern KwListWindow g_KwList;
extern KwPageWindow g_KwPage;
int Kw_OpenList(u32 category, u32 firstRow);
void Kw_CloseList();
void Kw_SetListPage(u32 category, u32 firstRow);
int Kw_OpenPage(u32 entryId, u32 returnTarget);
void Kw_ClosePage();
void Kw_SetPage(u32 entryId, u32 page);
int Kw_ListNavUp();
int Kw_ListNavLeft();
int Kw_ListNavDown();
int Kw_ListNavRight();
int Kw_PageNavUp();
int Kw_PageNavLeft();
int Kw_PageNavDown();
int Kw_PageNavRight();

// ---- backlog screen (open while g_MessageHistory.backlogOpen is set) --------------------
extern i32 g_BacklogCursor;     // hover id: 1..7 buttons, 8 + r display row r of the page
extern i32 g_BacklogScroll;     // first display line shown
extern i32 g_BacklogLineCount;  // display lines built
// Per display line: its history entry (-1 none) and its line number in that entry;
// g_BacklogLineCount entries each (null while the backlog is closed).
extern const i32* g_BacklogLineEntry;
extern const i32* g_BacklogLineInEntry;
extern void (*Backlog_HandleInput)(int x, int y, int byMouse, int silent);  // seam
int Backlog_HasScrollBar();
void Backlog_Close();
extern void (*Backlog_OpenIfAny)();  // seam
// With the backlog open: the entry and line number of the display line under the
// pointer; 0 when that line belongs to no message.
int Backlog_GetHoveredEntry(ReplayEntryView* out, int* lineInEntry);
// 1 while the backlog is open and was opened by the script's command.
int Ui_BacklogOpenedByScript();

// ---- click-map -------------------------------------------------------------------------
i16 ClickMap_NavUp();
i16 ClickMap_NavLeft();
i16 ClickMap_NavDown();
i16 ClickMap_NavRight();
void ClickMap_ClearClick();

// ---- what the mouse dispatch (ui/mouse_dispatch.h) calls of the screens ---------------
// Config screen: the id under a point (-1 outside the screen); the sliders' values under
// the pointer, -1 off their row (alpha and auto speed 1..11, master 0..100, volumes
// 0..1000).
int ConfigUi_HitTest(i32 x, i32 y);
int ConfigUi_AlphaFromX(i32 x, i32 y);
int ConfigUi_AutoSpeedFromX(i32 x, i32 y);
int ConfigUi_MasterFromX(i32 x, i32 y);
int ConfigUi_VolumeFromX(int control, i32 x, i32 y);
// Shortcut bar: the enabled id under a point, -1 outside the screen.
int Shortcut_HitTest(i32 x, i32 y);
// Glossary: the usable id under a point, 0 none.
int Kw_PageHitTest(i32 x, i32 y);
int Kw_ListHitTest(i32 x, i32 y);
// Backlog: the id under a point (0 none or while the thumb is dragged); the first line a
// scroll-bar point asks for (-1 none; a point on the thumb starts the drag); whether x lies
// in the thumb's column.
int Backlog_HitTest(i32 x, i32 y);
int Backlog_ScrollBarHitTest(i32 x, i32 y);
int Backlog_InThumbColumn(i32 x);
extern u32 g_BacklogThumbDrag;
// Click-map: the live region under a point, 0 none.
i16 ClickMap_HitTest(i32 x, i32 y);
// The master volume of the mixer, 0..100 %.
void Mixer_SetVolumePercent(int percent);

// ---- message-window buttons (built: text/msg_window.h; their drawing is not) -----------
extern void (*Hilite_RefreshMsgButtonStates)();      // seam
extern void (*Hilite_UpdateMsgButtons)();            // seam
extern void (*Hilite_AdvanceMsgButtons)(int steps);  // seam

// ---- script status ---------------------------------------------------------------------
extern u32 g_SaveForbidden;
extern u32 g_ViewMode;

// ---- saves -----------------------------------------------------------------------------
extern u32 g_ThumbCaptured;
extern u8* g_ThumbBuffer;  // std::free

// ---- effect layer ----------------------------------------------------------------------
// The 3-D effect layer runs and renders whole frames. Seam.
extern int (*D3dFx_Running)();
// Its state is idle (no effect and no transition).
int D3dFx_Idle();
extern void (*D3dFx_Update)(u32 dt);  // seam
void D3dFx_StartTransition(int type, u32 duration, GfxSurface* from, GfxSurface* to, int bpp);

// ---- screen drawing --------------------------------------------------------------------
// Draws the config screen; 1 when it drew. Seam.
extern int (*ConfigUi_Draw)(u32 dt, u32 recompose);
extern void (*Shortcut_Draw)();  // seam
void Kw_DrawPage();
void Kw_DrawList();
extern void (*Backlog_Draw)();  // seam

// ---- movies ----------------------------------------------------------------------------
// 0 none, 1 and 2 full screen, 3 in the background, 4 in the inset panel.
extern u32 g_MovieState;
extern u32 g_MovieMode;
extern u32 g_MovieSavedTime;
// 1 when the movie ended. Seam.
extern int (*Movie_UpdateFrame)(GfxSurface* target, const GfxRect& destRect, int noRewind);
extern void (*Movie_Stop)();  // seam
// Stops the stream of a background or panel movie and gives its time; 0 without a stream.
int Movie_StopStream(u32* outTime);
void Movie_SeekAndRun(u32 time);
void Movie_Pause();
void Movie_Resume();
