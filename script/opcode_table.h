// The one table of script opcodes: name, operand layout and size rule. The machine, the
// assembler and the disassembler all read it.
#pragma once
#include <string>
#include <vector>

#include "types.h"

enum KesOperandType : u8 {
  KOP_U8,
  KOP_I8,
  KOP_U16,
  KOP_I16,
  KOP_U32,
  KOP_OFFSET,   // u32 byte offset from the start of the body (jump target)
  KOP_SKIP,     // u32 byte count skipped after the command (condition prefix)
  KOP_PAD,      // one byte nothing reads
  KOP_STRING,   // NUL-terminated text in place
  KOP_CHOICES,  // the choice entries of the choice command (count from the operand before)
};

struct KesOperand {
  KesOperandType type;
  std::string name;  // for the disassembly and for error messages
};

struct KesOpcodeInfo {
  u8 opcode;
  const char* mnemonic;  // the opcode's name without "OP_"
  const char* layout;    // operand tokens "type:name", "pad", "choices"
  u32 fixedSize;         // total bytes when the command has no strings or choices
  std::vector<KesOperand> operands;
};

// The entry of a defined opcode, else null (opcode 0x00 and the gaps are undefined).
const KesOpcodeInfo* Kes_FindOpcode(u8 opcode);
// Lookup by mnemonic, ignoring case; null when unknown.
const KesOpcodeInfo* Kes_FindMnemonic(const std::string& mnemonic);
// All defined opcodes in ascending order (128 of them).
const std::vector<const KesOpcodeInfo*>& Kes_AllOpcodes();
// Byte size of an operand type (strings and choices: 0, their size depends on the data).
u32 Kes_OperandSize(KesOperandType type);

// Size of the choice entry list that starts at body[pos] with count entries; 0 when it
// runs past the end. One entry: u16 id, text NUL, u8 condition kind, i16 condition
// operand, u8 action, then by action 3: 7 bytes (variable operation), 6: 5 bytes (jump),
// 7: script name NUL; other actions carry nothing further.
u32 Kes_ChoiceListSize(const u8* body, u32 bodySize, u32 pos, int count);

// Total size of the command at body[pos], opcode included; 0 when the opcode is undefined
// or the command (a string, a choice entry) runs past the end of the body.
u32 Kes_CommandSize(const u8* body, u32 bodySize, u32 pos);

// Choice entry actions.
constexpr u8 KES_CHOICE_ACTION_VAR = 3;
constexpr u8 KES_CHOICE_ACTION_JUMP = 6;
constexpr u8 KES_CHOICE_ACTION_SCRIPT = 7;
