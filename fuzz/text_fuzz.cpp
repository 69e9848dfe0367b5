// Message text on arbitrary bytes: ruby, control codes and layout into a fresh message
// record, a second part appended to it, line breaking, measuring; and beside them the
// glossary's markup pass, the punctuation filter and the line fitter, each on an exact
// heap block so that a read or write past the text is caught.
//
// Input: a flags byte (bit 0 novel page, bits 1..5 the starting colour, 16..31 being
// out of range), a size byte (0 for 100 %, else twice it), then the message; a zero byte
// in it separates the part appended afterwards.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "script/system_save.h"
#include "text/kinsoku.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/sjis.h"

namespace {

void CheckRecord() {
  const MessageState& ms = g_MessageState;
  const size_t len = strnlen(ms.text, MSG_TEXT_SIZE);
  FUZZ_CHECK(len <= (size_t)MSG_TEXT_MAX);
  FUZZ_CHECK(ms.ruby.count <= (u32)RUBY_MAX);
  for (u32 r = 0; r < ms.ruby.count; ++r) {
    FUZZ_CHECK(strnlen(ms.ruby.entries[r].reading, RUBY_READING_SIZE) <= (size_t)RUBY_READING_MAX);
    FUZZ_CHECK(ms.ruby.entries[r].readingChars <= (u32)RUBY_READING_MAX);
  }
  for (size_t i = 0; i < len; ++i) {
    FUZZ_CHECK(ms.colours[i] < TEXT_COLOUR_COUNT);
    FUZZ_CHECK(ms.keywords[i] == KEYWORD_NONE || ms.keywords[i] <= KEYWORD_ID_MAX);
  }
  FUZZ_CHECK(ms.charSize >= MSG_SIZE_MIN && ms.charSize <= MSG_SIZE_MAX);
}

void NewMessage(const std::string& text, i32 size) {
  Text_ClearMessageState();
  MessageState& ms = g_MessageState;
  ms.motionStartPos = -1;
  ms.charSize = size;
  ms.noVisibleChar = 1;
  std::memcpy(ms.text, text.data(), std::min(text.size(), (size_t)MSG_TEXT_MAX));
}

void Pipeline(const std::string& message, const std::string& appended, int colour, i32 size) {
  NewMessage(message, size);
  Text_ParseRuby(g_MsgText, 0);
  Text_Layout(colour, g_MsgText, 0, 0);
  CheckRecord();
  if (!appended.empty()) {
    const int old = (int)std::strlen(g_MsgText);
    const size_t room = (size_t)MSG_TEXT_MAX - (size_t)old;
    std::memcpy(g_MsgText + old, appended.data(), std::min(room, appended.size()));
    g_MsgText[old + std::min(room, appended.size())] = 0;
    Text_ParseRuby(g_MsgText, 1);
    Text_Layout(colour, g_MsgText, 1, old);
    CheckRecord();
  }
  Text_WrapLines(g_MsgText);
  CheckRecord();
  Text_MeasureMessage();
  for (int line = 0; line < 9; ++line) {
    int w = 0, h = 0;
    Text_MeasureLine(g_MsgText, line, &w, &h, g_MessageState.sizes);
    Text_LineWidth(line, 1 << 20);
  }
}

void SidePasses(const std::string& message) {
  // The glossary pass writes into its own arrays of 1,024 cells; the text never grows.
  std::vector<char> text(message.begin(), message.end());
  text.push_back(0);
  std::vector<u8> colours(MSG_TEXT_SIZE);
  std::vector<u16> keywords(MSG_TEXT_SIZE);
  Text_ParseMarkup(text.data(), colours.data(), keywords.data());
  FUZZ_CHECK(std::strlen(text.data()) <= std::min(message.size(), (size_t)MSG_TEXT_MAX));

  // The filter in a block that the text fills without a terminator, then in one with it.
  for (size_t extra : {0, 1}) {
    const size_t capacity = message.size() + extra;
    if (capacity == 0) continue;
    std::vector<char> buf(message.begin(), message.end());
    buf.resize(capacity, 0);
    Text_NarrowPunctuation(buf.data(), capacity);
    FUZZ_CHECK(strnlen(buf.data(), capacity) < capacity);
  }

  for (int mode = 0; mode < 2; ++mode)
    for (size_t extra : {1, 2, 3}) {
      std::vector<char> line(message.begin(), message.end());
      line.resize(message.size() + extra, 0);
      int moved = -1;
      if (Text_FitWidth(line.data(), (int)line.size(), &moved, mode)) {
        FUZZ_CHECK(moved >= 0);
        FUZZ_CHECK(std::strlen(line.data()) < line.size());
      }
    }

  for (size_t i = 0; i < message.size(); ++i) {
    Text_IsKinsoku(text.data() + std::min(i, std::strlen(text.data())));
    Text_ControlCodeLength(message.c_str() + i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 4096) return 0;
  FuzzBytes in{data, size};
  const u32 flags = in.Take(1);
  const u32 sizeByte = in.Take(1);
  const std::string rest((const char*)in.Rest(), in.RestSize());
  const size_t nul = rest.find('\0');
  const std::string message = rest.substr(0, nul);
  const std::string appended = nul == std::string::npos ? std::string() : rest.substr(nul + 1);

  g_NovelMode = flags & 1;
  const int colour = (int)((flags >> 1) & 0x1F);
  Pipeline(message, appended.substr(0, appended.find('\0')), colour, sizeByte ? (i32)sizeByte * 2 : 100);
  SidePasses(message.substr(0, MSG_TEXT_MAX));
  g_NovelMode = 0;
  std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
  return 0;
}
