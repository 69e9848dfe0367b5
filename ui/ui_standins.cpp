// Least bodies for what the key dispatch, the shared services and the frame renderer call
// of subsystems that are not built yet. The list, by owner, is at the top of
// ui/ui_standins.h.
#include "ui/click_map_state.h"
#include "ui/ui_standins.h"
#include "ui/save_screen.h"

#include <cstdlib>
#include <cstring>

#include "app/window.h"
#include "script/vars.h"
#include "ui/ui_services.h"


// shortcut bar
ShortcutBarState g_ShortcutBar;
u32 g_ShortcutOpen, g_ShortcutAction;
int (*Shortcut_Open)() = [] { return 0; };
void (*Shortcut_RunAction)(int, int) = [](int, int) {};
int Shortcut_IsEnabled(int id) {
  if (Scr_GetVar(VAR_UI_LIMITED) && (id == 4 || id == 6)) return 0;
  if (!g_SaveScreen.anySaveExists && id == 5) return 0;
  if (g_SaveForbidden && (id == 4 || id == 5)) return 0;
  return 1;
}
int Shortcut_NavUp() { return g_ShortcutBar.focus; }
int Shortcut_NavLeft() { return g_ShortcutBar.focus; }
int Shortcut_NavDown() { return g_ShortcutBar.focus; }
int Shortcut_NavRight() { return g_ShortcutBar.focus; }

// config screen
ConfigScreenState g_ConfigScreen;
u32& g_ConfigNoClose = g_ConfigScreen.noClose;
int (*ConfigUi_Open)(int, int) = [](int, int) { return 0; };
void ConfigUi_Close(u32) { g_ConfigScreen.open = 0; }
void ConfigUi_OnAction(int, int, int, u32) {}
int ConfigUi_NavUp() { return g_ConfigScreen.focus; }
int ConfigUi_NavLeft() { return g_ConfigScreen.focus; }
int ConfigUi_NavDown() { return g_ConfigScreen.focus; }
int ConfigUi_NavRight() { return g_ConfigScreen.focus; }
void ConfigUi_RestoreDefaults(u32) {}

// glossary
KwListWindow g_KwList;
KwPageWindow g_KwPage;
int Kw_OpenList(u32, u32) { return 0; }
void Kw_CloseList() { g_KwList.open = 0; }
void Kw_SetListPage(u32 category, u32 firstRow) {
  g_KwList.category = category;
  g_KwList.firstRow = firstRow;
}
int Kw_OpenPage(u32, u32) { return 0; }
void Kw_ClosePage() { g_KwPage.open = 0; }
void Kw_SetPage(u32 entryId, u32 page) {
  g_KwPage.entryId = entryId;
  g_KwPage.page = page;
}
int Kw_ListNavUp() { return (int)g_KwList.cursor; }
int Kw_ListNavLeft() { return (int)g_KwList.cursor; }
int Kw_ListNavDown() { return (int)g_KwList.cursor; }
int Kw_ListNavRight() { return (int)g_KwList.cursor; }
int Kw_PageNavUp() { return (int)g_KwPage.cursor; }
int Kw_PageNavLeft() { return (int)g_KwPage.cursor; }
int Kw_PageNavDown() { return (int)g_KwPage.cursor; }
int Kw_PageNavRight() { return (int)g_KwPage.cursor; }

// backlog screen
i32 g_BacklogCursor, g_BacklogScroll, g_BacklogLineCount;
const i32* g_BacklogLineEntry;
const i32* g_BacklogLineInEntry;
void (*Backlog_HandleInput)(int, int, int, int) = [](int, int, int, int) {};
int Backlog_HasScrollBar() { return g_BacklogLineCount > 20 && g_BacklogScroll + 20 < g_BacklogLineCount; }
void Backlog_Close() {}
void (*Backlog_OpenIfAny)() = [] {};
int Backlog_GetHoveredEntry(ReplayEntryView*, int*) { return 0; }
int Ui_BacklogOpenedByScript() { return 0; }

// click-map
i16 ClickMap_NavUp() { return g_ClickMap.currentId; }
i16 ClickMap_NavLeft() { return g_ClickMap.currentId; }
i16 ClickMap_NavDown() { return g_ClickMap.currentId; }
i16 ClickMap_NavRight() { return g_ClickMap.currentId; }
void ClickMap_ClearClick() {}

// mouse entry points of the screens
int ConfigUi_HitTest(i32, i32) { return 0; }
int ConfigUi_AlphaFromX(i32, i32) { return -1; }
int ConfigUi_AutoSpeedFromX(i32, i32) { return -1; }
int ConfigUi_MasterFromX(i32, i32) { return -1; }
int ConfigUi_VolumeFromX(int, i32, i32) { return -1; }
int Shortcut_HitTest(i32, i32) { return 0; }
int Kw_PageHitTest(i32, i32) { return 0; }
int Kw_ListHitTest(i32, i32) { return 0; }
int Backlog_HitTest(i32, i32) { return 0; }
int Backlog_ScrollBarHitTest(i32, i32) { return -1; }
int Backlog_InThumbColumn(i32) { return 0; }
u32 g_BacklogThumbDrag;
i16 ClickMap_HitTest(i32, i32) { return 0; }
void Mixer_SetVolumePercent(int) {}

// message-window buttons
void (*Hilite_RefreshMsgButtonStates)() = [] {};
void (*Hilite_UpdateMsgButtons)() = [] {};
void (*Hilite_AdvanceMsgButtons)(int) = [](int) {};

// script status
u32 g_SaveForbidden, g_ViewMode;

// saves
u32 g_ThumbCaptured;
u8* g_ThumbBuffer;

// effect layer
int (*D3dFx_Running)() = [] { return 0; };
int D3dFx_Idle() { return 1; }
void (*D3dFx_Update)(u32) = [](u32) {};
void D3dFx_StartTransition(int, u32, GfxSurface*, GfxSurface*, int) {}

// screen drawing
int (*ConfigUi_Draw)(u32, u32) = [](u32, u32) { return 0; };
void (*Shortcut_Draw)() = [] {};
void Kw_DrawPage() {}
void Kw_DrawList() {}
void (*Backlog_Draw)() = [] {};

// movies
u32 g_MovieState = 0;
u32 g_MovieMode, g_MovieSavedTime;
int (*Movie_UpdateFrame)(GfxSurface*, const GfxRect&, int) = [](GfxSurface*, const GfxRect&, int) { return 0; };
void (*Movie_Stop)() = [] {};
int Movie_StopStream(u32* outTime) {
  *outTime = 0;
  return 0;
}
void Movie_SeekAndRun(u32) {}
void Movie_Pause() {}
void Movie_Resume() {}

void Ui_ResetScreenStandIns() {
  g_ShortcutBar = {};
  g_ShortcutOpen = g_ShortcutAction = 0;
  SaveUi_ResetState();
  g_ConfigScreen = {};
  g_KwList = {};
  g_KwPage = {};
  g_BacklogCursor = g_BacklogScroll = g_BacklogLineCount = 0;
  g_BacklogLineEntry = g_BacklogLineInEntry = nullptr;
  g_BacklogThumbDrag = 0;
  std::memset(&g_ClickMap, 0, sizeof g_ClickMap);
  g_SaveForbidden = g_ViewMode = 0;
  g_ThumbCaptured = 0;
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
  g_MovieState = g_MovieMode = g_MovieSavedTime = 0;
}
