/*
 * Draws the message text, speaker name, ruby and keyword links into the text layer, and composes
 * the touched rectangles into the window picture. The text comes in through a view whose packed
 * words must already be measured. A line cursor carries the position from one partial draw to the
 * next, so a message can appear in pieces or be replayed from the start up to the bytes shown.
 * Keyword drawing also fills g_TextLinks, which the hit test and cursor shape read later.
 */
#include "text/msg_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "app/sys.h"
#include "gfx/blit.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/system_save.h"
#include "text/choice.h"
#include "text/font.h"
#include "text/glyph_colours.h"
#include "text/glyph_fade.h"
#include "text/glyph_render.h"
#include "text/metrics.h"
#include "text/msg_window.h"
#include "text/sjis.h"
#include "text/novel_state.h"
#include "ui/ui_services.h"
#include "ui/yes_no.h"

std::vector<TextLink> g_TextLinks;
u32 g_CursorIndex;

namespace {

int CellOf(int size, int unit) { return (int)std::trunc(size * 0.01 * unit); }

// Text and words are parallel arrays, so the length stops at the number of cells the view holds
// even if the text runs on.
u32 ViewLength(const MsgTextView& v) {
  const u32 len = (u32)strnlen(v.text, MSG_TEXT_SIZE);
  return std::min(len, v.cells);
}

// Bytes on display line `line` of the view, its first byte, width and height (the same
// rule as the message's own line measure, bounded by the cells the view holds).
int MeasureViewLine(const MsgTextView& v, u32 line, int* start, int* width, int* height) {
  const u32 len = ViewLength(v);
  int count = 0, w = 0, h = 0, first = -1;
  for (u32 i = 0; i < len; ++i) {
    const u32 word = v.words[i];
    if (Text_MetricsLine(word) == (line & 7)) {
      if (first < 0) first = (int)i;
      ++count;
      const int s = (int)Text_MetricsSize(word);
      w += CellOf(s, 11);
      if (s != 0) h = (int)Text_MetricsHeight(word);
    } else if (first >= 0) {
      break;
    }
  }
  // A line with no bytes reports the text's end as its start and a count of 0, which
  // Msg_DrawTextRange takes as being past the last measured line.
  if (start) *start = first < 0 ? (int)len : first;
  if (width) *width = w;
  if (height) *height = h;
  return count;
}

// Width of the bytes [from, to) of one line.
int WidthBetween(const MsgTextView& v, u32 from, u32 to) {
  int sum = 0;
  for (u32 i = from; i < to && i < v.cells; ++i) sum += CellOf((int)Text_MetricsSize(v.words[i]), 11);
  return sum;
}

bool Smoothing() { return g_FontClearType != 0; }

// The text layer over rectangle r of the window, on top of the window picture without
// text: the same bytes however often a place is composed.
void ComposeRect(const GfxRect& r) {
  // Does nothing while g_MsgSceneChanged is set, so a full rebuild can fill the text layer without
  // touching the window picture.
  if (!Smoothing() || g_MsgSceneChanged || !g_MsgTextAlpha) return;
  GfxRect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, MSG_WINDOW_WIDTH),
            std::min(r.bottom, MSG_WINDOW_HEIGHT)};
  if (c.left >= c.right || c.top >= c.bottom) return;
  const GfxPoint at{c.left, c.top};
  Blt_Blend(GfxSize{c.right - c.left, c.bottom - c.top}, at, SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_FRAME,
            SLOT_MESSAGE_TEXT, at, at, 0, g_MsgTextAlpha, BLEND_MASK_ALPHA,
            (size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT);
}

// The first rectangle replaces the initial one instead of joining it, so the caller's empty start
// rectangle never stretches the result.
void UniteRect(GfxRect* into, bool* any, const GfxRect& r) {
  if (!*any) {
    *into = r;
    *any = true;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

}  // namespace

// A glyph edge reaches one pixel beyond the measured cells, so the rectangle has to include it or
// the rim would be left out of the composition.
GfxRect Msg_GrowForEdge(GfxRect r) {
  if (g_Settings.FontEdge) {
    --r.left;
    --r.top;
    ++r.right;
    ++r.bottom;
  }
  return r;
}

// The arrays are borrowed from g_MessageState, not copied, so the view follows later changes to
// them, while textColour and fontChoice are fixed at the call.
MsgTextView Msg_CurrentTextView() {
  const MessageState& ms = g_MessageState;
  return MsgTextView{ms.text,      ms.colours,   ms.effects,       ms.sizes, ms.keywords, ms.alignment,
                     &ms.ruby,     ms.textColour, ms.fontChoice,    (u32)MSG_TEXT_SIZE};
}

int Msg_LineStartX(u32 alignment, int width) {
  int x = MSG_TEXT_LEFT;
  if (alignment == 1) x = MSG_CENTRE_X - width / 2;
  else if (alignment == 2) x = MSG_RIGHT_X - width;
  // A line wider than its alignment allows starts at the left edge instead of before it.
  return x < MSG_TEXT_LEFT ? MSG_TEXT_LEFT : x;
}

// ---- line drawers ----------------------------------------------------------------------

int Text_DrawSizedLine(int slot, const char* text, u32 len, const u16* keywords, const u32* words, int x, int y,
                       int colour, u8* alpha, const u8* colours, u32 fontChoice, GfxRect* rect, int novel) {
  const char* face = Cfg_GetFontFace((int)fontChoice);
  const int cellUnit = novel ? 12 : 11, glyphUnit = novel ? 24 : 22;
  int maxHeight = 0, runX = x;
  bool any = false;
  GfxRect united{x, y, x, y};
  u32 i = 0;
  std::string run;
  while (i < len) {
    const u16 kw = keywords ? keywords[i] : KEYWORD_NONE;
    u32 j = i + 1;
    if (kw != KEYWORD_NONE) {
      while (j < len && (keywords ? keywords[j] : KEYWORD_NONE) == kw) ++j;
      // In the message window a keyword shows as the glossary's underlined link (white
      // once read, grey before), at its measured width, and is registered where it lies on
      // the screen; elsewhere the text takes neither pixels nor width.
      const u32 size = Text_MetricsSize(words[i]);
      // A keyword run is grouped by id alone, so its first byte sets the size and y offset for all
      // of it.
      const int cell = CellOf((int)size, cellUnit), height = CellOf((int)size, glyphUnit);
      if (slot == SLOT_MESSAGE_TEXT && !novel && cell > 0 && height > 0) {
        const int c = kw < UNLOCK_FLAG_COUNT && g_UnlockFlags[kw] == 2 ? 15 : 7;
        const int top = y + (int)Text_MetricsYOffset(words[i]);
        run.assign(text + i, j - i);
        // One underscore per byte makes the underline as wide as the word, because cells are
        // counted in bytes too: a four-byte keyword gets four.
        const std::string line(j - i, '_');
        for (const std::string* t : {static_cast<const std::string*>(&run), &line}) {
          const i32 h = Text_DrawToSurface(slot, c, runX, top, cell, height, face, t->c_str(), alpha, nullptr, 0, 0);
          if (h > maxHeight) maxHeight = h;
        }
        const GfxRect drawn{runX, top, runX + cell * (int)(j - i), top + height};
        UniteRect(&united, &any, drawn);
        // The window position is added at drawing time, so the stored rectangle can be compared
        // directly with a pointer position.
        i32 wx = 0, wy = 0;
        Msg_GetWindowPos(&wx, &wy);
        g_TextLinks.push_back(
            TextLink{kw, GfxRect{drawn.left + wx, drawn.top + wy, drawn.right + wx, drawn.bottom + wy}});
        runX += cell * (int)(j - i);
      }
      i = j;
      continue;
    }
    const u32 size = Text_MetricsSize(words[i]);
    while (j < len && (keywords ? keywords[j] : KEYWORD_NONE) == KEYWORD_NONE && Text_MetricsSize(words[j]) == size) ++j;
    const int cell = CellOf((int)size, cellUnit), height = CellOf((int)size, glyphUnit);
    // Break cells have size 0 and form a run of their own, which is neither drawn nor moves runX.
    if (cell > 0 && height > 0) {
      run.assign(text + i, j - i);
      const int top = y + (int)Text_MetricsYOffset(words[i]);
      const i32 h = Text_DrawToSurface(slot, colour, runX, top, cell, height, face, run.c_str(), alpha,
                                       colours ? colours + i : nullptr, 0, 0);
      if (h > maxHeight) maxHeight = h;
      UniteRect(&united, &any, GfxRect{runX, top, runX + cell * (int)(j - i), top + (h > 0 ? h : height)});
      runX += cell * (int)(j - i);
    }
    i = j;
  }
  if (rect) *rect = united;
  return maxHeight;
}

// Places text on a fixed grid: a run starts at its byte offset times cellWidth, whatever came
// before it. Link rectangles are stored exactly as drawn, without the window position that
// Text_DrawSizedLine adds, so x and y should already be in the coordinates the hit test uses.
int Text_DrawLinkedLine(const char* text, u32 len, const u16* keywords, int slot, int x, int y, int colour,
                        int cellWidth, int height, u8* alpha, const u8* colours, u32 fontChoice) {
  const char* face = Cfg_GetFontFace((int)fontChoice);
  int maxHeight = 0;
  std::string run;
  u32 i = 0;
  while (i < len) {
    const u16 kw = keywords ? keywords[i] : KEYWORD_NONE;
    u32 j = i + 1;
    while (j < len && (keywords ? keywords[j] : KEYWORD_NONE) == kw) ++j;
    run.assign(text + i, j - i);
    const int rx = x + (int)i * cellWidth;
    if (kw != KEYWORD_NONE) {
      const int c = kw < UNLOCK_FLAG_COUNT && g_UnlockFlags[kw] == 2 ? 15 : 7;
      maxHeight = std::max(maxHeight, (int)Text_DrawToSurface(slot, c, rx, y, cellWidth, height, face, run.c_str(),
                                                              alpha, nullptr, 0, 0));
      const std::string line(j - i, '_');
      maxHeight = std::max(maxHeight, (int)Text_DrawToSurface(slot, c, rx, y, cellWidth, height, face, line.c_str(),
                                                              alpha, nullptr, 0, 0));
      g_TextLinks.push_back(TextLink{kw, GfxRect{rx, y, rx + (int)(j - i) * cellWidth, y + height}});
    } else {
      maxHeight = std::max(maxHeight, (int)Text_DrawToSurface(slot, colour, rx, y, cellWidth, height, face,
                                                              run.c_str(), alpha, colours ? colours + i : nullptr, 0,
                                                              0));
    }
    i = j;
  }
  return maxHeight;
}

GfxRect Text_DrawRuby(int baseWidth, int slot, int colour, int x, int y, int readingChars, double scale,
                      const char* reading, u8* alpha, int maxX) {
  if (y < 0) y = 0;
  const char* face = Cfg_GetFontFace(0);
  const int bytes = (int)strnlen(reading, 64);
  const int readingWidth = bytes * 4;
  if (bytes == 0) return GfxRect{x, y, x, y};
  if (baseWidth * scale > readingWidth) {
    // Equal gaps go before, between and after the characters. A base of 44 pixels with two
    // double-byte characters (16 pixels) leaves gaps of 28 / 3 = 9, so they start at x + 9 and x +
    // 26. The scale only decides whether to spread; it does not alter the gaps.
    const int gap = (baseWidth - readingWidth) / (readingChars + 1);
    int before = 0, first = 0, lastEnd = 0;
    int k = 0;
    for (int i = 0; i < bytes; ++k) {
      const int n = Text_SjisCharBytes(reading + i);
      // A length of 0 would leave i where it is and repeat forever.
      if (n == 0) break;
      const int cx = x + (k + 1) * gap + before;
      const std::string ch(reading + i, n);
      Text_DrawToSurface(slot, colour, cx, y, 4, 8, face, ch.c_str(), alpha, nullptr, 0, 0);
      if (k == 0) first = cx;
      lastEnd = cx + n * 4;
      before += n * 4;
      i += n;
    }
    return GfxRect{first, y, lastEnd, y + 8};
  }
  // A reading wider than its base hangs over both sides: 32 pixels over a base of 22 start at x -
  // 5. The result is then held between 0 and maxX, and a reading too wide even for that is left
  // out.
  int x0 = x + baseWidth / 2 - readingWidth / 2;
  if (x0 < 0) x0 = 0;
  if (x0 + readingWidth > maxX) {
    x0 = maxX - readingWidth;
    if (x0 < 0) return GfxRect{0, y, 0, y};
  }
  const std::string r(reading, bytes);
  Text_DrawToSurface(slot, colour, x0, y, 4, 8, face, r.c_str(), alpha, nullptr, 0, 0);
  return GfxRect{x0, y, x0 + readingWidth, y + 8};
}

// ---- the window's text -----------------------------------------------------------------

void Msg_DrawSpeakerName(const char* name, int colour, u32 fontChoice) {
  const int bytes = (int)strnlen(name, MSG_TEXT_MAX);
  if (bytes == 0) return;
  const std::string s(name, bytes);
  const i32 h = Text_DrawToSurface(SLOT_MESSAGE_TEXT, Text_ColourIndex(colour), MSG_NAME_X, MSG_NAME_Y, 11, 22,
                                   Cfg_GetFontFace((int)fontChoice), s.c_str(), g_MsgTextAlpha, nullptr, 0, 0);
  // The width is 11 pixels per byte, matching the cell width passed to the drawer, while the
  // height is the one the drawer returned.
  ComposeRect(Msg_GrowForEdge(GfxRect{MSG_NAME_X, MSG_NAME_Y, MSG_NAME_X + bytes * 11, MSG_NAME_Y + h}));
}

// Draws bytes from..to, one part of a line per pass. The cursor must describe the position at
// from: {0, 0} for byte 0, otherwise what the previous call left. It is advanced here, so
// consecutive calls continue on the same line.
void Msg_DrawTextRange(const MsgTextView& v, MsgLineCursor* cur, u32 from, u32 to, int addToFade, int finishAll) {
  const u32 len = ViewLength(v);
  if (to > len) to = len;
  u32 pos = from;
  const int colour = Text_ColourIndex(v.textColour);
  // One edge colour, taken from the first byte of the text, serves every part passed to the fade
  // list.
  const u32 edge = Text_ColorrefToRgb(g_TextEdgeColors[Text_ColourIndex(v.colours[0])]);
  // A line can hold only so many parts; the bound keeps damaged metrics from looping.
  for (int guard = 0; pos < to && guard < 4 * MSG_TEXT_SIZE; ++guard) {
    const u32 line = cur->lineIndex;
    int lineStart = 0, width = 0, height = 0;
    const int c = MeasureViewLine(v, line, &lineStart, &width, &height);
    const int d = (int)cur->lineBytesDrawn;
    u32 end = pos;
    bool atBreak = false;
    while (end < to) {
      if (Text_IsBreakAt(v.text + end) && end + 1 < len) {
        atBreak = true;
        break;
      }
      const int n = Text_SjisCharBytes(v.text + end);
      // Moves by whole characters, so a second byte that resembles the start of a break is not
      // tested. The step can pass the limit by a byte, hence the clamp after the loop.
      end += n ? (u32)n : 1;
    }
    if (end > to) end = to;
    // Line tops: the heights of the lines above, each with its gap.
    int top = 0;
    for (u32 l = 0; l < line; ++l) {
      int lh = 0;
      MeasureViewLine(v, l, nullptr, nullptr, &lh);
      top += lh + MSG_LINE_GAP;
    }
    if (c == 0 || top >= MSG_WINDOW_HEIGHT) {
      // Below the window (or past the measured lines): nothing more is drawn.
      cur->lineBytesDrawn += to - pos;
      break;
    }
    u32 partLen = end - pos;
    // A break that opens a line (nothing before it there) does not end that line: the
    // measure puts it on the line that follows.
    bool complete = atBreak && (d > 0 || partLen > 0);
    // The part reaches the end of the measured line, so it is cut there and the rest waits for the
    // next pass. With 70 bytes on the line and 60 drawn, a part of 30 is cut to 10. Clearing
    // atBreak matters, because the break found further on belongs to that later pass.
    if ((i64)partLen >= (i64)c - d) {
      i64 take = (i64)c - d;
      if (take < 0) take = 0;
      if (take > 0 && take < (i64)partLen && Text_SjisIsCharStart(v.text + pos, (int)take) &&
          Text_IsSjisPair(v.text + pos + take - 1))
        --take;
      partLen = (u32)take;
      complete = true;
      atBreak = false;
    }
    // Alignment is stored for the first three lines only; later ones start at the left.
    const u32 align = line < 3 ? v.alignment[line] : 0;
    const int startX = Msg_LineStartX(align, width);
    if (partLen > 0 && top < MSG_WINDOW_HEIGHT) {
      const u32 partEnd = pos + partLen;
      for (u32 k = 0; k < v.ruby->count && k < (u32)RUBY_MAX; ++k) {
        const RubyEntry& e = v.ruby->entries[k];
        // An empty base has no last byte, and the subtraction below would name the byte before it.
        if (e.baseBytes == 0) continue;
        const u32 last = e.position + e.baseBytes - 1;
        // A reading is drawn with the part that holds the last byte of its base, so it appears
        // once and not before the base is complete. For a base at bytes 10..13, a part covering
        // 8..11 skips it and the next one, 12..15, draws it.
        if (last < pos || last >= partEnd) continue;
        int baseWidth = 0;
        for (u32 b = e.position; b < e.position + e.baseBytes && b < len; ++b)
          baseWidth += CellOf((int)Text_MetricsSize(v.words[b]), 11);
        // The extra zero byte ends the string even when all 32 bytes of the reading are in use.
        char reading[RUBY_READING_SIZE + 1] = {};
        std::memcpy(reading, e.reading, RUBY_READING_SIZE);
        const GfxRect rr = Text_DrawRuby(baseWidth, SLOT_MESSAGE_TEXT, colour,
                                         startX + WidthBetween(v, (u32)lineStart, e.position),
                                         top + MSG_RUBY_OFFSET, (int)e.readingChars, 1.0, reading, g_MsgTextAlpha,
                                         MSG_WINDOW_WIDTH);
        ComposeRect(rr);
      }
      GfxRect r{};
      Text_DrawSizedLine(SLOT_MESSAGE_TEXT, v.text + pos, partLen, v.keywords ? v.keywords + pos : nullptr,
                         v.words + pos, startX + WidthBetween(v, (u32)lineStart, pos), top + MSG_TEXT_GLYPH_TOP, colour,
                         g_MsgTextAlpha, v.colours + pos, v.fontChoice, &r);
      r = Msg_GrowForEdge(r);
      ComposeRect(r);
      // The effect of the part's first byte applies to the whole part.
      if (addToFade)
        Glyph_ListAdd(Cfg_EffectiveMsgSpeed(), r, finishAll, g_Settings.EffectSkip && !g_InputLocked, 0,
                      v.effects ? v.effects[pos] : 0, 0, 0, edge, 0);
    }
    cur->lineBytesDrawn += partLen;
    pos += partLen;
    if (atBreak) {
      pos += 2;  // the break's two bytes
      // The measure counted an opening break among this line's bytes, so the cursor must too. On a
      // line of 12 bytes that begins with a break, 10 remain.
      if (!complete) cur->lineBytesDrawn += 2;
    }
    if (complete) {
      cur->lineIndex += 1;
      cur->lineBytesDrawn = 0;
    }
  }
}

// Brings the text back after the picture behind it changed. With flagOnly set, only the redraw
// flags are raised; otherwise the text image is drawn again as well.
void Msg_RebuildTextImage(int flagOnly) {
  if (Ui_YesNoOpen()) g_YesNo.redraw = 1;
  if (g_MsgShown) {
    // Has to be set before any drawing: it makes ComposeRect return at once, so the name and text
    // below reach only the text layer and its alpha.
    g_MsgSceneChanged = 1;
    if (g_NovelMode) {
      if (!flagOnly) Msg_DrawNovelPage();
      g_MsgNeedsRedraw = 1;
    } else if (!flagOnly) {
      const GfxRect all{0, 0, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT};
      Gfx_ClearSlotRect(SLOT_MESSAGE_TEXT, all);
      if (g_MsgTextAlpha) std::memset(g_MsgTextAlpha, 0, (size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT);
      // Drawing registers every visible link again, so old entries would remain as duplicates.
      g_TextLinks.clear();
      if (g_MsgHasName) Msg_DrawSpeakerName(g_MsgSpeakerName, g_MessageState.nameColour, g_MessageState.fontChoice);
      // Replays the text from byte 0 to the bytes already shown, without adding to the fade list.
      // The final cursor is stored back so that the reveal can go on from the same place.
      MsgLineCursor cur{0, 0};
      Msg_DrawTextRange(Msg_CurrentTextView(), &cur, 0, g_MsgShownBytes, 0, 0);
      g_MsgLineIndex = cur.lineIndex;
      g_MessageState.lineBytesDrawn = cur.lineBytesDrawn;
    }
  }
  // This and the choice flags are set even when no message is on display.
  g_FaceImage.drawn = 0;
  if (g_ChoiceBlock.active) {
    g_ChoiceBlock.redraw = 1;
    g_ChoiceBlock.questionRedraw = 1;
  }
}

// ---- links -----------------------------------------------------------------------------

int Text_HitTestLink(i32 x, i32 y) {
  for (const TextLink& l : g_TextLinks)
    if (x >= l.rect.left && x < l.rect.right && y >= l.rect.top && y < l.rect.bottom) return l.id;
  return -1;
}

void Text_SetCursorShape(int index) {
  // Posting only on a change keeps pointer movement within one area from queuing a message each
  // time.
  if ((u32)index == g_CursorIndex) return;
  g_CursorIndex = (u32)index;
  Plat_PostMessage(Plat_MakeMsg(PMSG_SETCURSOR));
}

void Text_UpdateLinkHover(i32 x, i32 y) {
  const bool hit = Text_HitTestLink(x, y) >= 0;
  // Links stay registered while the window is hidden, moving or under a dialog, so a hit alone
  // does not mean that the link can be used.
  const bool blocked = g_MsgHiddenByUser || g_MsgWindowAnimating || Ui_SaveLoadOpen() || g_Transition.active ||
                       Ui_YesNoOpen() || Ui_ShortcutOpen() || Ui_ConfigOpen();
  Text_SetCursorShape(hit && !blocked ? 1 : 0);
}
