// The front of the platform layer: the message queue, the choice of back-end, and the
// checks every back-end would otherwise repeat.
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/backend.h"

namespace {
// Null until Plat_Init succeeds and again after Plat_Shutdown. The calls below test it first, so
// with no back-end they do nothing or give a neutral answer, and a few such as Plat_MessageBox and
// Plat_GetDisplays turn to the headless table instead.
const PlatBackendOps* g_Ops = nullptr;
PlatBackendKind g_Kind = PLAT_BACKEND_HEADLESS;
// Guards g_Queue alone; g_Ops and g_Kind are read and written without it.
std::mutex g_QueueLock;
std::deque<PlatMsg> g_Queue;

// Takes the lock itself, so a caller must not hold it already. The answer may be out of date as
// soon as it returns.
bool QueueEmpty() {
  std::lock_guard<std::mutex> lock(g_QueueLock);
  return g_Queue.empty();
}

// Pictures larger than this are a caller's fault, not something to allocate a texture for.
constexpr int kMaxPictureSide = 16384;
}  // namespace

int Plat_Init(PlatBackendKind kind) {
#if defined(__GLIBC__)
  // Every thread that allocates (the frame pool's work pictures, the decoders) would get a
  // heap of its own that keeps what it freed, some 20 MB in all; they allocate too little
  // to need more than two.
  mallopt(M_ARENA_MAX, 2);
#endif
  // A second start tears the first down completely, which also gives up the single-instance hold
  // and the suspend inhibitor; both have to be taken again afterwards.
  if (g_Ops) Plat_Shutdown();
  g_Kind = kind;
  g_Ops = kind == PLAT_BACKEND_SDL ? PlatSdl_Ops() : PlatHeadless_Ops();
  {
    // Emptied before init runs, so that anything posted while the back-end starts is kept.
    std::lock_guard<std::mutex> lock(g_QueueLock);
    g_Queue.clear();
  }
  // On failure g_Ops goes back to null, but g_Kind still names the back-end that was asked for.
  if (!g_Ops->init()) {
    g_Ops = nullptr;
    return 0;
  }
  return 1;
}

void Plat_Shutdown() {
  // These two come before the test of g_Ops, so they are released even when no back-end is up.
  Plat_ReleaseSingleInstance();
  Plat_ReleaseSuspendInhibit();
  if (!g_Ops) return;
  g_Ops->shutdown();
  g_Ops = nullptr;
  // Cleared last, which also drops messages posted during the back-end's own shutdown.
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.clear();
}

PlatBackendKind Plat_Backend() { return g_Kind; }

u32 Plat_TimeMs() { return g_Ops ? g_Ops->timeMs() : 0; }

void Plat_Sleep(u32 ms) {
  if (g_Ops) g_Ops->sleep(ms);
}

int Plat_PeekMessage(PlatMsg* out) {
  // Native events are fetched only once the queue has run dry, so that one pass of the
  // engine's message loop does not pump the window system for every message.
  if (QueueEmpty()) {
    // The queue lock is not held here: Plat_PostMessage takes it, and a post from inside either
    // call would otherwise deadlock.
    PlatInstance_Poll();
    if (g_Ops) g_Ops->pumpEvents();
  }
  {
    std::lock_guard<std::mutex> lock(g_QueueLock);
    // Tested again, since the pump may have brought nothing or another thread may have taken the
    // message. In that case *out is left untouched.
    if (g_Queue.empty()) return 0;
    *out = g_Queue.front();
    g_Queue.pop_front();
  }
  // Another copy asked for us: the window comes forward whatever the engine does with it.
  if (out->kind == PMSG_BRINGTOFRONT && g_Ops) g_Ops->raiseWindow();
  return 1;
}

void Plat_PostMessage(const PlatMsg& msg) {
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.push_back(msg);
}

void Plat_PostQuitMessage(int exitCode) {
  PlatMsg m;
  m.kind = PMSG_QUIT;
  // A negative code wraps, so -1 travels as 0xFFFFFFFF. The message queues behind those already
  // posted, which are delivered first.
  m.wParam = (u32)exitCode;
  Plat_PostMessage(m);
}

int Plat_CreateWindow(const char* titleSjis, int x, int y, int w, int h, int fullScreen, int display) {
  if (!g_Ops || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return 0;
  // The converted title is a temporary that dies when this call returns, so a back-end must copy
  // it to keep it.
  return g_Ops->createWindow(Plat_SjisToUtf8(titleSjis ? titleSjis : "").c_str(), x, y, w, h,
                             Plat_NormaliseWindowMode(fullScreen), display);
}

void Plat_DestroyWindow() {
  if (g_Ops) g_Ops->destroyWindow();
}

int Plat_WindowExists() { return g_Ops ? g_Ops->windowExists() : 0; }

int Plat_WindowMinimised() { return g_Ops ? g_Ops->windowMinimised() : 0; }

int Plat_SetWindowMode(int fullScreen, int x, int y, int w, int h, int display) {
  if (!g_Ops || w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return 0;
  return g_Ops->setWindowMode(Plat_NormaliseWindowMode(fullScreen), x, y, w, h, display);
}

int Plat_WindowMode() { return g_Ops ? g_Ops->windowMode() : PLAT_WINDOWED; }

void Plat_RestoreWindow() {
  if (g_Ops) g_Ops->restoreWindow();
}

void Plat_MinimiseWindow() {
  if (g_Ops) g_Ops->minimiseWindow();
}

void Plat_RaiseWindow() {
  if (g_Ops) g_Ops->raiseWindow();
}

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
  if (g_Ops) g_Ops->showCursor(show ? 1 : 0);
}

void Plat_SetCursorShape(int shape) {
  // Any shape other than the hand becomes the arrow.
  if (g_Ops) g_Ops->setCursorShape(shape == PLAT_CURSOR_HAND ? PLAT_CURSOR_HAND : PLAT_CURSOR_ARROW);
}

int Plat_PresentXrgb(const void* pixels, int width, int height, int pitch, const PlatRect& dest,
                     int linearFilter) {
  // The pitch is in bytes at four per pixel: a width of 640 needs at least 2560, and a negative
  // pitch is refused. The side limits are tested first, so width * 4 cannot overflow.
  if (!g_Ops || !pixels || width <= 0 || height <= 0 || width > kMaxPictureSide ||
      height > kMaxPictureSide || pitch < width * 4)
    return 0;
  return g_Ops->present(pixels, width, height, pitch, dest, linearFilter ? 1 : 0);
}

void Plat_SetVsync(int on) {
  if (g_Ops) g_Ops->setVsync(on ? 1 : 0);
}

void Plat_GetKeyboardState(u8 out[PLAT_KEY_COUNT]) {
  // The count is spelled out because an array parameter is really a pointer, and sizeof would give
  // the pointer's size.
  std::memset(out, 0, PLAT_KEY_COUNT);
  if (g_Ops) g_Ops->getKeyboardState(out);
}

u32 Plat_GetMouseButtons() { return g_Ops ? g_Ops->getMouseButtons() : 0; }

void Plat_GetPadState(PlatPadState* out) {
  *out = PlatPadState{};
  if (g_Ops) g_Ops->getPadState(out);
}

int Plat_PadRumble(int strengthPermille, u32 ms) {
  if (!g_Ops) return 0;
  // Clamped to 0..1000, so 1500 becomes 1000 and -5 becomes 0.
  int s = strengthPermille < 0 ? 0 : strengthPermille > 1000 ? 1000 : strengthPermille;
  return g_Ops->padRumble(s, ms);
}

void Plat_StartTextInput() {
  if (g_Ops) g_Ops->startTextInput();
}

void Plat_StopTextInput() {
  if (g_Ops) g_Ops->stopTextInput();
}

int Plat_TextInputActive() { return g_Ops ? g_Ops->textInputActive() : 0; }

void Plat_SetTextInputRect(int x, int y, int w, int h) {
  if (g_Ops) g_Ops->setTextInputRect(x, y, w, h);
}

void Plat_GetTextComposition(std::string* sjis, int* cursor, int* selection) {
  sjis->clear();
  *cursor = *selection = 0;
  if (g_Ops) g_Ops->getTextComposition(sjis, cursor, selection);
}

void Plat_GetTextCandidates(std::vector<std::string>* sjis, int* selection, int* pageSize) {
  sjis->clear();
  *selection = *pageSize = 0;
  if (g_Ops) g_Ops->getTextCandidates(sjis, selection, pageSize);
}

int Plat_MessageBox(const char* textSjis, const char* captionSjis, u32 flags) {
  std::string text = Plat_SjisToUtf8(textSjis ? textSjis : "");
  std::string caption = Plat_SjisToUtf8(captionSjis ? captionSjis : "");
  if (!g_Ops) {
    // Nothing can show it yet: say it where someone may read it, and keep the record for
    // tests that run before start-up.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    PlatHeadless_Ops()->messageBox(text, caption, flags);
    u32 kind = flags & 0xF;
    // With nobody to ask, the answer is the one that declines: No, or Cancel. The mask keeps only
    // the button choice, so flags of 0x24 give 4.
    return kind == MB_YESNO ? IDNO : kind == MB_OKCANCEL ? IDCANCEL : IDOK;
  }
  return g_Ops->messageBox(text, caption, flags);
}

int Plat_SetClipboardText(const char* textSjis) {
  return g_Ops ? g_Ops->setClipboard(Plat_SjisToUtf8(textSjis ? textSjis : "")) : 0;
}

int Plat_GetDisplays(std::vector<PlatDisplayInfo>* out) {
  out->clear();
  (g_Ops ? g_Ops : PlatHeadless_Ops())->getDisplays(out);
  // Back-ends supply names in UTF-8; callers get Shift-JIS.
  for (PlatDisplayInfo& d : *out) d.name = Plat_Utf8ToSjis(d.name);
  return (int)out->size();
}

void Plat_GetRendererInfo(PlatRendererInfo* out) {
  *out = PlatRendererInfo{};
  if (g_Ops) g_Ops->getRendererInfo(out);
}

int Plat_MaxTextureSide() {
  PlatRendererInfo info;
  Plat_GetRendererInfo(&info);
  int side = 16384;
  // A limit of zero or less counts as not reported. Limits of 8192 by 4096 give 4096.
  if (info.maxTextureWidth > 0 && info.maxTextureWidth < side) side = info.maxTextureWidth;
  if (info.maxTextureHeight > 0 && info.maxTextureHeight < side) side = info.maxTextureHeight;
  return side;
}

int Plat_RunSetupDialog(PlatSetupDialog* d) {
  if (!g_Ops) {
    std::fprintf(stderr, "start-up dialog: no back-end to show it\n");
    return PLAT_DIALOG_UNAVAILABLE;
  }
  return g_Ops->runSetupDialog(d);
}

u32 Plat_GetDialogToolkitVersion() { return g_Kind == PLAT_BACKEND_SDL ? PlatGtk_Version() : 0; }

namespace {
int g_ScreenSaverHeld = 0;
}

void Plat_HoldScreenSaver(int hold) {
  if (!g_Ops) return;
  g_Ops->holdScreenSaver(hold ? 1 : 0);
  g_ScreenSaverHeld = hold ? 1 : 0;
}

int Plat_ScreenSaverHeld() { return g_Ops ? g_ScreenSaverHeld : 0; }

// Plat_InhibitSuspend tries the login manager only on a negative result. The 0 given without a
// back-end is therefore final, so Plat_Init has to come first.
int PlatPower_BackendInhibit() { return g_Ops ? g_Ops->inhibitSuspend() : 0; }
