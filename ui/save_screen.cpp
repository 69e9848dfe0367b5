// The save/load screen: the keys and pad while it is open (its state and drawing are still in
// ui/ui_standins.h).
#include "ui/save_screen.h"

#include "gfx/scene.h"
#include "gfx/transition.h"
#include "script/game_save.h"
#include "script/save_slots.h"
#include "script/system_save.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/ui_standins.h"
#include "ui/yes_no.h"

using namespace ui_keys;

// ---- 5: the save/load screen -----------------------------------------------------------
namespace {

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

}  // namespace

void SaveUi_OnKeys(const UiKeyFrame& f) {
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
