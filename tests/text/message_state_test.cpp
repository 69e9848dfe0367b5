/*
 * Checks the message state record at byte level and after repair. The first test writes through
 * the g_Msg names and reads the same values back at fixed offsets, so moving a field breaks it.
 * The second fills a record with garbage and expects Text_RepairMessageState to bring it into
 * range while keeping valid values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "text/message_state.h"

namespace {

TEST(MessageState, OldNamesAreTheRecordsFields) {
  Text_ClearMessageState();
  g_SkipMode = 1;
  g_ReadSkip = 2;
  g_MsgWaitClick = 3;
  g_MsgVoiceWaitActive = 4;
  g_MsgCharSize = 150;
  std::strcpy(g_MsgText, "abc");
  const u8* raw = reinterpret_cast<const u8*>(&g_MessageState);
  u32 v;
  std::memcpy(&v, raw + 0x08, 4);
  EXPECT_EQ(v, 1u);
  std::memcpy(&v, raw + 0x0C, 4);
  EXPECT_EQ(v, 2u);
  std::memcpy(&v, raw + 0x1C, 4);
  EXPECT_EQ(v, 3u);
  // Two names share one field: the 4 was written through g_MsgVoiceWaitActive.
  EXPECT_EQ(g_MsgVoiceWait, 4u);
  std::memcpy(&v, raw + 0x5C, 4);
  EXPECT_EQ(v, 150u);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 0x3818), "abc");
  Text_ClearMessageState();
  EXPECT_EQ(g_SkipMode + g_ReadSkip + g_MsgWaitClick, 0u);
}

TEST(MessageState, RepairMakesASavedRecordSafe) {
  static MessageState s;
  // No byte is zero, so the strings lack a terminator, and counts, sizes and colours (127) are far
  // out of range. The values set next are valid and must survive.
  std::memset(&s, 0x7F, sizeof s);
  s.colours[3] = 9;
  s.keywords[5] = 256;
  s.keywords[6] = KEYWORD_NONE;
  s.ruby.entries[0].position = 2;
  s.ruby.entries[0].baseBytes = 0;
  Text_RepairMessageState(&s);
  const u32 len = (u32)std::strlen(s.text);
  EXPECT_EQ(len, (u32)MSG_TEXT_MAX);
  EXPECT_EQ(std::strlen(s.speakerName), (size_t)MSG_TEXT_MAX);
  EXPECT_EQ(s.colours[0], 15);
  EXPECT_EQ(s.colours[3], 9);
  EXPECT_EQ(s.keywords[0], KEYWORD_NONE);
  EXPECT_EQ(s.keywords[5], 256);
  EXPECT_EQ(s.nameColour, 15);
  EXPECT_EQ(s.charSize, MSG_SIZE_MAX);
  EXPECT_EQ(s.ruby.count, (u32)RUBY_MAX);
  EXPECT_EQ(s.ruby.entries[0].position, 2u);
  EXPECT_LE(s.ruby.entries[1].position + s.ruby.entries[1].baseBytes, len);
  EXPECT_EQ(s.ruby.entries[1].readingChars, (u32)RUBY_READING_MAX);
  EXPECT_LE(std::strlen(s.ruby.entries[1].reading), (size_t)RUBY_READING_MAX);
  EXPECT_LE(s.shownBytes, len);
  EXPECT_EQ(s.alignment[0], 0u);
  // The first repair clamped the huge size to the maximum; a negative one must go to the minimum.
  s.charSize = -4;
  Text_RepairMessageState(&s);
  EXPECT_EQ(s.charSize, MSG_SIZE_MIN);
}

}  // namespace
