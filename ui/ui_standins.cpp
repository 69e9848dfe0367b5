// Least bodies for what the key dispatch and the shared services call of subsystems that
// are not built yet. The list, by owner, is at the top of ui/ui_standins.h: the yes/no
// dialog, the shortcut bar, the save/load, config, glossary, backlog and click-map screens,
// the message window's drawing, name entry, the script's status flags, saves, the
// scene compositor, transitions' start, overlays, the viewport, movies, and the window's
// minimise call of the platform.
#include "ui/ui_standins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/progress.h"
#include "script/vars.h"

UiStandInControl g_UiStandIn;

namespace {

void Log(const char* name) { g_UiStandIn.calls.emplace_back(name); }

template <typename... A>
void Log(const char* fmt, A... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  g_UiStandIn.calls.emplace_back(buf);
}

ProgressCounter g_ReticleCounters[6];

}  // namespace

// yes/no dialog
YesNoState g_YesNo;
u32 g_PendingTitle, g_PendingOverwrite, g_PendingLoad;
i32 g_PendingLoadSlot;
int YesNo_Open(i32 initialCursor, i32 kind) {
  Log("YesNo_Open(%d,%d)", initialCursor, kind);
  if (!g_UiStandIn.yesNoOpenResult) return 0;
  g_YesNo.answer = initialCursor;
  g_YesNo.open = 1;
  g_YesNo.redraw = 1;
  return 1;
}
void YesNo_Close() {
  Log("YesNo_Close(%d)", g_YesNo.answer);
  g_YesNo.answered = 1;
  g_YesNo.open = 0;
}

// shortcut bar
ShortcutBarState g_ShortcutBar;
u32 g_ShortcutOpen, g_ShortcutAction;
int Shortcut_Open() {
  Log("Shortcut_Open");
  return 0;
}
void Shortcut_RunAction(int closeOnly, int cancel) { Log("Shortcut_RunAction(%d,%d)", closeOnly, cancel); }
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

// save/load screen
SaveScreenState g_SaveScreen;
u32 g_UiLimitedMode;
int SaveUi_Open(int mode, int resetCursor) {
  Log("SaveUi_Open(%d,%d)", mode, resetCursor);
  return 0;
}
void SaveUi_Close(u32 returning) {
  Log("SaveUi_Close(%u)", returning);
  g_SaveScreen.open = 0;
}
void SaveUi_SetPage(int page, int byKey) {
  Log("SaveUi_SetPage(%d,%d)", page, byKey);
  g_SaveScreen.page = page;
}
void SaveUi_Compose() { Log("SaveUi_Compose"); }
void SaveUi_LoadSlotThumbnail(int slot, int position) { Log("SaveUi_LoadSlotThumbnail(%d,%d)", slot, position); }
int SaveUi_NavUp() { return g_SaveScreen.cursor; }
int SaveUi_NavDown() { return g_SaveScreen.cursor; }
int SaveUi_NavLeft() { return g_SaveScreen.cursor; }
int SaveUi_NavRight() { return g_SaveScreen.cursor; }

// config screen
ConfigScreenState g_ConfigScreen;
u32& g_ConfigNoClose = g_ConfigScreen.noClose;
int ConfigUi_Open(int page, int limited) {
  Log("ConfigUi_Open(%d,%d)", page, limited);
  return 0;
}
void ConfigUi_Close(u32 returning) {
  Log("ConfigUi_Close(%u)", returning);
  g_ConfigScreen.open = 0;
}
void ConfigUi_OnAction(int byKey, int x, int y, u32) { Log("ConfigUi_OnAction(%d,%d,%d)", byKey, x, y); }
int ConfigUi_NavUp() { return g_ConfigScreen.focus; }
int ConfigUi_NavLeft() { return g_ConfigScreen.focus; }
int ConfigUi_NavDown() { return g_ConfigScreen.focus; }
int ConfigUi_NavRight() { return g_ConfigScreen.focus; }

// glossary
KwListWindow g_KwList;
KwPageWindow g_KwPage;
int Kw_OpenList(u32 category, u32 firstRow) {
  Log("Kw_OpenList(%u,%u)", category, firstRow);
  return 0;
}
void Kw_CloseList() {
  Log("Kw_CloseList");
  g_KwList.open = 0;
}
void Kw_SetListPage(u32 category, u32 firstRow) {
  Log("Kw_SetListPage(%u,%u)", category, firstRow);
  g_KwList.category = category;
  g_KwList.firstRow = firstRow;
}
int Kw_OpenPage(u32 entryId, u32 returnTarget) {
  Log("Kw_OpenPage(%u,%u)", entryId, returnTarget);
  return 0;
}
void Kw_ClosePage() {
  Log("Kw_ClosePage");
  g_KwPage.open = 0;
}
void Kw_SetPage(u32 entryId, u32 page) {
  Log("Kw_SetPage(%u,%u)", entryId, page);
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

// backlog
i32 g_BacklogCursor, g_BacklogScroll, g_BacklogLineCount;
const i32* g_BacklogLineEntry;
const i32* g_BacklogLineInEntry;
void Backlog_HandleInput(int x, int y, int byMouse, int silent) {
  Log("Backlog_HandleInput(%d,%d,%d,%d,%d)", g_BacklogCursor, x, y, byMouse, silent);
}
int Backlog_HasScrollBar() { return g_BacklogLineCount > 20 && g_BacklogScroll + 20 < g_BacklogLineCount; }
void Backlog_Close() { Log("Backlog_Close"); }
void Backlog_OpenIfAny() { Log("Backlog_OpenIfAny"); }

// click-map
ClickMapState g_ClickMap;
i16 ClickMap_NavUp() { return g_ClickMap.currentId; }
i16 ClickMap_NavLeft() { return g_ClickMap.currentId; }
i16 ClickMap_NavDown() { return g_ClickMap.currentId; }
i16 ClickMap_NavRight() { return g_ClickMap.currentId; }

// message window
void Msg_DrawNovel(int steps, int force, u32 dt) { Log("Msg_DrawNovel(%d,%d,%u)", steps, force, dt); }

// message-window buttons
void Hilite_Init(HiliteButton* button, const GfxRect rects[4], const i32 images[4], u8* const masks[4]) {
  button->state = 0;
  for (int k = 0; k < 4; ++k) {
    HiliteStateEntry& e = button->entries[k];
    e = HiliteStateEntry{};
    e.image = images[k];
    e.left = rects[k].left;
    e.top = rects[k].top;
    e.right = rects[k].right;
    e.bottom = rects[k].bottom;
    e.mask = masks[k];
    e.base = 0;
    e.range = 255;
  }
}
void Hilite_RefreshMsgButtonStates() { Log("Hilite_RefreshMsgButtonStates"); }
void Hilite_UpdateMsgButtons() { Log("Hilite_UpdateMsgButtons"); }
void Hilite_AdvanceMsgButtons(int steps) { Log("Hilite_AdvanceMsgButtons(%d)", steps); }

// name entry
ImeObject* g_Ime;

// script status
u32 g_SaveForbidden, g_ViewMode;

// saves
u32 g_ThumbCaptured;
u8* g_ThumbBuffer;

// scene

// effect layer
int D3dFx_Running() { return g_UiStandIn.d3dRunning; }
int D3dFx_Idle() { return !g_UiStandIn.d3dRunning; }
void D3dFx_Update(u32 dt) { Log("D3dFx_Update(%u)", dt); }
void D3dFx_StartTransition(int type, u32 duration, GfxSurface*, GfxSurface*, int bpp) {
  Log("D3dFx_StartTransition(%d,%u,%d)", type, duration, bpp);
}

// scene extras
void Overlay_DrawImage(int page, int p) { Log("Overlay_DrawImage(%d,%d)", page, p); }
FogState* g_Fog;
void Fog_Draw(int page) { Log("Fog_Draw(%d)", page); }
void Caption_Free(int caption) { Log("Caption_Free(%d)", caption); }

// overlays
ScreenEffectState g_ScreenEffect;
EffAnimManager* g_EffAnim;
TextObject* g_TextObject;
int Weather_UpdateDraw(int steps) {
  Log("Weather_UpdateDraw(%d)", steps);
  return 0;
}
int Weather_IsOn() { return 0; }
void Weather_SwitchOff() { Log("Weather_SwitchOff"); }
int Fog_Active() { return 0; }
void Fog_Tick(u32 dt) { Log("Fog_Tick(%u)", dt); }
int Fairy_Active() { return 0; }
int Fairy_DrawAndTick(u32 dt) {
  Log("Fairy_DrawAndTick(%u)", dt);
  return 0;
}
int EffAnim_Draw(const GfxRect* w, const GfxRect* c, const GfxRect* f) {
  Log("EffAnim_Draw(%d,%d,%d,%d;%d,%d,%d,%d;%d,%d,%d,%d)", w->left, w->top, w->right, w->bottom, c->left, c->top,
      c->right, c->bottom, f->left, f->top, f->right, f->bottom);
  return 0;
}
void EffAnim_SetFrozen(int frozen) { Log("EffAnim_SetFrozen(%d)", frozen); }
void TextObj_AdvanceScroll(int steps) { Log("TextObj_AdvanceScroll(%d)", steps); }
int TextObj_Draw(const GfxRect*, const GfxRect*, const GfxRect*) {
  Log("TextObj_Draw");
  return 0;
}
int Overlay_DrawReticle(int marker) {
  Log("Overlay_DrawReticle(%d)", marker);
  return 0;
}
ProgressCounter* Overlay_ReticleCounter(int marker) {
  return marker >= 0 && marker < 6 ? &g_ReticleCounters[marker] : nullptr;
}
void Scene_DrawScreenEffect(int steps) { Log("Scene_DrawScreenEffect(%d)", steps); }
int Overlay_DrawFrame(u32 dt) {
  Log("Overlay_DrawFrame(%u)", dt);
  return 0;
}
void Overlay_ArmFrameFade(u32 periodMs) { Log("Overlay_ArmFrameFade(%u)", periodMs); }
void Overlay_SetFrameFadePeriod(u32 periodMs) { Log("Overlay_SetFrameFadePeriod(%u)", periodMs); }
int Caption_Draw(int caption, u32 dt) {
  Log("Caption_Draw(%d,%u)", caption, dt);
  return 0;
}

// screen drawing
int ConfigUi_Draw(u32 dt, u32 recompose) {
  Log("ConfigUi_Draw(%u,%u)", dt, recompose);
  return g_UiStandIn.configDrew;
}
void Shortcut_Draw() { Log("Shortcut_Draw"); }
void Kw_DrawPage() { Log("Kw_DrawPage"); }
void Kw_DrawList() { Log("Kw_DrawList"); }
void Backlog_Draw() { Log("Backlog_Draw"); }
void YesNo_Draw(int steps) { Log("YesNo_Draw(%d)", steps); }
void Ime_DrawField() { Log("Ime_DrawField"); }

// movies
u32 g_MovieMode, g_MovieSavedTime;
int Movie_UpdateFrame(GfxSurface*, const GfxRect&, int noRewind) {
  Log("Movie_UpdateFrame(%d)", noRewind);
  return g_UiStandIn.movieEnded;
}
void Movie_Stop() { Log("Movie_Stop"); }
int Movie_StopStream(u32* outTime) {
  Log("Movie_StopStream");
  *outTime = 0;
  return 0;
}
void Movie_SeekAndRun(u32 time) { Log("Movie_SeekAndRun(%u)", time); }


void UiStandIn_Reset() {
  g_UiStandIn = UiStandInControl{};
  // Compositions are part of the call log the tests read.
  g_SceneComposeObserver = [](int withCompanion) { Log("Scene_Compose(%d)", withCompanion); };
  g_YesNo = {};
  g_PendingTitle = g_PendingOverwrite = g_PendingLoad = 0;
  g_PendingLoadSlot = 0;
  g_ShortcutBar = {};
  g_ShortcutOpen = g_ShortcutAction = 0;
  g_SaveScreen = {};
  g_UiLimitedMode = 0;
  g_ConfigScreen = {};
  g_KwList = {};
  g_KwPage = {};
  g_BacklogCursor = g_BacklogScroll = g_BacklogLineCount = 0;
  g_BacklogLineEntry = g_BacklogLineInEntry = nullptr;
  std::memset(&g_ClickMap, 0, sizeof g_ClickMap);
  g_Ime = nullptr;
  g_SaveForbidden = g_ViewMode = 0;
  g_ThumbCaptured = 0;
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
  for (ProgressCounter& c : g_ReticleCounters) c = {};
  g_Fog = nullptr;
  std::memset(&g_ScreenEffect, 0, sizeof g_ScreenEffect);
  g_EffAnim = nullptr;
  g_TextObject = nullptr;
  g_MovieMode = g_MovieSavedTime = 0;
}
