// Internal to platform/: what each back-end supplies. The front (platform.cpp) owns the
// message queue and picks the back-end at Plat_Init.
#pragma once
#include "platform/plat.h"

struct PlatBackendOps {
  int (*init)();
  void (*shutdown)();
  u32 (*timeMs)();
  void (*sleep)(u32 ms);
  // Moves pending native events into the queue through Plat_PostMessage.
  void (*pumpEvents)();
  int (*createWindow)(const char* titleUtf8, int x, int y, int w, int h, int fullScreen, int display);
  void (*destroyWindow)();
  int (*windowExists)();
  int (*windowMinimised)();
  void (*getClientSize)(int* w, int* h);
  void (*getWindowPos)(int* x, int* y);
  void (*getCursorPos)(int* x, int* y);
  void (*setCursorPos)(int x, int y);
  void (*showCursor)(int show);
  int (*present)(const void* pixels, int width, int height, int pitch, const PlatRect& dest,
                 int linearFilter);
  void (*setVsync)(int on);
  int (*messageBox)(const std::string& textUtf8, const std::string& captionUtf8, u32 flags);
  int (*setClipboard)(const std::string& textUtf8);
  // Fills the monitor list, names in UTF-8; returns the count.
  int (*getDisplays)(std::vector<PlatDisplayInfo>* out);
};

const PlatBackendOps* PlatSdl_Ops();
const PlatBackendOps* PlatHeadless_Ops();
