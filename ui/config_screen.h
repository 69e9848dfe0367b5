// The config screen: the player's settings on three pages (page 0 display and input, page
// 1 text and skip, page 2 sound), each change taking effect at once and kept in
// g_Settings (written to the registry at exit). Option groups are radio buttons; the
// sliders follow keys (one step, wrapping) and the mouse (knob drag or a click on the row);
// the twelve voice switches play their character's sample. Buttons 101..103 switch pages,
// 104/105 open the save and load screens, 106 the shortcut bar, 107 restores the defaults
// (after the yes/no question), 108 closes, 109 goes back to the title, 110 quits.
//
// It follows the screen pattern of ui/ui_services.h: the frames of "cfgbg.kel" in slots
// 923.., pre-blended through "cfgbg.msk"; the knobs are blended through their own masks;
// the id mask "cfg_p%dm.msk" of the page gives the control under the pointer.
//
// Main thread only.
#pragma once
#include "types.h"

struct UiKeyFrame;

constexpr int CONFIG_FRAME_MIN = 69;   // records 0..68 are drawn on every page
constexpr int CONFIG_FRAME_MAX = 101;  // the frame table: slots 923..1023

struct ConfigScreenState {
  i32 page;  // 0..2
  i32 focus;
  u32 dragging;  // a slider knob is dragged: the hit test keeps the focused id
  u32 open;
  u32 noClose;  // opened limited: the close button 108 is unusable
  u32 redraw;
  i32 gridColumn, gridRow;
  i32 drawnFocus;  // the focus when the screen was last drawn
};
extern ConfigScreenState g_ConfigScreen;
extern u32& g_ConfigNoClose;

// Opens the screen on page 1..3 (anything else page 1); limited makes the close button
// unusable. 1 opened. A missing or unusable picture, mask or id mask leaves it closed:
// what it took is released, the clock runs on and the picture returns to the scene; 0.
int ConfigUi_Open(int page, int limited);
// Releases the screen's slots and masks; returning 0 resumes the game clock at once
// (another screen opens next), callers going back to the game pass 300 and call
// Ui_ReturnToScene. Rebuilds the message text image.
void ConfigUi_Close(u32 returning);
// After the display was made again while the screen is open: the scene redrawn behind it,
// the frames blended again through "cfgbg.msk" and a drawing asked for.
void ConfigUi_RestoreAfterDeviceLoss();
// Switches to page 1..3 (others give 3): the decide sound, the page's id mask, no focus,
// drawn with a 300 ms wipe. A missing id mask closes the screen: 0.
int ConfigUi_LoadPage(int page);
// Draws the screen into the transition's target page when forced, asked for, or the focus
// moved since the last drawing; 1 when it drew.
int ConfigUi_Draw(u32 dt, u32 force);
// The control id under a game point (-1 outside 1280x720; 0 for none or an unusable button).
int ConfigUi_HitTest(i32 x, i32 y);
// 0 when id is the selected option of its group (or an unusable 104/105), else 1.
int ConfigUi_IsOptionOff(int id);
// Runs the focused control: by key (byKey 1) or by a click at (x, y).
void ConfigUi_OnAction(int byKey, int x, int y, u32 window);
int ConfigUi_NavFirst();
int ConfigUi_NavUp();
int ConfigUi_NavLeft();
int ConfigUi_NavDown();
int ConfigUi_NavRight();
// The default settings back, after a yes to the restore-defaults question. The master
// volume stays.
void ConfigUi_RestoreDefaults(u32 window);

// ---- the sliders ------------------------------------------------------------------------
// 1 when (x, y) is on the slider's knob; the drag then starts (dragging set).
int ConfigUi_HitAlphaKnob(i32 x, i32 y);
int ConfigUi_HitAutoSpeedKnob(i32 x, i32 y);
int ConfigUi_HitMasterKnob(i32 x, i32 y);
int ConfigUi_HitVolumeKnob(int control, i32 x, i32 y);
// The value under the pointer, -1 off the slider's row: alpha and auto speed 1..11,
// master 0..100 in steps of 10, volumes (controls 2, 3, 6, 9 of page 3) 0..1000 in steps
// of 100.
int ConfigUi_AlphaFromX(i32 x, i32 y);
int ConfigUi_AutoSpeedFromX(i32 x, i32 y);
int ConfigUi_MasterFromX(i32 x, i32 y);
int ConfigUi_VolumeFromX(int control, i32 x, i32 y);
// While a knob is dragged: the focused slider takes the value under the pointer.
void ConfigUi_FollowSlider(i32 x, i32 y);

// The speakers' mixer changed: the master slider on page 3 is drawn again, even while the
// window is inactive (the frame is forced).
void ConfigUi_OnMixerChange();
// Closed with nothing held (game reset and start-up).
void ConfigUi_ResetState();
// The frame's keys and pad while the screen is open.
void ConfigUi_OnKeys(const UiKeyFrame& f);
// The script command that opens the screen.
void Scr_RegisterConfigCommands();
