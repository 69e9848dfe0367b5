#include "standin_doubles.h"

#include <cstdio>

#include "gfx/scene.h"
#include "ui/backlog.h"
#include "ui/click_map.h"
#include "ui/config_screen.h"
#include "ui/save_screen.h"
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

bool Recording() { return g_StandInRecord.recording; }
bool RecordingText() { return g_StandInRecord.recording && g_StandInRecord.textLayers; }
bool RecordingBar() { return g_StandInRecord.recording && !g_StandInRecord.realShortcutBar; }

}  // namespace

void Test_RestoreStandIns() { g_StandInRecord = StandInRecord{}; }

void Test_RecordStandIns() {
  Test_RestoreStandIns();
  SaveUi_ResetState();
  Shortcut_ResetState();
  ClickMap_Free();
  YesNo_ResetState();
  g_StandInRecord.recording = true;
}

// The wrappers, by the engine functions' mangled names (the Itanium C++ ABI of GCC and
// clang): the linker sends every call from another object file to __wrap_<name>, and
// __real_<name> is the engine's function. A signature that changes changes the name, and
// the link then fails on the __real_ reference instead of silently watching nothing.
extern "C" {

int __real__Z13Shortcut_Openv();
void __real__Z18Shortcut_RunActionii(int closeOnly, int cancel);
void __real__Z13Shortcut_Drawv();
int __real__Z13ConfigUi_Openii(int page, int limited);
int __real__Z13ConfigUi_Drawjj(u32 dt, u32 force);
void __real__Z19Backlog_HandleInputiiii(int x, int y, int byMouse, int silent);
void __real__Z17Backlog_OpenIfAnyv();
void __real__Z13Scene_Composei(int withCompanion);
void __real__Z20Msg_RebuildTextImagei(int flagOnly);
void __real__Z14Msg_DrawWindowiij(int steps, int force, u32 dt);
void __real__Z13Msg_DrawNoveliij(int steps, int force, u32 dt);
void __real__Z9Face_Drawv();
void __real__Z17Msg_DrawClickWaitv();
void __real__Z11Choice_Drawiii(int steps, int redrawTexts, int redrawQuestion);

// The bar itself is left closed: the dispatch tests look only at who asked for it.
int __wrap__Z13Shortcut_Openv() {
  if (!RecordingBar()) return __real__Z13Shortcut_Openv();
  Log("Shortcut_Open");
  return 0;
}

void __wrap__Z18Shortcut_RunActionii(int closeOnly, int cancel) {
  if (!RecordingBar()) return __real__Z18Shortcut_RunActionii(closeOnly, cancel);
  Log("Shortcut_RunAction(%d,%d)", closeOnly, cancel);
}

void __wrap__Z13Shortcut_Drawv() {
  if (!RecordingBar()) return __real__Z13Shortcut_Drawv();
  Log("Shortcut_Draw");
}

// The real screen would load its pictures; the watchers want only the request.
int __wrap__Z13ConfigUi_Openii(int page, int limited) {
  if (!Recording()) return __real__Z13ConfigUi_Openii(page, limited);
  Log("ConfigUi_Open(%d,%d)", page, limited);
  return 0;
}

int __wrap__Z13ConfigUi_Drawjj(u32 dt, u32 force) {
  if (!Recording()) return __real__Z13ConfigUi_Drawjj(dt, force);
  Log("ConfigUi_Draw(%u,%u)", dt, force);
  return g_StandInRecord.configDrew;
}

void __wrap__Z19Backlog_HandleInputiiii(int x, int y, int byMouse, int silent) {
  if (!Recording()) return __real__Z19Backlog_HandleInputiiii(x, y, byMouse, silent);
  Log("Backlog_HandleInput(%d,%d,%d,%d,%d)", g_BacklogCursor, x, y, byMouse, silent);
}

void __wrap__Z17Backlog_OpenIfAnyv() {
  if (!Recording()) return __real__Z17Backlog_OpenIfAnyv();
  Log("Backlog_OpenIfAny");
}

// The composition itself always runs: the tests only count when it happens.
void __wrap__Z13Scene_Composei(int withCompanion) {
  if (Recording()) Log("Scene_Compose(%d)", withCompanion);
  __real__Z13Scene_Composei(withCompanion);
}

void __wrap__Z20Msg_RebuildTextImagei(int flagOnly) {
  if (!RecordingText()) return __real__Z20Msg_RebuildTextImagei(flagOnly);
  Log("Msg_RebuildTextImage(%d)", flagOnly);
}

void __wrap__Z14Msg_DrawWindowiij(int steps, int force, u32 dt) {
  if (!RecordingText()) return __real__Z14Msg_DrawWindowiij(steps, force, dt);
  Log("Msg_DrawWindow(%d,%d,%u)", steps, force, dt);
}

void __wrap__Z13Msg_DrawNoveliij(int steps, int force, u32 dt) {
  if (!RecordingText()) return __real__Z13Msg_DrawNoveliij(steps, force, dt);
  Log("Msg_DrawNovel(%d,%d,%u)", steps, force, dt);
}

void __wrap__Z9Face_Drawv() {
  if (!RecordingText()) return __real__Z9Face_Drawv();
  Log("Face_Draw");
}

void __wrap__Z17Msg_DrawClickWaitv() {
  if (!RecordingText()) return __real__Z17Msg_DrawClickWaitv();
  Log("Msg_DrawClickWait");
}

void __wrap__Z11Choice_Drawiii(int steps, int redrawTexts, int redrawQuestion) {
  if (!RecordingText()) return __real__Z11Choice_Drawiii(steps, redrawTexts, redrawQuestion);
  Log("Choice_Draw(%d,%d,%d)", steps, redrawTexts, redrawQuestion);
}

}  // extern "C"
