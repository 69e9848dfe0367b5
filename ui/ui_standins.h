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
//   yes/no dialog .... g_YesNo, YesNo_Open, YesNo_Close, YesNo_ApplyOutcome,
//                      Ui_AnswerQuitQuestion, g_PendingTitle, g_PendingOverwrite,
//                      g_PendingLoad, g_PendingLoadSlot, g_PendingQuit
//   shortcut bar ..... g_ShortcutBar, g_ShortcutOpen, g_ShortcutAction, Shortcut_Open,
//                      Shortcut_RunAction, Shortcut_IsEnabled, Shortcut_Nav*
//   config screen .... g_ConfigScreen, g_ConfigNoClose, ConfigUi_Open, ConfigUi_Close,
//                      ConfigUi_OnAction, ConfigUi_Nav*
//   glossary ......... g_KwList, g_KwPage, Kw_OpenList, Kw_CloseList, Kw_SetListPage,
//                      Kw_OpenPage, Kw_ClosePage, Kw_SetPage, Kw_ListNav*, Kw_PageNav*
//   backlog screen ... g_BacklogCursor, g_BacklogScroll, g_BacklogLineCount,
//                      g_BacklogLineEntry, g_BacklogLineInEntry, Backlog_HandleInput,
//                      Backlog_HasScrollBar, Backlog_Close, Backlog_OpenIfAny,
//                      Backlog_GetHoveredEntry, Ui_BacklogOpenedByScript
//   click-map ........ ClickMap_Nav*, ClickMap_ClearClick
//   mouse dispatch ... Ui_OnLeftButtonUp, Ui_OnRightClick
//   window buttons ... Hilite_RefreshMsgButtonStates, Hilite_UpdateMsgButtons,
//                      Hilite_AdvanceMsgButtons
//   name entry ....... ImeObject (its active flag), g_Ime, Ime_InputActive, Ime_DrawField
//   script status .... g_SaveForbidden, g_ViewMode
//   saves ............ g_ThumbCaptured, g_ThumbBuffer
//   scene extras ..... Overlay_DrawImage, Caption_Free
//   effect layer ..... D3dFx_Running, D3dFx_Idle, D3dFx_Update, D3dFx_StartTransition
//   overlays ......... g_EffAnim, EffAnim_Draw,
//                      EffAnim_SetFrozen, g_TextObject, TextObj_AdvanceScroll, TextObj_Draw,
//                      Overlay_DrawReticle, Overlay_ReticleCounter, 
//                      Scene_DrawScreenEffect, Overlay_DrawFrame, Overlay_ArmFrameFade,
//                      Overlay_SetFrameFadePeriod, Caption_Draw
//   screen drawing ... ConfigUi_Draw, Shortcut_Draw, Kw_DrawPage, Kw_DrawList, Backlog_Draw,
//                      YesNo_Draw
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

// ---- yes/no dialog -------------------------------------------------------------------
struct YesNoState {
  i32 answer;  // -1 none highlighted, 0 yes, 1 no, 3 cancelled
  u32 idMaskWidth, idMaskHeight;
  u32 open;
  u32 redraw;
  u32 answered;
};
extern YesNoState g_YesNo;
extern u32 g_PendingTitle;
extern u32 g_PendingOverwrite;
extern u32 g_PendingLoad;
extern i32 g_PendingLoadSlot;
extern u32 g_PendingQuit;
// 1 when the dialog opened (the stand-in never opens it). Seam.
extern int (*YesNo_Open)(i32 initialCursor, i32 kind);
// Ends the question with the current answer: answered, no longer open. Seam.
extern void (*YesNo_Close)();
void YesNo_ApplyOutcome(u32 window);
// Until the yes/no dialog exists, a close request is answered as if the player agreed.
void Ui_AnswerQuitQuestion();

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

// ---- mouse dispatch (the choice menu's part is built: ui/mouse_dispatch.h) -------------
void Ui_OnLeftButtonUp();
void Ui_OnRightClick(u32 window);

// ---- message-window buttons (built: text/msg_window.h; their drawing is not) -----------
extern void (*Hilite_RefreshMsgButtonStates)();      // seam
extern void (*Hilite_UpdateMsgButtons)();            // seam
extern void (*Hilite_AdvanceMsgButtons)(int steps);  // seam

// ---- name entry ------------------------------------------------------------------------
struct ImeObject {
  u32 active;  // a field is being edited
};
extern ImeObject* g_Ime;
int Ime_InputActive();
void Ime_DrawField();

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

// ---- what the compositor draws or tells -----------------------------------------------
// The plane overlay when it sits above layer p (-1: above the background).
void Overlay_DrawImage(int page, int p);
// Caption 0 (time) or 1 (chapter) is freed. Seam.
extern void (*Caption_Free)(int caption);

// ---- overlays --------------------------------------------------------------------------
struct EffAnimManager;
extern EffAnimManager* g_EffAnim;
struct TextObject;
extern TextObject* g_TextObject;
int EffAnim_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face);
extern void (*EffAnim_SetFrozen)(int frozen);  // seam
// The text object's scroll moved by its speed x steps.
void TextObj_AdvanceScroll(int steps);
int TextObj_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face);
int Overlay_DrawReticle(int marker);
// The counter of reticle marker 0..5.
ProgressCounter* Overlay_ReticleCounter(int marker);
extern void (*Scene_DrawScreenEffect)(int steps);  // seam
int Overlay_DrawFrame(u32 dt);
// When the screen frame is shown and its fade counter idles: loops 0, position 0, the
// period, no delay, started, active. Seam.
extern void (*Overlay_ArmFrameFade)(u32 periodMs);
// When the screen frame is shown and its fade runs: the fade's period.
void Overlay_SetFrameFadePeriod(u32 periodMs);
extern int (*Caption_Draw)(int caption, u32 dt);  // seam

// ---- screen drawing --------------------------------------------------------------------
// Draws the config screen; 1 when it drew. Seam.
extern int (*ConfigUi_Draw)(u32 dt, u32 recompose);
extern void (*Shortcut_Draw)();  // seam
void Kw_DrawPage();
void Kw_DrawList();
extern void (*Backlog_Draw)();  // seam
void YesNo_Draw(int steps);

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
