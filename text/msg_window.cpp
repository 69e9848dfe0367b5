/*
 * Loads the pictures and masks of the message window and draws the window, its buttons, a script
 * picture, the face and the click-wait icon. A style load fills g_MsgStyle, and the buttons borrow
 * their masks from it, so both are freed together. Opening and closing set flags and a step
 * counter, which Msg_AnimationFrame then works off frame by frame, drawing straight onto the
 * screen slot. Outside an animation, Msg_ComposeFrame blends the window over the screen into slot
 * 4 and copies it to slot 2, where the text is added. Code that scales a style mask in place has
 * to restore it before anyone else reads it.
 */
#include "text/msg_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/effects.h"
#include "gfx/mask_ops.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "script/machine.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/msg_draw.h"
#include "ui/config_screen.h"
#include "text/novel_state.h"
#include "ui/msg_buttons_state.h"
#include "ui/save_screen.h"

MsgWindowStyle g_MsgStyle;
HiliteButton* g_MsgButtons[MSG_BUTTON_COUNT];

// The mask pointers are stored, not copied: they belong to the window style, and a button must not
// outlive it.
void Hilite_Init(HiliteButton* button, const GfxRect rects[4], const i32 images[4], u8* const masks[4]) {
  button->state = 0;
  for (int k = 0; k < 4; ++k) {
    HiliteStateEntry& e = button->entries[k];
    e = HiliteStateEntry{};
    e.image = images[k];
    e.left = rects[k].left;
    e.top = rects[k].top;
    e.right = rects[k].right;
    e.bottom = rects[k].bottom;
    e.mask = masks[k];
    e.base = 0;
    e.range = 255;
  }
}

u32 g_MsgWindowStep;
u32 g_MsgWindowShown;
u32 g_MsgWindowDirection;
u32 g_MsgWindowAnimating;
u32 g_MsgWindowJustFinished;
u32 g_MsgWindowNovelAtOpen;

u8* g_MsgTextAlpha;
// The allocation that g_MsgTextAlpha points into; freeing goes through this pointer, as with the
// other raw and pixel pairs here.
static u8* s_TextAlphaRaw;
u32 g_MsgSceneChanged;

MsgPicture g_MsgPicture;
u8* g_MsgPictureMaskRaw;
u8* g_MsgPictureMask;

FaceImage g_FaceImage;
u8* g_FaceMaskRaw;
u8* g_FaceMask;

u8* g_ClickWaitMaskRaw;
u8* g_ClickWaitMask;
u32 g_ClickWaitMaskWidth, g_ClickWaitMaskHeight;

namespace {

// Frame of each button's four states (-1: the state has no picture).
constexpr int kButtonFrames[MSG_BUTTON_COUNT][4] = {
    {1, 11, 21, -1}, {2, 12, 22, 31}, {3, 13, 23, -1}, {4, 14, 24, -1}, {5, 15, 25, -1},
    {6, 16, 26, 32}, {7, 17, 27, -1}, {8, 18, 28, 33}, {9, 19, 29, -1}, {10, 20, 30, -1},
};
// Indexed by the digit that ends the choice picture's file name, and in step with choiceMask,
// choiceWidth and choiceHeight.
constexpr int kChoiceSlots[3] = {SLOT_CHOICE_PIC_NORMAL, SLOT_CHOICE_PIC_HILITE, SLOT_CHOICE_PIC_CHOSEN};

std::string StyleName(const char* pattern, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, n);
  return buf;
}

bool Skipping() { return g_SkipMode || g_ReadSkip; }
bool EffectsSkipped() { return g_Settings.EffectSkip && !g_InputLocked; }

// Just raw is handed to free, since pixels may be an aligned address inside it. Both are nulled
// through the references, so a repeated call does nothing.
void FreeMask(u8*& raw, u8*& pixels) {
  std::free(raw);
  raw = nullptr;
  pixels = nullptr;
}

// A copy of a mask with every byte multiplied by f (truncated); std::free the result.
u8* ScaledMaskCopy(const u8* mask, size_t size, double f) {
  u8* out = (u8*)std::malloc(size ? size : 1);
  if (!out) return nullptr;
  // f must lie between 0 and 1. At 0.5 a mask byte of 201 becomes 100, while a factor of 1.1 would
  // turn 255 into 280, which wraps to 24 in a byte.
  for (size_t i = 0; i < size; ++i) out[i] = (u8)(i32)(mask[i] * f);
  return out;
}

// Loads a picture (frame 1) with its own mask of the same size into slot; 1/0, nothing
// kept on failure.
int LoadPictureWithMask(int slot, const std::string& stem, KelFrameRecord* rec, u8** raw, u8** pixels) {
  const std::string kel = stem + ".kel", msk = stem + ".msk";
  KelFrameRecord r{};
  u32 depth = 0;
  // The picture goes first because the mask is requested in the size the picture turned out to
  // have.
  if (!Img_LoadToSurfaceWithRect(slot, 1, Arc_SelectImageArchive(kel.c_str()), kel.c_str(), &r, &depth)) return 0;
  if (!Img_LoadMaskOfSize(Arc_SelectImageArchive(msk.c_str()), msk.c_str(), 1, r.width, r.height, 0, raw, pixels)) {
    Gfx_ReleaseSurface(slot);
    return 0;
  }
  if (rec) *rec = r;
  return 1;
}

// A name from a script: at most `max` bytes, never half a double-byte character.
std::string BoundedName(const char* name, size_t max) {
  std::string s;
  if (!name) return s;
  // Looking one byte past max tells a name that just fits from one that is too long. With max 4,
  // one single-byte character followed by two pairs is cut to 3 bytes, because the second pair
  // would end at 5.
  size_t n = strnlen(name, max + 1);
  if (n > max) {
    n = 0;
    while (n < max) {
      const u8 c = (u8)name[n];
      const size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && name[n + 1] ? 2 : 1;
      if (n + step > max) break;
      n += step;
    }
  }
  s.assign(name, n);
  return s;
}

}  // namespace

// ---- style -----------------------------------------------------------------------------

int Msg_FreeWindowStyle() {
  MsgWindowStyle& st = g_MsgStyle;
  // Everything is freed from what was loaded: a half-loaded style is freed just as well.
  for (u32 i = 0; i < st.frameCount && i < (u32)MSG_STYLE_MAX_FRAMES; ++i) {
    Gfx_ReleaseSurface(SLOT_STYLE_FRAME_FIRST + (int)i);
    FreeMask(st.maskRaw[i], st.mask[i]);
  }
  for (int i = 0; i < MSG_STYLE_MAX_FRAMES; ++i) FreeMask(st.maskRaw[i], st.mask[i]);
  FreeMask(st.buttonMapRaw, st.buttonMap);
  for (HiliteButton*& b : g_MsgButtons) {
    delete b;
    b = nullptr;
  }
  for (int k = 0; k < 3; ++k) FreeMask(st.choiceMaskRaw[k], st.choiceMask[k]);
  FreeMask(st.choiceTextAlphaRaw, st.choiceTextAlpha);
  // Also clears loaded, so a later request for the same style number loads it again instead of
  // returning early.
  std::memset(&st, 0, sizeof st);
  return 1;
}

int Msg_LoadWindowStyle(int n) {
  MsgWindowStyle& st = g_MsgStyle;
  // The number alone is not enough: it is stored before loading and stays set when the load fails,
  // so loaded has to confirm it.
  if ((u32)n == g_MsgWindowStyle && st.loaded) return 1;
  Msg_FreeWindowStyle();
  g_MsgWindowStyle = (u32)n;

  const std::string kel = StyleName("WinBase%d.kel", n), msk = StyleName("WinBase%d.msk", n);
  const char* kelArchive = Arc_SelectImageArchive(kel.c_str());
  const u32 count = Kel_GetFrameCount(kelArchive, kel.c_str());
  // The slots 1024.. hold at most 101 frames; a longer file is damaged.
  if (count == 0 || count > (u32)MSG_STYLE_MAX_FRAMES) return 0;
  // Set before the first frame is loaded, because Msg_FreeWindowStyle releases as many slots as
  // this says when a later step fails.
  st.frameCount = count;
  for (u32 i = 0; i < count; ++i) {
    u32 depth = 0;
    if (!Img_LoadToSurfaceWithRect(SLOT_STYLE_FRAME_FIRST + (int)i, (int)i + 1, kelArchive, kel.c_str(),
                                   &st.frames[i], &depth)) {
      Msg_FreeWindowStyle();
      return 0;
    }
  }
  const char* mskArchive = Arc_SelectImageArchive(msk.c_str());
  for (u32 i = 0; i < count; ++i) {
    if (!Img_LoadMaskOfSize(mskArchive, msk.c_str(), (int)i + 1, st.frames[i].width, st.frames[i].height, 0,
                            &st.maskRaw[i], &st.mask[i])) {
      Msg_FreeWindowStyle();
      return 0;
    }
  }
  const std::string map = StyleName("Winip%d.msk", n);
  // The button map takes the size of frame 0, the window itself, and Msg_HitTestButton relies on
  // that width as the row length.
  if (!Img_LoadMaskOfSize(Arc_SelectImageArchive(map.c_str()), map.c_str(), 1, st.frames[0].width,
                          st.frames[0].height, 0, &st.buttonMapRaw, &st.buttonMap)) {
    Msg_FreeWindowStyle();
    return 0;
  }
  g_MsgNeedsRedraw = 1;
  for (int b = 0; b < MSG_BUTTON_COUNT; ++b) {
    GfxRect rects[4]{};
    i32 images[4];
    u8* masks[4]{};
    for (int k = 0; k < 4; ++k) {
      const int f = kButtonFrames[b][k];
      // A state without a frame keeps image -1 and a null mask, which Msg_DrawButtons skips. A
      // style of 31 frames, for example, ends at index 30 and so lacks the fourth state of the
      // buttons that use 31, 32 and 33.
      if (f < 0 || (u32)f >= count) {
        images[k] = -1;
        continue;
      }
      const KelFrameRecord& r = st.frames[f];
      images[k] = SLOT_STYLE_FRAME_FIRST + f;
      // The frame record carries the button's place relative to the window, so the window position
      // is added at drawing time.
      rects[k] = GfxRect{(i32)r.x, (i32)r.y, (i32)(r.x + r.width), (i32)(r.y + r.height)};
      masks[k] = st.mask[f];
    }
    g_MsgButtons[b] = new (std::nothrow) HiliteButton;
    if (g_MsgButtons[b]) Hilite_Init(g_MsgButtons[b], rects, images, masks);
  }
  for (int k = 0; k < 3; ++k) {
    // The style number and the picture's digit are joined without a separator: style 2 reads
    // SelWnd20, SelWnd21 and SelWnd22.
    const std::string stem = StyleName("SelWnd%d", n) + (char)('0' + k);
    KelFrameRecord r{};
    if (!LoadPictureWithMask(kChoiceSlots[k], stem, &r, &st.choiceMaskRaw[k], &st.choiceMask[k])) {
      Msg_FreeWindowStyle();
      return 0;
    }
    st.choiceWidth[k] = r.width;
    st.choiceHeight[k] = r.height;
  }
  st.choiceTextAlpha = Img_AllocAligned((size_t)CHOICE_AREA_WIDTH * CHOICE_AREA_HEIGHT, &st.choiceTextAlphaRaw);
  if (!st.choiceTextAlpha) {
    Msg_FreeWindowStyle();
    return 0;
  }
  // Set last, so a style that is still loading or has failed does not pass the loaded checks in
  // the drawing code.
  st.loaded = 1;
  return 1;
}

u8* Msg_ChoiceMask(int which) { return which >= 0 && which < 3 ? g_MsgStyle.choiceMask[which] : nullptr; }
u8* Msg_ChoiceTextAlpha() { return g_MsgStyle.choiceTextAlpha; }

// ---- start-up --------------------------------------------------------------------------

int Msg_InitWindow() {
  // The results are combined instead of returning at the first failure, so the remaining set-up
  // still runs.
  int ok = Gfx_CreateSurface(SLOT_MESSAGE_WINDOW, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT);
  ok &= Gfx_CreateSurface(SLOT_MESSAGE_TEXT, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT);
  ok &= Gfx_CreateSurface(SLOT_MESSAGE_FRAME, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT);
  if (!g_MsgTextAlpha) g_MsgTextAlpha = Img_AllocAligned((size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT, &s_TextAlphaRaw);
  if (!g_MsgTextAlpha) ok = 0;
  KelFrameRecord r{};
  FreeMask(g_ClickWaitMaskRaw, g_ClickWaitMask);
  // A missing icon does not fail the start-up; its mask stays null and Msg_DrawClickWait then
  // draws nothing.
  if (LoadPictureWithMask(SLOT_CLICK_WAIT_ICON, "clkwait", &r, &g_ClickWaitMaskRaw, &g_ClickWaitMask)) {
    g_ClickWaitMaskWidth = r.width;
    g_ClickWaitMaskHeight = r.height;
  }
  Glyph_ListInit();
  if (!Novel_Init()) ok = 0;
  // The result is ignored, so start-up can succeed without a style; the drawing functions check
  // for that themselves.
  Msg_LoadWindowStyle((int)Scr_GetVar(VAR_WINDOW_STYLE));
  return ok;
}

void Msg_ShutdownWindow() {
  Msg_FreeWindowStyle();
  Novel_Shutdown();
  Msg_FreePicture();
  Face_Free();
  FreeMask(g_ClickWaitMaskRaw, g_ClickWaitMask);
  FreeMask(s_TextAlphaRaw, g_MsgTextAlpha);
}

// Puts the window back to closed and idle and forgets the running reveal, while pictures, masks
// and surfaces stay loaded.
void Msg_ResetWindowState() {
  g_MsgWindowStep = g_MsgWindowShown = g_MsgWindowDirection = 0;
  g_MsgWindowAnimating = g_MsgWindowJustFinished = g_MsgWindowNovelAtOpen = 0;
  g_MsgSceneChanged = 0;
  Glyph_ListReset();
  Msg_StopCharWaitTimer();
  g_MsgRevealAccumulator = 0;
  g_TextLinks.clear();
}

// ---- position, open and close ----------------------------------------------------------

void Msg_GetWindowPos(i32* x, i32* y) {
  CfgPoint p{};
  Cfg_GetMessageWindowPos(&p);
  // A stored position left of or above the screen would draw the window off it.
  *x = p.x < 0 ? 0 : p.x;
  *y = p.y < 0 ? 0 : p.y;
}

void Msg_OpenWindow() {
  // A window that is already shown is not animated again, and skipping shows it at once.
  if (!Skipping() && !g_MsgWindowShown && !EffectsSkipped()) {
    g_MsgWindowAnimating = 1;
    g_MsgWindowDirection = 1;
    // Starting at 1 matters: at step 0 the opening height would be zero, which
    // Msg_AnimateOpenClose takes as the end of the animation.
    g_MsgWindowStep = 1;
    Hilite_RefreshMsgButtonStates();
  }
  g_MsgWindowShown = 1;
  // Kept from the moment of opening, so a later change of novel mode does not switch a running
  // opening from fade to zoom.
  g_MsgWindowNovelAtOpen = g_NovelMode;
  g_MsgWindowJustFinished = 0;
}

void Msg_CloseWindow(int force) {
  // g_NovelPageWait is left alone on this path, because Msg_DrawWindow uses it to choose the fade
  // over the zoom while the window closes; Msg_AnimationFrame clears it at the end. A second close
  // during the animation finds the window no longer shown and hides it at once.
  if (!Skipping() && g_MsgWindowShown && !EffectsSkipped() && !force) {
    g_MsgWindowAnimating = 1;
    g_MsgWindowDirection = 0;
    g_MsgWindowStep = 1;
    g_MsgWindowJustFinished = 0;
    g_MsgWindowShown = 0;
    return;
  }
  g_NovelPageWait = 0;
  g_MsgWindowJustFinished = 0;
  g_MsgWindowShown = 0;
  // Hidden at once means no open animation may go on drawing the window.
  g_MsgWindowAnimating = 0;
}

int Msg_WindowAnimating() { return g_MsgWindowAnimating ? 1 : 0; }

void Msg_RequestTextRedraw() {
  g_MsgNeedsRedraw = 1;
  g_FaceImage.drawn = 0;
}

void Face_RequestRedraw() { Msg_RequestTextRedraw(); }

int Msg_AnimationTotalSteps() {
  // The variable is divided into steps of 15: 150 gives 10 steps, 10 or a negative value gives 1,
  // and 0 selects the default of 10.
  const i16 v = Scr_GetVarSigned(VAR_WINDOW_ZOOM_STEPS);
  if (v == 0) return 10;
  const int total = v / 15;  // integer division truncates toward zero
  return total < 1 ? 1 : total;
}

int Msg_AnimateOpenClose(int steps) {
  const int total = Msg_AnimationTotalSteps();
  double t = (double)g_MsgWindowStep / total;
  // Closing runs the same curve backwards: with 10 steps in total, step 1 gives 0.1 when opening
  // and 0.9 when closing.
  if (!g_MsgWindowDirection) t = 1.0 - t;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  const int h = (int)std::floor(MSG_WINDOW_HEIGHT * t + 0.5);
  // A closing window ends here when t reaches 0, before a surface of zero height would be
  // requested.
  if (h <= 0) {
    g_MsgWindowAnimating = 0;
    return 1;
  }
  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  const MsgWindowStyle& st = g_MsgStyle;
  if (st.loaded && st.mask[0]) {
    const size_t bytes = (size_t)MSG_WINDOW_WIDTH * h;
    u8* buf = Gfx_CreateSurface(SLOT_MSG_ZOOM_WORK, MSG_WINDOW_WIDTH, h) ? (u8*)std::calloc(bytes, 1) : nullptr;
    if (!buf) {
      Gfx_ReleaseSurface(SLOT_MSG_ZOOM_WORK);
      return 0;  // tried again at the next drawing
    }
    const i32 w0 = (i32)st.frames[0].width, h0 = (i32)st.frames[0].height;
    MaskSaveRecord rec{};
    // Scales the style's own mask to the configured opacity for the stretch; Blt_RestoreMask below
    // has to undo it, or later drawing would start from the reduced mask.
    Blt_SaveAndScaleMask(GfxRect{0, 0, w0, h0}, &rec, Msg_AlphaFromLevel(), st.mask[0], (u32)w0);
    Fx_StretchSlot(g_Settings.UseFilt, st.mask[0], SLOT_MSG_ZOOM_WORK, SLOT_STYLE_FRAME_FIRST,
                   GfxRect{0, 0, MSG_WINDOW_WIDTH, h}, GfxRect{0, 0, w0, h0}, buf);
    // The stretched mask is weakened by t as well, so the window fades in while it grows.
    for (size_t i = 0; i < bytes; ++i) buf[i] = (u8)(i32)(buf[i] * t);
    // Keeps the strip centred on the window's middle line: for a window 200 high at t 0.25, the
    // strip is 50 high and starts 75 below the window's top.
    const GfxPoint at{wx, wy + (MSG_WINDOW_HEIGHT - h) / 2};
    Blt_Blend(GfxSize{MSG_WINDOW_WIDTH, h}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_MSG_ZOOM_WORK, at, at, 0,
              buf, BLEND_MASK_ALPHA);
    std::free(buf);
    Gfx_ReleaseSurface(SLOT_MSG_ZOOM_WORK);
    Blt_RestoreMask(&rec);
  }
  Msg_DrawButtons(t);
  g_MsgWindowStep += (u32)steps;
  // Greater than, not equal, so the step that equals the total is still drawn at full size. At one
  // step a frame with a total of 10, opening draws t from 0.1 to 1.0.
  if (g_MsgWindowStep > (u32)total) {
    g_MsgWindowAnimating = 0;
    g_MsgWindowJustFinished = 1;
  }
  return 1;
}

// A result of 1 means the animation used this frame and the caller must not draw the normal
// window, even if the animation has just ended. The first call after a finished zoom marks the
// face as not drawn and returns 0.
int Msg_AnimationFrame(int steps, bool zoom) {
  if (g_MsgWindowAnimating) {
    if (zoom)
      Msg_AnimateOpenClose(steps);
    else
      Msg_FadeOpenClose(steps);
    if (!g_MsgWindowAnimating) g_NovelPageWait = 0;
    return 1;
  }
  if (g_MsgWindowJustFinished) {
    g_MsgWindowJustFinished = 0;
    g_FaceImage.drawn = 0;
  }
  return 0;
}

int Msg_FadeOpenClose(int steps) {
  // The fade has a fixed length of 10 steps and, unlike the zoom, ignores the script variable. The
  // backdrop is drawn just in novel mode byte 1, but the buttons fade in either case.
  double t = g_MsgWindowStep * 0.1;
  if (!g_MsgWindowDirection) t = 1.0 - t;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  u8* backdrop = Novel_BackdropMask();
  if (Novel_ModeByte() == 1 && backdrop) {
    const size_t bytes = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT;
    MaskSaveRecord rec{};
    Blt_SaveAndScaleMask(GfxRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, &rec, (i32)(t * 255), backdrop, SCREEN_WIDTH);
    Blt_Blend(GfxSize{SCREEN_WIDTH, SCREEN_HEIGHT}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_NOVEL_BACKDROP,
              GfxPoint{0, 0}, GfxPoint{0, 0}, 0, backdrop, BLEND_MASK_ALPHA, bytes);
    Blt_RestoreMask(&rec);
  }
  Msg_DrawButtons(t);
  g_MsgWindowStep += (u32)steps;
  if (g_MsgWindowStep > 10) g_MsgWindowAnimating = 0;
  return 1;
}

// ---- frame, buttons, hit test ----------------------------------------------------------

int Msg_ComposeWindowFrame(int dstSlot) {
  const MsgWindowStyle& st = g_MsgStyle;
  if (!st.loaded || !st.mask[0]) return 0;
  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  const i32 w0 = (i32)st.frames[0].width, h0 = (i32)st.frames[0].height;
  const GfxRect all{0, 0, w0, h0};
  const int level = Msg_AlphaFromLevel();
  // Both ghosts are blended onto what dstSlot already holds, so the screen under the window has to
  // be copied there first.
  if (g_ScreenEffect.kind == 7) {
    // The shaking window: two ghosts either side of where it rests.
    const i32 dx = g_Settings.MsgPos.x - g_MessageWindowPos.x, dy = g_Settings.MsgPos.y - g_MessageWindowPos.y;
    const GfxRect src{wx, wy, wx + w0, wy + h0};
    const GfxRect dst{0, 0, w0, h0};
    const BltListEntry list[] = {{dstSlot, SLOT_SCREEN, &src, &dst, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
    Gfx_BltFastList(list);
    // With a level of 200 the ghosts are drawn at 100 and 150. If the configured x is 100 and
    // g_MessageWindowPos.x is 104, dx is -4 and they sit at -4 and +4 inside the slot.
    const int levels[2] = {level / 2, level * 3 / 4};
    const i32 offs[2][2] = {{dx, dy}, {-dx, -dy}};
    for (int k = 0; k < 2; ++k) {
      MaskSaveRecord rec{};
      Blt_SaveAndScaleMask(all, &rec, levels[k], st.mask[0], (u32)w0);
      const GfxPoint at{offs[k][0], offs[k][1]};
      Blt_Blend(GfxSize{w0, h0}, GfxPoint{0, 0}, dstSlot, dstSlot, SLOT_STYLE_FRAME_FIRST, at, at, 0, st.mask[0],
                BLEND_MASK_ALPHA);
      Blt_RestoreMask(&rec);
    }
    return 1;
  }
  MaskSaveRecord rec{};
  Blt_SaveAndScaleMask(all, &rec, level, st.mask[0], (u32)w0);
  // The background comes from the screen slot at the window's position, so the result is valid
  // until the picture under the window or the position changes.
  Blt_Blend(GfxSize{w0, h0}, GfxPoint{0, 0}, dstSlot, SLOT_SCREEN, SLOT_STYLE_FRAME_FIRST, GfxPoint{0, 0},
            GfxPoint{wx, wy}, 0, st.mask[0], BLEND_MASK_ALPHA);
  Blt_RestoreMask(&rec);
  return 1;
}

void Msg_ComposeFrame() {
  // Slot 4 keeps the frame without text as the background for blending text and fading glyphs,
  // while slot 2 is the copy that receives them. Text already in slot 2 is lost, and the caller
  // has to put it back.
  Msg_ComposeWindowFrame(SLOT_MESSAGE_FRAME);
  g_MsgNeedsRedraw = 0;
  const GfxRect all{0, 0, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT};
  const BltListEntry list[] = {{SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_FRAME, &all, &all, 0},
                               {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

int Msg_DrawButtons(double f) {
  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  for (HiliteButton* b : g_MsgButtons) {
    if (!b || b->state < 0 || b->state > 3) continue;
    const HiliteStateEntry& e = b->entries[b->state];
    // Skips both -1, a state without a picture, and frame 0, which is the window itself.
    if (e.image <= SLOT_STYLE_FRAME_FIRST || !e.mask) continue;
    const i32 w = e.right - e.left, h = e.bottom - e.top;
    if (w <= 0 || h <= 0) continue;
    // Works on a copy because the mask belongs to the style and is needed unscaled on the next
    // frame.
    u8* m = ScaledMaskCopy(e.mask, (size_t)w * h, f);
    if (!m) return 0;
    const GfxPoint at{wx + e.left, wy + e.top};
    Blt_Blend(GfxSize{w, h}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, e.image, at, at, 0, m, BLEND_MASK_ALPHA,
              (size_t)w * h);
    std::free(m);
  }
  return 1;
}

int Msg_HitTestButton(i32 x, i32 y) {
  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  const MsgWindowStyle& st = g_MsgStyle;
  // 64-bit sizes keep the sums with the window position below from overflowing.
  const i64 w = st.loaded ? st.frames[0].width : MSG_WINDOW_WIDTH;
  const i64 h = st.loaded ? st.frames[0].height : MSG_WINDOW_HEIGHT;
  if (x < wx || y < wy || (i64)x >= wx + w || (i64)y >= wy + h) return -1;
  if (!st.buttonMap) return 0;
  // The byte under the point is the answer: with a map 800 wide, a point 5 right and 2 down reads
  // index 1605. Outside the window the result is -1, and 0 inside it when no map is loaded.
  return st.buttonMap[(size_t)(y - wy) * (size_t)w + (size_t)(x - wx)];
}

// ---- message picture -------------------------------------------------------------------

int Msg_LoadPicture(i32 x, i32 y, const char* name) {
  FreeMask(g_MsgPictureMaskRaw, g_MsgPictureMask);
  const std::string stem = BoundedName(name, 255);
  KelFrameRecord r{};
  if (!LoadPictureWithMask(SLOT_SCRIPT_PICTURE, stem, &r, &g_MsgPictureMaskRaw, &g_MsgPictureMask)) {
    g_MsgPicture.loaded = 0;
    return 0;
  }
  std::memset(g_MsgPicture.name, 0, sizeof g_MsgPicture.name);
  // Cut again to the size of the stored field, with a byte left for the terminator that the memset
  // above supplies; the file itself was opened under the longer name.
  const std::string kept = BoundedName(name, sizeof g_MsgPicture.name - 1);
  std::memcpy(g_MsgPicture.name, kept.data(), kept.size());
  g_MsgPicture.x = x;
  g_MsgPicture.y = y;
  g_MsgPicture.width = r.width;
  g_MsgPicture.height = r.height;
  g_MsgPicture.loaded = 1;
  return 1;
}

void Msg_FreePicture() {
  if (g_MsgPicture.loaded) Gfx_ReleaseSurface(SLOT_SCRIPT_PICTURE);
  FreeMask(g_MsgPictureMaskRaw, g_MsgPictureMask);
  g_MsgPicture.loaded = 0;
}

void Msg_DrawPicture(u32 now) {
  MsgPicture& p = g_MsgPicture;
  if (!p.loaded || g_SaveScreen.open || g_ConfigScreen.open) return;
  if (p.slideActive) {
    // The unsigned difference stays right when the clock wraps. A duration of 0 takes the first
    // branch and jumps to the end, so the division below is not reached with 0.
    const u32 elapsed = now - p.slideStartTime;
    if (elapsed >= p.slideDuration) {
      p.x = p.slideEndX;
      p.y = p.slideEndY;
      p.slideActive = 0;
    } else {
      // 64-bit: a long slide over a wide distance would overflow 32 bits.
      p.x = (i32)(p.slideStartX + (i64)(p.slideEndX - (i64)p.slideStartX) * elapsed / p.slideDuration);
      p.y = (i32)(p.slideStartY + (i64)(p.slideEndY - (i64)p.slideStartY) * elapsed / p.slideDuration);
    }
  }
  if (!g_MsgPictureMask) return;
  const GfxPoint at{p.x, p.y};
  Blt_Blend(GfxSize{(i32)p.width, (i32)p.height}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_SCRIPT_PICTURE, at,
            at, 0, g_MsgPictureMask, BLEND_MASK_ALPHA, (size_t)p.width * p.height);
}

// ---- face ------------------------------------------------------------------------------

int Face_Load(const char* name) {
  const std::string kept = BoundedName(name, sizeof g_FaceImage.name - 1);
  // The same face again keeps the loaded picture, so repeated script requests cost no file access.
  if (g_FaceImage.loaded && kept == std::string(g_FaceImage.name, strnlen(g_FaceImage.name, sizeof g_FaceImage.name)))
    return 1;
  Face_Free();
  KelFrameRecord r{};
  if (!LoadPictureWithMask(SLOT_FACE_B, BoundedName(name, 255), &r, &g_FaceMaskRaw, &g_FaceMask)) {
    Face_Free();
    return 0;
  }
  // Face_Free has zeroed the structure and kept is at most one byte shorter than the field, so the
  // name stays terminated.
  std::memcpy(g_FaceImage.name, kept.data(), kept.size());
  g_FaceImage.loaded = 1;
  return 1;
}

void Face_Free() {
  FreeMask(g_FaceMaskRaw, g_FaceMask);
  std::memset(&g_FaceImage, 0, sizeof g_FaceImage);
}

void Face_Draw() {
  const bool choice = g_ChoiceBlock.active != 0;
  if (!(g_MsgShown || choice || (Scr_GetVar(VAR_KEEP_WINDOW) && g_MsgWindowShown))) return;
  if (g_MsgHiddenByUser || !g_FaceImage.loaded || g_MsgWindowAnimating || !g_FaceMask) return;
  if (choice) {
    // During a choice, the face is drawn just when the newest history entry is an ordinary
    // message; the count is tested first because an empty history has no newest entry.
    if (g_MessageHistory.count < 1) return;
    if (g_MessageHistory.entries[Backlog_RingIndex(-1)].isChoice) return;
  }
  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  g_FaceImage.drawn = 0;
  i32 fw = 0, fh = 0;
  if (!Gfx_GetSurfaceSize(SLOT_FACE_B, &fw, &fh)) return;
  // The face is blended onto the screen inside its rectangle (the screen pixels under it
  // are the background of the blend).
  if (fw > FACE_RECT_WIDTH) fw = FACE_RECT_WIDTH;
  if (fh > FACE_RECT_HEIGHT) fh = FACE_RECT_HEIGHT;
  // The size is read again because fw and fh may have been cut to the face rectangle, while the
  // mask still has the full size of the picture.
  i32 pw = 0, ph = 0;
  Gfx_GetSurfaceSize(SLOT_FACE_B, &pw, &ph);
  const GfxPoint at{wx - 214, wy - 138};
  Blt_Blend(GfxSize{fw, fh}, GfxPoint{0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_FACE_B, at, at, 0, g_FaceMask,
            BLEND_MASK_ALPHA, (size_t)pw * ph);
  g_FaceImage.drawn = 1;
}

// ---- click-wait icon -------------------------------------------------------------------

void Msg_DrawClickWait() {
  // The icon waits until the reveal is done and the last glyphs have finished fading, so it does
  // not appear beside half-drawn text.
  if (Skipping() || !g_MsgShown || !g_MsgRevealDone || g_MsgHiddenByUser || g_MsgVoiceWait ||
      Glyph_ListAnyActive() || !g_MsgInnerWait || !g_ClickWaitMask)
    return;
  i32 x, y;
  if (g_NovelMode) {
    const double s = g_MsgCharSize / 100.0;
    x = Novel_PageLeft() + (i32)(12 * s) * (i32)g_MessageState.lineBytesDrawn;
    y = Msg_TextTop() + (9 + (i32)(24 * s)) * (i32)g_MsgLineIndex;
  } else {
    i32 wx, wy;
    Msg_GetWindowPos(&wx, &wy);
    x = wx + 802;
    y = wy + 108;
  }
  // The animation cells lie side by side in the picture, ten of them, and a counter past the last
  // one shows the first cell.
  const u32 frame = g_WaitIconFrame > 9 ? 0 : g_WaitIconFrame;
  const GfxPoint at{x, y};
  Blt_Blend(GfxSize{CLICK_WAIT_CELL_WIDTH, CLICK_WAIT_CELL_HEIGHT}, GfxPoint{(i32)(CLICK_WAIT_CELL_WIDTH * frame), 0},
            SLOT_SCREEN, SLOT_SCREEN, SLOT_CLICK_WAIT_ICON, at, at, 0, g_ClickWaitMask, BLEND_MASK_ALPHA,
            (size_t)g_ClickWaitMaskWidth * g_ClickWaitMaskHeight);
}
