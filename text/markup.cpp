/*
 * Turns message text with embedded control codes and ruby annotations into plain text plus
 * per-byte attributes. The ruby pass leaves the codes in the text but subtracts their bytes from
 * the offsets it records, so it belongs before the layout pass, which removes the codes and fills
 * the arrays of g_MessageState. One ordered code table serves both passes, the glossary variant
 * and the punctuation filter, and each works from a copy before writing over its input. A break
 * inserted later has to shift the arrays and the ruby offsets by the same two cells.
 */
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "audio/voice.h"
#include "script/system_save.h"
#include "app/settings.h"
#include "text/markup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "script/machine.h"
#include "script/vars.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/sjis.h"

// A code is compared as four raw bytes, so %CF00F selects index 8 while %Cf00f matches nothing and
// leaves the colour alone.
const char* const TEXT_COLOUR_CODES[16] = {"0000", "000F", "5555", "55FF", "5F5F", "77FF",
                                           "7F7F", "BFBF", "F00F", "F44F", "F55F", "F668",
                                           "F8FF", "FABF", "FF5F", "FFFF"};

namespace {

// CODE_SIZE is the bare percent sign, the kind left over when no longer code fits.
enum CodeKind : u8 {
  CODE_BREAK, CODE_LC, CODE_C, CODE_TS, CODE_TE, CODE_AS, CODE_AE, CODE_WS, CODE_WE,
  CODE_LR, CODE_LL, CODE_K, CODE_P, CODE_P_LOWER, CODE_N, CODE_O, CODE_FE, CODE_FS,
  CODE_LF, CODE_E, CODE_V, CODE_W, CODE_T, CODE_XS, CODE_XE, CODE_X, CODE_AS_LOWER,
  CODE_FF, CODE_SIZE,
};

// length has to equal the length of text: it limits the comparison and is also the number of bytes
// the parsers step over to reach the operand.
struct ControlCode {
  const char* text;
  u8 length;
  u8 operand;  // characters of operand
  CodeKind kind;
};

// Match order matters: see markup.h.
const ControlCode CODES[] = {
    {"\\n", 2, 0, CODE_BREAK}, {"%LC", 3, 0, CODE_LC}, {"%C", 2, 4, CODE_C},
    {"%TS", 3, 3, CODE_TS},    {"%TE", 3, 0, CODE_TE}, {"%AS", 3, 2, CODE_AS},
    {"%AE", 3, 0, CODE_AE},    {"%WS", 3, 3, CODE_WS}, {"%WE", 3, 0, CODE_WE},
    {"%LR", 3, 0, CODE_LR},    {"%LL", 3, 0, CODE_LL}, {"%K", 2, 0, CODE_K},
    {"%P", 2, 0, CODE_P},      {"%p", 2, 0, CODE_P_LOWER}, {"%N", 2, 0, CODE_N},
    {"%O", 2, 0, CODE_O},      {"%FE", 3, 0, CODE_FE}, {"%FS", 3, 0, CODE_FS},
    {"%LF", 3, 0, CODE_LF},    {"%E", 2, 0, CODE_E},   {"%V", 2, 0, CODE_V},
    {"%W", 2, 0, CODE_W},      {"%T", 2, 3, CODE_T},   {"%XS", 3, 2, CODE_XS},
    {"%XE", 3, 0, CODE_XE},    {"%X", 2, 3, CODE_X},   {"%as", 3, 2, CODE_AS_LOWER},
    {"%FF", 3, 0, CODE_FF},    {"%", 1, 3, CODE_SIZE},
};

// strncmp stops at the terminator, so a text that ends in the middle of a code is not read past
// its end. With the bare % as last entry a percent sign always yields some code: %LQ fails %LC,
// %LR, %LL and %LF and ends up as CODE_SIZE.
const ControlCode* MatchCode(const char* p) {
  for (const ControlCode& c : CODES)
    if (std::strncmp(p, c.text, c.length) == 0) return &c;
  return nullptr;
}

// The operand's characters are all there (none of them is the terminator).
bool OperandPresent(const char* p, int n) {
  // Stops at the first zero byte, so nothing behind the terminator is touched even when n reaches
  // past it.
  for (int i = 0; i < n; ++i)
    if (!p[i]) return false;
  return true;
}

// The C "%d" conversion over exactly n characters: leading white space, an optional sign
// and at least one digit. false when nothing converts.
bool ConvertOperand(const char* p, int n, int* out) {
  int i = 0;
  while (i < n && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
  // A sign with no digit after it converts nothing and leaves *out unset, so callers must test the
  // result.
  if (i >= n || p[i] < '0' || p[i] > '9') return false;
  // Conversion ends at the first non-digit and ignores the rest: "1x5" gives 1 and " -7" gives -7.
  // The operands passed in have at most three characters, so v cannot overflow.
  int v = 0;
  while (i < n && p[i] >= '0' && p[i] <= '9') v = v * 10 + (p[i++] - '0');
  *out = negative ? -v : v;
  return true;
}

int OperandOr(const char* p, int n, int fallback) {
  int v;
  return ConvertOperand(p, n, &v) ? v : fallback;
}

// Copies as much of text as the per-byte arrays can hold (cut on a character boundary)
// into dst, terminated; returns its length.
int CopyBounded(char (&dst)[MSG_TEXT_SIZE], const char* text) {
  const int len = Text_SjisFitBytes(text, MSG_TEXT_MAX);
  std::memcpy(dst, text, (size_t)len);
  dst[len] = 0;
  return len;
}

// %TS: the keyword id of an operand, and its unlock flag. Ids outside 0..256 have no
// entry in the glossary and count as no keyword.
i32 KeywordFromOperand(const char* operand) {
  int id;
  if (!ConvertOperand(operand, 3, &id) || id < 0 || id > KEYWORD_ID_MAX) return -1;
  // Only a flag that is still 0 is raised to 1; other values are kept. Text_ParseMarkup comes
  // through here too, so parsing a glossary or backlog text also sets the flag.
  if (g_UnlockFlags[id] == 0) g_UnlockFlags[id] = 1;
  return id;
}

// The setting counts only while input is not locked; with g_InputLocked set, %O and %E can still
// request their fade.
bool EffectsSkipped() { return g_Settings.EffectSkip != 0 && !g_InputLocked; }

// %V: the reveal is timed by the length of the voice recorded for this message.
void SetVoiceTimedLength() {
  constexpr int VOICE_SLOT_BASE = 10;
  // Index 0 is the entry still waiting to be committed, so the voice has to be recorded there
  // before the layout meets %V.
  const MessageHistoryEntry& e = g_MessageHistory.entries[Backlog_RingIndex(0)];
  // Without a voice recorded for this message the stream on the channel is an older one.
  if (!e.voicePresent) return;
  const int type = e.voiceKind ? 1 : 0;
  // The extra byte keeps the name terminated even when all of voiceName is filled.
  char name[sizeof e.voiceName + 1] = {};
  std::memcpy(name, e.voiceName, sizeof e.voiceName);
  if (Voice_IsMuted(type, Voice_CharacterOfFile(name))) return;
  // Bank 1 starts at index 4, so type 1 there reads index 5. Only the lowest bit of g_VoiceBank
  // counts.
  const int channel = g_VoiceChannelMap[type + 4 * (g_VoiceBank & 1)];
  SoundDevice* device = Snd_Device();
  SoundStream* stream =
      (device && channel >= 0 && channel < 10) ? Snd_SlotStream(device, VOICE_SLOT_BASE + channel) : nullptr;
  // Stays 0 without a stream or a positive length, and that 0 is still stored.
  i64 ms = 0;
  if (stream) {
    const double length = SndStream_GetLengthBytes(stream);
    // Each full 100 bytes count as 2 ms: 100,050 bytes give 1000.5, cut to 1000, hence 2000 ms.
    // The test against 1e9 keeps a huge length away from the integer conversion.
    if (length > 0) ms = length < 1e9 ? 2 * (i64)std::trunc(0.01 * length) : 0x7FFF;
  }
  // The message command reads the variable as a signed count of milliseconds.
  if (ms > 0x7FFF) ms = 0x7FFF;
  Scr_SetVar(VAR_TIMED_MESSAGE, (u16)ms);
}

// State of one pass of Text_Layout. The aggregate initialiser there fills ms, out, outLen and
// colour by position, so the order of these four members matters.
struct LayoutWalk {
  MessageState& ms;
  char out[MSG_TEXT_SIZE];
  int outLen = 0;
  i32 colour;
  i32 keyword = -1;
  u8 effect = 0;
  u32 wait = 0;

  void SetCell(int c) {
    ms.colours[c] = (u8)colour;
    ms.keywords[c] = keyword < 0 ? KEYWORD_NONE : (u16)keyword;
    // A wait already in the cell wins: %T writes its value ahead at outLen, and the running %WS
    // wait must not replace it when the character arrives.
    if (ms.waits[c] == 0) ms.waits[c] = wait;
  }
  // A double-byte character comes with n = 2 and gets the same attributes in both cells, which
  // keeps array index and byte offset equal.
  void Char(const char* p, int n) {
    for (int k = 0; k < n; ++k) {
      const int c = outLen + k;
      SetCell(c);
      ms.effects[c] = effect;
      ms.sizes[c] = (u32)Text_ClampSize(ms.charSize);
      out[c] = p[k];
    }
    outLen += n;
    ms.noVisibleChar = 0;
    ms.endsWithBreak = 0;
  }
  // Both \n and %N take two bytes of input and put out two, so the output cannot outgrow the
  // source. The two cells receive colour, keyword and wait; effect and size are not written.
  void Break() {
    SetCell(outLen);
    SetCell(outLen + 1);
    out[outLen++] = '\\';
    out[outLen++] = 'n';
    ms.endsWithBreak = 1;
  }
};

}  // namespace

int Text_ControlCodeLength(const char* p) {
  const ControlCode* c = MatchCode(p);
  if (!c || c->kind == CODE_BREAK || c->kind == CODE_N) return 0;
  // %C000F counts 6 bytes, but %C00 at the end of a text only 2. The ruby offsets rest on this
  // number, so it has to agree with what Text_Layout steps over.
  return c->length + (OperandPresent(p + c->length, c->operand) ? c->operand : 0);
}

// text is written only after the whole walk, which is what lets a malformed annotation return with
// the text untouched.
void Text_ParseRuby(char* text, int append) {
  RubyTable& table = g_MessageState.ruby;
  if (!append) table = RubyTable{};
  if (table.count > (u32)RUBY_MAX) table.count = RUBY_MAX;
  const u32 countAtEntry = table.count;

  char src[MSG_TEXT_SIZE];
  const int len = CopyBounded(src, text);
  char out[MSG_TEXT_SIZE];
  int outLen = 0, codeBytes = 0, i = 0;
  while (i < len) {
    const char* p = src + i;
    // Pairs are tested first because a Shift-JIS trail byte can have the value of { or of a
    // backslash and must not start markup.
    if (Text_IsSjisPair(p)) {
      out[outLen++] = p[0];
      out[outLen++] = p[1];
      i += 2;
      continue;
    }
    const int code = Text_ControlCodeLength(p);
    if (code > 0) {
      std::memcpy(out + outLen, p, (size_t)code);
      outLen += code;
      // These bytes vanish in the layout, so they are tallied and taken off later offsets. \n and
      // %N give 0 above and pass as ordinary bytes, since the layout keeps two bytes for them.
      codeBytes += code;
      i += code;
      continue;
    }
    if (*p != '{') {
      out[outLen++] = *p;
      ++i;
      continue;
    }
    const int baseStart = i + 1;
    int j = baseStart;
    while (j < len && src[j] != ':') j += Text_SjisCharBytes(src + j);
    const int readingStart = j + 1;
    int readingChars = 0;
    bool closed = false;
    if (j < len) {
      // Steps by whole characters because } is also a possible trail byte. readingChars counts
      // characters, while the limit below is in bytes.
      for (j = readingStart; j < len; j += Text_SjisCharBytes(src + j)) {
        if (src[j] == '}') {
          closed = true;
          break;
        }
        ++readingChars;
      }
    }
    const int readingBytes = j - readingStart;
    // Without a colon the reading loop never runs and closed stays false, which rejects the text
    // whatever readingBytes says. Restoring the count also drops entries added earlier in this
    // call.
    if (!closed || readingBytes > RUBY_READING_MAX) {
      table.count = countAtEntry;
      return;
    }
    const int baseBytes = readingStart - 1 - baseStart;
    if (table.count < (u32)RUBY_MAX) {
      RubyEntry& e = table.entries[table.count++];
      e = RubyEntry{};
      // For %K{AB:cd}E the two bytes of %K are in out but not in the final text, so the position
      // is 2 - 2 = 0. baseBytes is 2 and the text becomes %KABE.
      e.position = (u32)(outLen - codeBytes);
      e.readingChars = (u32)readingChars;
      e.baseBytes = (u32)baseBytes;
      std::memcpy(e.reading, src + readingStart, (size_t)readingBytes);
    }
    std::memcpy(out + outLen, src + baseStart, (size_t)baseBytes);
    outLen += baseBytes;
    i = j + 1;
  }
  std::memcpy(text, out, (size_t)outLen);
  text[outLen] = 0;
}

void Text_Layout(int colour, char* text, int append, int oldLength) {
  MessageState& ms = g_MessageState;
  Msg_StopCharWaitTimer();
  // Cleared before the walk so that the length of an earlier message does not survive; only a %V
  // in this text sets it again.
  Scr_SetVar(VAR_TIMED_MESSAGE, 0);

  char src[MSG_TEXT_SIZE];
  const int len = CopyBounded(src, text);

  // Keyword, effect and wait start fresh on each call, whereas charSize and alignment live in
  // g_MessageState and are not reset here.
  LayoutWalk w{ms, {}, 0, Text_ClampColourIndex(colour)};
  const int base = g_NovelMode ? 24 : 22;
  int i = 0;
  while (i < len) {
    // Output never runs ahead of input, so cell i has not been overwritten when it is read. Past
    // oldLength the last values stay in force: appended text continues with the colour and keyword
    // of the old part's last character, not with the colour argument.
    if (append && i < oldLength) {
      w.colour = Text_ClampColourIndex(ms.colours[i]);
      w.keyword = ms.keywords[i] == KEYWORD_NONE ? -1 : ms.keywords[i];
    }
    const char* p = src + i;
    if (Text_IsSjisPair(p)) {
      w.Char(p, 2);
      i += 2;
      continue;
    }
    const ControlCode* c = MatchCode(p);
    if (!c) {
      w.Char(p, 1);
      ++i;
      continue;
    }
    const char* operand = p + c->length;
    const bool full = OperandPresent(operand, c->operand);
    // Advancing before the switch means that codes without an action below, such as %X, still
    // disappear together with their operand.
    i += c->length + (full ? c->operand : 0);
    switch (c->kind) {
      case CODE_BREAK:
      case CODE_N: w.Break(); break;
      case CODE_LC: ms.alignment[0] = 1; break;
      case CODE_LR: ms.alignment[0] = 2; break;
      case CODE_LL:
      case CODE_LF: ms.alignment[0] = 0; break;
      case CODE_C:
        if (full)
          for (int k = 0; k < TEXT_COLOUR_COUNT; ++k)
            if (std::memcmp(operand, TEXT_COLOUR_CODES[k], 4) == 0) w.colour = k;
        break;
      case CODE_TS:
        if (full) {
          ++ms.keywordCodeCount;
          w.keyword = KeywordFromOperand(operand);
        } else {
          w.keyword = -1;
        }
        break;
      case CODE_TE: w.keyword = -1; break;
      case CODE_AS:
      case CODE_AS_LOWER:
        // Stored one higher, so %AS00 gives 1 and stays distinct from the initial 0.
        if (full) w.effect = (u8)(OperandOr(operand, 2, 0) + 1);
        break;
      case CODE_WS:
        if (full) {
          const int v = OperandOr(operand, 3, 0);
          w.wait = v > 0 ? (u32)v : 0;
        }
        break;
      case CODE_WE: w.wait = 0; break;
      case CODE_K: ms.innerWait = 1; break;
      case CODE_O:
      case CODE_E:
        // Skip mode, read skip or skipped effects each suppress the request; the two flags are
        // then left as they were, not cleared.
        if (!ms.skipMode && !ms.readSkip && !EffectsSkipped()) {
          ms.fadeOutRequest = 1;
          ms.fadeOutMessage = 1;
        }
        break;
      case CODE_V: SetVoiceTimedLength(); break;
      // An offset into the output, not the source, so that it matches the per-byte arrays.
      case CODE_W: ms.motionStartPos = w.outLen; break;
      case CODE_T:
        if (full) {
          const int v = OperandOr(operand, 3, 0);
          // Written ahead of the character that will land at outLen. A zero, as from %T000, does
          // not count as taken, and a running %WS wait then fills the cell.
          ms.waits[w.outLen] = v > 0 ? (u32)v : 0;
        }
        break;
      case CODE_XS:
        if (full) {
          int n = OperandOr(operand, 2, 0);
          // The operand is measured against base: before clamping, %XS11 gives 50 percent outside
          // novel mode and %XS18 gives 75 percent in it. 00 and 99 select base itself, hence 100.
          if (n == 0 || n == 99) n = base;
          ms.charSize = Text_ClampSize((i32)std::trunc((double)n / base * 100.0));
        }
        break;
      case CODE_XE: ms.charSize = 100; break;
      case CODE_FF: ms.showAtOnce = 1; break;
      case CODE_SIZE:
        // An operand that is not a number is removed as well and selects 100: before clamping,
        // %050 gives 50 and %abc gives 100.
        if (full) ms.charSize = Text_ClampSize(OperandOr(operand, 3, 100));
        break;
      case CODE_AE:
      case CODE_P:
      case CODE_P_LOWER:
      case CODE_FE:
      case CODE_FS:
      case CODE_X: break;
    }
  }

  std::memcpy(text, w.out, (size_t)w.outLen);
  text[w.outLen] = 0;
  // One alignment holds for all three lines, so the last alignment code in the text decides.
  ms.alignment[1] = ms.alignment[2] = ms.alignment[0];
  // A novel page starts every message on a new line anyway.
  if (g_NovelMode && ms.endsWithBreak && !ms.noVisibleChar && w.outLen >= 2 &&
      Text_SjisIsCharStart(text, w.outLen - 1) && Text_IsBreakAt(text + w.outLen - 2)) {
    // AB\n shrinks from 4 bytes to 2. While noVisibleChar is set the break is kept.
    text[w.outLen - 2] = 0;
    ms.endsWithBreak = 0;
  }
}

void Text_InsertBreak(int sourcePos, int movedBytes, int insertedSoFar) {
  MessageState& ms = g_MessageState;
  // Earlier insertions have already shifted the cells, so their bytes are added: position 40 after
  // one break, with nothing moved, is cell 42. Summing in 64 bits avoids overflow ahead of the
  // range check.
  const i64 at = (i64)sourcePos - movedBytes + insertedSoFar;
  if (at < 0 || at >= MSG_TEXT_SIZE) return;
  const int i = (int)at;
  // Negative at the very last cell, where nothing can move and the loop below clears just that
  // one.
  const int keep = MSG_TEXT_SIZE - i - 2;
  if (keep > 0) {
    // The five arrays must shift together or attributes drift away from their characters. memmove
    // is needed because source and target overlap.
    std::memmove(ms.colours + i + 2, ms.colours + i, (size_t)keep * sizeof ms.colours[0]);
    std::memmove(ms.keywords + i + 2, ms.keywords + i, (size_t)keep * sizeof ms.keywords[0]);
    std::memmove(ms.waits + i + 2, ms.waits + i, (size_t)keep * sizeof ms.waits[0]);
    std::memmove(ms.effects + i + 2, ms.effects + i, (size_t)keep * sizeof ms.effects[0]);
    std::memmove(ms.sizes + i + 2, ms.sizes + i, (size_t)keep * sizeof ms.sizes[0]);
  }
  for (int c = i; c < i + 2 && c < MSG_TEXT_SIZE; ++c) {
    ms.colours[c] = 0;
    ms.keywords[c] = KEYWORD_NONE;
    ms.waits[c] = 0;
    ms.effects[c] = 0;
    ms.sizes[c] = 0;
  }
  const u32 count = ms.ruby.count > (u32)RUBY_MAX ? RUBY_MAX : ms.ruby.count;
  for (u32 r = 0; r < count; ++r)
    if (ms.ruby.entries[r].position >= (u32)i) ms.ruby.entries[r].position += 2;
}

void Text_ParseMarkup(char* text, u8* colours, u16* keywords) {
  char src[MSG_TEXT_SIZE];
  const int len = CopyBounded(src, text);
  char out[MSG_TEXT_SIZE];
  int outLen = 0;
  i32 colour = TEXT_COLOUR_DEFAULT, keyword = -1;
  auto put = [&](const char* p, int n) {
    for (int k = 0; k < n; ++k) {
      colours[outLen] = (u8)colour;
      keywords[outLen] = keyword < 0 ? KEYWORD_NONE : (u16)keyword;
      out[outLen++] = p[k];
    }
  };
  int i = 0;
  while (i < len) {
    const char* p = src + i;
    if (Text_IsSjisPair(p)) {
      put(p, 2);
      i += 2;
      continue;
    }
    const ControlCode* c = MatchCode(p);
    // A bare % is copied as one character and what follows stays: 50%100 is unchanged here,
    // whereas the layout reads %100 as a size.
    if (!c || c->kind == CODE_SIZE) {
      put(p, 1);
      ++i;
      continue;
    }
    // Codes that do nothing here still remove their operand (%FF takes three characters).
    int operand = c->operand;
    // The table gives %FF no operand and the layout follows that: %FF123A leaves A here but 123A
    // there.
    switch (c->kind) {
      case CODE_FF: operand = 3; break;
      default: break;
    }
    const char* arg = p + c->length;
    const bool full = OperandPresent(arg, operand);
    i += c->length + (full ? operand : 0);
    switch (c->kind) {
      case CODE_BREAK:
      case CODE_N: put("\\n", 2); break;
      case CODE_C:
        if (full)
          for (int k = 0; k < TEXT_COLOUR_COUNT; ++k)
            if (std::memcmp(arg, TEXT_COLOUR_CODES[k], 4) == 0) colour = k;
        break;
      case CODE_TS: keyword = full ? KeywordFromOperand(arg) : -1; break;
      case CODE_TE: keyword = -1; break;
      default: break;
    }
  }
  std::memcpy(text, out, (size_t)outLen);
  text[outLen] = 0;
}

void Text_NarrowPunctuation(char* text, size_t capacity) {
  if (!text || capacity == 0) return;
  struct Narrow {
    u8 lead, trail;
    const char* to;
  };
  static const Narrow TABLE[] = {
      {0x87, 0x49, "   "}, {0x87, 0x53, " "},    {0x81, 0x44, "."},    {0x81, 0x75, "\xA2"},
      {0x81, 0x76, "\xA3"}, {0x81, 0x41, "\xA4"}, {0x81, 0x42, "\xA1"}, {0x81, 0x49, "!"},
      {0x81, 0x45, "\xA5"}, {0x81, 0x69, "("},    {0x81, 0x6A, ")"},
  };
  const size_t limit = capacity - 1;
  // A text that fills its buffer without a terminator is taken up to the last whole
  // character that leaves room for one.
  std::string src(text, strnlen(text, capacity));
  if (src.size() == capacity) src.resize((size_t)Text_SjisFitBytes(src.c_str(), (int)std::min(limit, (size_t)0x7FFFFFFF)));
  const size_t len = src.size();
  std::string out;
  out.reserve(len + 8);
  size_t i = 0;
  while (i < len) {
    const char* p = src.c_str() + i;
    const char* piece = p;
    size_t pieceLen = 1, used = 1;
    const int code = Text_ControlCodeLength(p);
    // Codes are copied whole, operand included, so the filter changes only the text around them.
    if (code > 0) {
      pieceLen = used = (size_t)code;
    } else if (Text_IsSjisPair(p)) {
      pieceLen = used = 2;
      for (const Narrow& n : TABLE)
        if ((u8)p[0] == n.lead && (u8)p[1] == n.trail) {
          piece = n.to;
          pieceLen = std::strlen(n.to);
        }
    }
    if (i + used > len) break;
    // One replacement is longer than its source, three bytes for two, so the output can outgrow
    // the input. With capacity 8, three such characters stop after 6 bytes, because 9 exceeds 7.
    if (out.size() + pieceLen > limit) break;
    out.append(piece, pieceLen);
    i += used;
  }
  std::memcpy(text, out.data(), out.size());
  text[out.size()] = 0;
}
