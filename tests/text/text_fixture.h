// Shared set-up for the text pipeline tests: a clean message record, and messages written
// in UTF-8 and converted to Shift-JIS the way the game's scripts hold them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/system_save.h"
#include "platform/plat.h"
#include "test_support.h"
#include "text/markup.h"
#include "text/message_history.h"
#include "text/message_state.h"

inline std::string Sj(const std::string& utf8) { return Plat_Utf8ToSjis(utf8); }
inline std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Text_ClearMessageState();
    std::memset(g_UnlockFlags, 0, sizeof g_UnlockFlags);
    std::memset(&g_MessageHistory, 0, sizeof g_MessageHistory);
    g_NovelMode = 0;
  }
  void TearDown() override { g_NovelMode = 0; }

  // The fields a message command resets before the pipeline runs, and the text copied in.
  static void NewMessage(const std::string& sjis) {
    MessageState& ms = g_MessageState;
    std::memset(ms.waits, 0, sizeof ms.waits);
    std::memset(ms.effects, 0, sizeof ms.effects);
    std::memset(ms.sizes, 0, sizeof ms.sizes);
    std::memset(ms.keywords, 0, sizeof ms.keywords);
    ms.motionStartPos = -1;
    ms.keywordCodeCount = 0;
    ms.alignment[0] = ms.alignment[1] = ms.alignment[2] = 0;
    ms.charSize = 100;
    ms.noVisibleChar = 1;
    std::memset(ms.text, 0, sizeof ms.text);
    std::memcpy(ms.text, sjis.data(), std::min(sjis.size(), (size_t)MSG_TEXT_MAX));
  }
  // Ruby and layout of a UTF-8 message; returns the laid-out text.
  static std::string Lay(const std::string& utf8, int colour = 15) {
    NewMessage(Sj(utf8));
    Text_ParseRuby(g_MsgText, 0);
    Text_Layout(colour, g_MsgText, 0, 0);
    return g_MsgText;
  }
};
