// The config screen: the keys and pad while it is open (its state and drawing are still in
// ui/ui_standins.h).
#include "ui/config_screen.h"

#include "gfx/transition.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/ui_standins.h"

using namespace ui_keys;

// ---- 6: the config screen --------------------------------------------------------------
void ConfigUi_OnKeys(const UiKeyFrame& f) {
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
