#include "standin_doubles.h"

#include <cstdio>

#include "gfx/scene.h"
#include "ui/save_screen.h"
#include "ui/ui_standins.h"
#include "ui/yes_no.h"

StandInRecord g_StandInRecord;

namespace {

void Log(const char* name) { g_StandInRecord.calls.emplace_back(name); }

template <typename... A>
void Log(const char* fmt, A... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  g_StandInRecord.calls.emplace_back(buf);
}

// The least bodies, as the engine starts with them.
struct Seams {
  decltype(Shortcut_Open) shortcutOpen = Shortcut_Open;
  decltype(Shortcut_RunAction) shortcutRunAction = Shortcut_RunAction;
  decltype(ConfigUi_Open) configUiOpen = ConfigUi_Open;
  decltype(Backlog_HandleInput) backlogHandleInput = Backlog_HandleInput;
  decltype(Backlog_OpenIfAny) backlogOpenIfAny = Backlog_OpenIfAny;
  decltype(Hilite_RefreshMsgButtonStates) hiliteRefresh = Hilite_RefreshMsgButtonStates;
  decltype(Hilite_UpdateMsgButtons) hiliteUpdate = Hilite_UpdateMsgButtons;
  decltype(Hilite_AdvanceMsgButtons) hiliteAdvance = Hilite_AdvanceMsgButtons;
  decltype(D3dFx_Running) d3dRunning = D3dFx_Running;
  decltype(D3dFx_Update) d3dUpdate = D3dFx_Update;
  decltype(ConfigUi_Draw) configUiDraw = ConfigUi_Draw;
  decltype(Shortcut_Draw) shortcutDraw = Shortcut_Draw;
  decltype(Backlog_Draw) backlogDraw = Backlog_Draw;
  decltype(Movie_UpdateFrame) movieUpdateFrame = Movie_UpdateFrame;
  decltype(Movie_Stop) movieStop = Movie_Stop;
};
const Seams kLeast;

}  // namespace

void Test_RestoreStandIns() {
  Shortcut_Open = kLeast.shortcutOpen;
  Shortcut_RunAction = kLeast.shortcutRunAction;
  ConfigUi_Open = kLeast.configUiOpen;
  Backlog_HandleInput = kLeast.backlogHandleInput;
  Backlog_OpenIfAny = kLeast.backlogOpenIfAny;
  Hilite_RefreshMsgButtonStates = kLeast.hiliteRefresh;
  Hilite_UpdateMsgButtons = kLeast.hiliteUpdate;
  Hilite_AdvanceMsgButtons = kLeast.hiliteAdvance;
  D3dFx_Running = kLeast.d3dRunning;
  D3dFx_Update = kLeast.d3dUpdate;
  ConfigUi_Draw = kLeast.configUiDraw;
  Shortcut_Draw = kLeast.shortcutDraw;
  Backlog_Draw = kLeast.backlogDraw;
  Movie_UpdateFrame = kLeast.movieUpdateFrame;
  Movie_Stop = kLeast.movieStop;
  g_SceneComposeObserver = nullptr;
  g_StandInRecord = StandInRecord{};
}

void Test_RecordStandIns() {
  Test_RestoreStandIns();
  Ui_ResetScreenStandIns();
  YesNo_ResetState();
  Shortcut_Open = [] {
    Log("Shortcut_Open");
    return kLeast.shortcutOpen();
  };
  Shortcut_RunAction = [](int closeOnly, int cancel) { Log("Shortcut_RunAction(%d,%d)", closeOnly, cancel); };
  ConfigUi_Open = [](int page, int limited) {
    Log("ConfigUi_Open(%d,%d)", page, limited);
    return kLeast.configUiOpen(page, limited);
  };
  Backlog_HandleInput = [](int x, int y, int byMouse, int silent) {
    Log("Backlog_HandleInput(%d,%d,%d,%d,%d)", g_BacklogCursor, x, y, byMouse, silent);
  };
  Backlog_OpenIfAny = [] { Log("Backlog_OpenIfAny"); };
  Hilite_RefreshMsgButtonStates = [] { Log("Hilite_RefreshMsgButtonStates"); };
  Hilite_UpdateMsgButtons = [] { Log("Hilite_UpdateMsgButtons"); };
  Hilite_AdvanceMsgButtons = [](int steps) { Log("Hilite_AdvanceMsgButtons(%d)", steps); };
  D3dFx_Running = [] { return g_StandInRecord.d3dRunning; };
  D3dFx_Update = [](u32 dt) { Log("D3dFx_Update(%u)", dt); };
  ConfigUi_Draw = [](u32 dt, u32 recompose) {
    Log("ConfigUi_Draw(%u,%u)", dt, recompose);
    return g_StandInRecord.configDrew;
  };
  Shortcut_Draw = [] { Log("Shortcut_Draw"); };
  Backlog_Draw = [] { Log("Backlog_Draw"); };
  Movie_UpdateFrame = [](GfxSurface*, const GfxRect&, int noRewind) {
    Log("Movie_UpdateFrame(%d)", noRewind);
    return g_StandInRecord.movieEnded;
  };
  Movie_Stop = [] { Log("Movie_Stop"); };
  g_SceneComposeObserver = [](int withCompanion) { Log("Scene_Compose(%d)", withCompanion); };
}
