// The keys and pad while the shortcut bar is open: the grid moves, the entries' keys and
// the decide and cancel that close it. A file of its own: the test binary watches the
// calls into the bar by wrapping them at link time, which reaches only calls between files.
#include "gfx/transition.h"
#include "script/commands_system.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "ui/yes_no.h"

using namespace ui_keys;

void Shortcut_OnKeys(const UiKeyFrame& f) {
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
