/*
 * Assembles script source in one pass over its lines and then fills in label addresses. Each line
 * is split into tokens and handed to Statement, which defines labels, handles directives and ENTRY
 * lines, or passes a mnemonic to Command; the operand readers check the tokens and append bytes
 * directly to the caller's vector. A label's address is the output size when it is met, so bytes
 * must be emitted in final order. Label operands are written as zeros and recorded as fixups,
 * which Run resolves after the last line. A CHOICE leaves a count of ENTRY lines that must follow
 * before any other statement. The first error stops the run.
 */
#include "script/kes_assembler.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "platform/plat.h"
#include "script/opcode_table.h"
#include "script/opcodes.h"

namespace {

// TOK_WORD is what remains when nothing else matches: mnemonics, directives, "name:" definitions
// and named transition types.
enum TokKind { TOK_INT, TOK_STR, TOK_LABEL, TOK_PAD, TOK_WORD };

// Numbers and pads also keep their source spelling in text, so that an error can quote them as
// written.
struct Token {
  TokKind kind;
  i64 value = 0;     // TOK_INT, TOK_PAD
  std::string text;  // TOK_STR: the CP932 bytes; TOK_LABEL: the name; TOK_WORD: as written
};

// A label operand waiting for the end of the source.
struct Fixup {
  u32 pos;          // where the u32 goes
  std::string label;
  bool relative;    // skip: target minus base; else the absolute offset
  // Stays 0 until Command knows where the command ends; absolute references do not use it.
  u32 base;
  int line;
};

// The bounds are i64 so that negative limits and the full u32 range fit one type. The name appears
// in error messages.
struct Range {
  i64 lo, hi;
  const char* name;
};

Range RangeOf(KesOperandType t) {
  switch (t) {
    case KOP_U8: return {0, 255, "u8"};
    case KOP_I8: return {-128, 127, "i8"};
    case KOP_U16: return {0, 65535, "u16"};
    case KOP_I16: return {-32768, 32767, "i16"};
    default: return {0, 4294967295LL, "u32"};
  }
}

// A digit is allowed anywhere but first: "a1" is a name, "1a" is not. The empty name left by a
// lone "@" or by a bare sign is refused as well.
bool IsLabelName(const std::string& s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!alpha && !(digit && i > 0)) return false;
  }
  return true;
}

// Decimal or 0x hex with an optional sign; the whole word must be the number.
bool ParseInt(const std::string& w, i64* out) {
  size_t i = 0;
  bool neg = false;
  // The post-increment steps over the sign whichever of the two it is.
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) neg = w[i++] == '-';
  int base = 10;
  if (i + 1 < w.size() && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches words with no digits at all, such as "-" or "0x".
  if (i >= w.size()) return false;
  i64 v = 0;
  for (; i < w.size(); ++i) {
    char c = w[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Testing after each digit also keeps the arithmetic in range: v is at most 2^40 when it is
    // next multiplied by 16, far below the i64 limit.
    if (v > (i64)1 << 40) return false;  // far outside every operand type
  }
  *out = neg ? -v : v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence at s[i], 0 when it is malformed.
size_t Utf8Length(const std::string& s, size_t i) {
  u8 c = (u8)s[i];
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  // Lead bytes below 0xC2 would spell an ASCII character in two bytes, which UTF-8 forbids. The
  // length test also stops the loop below from reading past the end.
  if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if (((u8)s[i + k] & 0xC0) != 0x80) return 0;
  return n;
}

// Names a TRANSITION's type may be written with instead of its number.
struct NamedType {
  const char* name;
  int type;
};
// Matched without regard to case by Command. A type written as a number bypasses this table and is
// only range-checked as an operand.
const NamedType kTransitionTypes[] = {
    {"cut", 0},
    {"blinds_down", 1},
    {"blinds_up", 2},
    {"columns_right", 3},
    {"columns_left", 4},
    {"zoom_in", 5},
    {"tiled_fade", 6},
    {"comb_rows", 7},
    {"pattern_dissolve", 8},
    {"diagonal_stripes", 9},
    {"four_way_split", 10},
    {"staggered_rows_down", 11},
    {"staggered_rows_up", 12},
    {"staggered_columns_right", 13},
    {"staggered_columns_left", 14},
    {"checkerboard", 15},
    {"comb_columns", 16},
    {"soft_wipe_down", 17},
    {"soft_wipe_up", 18},
    {"soft_wipe_right", 19},
    {"soft_wipe_left", 20},
    {"mosaic", 21},
    {"zoom_fade", 22},
    {"rule_cut", 23},
    {"rule_cut_reversed", 24},
    {"fade", 25},
    {"flash", 26},
    {"rule_fade_add", 27},
    {"push_up", 28},
    {"push_down", 29},
    {"push_left", 30},
    {"push_right", 31},
    {"rotation_blur", 32},
    {"rotation_blur_reversed", 33},
    {"zoom_rule_in", 34},
    {"zoom_rule_out", 35},
    {"ripple_rows", 36},
    {"ripple_columns", 37},
    {"double_rotation_ripple", 38},
    {"double_rotation_ripple_reversed", 39},
    {"double_rotation", 40},
    {"double_rotation_reversed", 41},
    {"rule_fade", 42},
    {"jitter_dissolve", 43},
    {"rule_fade_reversed", 44},
    {"rule_fade_add_reversed", 45},
    {"rolling_jitter", 46},
    {"breaking_screen", 47},
    {"builtin_rule_fade_add", 127},
};

// ConvertLiteral compares this count before and after conversion to notice replaced characters.
size_t CountQuestionMarks(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '?';
  return n;
}

// Holds the state of a single run. Run clears the output but not the labels, fixups or line
// counter, so each source needs a new object. The output vector belongs to the caller.
class Assembler {
 public:
  explicit Assembler(std::vector<u8>* body) : out_(body) {}

  bool Run(const std::string& src, u32* trailerA, u32* trailerB);
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& msg) { return FailAt(line_, msg); }
  // Keeps the first message if called again, and returns false so that callers can report and
  // leave in one statement.
  bool FailAt(int line, const std::string& msg) {
    if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + msg;
    return false;
  }

  bool Tokenize(const std::string& text, std::vector<Token>* toks);
  bool ParseString(const std::string& text, size_t* i, std::string* bytes);
  bool ConvertLiteral(const std::string& utf8, std::string* bytes);
  bool Statement(std::vector<Token>& toks);
  bool Command(const KesOpcodeInfo* info, std::vector<Token> toks);
  bool Entry(const std::vector<Token>& toks);

  // Operand readers; *next moves past what they take.
  bool Int(const std::vector<Token>& toks, size_t* next, KesOperandType type, const std::string& name);
  bool Target(const std::vector<Token>& toks, size_t* next, bool relative, const std::string& name);
  bool Str(const std::vector<Token>& toks, size_t* next, const std::string& name);
  bool Pad(const std::vector<Token>& toks, size_t* next);
  bool NoMore(const std::vector<Token>& toks, size_t next);

  // Writes the low byte first: 0x1234 in two bytes becomes 34 12.
  void Put(u32 v, u32 bytes) {
    for (u32 k = 0; k < bytes; ++k) out_->push_back((u8)(v >> (8 * k)));
  }

  std::vector<u8>* out_;
  std::string error_;
  // Raised before each line is tokenized, so the first line is 1.
  int line_ = 0;
  std::map<std::string, u32> labels_;
  std::vector<Fixup> fixups_;
  std::vector<size_t> skipFixups_;  // of the command being built: based on its end
  // A CHOICE whose entries are still to come.
  int entriesLeft_ = 0;
  int choiceLine_ = 0;
  int choiceCount_ = 0;
  bool trailerSeen_ = false;
  u32 trailer_[2] = {0, 0};
};

// A string literal from the opening quote at text[*i]; leaves *i after the closing one.
// Literal text is UTF-8 and stored as CP932; escapes give bytes directly.
bool Assembler::ParseString(const std::string& text, size_t* i, std::string* bytes) {
  // Works on a copy of the position, so *i moves only when the whole literal was read.
  size_t p = *i + 1;
  std::string literal;  // UTF-8 not yet converted
  bytes->clear();
  // Converts the pending literal text and appends it. It must run before an escape adds its bytes,
  // or they would land ahead of the text that precedes them. Escaped bytes never pass through the
  // converter, so \x can give any byte but 0.
  auto flush = [&]() {
    if (literal.empty()) return true;
    std::string b;
    if (!ConvertLiteral(literal, &b)) return false;
    *bytes += b;
    literal.clear();
    return true;
  };
  while (true) {
    if (p >= text.size()) return Fail("unterminated string");
    char c = text[p];
    if (c == '"') break;
    // Str ends each string with a NUL, so one inside the text would cut it short.
    if (c == '\0') return Fail("a string cannot hold a NUL byte");
    if (c != '\\') {
      size_t n = Utf8Length(text, p);
      if (n == 0) return Fail("string is not valid UTF-8");
      // Takes the whole sequence, so the text given to the converter is never split inside a
      // character.
      literal.append(text, p, n);
      p += n;
      continue;
    }
    if (p + 1 >= text.size()) return Fail("unterminated string");
    char e = text[p + 1];
    if (!flush()) return false;
    if (e == '"' || e == '\\') {
      bytes->push_back(e);
      p += 2;
    } else if (e == 'n') {
      // The engine's line break inside message text is the two bytes '\' 'n'.
      *bytes += "\\n";
      p += 2;
    } else if (e == 'x') {
      // A digit missing because the line ends gives -1, the same as a character that is not hex,
      // so one test covers both.
      int hi = p + 2 < text.size() ? HexDigit(text[p + 2]) : -1;
      int lo = p + 3 < text.size() ? HexDigit(text[p + 3]) : -1;
      if (hi < 0 || lo < 0) return Fail("\\x needs two hex digits");
      // For \x82 the digits 8 and 2 give 8 * 16 + 2 = 130, stored as one byte.
      u8 b = (u8)(hi * 16 + lo);
      if (b == 0) return Fail("a string cannot hold a NUL byte (\\x00)");
      bytes->push_back((char)b);
      p += 4;
    } else {
      return Fail(std::string("unknown escape \\") + e);
    }
  }
  if (!flush()) return false;
  *i = p + 1;
  return true;
}

bool Assembler::ConvertLiteral(const std::string& utf8, std::string* bytes) {
  *bytes = Plat_Utf8ToSjis(utf8);
  // The converter puts '?' for what CP932 cannot hold; no CP932 byte of a real character
  // is '?', so extra ones mean a loss.
  if (CountQuestionMarks(*bytes) == CountQuestionMarks(utf8)) return true;
  // Something was lost; this walk only looks for the first character to blame. The caller has
  // validated each sequence, so n is at least 1 and the loop advances.
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8Length(utf8, i);
    std::string ch = utf8.substr(i, n);
    // Single-byte characters are skipped so that a question mark really present in the text is not
    // reported.
    if (n > 1 && Plat_Utf8ToSjis(ch).find('?') != std::string::npos)
      return Fail("character '" + ch + "' has no Shift-JIS (CP932) form");
    i += n;
  }
  // Reached when the loss does not show in any character converted alone.
  return Fail("text has no Shift-JIS (CP932) form");
}

bool Assembler::Tokenize(const std::string& text, std::vector<Token>* toks) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Commas separate just as blanks do, so they are optional between operands.
    if (c == ' ' || c == '\t' || c == ',') {
      ++i;
      continue;
    }
    // Starts a comment to the end of the line. Inside quotes these characters are ordinary text,
    // because ParseString consumes the literal whole.
    if (c == ';' || c == '#') break;
    Token t;
    if (c == '"') {
      t.kind = TOK_STR;
      if (!ParseString(text, &i, &t.text)) return false;
      toks->push_back(t);
      continue;
    }
    size_t start = i;
    while (i < text.size() && !strchr(" \t,;#\"", text[i])) ++i;
    std::string w = text.substr(start, i - start);
    // The tests run from the most specific form to the least: a label reference, a pad, a number,
    // and any other word last. "pad=0x10" gives 16, since the value goes through the same number
    // parser.
    if (w[0] == '@') {
      t.kind = TOK_LABEL;
      t.text = w.substr(1);
      if (!IsLabelName(t.text)) return Fail("bad label name '" + w + "'");
    } else if (strncasecmp(w.c_str(), "pad=", 4) == 0) {
      t.kind = TOK_PAD;
      t.text = w;
      if (!ParseInt(w.substr(4), &t.value) || t.value < 0 || t.value > 255)
        return Fail("bad pad value '" + w + "' (0..255)");
    } else if (ParseInt(w, &t.value)) {
      t.kind = TOK_INT;
      t.text = w;
    } else {
      t.kind = TOK_WORD;
      t.text = w;
    }
    toks->push_back(t);
  }
  return true;
}

bool Assembler::Int(const std::vector<Token>& toks, size_t* next, KesOperandType type, const std::string& name) {
  Range r = RangeOf(type);
  if (*next >= toks.size()) return Fail("missing operand " + name + " (" + r.name + ")");
  const Token& t = toks[*next];
  if (t.kind != TOK_INT) return Fail("operand " + name + " (" + r.name + "): expected a number, got '" + t.text + "'");
  if (t.value < r.lo || t.value > r.hi)
    return Fail("operand " + name + ": " + t.text + " is outside " + r.name + " (" + std::to_string(r.lo) + ".." +
                std::to_string(r.hi) + ")");
  // The range check above makes the narrowing lossless. A negative number keeps its two's
  // complement bytes: -1 as i16 is written FF FF.
  Put((u32)t.value, type == KOP_U8 || type == KOP_I8 ? 1 : type == KOP_U16 || type == KOP_I16 ? 2 : 4);
  ++*next;
  return true;
}

bool Assembler::Target(const std::vector<Token>& toks, size_t* next, bool relative, const std::string& name) {
  if (*next < toks.size() && toks[*next].kind == TOK_LABEL) {
    // Records the current output size as the place to patch.
    fixups_.push_back({(u32)out_->size(), toks[*next].text, relative, 0, line_});
    // Stores an index instead of a pointer, because fixups_ may move its elements as it grows.
    if (relative) skipFixups_.push_back(fixups_.size() - 1);
    // The four placeholder bytes keep later offsets correct before the target is known.
    Put(0, 4);
    ++*next;
    return true;
  }
  if (*next < toks.size() && toks[*next].kind != TOK_INT)
    return Fail("operand " + name + ": expected @label or a number, got '" + toks[*next].text + "'");
  // A plain number is written as it stands, even for a skip, where it is the distance itself. A
  // missing operand also comes here, and Int reports it.
  return Int(toks, next, KOP_U32, name);
}

bool Assembler::Str(const std::vector<Token>& toks, size_t* next, const std::string& name) {
  if (*next >= toks.size()) return Fail("missing operand " + name + " (string)");
  const Token& t = toks[*next];
  if (t.kind != TOK_STR) return Fail("operand " + name + ": expected a string in double quotes, got '" + t.text + "'");
  out_->insert(out_->end(), t.text.begin(), t.text.end());
  // The terminator is written even for an empty string, which therefore takes one byte.
  out_->push_back(0);
  ++*next;
  return true;
}

// The pad token is optional: without it a 0 is written and nothing is consumed. A pad given in the
// wrong place stays in the list and is reported by NoMore or by the next operand reader.
bool Assembler::Pad(const std::vector<Token>& toks, size_t* next) {
  u8 v = 0;
  if (*next < toks.size() && toks[*next].kind == TOK_PAD) v = (u8)toks[(*next)++].value;
  out_->push_back(v);
  return true;
}

bool Assembler::NoMore(const std::vector<Token>& toks, size_t next) {
  if (next >= toks.size()) return true;
  if (toks[next].kind == TOK_PAD) return Fail("'" + toks[next].text + "' does not stand where a pad byte is");
  // A string is shown as "..." because its token holds converted bytes, not the text as written.
  return Fail("too many operands ('" + (toks[next].kind == TOK_STR ? std::string("\"...\"") : toks[next].text) + "')");
}

// Takes the tokens by value because a named transition type is rewritten into a number here, after
// which the normal operand path handles it.
bool Assembler::Command(const KesOpcodeInfo* info, std::vector<Token> toks) {
  // A transition's type by its name.
  if (info->opcode == OP_TRANSITION && toks.size() > 1 && toks[1].kind == TOK_WORD) {
    const NamedType* hit = nullptr;
    for (const NamedType& t : kTransitionTypes)
      if (strcasecmp(t.name, toks[1].text.c_str()) == 0) hit = &t;
    if (!hit) return Fail("unknown transition type '" + toks[1].text + "'");
    toks[1].kind = TOK_INT;
    toks[1].value = hit->type;
  }
  out_->push_back(info->opcode);
  skipFixups_.clear();
  size_t next = 1;
  // Remembers the latest i8 operand, which is the number of entries when a KOP_CHOICES operand
  // follows it.
  i64 lastI8 = 0;
  for (const KesOperand& op : info->operands) {
    switch (op.type) {
      case KOP_PAD:
        Pad(toks, &next);
        break;
      case KOP_OFFSET:
      case KOP_SKIP:
        if (!Target(toks, &next, op.type == KOP_SKIP, op.name)) return false;
        break;
      case KOP_STRING:
        if (!Str(toks, &next, op.name)) return false;
        break;
      case KOP_CHOICES:
        // Emits no bytes itself: the ENTRY lines that follow do. A count of 0 or below expects
        // none.
        entriesLeft_ = lastI8 > 0 ? (int)lastI8 : 0;
        choiceCount_ = entriesLeft_;
        choiceLine_ = line_;
        break;
      default:
        // Noted before Int checks the range; an unsuitable value ends the command on the next
        // line, so it is never used as a count.
        if (op.type == KOP_I8 && next < toks.size() && toks[next].kind == TOK_INT) lastI8 = toks[next].value;
        if (!Int(toks, &next, op.type, op.name)) return false;
        break;
    }
  }
  // A skip counts from the end of the command that holds it.
  for (size_t f : skipFixups_) fixups_[f].base = (u32)out_->size();
  return NoMore(toks, next);
}

// ENTRY id "text" condKind condOperand action [fields of the action] [pad=N]
bool Assembler::Entry(const std::vector<Token>& toks) {
  size_t next = 1;
  // The chain runs left to right and stops at the first failure, so the fields are emitted in the
  // order written here.
  if (!Int(toks, &next, KOP_U16, "id") || !Str(toks, &next, "text") || !Int(toks, &next, KOP_U8, "condKind") ||
      !Int(toks, &next, KOP_I16, "condOperand"))
    return false;
  // Looks at the action without consuming it, since its value decides which fields follow. The -1
  // stands for a missing or non-numeric action, which Int then reports.
  i64 action = next < toks.size() && toks[next].kind == TOK_INT ? toks[next].value : -1;
  if (!Int(toks, &next, KOP_U8, "action")) return false;
  // Any action other than the three tested here takes no further fields, so NoMore refuses
  // whatever is left.
  if (action == KES_CHOICE_ACTION_VAR) {
    if (!Int(toks, &next, KOP_U8, "operation") || !Int(toks, &next, KOP_I16, "variable") ||
        !Int(toks, &next, KOP_U8, "fromVar") || !Int(toks, &next, KOP_U16, "operand"))
      return false;
    Pad(toks, &next);
  } else if (action == KES_CHOICE_ACTION_JUMP) {
    if (!Target(toks, &next, false, "offset")) return false;
    Pad(toks, &next);
  } else if (action == KES_CHOICE_ACTION_SCRIPT) {
    if (!Str(toks, &next, "script")) return false;
  }
  return NoMore(toks, next);
}

bool Assembler::Statement(std::vector<Token>& toks) {
  // Leading "name:" words define labels at the current offset.
  size_t first = 0;
  // Several labels may stand on one line and share an offset. A lone ":" is not taken as a label
  // and fails later as an unknown mnemonic.
  while (first < toks.size() && toks[first].kind == TOK_WORD && toks[first].text.size() > 1 &&
         toks[first].text.back() == ':') {
    std::string name = toks[first].text.substr(0, toks[first].text.size() - 1);
    if (!IsLabelName(name)) return Fail("bad label name '" + name + "'");
    if (entriesLeft_ > 0) return Fail("a label cannot stand among the entries of a CHOICE");
    // Insertion fails when the name exists, so the first definition is kept and the second is an
    // error.
    if (!labels_.emplace(name, (u32)out_->size()).second) return Fail("label '" + name + "' defined twice");
    ++first;
  }
  toks.erase(toks.begin(), toks.begin() + first);
  // Blank lines, comment lines and lines with labels alone end here, so blank and comment lines
  // may stand between the entries of a CHOICE.
  if (toks.empty()) return true;
  if (toks[0].kind != TOK_WORD) return Fail("expected a mnemonic or directive, got '" + toks[0].text + "'");
  const std::string& word = toks[0].text;

  if (strcasecmp(word.c_str(), "ENTRY") == 0) {
    if (entriesLeft_ == 0) return Fail("ENTRY outside a CHOICE");
    // Counted before the entry is parsed; a bad entry ends the run anyway.
    --entriesLeft_;
    return Entry(toks);
  }
  if (entriesLeft_ > 0)
    return Fail("CHOICE on line " + std::to_string(choiceLine_) + " still expects " + std::to_string(entriesLeft_) +
                " ENTRY line(s)");

  if (strcasecmp(word.c_str(), ".byte") == 0) {
    if (toks.size() < 2) return Fail(".byte needs at least one value");
    size_t next = 1;
    while (next < toks.size())
      if (!Int(toks, &next, KOP_U8, "byte")) return false;
    return true;
  }
  if (strcasecmp(word.c_str(), ".trailer") == 0) {
    if (trailerSeen_) return Fail(".trailer given twice");
    trailerSeen_ = true;
    size_t next = 1;
    for (int k = 0; k < 2; ++k) {
      const std::string name = k ? "B" : "A";
      if (next >= toks.size()) return Fail("missing operand " + name + " (u32)");
      // Checked by hand instead of through Int, because Int would append the words to the body,
      // while these go back through separate outputs.
      if (toks[next].kind != TOK_INT || toks[next].value < 0 || toks[next].value > 4294967295LL)
        return Fail(".trailer word " + name + ": expected a u32, got '" + toks[next].text + "'");
      trailer_[k] = (u32)toks[next++].value;
    }
    return NoMore(toks, next);
  }
  if (word[0] == '.') return Fail("unknown directive '" + word + "'");
  const KesOpcodeInfo* info = Kes_FindMnemonic(word);
  if (!info) return Fail("unknown mnemonic '" + word + "'");
  return Command(info, toks);
}

bool Assembler::Run(const std::string& src, u32* trailerA, u32* trailerB) {
  out_->clear();
  size_t pos = 0;
  if (src.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;  // a byte-order mark some editors write
  // The <= gives an empty source, or one ending in a newline, a last empty line. The loop still
  // ends, since pos then moves past the size.
  while (pos <= src.size()) {
    size_t end = src.find('\n', pos);
    if (end == std::string::npos) end = src.size();
    std::string text = src.substr(pos, end - pos);
    // Drops the carriage return of a CRLF line ending, which would otherwise stick to the last
    // word.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ++line_;
    std::vector<Token> toks;
    if (!Tokenize(text, &toks) || !Statement(toks)) return false;
    // Label offsets are stored as u32, so a larger body could not be addressed.
    if (out_->size() > UINT32_MAX) return Fail("the body outgrows 4 GiB");
    pos = end + 1;
  }
  if (entriesLeft_ > 0)
    return FailAt(choiceLine_, "CHOICE expects " + std::to_string(choiceCount_) + " ENTRY lines, got " +
                                   std::to_string(choiceCount_ - entriesLeft_));
  // Waiting for the whole source lets a label be used before the line that defines it.
  for (const Fixup& f : fixups_) {
    auto it = labels_.find(f.label);
    if (it == labels_.end()) return FailAt(f.line, "undefined label '" + f.label + "'");
    u32 v = it->second;
    if (f.relative) {
      // Must come before the subtraction, which would wrap in u32. A label right at the end of the
      // command is allowed and gives a skip of 0.
      if (v < f.base)
        return FailAt(f.line, "label '" + f.label + "' lies before the end of the command; a skip only goes forward");
      v -= f.base;
    }
    // Overwrites the placeholder in the same low-byte-first order as Put; the size of the body
    // does not change.
    for (int k = 0; k < 4; ++k) (*out_)[f.pos + k] = (u8)(v >> (8 * k));
  }
  // Written only on success; a failed run leaves the caller's words unchanged.
  if (trailerA) *trailerA = trailer_[0];
  if (trailerB) *trailerB = trailer_[1];
  return true;
}

}  // namespace

// The body pointer must be valid, while error may be null. On success the error text is cleared,
// so an old message does not linger.
bool Kes_Assemble(const std::string& sourceUtf8, std::vector<u8>* body, std::string* error, u32* trailerA,
                  u32* trailerB) {
  Assembler a(body);
  if (a.Run(sourceUtf8, trailerA, trailerB)) {
    if (error) error->clear();
    return true;
  }
  if (error) *error = a.Error();
  return false;
}
