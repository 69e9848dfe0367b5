/*
 * Turns the per-byte size percents of the message into display lines and packed metrics words, and
 * derives the window's small geometry from the settings and the novel page. Text_PrepareMessage
 * runs the steps in order; measuring comes last, since it overwrites the percents the layout left
 * in the size array. The line queries then read only the packed words, so they give sensible
 * answers only after measuring.
 */
#include "app/settings.h"
#include "text/metrics.h"

#include <cmath>
#include <cstring>

#include "text/font_metrics.h"
#include "text/glyph_cache.h"
#include "text/kinsoku.h"
#include "text/markup.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/sjis.h"
#include "text/choice.h"

namespace {

struct Geometry {
  int cell;   // half-width cell at 100 %
  int glyph;  // glyph height at 100 %
  int box;    // text box width in pixels
};

Geometry CurrentGeometry() { return g_NovelMode ? Geometry{12, 24, 840} : Geometry{11, 22, 770}; }

// Truncates toward zero: 150 percent of an 11-pixel cell is 16, not 16.5.
int Scaled(int size, int unit) { return (int)std::trunc(size * 0.01 * unit); }

// A size array cell as a percent the packed word can carry.
int CellSize(u32 v) { return v > (u32)MSG_SIZE_MAX ? MSG_SIZE_MAX : (int)v; }

// The glyph metrics are asked first, and the font itself only when that call returns false.
int DescentOf(int size, const Geometry& g, const char* face) {
  const int width = Scaled(size, g.cell), height = Scaled(size, g.glyph);
  TextMetrics tm{};
  if (!Glyph_GetTextMetrics(width, height, face, &tm)) Font_GetMetrics(width, height, face, &tm);
  return tm.tmDescent;
}

// Puts the bytes [start, end) on display line `line`, m being the largest size among them.
void PackLine(int start, int end, u32 line, int m, const Geometry& g, const char* face) {
  u32* sizes = g_MessageState.sizes;
  const int h = Scaled(m, g.glyph);
  bool mixed = false;
  // Sizes have to be compared before the second loop, which replaces each percent by its packed
  // word.
  for (int k = start; k < end; ++k) mixed |= CellSize(sizes[k]) != m;
  const int largestDescent = mixed ? DescentOf(m, g, face) : 0;
  for (int k = start; k < end; ++k) {
    const int s = CellSize(sizes[k]);
    // Smaller characters move down by the height difference, then by the descent difference, so
    // that they share a baseline with the largest. At 150 percent the line is 33 pixels high, so a
    // 100 percent character starts from 33 - 22 = 11.
    int y = h - Scaled(s, g.glyph);
    if (s != m) y += DescentOf(s, g, face) - largestDescent;
    if (y < 0) y = 0;
    sizes[k] = Text_PackMetrics((u32)s, line, (u32)y, (u32)h);
  }
}

}  // namespace

// Scales the 70 cells down by the glyph height: 150 percent gives 22 * 70 / 33 = 46. Raising k to
// 1 keeps tiny sizes from dividing by zero.
int Msg_LineChars(int size) {
  if (size == 100) return 70;
  const int base = g_NovelMode ? 24 : 22;
  int k = Scaled(size, base);
  if (k < 1) k = 1;
  return base * 70 / k;
}

// Run it once per layout: a second pass would take the packed words for percents.
void Text_MeasureMessage() {
  MessageState& ms = g_MessageState;
  const char* t = ms.text;
  const int len = (int)strnlen(t, MSG_TEXT_MAX);
  const Geometry g = CurrentGeometry();
  const char* face = Cfg_GetFontFace((int)ms.fontChoice);

  u32 line = 0;
  int lineStart = 0, w = 0, m = 0;
  int i = 0;
  while (i < len) {
    if (Text_IsBreakAt(t + i)) {
      const bool empty = i == lineStart;
      if (!empty) PackLine(lineStart, i, line, m, g, face);
      // Break cells get size 0, so they add no width or height. A break that opens a line does not
      // advance the line number, so its cells share the line of the text after it.
      ms.sizes[i] = ms.sizes[i + 1] = Text_PackMetrics(0, line, 0, 0);
      if (!empty) ++line;
      i += 2;
      lineStart = i;
      w = m = 0;
      continue;
    }
    const int bytes = (Text_IsSjisLeadByte((u8)t[i]) && i + 1 < len) ? 2 : 1;
    const int s = CellSize(ms.sizes[i]);
    const int cw = Scaled(s, g.cell) * bytes;
    w += cw;
    if (s > m) m = s;
    const bool last = i + bytes >= len;
    // Reaching the box exactly closes the line with this character in it: 70 cells of 11 pixels
    // make 770. A double-byte character after 69 cells would reach 781 and is carried.
    if (w >= g.box || last) {
      // A character that overflows the box begins the next line, unless it is the last
      // one or would leave this line empty. Its size was already counted for this line,
      // so a larger carried character raises the height of the line it leaves.
      const bool carry = w > g.box && !last && i > lineStart;
      if (carry) {
        PackLine(lineStart, i, line, m, g, face);
        lineStart = i;
        w = cw;
        m = s;
      } else {
        PackLine(lineStart, i + bytes, line, m, g, face);
        lineStart = i + bytes;
        w = m = 0;
      }
      ++line;
    }
    i += bytes;
  }
}

int Text_MeasureLine(const char* text, int line, int* width, int* height, const u32* words) {
  int count = 0, wsum = 0, h = 0;
  bool found = false;
  const int len = text ? (int)strnlen(text, MSG_TEXT_SIZE) : 0;
  for (int i = 0; i < len; ++i) {
    const u32 word = words[i];
    if (Text_MetricsLine(word) == (u32)(line & 7)) {
      found = true;
      ++count;
      const int s = (int)Text_MetricsSize(word);
      wsum += Scaled(s, 11);
      if (s != 0) h = (int)Text_MetricsHeight(word);
    } else if (found) {
      break;
    }
  }
  if (width) *width = wsum;
  if (height) *height = h;
  return count;
}

int Text_LineWidth(int line, int n) {
  const MessageState& ms = g_MessageState;
  const int len = (int)strnlen(ms.text, MSG_TEXT_SIZE);
  int sum = 0, taken = 0;
  bool found = false;
  for (int i = 0; i < len && taken < n; ++i) {
    const u32 word = ms.sizes[i];
    if (Text_MetricsLine(word) == (u32)(line & 7)) {
      found = true;
      const int s = (int)Text_MetricsSize(word);
      // Bytes are what n counts, so a double-byte character uses up two; break cells use none.
      if (s != 0) {
        sum += Scaled(s, 11);
        ++taken;
      }
    } else if (found) {
      break;
    }
  }
  return sum;
}

int Msg_TextTop() {
  const i64 entries = g_NovelPageEntries > (u32)HISTORY_ENTRY_COUNT ? HISTORY_ENTRY_COUNT : g_NovelPageEntries;
  const i64 pageLines = g_NovelPageLines;
  i64 y = 36;
  if (entries < 1) {
    y += 33 * pageLines;
  } else {
    // The current message is already in the history while it is revealed.
    const int skipCurrent = (g_MsgShown && !g_MsgRevealDone) ? 1 : 0;
    i64 summed = 0;
    for (int i = 0; i < (int)entries; ++i) {
      // Walks from the oldest block to the newest. Three entries use indices -3 to -1, or -4 to -2
      // while the current message is still being revealed.
      const MessageHistoryEntry& e = g_MessageHistory.entries[Backlog_RingIndex(i - (int)entries - skipCurrent)];
      y += (i64)e.lineCount * (9 + (i64)std::trunc(e.sizePercent * 0.24));
      summed += e.lineCount;
    }
    // Page lines not covered by the entries count 33 pixels each, the height of a 100 percent line
    // (9 + 24). Five page lines against three summed add 66.
    if (summed != pageLines) y += (pageLines - summed) * 33;
  }
  if (y > 0x7FFFFFFF) y = 0x7FFFFFFF;
  if (y < -0x7FFFFFFF) y = -0x7FFFFFFF;
  return (int)y;
}

// Centres rows of 61 pixels in a height of 380: three choices give (380 - 183) / 2 = 98.
int Choice_ListTopFor(int enabledChoices) { return (380 - enabledChoices * 61) / 2; }
int Choice_ListTop() { return Choice_ListTopFor(Choice_EnabledCount()); }

int Msg_AlphaForLevel(int level) {
  if (level < 1) level = 1;
  if (level > 11) level = 11;
  // Ten steps of 25.5 span 0 to 255; level 6 truncates to 127.
  return (int)std::trunc((level - 1) * 25.5);
}
int Msg_AlphaFromLevel() { return Msg_AlphaForLevel(g_Settings.MsgAlpha); }

void Text_PrepareMessage(char* text, int colour, int append, int oldLength) {
  Text_ParseRuby(text, append);
  Text_Layout(colour, text, append, oldLength);
  Text_WrapLines(text);
  Text_MeasureMessage();
}
