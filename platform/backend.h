// Internal to platform/: what each back-end supplies. The front (platform.cpp) owns the
// message queue, checks the arguments it can, and picks the back-end at Plat_Init.
#pragma once
#include "platform/plat.h"

struct PlatBackendOps {
  int (*init)();
  void (*shutdown)();
  u32 (*timeMs)();
  void (*sleep)(u32 ms);
  // Moves pending native events into the queue through Plat_PostMessage.
  void (*pumpEvents)();
  int (*createWindow)(const char* titleUtf8, int x, int y, int w, int h, int mode, int display);
  void (*destroyWindow)();
  int (*windowExists)();
  int (*windowMinimised)();
  int (*setWindowMode)(int mode, int x, int y, int w, int h, int display);
  int (*windowMode)();
  void (*restoreWindow)();
  void (*minimiseWindow)();
  void (*raiseWindow)();
  void (*getClientSize)(int* w, int* h);
  void (*getWindowPos)(int* x, int* y);
  void (*getCursorPos)(int* x, int* y);
  void (*setCursorPos)(int x, int y);
  void (*showCursor)(int show);
  void (*setCursorShape)(int shape);
  // pixels, sizes and pitch are checked by the front.
  int (*present)(const void* pixels, int width, int height, int pitch, const PlatRect& dest,
                 int linearFilter);
  void (*setVsync)(int on);
  int (*messageBox)(const std::string& textUtf8, const std::string& captionUtf8, u32 flags);
  int (*setClipboard)(const std::string& textUtf8);
  void (*getKeyboardState)(u8 out[PLAT_KEY_COUNT]);
  u32 (*getMouseButtons)();
  void (*getPadState)(PlatPadState* out);
  int (*padRumble)(int strengthPermille, u32 ms);  // strength already clamped to 0..1000
  void (*startTextInput)();
  void (*stopTextInput)();
  int (*textInputActive)();
  void (*setTextInputRect)(int x, int y, int w, int h);
  void (*getTextComposition)(std::string* sjis, int* cursor, int* selection);
  void (*getTextCandidates)(std::vector<std::string>* sjis, int* selection, int* pageSize);
  // Fills the monitor list, names in UTF-8; returns the count.
  int (*getDisplays)(std::vector<PlatDisplayInfo>* out);
  // The window's renderer (name, flags, texture limit); exists 0 without a window.
  void (*getRendererInfo)(PlatRendererInfo* out);
  int (*runSetupDialog)(PlatSetupDialog* d);
  void (*holdScreenSaver)(int hold);
  // 1 or 0 when the back-end answers the sleep inhibitor itself (headless), -1 to ask the
  // system bus.
  int (*inhibitSuspend)();
};

const PlatBackendOps* PlatSdl_Ops();
const PlatBackendOps* PlatHeadless_Ops();

// The window modes as the back-ends see them: any non-zero request other than exclusive
// is the desktop kind.
inline int Plat_NormaliseWindowMode(int fullScreen) {
  if (fullScreen == PLAT_FULLSCREEN_EXCLUSIVE) return PLAT_FULLSCREEN_EXCLUSIVE;
  return fullScreen ? PLAT_FULLSCREEN_DESKTOP : PLAT_WINDOWED;
}

// Fills vendor, device and driver of the first graphics card of /sys/class/drm.
void PlatSys_ReadGpuIds(PlatRendererInfo* out);
// The back-end's answer to the sleep inhibitor: 1 or 0 when it answers itself (headless),
// -1 to ask the system bus.
int PlatPower_BackendInhibit();
// The GTK dialog (setup_dialog_gtk.cpp).
int PlatGtk_RunSetupDialog(PlatSetupDialog* d);
u32 PlatGtk_Version();

// The single-instance listener, polled by the front whenever the queue runs dry.
void PlatInstance_Poll();
