// The backlog screen: the keys and pad while it is open.
#include "ui/backlog.h"

#include <algorithm>

#include "gfx/transition.h"
#include "text/message_history.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"

using namespace ui_keys;

// ---- 9: the backlog --------------------------------------------------------------------
void Backlog_OnKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  bool acted = false;
  // Runs a scroll button's action from a key: the id goes into g_BacklogCursor, where
  // Backlog_HandleInput looks for it, and the scroll is silent. Setting acted keeps the id there
  // for this frame, so that Backlog_Draw can show the button lit.
  auto scroll = [&](int id) {
    g_BacklogCursor = id;
    Backlog_HandleInput(0, 0, 0, 1);
    acted = true;
  };
  if (!f.mouseMode) {
    if (f.FreshUp()) scroll(1);
    if (f.FreshDown()) scroll(2);
    if (f.FreshLeft() || f.FreshPad(12) || f.KeyPressed(UI_KEY_PGUP)) scroll(4);
    if (f.FreshRight() || f.FreshPad(13) || f.KeyPressed(UI_KEY_PGDN)) scroll(5);
  }
  if (f.KeyPressed(UI_KEY_HOME) && g_BacklogScroll > 0) {
    g_BacklogScroll = 0;
    g_UiRecompose = g_UiRedraw = 1;
    acted = true;
  }
  if (f.KeyPressed(UI_KEY_END) && Backlog_HasScrollBar()) {
    g_BacklogScroll = g_BacklogLineCount - 20;
    g_UiRecompose = g_UiRedraw = 1;
    acted = true;
  }
  if (f.KeyPressed(UI_KEY_TAB) || f.PadPressed(9)) {
    int next = Ui_BacklogNextVoiceCursor(g_BacklogCursor);
    if (next != g_BacklogCursor) {
      g_BacklogCursor = next;
      g_UiRedraw = 1;
    }
    acted = true;
  }
  // Ids 1..7 are left out, so the decide key acts on display rows only.
  if (f.Decide() && g_BacklogCursor >= 8) {
    Backlog_HandleInput(0, 0, f.mouseMode, 1);
    acted = true;
  }
  if (f.CancelPlus() && !g_Transition.active) {
    Sound(UI_SOUND_CANCEL);
    Backlog_Close();
    acted = true;
  }
  // A key's button highlight lasts one frame.
  if (!acted && g_BacklogCursor >= 1 && g_BacklogCursor <= 6 && !f.mouseMode) {
    g_BacklogCursor = 0;
    g_UiRedraw = 1;
  }
}

// Searches the page as a ring from the row after the cursor, so the current row comes last and
// fails on its own entry and part. With a full page and cursor 10, which is row 2, it tries rows 3
// to 19, then 0 to 2. A cursor on no row starts at row 1.
int Ui_BacklogNextVoiceCursor(int cursor) {
  const int lines = g_BacklogLineCount;
  if (lines <= 0 || !g_BacklogLineEntry || !g_BacklogLineInEntry) return cursor;
  const int v = std::min(lines, 20);
  const int scroll = std::clamp(g_BacklogScroll, 0, lines - v);
  auto entryOf = [&](int row) {
    int e = g_BacklogLineEntry[scroll + row];
    return e >= 0 && e < HISTORY_ENTRY_COUNT ? e : -1;
  };
  // -1 without a voice (or for a choice list); else which voiced part of its entry the row
  // shows: the newest append that starts at or before the row, 0 for the message itself.
  auto voicePart = [&](int row) {
    int e = entryOf(row);
    if (e < 0) return -1;
    const MessageHistoryEntry& h = g_MessageHistory.entries[e];
    if (!h.voicePresent || h.isChoice) return -1;
    const int line = g_BacklogLineInEntry[scroll + row];
    for (int i = std::clamp(h.appendCount, 0, HISTORY_APPEND_MAX); i >= 1; --i)
      if (h.appends[i - 1].startLine <= line) return i;
    return 0;
  };
  const int k = cursor >= 8 && cursor - 8 < v ? cursor - 8 : -1;
  const int currentEntry = k >= 0 ? entryOf(k) : -1;
  const int currentPart = k >= 0 ? voicePart(k) : -1;
  const int start = k >= 0 ? k + 1 : 1;
  for (int j = 0; j < v; ++j) {
    const int r = (start + j) % v;
    const int part = voicePart(r);
    if (part >= 0 && (entryOf(r) != currentEntry || part != currentPart)) return 8 + r;
  }
  return cursor;
}
