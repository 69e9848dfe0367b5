// The message window: its numbered style (frame pictures, masks, button map, the three
// choice-window pictures), the open and close animation, the frame composed over the
// scene, the ten buttons' pictures and hit test, and three companions drawn beside it:
// the script's message picture, the face portrait and the click-wait icon.
//
// Lifetime: the style lives for the process (loaded at start-up, reloaded when variable
// 978 changes or a save is loaded); the open state, g_MsgPicture and g_FaceImage belong
// to one game (the last two are saved raw). Main thread only.
#pragma once
#include <cstddef>

#include "data/kel.h"
#include "game_settings.h"
#include "gfx/gfx_types.h"
#include "gfx/progress.h"
#include "surface_slots.h"
#include "types.h"

constexpr int MSG_STYLE_MAX_FRAMES = 101;
constexpr int MSG_BUTTON_COUNT = 10;
static_assert(MSG_STYLE_MAX_FRAMES <= SLOT_STYLE_FRAME_COUNT);
constexpr int CHOICE_AREA_WIDTH = 852;
constexpr int CHOICE_AREA_HEIGHT = 380;
constexpr int CHOICE_WINDOW_HEIGHT = 61;
constexpr int FACE_RECT_WIDTH = 280;
constexpr int FACE_RECT_HEIGHT = 325;
constexpr int CLICK_WAIT_CELL_WIDTH = 32;
constexpr int CLICK_WAIT_CELL_HEIGHT = 36;

// ---- the style (process lifetime) ------------------------------------------------------
struct MsgWindowStyle {
  u32 loaded;                // frames, masks and button map are all there
  u32 frameCount;            // frames of "WinBase%d.kel" in slots 1024..
  KelFrameRecord frames[MSG_STYLE_MAX_FRAMES];
  u8* maskRaw[MSG_STYLE_MAX_FRAMES];  // std::free
  u8* mask[MSG_STYLE_MAX_FRAMES];     // frame i's 8-bit mask, frames[i].width per row
  u8* buttonMapRaw;
  u8* buttonMap;                      // window-sized, the button id under each pixel
  u8* choiceMaskRaw[3];
  u8* choiceMask[3];                  // 852 x 61 each: normal, highlighted, chosen
  u32 choiceWidth[3], choiceHeight[3];
  u8* choiceTextAlphaRaw;
  u8* choiceTextAlpha;                // 852 x 380
};
extern MsgWindowStyle g_MsgStyle;

// 1 loaded (or already loaded), 0 failed: nothing of a style is left then.
int Msg_LoadWindowStyle(int n);
// Frees everything the current style holds, from what is in memory. 1.
int Msg_FreeWindowStyle();

// For the choice menu: the mask of choice picture `which` (0 normal, 1 highlighted,
// 2 chosen; null when not loaded) and the 852 x 380 choice text alpha.
u8* Msg_ChoiceMask(int which);
u8* Msg_ChoiceTextAlpha();

// ---- the buttons (created and freed with the style) -------------------------------------
struct HiliteStateEntry {
  i32 image;  // slot of the state's picture, -1 none
  i32 left, top, right, bottom;
  u8* mask;  // belongs to the window style
  u32 fadingIn;
  u8 base;
  u8 range;
  ProgressCounter tween;
};
struct HiliteButton {
  i32 state;
  HiliteStateEntry entries[4];
};
// An entry stays null when its allocation failed.
extern HiliteButton* g_MsgButtons[MSG_BUTTON_COUNT];
// State 0, the four entries from the tables, base 0, range 255, tweens idle.
void Hilite_Init(HiliteButton* button, const GfxRect rects[4], const i32 images[4], u8* const masks[4]);

// ---- open state (one game; the novel flag at open is saved) ----------------------------
extern u32 g_MsgWindowStep;
extern u32 g_MsgWindowShown;
extern u32 g_MsgWindowDirection;      // 1 opening, 0 closing
extern u32 g_MsgWindowAnimating;
extern u32 g_MsgWindowJustFinished;
extern u32 g_MsgWindowNovelAtOpen;

// The 1048 x 166 alpha buffer of the text layer (slot 3); made by Msg_InitWindow.
extern u8* g_MsgTextAlpha;
// The frame renderer's mark that the scene behind the window changed.
extern u32 g_MsgSceneChanged;

// Start-up: slots 2, 3 and 4 at the window size, the text alpha, the click-wait icon and
// its mask, the style of variable 978. Shutdown frees them.
int Msg_InitWindow();
void Msg_ShutdownWindow();

// The open state, the glyph list, the reveal's counters and the link list back to nothing
// open (new game; the style, picture and face are left alone).
void Msg_ResetWindowState();

// Window position: MsgPos kept inside the screen and never negative.
void Msg_GetWindowPos(i32* x, i32* y);

void Msg_OpenWindow();
void Msg_CloseWindow(int force);
int Msg_WindowAnimating();
// Marks the window frame and text to be drawn again and the face undrawn.
void Msg_RequestTextRedraw();
// Zoom steps of the open and close animation: 10, or variable 972 / 15 (at least 1).
int Msg_AnimationTotalSteps();
int Msg_AnimateOpenClose(int steps);
// A frame of the drawing while the window opens or closes: one step of the zoom variant
// (zoom set) or the fade variant, the novel page wait cleared when it ends; 1 then, and
// the frame's drawing ends there. After the end, the face is drawn again; 0.
int Msg_AnimationFrame(int steps, bool zoom);
int Msg_FadeOpenClose(int steps);

// Composes the window picture over the screen pixels behind the window into dstSlot
// (slot 4 for the window, slot 2 for the choice menu's question), through the frame-0
// mask scaled by the MsgAlpha level. 1, or 0 without a style.
int Msg_ComposeWindowFrame(int dstSlot);
// Recomposes slot 4 and copies it to slot 2; clears the text redraw request.
void Msg_ComposeFrame();

int Msg_DrawButtons(double alphaFactor);
// The button id under a screen point (0 none), -1 outside the window picture.
int Msg_HitTestButton(i32 x, i32 y);

// ---- message picture (saved raw as block 18) ------------------------------------------
struct MsgPicture {
  u32 loaded;
  char name[16];
  i32 x, y;
  u32 width, height;
  u32 maskRaw;     // pointer placeholders, 0 in a file
  u32 maskPixels;
  u32 flag;
  u32 slideActive;
  i32 slideStartX, slideStartY;
  i32 slideEndX, slideEndY;
  u32 slideDuration;
  u32 slideStartTime;
};
static_assert(sizeof(MsgPicture) == 76);
static_assert(offsetof(MsgPicture, x) == 20);
static_assert(offsetof(MsgPicture, flag) == 44);
static_assert(offsetof(MsgPicture, slideStartTime) == 72);
extern MsgPicture g_MsgPicture;
extern u8* g_MsgPictureMaskRaw;  // beside the record
extern u8* g_MsgPictureMask;

int Msg_LoadPicture(i32 x, i32 y, const char* name);
void Msg_FreePicture();
void Msg_DrawPicture(u32 now);
inline int Msg_PictureLoaded() { return g_MsgPicture.loaded != 0; }

// ---- face (saved raw as block 19) ------------------------------------------------------
struct FaceImage {
  u32 loaded;
  u32 drawn;
  u32 maskRaw;     // pointer placeholders
  u32 maskPixels;
  char name[16];
};
static_assert(sizeof(FaceImage) == 32);
extern FaceImage g_FaceImage;
extern u8* g_FaceMaskRaw;
extern u8* g_FaceMask;

int Face_Load(const char* name);
void Face_Free();
void Face_Draw();
// The face is drawn again with the next window drawing.
inline void Face_MarkUndrawn() { g_FaceImage.drawn = 0; }
// After the scene behind the window was recomposed: the face is marked undrawn and the
// window's redraw is requested, so that both are drawn again over the new scene.
void Face_RequestRedraw();

// ---- click-wait icon -------------------------------------------------------------------
extern u8* g_ClickWaitMaskRaw;
extern u8* g_ClickWaitMask;
extern u32 g_ClickWaitMaskWidth, g_ClickWaitMaskHeight;
void Msg_DrawClickWait();
