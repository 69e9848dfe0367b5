// The message record as a game save holds it: arbitrary bytes read back into the record,
// repaired, then used the way a loaded game uses it (measured again, its lines read,
// broken again). After the repair nothing may read or write outside the record.
//
// Input: the record's bytes (short inputs are padded with zeros, longer ones cut).
#include <cstring>

#include "fuzz_support.h"
#include "text/kinsoku.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/metrics.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  Text_ClearMessageState();
  std::memcpy(&g_MessageState, data, std::min(size, sizeof g_MessageState));
  Text_RepairMessageState(&g_MessageState);
  const MessageState& ms = g_MessageState;
  const u32 len = (u32)std::strlen(ms.text);
  FUZZ_CHECK(len <= (u32)MSG_TEXT_MAX && ms.shownBytes <= len);
  FUZZ_CHECK(ms.ruby.count <= (u32)RUBY_MAX);
  for (u32 r = 0; r < ms.ruby.count; ++r) {
    const RubyEntry& e = ms.ruby.entries[r];
    FUZZ_CHECK(e.position <= len && e.baseBytes <= len - e.position);
    FUZZ_CHECK(strnlen(e.reading, RUBY_READING_SIZE) <= (size_t)RUBY_READING_MAX);
  }

  Text_MeasureMessage();
  for (int line = 0; line < 9; ++line) {
    int w = 0, h = 0;
    Text_MeasureLine(g_MsgText, line, &w, &h, g_MessageState.sizes);
    Text_LineWidth(line, 1 << 20);
  }
  Text_WrapLines(g_MsgText);
  FUZZ_CHECK(std::strlen(g_MsgText) <= (size_t)MSG_TEXT_MAX);
  Text_InsertBreak((int)ms.shownBytes, 0, 0);
  return 0;
}
