// The yes/no dialog: every confirmation of the game. The asker opens a question of a kind;
// the dialog keeps the one pending action that kind stands for (with the slot of a load or
// an overwrite), owns all input while open, and once answered carries the action out on the
// next frame (YesNo_ApplyOutcome, from the game timers) when the answer was yes. The same
// function turns the window's close request into the quit question. The 2-D form:
// the frames of "yesno<kind>.kel" blended through "yesno<kind>.msk", the buttons found
// through the id mask "yesnoip.msk", a ten-step fade in and out; asked while the 3-D layer
// runs, the layer draws it from its own pictures (gfx/effect_layer.h). Main thread only.
#pragma once
#include "types.h"

struct UiKeyFrame;

constexpr int YESNO_FRAME_MIN = 5;    // box, yes, no, yes lit, no lit
constexpr int YESNO_FRAME_MAX = 101;  // what the frame tables hold
constexpr i32 YESNO_BOX_X = 325, YESNO_BOX_Y = 177;
// Where a mouse caller glides the pointer when its question opened.
constexpr i32 YESNO_GLIDE_X = 528, YESNO_GLIDE_Y = 465;

// The question kinds, the number "yesno%d" is formatted with.
enum YesNoKind : i32 {
  YESNO_OVERWRITE = 1,
  YESNO_TITLE = 2,
  YESNO_QUIT = 3,
  YESNO_TITLE_READ = 4,  // the title question while script variable 995 is set
  YESNO_LOAD = 5,
  YESNO_QUICK_LOAD = 6,  // the load question for a quick-save slot
  YESNO_RESTORE_DEFAULTS = 7,
};

// The action a yes carries out.
enum YesNoAction : u32 {
  YESNO_ACTION_NONE = 0,
  YESNO_ACTION_OVERWRITE,
  YESNO_ACTION_TITLE,
  YESNO_ACTION_QUIT,
  YESNO_ACTION_LOAD,
  YESNO_ACTION_RESTORE_DEFAULTS,
};

// The dialog's game state (zeroed with the game state; its pictures live apart, for the
// process, and are freed by the dialog itself).
struct YesNoState {
  i32 answer;  // -1 none highlighted, 0 yes, 1 no, 3 cancelled
  u32 idMaskWidth, idMaskHeight;
  u32 open;
  u32 redraw;
  u32 answered;       // an answer waits for YesNo_ApplyOutcome
  i32 fadeStep;       // 1..10 while fading
  u32 fadeDirection;  // 1 in, 0 out
  u32 fading;
  u32 pendingAction;  // YesNoAction, set when the question is asked
  i32 pendingSlot;    // the slot of a load (1..120, 200 + n auto-save n) or an overwrite
};
extern YesNoState g_YesNo;

// The pending action as flags, kept by the dialog from its one pending action (set when a
// question of that kind is asked, cleared when it is answered or cannot be asked); the
// askers name them, the auto mode reads the quit flag.
extern u32 g_PendingTitle;
extern u32 g_PendingOverwrite;
extern u32 g_PendingLoad;
extern u32 g_PendingQuit;
extern u32 g_PendingRestoreDefaults;
// The slot a load question is about; the asker sets it before asking.
extern i32 g_PendingLoadSlot;
// The pointer was glided onto the dialog by a mouse caller: a "no" glides it back.
extern u32 g_CursorWarped;

// Asks: 1 when the dialog opened; 0 when it did not (its pictures are missing or wrong, the
// pending action then dropped) or was answered yes at once (the Dialog setting 0, the action
// then runs on the next frame). initialCursor: 0 yes highlighted, -1 nothing, 1 no.
int YesNo_Open(i32 initialCursor, i32 kind);
// Ends the question with the current answer and starts the fade-out.
void YesNo_Close();
// Releases the dialog's pictures and masks.
void YesNo_Free();
// While open or fading, from the frame renderer: the dialog over SLOT_SCREEN.
void YesNo_Draw(int steps);
// One step of the fade; 1 when it drew, 0 when no fade runs.
int YesNo_DrawFading(int steps);
// 0 yes, 1 no, -1 neither, at a point in game coordinates.
int YesNo_HitTest(i32 x, i32 y);
// Once per frame: the answer's sound and action, then a waiting close request.
void YesNo_ApplyOutcome(u32 window);
// The dialog's state back to closed with nothing pending (the pictures are freed too).
void YesNo_ResetState();

void YesNo_OnKeys(const UiKeyFrame& f);
