// The novel page: the per-frame drawing of the message on display onto the page, its end,
// the fade-out of a finished block, and the redraw of the whole page from the history.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/settings.h"
#include "audio/voice.h"
#include "gfx/blit.h"
#include "gfx/motion.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/timers.h"
#include "surface_slots.h"
#include "text/choice.h"
#include "text/font.h"
#include "text/glyph_colours.h"
#include "text/glyph_fade.h"
#include "text/glyph_render.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "text/novel_state.h"
#include "text/sjis.h"
#include "ui/msg_buttons_state.h"

NovelDrawState g_NovelDraw;

namespace {

constexpr GfxRect kPage{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr size_t kPageBytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT;

int CellWidth(int size) { return (int)std::trunc(size * 0.12); }
int GlyphHeight(int size) { return (int)std::trunc(size * 0.24); }
int LineStep(int size) { return GlyphHeight(size) + NOVEL_LINE_GAP; }
bool Smoothing() { return g_FontClearType != 0; }
bool Skipping() { return g_SkipMode || g_ReadSkip; }
bool EffectsSkipped() { return g_Settings.EffectSkip && !g_InputLocked; }

bool ClipToPage(const GfxRect& r, GfxRect* out) {
  *out = GfxRect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, SCREEN_WIDTH),
                 std::min(r.bottom, SCREEN_HEIGHT)};
  return out->left < out->right && out->top < out->bottom;
}

void CopyRect(int dst, int src, const GfxRect& r, u32 flags = 0) {
  GfxRect c;
  if (!ClipToPage(r, &c)) return;
  const BltListEntry list[] = {{dst, src, &c, &c, flags}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

// The page over rectangle r: the backdrop with the glyphs blended on through the page
// alpha. Only with smoothing and while the page is not composed whole this frame.
void ComposeRect(const GfxRect& r) {
  u8* alpha = Novel_PageAlpha();
  GfxRect c;
  if (!Smoothing() || g_MsgSceneChanged || !alpha || !ClipToPage(r, &c)) return;
  const GfxPoint at{c.left, c.top};
  Blt_Blend(GfxSize{c.right - c.left, c.bottom - c.top}, at, SLOT_NOVEL_PAGE, SLOT_NOVEL_BACK, SLOT_NOVEL_GLYPHS, at,
            at, 0, alpha, BLEND_MASK_ALPHA, kPageBytes);
}

void ClearGlyphs(const GfxRect& r) {
  GfxRect c;
  if (!ClipToPage(r, &c)) return;
  Gfx_ClearSlotRect(SLOT_NOVEL_GLYPHS, c);
  u8* alpha = Novel_PageAlpha();
  if (!alpha) return;
  for (i32 y = c.top; y < c.bottom; ++y)
    std::memset(alpha + (size_t)y * SCREEN_WIDTH + c.left, 0, (size_t)(c.right - c.left));
}

// Slot 7 from the screen: darkened by the novel backdrop under mode byte 1.
void DrawBackdrop() {
  u8* mask = Novel_BackdropMask();
  if (g_NovelModeByte == 1 && mask && Gfx_SlotSurface(SLOT_NOVEL_BACKDROP)) {
    Blt_Blend(GfxSize{SCREEN_WIDTH, SCREEN_HEIGHT}, GfxPoint{0, 0}, SLOT_NOVEL_BACK, SLOT_SCREEN, SLOT_NOVEL_BACKDROP,
              GfxPoint{0, 0}, GfxPoint{0, 0}, 0, mask, BLEND_MASK_ALPHA, kPageBytes);
  } else {
    CopyRect(SLOT_NOVEL_BACK, SLOT_SCREEN, kPage);
  }
}

// One laid-out text as the page draws it: the message on display or a history entry. The
// per-byte colours and keyword ids may cover fewer bytes than the text (a history entry
// keeps colours for its first 219 bytes only); bytes beyond take the text colour.
struct NovelText {
  const char* text;
  u32 len;
  const u8* colours;
  u32 colourCells;
  const u16* keywords;
  u32 keywordCells;
  const u8* effects;  // null: none
  const RubyTable* ruby;
  const u32* alignment;  // lines 1..3
  u32 lineWidths[3];     // bytes of the first three lines
  int textColour;
  u32 fontChoice;
  int size;
};

NovelText CurrentText() {
  MessageState& ms = g_MessageState;
  NovelText v{};
  v.text = ms.text;
  v.len = (u32)strnlen(ms.text, MSG_TEXT_MAX);
  v.colours = ms.colours;
  v.colourCells = MSG_TEXT_SIZE;
  v.keywords = ms.keywords;
  v.keywordCells = MSG_TEXT_SIZE;
  v.effects = ms.effects;
  v.ruby = &ms.ruby;
  v.alignment = ms.alignment;
  std::memcpy(v.lineWidths, ms.lineWidths, sizeof v.lineWidths);
  v.textColour = ms.textColour;
  v.fontChoice = ms.fontChoice;
  v.size = Text_ClampSize(ms.charSize);
  return v;
}

int LineStartX(const NovelText& v, u32 line) {
  if (line >= 3) return NOVEL_TEXT_LEFT;
  const i64 cells = Msg_LineChars(v.size), cell = CellWidth(v.size), bytes = v.lineWidths[line];
  i64 x = NOVEL_TEXT_LEFT;
  if (v.alignment[line] == 1)
    x = NOVEL_TEXT_LEFT + cells * cell / 2 - bytes * cell / 2;
  else if (v.alignment[line] == 2)
    x = NOVEL_TEXT_LEFT + (cells - bytes) * cell;
  return (int)std::clamp<i64>(x, NOVEL_TEXT_LEFT, SCREEN_WIDTH);
}

// Draws bytes [pos, pos + n) of line `line` at x, y into slot 6 and the page alpha, with
// the rubies whose base ends there; the rectangle drawn.
GfxRect DrawPart(const NovelText& v, u32 pos, u32 n, int x, int y) {
  const int cell = CellWidth(v.size), height = GlyphHeight(v.size);
  const int colour = Text_ColourIndex(v.textColour);
  u8* alpha = Novel_PageAlpha();
  for (u32 k = 0; k < v.ruby->count && k < (u32)RUBY_MAX; ++k) {
    const RubyEntry& e = v.ruby->entries[k];
    if (e.baseBytes == 0 || e.position > v.len) continue;
    const u32 last = e.position + e.baseBytes - 1;
    if (last < pos || last >= pos + n) continue;
    char reading[RUBY_READING_SIZE + 1] = {};
    std::memcpy(reading, e.reading, RUBY_READING_SIZE);
    const int rx = x + ((int)e.position - (int)pos) * cell;
    ComposeRect(Text_DrawRuby((int)e.baseBytes * cell, SLOT_NOVEL_GLYPHS, colour, rx, y - 8, (int)e.readingChars, 1.0,
                              reading, alpha, SCREEN_WIDTH));
  }
  // The part in at most two runs: with its own colours and keyword ids, then without.
  const u32 covered = std::min(v.colourCells, v.keywordCells);
  const u32 first = pos >= covered ? 0 : std::min(n, covered - pos);
  if (first > 0)
    Text_DrawLinkedLine(v.text + pos, first, v.keywords + pos, SLOT_NOVEL_GLYPHS, x, y, colour, cell, height, alpha,
                        v.colours + pos, v.fontChoice);
  if (n > first)
    Text_DrawLinkedLine(v.text + pos + first, n - first, nullptr, SLOT_NOVEL_GLYPHS, x + (int)first * cell, y, colour,
                        cell, height, alpha, nullptr, v.fontChoice);
  return Msg_GrowForEdge(GfxRect{x, y, x + (int)n * cell, y + height});
}

// Draws bytes [from, to) of the text, line by line from its block top; the cursor is the
// line index and the bytes already drawn on that line. A part is drawn only on the first
// three lines of the message and while the page has room; the lines are counted anyway.
void DrawRange(const NovelText& v, u32 from, u32 to, u32* lineIndex, u32* lineBytes, int top, u32 pageLines,
               bool addToFade, bool finishAll) {
  if (to > v.len) to = v.len;
  const int cell = CellWidth(v.size);
  const u32 edge = Text_ColorrefToRgb(g_TextEdgeColors[Text_ColourIndex(v.colourCells ? v.colours[0] : 15)]);
  u32 pos = from;
  while (pos < to) {
    u32 end = pos;
    bool atBreak = false;
    while (end < to) {
      if (Text_IsBreakAt(v.text + end)) {
        atBreak = true;
        break;
      }
      const int b = Text_SjisCharBytes(v.text + end);
      end += b ? (u32)b : 1;
    }
    if (end > to) end = to;
    const u32 n = end - pos, line = *lineIndex;
    if (n > 0 && line < (u32)NOVEL_MESSAGE_MAX_LINES && (u64)pageLines + line < (u64)NOVEL_PAGE_MAX_LINES) {
      const int start = LineStartX(v, line);
      g_NovelPageLeft = start;
      const int x = start + (int)*lineBytes * cell;
      const i64 y = (i64)top + (i64)LineStep(v.size) * line;
      if (y < SCREEN_HEIGHT) {
        const GfxRect r = DrawPart(v, pos, n, x, (int)y);
        ComposeRect(r);
        if (addToFade)
          Glyph_ListAdd(Cfg_EffectiveMsgSpeed(), r, finishAll, EffectsSkipped(), 0, v.effects ? v.effects[pos] : 0,
                        cell, GlyphHeight(v.size), edge, 1);
      }
    }
    *lineBytes += n;
    pos = end;
    if (atBreak) {
      pos += 2;
      *lineIndex += 1;
      *lineBytes = 0;
    }
  }
}

// "【name】" at (38, top) into slot 6 and the page alpha; the rectangle drawn.
GfxRect DrawNameLine(const char* name, int nameColour, u32 fontChoice, int size, int top) {
  char line[NOVEL_NAME_LINE_SIZE];
  const int bytes = Novel_FormatNameLine(line, sizeof line, name);
  const int cell = CellWidth(size), height = GlyphHeight(size);
  const i32 h = Text_DrawToSurface(SLOT_NOVEL_GLYPHS, Text_ColourIndex(nameColour), NOVEL_TEXT_LEFT, top, cell, height,
                                   Cfg_GetFontFace((int)fontChoice), line, Novel_PageAlpha(), nullptr, 0, 0);
  return Msg_GrowForEdge(GfxRect{NOVEL_TEXT_LEFT, top, NOVEL_TEXT_LEFT + bytes * cell, top + (h > 0 ? h : height)});
}

// The block a fade-out takes away is gone from the page: the backdrop shows there again.
void RestoreBlock(const GfxRect& r) {
  CopyRect(SLOT_NOVEL_PAGE, SLOT_NOVEL_BACK, r);
  ClearGlyphs(r);
}

void FadeOutEnded() {
  MessageState& ms = g_MessageState;
  g_MsgFadeOutRunning = 0;
  g_MsgFinishReveal = 0;
  g_MsgShown = 0;
  RestoreBlock(ms.textFaded ? GfxRect{NOVEL_TEXT_LEFT, NOVEL_TEXT_TOP, SCREEN_WIDTH, SCREEN_HEIGHT}
                            : g_NovelDraw.fadeBlock);
}

// The end of the revealed message (the novel twin of the window's).
void EndOfMessage(bool revealedAtStart, u32 dt) {
  MessageState& ms = g_MessageState;
  if (ms.innerWait && g_MsgWaitClick && !g_MsgFadeOutRequest) return;  // the click ends it
  if (g_MsgFadeOutRequest) {
    if (ms.innerWait && g_MsgWaitClick) return;
    if (Glyph_ListAnyActive() || Voice_AnyPlaying() == 1) return;
    const int size = Text_ClampSize(ms.charSize);
    const i64 lines = ms.endsWithBreak ? ms.lineIndex : (i64)ms.lineIndex + 1;
    const i64 top = g_NovelDraw.blockTop;
    const i64 bottom = std::min<i64>(SCREEN_HEIGHT, top + (i64)LineStep(size) * lines + NOVEL_LINE_GAP);
    const GfxRect block{NOVEL_TEXT_LEFT, (i32)std::max<i64>(top - NOVEL_LINE_GAP, -1),
                        NOVEL_TEXT_LEFT + Msg_LineChars(size) * CellWidth(size), (i32)bottom};
    g_NovelDraw.fadeBlock = block;
    if (Glyph_ListAdd(0, block, 0, EffectsSkipped(), -1, 0, 0, 0, 0, 1)) {
      g_MsgFadeOutRunning = 1;
      g_NovelDraw.endedByFade = 1;
      // With effects skipped nothing was added: the block goes at once.
      if (!Glyph_ListAnyActive()) FadeOutEnded();
    }
    g_MsgFadeOutRequest = 0;
    if (!ms.innerWait) g_MsgWaitClick = 0;
    return;
  }
  const u32 wasWaiting = g_MsgWaitClick, wasShown = g_MsgShown;
  Msg_EndOfMessage(revealedAtStart, dt);
  if ((wasWaiting && !g_MsgWaitClick) || (wasShown && !g_MsgShown)) {
    if (!g_NovelLinesCounted && !ms.fadeOutMessage)
      g_NovelPageLines += ms.noVisibleChar ? ms.lineIndex : ms.lineIndex + 1;
    g_NovelLinesCounted = 1;
    Glyph_ListClear();
  }
}

}  // namespace

void Msg_DrawNovel(int steps, int force, u32 dt) {
  MessageState& ms = g_MessageState;
  NovelDrawState& d = g_NovelDraw;
  // Switching between the modes zooms the window away; a page opens and closes by fading.
  if (Msg_AnimationFrame(steps, g_NovelPageWait != 0)) return;
  if (g_ChoiceBlock.active && g_MsgShown) return;
  const u32 n = (u32)(steps > 0 ? steps : 0);
  d.accumulator += n;
  if ((!g_MsgShown && !force) || g_MsgHiddenByUser) return;
  u8* alpha = Novel_PageAlpha();
  if (!alpha) return;

  const int size = Text_ClampSize(ms.charSize);
  const bool newMessage = ms.shownBytes == 0 && !ms.revealDone;
  if (newMessage) {
    d.accumulator = 0;
    // A block still fading out of the page keeps its entry.
    if (!d.endedByFade && !g_MsgFadeOutRunning) Glyph_ListClear();
    d.endedByFade = 0;
  }
  // A page that starts empty takes the scene as it stands now, asked for or not (after a
  // transition nothing may have asked).
  const bool freshPage = newMessage && g_NovelPageLines == 0;
  if (g_MsgNeedsRedraw || freshPage) {
    DrawBackdrop();
    g_MsgNeedsRedraw = 0;
    // Text already on the page goes back over the new backdrop.
    if (g_NovelPageEntries > 0 || g_NovelPageLines > 0 || !newMessage) g_MsgSceneChanged = 1;
  }
  if (freshPage) {
    ClearGlyphs(kPage);
    CopyRect(SLOT_NOVEL_PAGE, SLOT_NOVEL_BACK, kPage);
  }
  if (newMessage) {
    ms.lineIndex = 0;
    ms.lineBytesDrawn = 0;
    d.blockTop = Msg_TextTop();
    if (g_MsgHasName) {
      ComposeRect(DrawNameLine(ms.speakerName, ms.nameColour, ms.fontChoice, size, d.blockTop));
      d.blockTop += LineStep(size);
      ++g_NovelPageLines;
    }
  }

  const bool revealedAtStart = ms.revealDone != 0;
  const u32 before = ms.shownBytes;
  const bool finishAll = ms.showAtOnce || g_MsgFinishReveal || Skipping();
  if (!ms.revealDone) Msg_RevealStep(g_MsgFadeOutRequest ? 70 : n, dt, &d.accumulator, 1);
  if (ms.motionStartPos >= 0 && (u32)ms.motionStartPos <= ms.shownBytes) {
    Anim_StartPreparedMotions();
    ms.motionStartPos = -1;
  }
  const NovelText v = CurrentText();
  if (!ms.revealDone && ms.shownBytes >= v.len) {
    ms.revealDone = 1;
    Msg_StopCharWaitTimer();
    g_WaitIconFrame = 0;
    g_AutoMode.armed = 1;
    g_AutoMode.endTime = Plat_TimeMs();
    if (ms.windowMode != 3 && !g_NovelLinesCounted) ++g_NovelPageEntries;
  }
  if (ms.shownBytes > before && !ms.noVisibleChar)
    DrawRange(v, before, ms.shownBytes, &ms.lineIndex, &ms.lineBytesDrawn, d.blockTop, g_NovelPageLines, true,
              finishAll);

  if (ms.revealDone) EndOfMessage(revealedAtStart, dt);

  if (g_MsgSceneChanged) {
    CopyRect(SLOT_NOVEL_PAGE, SLOT_NOVEL_BACK, kPage);
    if (Smoothing())
      Blt_Blend(GfxSize{SCREEN_WIDTH, SCREEN_HEIGHT}, GfxPoint{0, 0}, SLOT_NOVEL_PAGE, SLOT_NOVEL_BACK,
                SLOT_NOVEL_GLYPHS, GfxPoint{0, 0}, GfxPoint{0, 0}, 0, alpha, BLEND_MASK_ALPHA, kPageBytes);
    g_MsgSceneChanged = 0;
  }
  // Without smoothing the glyphs go on with their colour key.
  if (!Smoothing()) CopyRect(SLOT_NOVEL_PAGE, SLOT_NOVEL_GLYPHS, kPage, BLT_SRCCOLORKEY);
  if (Glyph_ListDraw(SLOT_NOVEL_PAGE, SLOT_NOVEL_BACK, SLOT_NOVEL_GLYPHS, alpha, SCREEN_WIDTH)) FadeOutEnded();

  CopyRect(SLOT_SCREEN, SLOT_NOVEL_PAGE, kPage);
  Hilite_UpdateMsgButtons();
  Glyph_ListTick(steps, dt);
  Hilite_AdvanceMsgButtons(steps);
}

namespace {

// The entry `i` places before the message on display (skip: the message itself is the
// newest entry).
const MessageHistoryEntry& PageEntry(i64 i, i64 earlier, int skip) {
  return g_MessageHistory.entries[Backlog_RingIndex((int)(i - earlier - skip))];
}

// Where a block of the page starts once `count` of its entries stand above it and the page
// held `lines` lines: the reckoning of Msg_TextTop, for any entry of the page.
i64 BlockTop(i64 count, i64 earlier, int skip, i64 lines) {
  if (count < 1) return NOVEL_TEXT_TOP + 33 * lines;
  i64 y = NOVEL_TEXT_TOP, summed = 0;
  for (i64 j = 0; j < count; ++j) {
    const MessageHistoryEntry& e = PageEntry(j, earlier, skip);
    const i64 n = std::clamp<i32>(e.lineCount, 0, NOVEL_PAGE_MAX_LINES);
    y += n * LineStep(Text_ClampSize(e.sizePercent));
    summed += n;
  }
  if (summed != lines) y += (lines - summed) * 33;
  return y;
}

}  // namespace

void Msg_DrawNovelPage() {
  if (!Novel_PageAlpha()) return;
  ClearGlyphs(kPage);
  g_TextLinks.clear();
  MessageState& ms = g_MessageState;
  const MessageHistory& h = g_MessageHistory;
  const bool currentInHistory = g_MsgShown && !ms.noVisibleChar && ms.windowMode != 3;
  // The entries of the page before the message on display, never more than the history
  // holds.
  i64 earlier = (i64)g_NovelPageEntries - (currentInHistory && ms.revealDone ? 1 : 0);
  const i64 held = std::clamp<i64>(h.count, 0, HISTORY_ENTRY_COUNT) - (currentInHistory ? 1 : 0);
  earlier = std::clamp<i64>(earlier, 0, std::max<i64>(held, 0));
  const int skip = currentInHistory ? 1 : 0;
  for (i64 i = 0; i < earlier; ++i) {
    const MessageHistoryEntry& e = PageEntry(i, earlier, skip);
    if (e.isChoice) continue;
    char text[HISTORY_TEXT_SIZE + 1] = {};
    std::memcpy(text, e.text, HISTORY_TEXT_SIZE);
    NovelText v{};
    v.text = text;
    v.len = (u32)strnlen(text, HISTORY_TEXT_SIZE);
    v.colours = e.colours;
    v.colourCells = HISTORY_CELLS;
    v.keywords = e.keywordIds;
    v.keywordCells = MSG_TEXT_SIZE;
    v.ruby = &e.ruby;
    v.alignment = e.alignment;
    Backlog_CountLines(text, v.lineWidths);
    v.textColour = e.textColour;
    v.fontChoice = e.fontChoice;
    v.size = Text_ClampSize(e.sizePercent);
    u32 pageLine = (u32)std::clamp<i32>(e.novelPageLines, 0, NOVEL_PAGE_MAX_LINES);
    i64 y = std::min<i64>(BlockTop(i, earlier, skip, pageLine), SCREEN_HEIGHT);
    if (e.hasName) {
      char name[sizeof e.name + 1] = {};
      std::memcpy(name, e.name, sizeof e.name);
      DrawNameLine(name, e.nameColour, e.fontChoice, v.size, (int)y);
      y += LineStep(v.size);
      ++pageLine;
    }
    u32 line = 0, bytes = 0;
    DrawRange(v, 0, v.len, &line, &bytes, (int)std::min<i64>(y, SCREEN_HEIGHT), pageLine, false, false);
  }
  if (!g_MsgShown || ms.noVisibleChar) return;
  const NovelText v = CurrentText();
  const i64 startLines = currentInHistory
                             ? std::clamp<i32>(h.entries[Backlog_RingIndex(-1)].novelPageLines, 0, NOVEL_PAGE_MAX_LINES)
                             : (i64)g_NovelPageLines;
  i64 y = std::min<i64>(BlockTop(earlier, earlier, skip, startLines), SCREEN_HEIGHT);
  u32 pageLine = (u32)startLines;
  if (g_MsgHasName) {
    DrawNameLine(ms.speakerName, ms.nameColour, ms.fontChoice, v.size, (int)y);
    y += LineStep(v.size);
    ++pageLine;
  }
  g_NovelDraw.blockTop = (i32)std::min<i64>(y, SCREEN_HEIGHT);
  u32 line = 0, bytes = 0;
  DrawRange(v, 0, std::min(ms.shownBytes, v.len), &line, &bytes, g_NovelDraw.blockTop, pageLine, false, false);
  ms.lineIndex = line;
  ms.lineBytesDrawn = bytes;
}
