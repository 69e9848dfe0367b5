// The yes/no dialog: the keys and pad while it is open (its state and drawing are still in
// ui/ui_standins.h).
#include "ui/yes_no.h"

#include <algorithm>

#include "gfx/transition.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/ui_standins.h"

using namespace ui_keys;

// ---- 1: the yes/no dialog --------------------------------------------------------------
void YesNo_OnKeys(const UiKeyFrame& f) {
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
