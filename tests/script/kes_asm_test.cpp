/*
 * Checks the script assembler by feeding it source text and comparing the resulting bytes, or the
 * error message, with values written out by hand. Successful cases mostly pass through one helper
 * that returns the assembled body, while failing cases call the assembler directly and read its
 * error text. Simple commands are tested as table rows; label offsets, choice blocks and trailer
 * values have tests of their own because their results depend on several lines together. No state
 * is shared between tests, so each can run alone and in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/kes_assembler.h"
#include "script/opcodes.h"

namespace {

// A failed assembly is recorded but does not stop the caller, since EXPECT_TRUE is non-fatal. The
// body is returned as it stands, so a broken row may also report a byte mismatch after the
// assembler's own message.
std::vector<u8> Asm(const std::string& src) {
  std::vector<u8> body;
  std::string error;
  EXPECT_TRUE(Kes_Assemble(src, &body, &error)) << src << "\n" << error;
  return body;
}

// Multi-byte values are expected low byte first and negatives in two's complement: 500 is 0x01F4
// and becomes F4 01, while -32768 becomes 00 80. Pad bytes that the source leaves out are expected
// as zeros, such as the last byte of the VAR row.
TEST(KesAssembler, LinesGiveTheirBytes) {
  struct Case {
    // Two layers of escaping apply here. A doubled backslash before n reaches the assembler as an
    // escape inside a script string, while a single one is a real line end in the source.
    const char* src;
    std::vector<u8> bytes;
  } cases[] = {
      // u8 operation, i16 variable, u8 fromVar, u16 at its maximum, pad
      {"VAR 1, 10, 0, 65535", {OP_VAR, 1, 10, 0, 0, 0xFF, 0xFF, 0}},
      // negative i16, hex u16, spaces instead of commas, mnemonic in lower case
      {"var_fill -1 3 0x1234", {OP_VAR_FILL, 0xFF, 0xFF, 3, 0, 0x34, 0x12, 0}},
      {"SE_STOP -128", {OP_SE_STOP, 0x80, 0}},
      {"SE_VOLUME 127, -1, 0xffff", {OP_SE_VOLUME, 0x7F, 0xFF, 0xFF, 0xFF, 0}},
      {"LAYER_MOTION 255, 0, 65535, 4294967295, -32768, 0x10, 1",
       {OP_LAYER_MOTION, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x10, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"BGM_PLAY 1, 500, 10, -1, 0, \"bgm01\"",
       {OP_BGM_PLAY, 1, 0xF4, 0x01, 10, 0xFF, 0xFF, 0, 0, 0, 0, 'b', 'g', 'm', '0', '1', 0}},
      {"GOTO_SCRIPT \"\"", {OP_GOTO_SCRIPT, 0}},
      // Japanese text in CP932 (表 ends in the byte 0x5C), \n as the engine's two-byte break
      {"MESSAGE 1, 0, 15, \"表示\\nです\"",
       {OP_MESSAGE, 1, 0, 0, 15, 0x95, 0x5C, 0x8E, 0xA6, 0x5C, 0x6E, 0x82, 0xC5, 0x82, 0xB7, 0}},
      // the other escapes and a half-width katakana
      {"MESSAGE 2, -1, 3, \"a\\\"b\\\\c\\x81\\x40ｱ\"",
       {OP_MESSAGE, 2, 0, 0xFF, 3, 'a', '"', 'b', '\\', 'c', 0x81, 0x40, 0xB1, 0}},
      // comment characters inside a string are text; after it they start a comment
      {"MESSAGE_APPEND 7 \"a#b;c\" ; appended", {OP_MESSAGE_APPEND, 7, 0, 'a', '#', 'b', ';', 'c', 0}},
      {"MESSAGE_NAMED 3, 0, 2, 15, \"名\", \"%K\"",
       {OP_MESSAGE_NAMED, 3, 0, 0, 2, 15, 0x96, 0xBC, 0, '%', 'K', 0}},
      // explicit pad bytes fill the pads in order
      {"NOP pad=0 pad=7", {OP_NOP, 0, 7}},
      {"IF 0x13, 10, 20, 0, pad=9", {OP_IF, 0x13, 10, 0, 20, 0, 0, 0, 0, 0, 9}},
      {".byte 1 0xFF 0", {1, 0xFF, 0}},
      {"x: y: END_SCRIPT # labels before a command", {OP_END_SCRIPT}},
      {"# only a comment\n   \n\n", {}},
      {"\xEF\xBB\xBFNOP\r\nNOP\r\n", {OP_NOP, 0, 0, OP_NOP, 0, 0}},
  };
  // Vector equality also compares length, so a lost or surplus pad or string terminator fails the
  // row even when the other bytes agree.
  for (const Case& c : cases) EXPECT_EQ(Asm(c.src), c.bytes) << c.src;
}

// A transition type may be a number or a name in either case, and both end up in the same single
// byte. For example pattern_dissolve gives 8, and the 1000 and 300 after it become E8 03 and 2C
// 01.
TEST(KesAssembler, TransitionForms) {
  struct Case {
    const char* src;
    std::vector<u8> bytes;
  } cases[] = {
      {"TRANSITION 25, 500, 0", {OP_TRANSITION, 25, 0xF4, 0x01, 0, 0, 0}},
      // a hold, and the types by name
      {"TRANSITION pattern_dissolve, 1000, 300", {OP_TRANSITION, 8, 0xE8, 0x03, 0x2C, 0x01, 0}},
      {"transition ROTATION_BLUR 400 0", {OP_TRANSITION, 32, 0x90, 0x01, 0, 0, 0}},
      {"TRANSITION builtin_rule_fade_add, 300, 0", {OP_TRANSITION, 127, 0x2C, 0x01, 0, 0, 0}},
      {"TRANSITION cut, 0, 0", {OP_TRANSITION, 0, 0, 0, 0, 0, 0}},
      {"TRANSITION -1, 0, 0", {OP_TRANSITION, 0xFF, 0, 0, 0, 0, 0}},
      {"TRANS_MASK_LOAD \"wipe01\"", {OP_TRANS_MASK_LOAD, 'w', 'i', 'p', 'e', '0', '1', 0}},
      {"TRANS_MASK_FREE", {OP_TRANS_MASK_FREE, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Asm(c.src), c.bytes) << c.src;
  std::vector<u8> body;
  std::string error;
  EXPECT_FALSE(Kes_Assemble("TRANSITION sideways, 500, 0", &body, &error));
  // The whole message is compared, so rewording it in the assembler breaks this test.
  EXPECT_EQ(error, "line 1: unknown transition type 'sideways'");
  // An i8 ends at 127, which builtin_rule_fade_add reaches exactly, so 142 must be refused rather
  // than wrapped to a negative type.
  EXPECT_FALSE(Kes_Assemble("TRANSITION 142, 500, 0", &body, &error)) << "the type is an i8";
}

TEST(KesAssembler, LabelsForJumpsAndSkips) {
  // Both directions are needed: @after and @end are used before their labels are defined, so their
  // values are known only once later lines have been sized. An IF takes 11 bytes and a JUMP 5,
  // which gives the positions noted in the source.
  std::vector<u8> b = Asm(
      "top:\n"
      "    IF 3, 10, 1, @after   ; 0..10, skips the JUMP\n"
      "    JUMP @top             ; 11..15\n"
      "after: JUMP @after        ; 16..20\n"
      "    IF 5, 1, 2, @next     ; 21..31\n"
      "next:\n"
      "    JUMP @end             ; 32..36\n"
      "end:\n");
  // The same label is encoded in two ways. JUMP stores the position counted from the start of the
  // body, while IF stores the distance from its own end, so @after is 16 in one and 5 in the
  // other. A label after the last command is valid and equals the body size, 32 + 5 = 37.
  std::vector<u8> expect = {OP_IF,   3,  10, 0, 1, 0, 5, 0, 0, 0, 0,  // skip = 16 - 11
                            OP_JUMP, 0,  0,  0, 0,                    // backward
                            OP_JUMP, 16, 0,  0, 0,                    // to itself
                            OP_IF,   5,  1,  0, 2, 0, 0, 0, 0, 0, 0,  // skip 0: its own end
                            OP_JUMP, 37, 0,  0, 0};                   // the end of the body
  EXPECT_EQ(b, expect);
}

TEST(KesAssembler, ChoiceWithAllThreeActions) {
  // The fifth value of an ENTRY selects the action and thereby which operands must follow: four
  // numbers for 3, an offset for 6, a string for 7, nothing for 0.
  std::vector<u8> b = Asm(
      "CHOICE 4\n"
      "  ENTRY 1, \"A\", 0, 5, 3, 1, 10, 0, 1\n"
      "  ; comments and blank lines may stand between entries\n"
      "\n"
      "  ENTRY 2, \"B\", 0, 5, 6, @there\n"
      "  ENTRY 3, \"C\", 1, -2, 7, \"s\"\n"
      "  entry 4, \"D\", 0, 1, 0\n"
      "CHOICE 0\n"
      "there: JUMP 0x10\n");
  // The offset 52 counts from the start of the body, not from the CHOICE: 3 header bytes, entries
  // of 15, 13, 10 and 8 bytes, then 3 for the empty CHOICE. Actions 3 and 6 end in a pad byte, the
  // string action does not. Changing the length of any entry moves this target.
  std::vector<u8> expect = {OP_CHOICE, 4, 0,
                            1, 0, 'A', 0, 0, 5, 0, 3, 1, 10, 0, 0, 1, 0, 0,
                            2, 0, 'B', 0, 0, 5, 0, 6, 52, 0, 0, 0, 0,  // @there
                            3, 0, 'C', 0, 1, 0xFE, 0xFF, 7, 's', 0,
                            4, 0, 'D', 0, 0, 1, 0, 0,  // an action with no fields
                            OP_CHOICE, 0, 0,
                            OP_JUMP, 0x10, 0, 0, 0};
  EXPECT_EQ(b, expect);
}

// Range rows sit just past a limit, such as 128 and -129 for i8. A CHOICE that runs out of input
// is reported at its own line, but one interrupted by another command is reported at that
// command's line.
TEST(KesAssembler, ErrorsNameTheLine) {
  struct Case {
    const char* src;
    const char* error;  // expected prefix "line N: " and a part of the message
  } cases[] = {
      {"FOO 1", "line 1: unknown mnemonic 'FOO'"},
      {".foo", "line 1: unknown directive"},
      {"NOP\nVAR 1, 2, 3, 65536", "line 2: operand operand: 65536 is outside u16"},
      {"SE_STOP 128", "outside i8"},
      {"SE_STOP -129", "outside i8"},
      {"TIMER_START -1", "outside u8"},
      {"TIMER_START 256", "outside u8"},
      {"TIMER_DONE 32768", "outside i16"},
      {"JUMP 4294967296", "outside u32"},
      {"JUMP -1", "outside u32"},
      {".byte 1 256", "outside u8"},
      {"TIMER_START 12abc", "expected a number"},
      {"VAR 1, 2", "line 1: missing operand fromVar"},
      {"GOTO_SCRIPT", "missing operand scriptName"},
      {"NOP 1", "too many operands"},
      {"JUMP 5 pad=1", "does not stand where a pad byte is"},
      {"NOP pad=256", "bad pad value"},
      {"NOP\nNOP\nJUMP @nowhere", "line 3: undefined label 'nowhere'"},
      {"b: IF 3, 1, 1, @b", "a skip only goes forward"},
      {"a:\na: NOP", "line 2: label 'a' defined twice"},
      {"GOTO_SCRIPT \"abc", "unterminated string"},
      {"GOTO_SCRIPT \"abc\\", "unterminated string"},
      {"GOTO_SCRIPT abc", "expected a string"},
      {"GOTO_SCRIPT \"a\xF0\x9F\x98\x80\"", "character '\xF0\x9F\x98\x80' has no Shift-JIS"},
      {"GOTO_SCRIPT \"\xFF\"", "not valid UTF-8"},
      {"GOTO_SCRIPT \"a\\x00\"", "NUL"},
      {"GOTO_SCRIPT \"\\x4\"", "two hex digits"},
      {"GOTO_SCRIPT \"\\q\"", "unknown escape"},
      {"ENTRY 1, \"a\", 0, 0, 0", "ENTRY outside a CHOICE"},
      {"NOP\nCHOICE 2\n  ENTRY 1, \"a\", 0, 0, 0", "line 2: CHOICE expects 2 ENTRY lines, got 1"},
      {"CHOICE 1\nNOP", "line 2: CHOICE on line 1 still expects 1"},
      {"CHOICE 1\nl: ENTRY 1, \"a\", 0, 0, 0", "line 2: a label cannot stand among"},
      {"CHOICE 1\n  ENTRY 1, \"a\", 0, 0, 6", "line 2: missing operand offset"},
      {"CHOICE 1\n  ENTRY 1, \"a\", 0, 0, 7, \"s\", 1", "line 2: too many operands"},
      {".trailer 1", "missing operand B"},
      {".trailer 1 2\n.trailer 1 2", "line 2: .trailer given twice"},
  };
  for (const Case& c : cases) {
    // Fresh variables for every row keep a message left by an earlier row from satisfying the
    // search below.
    std::vector<u8> body;
    std::string error;
    EXPECT_FALSE(Kes_Assemble(c.src, &body, &error)) << c.src;
    // Only a part has to match, so rows without a line number in their expected text do not pin
    // which line is named.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.src << "\n  got: " << error;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

TEST(KesAssembler, TrailerDirective) {
  std::vector<u8> body;
  std::string error;
  // Starting at 9 proves that the assembler writes zeros when the source has no .trailer, instead
  // of leaving the outputs untouched.
  u32 a = 9, b = 9;
  ASSERT_TRUE(Kes_Assemble("NOP\n", &body, &error, &a, &b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  ASSERT_TRUE(Kes_Assemble(".trailer 0x12345678 7\nNOP\n", &body, &error, &a, &b)) << error;
  EXPECT_EQ(a, 0x12345678u);
  EXPECT_EQ(b, 7u);
  // The body still holds the NOP from the first call, so a single NOP here shows that the
  // assembler replaces old contents. It also shows that the trailer values stay out of the body.
  EXPECT_EQ(body, (std::vector<u8>{OP_NOP, 0, 0}));
}

}  // namespace
