/*
 * Turns a script body into assembler text in three passes over the same bytes. The first cuts the
 * body into items, either whole commands or runs of raw bytes; the second walks the operands to
 * gather jump destinations and keeps those that can carry a label; the third prints the items in
 * order. The order matters, because printing an operand asks whether its target has a label. The
 * later passes read operands without testing for the end of the body and rely on the sizes found
 * by the first.
 */
#include "script/kes_disassembler.h"

#include <cstdio>
#include <set>
#include <vector>

#include "platform/plat.h"
#include "script/opcode_table.h"

namespace {

u32 ReadLe(const u8* p, u32 bytes) {
  u32 v = 0;
  for (u32 k = 0; k < bytes; ++k) v |= (u32)p[k] << (8 * k);
  return v;
}

bool IsSjisTrail(u8 c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Byte length of the character at s[i] as the engine steps text.
size_t CharLength(const std::string& s, size_t i) {
  // A lead byte at the end or before an invalid trail counts as one byte, so a step never passes
  // the end of the string.
  return Plat_IsSjisLead((u8)s[i]) && i + 1 < s.size() && IsSjisTrail((u8)s[i + 1]) ? 2 : 1;
}

void AppendHex(std::string* out, u8 b) {
  char buf[8];
  snprintf(buf, sizeof buf, "\\x%02X", b);
  *out += buf;
}

// Non-ASCII characters go out as UTF-8 when they convert back to the same bytes; the
// others (unassigned codes, cut pairs, the duplicate codes CP932 maps to one character)
// as \xNN so that the text reassembles exactly.
bool HasAscii(const std::string& utf8) {
  for (char c : utf8)
    if ((u8)c < 0x80) return true;
  return false;
}

void AppendNonAscii(std::string* out, const std::string& run) {
  // Never let a converted character come out as ASCII: it could read as a quote or an
  // escape.
  std::string utf8 = Plat_SjisToUtf8(run);
  if (!HasAscii(utf8) && Plat_Utf8ToSjis(utf8) == run) {
    *out += utf8;
    return;
  }
  // The run as a whole did not survive the round trip, so each character is tried alone and only
  // the failing ones become hex.
  for (size_t i = 0; i < run.size();) {
    size_t n = CharLength(run, i);
    std::string ch = run.substr(i, n);
    std::string u = Plat_SjisToUtf8(ch);
    if (!HasAscii(u) && Plat_Utf8ToSjis(u) == ch) {
      *out += u;
    } else {
      for (char b : ch) AppendHex(out, (u8)b);
    }
    i += n;
  }
}

std::string QuoteString(const std::string& s) {
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    u8 c = (u8)s[i];
    // The run is cut by character, not by byte, because a trail byte can be below 0x80: in 83 5C
    // the 5C belongs to the pair and must not be escaped as a backslash.
    if (c >= 0x80) {
      size_t start = i;
      while (i < s.size() && (u8)s[i] >= 0x80) i += CharLength(s, i);
      AppendNonAscii(&out, s.substr(start, i - start));
      continue;
    }
    if (c == '\\') {
      // A stored backslash followed by n is written unchanged, while other backslashes are
      // doubled.
      if (i + 1 < s.size() && s[i + 1] == 'n') {
        out += "\\n";
        i += 2;
        continue;
      }
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(&out, c);
    } else {
      out.push_back((char)c);
    }
    ++i;
  }
  return out + "\"";
}

std::string LabelName(u32 offset) {
  char buf[16];
  snprintf(buf, sizeof buf, "L_%04X", offset);
  return buf;
}

// Items lie in body order without gaps or overlap, and together they cover it from 0 to the end.
struct Item {
  u32 pos;
  u32 size;
  bool raw;  // bytes that form no whole command
};

// Borrows the body, which must outlive the object. Run is meant for a single call, since the
// passes add to the containers without clearing them.
class Disassembler {
 public:
  Disassembler(const u8* body, u32 size) : b_(body), n_(size) {}
  std::string Run(u32 trailerA, u32 trailerB);

 private:
  void Split();
  void CollectTargets();
  void Target(u64 target) {
    // The end of the body is a valid target; 64 bits keep a large skip from wrapping back into
    // range.
    if (target <= n_) targets_.insert((u32)target);
  }
  // value is the operand as stored, which for a skip is a distance and not the target. It is
  // printed when no label exists, so the operand keeps its exact value.
  std::string TargetText(u64 target, u32 value) const {
    return target <= n_ && labels_.count((u32)target) ? "@" + LabelName((u32)target) : std::to_string(value);
  }
  void EmitLabel(u32 pos, std::string* out) const {
    if (labels_.count(pos)) *out += LabelName(pos) + ":\n";
  }
  void EmitRaw(const Item& it, std::string* out) const;
  void EmitCommand(const Item& it, std::string* out) const;
  // One choice entry at *p; appends its ENTRY line.
  void EmitEntry(u32* p, std::string* out) const;
  // Reads up to the terminating zero and steps past it, so the zero must lie inside the body.
  std::string StringAt(u32* p) const {
    std::string s((const char*)b_ + *p);
    *p += (u32)s.size() + 1;
    return s;
  }

  const u8* b_;
  u32 n_;
  std::vector<Item> items_;
  std::set<u32> targets_;
  std::set<u32> labels_;
};

// Commands where the table finds them; an undefined byte stands alone and decoding goes
// on after it; a command cut by the end of the body leaves the rest as raw bytes.
void Disassembler::Split() {
  u32 pos = 0;
  while (pos < n_) {
    u32 size = Kes_CommandSize(b_, n_, pos);
    if (size) {
      items_.push_back({pos, size, false});
      pos += size;
    } else {
      u32 rawSize = Kes_FindOpcode(b_[pos]) ? n_ - pos : 1;
      if (!items_.empty() && items_.back().raw) items_.back().size += rawSize;
      else items_.push_back({pos, rawSize, true});
      pos += rawSize;
    }
  }
}

void Disassembler::CollectTargets() {
  for (const Item& it : items_) {
    if (it.raw) continue;
    const KesOpcodeInfo* info = Kes_FindOpcode(b_[it.pos]);
    u32 p = it.pos + 1;
    // The choice list has no count of its own: the latest signed byte operand before it gives the
    // number of entries, and a negative one gives none.
    i32 lastI8 = 0;
    for (const KesOperand& op : info->operands) {
      if (op.type == KOP_STRING) {
        StringAt(&p);
      } else if (op.type == KOP_CHOICES) {
        for (i32 e = 0; e < lastI8; ++e) {
          p += 2;
          StringAt(&p);
          // Four fixed bytes follow the text: a condition kind, a 16-bit operand and the action,
          // which decides what comes next.
          u8 action = b_[p + 3];
          p += 4;
          if (action == KES_CHOICE_ACTION_VAR) p += 7;
          else if (action == KES_CHOICE_ACTION_JUMP) Target(ReadLe(b_ + p, 4)), p += 5;
          else if (action == KES_CHOICE_ACTION_SCRIPT) StringAt(&p);
        }
      } else {
        if (op.type == KOP_I8) lastI8 = (i8)b_[p];
        if (op.type == KOP_OFFSET) Target(ReadLe(b_ + p, 4));
        // A skip counts from the end of its command: at 0x10 with size 11, a skip of 5 leads to
        // 0x10 + 11 + 5 = 0x20.
        if (op.type == KOP_SKIP) Target((u64)it.pos + it.size + ReadLe(b_ + p, 4));
        p += Kes_OperandSize(op.type);
      }
    }
  }
  // A label can stand before a command, anywhere among raw bytes, and at the end.
  for (const Item& it : items_) {
    if (!it.raw) {
      // A target inside a command gets no label, as no line starts there; its operand is printed
      // as a number.
      if (targets_.count(it.pos)) labels_.insert(it.pos);
    } else {
      for (auto t = targets_.lower_bound(it.pos); t != targets_.end() && *t < it.pos + it.size; ++t)
        labels_.insert(*t);
    }
  }
  if (targets_.count(n_)) labels_.insert(n_);
}

void Disassembler::EmitRaw(const Item& it, std::string* out) const {
  u32 end = it.pos + it.size;
  u32 p = it.pos;
  while (p < end) {
    EmitLabel(p, out);
    *out += "    .byte";
    u32 k = 0;
    // The first byte is written before labels are tested, because p may itself be labelled;
    // testing first would never advance. A later label or 16 bytes ends the line.
    do {
      char buf[8];
      snprintf(buf, sizeof buf, " 0x%02X", b_[p]);
      *out += buf;
      ++p;
      ++k;
    } while (p < end && k < 16 && !labels_.count(p));
    *out += "\n";
  }
}

void Disassembler::EmitEntry(u32* p, std::string* out) const {
  std::string line = "      ENTRY " + std::to_string(ReadLe(b_ + *p, 2));
  *p += 2;
  line += ", " + QuoteString(StringAt(p));
  u8 condKind = b_[*p];
  i16 condOperand = (i16)ReadLe(b_ + *p + 1, 2);
  u8 action = b_[*p + 3];
  *p += 4;
  line += ", " + std::to_string(condKind) + ", " + std::to_string(condOperand) + ", " + std::to_string(action);
  u8 pad = 0;
  if (action == KES_CHOICE_ACTION_VAR) {
    line += ", " + std::to_string(b_[*p]) + ", " + std::to_string((i16)ReadLe(b_ + *p + 1, 2)) + ", " +
            std::to_string(b_[*p + 3]) + ", " + std::to_string(ReadLe(b_ + *p + 4, 2));
    pad = b_[*p + 6];
    *p += 7;
  } else if (action == KES_CHOICE_ACTION_JUMP) {
    u32 off = ReadLe(b_ + *p, 4);
    line += ", " + TargetText(off, off);
    pad = b_[*p + 4];
    *p += 5;
  } else if (action == KES_CHOICE_ACTION_SCRIPT) {
    line += ", " + QuoteString(StringAt(p));
  }
  if (pad) line += ", pad=" + std::to_string(pad);
  *out += line + "\n";
}

void Disassembler::EmitCommand(const Item& it, std::string* out) const {
  const KesOpcodeInfo* info = Kes_FindOpcode(b_[it.pos]);
  struct Piece {
    std::string text;
    bool pad;
    bool zero;
  };
  std::vector<Piece> pieces;
  u32 p = it.pos + 1;
  i32 lastI8 = 0;
  u32 choicesAt = 0;
  bool anyPad = false;
  for (const KesOperand& op : info->operands) {
    switch (op.type) {
      case KOP_U8: pieces.push_back({std::to_string(b_[p]), false, false}); break;
      case KOP_I8:
        lastI8 = (i8)b_[p];
        pieces.push_back({std::to_string(lastI8), false, false});
        break;
      case KOP_U16: pieces.push_back({std::to_string(ReadLe(b_ + p, 2)), false, false}); break;
      case KOP_I16: pieces.push_back({std::to_string((i16)ReadLe(b_ + p, 2)), false, false}); break;
      case KOP_U32: pieces.push_back({std::to_string(ReadLe(b_ + p, 4)), false, false}); break;
      case KOP_OFFSET: {
        u32 v = ReadLe(b_ + p, 4);
        pieces.push_back({TargetText(v, v), false, false});
        break;
      }
      case KOP_SKIP: {
        u32 v = ReadLe(b_ + p, 4);
        pieces.push_back({TargetText((u64)it.pos + it.size + v, v), false, false});
        break;
      }
      case KOP_PAD:
        pieces.push_back({"pad=" + std::to_string(b_[p]), true, b_[p] == 0});
        anyPad |= b_[p] != 0;
        break;
      case KOP_STRING: {
        pieces.push_back({QuoteString(StringAt(&p)), false, false});
        continue;  // p already moved
      }
      // p is not moved past the entries, so this has to be the command's last operand.
      case KOP_CHOICES: choicesAt = p; continue;
    }
    p += Kes_OperandSize(op.type);
  }
  std::string line = std::string("    ") + info->mnemonic;
  bool first = true;
  for (const Piece& pc : pieces) {
    // Pads are written only when one of the command's pads is non-zero, and then all of
    // them, since a pad=N fills the next pad byte in order.
    if (pc.pad && !anyPad) continue;
    line += first ? " " : ", ";
    line += pc.text;
    first = false;
  }
  *out += line + "\n";
  if (choicesAt) {
    u32 q = choicesAt;
    for (i32 e = 0; e < lastI8; ++e) EmitEntry(&q, out);
  }
}

std::string Disassembler::Run(u32 trailerA, u32 trailerB) {
  Split();
  CollectTargets();
  std::string out;
  if (trailerA || trailerB) {
    char buf[48];
    snprintf(buf, sizeof buf, ".trailer 0x%08X 0x%08X\n", trailerA, trailerB);
    out += buf;
  }
  for (const Item& it : items_) {
    if (it.raw) {
      EmitRaw(it, &out);
    } else {
      EmitLabel(it.pos, &out);
      EmitCommand(it, &out);
    }
  }
  // A target equal to the body size belongs to no item and is labelled here.
  EmitLabel(n_, &out);
  return out;
}

}  // namespace

std::string Kes_Disassemble(const u8* body, u32 size, u32 trailerA, u32 trailerB) {
  // A null body is treated as empty, which leaves at most the trailer line.
  if (!body) size = 0;
  Disassembler d(body, size);
  return d.Run(trailerA, trailerB);
}
