// Stand-ins: the state and calls of the system screens and of the other subsystems that the
// key dispatch and the shared services reach but that are not built yet, under the names
// their owners will give them. Bodies live in ui/ui_standins.cpp; each goes when its owner
// lands (the callers keep the names). Every screen here reports "not open" and does
// nothing; every call is written into a log that tests read.
//
//   yes/no dialog .... g_YesNo, YesNo_Open, YesNo_Close, g_PendingTitle,
//                      g_PendingOverwrite, g_PendingLoad, g_PendingLoadSlot
//   shortcut bar ..... g_ShortcutBar, g_ShortcutOpen, g_ShortcutAction, Shortcut_Open,
//                      Shortcut_RunAction, Shortcut_IsEnabled, Shortcut_Nav*
//   save/load screen . g_SaveScreen, g_UiLimitedMode, SaveUi_Open, SaveUi_Close,
//                      SaveUi_SetPage, SaveUi_Compose, SaveUi_LoadSlotThumbnail, SaveUi_Nav*
//   config screen .... g_ConfigScreen, g_ConfigNoClose, ConfigUi_Open, ConfigUi_Close,
//                      ConfigUi_OnAction, ConfigUi_Nav*
//   glossary ......... g_KwList, g_KwPage, Kw_OpenList, Kw_CloseList, Kw_SetListPage,
//                      Kw_OpenPage, Kw_ClosePage, Kw_SetPage, Kw_ListNav*, Kw_PageNav*
//   backlog .......... g_BacklogCursor, g_BacklogScroll, g_BacklogLineCount,
//                      g_BacklogLineEntry, g_BacklogLineInEntry, Backlog_HandleInput,
//                      Backlog_HasScrollBar, Backlog_Close, Backlog_OpenIfAny
//   click-map ........ g_ClickMap, ClickMap_Nav*
//   novel mode ....... Msg_DrawNovel
//   window buttons ... HiliteButton, Hilite_Init, Hilite_RefreshMsgButtonStates,
//                      Hilite_UpdateMsgButtons, Hilite_AdvanceMsgButtons
//   name entry ....... ImeObject (its active flag), g_Ime
//   script status .... g_SaveForbidden, g_ViewMode
//   saves ............ g_ThumbCaptured, g_ThumbBuffer
//   scene extras ..... Overlay_DrawImage, g_Fog, Fog_Draw, Caption_Free
//   effect layer ..... D3dFx_Running, D3dFx_Idle, D3dFx_Update, D3dFx_StartTransition
//   overlays ......... Weather_UpdateDraw, Weather_IsOn, Weather_SwitchOff, Fog_Active,
//                      Fog_Tick, Fairy_Active, Fairy_DrawAndTick, g_EffAnim, EffAnim_Draw,
//                      EffAnim_SetFrozen, g_TextObject, TextObj_AdvanceScroll, TextObj_Draw,
//                      Overlay_DrawReticle, Overlay_ReticleCounter, g_ScreenEffect,
//                      Scene_DrawScreenEffect, Overlay_DrawFrame, Overlay_ArmFrameFade,
//                      Overlay_SetFrameFadePeriod, Caption_Draw
//   screen drawing ... ConfigUi_Draw, Shortcut_Draw, Kw_DrawPage, Kw_DrawList, Backlog_Draw,
//                      YesNo_Draw, Ime_DrawField
//   movies ........... g_MovieMode, g_MovieSavedTime, Movie_UpdateFrame, Movie_Stop,
//                      Movie_StopStream, Movie_SeekAndRun
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "gfx/gfx_types.h"
#include "types.h"

// Built: their callers find them here still.
#include "gfx/anim_plane.h"  // Anim_StepPlanes
#include "gfx/transition.h"  // Trans_Start
#include "gfx/viewport.h"    // Gfx_ViewportExists, Gfx_CycleFitMode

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
// 1 when the dialog opened (the stand-in never opens it).
int YesNo_Open(i32 initialCursor, i32 kind);
// Ends the question with the current answer: answered, no longer open.
void YesNo_Close();

// ---- shortcut bar ----------------------------------------------------------------------
struct ShortcutBarState {
  i32 focus;
  i32 gridColumn;
  i32 gridRow;
};
extern ShortcutBarState g_ShortcutBar;
extern u32 g_ShortcutOpen;
extern u32 g_ShortcutAction;
int Shortcut_Open();
void Shortcut_RunAction(int closeOnly, int cancel);
int Shortcut_IsEnabled(int id);
int Shortcut_NavUp();
int Shortcut_NavLeft();
int Shortcut_NavDown();
int Shortcut_NavRight();

// ---- save/load screen ------------------------------------------------------------------
struct SaveScreenState {
  i32 newestSlot;
  i32 page;    // 0..9
  i32 cursor;  // button id, 0 none
  i32 mode;    // 0 save, 1 load
  u32 open;
  u32 quickSaveExists;
  u32 anySaveExists;
  u32 quickLoadHighlight;
  i32 gridColumn, gridRow;
  i32 quickList[12];  // slots shown on page 9, 999 for none
};
extern SaveScreenState g_SaveScreen;
extern u32 g_UiLimitedMode;
constexpr int SLOT_SAVE_THUMB_FIRST = 955;
int SaveUi_Open(int mode, int resetCursor);
void SaveUi_Close(u32 returning);
void SaveUi_SetPage(int page, int byKey);
void SaveUi_Compose();
// The thumbnail of save slot `slot` into SLOT_SAVE_THUMB_FIRST + position.
void SaveUi_LoadSlotThumbnail(int slot, int position);
int SaveUi_NavUp();
int SaveUi_NavDown();
int SaveUi_NavLeft();
int SaveUi_NavRight();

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
int ConfigUi_Open(int page, int limited);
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

// ---- backlog (open while g_MessageHistory.backlogOpen is set) --------------------------
extern i32 g_BacklogCursor;     // hover id: 1..7 buttons, 8 + r display row r of the page
extern i32 g_BacklogScroll;     // first display line shown
extern i32 g_BacklogLineCount;  // display lines built
// Per display line: its history entry (-1 none) and its line number in that entry;
// g_BacklogLineCount entries each (null while the backlog is closed).
extern const i32* g_BacklogLineEntry;
extern const i32* g_BacklogLineInEntry;
void Backlog_HandleInput(int x, int y, int byMouse, int silent);
int Backlog_HasScrollBar();
void Backlog_Close();
void Backlog_OpenIfAny();

// ---- click-map -------------------------------------------------------------------------
#include "ui/click_map_state.h"
extern ClickMapState g_ClickMap;
i16 ClickMap_NavUp();
i16 ClickMap_NavLeft();
i16 ClickMap_NavDown();
i16 ClickMap_NavRight();

// ---- choices (built: their callers find them here still) ----------------------------
#include "text/choice.h"

// ---- message window (built: its callers find it here still) -------------------------
#include "text/glyph_fade.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
void Msg_DrawNovel(int steps, int force, u32 dt);

// ---- message-window buttons ------------------------------------------------------------
#include "gfx/progress.h"
struct HiliteStateEntry {
  i32 image;  // slot of the state's picture, -1 none
  i32 left, top, right, bottom;
  u8* mask;   // belongs to the window style
  u32 fadingIn;
  u8 base;
  u8 range;
  ProgressCounter tween;
};
struct HiliteButton {
  i32 state;
  HiliteStateEntry entries[4];
};
// Created and freed with the window style; an entry stays null when its allocation failed.
extern HiliteButton* g_MsgButtons[10];
// State 0, the four entries from the tables, base 0, range 255, tweens idle.
void Hilite_Init(HiliteButton* button, const GfxRect rects[4], const i32 images[4], u8* const masks[4]);
void Hilite_RefreshMsgButtonStates();
void Hilite_UpdateMsgButtons();
void Hilite_AdvanceMsgButtons(int steps);

// ---- name entry ------------------------------------------------------------------------
struct ImeObject {
  u32 active;  // a field is being edited
};
extern ImeObject* g_Ime;

// ---- script status ---------------------------------------------------------------------
extern u32 g_SaveForbidden;
extern u32 g_ViewMode;

// ---- saves -----------------------------------------------------------------------------
extern u32 g_ThumbCaptured;
extern u8* g_ThumbBuffer;  // std::free

// ---- scene -----------------------------------------------------------------------------
// The layers and composition are built (gfx/scene.h); their callers find them here still.
#include "gfx/layer_queries.h"
#include "gfx/scene.h"

// ---- effect layer ----------------------------------------------------------------------
// The 3-D effect layer runs and renders whole frames.
int D3dFx_Running();
// Its state is idle (no effect and no transition).
int D3dFx_Idle();
void D3dFx_Update(u32 dt);
struct GfxSurface;
void D3dFx_StartTransition(int type, u32 duration, GfxSurface* from, GfxSurface* to, int bpp);

// ---- what the compositor draws or tells -----------------------------------------------
// The plane overlay when it sits above layer p (-1: above the background).
void Overlay_DrawImage(int page, int p);
struct FogState;
extern FogState* g_Fog;
void Fog_Draw(int page);
// Caption 0 (time) or 1 (chapter) is freed.
void Caption_Free(int caption);

// ---- overlays --------------------------------------------------------------------------
#include "gfx/screen_effects_state.h"  // ScreenEffectState
extern ScreenEffectState g_ScreenEffect;
struct EffAnimManager;
extern EffAnimManager* g_EffAnim;
struct TextObject;
extern TextObject* g_TextObject;
int Weather_UpdateDraw(int steps);
int Weather_IsOn();
void Weather_SwitchOff();
int Fog_Active();
void Fog_Tick(u32 dt);
int Fairy_Active();
int Fairy_DrawAndTick(u32 dt);
int EffAnim_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face);
void EffAnim_SetFrozen(int frozen);
// The text object's scroll moved by its speed x steps.
void TextObj_AdvanceScroll(int steps);
int TextObj_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face);
int Overlay_DrawReticle(int marker);
struct ProgressCounter;
// The counter of reticle marker 0..5.
ProgressCounter* Overlay_ReticleCounter(int marker);
void Scene_DrawScreenEffect(int steps);
int Overlay_DrawFrame(u32 dt);
// When the screen frame is shown and its fade counter idles: loops 0, position 0, the
// period, no delay, started, active.
void Overlay_ArmFrameFade(u32 periodMs);
// When the screen frame is shown and its fade runs: the fade's period.
void Overlay_SetFrameFadePeriod(u32 periodMs);
int Caption_Draw(int caption, u32 dt);

// ---- screen drawing --------------------------------------------------------------------
// Draws the config screen; 1 when it drew.
int ConfigUi_Draw(u32 dt, u32 recompose);
void Shortcut_Draw();
void Kw_DrawPage();
void Kw_DrawList();
void Backlog_Draw();
void YesNo_Draw(int steps);
void Ime_DrawField();

// ---- movies ----------------------------------------------------------------------------
extern u32 g_MovieMode;
extern u32 g_MovieSavedTime;
struct GfxSurface;
int Movie_UpdateFrame(GfxSurface* target, const GfxRect& destRect, int noRewind);
void Movie_Stop();
// Stops the stream of a background or panel movie and gives its time; 0 without a stream.
int Movie_StopStream(u32* outTime);
void Movie_SeekAndRun(u32 time);

// ---- control for tests -----------------------------------------------------------------
struct UiStandInControl {
  std::vector<std::string> calls;  // "Name(args)" in call order
  int yesNoOpenResult = 0;
  // What the scene's stand-ins report to the frame renderer.
  int configDrew = 0;           // ConfigUi_Draw
  int movieEnded = 0;           // Movie_UpdateFrame
  int d3dRunning = 0;           // D3dFx_Running
};
extern UiStandInControl g_UiStandIn;
// Every stand-in state above back to closed and zero, the log emptied.
void UiStandIn_Reset();
