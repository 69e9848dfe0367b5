#include "ui/mouse_dispatch.h"

#include "gfx/transition.h"
#include "script/machine.h"
#include "text/choice.h"
#include "text/message_state.h"
#include "ui/ui_services.h"
#include "ui/ui_standins.h"

void Ui_OnMouseMove(int x, int y, int) {
  if (g_InputLocked || Ime_InputActive()) return;
  if (g_ChoiceBlock.active && !g_Transition.active && !g_SceneReturnPending) Choice_HoverAt(x, y);
}

void Ui_OnLeftClick(u32 window, int x, int y) {
  if (g_InputLocked || Ime_InputActive()) return;
  if (g_ChoiceBlock.active && !g_MsgHiddenByUser && !g_Transition.active && !g_ChoiceFade.active)
    Choice_PickAt(window, x, y);
}
