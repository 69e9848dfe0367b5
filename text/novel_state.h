// The novel-mode block as game saves store it: eight 32-bit words (a file format). The
// words live in their own globals while the game runs; these gather them into the record
// and put a record read from a save back. Main thread only.
#pragma once
#include <cstddef>

#include "types.h"

struct NovelState {
  u32 modeByte;  // mode operand of the last novel-mode command
  u32 mode;      // novel mode on
  u32 pageWait;  // a page change waits for the window animation
  i32 pageLeft;  // x at which the current line starts
  u32 pageLines;
  u32 pageEntries;
  u32 linesCounted;  // the current message's lines are in the page count
  u32 messageCount;  // messages since the last new page
};
static_assert(sizeof(NovelState) == 32);
static_assert(offsetof(NovelState, pageLeft) == 12);
static_assert(offsetof(NovelState, messageCount) == 28);

NovelState Novel_GatherState();
// The mode byte and the page's left edge follow from novel mode itself (its drawing gives
// them) and are not taken from the record.
void Novel_ApplyState(const NovelState& s);
