// Internal to platform/: small pieces of event translation that both back-ends share and
// that tests can reach without a display.
#pragma once
#include <string>

#include "platform/plat.h"

// Puts Shift-JIS text into a message, cut to fit on a character boundary.
void PlatMsg_SetText(PlatMsg* m, const std::string& sjis);

// How many Shift-JIS bytes the first `codePoints` characters of a UTF-8 text become
// (input methods count their cursor in characters, the engine in bytes). Out-of-range
// counts are clamped to the text.
int Plat_SjisLengthOfUtf8Prefix(const std::string& utf8, int codePoints);

// Turns the focus and minimise notifications of a window system, which may repeat or come
// in either order, into one activation per change, as the engine expects them.
struct PlatFocusTracker {
  int focused = 0;
  // 1 and the PMSG_ACTIVATE wParam when the window became active.
  int Gained(bool minimised, bool byClick, u32* wParam);
  // 1 and the wParam when the window became inactive.
  int Lost(bool minimised, u32* wParam);
};
