// The choice menu: the block of up to five choices that the choice command fills, the
// choice windows drawn over the scene with their texts, their fade-in and fade-out, the
// question (the newest history entry) kept in the message window while the menu is up,
// and the chosen choice's action.
//
// Lifetime: g_ChoiceBlock belongs to one game and is saved raw (its layout is a file
// format); it is zeroed at start-up, by a new game and a title reset. g_ChoiceFade is not
// saved. Main thread only.
#pragma once
#include <cstddef>

#include "types.h"

constexpr int CHOICE_MAX = 5;
constexpr int CHOICE_TEXT_SIZE = 1024;
constexpr int CHOICE_SCRIPT_NAME_SIZE = 262;

// Geometry of the menu: the area on the screen and one window inside it.
constexpr int CHOICE_AREA_X = 214;
constexpr int CHOICE_AREA_Y = 70;
constexpr int CHOICE_AREA_W = 852;
constexpr int CHOICE_AREA_H = 380;
constexpr int CHOICE_WINDOW_H = 61;
constexpr int CHOICE_WINDOW_STEP = 67;  // from one window's top to the next
constexpr int CHOICE_FADE_STEPS = 20;

// Choice actions.
constexpr u8 CHOICE_ACTION_VAR = 3;
constexpr u8 CHOICE_ACTION_JUMP = 6;
constexpr u8 CHOICE_ACTION_SCRIPT = 7;

struct ChoiceRecord {
  u32 enabled;      // the condition held when the command ran
  u8 action;        // 3 variable operation, 6 jump, 7 switch script
  u8 subOp;         // variable operation of action 3
  u8 pad0[2];
  u32 highlighted;  // keyboard focus or mouse hover
  u32 jumpOffset;   // from the start of the current script (action 6)
  u16 id;           // read-flag id in the current scene
  u8 pad1[2];
  i32 varIndex;     // action 3
  u16 operand;      // action 3; a variable's value was read when the command ran
  char text[CHOICE_TEXT_SIZE];
  char scriptName[CHOICE_SCRIPT_NAME_SIZE];  // action 7
};
static_assert(sizeof(ChoiceRecord) == 1312);
static_assert(offsetof(ChoiceRecord, action) == 4);
static_assert(offsetof(ChoiceRecord, subOp) == 5);
static_assert(offsetof(ChoiceRecord, highlighted) == 8);
static_assert(offsetof(ChoiceRecord, jumpOffset) == 12);
static_assert(offsetof(ChoiceRecord, id) == 16);
static_assert(offsetof(ChoiceRecord, varIndex) == 20);
static_assert(offsetof(ChoiceRecord, operand) == 24);
static_assert(offsetof(ChoiceRecord, text) == 26);
static_assert(offsetof(ChoiceRecord, scriptName) == 1050);

struct ChoiceBlock {
  u32 active;          // the menu is up
  u32 redraw;          // the choice windows must be drawn again
  u32 questionRedraw;  // the question in the message window must be drawn again
  u32 count;           // choices, at most CHOICE_MAX
  u32 enabledCount;
  ChoiceRecord records[CHOICE_MAX];
};
static_assert(sizeof(ChoiceBlock) == 6580);
static_assert(offsetof(ChoiceBlock, count) == 12);
static_assert(offsetof(ChoiceBlock, enabledCount) == 16);
static_assert(offsetof(ChoiceBlock, records) == 20);

struct ChoiceFadeState {
  u32 step;       // 1..20
  u32 active;
  u32 direction;  // 1 fading in, 0 fading out
};

extern ChoiceBlock g_ChoiceBlock;
extern ChoiceFadeState g_ChoiceFade;

// Zeroes the block and the fade (start-up, new game, title reset).
void Choice_ResetState();

// Per-frame drawing of the menu, its fade and the question (the frame renderer passes the
// block's two redraw requests).
void Choice_Draw(int steps, int redrawTexts, int redrawQuestion);
// The choice command starts the windows' fade-in, unless effects or skipping cut it.
void Choice_StartFadeIn();
// One step of the fade over the screen: 1, or 0 when its mask buffer cannot be had.
int Choice_FadeStep(int steps);
// Runs choice record index's action: 1 done, 0 when the script to switch to could not be
// loaded (the program is then closing). window owns the error box.
int Choice_ExecuteAction(int index, u32 window);

// 1 while the menu is up.
int Choice_IsActive();
// Enabled choices of the menu (0..5).
int Choice_EnabledCount();
// The menu as the history records it: the number of choices, and choice i's text with its
// enabled flag ("" and 0 for i outside the menu).
int Choice_HistoryCount();
const char* Choice_HistoryEntry(int i, u32* enabled);

// Colour index of a choice's text: 12 highlighted, 13 chosen in an earlier play, else 15.
int Choice_TextColour(const ChoiceRecord& r);
// The record whose window holds the screen point, -1 for none (enabled records only).
int Choice_HitTest(i32 x, i32 y);
// The mouse over the menu: the record under the pointer is highlighted (with the move
// sound and a redraw when it was not), every other highlighted one loses its highlight.
void Choice_HoverAt(i32 x, i32 y);
// A click on the menu: the record under the pointer is recorded in the history and its
// action runs; the menu closes when that succeeded. 1 when a record was hit.
int Choice_PickAt(u32 window, i32 x, i32 y);
