// Least bodies for what is not built yet; see standins.h for the list.
#include "app/standins.h"

#include "app/input.h"
#include "app/window.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "text/choice.h"
#include "text/message_state.h"
#include "ui/ui_services.h"


// input dispatch (the interface's mouse handlers): until they are built, the pointer
// drives the choice menu only.
void Ui_OnMouseMove(int x, int y, int) {
  if (g_InputLocked || Ime_InputActive()) return;
  if (g_ChoiceBlock.active && !g_Transition.active && !g_SceneReturnPending) Choice_HoverAt(x, y);
}
void Ui_OnLeftClick(u32 window, int x, int y) {
  if (g_InputLocked || Ime_InputActive()) return;
  if (g_ChoiceBlock.active && !g_MsgHiddenByUser && !g_Transition.active && !g_ChoiceFade.active)
    Choice_PickAt(window, x, y);
}
void Ui_OnLeftButtonUp() {}
void Ui_OnRightClick(u32) {}
void ClickMap_ClearClick() {}

// viewport: the picture stretched over the client area
void Gfx_WindowToGame(i32 x, i32 y, i32* gx, i32* gy) {
  int w = g_ClientSize.width > 0 ? g_ClientSize.width : SCREEN_WIDTH;
  int h = g_ClientSize.height > 0 ? g_ClientSize.height : SCREEN_HEIGHT;
  *gx = (i32)((i64)x * SCREEN_WIDTH / w);
  *gy = (i32)((i64)y * SCREEN_HEIGHT / h);
}
void Gfx_GameToWindow(i32 gx, i32 gy, i32* x, i32* y) {
  int w = g_ClientSize.width > 0 ? g_ClientSize.width : SCREEN_WIDTH;
  int h = g_ClientSize.height > 0 ? g_ClientSize.height : SCREEN_HEIGHT;
  *x = (i32)((i64)gx * w / SCREEN_WIDTH);
  *y = (i32)((i64)gy * h / SCREEN_HEIGHT);
}

// display and renderer: a black picture
int Gfx_Present(u32) {
  static u32 black[16 * 9];
  int w = 0, h = 0;
  Plat_GetClientSize(&w, &h);
  return Plat_PresentXrgb(black, 16, 9, 16 * 4, PlatRect{0, 0, w, h}, 1);
}
void Gfx_RestoreLostSurfaces() {}
void Scene_RenderFrame(u32, u32) {}

// transitions
void Trans_Step() {}
void Scr_CopyScreenToShownPage() {}

// motion groups, inset panel, animation objects
void Scr_ClearGroupsForSkip() {}
int Anim_GroupRunning() { return 0; }
int Anim_MotionGroupBusy() { return 0; }
int Anim_ZoomGroupBusy() { return 0; }
int Anim_InsetMoving() { return 0; }
int Anim_AnyObjectWaiting() { return 0; }
void Anim_ClearScriptWaits() {}

// message window and text
void Overlay_SelectFrame() {}
void Novel_CountPageOnSkip() {}
int Ime_InputActive() { return 0; }

// movies
u32 g_MovieState = 0;
void Movie_Pause() {}
void Movie_Resume() {}

// screen effects
int Fx_ScreenEffectRepeating() { return 0; }

// screens
int Ui_ConfigOpen() { return 0; }
int Ui_SaveLoadOpen() { return 0; }
int Ui_YesNoOpen() { return 0; }
int Ui_ShortcutOpen() { return 0; }
int Ui_BacklogOpenedByScript() { return 0; }
int Ui_GlossaryOpen() { return 0; }
int Ui_BacklogOpen() { return 0; }
void YesNo_ApplyOutcome(u32) {}
u32 g_PendingQuit = 0;
void Ui_AnswerQuitQuestion() { Ui_Quit(g_MainWindow); }
u32 g_SceneReturnPending = 0;
