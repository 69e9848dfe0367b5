#include "text/novel_state.h"

#include "text/message_state.h"
#include "text/text_standins.h"

NovelState Novel_GatherState() {
  NovelState s{};
  s.modeByte = Novel_ModeByte();
  s.mode = g_NovelMode;
  s.pageWait = g_NovelPageWait;
  s.pageLeft = Novel_PageLeft();
  s.pageLines = g_NovelPageLines;
  s.pageEntries = g_NovelPageEntries;
  s.linesCounted = g_NovelLinesCounted;
  s.messageCount = g_NovelMessageCount;
  return s;
}

void Novel_ApplyState(const NovelState& s) {
  g_NovelMode = s.mode != 0;
  g_NovelPageWait = s.pageWait;
  g_NovelPageLines = s.pageLines;
  g_NovelPageEntries = s.pageEntries;
  g_NovelLinesCounted = s.linesCounted;
  g_NovelMessageCount = s.messageCount;
}
