// The backlog's display lines: the history's entries split into lines of at most 70
// bytes, with a name line before each message and the choice lists with their taken choice.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "text/markup.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/sjis.h"
#include "ui/backlog.h"
#include "ui/backlog_parts.h"

// Turns the message history into the flat list of display lines that the screen scrolls through.
// Backlog_BuildLines clears the old lines, collects new ones either straight from the history or
// by way of a table with a blank row after each entry, and sets the first line shown. Both ways
// read the entries oldest first, cut message text with Backlog_WrapText and end in Push, which
// keeps the five arrays of g_BacklogLines in step. Publish then hands out raw pointers into those
// arrays, so they hold only until the lines are freed or built again.
BacklogLines g_BacklogLines;

namespace {

constexpr int kEntryLines = 4;  // lines an entry takes at least
constexpr int kChoiceBytes = 73;
constexpr int kChoiceMax = 5;
// "】", "【" and "選択" in Shift-JIS.
constexpr char kOpenName[] = "\x81\x7A";
constexpr char kCloseName[] = "\x81\x79";
constexpr char kChoiceHeader[] = "\x81\x7A\x91\x49\x91\xF0\x81\x79";

bool IsBreak(const char* p) { return p[0] == '\\' && p[1] == 'n'; }

// The entries shown, oldest first: the ring's recorded ones, without the oldest of a full
// ring (its slot is the head, about to be overwritten).
std::vector<int> EntriesShown() {
  const int count = std::clamp(g_MessageHistory.count, 0, HISTORY_ENTRY_COUNT);
  std::vector<int> out;
  const int skip = count == HISTORY_ENTRY_COUNT ? 1 : 0;
  // The offset runs from -count for the oldest entry to -1 for the newest; a full ring starts one
  // later.
  for (int i = skip; i < count; ++i) out.push_back(Backlog_RingIndex(i - count));
  return out;
}

// Text lines of a message entry as they are shown: the recorded count, but never more than
// the text really splits into (a damaged count from a save cannot run past the text).
int TextLines(const MessageHistoryEntry& e) {
  char line[BACKLOG_LINE_BYTES + 1];
  int s = 0, t = 0, n = 0;
  const int wanted = std::max(e.lineCount, 0);
  while (n < wanted && Backlog_WrapText(n, line, e.text, &s, &t)) ++n;
  return n;
}

int EnabledChoices(const MessageHistoryEntry& e) {
  int k = 0;
  for (int i = 0; i < std::clamp(e.choiceCount, 0, kChoiceMax); ++i) k += e.choiceEnabled[i] ? 1 : 0;
  return k;
}

// Lines the entry takes: its name or header line, its text or choice lines, then empty
// lines up to four.
int EntryBudget(const MessageHistoryEntry& e) {
  const int body = e.isChoice ? EnabledChoices(e) : TextLines(e);
  // Two text lines need 1 + 2 = 3 and are filled up to 4; five need 6 and get no empty line after
  // them.
  return std::max(kEntryLines, 1 + body);
}

// A string of at most 70 bytes that ends where a character ends.
std::string Fit(const std::string& s) {
  return s.substr(0, (size_t)Text_SjisFitBytes(s.c_str(), std::min((int)s.size(), BACKLOG_LINE_BYTES)));
}

// "】name【", the name cut on a character boundary so that both brackets fit.
std::string NameLine(const char* name, size_t capacity) {
  std::string n(name, strnlen(name, capacity));
  // The two brackets take two bytes each, so the name may use 66 of the 70 bytes.
  const int room = BACKLOG_LINE_BYTES - 4;
  n.resize((size_t)Text_SjisFitBytes(n.c_str(), std::min((int)n.size(), room)));
  return kOpenName + n + kCloseName;
}

std::string ChoiceText(const MessageHistoryEntry& e, int i) {
  // Choice texts lie in fixed 73-byte fields of e.text: index 2 starts at byte 146 and is shown as
  // "3.". The number follows the field, so a disabled choice leaves a gap in the numbering.
  const char* t = e.text + kChoiceBytes * i;
  char number[8];
  std::snprintf(number, sizeof number, "%d.", i + 1);
  return Fit(number + std::string(t, strnlen(t, kChoiceBytes)));
}

void Push(BacklogLines& l, const std::string& text, i32 entry, i32 lineInEntry, i32 colour, i32 font, i32 start = 0,
          i32 end = 0, const u16* keywords = nullptr) {
  // Zero-filled, which supplies the NUL after the copied bytes.
  BacklogLine line{};
  const std::string fitted = Fit(text);
  std::memcpy(line.text, fitted.data(), fitted.size());
  std::fill(std::begin(line.keywordIds), std::end(line.keywordIds), KEYWORD_NONE);
  // Keyword ids are counted by byte of the entry's text and are moved to the line's own count: for
  // the range 70..100, id 70 lands in element 0 and 30 ids are copied.
  if (keywords)
    for (int i = 0; i < end - start && i < BACKLOG_LINE_BYTES; ++i) line.keywordIds[i] = keywords[start + i];
  line.range[0] = start;
  line.range[1] = end;
  l.text.push_back(line);
  l.entry.push_back(entry);
  l.lineInEntry.push_back(lineInEntry);
  l.colour.push_back(colour);
  l.font.push_back(font);
}

void PushEmpty(BacklogLines& l) { Push(l, "", -1, 0, 15, 0); }

// Must run after the last Push, because a growing vector moves its elements and would leave these
// pointers dangling.
void Publish(BacklogLines& l) {
  g_BacklogLineCount = (i32)l.entry.size();
  g_BacklogLineEntry = l.entry.data();
  g_BacklogLineInEntry = l.lineInEntry.data();
}

void CollectFromHistory(BacklogLines& l) {
  const std::vector<int> shown = EntriesShown();
  int total = 0;
  for (int index : shown) total += EntryBudget(g_MessageHistory.entries[index]);
  // A short history is padded at the front, so its newest entry still ends the page: two entries
  // of four lines get 12 empty lines before them.
  for (int i = total; i < BACKLOG_ROWS; ++i) PushEmpty(l);
  for (int index : shown) {
    const MessageHistoryEntry& e = g_MessageHistory.entries[index];
    const size_t before = l.entry.size();
    const int budget = EntryBudget(e);
    if (e.isChoice) {
      Push(l, kChoiceHeader, -1, 0, 2, 0);
      for (int i = 0; i < std::clamp(e.choiceCount, 0, kChoiceMax); ++i)
        if (e.choiceEnabled[i]) Push(l, ChoiceText(e, i), -1, 0, i == e.selectedChoice ? 12 : 0, 0);
    } else {
      const i32 font = (i32)e.fontChoice;
      // A message without a name still gets the empty bracket pair, so its name plate is drawn;
      // that line has entry -1 and carries no voice marker.
      if (e.hasName)
        Push(l, NameLine(e.name, sizeof e.name), index, 0, 2, font);
      else
        Push(l, std::string(kOpenName) + kCloseName, -1, 0, 2, 0);
      const int lines = TextLines(e);
      for (int j = 0; j < lines; ++j) {
        char text[BACKLOG_LINE_BYTES + 1];
        int s = 0, t = 0;
        Backlog_WrapText(j, text, e.text, &s, &t);
        Push(l, text, index, j, 0, font, s, t, e.keywordIds);
      }
    }
    while (l.entry.size() < before + (size_t)budget) PushEmpty(l);
  }
}

// The table's kinds: empty, name, text, the choice taken.
constexpr i32 kKindColour[4] = {15, 8, 15, 4};
constexpr i32 kKindFont[4] = {0, 1, 1, 1};

void CollectFromTable(BacklogLines& l, const std::vector<BacklogTableLine>& table) {
  for (const BacklogTableLine& r : table) {
    const int kind = std::clamp(r.kind, 0, 3);
    char text[BACKLOG_LINE_BYTES + 1] = {};
    std::memcpy(text, r.text.data(), std::min(r.text.size(), (size_t)BACKLOG_LINE_BYTES));
    Text_NarrowPunctuation(text, sizeof text);
    i32 start = 0, end = 0;
    // Only the byte range is wanted here; DrawRuby needs it to find the readings of this line.
    // Choice rows have entry -1 and keep 0, 0.
    if (r.entry >= 0 && r.entry < HISTORY_ENTRY_COUNT && kind == 2) {
      char unused[BACKLOG_LINE_BYTES + 1];
      Backlog_WrapText(r.lineInEntry, unused, g_MessageHistory.entries[r.entry].text, &start, &end);
    }
    Push(l, text, r.entry, r.lineInEntry, kKindColour[kind], kKindFont[kind], start, end);
  }
  while (l.entry.size() < (size_t)BACKLOG_ROWS) PushEmpty(l);
}

}  // namespace

int Backlog_WrapText(int j, char* out, const char* text, int* start, int* end) {
  if (!text || j < 0) return 0;
  const char* p = text;
  const char* const limit = text + strnlen(text, HISTORY_TEXT_SIZE);
  for (int line = 0; p < limit; ++line) {
    // A lead byte is stepped over together with its trail byte, because a Shift-JIS trail byte can
    // be 0x5C, a backslash, and would otherwise pass for the start of a break.
    const char* stop = p;
    while (stop < limit && !IsBreak(stop)) stop += Text_IsSjisLeadByte((u8)*stop) && stop + 1 < limit ? 2 : 1;
    if (stop > limit) stop = limit;
    const size_t part = (size_t)(stop - p);
    size_t take = part;
    const char* next = stop;
    if (part > (size_t)BACKLOG_LINE_BYTES) {
      size_t walked = 0;
      while (walked < (size_t)BACKLOG_LINE_BYTES)
        walked += Text_IsSjisLeadByte((u8)p[walked]) && walked + 1 < part ? 2 : 1;
      // walked ends at 70 or 71. One single-byte character and 35 double-byte ones make 71, so 69
      // bytes are taken and the last character opens the next line.
      take = walked > (size_t)BACKLOG_LINE_BYTES ? BACKLOG_LINE_BYTES - 1 : BACKLOG_LINE_BYTES;
      next = p + take;
    } else if (IsBreak(stop)) {
      // Both break bytes are consumed, so a text that ends in a break gets no extra empty line,
      // while two breaks in a row give one.
      next = stop + 2;
    }
    if (line == j) {
      std::memcpy(out, p, take);
      out[take] = 0;
      *start = (int)(p - text);
      *end = (int)(p - text + (ptrdiff_t)take);
      return 1;
    }
    p = next;
  }
  return 0;
}

std::vector<BacklogTableLine> Backlog_BuildLineTable() {
  std::vector<BacklogTableLine> table;
  for (int index : EntriesShown()) {
    const MessageHistoryEntry& e = g_MessageHistory.entries[index];
    if (e.isChoice) {
      table.push_back({1, kChoiceHeader, -1, 0});
      for (int i = 0; i < std::clamp(e.choiceCount, 0, kChoiceMax); ++i)
        if (e.choiceEnabled[i]) table.push_back({i == e.selectedChoice ? 3 : 2, ChoiceText(e, i), -1, 0});
    } else {
      if (e.hasName) table.push_back({1, NameLine(e.name, sizeof e.name), index, 0});
      const int lines = TextLines(e);
      for (int j = 0; j < lines; ++j) {
        char text[BACKLOG_LINE_BYTES + 1];
        int s = 0, t = 0;
        Backlog_WrapText(j, text, e.text, &s, &t);
        table.push_back({2, text, index, j});
      }
    }
    table.push_back({0, "", -1, 0});
  }
  return table;
}

int Backlog_BuildLines(int flag) {
  Backlog_FreeLines();
  try {
    BacklogLines& l = g_BacklogLines;
    if (flag == 1) {
      const std::vector<BacklogTableLine> table = Backlog_BuildLineTable();
      if (table.empty()) return 0;
      CollectFromTable(l, table);
      g_BacklogScroll = 0;
    } else {
      CollectFromHistory(l);
      g_BacklogScroll = std::max((i32)l.entry.size() - BACKLOG_ROWS, 0);
    }
    Publish(l);
    return 1;
  } catch (const std::bad_alloc&) {
    // Push may have failed between two arrays; dropping them all restores equal lengths.
    Backlog_FreeLines();
    return 0;
  }
}

void Backlog_FreeLines() {
  g_BacklogLines = BacklogLines{};
  g_BacklogLineCount = 0;
  g_BacklogLineEntry = g_BacklogLineInEntry = nullptr;
}

const char* Backlog_LineText(int i) {
  return i >= 0 && (size_t)i < g_BacklogLines.text.size() ? g_BacklogLines.text[(size_t)i].text : "";
}
int Backlog_LineColour(int i) {
  return i >= 0 && (size_t)i < g_BacklogLines.colour.size() ? g_BacklogLines.colour[(size_t)i] : -1;
}
int Backlog_LineFont(int i) {
  return i >= 0 && (size_t)i < g_BacklogLines.font.size() ? g_BacklogLines.font[(size_t)i] : -1;
}
