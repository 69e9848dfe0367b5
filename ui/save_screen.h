// The save/load screen: one screen for saving (mode 0) and loading (mode 1), twelve slots
// a page in a 4 x 3 grid on ten pages (pages 0..8 hold slots 1..108, page 9 the twelve
// quick slots, newest first), each with its thumbnail, the file's date and time, and a NEW
// mark on the newest save; ten page tabs and eight buttons around the grid. It follows the
// screen pattern of ui/ui_services.h: its frames in slots 923.., the thumbnails in
// SLOT_SAVE_THUMB_FIRST + i, the dates in SLOT_SAVE_DATES, the NEW picture in
// SLOT_NEW_MARK (loaded at start-up).
//
// Button ids: 1..12 the slot positions of the page, 20..29 the page tabs (page id - 20),
// 30..32 the config screen's pages, 33 to the save screen, 34 to the load screen, 35 the
// shortcut bar, 36 close, 37 back to the title.
//
// Main thread only.
#pragma once
#include "script/commands_system.h"
#include "types.h"

struct UiKeyFrame;

struct SaveScreenState {
  i32 newestSlot;  // the slot with the NEW mark, -1 none
  i32 page;        // 0..9; kept between openings
  i32 cursor;      // button id, 0 none
  i32 mode;        // 0 save, 1 load
  u32 open;
  u32 quickSaveExists;
  u32 anySaveExists;
  u32 quickLoadHighlight;
  i32 gridColumn, gridRow;
  i32 quickList[12];  // slots shown on page 9, 999 for none
};
extern SaveScreenState g_SaveScreen;
extern u32 g_SaveScreenMode[2];  // the save screen is open, the load screen is open
// Opened by a script command or from a screen that forbids leaving: the switch buttons
// and, while script variable 994 is set, the close button are refused.
extern u32 g_UiLimitedMode;

// Opens the screen in mode 0 or 1; 1 opened. A picture, mask or id mask that is missing
// or unusable leaves it closed: everything it took is released, the game clock resumes
// and the picture returns to the scene; 0.
int SaveUi_Open(int mode, int resetCursor);
// After the display was made again while the screen is open: the scene redrawn behind it,
// its frames blended again through the mode's mask, the page's thumbnails read again and
// the screen composed (dates drawn anew) into the target page.
void SaveUi_RestoreAfterDeviceLoss();
// Releases everything and drops the thumbnail capture. returning 0 resumes the game clock
// at once (another screen opens next); callers going back to the game pass 300 and call
// Ui_ReturnToScene.
void SaveUi_Close(u32 returning);
// The slots, masks and buffers of the screen released; open cleared.
void SaveUi_FreeTextures();
// Switches to page 0..9 and reloads its slots (byKey moves a tab cursor to the next tab).
void SaveUi_SetPage(int page, int byKey);
// Draws the screen into the transition's target page.
void SaveUi_Compose();
// The id under a game point, 0 for none or a refused button.
int SaveUi_HitTest(int x, int y);
// Keyboard focus over the mode's grid; each returns the new cursor id.
int SaveUi_NavFirst();
int SaveUi_NavUp();
int SaveUi_NavDown();
int SaveUi_NavLeft();
int SaveUi_NavRight();
// Runs button `id` as the decide key (byMouse 0) or a left click (byMouse 1) does it.
void SaveUi_Activate(int id, int byMouse);
// Writes the current page's slot at position 1..12, shows its new thumbnail, date and
// NEW mark and starts the short cross-fade. 1 written.
int SaveUi_SaveIntoSlot(int position);
// The thumbnail of save slot `slot` into the thumbnail slot of position 1..12; a slot
// without a file or a thumbnail leaves it empty.
void SaveUi_LoadSlotThumbnail(int slot, int position);
// The date (timePart 0) or time (1) text that position 1..12 showed when last drawn; ""
// while the screen is closed.
const char* SaveUi_DateText(int position, int timePart);
// "new.kel" with "new.msk" into SLOT_NEW_MARK (start-up); 1/0.
int SaveUi_LoadNewMark();
// Start-up and game-reset state: closed, nothing selected, and what the screen shows of
// the save files (the newest save and its page, whether any or a quick save exists) read
// from the save folder.
void SaveUi_ResetState();

// The frame's keys and pad while the screen is open.
void SaveUi_OnKeys(const UiKeyFrame& f);
