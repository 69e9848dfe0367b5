// Services shared by the system screens and the input dispatch: the redraw requests, the
// game clock pause, redrawing the scene behind a screen, pre-blending a screen's images
// through their masks, the frozen backdrop of the yes/no dialog, the return wipe to the
// scene, quitting, the held-skip stop and the clipboard copy of the current line.
//
// The screen pattern every system screen follows: Open loads the screen's frames into
// slots from SLOT_SCREEN_IMAGE_FIRST on (frame f into slot 922 + f) with their frame
// records, pre-blends them with Ui_LoadScreenMasks, loads its 8-bit id mask, pauses the
// game clock and sets its open flag; Close(fade) frees all that and clears the flag, a
// close without fade resuming the clock at once, a close with 300 ms followed by
// Ui_ReturnToScene (whose end resumes the clock); Draw draws into SLOT_SCREEN when asked;
// HitTest gives the id under a point; the Nav functions move the focus over the screen's
// NavGrid (ui/nav_grid.h); the focus id and the hover id are one value; OnKeys takes the
// frame's keys and pad (UiKeyFrame, ui/key_dispatch.h) while the screen is the first open
// one in the dispatch's order. Each screen is one file of ui/ named after it, with its keys.
//
// Main thread only.
#pragma once
#include "data/kel.h"
#include "gfx/gfx_types.h"
#include "surface_slots.h"
#include "types.h"

constexpr int UI_SCREEN_MASK_MAX = 102;  // frames of a screen's .msk file
constexpr int UI_CLIPBOARD_SIZE = 4096;

// ---- interface state: zeroed at engine start-up (Ui_ResetServices) --------------------
extern u32 g_UiRedraw;        // the focus changed: draw the open screen again
extern u32 g_UiRecompose;     // the contents changed: rebuild them before drawing
extern u32 g_ClockPaused;     // a screen or dialog holds the game clock
// When the interface paused the clock. Kept apart from the window's own pause start so
// that a deactivation while a screen is open cannot move either pause.
extern u32 g_ClockPauseStartTime;
extern u32 g_BackdropFrozen;  // the backdrop behind the yes/no dialog has been captured
extern u32 g_SkipHeld;        // a skip key (Ctrl, pad 13) is held this frame
extern u32 g_SceneReturnPending;  // Ui_ReturnToScene's wipe runs; the renderer ends it

// An 8-bit mask: the heap block and its first 8-aligned address.
struct UiMaskBuffer {
  u8* raw;
  u8* pixels;
  u32 width, height;
};
// "tdfilt.msk", the filter laid over the scene behind the yes/no dialog (process lifetime).
extern UiMaskBuffer g_DialogFilterMask;
// The masks of one Ui_LoadScreenMasks call; empty outside it.
struct UiScreenMaskTable {
  u8* raw[UI_SCREEN_MASK_MAX];
  u8* pixels[UI_SCREEN_MASK_MAX];
};
extern UiScreenMaskTable g_ScreenMaskTable;

// Start-up values of everything above (the filter mask is freed).
void Ui_ResetServices();

// ---- the scene behind the screens ----------------------------------------------------
// Draws the game scene without any system screen into SLOT_SCREEN (composition into the
// target page, page flip, weather, fairy, effect animations, the text object, reticles,
// screen effect, screen frame, captions) and, with withMessageWindow and no transition,
// the choices, the message text, the face and the click-wait icon.
void Ui_RedrawScene(int withCompanion, int withMessageWindow);
// The rectangles handed to the effect animations and the text object: the message window
// (MsgPos kept on the screen), the choice area and the face beside the window.
void Ui_MessageWindowRects(GfxRect* window, GfxRect* choice, GfxRect* face);
// The target page becomes the shown page, the other of slots 9 and 10 the target, and the
// shown page is copied whole onto SLOT_SCREEN.
void Ui_FlipPages();

// Loads frame f of image (the image rule picks its archive) into slot 922 + f with its
// record in records[f - 1], for a file of minFrames..maxFrames frames (maxFrames at most
// SLOT_SCREEN_IMAGE_COUNT, the size of records). The count in *count; 0 for a file outside
// that range or a frame that does not load (frames loaded before it stay).
int Ui_LoadScreenFrames(const char* image, int minFrames, int maxFrames, KelFrameRecord* records, int* count);

// Pre-blends a screen's image frames (slots 923 .. 922 + frameCount, placed by
// frameRecords, record f - 1 for frame f) over the current picture through the frames of
// maskName: the background (frame 1) at alpha (255 full; other values 0..256 scale the
// mask), then every button frame onto that backdrop. With backgroundOnly only frame 1.
// Refused (0, nothing blended, the mask table left empty): a missing mask file, a frame
// that is not 8 bits deep, a first frame that is not 1280 x 720, a count other than
// frameCount or above UI_SCREEN_MASK_MAX, a mask frame of another size than its image
// frame or its slot, no memory, a decode failure. 1 done. With keptRaw and keptPixels
// (frameCount entries each) a screen that draws its buttons through their masks again
// keeps them: the mask of frame f >= 2 goes to entry f - 1 (block and aligned bytes, the
// block the caller's to free) instead of being freed; entry 0 and every entry on a refusal
// are left as they were.
int Ui_LoadScreenMasks(const KelFrameRecord* frameRecords, int frameCount, const char* maskName, int backgroundOnly,
                       i32 alpha, u8** keptRaw = nullptr, u8** keptPixels = nullptr);

// Reads "tdfilt.msk" (8 bits deep, 1280 x 720) into g_DialogFilterMask; 1/0. Engine
// start-up calls it beside loading "tdfilt.kel" into SLOT_DIALOG_FILTER.
int Ui_LoadDialogFilterMask();
void Ui_FreeDialogFilterMask();

// Captures the backdrop of the yes/no dialog once after g_BackdropFrozen was cleared, and
// points the transition's pages at it. Returns the page it filled, 0 without the filter
// mask.
int Ui_FreezeScreen();
// The scene's page pair saved by the last capture back in the transition (the dialog's
// close), so the scene pages are 9 and 10 again.
void Ui_RestoreFrozenPages();

// ---- is it open ----------------------------------------------------------------------
// One answer each, read from the screen's own state.
int Ui_ConfigOpen();
int Ui_SaveLoadOpen();
int Ui_YesNoOpen();
int Ui_ShortcutOpen();
int Ui_GlossaryOpen();  // its page or its list
int Ui_BacklogOpen();
// Any of the full screens above (save/load, config, backlog, shortcut bar, glossary); the
// yes/no dialog is not one of them.
int Ui_AnyScreenOpen();

// ---- the game clock ---------------------------------------------------------------------
// Both idempotent: nested screens pause once and resume once. Resuming shifts every
// running game timer by the paused time plus extraMs.
void Ui_PauseGameClock();
void Ui_ResumeGameClock(u32 extraMs);

// Starts the 300 ms wipe from the screen picture back to the redrawn scene; the frame
// renderer resumes the game clock when it consumes g_SceneReturnPending.
void Ui_ReturnToScene();

// Confirms quitting and asks the window to close; the window procedure then shuts down
// without asking.
void Ui_Quit(u32 window);

// One straight copy of a rectangle of SLOT_SCREEN into slot 4.
void Ui_BlitRect(const GfxRect& sourceRect, const GfxRect& destRect);

// Ends a skip mode that a held skip key started; 1 while skip, read-skip or auto mode is
// still on after that.
int Ui_StopHeldSkip();

// "script\tvoice\ttext\n" of the current script, the last voice file and the current
// message on the clipboard (UTF-8 there); a text too long for 4,096 bytes is cut on a
// character boundary.
void Ui_CopyLineToClipboard();

// ---- small helpers of the dispatch -----------------------------------------------------
// Name entry owns the keyboard: the input method's field is active or text input runs.
int Ui_TextEntryActive();
// Asks the question. Its pending action follows from its kind and is kept by the dialog
// (pendingFlag names that action's flag, which the dialog sets and clears); a question that
// cannot be shown drops it, so that a later yes cannot carry it out. Returns YesNo_Open's
// result.
int Ui_AskQuestion(u32* pendingFlag, i32 initialCursor, i32 kind);
