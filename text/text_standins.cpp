// Least bodies for the stand-ins listed in text_standins.h: nothing unlocked yet, no
// voice muted or playing, no sound device, no fonts, no choice menu.
#include "text/text_standins.h"

#include <cstring>

void Msg_StopCharWaitTimer() {}

int Font_Create(FontHandle* font, int, int, int, const char*) {
  if (font) *font = 0;
  return 0;
}
int Font_ReadTextMetrics(FontHandle, int, TextMetrics* out) {
  if (out) std::memset(out, 0, sizeof *out);
  return 0;
}
void Font_Delete(FontHandle) {}
int Glyph_GetTextMetrics(int, int, const char*, TextMetrics*) { return 0; }

int Choice_EnabledCount() { return 0; }
int Choice_HistoryCount() { return 0; }
const char* Choice_HistoryEntry(int, u32* enabled) {
  if (enabled) *enabled = 0;
  return "";
}
