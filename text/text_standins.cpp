// Least bodies for the stand-ins listed in text_standins.h: no reveal timer, no choice menu.
#include "text/text_standins.h"

void Msg_StopCharWaitTimer() {}

int Choice_EnabledCount() { return 0; }
int Choice_HistoryCount() { return 0; }
const char* Choice_HistoryEntry(int, u32* enabled) {
  if (enabled) *enabled = 0;
  return "";
}
