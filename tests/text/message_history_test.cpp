/*
 * Drives the message backlog through Backlog_Record, whose first argument selects what is stored:
 * 0 and 4 set the first and second voice, 1 a message, 2 a choice list, 3 an append. Text is not
 * an argument; it is taken from g_MessageState.text, so each test fills that first. The tests
 * check ring wrap-around, what a reused slot may still hold, line counting and the cut of long
 * texts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "text/message_history.h"
#include "platform/plat.h"
#include "test_support.h"
#include "text/message_history.h"
#include "text/message_state.h"

namespace {

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Backlog_Clear();
    std::memset(&g_MessageState, 0, sizeof g_MessageState);
  }
  void Commit(const char* text) {
    std::strcpy(g_MessageState.text, text);
    Backlog_Record(1, 0, 0, 0, nullptr);
  }
};

TEST_F(History, RingOverwritesTheOldestAfter256) {
  // head is the next slot to write: after 257 commits m256 sits in slot 0, and slot 1 still holds
  // m1, now the oldest.
  for (int i = 0; i < 257; ++i) Commit(("m" + std::to_string(i)).c_str());
  EXPECT_EQ(g_MessageHistory.count, 256);
  EXPECT_EQ(g_MessageHistory.head, 1);
  EXPECT_STREQ(g_MessageHistory.entries[0].text, "m256");
  EXPECT_STREQ(g_MessageHistory.entries[1].text, "m1");
}

TEST_F(History, TheWrappedHeadCarriesNoOldVoiceOrAppends) {
  Backlog_Record(0, 1, 40, 3, "v000");
  Backlog_Record(4, 0, 0, 0, "v001");
  Commit("m0");
  std::strcat(g_MessageState.text, "+");
  Backlog_Record(3, 0, 0, 0, nullptr);
  // m0 took slot 0, so 255 more commits fill slots 1 to 255 and bring head back to 0. That slot
  // must already be cleared here, before anything new is written to it.
  for (int i = 1; i < 256; ++i) Commit(("m" + std::to_string(i)).c_str());
  ASSERT_EQ(g_MessageHistory.head, 0);
  const MessageHistoryEntry& head = g_MessageHistory.entries[0];
  EXPECT_EQ(head.voicePresent, 0u);
  EXPECT_EQ(head.secondVoice.present, 0u);
  EXPECT_EQ(head.voiceName[0], 0);
  EXPECT_EQ(head.appendCount, 0);
  // A choice list recorded there has no voice of the message it overwrites.
  Backlog_Record(2, 0, 0, 0, nullptr);
  EXPECT_EQ(Backlog_LastHasVoice(), 0);
}

TEST_F(History, VoiceBelongsToTheNextMessage) {
  Backlog_Record(0, 1, 40, 3, "v001");
  Backlog_Record(4, 0, -20, 5, "v002");
  // Both voices are only pending until a message is committed, so the last entry has none yet.
  EXPECT_EQ(Backlog_LastHasVoice(), 0);
  Commit("hello");
  EXPECT_EQ(Backlog_LastHasVoice(), 1);
  ReplayEntryView view;
  ASSERT_EQ(Backlog_GetNewestEntry(&view), 1);
  EXPECT_STREQ(view.voice.name, "v001");
  EXPECT_EQ(view.voice.kind, 1u);
  EXPECT_EQ(view.voice.a, 40);
  EXPECT_STREQ(view.secondVoice.name, "v002");
}

TEST_F(History, AppendsAttachToTheMessageBeforeAChoiceAndStopAtTwo) {
  Commit("first");
  Backlog_Record(2, 1, 0, 0, nullptr);  // a choice list
  // The text grows to "first+", "first++" and "first+++"; each append must skip the choice in
  // entry 1 and reach entry 0.
  for (int i = 0; i < 3; ++i) {
    std::strcat(g_MessageState.text, "+");
    Backlog_Record(3, 0, 0, 0, nullptr);
  }
  const MessageHistoryEntry& msg = g_MessageHistory.entries[0];
  EXPECT_EQ(msg.appendCount, 2);
  EXPECT_STREQ(msg.text, "first++");  // the third append is not recorded
  EXPECT_EQ(g_MessageHistory.entries[1].isChoice, 1u);
  EXPECT_EQ(g_MessageHistory.entries[1].selectedChoice, 1);
}

TEST_F(History, CountLines) {
  std::string dbl = Plat_Utf8ToSjis("あ");
  struct Case {
    std::string text;
    int lines;
    std::vector<u32> widths;
  } cases[] = {
      {"", 0, {}},
      {"ab\\ncd", 2, {2, 2}},
      {std::string(70, 'a'), 1, {70}},
      {std::string(71, 'a'), 2, {70, 1}},
      {std::string(69, 'a') + dbl, 2, {69, 2}},  // the character straddling byte 70 moves on
      {"a\\nb\\nc\\nd", 3, {1, 1, 1}},
      {Plat_Utf8ToSjis("ソn"), 1, {3}},           // 83 5C 6E: a character, not a break
  };
  // widths are bytes per line without the two-byte break; there is room for three, so
  // "a\\nb\\nc\\nd" counts as 3.
  for (const Case& c : cases) {
    u32 widths[3] = {};
    EXPECT_EQ(Backlog_CountLines(c.text.c_str(), widths), c.lines) << c.text;
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_EQ(widths[i], c.widths[i]) << c.text << " line " << i;
  }
}

TEST_F(History, LongTextsAreCutToTheRecord) {
  std::string t;
  while (t.size() < 1000) t += Plat_Utf8ToSjis("あ");
  // Two-byte characters fill exactly 1000 bytes; 366 is even, so the cut splits no pair.
  std::memcpy(g_MessageState.text, t.c_str(), 1000);
  g_MessageState.text[1000] = 0;
  Backlog_Record(1, 0, 0, 0, nullptr);
  EXPECT_EQ(std::strlen(g_MessageHistory.entries[0].text), 366u);
}

}  // namespace
