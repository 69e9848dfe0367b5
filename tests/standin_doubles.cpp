#include "standin_doubles.h"

#include <cstdio>

#include "gfx/scene.h"
#include "ui/click_map.h"
#include "ui/config_screen.h"
#include "ui/save_screen.h"
#include "ui/backlog.h"
#include "ui/shortcut_bar.h"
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
  decltype(ConfigUi_Draw) configUiDraw = ConfigUi_Draw;
  decltype(Shortcut_Draw) shortcutDraw = Shortcut_Draw;
};
const Seams kLeast;

}  // namespace

void Test_RestoreStandIns() {
  Shortcut_Open = kLeast.shortcutOpen;
  Shortcut_RunAction = kLeast.shortcutRunAction;
  ConfigUi_Open = kLeast.configUiOpen;
  Backlog_HandleInput = kLeast.backlogHandleInput;
  Backlog_OpenIfAny = kLeast.backlogOpenIfAny;
  ConfigUi_Draw = kLeast.configUiDraw;
  Shortcut_Draw = kLeast.shortcutDraw;
  g_SceneComposeObserver = nullptr;
  g_StandInRecord = StandInRecord{};
}

void Test_RecordStandIns() {
  Test_RestoreStandIns();
  SaveUi_ResetState();
  Shortcut_ResetState();
  ClickMap_Free();
  YesNo_ResetState();
  // The bar itself is left closed: the dispatch tests look only at who asked for it.
  Shortcut_Open = [] {
    Log("Shortcut_Open");
    return 0;
  };
  Shortcut_RunAction = [](int closeOnly, int cancel) { Log("Shortcut_RunAction(%d,%d)", closeOnly, cancel); };
  // The real screen would load its pictures; the watchers want only the request.
  ConfigUi_Open = [](int page, int limited) {
    Log("ConfigUi_Open(%d,%d)", page, limited);
    return 0;
  };
  Backlog_HandleInput = [](int x, int y, int byMouse, int silent) {
    Log("Backlog_HandleInput(%d,%d,%d,%d,%d)", g_BacklogCursor, x, y, byMouse, silent);
  };
  Backlog_OpenIfAny = [] { Log("Backlog_OpenIfAny"); };
  ConfigUi_Draw = [](u32 dt, u32 recompose) {
    Log("ConfigUi_Draw(%u,%u)", dt, recompose);
    return g_StandInRecord.configDrew;
  };
  Shortcut_Draw = [] { Log("Shortcut_Draw"); };
  g_SceneComposeObserver = [](int withCompanion) { Log("Scene_Compose(%d)", withCompanion); };
}
