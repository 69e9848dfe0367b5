#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "script/kes_assembler.h"
#include "script/kes_disassembler.h"
#include "script/kes_format.h"
#include "script/opcode_table.h"
#include "script/opcodes.h"

namespace {

std::string Dis(const std::vector<u8>& b) { return Kes_Disassemble(b.data(), (u32)b.size()); }

// Disassembles and assembles again; the bytes must come back unchanged.
void ExpectRoundTrip(const std::vector<u8>& b) {
  std::string text = Dis(b);
  std::vector<u8> back;
  std::string error;
  ASSERT_TRUE(Kes_Assemble(text, &back, &error)) << error << "\n" << text;
  EXPECT_EQ(back, b) << text;
}

void Put(std::vector<u8>* b, u32 v, int bytes) {
  for (int k = 0; k < bytes; ++k) b->push_back((u8)(v >> (8 * k)));
}
void PutStr(std::vector<u8>* b, const std::string& s) {
  b->insert(b->end(), s.begin(), s.end());
  b->push_back(0);
}

// Strings that need every part of the text form: Japanese (表 ends in 0x5C), the engine's
// line break, backslash, quote, control bytes, codes CP932 maps to another code, unassigned
// codes and a cut double-byte character.
const char* const kStrings[] = {
    "",
    "bg01",
    "\x95\x5C\x8E\xA6\\n\x82\xC5\x82\xB7%K{\x8A\xBF\x8E\x9A:\x82\xA9\x82\xF1}",
    "\\\"\x01\x7F\xEE\xF9\x85\x40\x80\xA0\xFD\xB1\x81",
};

// One command of the opcode with sample operands; variant 1 sets every pad to a non-zero
// value and picks other numbers.
std::vector<u8> SampleCommand(const KesOpcodeInfo* info, int variant, u32 target) {
  std::vector<u8> b = {info->opcode};
  int s = 0;
  for (const KesOperand& op : info->operands) {
    switch (op.type) {
      case KOP_U8: Put(&b, variant ? 255 : 7, 1); break;
      case KOP_I8: Put(&b, info->opcode == OP_CHOICE ? 3 : variant ? (u32)-128 : (u32)-5, 1); break;
      case KOP_U16: Put(&b, variant ? 0xBEEF : 1000, 2); break;
      case KOP_I16: Put(&b, variant ? (u32)-32768 : (u32)-1234, 2); break;
      case KOP_U32: Put(&b, variant ? 0xDEADBEEF : 123456, 4); break;
      case KOP_OFFSET: Put(&b, target, 4); break;
      case KOP_SKIP: Put(&b, variant ? 0xFFFFFFF0u : 0, 4); break;
      case KOP_PAD: Put(&b, variant ? 0x5A : 0, 1); break;
      case KOP_STRING: PutStr(&b, kStrings[(info->opcode + s++ + variant) % 4]); break;
      case KOP_CHOICES:
        Put(&b, 1, 2), PutStr(&b, kStrings[2]), Put(&b, 0, 1), Put(&b, (u32)-3, 2), Put(&b, 3, 1);
        Put(&b, 4, 1), Put(&b, 999, 2), Put(&b, 1, 1), Put(&b, 65535, 2), Put(&b, variant ? 9 : 0, 1);
        Put(&b, 2, 2), PutStr(&b, "B"), Put(&b, 1, 1), Put(&b, 40, 2), Put(&b, 6, 1);
        Put(&b, target, 4), Put(&b, variant ? 9 : 0, 1);
        Put(&b, 3, 2), PutStr(&b, kStrings[3]), Put(&b, 0, 1), Put(&b, 1, 2), Put(&b, 7, 1), PutStr(&b, "other");
        break;
    }
  }
  return b;
}

TEST(KesDisassembler, EveryOpcodeRoundTrips) {
  ASSERT_EQ(Kes_AllOpcodes().size(), 128u);
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<u8> all;
    for (const KesOpcodeInfo* info : Kes_AllOpcodes()) {
      SCOPED_TRACE(info->mnemonic);
      std::vector<u8> one = SampleCommand(info, variant, 0);
      ASSERT_EQ(Kes_CommandSize(one.data(), (u32)one.size(), 0), one.size());
      std::string text = Dis(one);
      EXPECT_EQ(text.find(".byte"), std::string::npos) << text;
      ExpectRoundTrip(one);
      all.insert(all.end(), one.begin(), one.end());
    }
    // All of them in one body, jumps and choice jumps pointing at the first command.
    std::string text = Dis(all);
    EXPECT_EQ(text.find(".byte"), std::string::npos);
    EXPECT_EQ(text.rfind("L_0000:\n", 0), 0u);
    ExpectRoundTrip(all);
  }
}

TEST(KesDisassembler, LabelsOnlyWhereACommandStarts) {
  std::vector<u8> b = {OP_JUMP, 5, 0, 0, 0,        // 0: to the next command
                       OP_JUMP, 3, 0, 0, 0,        // 5: into the middle of the first
                       OP_JUMP, 200, 0, 0, 0,      // 10: past the end
                       OP_IF, 3, 1, 0, 2, 0, 5, 0, 0, 0, 0,  // 15: skips the next JUMP
                       OP_JUMP, 31, 0, 0, 0};      // 26: to the end of the body
  std::string text = Dis(b);
  EXPECT_EQ(text,
            "    JUMP @L_0005\n"
            "L_0005:\n"
            "    JUMP 3\n"
            "    JUMP 200\n"
            "    IF 3, 1, 2, @L_001F\n"
            "    JUMP @L_001F\n"
            "L_001F:\n");
  ExpectRoundTrip(b);
}

TEST(KesDisassembler, BytesThatFormNoCommand) {
  // An undefined opcode stands alone and decoding goes on; a command cut by the end of the
  // body leaves its bytes raw. A jump into the raw bytes splits their line.
  std::vector<u8> b = {0x00, 0x2A, OP_JUMP, 1, 0, 0, 0, OP_NOP, 0, 0, OP_GOTO_SCRIPT, 'a', 'b'};
  std::string text = Dis(b);
  EXPECT_EQ(text,
            "    .byte 0x00\n"
            "L_0001:\n"
            "    .byte 0x2A\n"
            "    JUMP @L_0001\n"
            "    NOP\n"
            "    .byte 0x07 0x61 0x62\n");
  ExpectRoundTrip(b);
  // A choice whose entries run past the end is raw as a whole.
  std::vector<u8> cut = {OP_CHOICE, 2, 0, 1, 0, 'A', 0, 0, 0, 0, 0};
  EXPECT_EQ(Dis(cut).rfind("    .byte 0x02", 0), 0u);
  ExpectRoundTrip(cut);
}

TEST(KesDisassembler, StringsPadsAndTrailer) {
  std::vector<u8> b = {OP_GOTO_SCRIPT};
  PutStr(&b, kStrings[2]);
  b.push_back(OP_GOTO_SCRIPT);
  PutStr(&b, kStrings[3]);
  std::vector<u8> pads = {OP_NOP, 0, 5, OP_NOP, 0, 0};
  b.insert(b.end(), pads.begin(), pads.end());
  std::string text = Kes_Disassemble(b.data(), (u32)b.size(), 1, 0xDEADBEEF);
  EXPECT_EQ(text,
            ".trailer 0x00000001 0xDEADBEEF\n"
            "    GOTO_SCRIPT \"表示\\nです%K{漢字:かん}\"\n"
            "    GOTO_SCRIPT \"\\\\\\\"\\x01\\x7F\\xEE\\xF9\\x85\\x40\\x80\\xA0\\xFD" "ｱ\\x81\"\n"
            "    NOP pad=0, pad=5\n"
            "    NOP\n");
  std::vector<u8> back;
  std::string error;
  u32 ta = 0, tb = 0;
  ASSERT_TRUE(Kes_Assemble(text, &back, &error, &ta, &tb)) << error;
  EXPECT_EQ(back, b);
  EXPECT_EQ(ta, 1u);
  EXPECT_EQ(tb, 0xDEADBEEFu);
}

TEST(KesDisassembler, ArbitraryBodiesRoundTrip) {
  // Whatever a body holds, its text assembles back to it.
  u32 x = 12345;
  auto next = [&x]() { return (x = x * 214013 + 2531011) >> 16; };
  const auto& ops = Kes_AllOpcodes();
  for (int n = 0; n < 400; ++n) {
    std::vector<u8> b(next() % 160);
    for (u8& c : b) {
      u32 r = next() % 10;
      c = r < 3 ? ops[next() % ops.size()]->opcode : r < 5 ? 0 : (u8)next();
    }
    ExpectRoundTrip(b);
    if (HasFailure()) break;
  }
  ExpectRoundTrip({});
}

#if defined(ENGINE_BIN_DIR)
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(KesTools, AssembleAndDisassembleFiles) {
  std::string dir = testing::TempDir() + "kes_tools_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string src = "start:\n    MESSAGE 1, 0, 15, \"表示\"\n    JUMP @start\n";
  std::ofstream(dir + "/a.txt") << src;
  std::string bin = ENGINE_BIN_DIR;
  ASSERT_EQ(std::system((bin + "/kes-asm " + dir + "/a.txt " + dir + "/a.kes").c_str()), 0);
  std::vector<u8> body;
  std::string error;
  ASSERT_TRUE(Kes_Assemble(src, &body, &error));
  std::vector<u8> file = Kes_BuildFile(body);
  EXPECT_EQ(ReadAll(dir + "/a.kes"), std::string(file.begin(), file.end()));
  ASSERT_EQ(std::system((bin + "/kes-dis " + dir + "/a.kes > " + dir + "/a.dis").c_str()), 0);
  EXPECT_EQ(ReadAll(dir + "/a.dis"), Kes_Disassemble(body.data(), (u32)body.size()));

  // An error: exit status 1, the line on stderr, and no output file.
  std::ofstream(dir + "/b.txt") << "NOP\nJUMP @missing\n";
  int rc = std::system((bin + "/kes-asm " + dir + "/b.txt " + dir + "/b.kes 2> " + dir + "/b.err").c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
  EXPECT_NE(ReadAll(dir + "/b.err").find("line 2: undefined label 'missing'"), std::string::npos);
  EXPECT_FALSE(std::ifstream(dir + "/b.kes").good());
  // A file shorter than its trailer is no script.
  std::ofstream(dir + "/c.kes") << "abc";
  rc = std::system((bin + "/kes-dis " + dir + "/c.kes > /dev/null 2>&1").c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
  std::system(("rm -rf " + dir).c_str());
}
#endif

}  // namespace
