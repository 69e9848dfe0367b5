// The front of the platform layer: the message queue and the choice of back-end.
#include <deque>
#include <mutex>

#include "platform/backend.h"

namespace {
const PlatBackendOps* g_Ops = nullptr;
PlatBackendKind g_Kind = PLAT_BACKEND_HEADLESS;
std::mutex g_QueueLock;
std::deque<PlatMsg> g_Queue;
}  // namespace

int Plat_Init(PlatBackendKind kind) {
  if (g_Ops) Plat_Shutdown();
  g_Kind = kind;
  g_Ops = kind == PLAT_BACKEND_SDL ? PlatSdl_Ops() : PlatHeadless_Ops();
  {
    std::lock_guard<std::mutex> lock(g_QueueLock);
    g_Queue.clear();
  }
  if (!g_Ops->init()) {
    g_Ops = nullptr;
    return 0;
  }
  return 1;
}

void Plat_Shutdown() {
  if (!g_Ops) return;
  g_Ops->shutdown();
  g_Ops = nullptr;
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.clear();
}

PlatBackendKind Plat_Backend() { return g_Kind; }

u32 Plat_TimeMs() { return g_Ops ? g_Ops->timeMs() : 0; }

void Plat_Sleep(u32 ms) {
  if (g_Ops) g_Ops->sleep(ms);
}

int Plat_PeekMessage(PlatMsg* out) {
  if (g_Ops) g_Ops->pumpEvents();
  std::lock_guard<std::mutex> lock(g_QueueLock);
  if (g_Queue.empty()) return 0;
  *out = g_Queue.front();
  g_Queue.pop_front();
  return 1;
}

void Plat_PostMessage(const PlatMsg& msg) {
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.push_back(msg);
}

void Plat_PostQuitMessage(int exitCode) {
  PlatMsg m;
  m.kind = PMSG_QUIT;
  m.wParam = (u32)exitCode;
  Plat_PostMessage(m);
}

int Plat_CreateWindow(const char* titleSjis, int x, int y, int w, int h, int fullScreen, int display) {
  if (!g_Ops) return 0;
  return g_Ops->createWindow(Plat_SjisToUtf8(titleSjis ? titleSjis : "").c_str(), x, y, w, h,
                             fullScreen, display);
}

void Plat_DestroyWindow() {
  if (g_Ops) g_Ops->destroyWindow();
}

int Plat_WindowExists() { return g_Ops ? g_Ops->windowExists() : 0; }

int Plat_WindowMinimised() { return g_Ops ? g_Ops->windowMinimised() : 0; }

void Plat_GetClientSize(int* w, int* h) {
  *w = *h = 0;
  if (g_Ops) g_Ops->getClientSize(w, h);
}

void Plat_GetWindowPos(int* x, int* y) {
  *x = *y = 0;
  if (g_Ops) g_Ops->getWindowPos(x, y);
}

void Plat_GetCursorPos(int* x, int* y) {
  *x = *y = 0;
  if (g_Ops) g_Ops->getCursorPos(x, y);
}

void Plat_SetCursorPos(int x, int y) {
  if (g_Ops) g_Ops->setCursorPos(x, y);
}

void Plat_ShowCursor(int show) {
  if (g_Ops) g_Ops->showCursor(show);
}

int Plat_PresentXrgb(const void* pixels, int width, int height, int pitch, const PlatRect& dest,
                     int linearFilter) {
  return g_Ops ? g_Ops->present(pixels, width, height, pitch, dest, linearFilter) : 0;
}

void Plat_SetVsync(int on) {
  if (g_Ops) g_Ops->setVsync(on);
}

int Plat_MessageBox(const char* textSjis, const char* captionSjis, u32 flags) {
  std::string text = Plat_SjisToUtf8(textSjis ? textSjis : "");
  std::string caption = Plat_SjisToUtf8(captionSjis ? captionSjis : "");
  if (!g_Ops) return PlatHeadless_Ops()->messageBox(text, caption, flags);
  return g_Ops->messageBox(text, caption, flags);
}

int Plat_SetClipboardText(const char* textSjis) {
  return g_Ops ? g_Ops->setClipboard(Plat_SjisToUtf8(textSjis ? textSjis : "")) : 0;
}

int Plat_GetDisplays(std::vector<PlatDisplayInfo>* out) {
  out->clear();
  (g_Ops ? g_Ops : PlatHeadless_Ops())->getDisplays(out);
  for (PlatDisplayInfo& d : *out) d.name = Plat_Utf8ToSjis(d.name);
  return (int)out->size();
}
