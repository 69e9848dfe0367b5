/*
 * Checks the table of script commands, the measuring of one command inside a body, and the packing
 * of a script file. A size is the full length including the opcode byte, and 0 means that no whole
 * command fits at that offset. The tests use plain byte vectors and need no engine state.
 */
#include <gtest/gtest.h>

#include "script/kes_format.h"
#include "script/opcode_table.h"
#include "script/opcodes.h"

TEST(OpcodeTable, HoldsAllOpcodesWithKnownSizes) {
  EXPECT_EQ(Kes_AllOpcodes().size(), 128u);
  EXPECT_EQ(Kes_FindOpcode(0x00), nullptr);
  EXPECT_EQ(Kes_FindOpcode(0x2A), nullptr);
  struct Case { u8 op; u32 size; } cases[] = {
      {OP_IF, 11}, {OP_VAR, 8}, {OP_JUMP, 5}, {OP_RETURN_SCRIPT, 1}, {OP_END_SCRIPT, 1},
      {OP_LAYER_MOTION, 21}, {OP_LAYER_ZOOM_ANIM, 23}, {OP_INSET_SCROLL, 18}, {OP_FOG_START, 17},
      {OP_GET_GROUPS_RUNNING, 4}, {OP_NOP, 3},
      // string commands: fixed part plus the empty string's NUL
      {OP_GOTO_SCRIPT, 2}, {OP_MESSAGE, 6}, {OP_MESSAGE_NAMED, 8}, {OP_SE_PLAY, 13}, {OP_LAYER_LOAD, 13},
  };
  for (const Case& c : cases) {
    ASSERT_NE(Kes_FindOpcode(c.op), nullptr) << std::hex << (int)c.op;
    EXPECT_EQ(Kes_FindOpcode(c.op)->fixedSize, c.size) << std::hex << (int)c.op;
  }
  EXPECT_EQ(Kes_FindMnemonic("message_named")->opcode, OP_MESSAGE_NAMED);
}

TEST(OpcodeTable, CommandSizeStopsAtTheEndOfTheBody) {
  // The first command is opcode, two letters and NUL, 4 bytes; the VAR fills the other 8, from
  // offset 4 to the end at 12.
  std::vector<u8> b = {OP_GOTO_SCRIPT, 'a', 'b', 0, OP_VAR, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(Kes_CommandSize(b.data(), (u32)b.size(), 0), 4u);
  EXPECT_EQ(Kes_CommandSize(b.data(), (u32)b.size(), 4), 8u);
  EXPECT_EQ(Kes_CommandSize(b.data(), 11, 4), 0u);   // one byte short
  EXPECT_EQ(Kes_CommandSize(b.data(), 3, 0), 0u);    // string without its NUL
  EXPECT_EQ(Kes_CommandSize(b.data(), (u32)b.size(), (u32)b.size()), 0u);
}

TEST(OpcodeTable, ChoiceEntriesByAction) {
  // count 3: a variable action, a jump, a script switch
  std::vector<u8> b = {OP_CHOICE, 3, 0,
                       1, 0, 'A', 0, 0, 5, 0, 3, 1, 10, 0, 0, 1, 0, 0,
                       2, 0, 'B', 0, 0, 5, 0, 6, 0x10, 0, 0, 0, 0,
                       3, 0, 'C', 0, 0, 5, 0, 7, 's', 0};
  // A header of 3 bytes and entries of 15, 13 and 10 bytes make 41; the length of an entry depends
  // on its action.
  EXPECT_EQ(Kes_CommandSize(b.data(), (u32)b.size(), 0), (u32)b.size());
  EXPECT_EQ(Kes_CommandSize(b.data(), (u32)b.size() - 1, 0), 0u);
  b[1] = 0;  // no entries
  EXPECT_EQ(Kes_CommandSize(b.data(), (u32)b.size(), 0), 3u);
}

TEST(KesFormat, RotatesBodyAndKeepsTrailer) {
  std::vector<u8> body = {0x01, 0x80, 0xC3, 0x00};
  std::vector<u8> file = Kes_BuildFile(body, 7, 9);
  ASSERT_EQ(file.size(), 12u);
  // Each body byte is rotated left by two bits, so 0xC3 (11000011) becomes 0x0F. The two trailer
  // numbers add the other 8 bytes.
  EXPECT_EQ(file[0], 0x04);
  EXPECT_EQ(file[1], 0x02);
  EXPECT_EQ(file[2], 0x0F);
  std::vector<u8> back;
  u32 a = 0, c = 0;
  ASSERT_TRUE(Kes_ParseFile(file, &back, &a, &c));
  EXPECT_EQ(back, body);
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(c, 9u);
  EXPECT_FALSE(Kes_ParseFile({1, 2, 3}, &back, &a, &c));
}
