/*
 * Copies the message into a local buffer in pieces no wider than a line and inserts a
 * two-character \n break where a piece ends, or the next one begins, with a forbidden character.
 * Text_WrapLines drives this: FitLine cuts the output back, Text_InsertBreak is told of the break
 * for the per-byte data, and the moved bytes are read again from the input copy. The caller's text
 * is overwritten only at the end, whereas g_MessageState may change along the way and is restored
 * from a backup on giving up.
 */
#include "text/kinsoku.h"

#include <cstring>

#include "text/markup.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/sjis.h"

const char* const g_KinsokuNoStartHalf[] = {
    "\xA5", ")", "\xA3", "\xA4", "\xA1", "\xB0", "?", "!", "\xA7", "\xA8", "\xA9", "\xAA",
    "\xAB", "\xAC", "\xAD", "\xAE", "\xAF", nullptr};
const char* const g_KinsokuNoStartFull[] = {
    "\x81\x45", "\x81\x6A", "\x81\x76", "\x81\x78", "\x81\x74", "\x81\x7A", "\x81\x41",
    "\x81\x42", "\x81\x5B", "\x81\x48", "\x81\x49", "\x82\x9F", "\x82\xA1", "\x82\xA3",
    "\x82\xA5", "\x82\xA7", "\x82\xE1", "\x82\xE3", "\x82\xE5", "\x82\xC1", "\x83\x40",
    "\x83\x42", "\x83\x44", "\x83\x46", "\x83\x48", "\x83\x83", "\x83\x85", "\x83\x87",
    "\x83\x62", "\x81\x68", nullptr};
const char* const g_KinsokuNoEndHalf[] = {"(", "\xA2", nullptr};
const char* const g_KinsokuNoEndFull[] = {"\x81\x69", "\x81\x75", "\x81\x77",
                                          "\x81\x73", "\x81\x79", "\x81\x67", nullptr};

namespace {

bool Listed(const char* const* table, const char* p, int bytes) {
  for (; *table; ++table)
    if ((int)std::strlen(*table) == bytes && std::memcmp(*table, p, (size_t)bytes) == 0) return true;
  return false;
}

// The character that ends line[0..end): its bytes (1 or 2).
int LastCharBytes(const char* line, int end) { return Text_SjisIsCharStart(line, end) ? 1 : 2; }

bool EndsWithNoEnd(const char* line, int end) {
  if (end <= 0) return false;
  const int bytes = LastCharBytes(line, end);
  return Listed(bytes == 1 ? g_KinsokuNoEndHalf : g_KinsokuNoEndFull, line + end - bytes, bytes);
}

enum FitResult { FIT_OK, FIT_NONE, FIT_NO_ROOM };

// Walks back over listed characters, then writes the break over the line from the cut on. Mode 0
// turns "ab(" into "ab\n" with 1 byte moved. Mode 1 also takes the character before the listed
// ones, so "AB!" becomes "A\n" with 2 bytes moved and "B!" leads the next line.
FitResult FitLine(char* line, int capacity, int* movedBytes, int mode) {
  const int n = (int)strnlen(line, (size_t)(capacity > 0 ? capacity : 0));
  if (n == 0 || n >= capacity) return FIT_NONE;
  int end = n, moved = 0;
  while (end > 0) {
    const int bytes = LastCharBytes(line, end);
    const int start = end - bytes;
    const char* const* half = mode == 0 ? g_KinsokuNoEndHalf : g_KinsokuNoStartHalf;
    const char* const* full = mode == 0 ? g_KinsokuNoEndFull : g_KinsokuNoStartFull;
    if (Listed(bytes == 1 ? half : full, line + start, bytes)) {
      moved += bytes;
      end = start;
      continue;
    }
    int cut = end;
    if (mode != 0) {
      moved += bytes;
      cut = start;
    }
    // A break that leaves the line empty only moves the same text down a line again.
    if (cut == 0) return FIT_NONE;
    // Two bytes for the break and one for the terminator.
    if (cut + 3 > capacity) return FIT_NO_ROOM;
    line[cut] = '\\';
    line[cut + 1] = 'n';
    line[cut + 2] = 0;
    *movedBytes = moved;
    return FIT_OK;
  }
  return FIT_NONE;
}

// What a give-up puts back: every per-byte array and the ruby table.
struct WrapBackup {
  // The text itself needs no copy, because Text_WrapLines builds its result in a separate buffer.
  // A per-byte array added to MessageState that Text_InsertBreak changes must be added to both
  // Save and Restore.
  u8 colours[MSG_TEXT_SIZE];
  u16 keywords[MSG_TEXT_SIZE];
  u32 waits[MSG_TEXT_SIZE];
  u8 effects[MSG_TEXT_SIZE];
  u32 sizes[MSG_TEXT_SIZE];
  RubyTable ruby;

  void Save(const MessageState& ms) {
    std::memcpy(colours, ms.colours, sizeof colours);
    std::memcpy(keywords, ms.keywords, sizeof keywords);
    std::memcpy(waits, ms.waits, sizeof waits);
    std::memcpy(effects, ms.effects, sizeof effects);
    std::memcpy(sizes, ms.sizes, sizeof sizes);
    ruby = ms.ruby;
  }
  void Restore(MessageState& ms) const {
    std::memcpy(ms.colours, colours, sizeof colours);
    std::memcpy(ms.keywords, keywords, sizeof keywords);
    std::memcpy(ms.waits, waits, sizeof waits);
    std::memcpy(ms.effects, effects, sizeof effects);
    std::memcpy(ms.sizes, sizes, sizeof sizes);
    ms.ruby = ruby;
  }
};

}  // namespace

int Text_IsKinsoku(const char* p) {
  if (!p || !*p) return 0;
  // Trying one byte first cannot mistake half of a wide character: the listed single bytes are
  // ASCII or half-width katakana codes, which are not Shift-JIS lead bytes.
  if (Listed(g_KinsokuNoStartHalf, p, 1)) return 1;
  if (p[1] && Listed(g_KinsokuNoStartFull, p, 2)) return 1;
  return 0;
}

int Text_FitWidth(char* line, int capacity, int* movedBytes, int mode) {
  if (!line || !movedBytes) return 0;
  return FitLine(line, capacity, movedBytes, mode) == FIT_OK ? 1 : 0;
}

int Text_WrapLines(char* text) {
  MessageState& ms = g_MessageState;
  int lineMax = Msg_LineChars(ms.charSize);
  if (lineMax < 2) lineMax = 2;  // a piece always holds a whole character

  char in[MSG_TEXT_SIZE];
  const int len = Text_SjisFitBytes(text, MSG_TEXT_MAX);
  std::memcpy(in, text, (size_t)len);
  in[len] = 0;
  if (len == 0) return 1;

  // Static keeps these large arrays off the stack, but makes the function unfit for nested or
  // concurrent calls.
  static WrapBackup backup;
  backup.Save(ms);

  char out[MSG_TEXT_SIZE];
  int outLen = 0, lineStart = 0, inserted = 0, pos = 0;
  out[0] = 0;
  bool full = false;
  // Appends whole characters while they fit in 1,023 bytes; false once something did not.
  auto append = [&](const char* p, int n) {
    const int room = MSG_TEXT_MAX - outLen;
    int take = 0;
    while (take < n) {
      const int step = (take + 1 < n && Text_IsSjisPair(p + take)) ? 2 : 1;
      if (take + step > room) break;
      take += step;
    }
    std::memcpy(out + outLen, p, (size_t)take);
    outLen += take;
    out[outLen] = 0;
    if (take < n) full = true;
    return take == n;
  };

  while (pos < len && !full) {
    int paraEnd = pos;
    while (paraEnd < len && !Text_IsBreakAt(in + paraEnd)) paraEnd += Text_SjisCharBytes(in + paraEnd);
    const bool lastParagraph = paraEnd >= len;
    const int paraLen = paraEnd - pos;
    bool split = false;
    if (paraLen <= lineMax) {
      if (!append(in + pos, paraLen)) break;
      pos += paraLen;
      if (!lastParagraph) {
        // Checked before appending, since append could otherwise store the backslash and drop the
        // n.
        if (outLen + 2 > MSG_TEXT_MAX) {
          full = true;
          break;
        }
        append("\\n", 2);
        pos += 2;
        lineStart = outLen;
      }
    } else {
      int piece = lineMax;
      // With lineMax 5 and three double-byte characters, byte 4 starts the third one, so the piece
      // shrinks to 4. The split flag makes the rules below still run although the output is one
      // byte short of lineMax.
      if (Text_SjisIsCharStart(in + pos, piece) && Text_IsSjisPair(in + pos + piece - 1)) {
        --piece;
        split = true;
      }
      if (!append(in + pos, piece)) break;
      pos += piece;
    }
    if (!lastParagraph || (outLen < lineMax && !split)) continue;

    // At most one of the two modes inserts a break for a piece: after a mode 0 break, pos points
    // at a no-end character, and the no-end and no-start tables share no entry. Keep them
    // disjoint, or mode 1 would find an empty line and give up.
    for (int mode = 0; mode < 2; ++mode) {
      const bool applies = mode == 0 ? EndsWithNoEnd(out + lineStart, outLen - lineStart)
                                     : Text_IsKinsoku(in + pos) != 0;
      if (!applies) continue;
      int moved = 0;
      const FitResult r = FitLine(out + lineStart, MSG_TEXT_SIZE - lineStart, &moved, mode);
      // Running out of room keeps what was built so far and still returns 1, unlike a line with no
      // legal break, which undoes everything.
      if (r == FIT_NO_ROOM) {
        full = true;
        break;
      }
      if (r == FIT_NONE) {
        backup.Restore(ms);
        return 0;
      }
      // This call takes the input position before the step back and the bytes added by earlier
      // breaks, so pos and inserted change only afterwards. With lineMax 4, "abc(de" first gives
      // "abc(" and pos 4; the call gets 4, 1, 0, pos returns to 3, and the result is "abc\n(de".
      Text_InsertBreak(pos, moved, inserted);
      inserted += 2;
      pos -= moved;
      outLen = lineStart + (int)std::strlen(out + lineStart);
      lineStart = outLen;
    }
  }

  std::memcpy(text, out, (size_t)outLen + 1);
  return 1;
}
