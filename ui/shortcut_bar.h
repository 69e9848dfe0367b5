// The shortcut bar: the small screen that leads from the game to the config pages, the
// save and load screens, back to the scene, back to the title and quit. It follows the
// screen pattern of ui/ui_services.h: its frames of "shortcut.kel" in slots 923.., blended
// through "shortcut.msk", its 8-bit id mask "shortip.msk" (1280 x 720, one button id a
// pixel).
//
// Button ids: 1..3 config pages 1..3, 4 save, 5 load, 6 close, 7 back to the title, 8 quit
// (8 is only an area of the id mask: not drawn, not in the keys' grid).
//
// Main thread only.
#pragma once
#include "data/kel.h"
#include "types.h"

struct UiKeyFrame;

constexpr int SHORTCUT_FRAME_MAX = 101;  // slots 923..1023

// One game's state; the mask block and the frames' placement belong to the open bar.
struct ShortcutBarState {
  i32 focus;  // 0 none, 1..8, -1 while the pointer is outside the game area
  i32 gridColumn;
  i32 gridRow;
  u8* idMaskBlock;                                  // std::free
  u8* idMask;                                       // 1280 x 720, inside idMaskBlock
  KelFrameRecord frameRecords[SHORTCUT_FRAME_MAX];  // record n places frame n + 1
};
extern ShortcutBarState g_ShortcutBar;
extern u32 g_ShortcutOpen;
// What the close runs: 0 back to the scene, 1..3 config page 1..3, 4 save, 5 load.
extern u32 g_ShortcutAction;

// Opens the bar over the scene with the 300 ms wipe; 1 opened. A picture or mask that is
// missing or unusable (a "shortcut.kel" of more than 101 frames, an id mask that is not
// 8 bits deep or not 1280 x 720) leaves it closed: its slots released, the picture back,
// the game clock running again; 0.
int Shortcut_Open();
// Closes the bar and, unless closeOnly, plays the decide sound (the cancel sound for a
// cancelled action 0) and runs g_ShortcutAction. closeOnly keeps the game clock paused.
void Shortcut_RunAction(int closeOnly, int cancel);
// Draws the bar into the transition's target page.
void Shortcut_Draw();

// -1 outside the 1280 x 720 game area; else the id-mask byte at the point, 0 when the bar
// refuses that id (or is closed).
int Shortcut_HitTest(i32 x, i32 y);
// 1 unless: variable 994 is set and id is 4 or 6; no save exists and id is 5; saving is
// forbidden and id is 4 or 5.
int Shortcut_IsEnabled(int id);
// The keys' focus over the bar's grid; each returns the new focus id.
int Shortcut_NavFirst();
int Shortcut_NavUp();
int Shortcut_NavLeft();
int Shortcut_NavDown();
int Shortcut_NavRight();

// After the display came back while the bar is open: the scene redrawn behind it, the
// frames blended again and a redraw asked for.
void Shortcut_RestoreAfterDeviceLoss();

// Game reset: an open bar's slots and mask released, the state zeroed.
void Shortcut_ResetState();

// The frame's keys and pad while the bar is open.
void Shortcut_OnKeys(const UiKeyFrame& f);
