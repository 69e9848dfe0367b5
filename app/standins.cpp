// Least bodies for what is not built yet; see standins.h for the list.
#include "app/standins.h"

#include "app/input.h"
#include "app/window.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "ui/ui_services.h"


// input
InputSnapshot g_KeyInput;
InputSnapshot g_PadInput;
MouseInput g_MouseInput;
CursorState g_Cursor;
KeyRepeatRecord g_KeyRepeat[KEY_REPEAT_COUNT];
void Inp_StartTimer() {}
void Inp_CollectFrameInput(InputSnapshot* keys, InputSnapshot* pad) {
  // Nothing is read from the devices yet: whatever was held is released once.
  for (InputSnapshot* s : {keys, pad}) {
    s->released = s->held;
    s->held = 0;
    s->pressed = 0;
  }
}
void Inp_ClearAccumulators() {}
int Inp_UpdateMouse(InputSnapshot*, InputSnapshot*, u32, int* skipHeld) {
  if (skipHeld) *skipHeld = 0;
  return 0;
}
void Inp_UpdateCursorVisibility(u32, int) {}
void Inp_HandleMessage(const PlatMsg&) {}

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
void Msg_CloseWindow(int) {}
void Msg_LoadWindowStyle(int) {}
void Msg_RequestTextRedraw() {}
void Overlay_SelectFrame() {}
int Msg_WindowAnimating() { return 0; }
int Glyph_ListAnyActive() { return 0; }
void Novel_CountPageOnSkip() {}
int Ime_InputActive() { return 0; }
int Choice_IsActive() { return 0; }

// movies
u32 g_MovieState = 0;
void Movie_Pause() {}
void Movie_Resume() {}

// screen effects
int Fx_ScreenEffectRepeating() { return 0; }

// screens
int Ui_StopHeldSkip() { return 0; }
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
