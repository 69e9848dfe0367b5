#include "ui/key_dispatch.h"

#include <algorithm>

#include "app/input.h"
#include "app/settings.h"
#include "app/standins.h"
#include "audio/system_sound.h"
#include "data/tips.h"
#include "gfx/motion.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/save_slots.h"
#include "script/system_save.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "ui/reading_keys.h"
#include "ui/ui_services.h"
#include "ui/ui_standins.h"

// ---- the frame's presses ---------------------------------------------------------------

bool UiKeyFrame::KeyPressed(u32 mask) const { return (keys->pressed & mask) != 0; }
bool UiKeyFrame::KeyReleased(u32 mask) const { return (keys->released & mask) != 0; }
bool UiKeyFrame::KeyHeld(u32 mask) const { return (keys->held & mask) != 0; }
bool UiKeyFrame::PadPressed(int bit) const { return (pad->pressed & UiPadBit(bit)) != 0; }
bool UiKeyFrame::PadReleased(int bit) const { return (pad->released & UiPadBit(bit)) != 0; }
bool UiKeyFrame::PadHeld(int bit) const { return (pad->held & UiPadBit(bit)) != 0; }

namespace {

// Repeat records: arrows 0..3, pad directions 8..11, pad bits 8, 9, 12, 13 in 12..15.
bool Fresh(const InputSnapshot* s, int bit, int record) {
  return (s->held & (1u << bit)) && !g_KeyRepeat[record].held;
}
bool FreshDirection(const UiKeyFrame& f, int bit) { return Fresh(f.keys, bit, bit) || Fresh(f.pad, bit, 8 + bit); }

}  // namespace

bool UiKeyFrame::FreshUp() const { return FreshDirection(*this, 0); }
bool UiKeyFrame::FreshDown() const { return FreshDirection(*this, 1); }
bool UiKeyFrame::FreshLeft() const { return FreshDirection(*this, 2); }
bool UiKeyFrame::FreshRight() const { return FreshDirection(*this, 3); }
bool UiKeyFrame::FreshPad(int bit) const {
  int record = bit == 8 ? 12 : bit == 9 ? 13 : bit == 12 ? 14 : bit == 13 ? 15 : -1;
  return record >= 0 && Fresh(pad, bit, record);
}
bool UiKeyFrame::Decide() const { return KeyPressed(UI_KEY_RETURN) || PadPressed(4); }
bool UiKeyFrame::Cancel() const { return KeyPressed(UI_KEY_SPACE) || PadPressed(5); }
bool UiKeyFrame::CancelPlus() const { return Cancel() || PadPressed(7); }

namespace {

void Sound(int s) { Ui_PlaySystemSound(s); }

bool UiLimitedVar() { return Scr_GetVar(VAR_UI_LIMITED) != 0; }

// Glide of a question asked from a screen by the keys: over to the dialog's buttons.
void GlideToQuestion() { Inp_StartCursorGlide(528, 465, 250); }

// ---- 1: the yes/no dialog --------------------------------------------------------------
void YesNoKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  i32 a = g_YesNo.answer;
  const i32 before = a;
  if (f.KeyPressed(UI_KEY_LEFT | UI_KEY_UP) || f.PadPressed(0) || f.PadPressed(2)) {
    i32 was = a;
    if (a < 0) a = 0;
    else if (a > 0) a = a - 1;
    if (a != was) g_YesNo.redraw = 1;
  }
  if (f.KeyPressed(UI_KEY_RIGHT | UI_KEY_DOWN) || f.PadPressed(1) || f.PadPressed(3)) {
    i32 was = a;
    a = a < 0 ? 0 : std::min(a + 1, 1);
    if (a != was) g_YesNo.redraw = 1;
  }
  g_YesNo.answer = a;
  if (a != before) Sound(UI_SOUND_MOVE);
  if (f.Decide() && g_YesNo.answer >= 0) YesNo_Close();
  if (f.Cancel()) {
    g_YesNo.answer = 3;
    YesNo_Close();
  }
}

// ---- 4: the shortcut bar ---------------------------------------------------------------
void ShortcutKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  if (!f.mouseMode) {
    bool moved = false;
    auto nav = [&](bool fresh, int (*fn)()) {
      if (!fresh) return;
      int id = fn();
      if (id != g_ShortcutBar.focus) {
        g_ShortcutBar.focus = id;
        g_UiRedraw = 1;
        moved = true;
      }
    };
    nav(f.FreshUp(), Shortcut_NavUp);
    nav(f.FreshLeft(), Shortcut_NavLeft);
    nav(f.FreshDown(), Shortcut_NavDown);
    nav(f.FreshRight(), Shortcut_NavRight);
    if (moved && g_ShortcutBar.focus != 0) Sound(UI_SOUND_MOVE);
  }
  int action = -1;
  if (f.PadPressed(12)) {
    // The pad's load shortcut asks only what the bar's own load button allows.
    if (Shortcut_IsEnabled(5)) action = 5;
  } else if (f.KeyPressed(UI_KEY_F3)) {
    if (g_SaveScreen.anySaveExists) action = 5;
  } else if (f.PadPressed(13) || f.KeyPressed(UI_KEY_F1)) {
    action = 1;
  } else if (f.KeyPressed(UI_KEY_F2)) {
    if (!UiLimitedVar() && !g_SaveForbidden) action = 4;
  } else if (f.Decide()) {
    int focus = g_ShortcutBar.focus;
    if (focus >= 1 && focus <= 5) {
      action = focus;
    } else if (focus == 6) {
      action = 0;
    } else if (focus == 7) {
      if (UiLimitedVar()) {
        action = 0;
      } else {
        Sound(UI_SOUND_DECIDE);
        Ui_AskQuestion(&g_PendingTitle, 0, 2);
      }
    } else if (focus == 8) {
      Sound(UI_SOUND_DECIDE);
      Ui_AskQuestion(&g_PendingQuit, 0, 3);
    }
  }
  if (action >= 0) {
    g_ShortcutAction = (u32)action;
    Shortcut_RunAction(0, 0);
  }
  // A decide that already closed the bar leaves the cancel nothing to close.
  if (f.Cancel() && g_ShortcutOpen) {
    g_ShortcutAction = 0;
    Shortcut_RunAction(0, 1);
  }
}

// ---- 5: the save/load screen -----------------------------------------------------------
void SaveLoadDecide() {
  const int p = g_SaveScreen.page, c = g_SaveScreen.cursor;
  const bool saving = g_SaveScreen.mode == 0;
  const bool locked = g_UiLimitedMode && UiLimitedVar();
  if (c >= 1 && c <= 12) {
    if (p >= 0 && p < 9) {
      const int s = 12 * p + c;
      if (saving) {
        Sound(UI_SOUND_DECIDE);
        if (!Save_SlotExists(s, 0)) {
          Save_WriteSlot(s);
          SaveUi_LoadSlotThumbnail(s, c);
          g_UiRecompose = g_UiRedraw = 1;
          SaveUi_Compose();
          Trans_Start(25, 300);
        } else {
          Ui_AskQuestion(&g_PendingOverwrite, 0, 1);
        }
      } else if (Save_SlotExists(s, 0)) {
        Sound(UI_SOUND_DECIDE);
        g_PendingLoadSlot = s;
        Ui_AskQuestion(&g_PendingLoad, 0, 5);
      }
    } else if (p == 9 && !saving) {
      const int s = g_SaveScreen.quickList[c - 1];
      if (s >= 109 && s <= 120 && Save_SlotExists(s, 0)) {
        Sound(UI_SOUND_DECIDE);
        g_PendingLoadSlot = s;
        Ui_AskQuestion(&g_PendingLoad, 0, 5);
      }
    }
  } else if (c >= 20 && c <= 29) {
    Sound(UI_SOUND_DECIDE);
    SaveUi_SetPage(c - 20, 1);
  } else if (c >= 30 && c <= 32) {
    Sound(UI_SOUND_DECIDE);
    SaveUi_Close(0);
    ConfigUi_Open(c - 29, UiLimitedVar() ? 1 : 0);
  } else if (c == 33) {
    if (!saving && !g_UiLimitedMode) {
      Sound(UI_SOUND_DECIDE);
      SaveUi_Open(0, 0);
    }
  } else if (c == 34) {
    if (saving && !g_UiLimitedMode) {
      Sound(UI_SOUND_DECIDE);
      SaveUi_Open(1, 0);
    }
  } else if (c == 35) {
    Sound(UI_SOUND_DECIDE);
    SaveUi_Close(0);
    Shortcut_Open();
  } else if (c == 36) {
    if (!locked) {
      Sound(UI_SOUND_DECIDE);
      SaveUi_Close(300);
      Ui_ReturnToScene();
    }
  } else if (c == 37) {
    Sound(UI_SOUND_DECIDE);
    if (locked) {
      SaveUi_Close(300);
      Scene_Compose(0);
      Trans_Start(142, 300);
    } else {
      Ui_AskQuestion(&g_PendingTitle, 0, 2);
    }
  }
}

void SaveLoadKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  const i32 start = g_SaveScreen.cursor;
  if (!f.mouseMode) {
    auto nav = [&](bool fresh, int (*fn)()) {
      if (!fresh) return;
      int id = fn();
      if (id != g_SaveScreen.cursor) {
        g_SaveScreen.cursor = id;
        g_UiRedraw = 1;
      }
    };
    nav(f.FreshUp(), SaveUi_NavUp);
    nav(f.FreshDown(), SaveUi_NavDown);
    nav(f.FreshLeft(), SaveUi_NavLeft);
    nav(f.FreshRight(), SaveUi_NavRight);
  }
  if (g_SaveScreen.cursor != start) Sound(UI_SOUND_MOVE);
  if (f.FreshPad(8) || f.FreshPad(9)) {
    Sound(UI_SOUND_DECIDE);
    int page = g_SaveScreen.page;
    if (page < 0 || page > 9) page = 0;
    page = f.FreshPad(8) ? (page == 0 ? 9 : page - 1) : (page == 9 ? 0 : page + 1);
    SaveUi_SetPage(page, 1);
    return;
  }
  if (f.Decide()) SaveLoadDecide();
  if (f.CancelPlus() && g_SaveScreen.open) {
    Sound(UI_SOUND_CANCEL);
    SaveUi_Close(300);
    Ui_ReturnToScene();
  }
}

// ---- 6: the config screen --------------------------------------------------------------
void ConfigKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  if (!f.mouseMode) {
    auto nav = [&](bool fresh, int (*fn)()) {
      if (!fresh) return;
      int id = fn();
      if (id != g_ConfigScreen.focus) {
        g_ConfigScreen.focus = id;
        g_ConfigScreen.redraw = 1;
        Sound(UI_SOUND_MOVE);
      }
    };
    nav(f.FreshUp(), ConfigUi_NavUp);
    nav(f.FreshLeft(), ConfigUi_NavLeft);
    nav(f.FreshDown(), ConfigUi_NavDown);
    nav(f.FreshRight(), ConfigUi_NavRight);
  }
  if (f.Decide()) ConfigUi_OnAction(1, 0, 0, f.window);
  if (f.CancelPlus() && g_ConfigScreen.open) {
    Sound(UI_SOUND_CANCEL);
    ConfigUi_Close(300);
    Ui_ReturnToScene();
  }
}

// ---- 7 and 8: the glossary -------------------------------------------------------------
struct KwNav {
  int (*up)();
  int (*down)();
  int (*left)();
  int (*right)();
};

// Moves the focus (also in mouse mode); true when it changed.
bool GlossaryNav(const UiKeyFrame& f, u32* cursor, const KwNav& nav) {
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
  if (Ui_AskQuestion(pending, -1, kind)) GlideToQuestion();
}

void PageBackToList() {
  const u32 category = g_KwPage.category;
  const u32 first = g_KwPage.returnTarget ? g_KwList.firstRow : g_KwPage.index;
  Kw_ClosePage();
  Kw_OpenList(category, first);
}

void GlossaryPageKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  GlossaryNav(f, &g_KwPage.cursor, {Kw_PageNavUp, Kw_PageNavDown, Kw_PageNavLeft, Kw_PageNavRight});
  if (f.Decide() && g_KwPage.cursor != 0) {
    Sound(UI_SOUND_DECIDE);
    switch (g_KwPage.cursor) {
      case 1:
        Kw_ClosePage();
        Msg_RebuildTextImage(0);
        Ui_ReturnToScene();
        break;
      case 2: GlossaryQuestion(&g_PendingTitle, 2); break;
      case 3: GlossaryQuestion(&g_PendingQuit, 3); break;
      case 4: PageBackToList(); break;
      case 5:
        if (g_KwPage.page > 0) Kw_SetPage(g_KwPage.entryId, g_KwPage.page - 1);
        break;
      case 6:
        if (g_KwPage.page + 1 < g_KwPage.pageCount) Kw_SetPage(g_KwPage.entryId, g_KwPage.page + 1);
        break;
      default: break;
    }
  } else if (!f.Decide() && f.CancelPlus()) {
    Sound(UI_SOUND_CANCEL);
    PageBackToList();
  }
}

u32 CategoryCount(u32 category) {
  return g_Tips && category < (u32)TIPS_CATEGORY_COUNT ? g_Tips->count[category] : 0;
}

void GlossaryListClose() {
  Kw_CloseList();
  Msg_RebuildTextImage(0);
  Ui_ReturnToScene();
}

void GlossaryListKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  GlossaryNav(f, &g_KwList.cursor, {Kw_ListNavUp, Kw_ListNavDown, Kw_ListNavLeft, Kw_ListNavRight});
  const u32 focus = g_KwList.cursor, category = g_KwList.category, first = g_KwList.firstRow;
  if (f.Decide() && focus != 0) {
    Sound(UI_SOUND_DECIDE);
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
      if (count > 0 && first < count - 1) Kw_SetListPage(category, first + 1);
    } else if (focus >= 6 && focus <= 15) {
      Kw_SetListPage(focus - 6, 0);
    } else if (focus >= 16 && focus <= 26) {
      u32 index = first + (focus - 16);
      if (index < CategoryCount(category)) {
        u32 entry = g_Tips->ids[category][index];
        if (entry < (u32)UNLOCK_FLAG_COUNT && g_UnlockFlags[entry]) {
          Kw_CloseList();
          Kw_OpenPage(entry, 1);
        }
      }
    }
  } else if (!f.Decide() && f.CancelPlus()) {
    Sound(UI_SOUND_CANCEL);
    GlossaryListClose();
  }
}

// ---- 9: the backlog --------------------------------------------------------------------
void BacklogKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  bool acted = false;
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

// ---- 11: layer motions and zooms -------------------------------------------------------
bool LayerAnimationsHurriable() {
  const LayerMotionGroup& m = g_LayerMotionGroup;
  const LayerMotionGroup& z = g_LayerZoomGroup;
  return (m.running && !m.waiting && (!m.scriptMayContinue || !g_MsgShown)) ||
         (z.running && !z.waiting && !z.scriptMayContinue);
}

// ---- 13: view mode ---------------------------------------------------------------------
// Moves [*lo, *hi) by axis / 100, kept inside 0..limit; false when nothing moved (also when
// the background is not larger than the window it scrolls).
bool ScrollAxis(i32 axis, i32* lo, i32* hi, i32 limit) {
  const i32 span = *hi - *lo;
  const i32 d = axis / 100;
  if (d == 0 || span <= 0 || limit < span) return false;
  i32 newLo = std::clamp(*lo + d, 0, limit - span);
  if (newLo == *lo) return false;
  *lo = newLo;
  *hi = newLo + span;
  return true;
}

void ViewModeScroll(const UiKeyFrame& f) {
  GfxRect* r = Scene_LayerSourceRect(0);
  i32 w = 0, h = 0;
  if (!r || !Gfx_GetSurfaceSize(SLOT_PLANE_FIRST, &w, &h)) return;
  bool moved = ScrollAxis(f.pad->axisY, &r->top, &r->bottom, h);
  moved = ScrollAxis(f.pad->axisX, &r->left, &r->right, w) || moved;
  if (!moved) return;
  Scene_Compose(0);
  g_Transition.shownPage = g_Transition.targetPage;
  g_Transition.targetPage = g_Transition.shownPage == (u32)SLOT_PAGE_A ? SLOT_PAGE_B : SLOT_PAGE_A;
}

// ---- 14: the click-map -----------------------------------------------------------------
void ClickMapKeys(const UiKeyFrame& f) {
  if (f.FreshUp()) g_ClickMap.currentId = ClickMap_NavUp();
  if (f.FreshLeft()) g_ClickMap.currentId = ClickMap_NavLeft();
  if (f.FreshDown()) g_ClickMap.currentId = ClickMap_NavDown();
  if (f.FreshRight()) g_ClickMap.currentId = ClickMap_NavRight();
  if (f.PadPressed(8)) g_ClickMap.result = 2;
  if (f.PadPressed(9)) g_ClickMap.result = 3;
  if (f.PadPressed(12)) g_ClickMap.result = 4;
  if (f.PadPressed(13)) g_ClickMap.result = 5;
  if (f.Decide()) g_ClickMap.result = 1;
  if (f.Cancel()) g_ClickMap.result = -1;
  const u32 padButtons = UiPadBit(4) | UiPadBit(5) | UiPadBit(8) | UiPadBit(9) | UiPadBit(12) | UiPadBit(13);
  if (!f.KeyPressed(UI_KEY_RETURN | UI_KEY_SPACE) && !(f.pad->pressed & padButtons)) g_ClickMap.result = 0;
}

// ---- 15: choices -----------------------------------------------------------------------
void ChoiceKeys(const UiKeyFrame& f) {
  const bool free = !g_SceneReturnPending && !g_MsgHiddenByUser && !f.mouseMode;
  const int n = (int)std::min<u32>(g_ChoiceBlock.count, CHOICE_MAX);
  ChoiceRecord* rec = g_ChoiceBlock.records;
  auto step = [&](bool up) {
    int current = -1;
    for (int i = 0; i < n; ++i)
      if (rec[i].highlighted && (up || current < 0)) current = i;
    int target = -1;
    if (current < 0) {
      for (int i = 0; i < n && target < 0; ++i)
        if (rec[i].enabled) target = i;
    } else if (up) {
      for (int i = current - 1; i >= 0 && target < 0; --i)
        if (rec[i].enabled) target = i;
    } else {
      for (int i = current + 1; i < n && target < 0; ++i)
        if (rec[i].enabled) target = i;
    }
    // At either end the highlight stays, silently.
    if (target < 0) return;
    for (int i = 0; i < n; ++i) rec[i].highlighted = i == target;
    g_ChoiceBlock.redraw = 1;
    Sound(UI_SOUND_MOVE);
  };
  if (free && !g_Transition.active) {
    if (f.FreshUp()) step(true);
    if (f.FreshDown()) step(false);
  }
  if (free && g_MessageHistory.count >= 1 && (f.KeyPressed(UI_KEY_F7) || f.PadPressed(15))) {
    Sound(UI_SOUND_DECIDE);
    g_SkipAfterChoice ^= 1;
  }
  if (f.KeyReleased(UI_KEY_CTRL) || f.PadReleased(13)) g_SkipAfterChoice = 0;
}

// The cascade after the keys that act in every state; returns when a mode took the frame.
void Cascade(const UiKeyFrame& f) {
  if (g_YesNo.open) return YesNoKeys(f);
  if (g_LogoScriptRunning) {
    if (f.Decide()) Scr_SkipSubScript();
    return;
  }
  if (g_InputLocked || Ui_TextEntryActive()) return;
  if (g_ShortcutOpen) return ShortcutKeys(f);
  if (g_SaveScreen.open) return SaveLoadKeys(f);
  if (g_ConfigScreen.open) return ConfigKeys(f);
  if (g_KwPage.open) return GlossaryPageKeys(f);
  if (g_KwList.open) return GlossaryListKeys(f);
  if (g_MessageHistory.backlogOpen) return BacklogKeys(f);
  if (g_ScreenEffect.kind != 0 && g_ScreenEffect.repeats >= 0 && f.Decide()) {
    g_Settings.MsgPos = g_MessageWindowPos;
    g_ScreenEffect.kind = 0;
    g_MsgNeedsRedraw = 1;
    return;
  }
  if (LayerAnimationsHurriable() && f.Decide()) Scene_HurryLayerAnimations();
  if (g_Transition.active && !g_SkipMode && !g_ReadSkip && f.Decide()) {
    g_Transition.type = 0;
    return;
  }
  if (g_ViewMode && !g_Transition.active) ViewModeScroll(f);
  if (g_ClickMap.open) ClickMapKeys(f);
  if (g_ChoiceBlock.active) ChoiceKeys(f);
  Ui_ReadingStateKeys(f);
}

}  // namespace

void Ui_OnKeysAndPad(u32 window, u32 now, const InputSnapshot* keys, const InputSnapshot* pad) {
  const UiKeyFrame f{keys, pad, window, now, (int)g_MouseMode};
  if (f.KeyPressed(UI_KEY_ESC)) {
    if (!Ui_TextEntryActive()) Plat_MinimiseWindow();
  } else {
    if (f.KeyPressed(UI_KEY_F10) || f.PadPressed(14)) {
      if (Gfx_ViewportExists()) Gfx_CycleFitMode();
      if (g_ConfigScreen.open && g_ConfigScreen.page == 0) g_ConfigScreen.redraw = 1;
    }
    g_SkipHeld = f.KeyHeld(UI_KEY_CTRL) || f.PadHeld(13) ? 1 : 0;
    Cascade(f);
  }
  Inp_TrackKeyRepeat(keys, pad, now);
}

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
