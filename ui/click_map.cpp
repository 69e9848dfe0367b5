// The click-map screen: the keys and pad while it is open (its state and drawing are still in
// ui/ui_standins.h).
#include "ui/click_map.h"

#include "gfx/transition.h"
#include "ui/click_map_state.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/ui_standins.h"

using namespace ui_keys;

// ---- 14: the click-map -----------------------------------------------------------------
void ClickMap_OnKeys(const UiKeyFrame& f) {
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
