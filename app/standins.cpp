// Least bodies for what is not built yet; see standins.h for the list.
#include "app/standins.h"

#include "gfx/anim_plane.h"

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

// display
void Gfx_RestoreLostSurfaces() {}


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
