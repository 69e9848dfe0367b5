// Headless back-end: no window, a virtual clock that moves only when told, message boxes
// recorded instead of shown. What the engine can observe matches the SDL back-end.
#include <cstdio>

#include "platform/backend.h"

namespace {

struct HeadlessState {
  u32 now = 0;
  int windowOpen = 0;
  int minimised = 0;
  int clientW = 0, clientH = 0;
  int winX = 0, winY = 0;
  int cursorX = 0, cursorY = 0;
  u32 presents = 0;
  std::vector<PlatRecordedBox> boxes;
  void (*boxObserver)(const PlatRecordedBox&) = nullptr;
  std::vector<PlatDisplayInfo> displays;  // empty: the default display
};
HeadlessState g_H;

int Init() {
  std::vector<PlatRecordedBox> keep;
  auto observer = g_H.boxObserver;
  u32 now = g_H.now;
  g_H = HeadlessState();
  g_H.boxObserver = observer;
  g_H.now = now;  // the clock is set by the caller before start-up
  (void)keep;
  return 1;
}
void Shutdown() { g_H.windowOpen = 0; }
u32 TimeMs() { return g_H.now; }
void Sleep(u32 ms) { g_H.now += ms; }
void PumpEvents() {}
int CreateWindow(const char*, int x, int y, int w, int h, int, int) {
  g_H.windowOpen = 1;
  g_H.clientW = w;
  g_H.clientH = h;
  g_H.winX = x == PLAT_POS_CENTRED ? 0 : x;
  g_H.winY = y == PLAT_POS_CENTRED ? 0 : y;
  // A new window is shown and becomes the active one.
  PlatMsg m;
  m.kind = PMSG_ACTIVATE;
  m.wParam = PLAT_WA_ACTIVE;
  Plat_PostMessage(m);
  return 1;
}
void DestroyWindow() { g_H.windowOpen = 0; }
int WindowExists() { return g_H.windowOpen; }
int WindowMinimised() { return g_H.minimised; }
void GetClientSize(int* w, int* h) {
  *w = g_H.windowOpen ? g_H.clientW : 0;
  *h = g_H.windowOpen ? g_H.clientH : 0;
}
void GetWindowPos(int* x, int* y) {
  *x = g_H.winX;
  *y = g_H.winY;
}
void GetCursorPos(int* x, int* y) {
  *x = g_H.cursorX;
  *y = g_H.cursorY;
}
void SetCursorPos(int x, int y) {
  g_H.cursorX = x;
  g_H.cursorY = y;
}
void ShowCursor(int) {}
int Present(const void*, int, int, int, const PlatRect&, int) {
  ++g_H.presents;
  return g_H.windowOpen;
}
void SetVsync(int) {}
int MessageBox(const std::string& text, const std::string& caption, u32 flags) {
  PlatRecordedBox b{caption, text, flags};
  g_H.boxes.push_back(b);
  if (g_H.boxObserver) g_H.boxObserver(b);
  if ((flags & 0xF) == MB_YESNO) return IDYES;
  return IDOK;
}
int SetClipboard(const std::string&) { return 1; }
int GetDisplays(std::vector<PlatDisplayInfo>* out) {
  if (g_H.displays.empty()) {
    out->push_back(PlatDisplayInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, "Headless display"});
  } else {
    *out = g_H.displays;
  }
  return (int)out->size();
}

const PlatBackendOps kOps = {Init,          Shutdown,     TimeMs,          Sleep,        PumpEvents,
                             CreateWindow,  DestroyWindow, WindowExists,   WindowMinimised,
                             GetClientSize, GetWindowPos, GetCursorPos,    SetCursorPos, ShowCursor,
                             Present,       SetVsync,     MessageBox,      SetClipboard,
                             GetDisplays};

}  // namespace

const PlatBackendOps* PlatHeadless_Ops() { return &kOps; }

void PlatHeadless_SetTime(u32 ms) { g_H.now = ms; }
void PlatHeadless_AdvanceTime(u32 ms) { g_H.now += ms; }
const std::vector<PlatRecordedBox>& PlatHeadless_Boxes() { return g_H.boxes; }
void PlatHeadless_ClearBoxes() { g_H.boxes.clear(); }
void PlatHeadless_SetBoxObserver(void (*fn)(const PlatRecordedBox&)) { g_H.boxObserver = fn; }

void PlatHeadless_InjectEvent(const PlatMsg& msg) {
  if (msg.kind == PMSG_MOUSEMOVE || msg.kind == PMSG_MOUSEBUTTON) {
    g_H.cursorX = msg.x;
    g_H.cursorY = msg.y;
  }
  if (msg.kind == PMSG_ACTIVATE) g_H.minimised = (msg.wParam >> 16) != 0;
  Plat_PostMessage(msg);
}

u32 PlatHeadless_PresentCount() { return g_H.presents; }

void PlatHeadless_SetDisplays(const std::vector<PlatDisplayInfo>& displays) { g_H.displays = displays; }
