// The keyword glossary: the keys and pad while one of its windows is open, and the
// buttons' actions.
#include "ui/glossary.h"

#include "data/tips.h"
#include "gfx/transition.h"
#include "script/system_save.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/yes_no.h"

using namespace ui_keys;

// ---- 7 and 8: the glossary -------------------------------------------------------------
namespace {

// Runs the glossary's two windows, the entry list and the entry page, from keys and pad. Each
// frame the key handler of the open window first moves that window's cursor, then passes the
// focused control's number to Kw_PageAct or Kw_ListAct, or handles cancel. The windows replace
// each other: the list closes itself before opening a page, and a page closes before the list
// returns. Their positions live in g_KwPage and g_KwList, and key input is ignored while a
// transition runs.
struct KwNav {
  int (*up)();
  int (*down)();
  int (*left)();
  int (*right)();
};

// Moves the focus (also in mouse mode); true when it changed.
bool GlossaryNav(const UiKeyFrame& f, u32* cursor, const KwNav& nav) {
  // Directions are applied in turn, so two pressed in one frame both count. If they end where they
  // began, there is no sound and no redraw.
  const u32 start = *cursor;
  if (f.FreshUp()) *cursor = (u32)nav.up();
  if (f.FreshDown()) *cursor = (u32)nav.down();
  if (f.FreshLeft() || f.KeyPressed(UI_KEY_PGUP)) *cursor = (u32)nav.left();
  if (f.FreshRight() || f.KeyPressed(UI_KEY_PGDN)) *cursor = (u32)nav.right();
  if (*cursor == start) return false;
  Sound(UI_SOUND_MOVE);
  g_UiRedraw = 1;
  return true;
}

void GlossaryQuestion(u32* pending, int kind) {
  // The glide happens only if the question was really put up.
  if (Ui_AskQuestion(pending, -1, kind)) GlideToQuestion();
}

void PageBackToList() {
  const u32 category = g_KwPage.category;
  // Without a return target the list opens with this entry's index as its top row: index 7 starts
  // it at row 7. Both values are read before the page closes.
  const u32 first = g_KwPage.returnTarget ? g_KwList.firstRow : g_KwPage.index;
  Kw_ClosePage();
  Kw_OpenList(category, first);
}

}  // namespace

void Kw_PageAct(u32 focus) {
  switch (focus) {
    case 1:
      Kw_ClosePage();
      Msg_RebuildTextImage(0);
      Ui_ReturnToScene();
      break;
    case 2:
      GlossaryQuestion(&g_PendingTitle, 2);
      break;
    case 3:
      GlossaryQuestion(&g_PendingQuit, 3);
      break;
    case 4:
      PageBackToList();
      break;
    case 5:
      if (g_KwPage.page > 0) Kw_SetPage(g_KwPage.entryId, g_KwPage.page - 1);
      break;
    // Pages count from 0, so with a pageCount of 3 the step stops at page 2.
    case 6:
      if (g_KwPage.page + 1 < g_KwPage.pageCount) Kw_SetPage(g_KwPage.entryId, g_KwPage.page + 1);
      break;
    default:
      break;
  }
}

void Kw_OnPageKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  GlossaryNav(f, &g_KwPage.cursor, {Kw_PageNavUp, Kw_PageNavDown, Kw_PageNavLeft, Kw_PageNavRight});
  // Cursor 0 means nothing is focused. Decide then does nothing, and it also suppresses a cancel
  // in the same frame.
  if (f.Decide() && g_KwPage.cursor != 0) {
    Sound(UI_SOUND_DECIDE);
    Kw_PageAct(g_KwPage.cursor);
  } else if (!f.Decide() && f.CancelPlus()) {
    Sound(UI_SOUND_CANCEL);
    PageBackToList();
  }
}

namespace {

u32 CategoryCount(u32 category) {
  // Returning 0 without tips or for a bad category makes the callers' index checks fail before
  // they touch g_Tips.
  return g_Tips && category < (u32)TIPS_CATEGORY_COUNT ? g_Tips->count[category] : 0;
}

void GlossaryListClose() {
  Kw_CloseList();
  Msg_RebuildTextImage(0);
  Ui_ReturnToScene();
}

}  // namespace

void Kw_ListAct(u32 focus) {
  const u32 category = g_KwList.category, first = g_KwList.firstRow;
  if (focus == 1) {
    GlossaryListClose();
  } else if (focus == 2) {
    GlossaryQuestion(&g_PendingTitle, 2);
  } else if (focus == 3) {
    GlossaryQuestion(&g_PendingQuit, 3);
  } else if (focus == 4) {
    if (first > 0) Kw_SetListPage(category, first - 1);
  } else if (focus == 5) {
    u32 count = CategoryCount(category);
    // The count is tested first because count - 1 would wrap for an empty category. The list moves
    // by one row until the last entry is on top.
    if (count > 0 && first < count - 1) Kw_SetListPage(category, first + 1);
  } else if (focus >= 6 && focus <= 15) {
    // Controls 6..15 pick categories 0..9, starting from the first row.
    Kw_SetListPage(focus - 6, 0);
  } else if (focus >= 16 && focus <= 26) {
    // Eleven visible rows: with first at 4, control 18 means index 6.
    u32 index = first + (focus - 16);
    if (index < CategoryCount(category)) {
      u32 entry = g_Tips->ids[category][index];
      // A locked entry leaves the list open and unchanged.
      if (entry < (u32)UNLOCK_FLAG_COUNT && g_UnlockFlags[entry]) {
        Kw_CloseList();
        Kw_OpenPage(entry, 1);
      }
    }
  }
}

void Kw_OnListKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  GlossaryNav(f, &g_KwList.cursor, {Kw_ListNavUp, Kw_ListNavDown, Kw_ListNavLeft, Kw_ListNavRight});
  if (f.Decide() && g_KwList.cursor != 0) {
    Sound(UI_SOUND_DECIDE);
    Kw_ListAct(g_KwList.cursor);
  } else if (!f.Decide() && f.CancelPlus()) {
    Sound(UI_SOUND_CANCEL);
    // From the list, cancel leaves the glossary and returns to the scene.
    GlossaryListClose();
  }
}
