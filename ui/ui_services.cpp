/*
 * Implements what the system screens and the input dispatch share, built around SLOT_SCREEN and
 * the page pair in g_Transition. A screen pauses the clock, redraws the scene and has its frames
 * blended over that picture through masks; on the way back a wipe is set up and the clock is
 * resumed later with the paused time added to the timers. The page flip, the dialog backdrop and
 * the return wipe all rewrite shownPage and targetPage, so the order of these calls matters. Masks
 * live in a table that is filled and emptied within one load, apart from the dialog's filter mask,
 * which stays loaded.
 */
#include "ui/ui_services.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "app/window.h"
#include "audio/movie.h"
#include "audio/sound_commands.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/effect_anim.h"
#include "gfx/fairy.h"
#include "gfx/mask_ops.h"
#include "gfx/overlays.h"
#include "gfx/scene.h"
#include "gfx/screen_effects.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/caption.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/config_screen.h"
#include "ui/glossary.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "text/novel_state.h"
#include "text/name_entry.h"
#include "text/text_object.h"
#include "ui/yes_no.h"

u32 g_UiRedraw;
u32 g_UiRecompose;
u32 g_ClockPaused;
u32 g_ClockPauseStartTime;
u32 g_BackdropFrozen;
u32 g_SkipHeld;
u32 g_SceneReturnPending;
UiMaskBuffer g_DialogFilterMask;
UiScreenMaskTable g_ScreenMaskTable;

namespace {

constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
// A mask has one byte a pixel, so this is also the byte length of a full-screen mask: 1280 x 720 =
// 921,600.
constexpr size_t kScreenPixels = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT;

// An 8-bit buffer of width x height at an 8-aligned address inside its block.
bool AllocMask(size_t bytes, u8** raw, u8** pixels) {
  *pixels = Img_AllocAligned(bytes, raw);
  return *pixels != nullptr;
}

// Clearing each entry after its free lets this run again on an empty or half-filled table, and
// skips blocks whose ownership went to a caller, since those entries are already null.
void FreeScreenMasks() {
  for (int i = 0; i < UI_SCREEN_MASK_MAX; ++i) {
    std::free(g_ScreenMaskTable.raw[i]);
    g_ScreenMaskTable.raw[i] = nullptr;
    g_ScreenMaskTable.pixels[i] = nullptr;
  }
}

// A slot without a usable size counts as a mismatch.
bool SlotHasSize(int slot, u32 width, u32 height) {
  i32 w = 0, h = 0;
  return Gfx_GetSurfaceSize(slot, &w, &h) && (u32)w == width && (u32)h == height;
}

// Frame `frame` of an 8-bit mask file into a fresh aligned buffer; it must be 8 bits deep
// and, when wantW is not 0, wantW x wantH.
bool ReadMaskFrame(const char* archive, const char* name, int frame, u32 wantW, u32 wantH, u8** raw, u8** pixels,
                   KelFrameRecord* outRecord) {
  KelFrameRecord rec{};
  u32 bpp = 0;
  if (!Kel_ReadFrameInfo(archive, name, &rec, &bpp, frame, 1) || bpp != 8) return false;
  if (wantW && (rec.width != wantW || rec.height != wantH)) return false;
  // Also covers the call without a wanted size: zero or oversized sides are turned away before the
  // product below becomes an allocation size.
  if (!Kel_FrameSizeOk(rec.width, rec.height) || rec.width == 0 || rec.height == 0) return false;
  size_t bytes = (size_t)rec.width * rec.height;
  if (!AllocMask(bytes, raw, pixels)) return false;
  if (!Kel_DecodeFrameToBuffer(archive, name, &rec, *pixels, bytes, frame, 0)) {
    // The caller's pointers may be table entries that FreeScreenMasks frees afterwards; leaving
    // them set here would free the block twice.
    std::free(*raw);
    *raw = *pixels = nullptr;
    return false;
  }
  if (outRecord) *outRecord = rec;
  return true;
}

}  // namespace

// Drops a running pause without resuming it: timers are not shifted, and a later
// Ui_ResumeGameClock does nothing until the next pause.
void Ui_ResetServices() {
  g_UiRedraw = g_UiRecompose = 0;
  g_ClockPaused = g_ClockPauseStartTime = 0;
  g_BackdropFrozen = 0;
  g_SkipHeld = 0;
  g_SceneReturnPending = 0;
  Ui_FreeDialogFilterMask();
  FreeScreenMasks();
}

// ---- is it open ----------------------------------------------------------------------

int Ui_ConfigOpen() { return g_ConfigScreen.open != 0; }
int Ui_SaveLoadOpen() { return g_SaveScreen.open != 0; }
int Ui_YesNoOpen() { return g_YesNo.open != 0; }
int Ui_ShortcutOpen() { return g_ShortcutOpen != 0; }
int Ui_GlossaryOpen() { return g_KwPage.open || g_KwList.open; }
int Ui_BacklogOpen() { return g_MessageHistory.backlogOpen != 0; }
int Ui_AnyScreenOpen() {
  return Ui_SaveLoadOpen() || Ui_ConfigOpen() || Ui_BacklogOpen() || Ui_ShortcutOpen() || Ui_GlossaryOpen();
}

// ---- the scene behind the screens ----------------------------------------------------

void Ui_MessageWindowRects(GfxRect* window, GfxRect* choice, GfxRect* face) {
  // The right and bottom edges are clamped first because the face rectangle hangs on the clamped
  // corner. A window at (300, 500) puts the face at (86, 362)-(366, 687), which is 280 x 325; the
  // choice area does not move with it.
  i32 x = g_Settings.MsgPos.x, y = g_Settings.MsgPos.y;
  if (x + MSG_WINDOW_WIDTH > SCREEN_WIDTH) x = SCREEN_WIDTH - MSG_WINDOW_WIDTH;
  if (y + MSG_WINDOW_HEIGHT > SCREEN_HEIGHT) y = SCREEN_HEIGHT - MSG_WINDOW_HEIGHT;
  *window = {x, y, x + MSG_WINDOW_WIDTH, y + MSG_WINDOW_HEIGHT};
  *choice = {214, 70, 1066, 450};
  *face = {x - 214, y - 138, x + 66, y + 187};
}

// Any target other than SLOT_PAGE_A makes SLOT_PAGE_A the next target. With the dialog's snapshot
// as target a flip would therefore show the snapshot slot, which is why Ui_RestoreFrozenPages puts
// the scene's pair back.
void Ui_FlipPages() {
  u32 shown = g_Transition.targetPage;
  g_Transition.shownPage = shown;
  g_Transition.targetPage = shown == (u32)SLOT_PAGE_A ? SLOT_PAGE_B : SLOT_PAGE_A;
  Gfx_CopyScreenSlot(SLOT_SCREEN, (int)shown);
}

// Each call swaps the page pair. The flip has to come right after the composition: it copies the
// composed page onto SLOT_SCREEN, and the layers drawn later go on top of that copy, so drawing
// them earlier would lose them.
void Ui_RedrawScene(int withCompanion, int withMessageWindow) {
  Scene_Compose(withCompanion);
  Ui_FlipPages();
  Weather_UpdateDraw(0);
  Fairy_DrawAndTick(0);
  GfxRect window, choice, face;
  Ui_MessageWindowRects(&window, &choice, &face);
  if (g_EffAnim) EffAnim_Draw(&window, &choice, &face);
  if (g_TextObject) TextObj_Draw(&window, &choice, &face);
  for (int marker = 0; marker < 6; ++marker) Overlay_DrawReticle(marker);
  Scene_DrawScreenEffect(0);
  Overlay_DrawFrame(0);
  for (int caption = 0; caption < 4; ++caption) Caption_Draw(caption, 0);
  if (!withMessageWindow || g_Transition.active) return;
  Choice_Draw(0, 1, 1);
  // The window is drawn without a shown message too, when the script variable keeps it and it was
  // on the screen.
  if (g_MsgShown || (Scr_GetVar(VAR_KEEP_WINDOW) && g_MsgWindowShown)) {
    if (g_NovelMode) Msg_DrawNovel(0, 0, 0);
    else Msg_DrawWindow(0, 1, 0);
  }
  Face_Draw();
  Msg_DrawClickWait();
}

int Ui_LoadScreenFrames(const char* image, int minFrames, int maxFrames, KelFrameRecord* records, int* count) {
  const char* archive = Arc_SelectImageArchive(image);
  const u32 n = Kel_GetFrameCount(archive, image);
  // The upper limit protects both the slot range and the caller's records array, which are filled
  // by the same frame number.
  if (maxFrames > SLOT_SCREEN_IMAGE_COUNT || n < (u32)minFrames || n > (u32)maxFrames) return 0;
  *count = (int)n;
  // The count is stored before the first load, so that after a failure the caller knows which
  // slots to release.
  for (u32 f = 1; f <= n; ++f) {
    u32 depth = 0;
    if (!Img_LoadToSurfaceWithRect(SLOT_SCREEN_IMAGE_FIRST - 1 + (int)f, (int)f, archive, image, &records[f - 1],
                                   &depth))
      return 0;
  }
  return 1;
}

int Ui_LoadScreenMasks(const KelFrameRecord* frames, int frameCount, const char* maskName, int backgroundOnly,
                       i32 alpha, u8** keptRaw, u8** keptPixels) {
  FreeScreenMasks();
  if (!frames || !maskName || frameCount < 1) return 0;
  const char* archive = Arc_SelectImageArchive(maskName);
  u32 count = Kel_GetFrameCount(archive, maskName);
  if (count == 0 || count > (u32)UI_SCREEN_MASK_MAX) return 0;
  // A background-only load may use a file with a different frame count, since just frame 1 is
  // read.
  if (!backgroundOnly && count != (u32)frameCount) return 0;
  const int toRead = backgroundOnly ? 1 : (int)count;

  // Every mask is read and matched against its image before anything is blended: the
  // blend reads a mask with the rows of its image's slot.
  bool ok = SlotHasSize(SLOT_SCREEN_IMAGE_FIRST, SCREEN_WIDTH, SCREEN_HEIGHT);
  for (int f = 1; ok && f <= toRead; ++f) {
    u32 w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    if (f > 1) {
      const KelFrameRecord& r = frames[f - 1];
      w = r.width;
      h = r.height;
      // Position and size come from the image file, so they are bounded here before the blend
      // below uses them as signed coordinates.
      ok = w != 0 && h != 0 && r.x <= KEL_MAX_SIDE && r.y <= KEL_MAX_SIDE &&
           SlotHasSize(SLOT_SCREEN_IMAGE_FIRST - 1 + f, w, h);
    }
    ok = ok && ReadMaskFrame(archive, maskName, f, w, h, &g_ScreenMaskTable.raw[f - 1],
                             &g_ScreenMaskTable.pixels[f - 1], nullptr);
  }
  if (!ok) {
    FreeScreenMasks();
    return 0;
  }

  u8* background = g_ScreenMaskTable.pixels[0];
  const GfxSize full = {SCREEN_WIDTH, SCREEN_HEIGHT};
  // The low 16 bits of alpha count: 255 takes the mask as it is, 300 is capped to 256, and -1
  // becomes 65,535 and is capped to 256 as well.
  if ((u16)alpha == 255) {
    Blt_Blend(full, {0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_SCREEN_IMAGE_FIRST, {0, 0}, {0, 0}, 0, background,
              BLEND_MASK_ALPHA, kScreenPixels);
  } else {
    i32 level = (u16)alpha > 256 ? 256 : (u16)alpha;
    MaskSaveRecord saved{};
    Blt_SaveAndScaleMask(kScreenRect, &saved, level, background, SCREEN_WIDTH);
    Blt_Blend(full, {0, 0}, SLOT_SCREEN, SLOT_SCREEN, SLOT_SCREEN_IMAGE_FIRST, {0, 0}, {0, 0}, 0, background,
              BLEND_MASK_ALPHA, kScreenPixels);
    Blt_RestoreMask(&saved);
  }
  // The blended backdrop replaces the background image, so the screen can later draw it by a plain
  // copy and the button blends below can read it from here.
  Gfx_CopyScreenSlot(SLOT_SCREEN_IMAGE_FIRST, SLOT_SCREEN);

  if (!backgroundOnly) {
    for (int f = 2; f <= (int)count; ++f) {
      const KelFrameRecord& r = frames[f - 1];
      const i32 x = (i32)r.x, y = (i32)r.y, w = (i32)r.width, h = (i32)r.height;
      const int slot = SLOT_SCREEN_IMAGE_FIRST - 1 + f;
      // The backdrop comes from the first image slot and not from SLOT_SCREEN, which serves as
      // scratch: two frames at the same place, such as a button's normal and focused look, do not
      // show through each other.
      Blt_Blend({w, h}, {0, 0}, SLOT_SCREEN, SLOT_SCREEN_IMAGE_FIRST, slot, {x, y}, {x, y}, 0,
                g_ScreenMaskTable.pixels[f - 1], BLEND_MASK_ALPHA, (size_t)w * h);
      // Takes the blended result back into the button's own slot. A 100 x 40 button at (200, 600)
      // is read from (200, 600)-(300, 640) and stored at (0, 0)-(100, 40).
      Gfx_CopySlotRect(slot, SLOT_SCREEN, GfxRect{x, y, x + w, y + h}, GfxRect{0, 0, w, h});
    }
    if (keptRaw && keptPixels)
      for (int f = 2; f <= (int)count; ++f) {
        keptRaw[f - 1] = g_ScreenMaskTable.raw[f - 1];
        keptPixels[f - 1] = g_ScreenMaskTable.pixels[f - 1];
        // Ownership moves to the caller; without the nulls the FreeScreenMasks below would free
        // the blocks just handed over.
        g_ScreenMaskTable.raw[f - 1] = g_ScreenMaskTable.pixels[f - 1] = nullptr;
      }
  }
  FreeScreenMasks();
  return 1;
}

int Ui_LoadDialogFilterMask() {
  Ui_FreeDialogFilterMask();
  const char* name = "tdfilt.msk";
  KelFrameRecord rec{};
  if (!ReadMaskFrame(Arc_SelectImageArchive(name), name, 1, SCREEN_WIDTH, SCREEN_HEIGHT, &g_DialogFilterMask.raw,
                     &g_DialogFilterMask.pixels, &rec))
    return 0;
  g_DialogFilterMask.width = rec.width;
  g_DialogFilterMask.height = rec.height;
  return 1;
}

// Zeroing the whole record matters beyond the free: Ui_FreezeScreen tests pixels to decide whether
// it can capture.
void Ui_FreeDialogFilterMask() {
  std::free(g_DialogFilterMask.raw);
  g_DialogFilterMask = {};
}

namespace {
// The scene's page pair as it was when the backdrop was captured.
u32 g_FrozenShownPage = SLOT_PAGE_A, g_FrozenTargetPage = SLOT_PAGE_B;
}  // namespace

void Ui_RestoreFrozenPages() {
  // Accepts the two orders of the scene pages; any other saved pair, such as one naming the
  // snapshot slot, falls back to A shown and B as target.
  const bool pair = (g_FrozenShownPage == (u32)SLOT_PAGE_A && g_FrozenTargetPage == (u32)SLOT_PAGE_B) ||
                    (g_FrozenShownPage == (u32)SLOT_PAGE_B && g_FrozenTargetPage == (u32)SLOT_PAGE_A);
  g_Transition.shownPage = pair ? g_FrozenShownPage : SLOT_PAGE_A;
  g_Transition.targetPage = pair ? g_FrozenTargetPage : SLOT_PAGE_B;
}

int Ui_FreezeScreen() {
  const bool filtered = Scr_GetVar(VAR_QUIT_ASKS) == 0;
  if (!g_BackdropFrozen) {
    // The mask is required even when the variable asks for the unfiltered backdrop.
    if (!g_DialogFilterMask.pixels) return 0;
    // Saved before Ui_RedrawScene, which flips the pair.
    g_FrozenShownPage = g_Transition.shownPage;
    g_FrozenTargetPage = g_Transition.targetPage;
    Ui_RedrawScene(0, 1);
    Gfx_CreateSurface(SLOT_MENU_SNAPSHOT, SCREEN_WIDTH, SCREEN_HEIGHT);
    // Without the filter picture the backdrop is the plain scene rather than nothing.
    if (!filtered || !Blt_Blend({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, SLOT_MENU_SNAPSHOT, SLOT_SCREEN,
                                SLOT_DIALOG_FILTER, {0, 0}, {0, 0}, 0, g_DialogFilterMask.pixels, BLEND_MASK_ALPHA,
                                kScreenPixels))
      Gfx_CopyScreenSlot(SLOT_MENU_SNAPSHOT, SLOT_SCREEN);
    g_BackdropFrozen = 1;
  }
  // Runs on every call, captured or not, so a repeated call points the pages at the existing
  // snapshot without drawing the scene again.
  if (filtered) {
    g_Transition.targetPage = SLOT_MENU_SNAPSHOT;
    g_Transition.shownPage = SLOT_SCREEN;
    return (int)g_Transition.targetPage;
  }
  g_Transition.shownPage = SLOT_MENU_SNAPSHOT;
  return (int)g_Transition.shownPage;
}

// ---- the game clock ---------------------------------------------------------------------

void Ui_PauseGameClock() {
  if (g_ClockPaused) return;
  // In these two movie states the stream stops and its position is kept, for Ui_ResumeGameClock to
  // continue from.
  if (g_MovieState == 3 || g_MovieState == 4) Movie_StopStream(&g_MovieSavedTime);
  EffAnim_SetFrozen(1);
  g_ClockPauseStartTime = Plat_TimeMs();
  g_ClockPaused = 1;
}

void Ui_ResumeGameClock(u32 extraMs) {
  if (!g_ClockPaused) return;
  if (g_MovieState == 3 || g_MovieState == 4) Movie_SeekAndRun(g_MovieSavedTime);
  // Unsigned subtraction gives the right span even when the millisecond counter wraps. Paused at
  // 10,000 and resumed at 14,000 with extraMs 300, the timers move by 4,300.
  const u32 paused = (Plat_TimeMs() - g_ClockPauseStartTime) + extraMs;
  App_ShiftTimersAfterPause(paused);
  EffAnim_ShiftTimes(paused);  // held while the clock was: shifted here, not above
  EffAnim_SetFrozen(0);
  g_ClockPaused = 0;
}

void Ui_ReturnToScene() {
  g_SceneReturnPending = 1;
  Gfx_CreateSurface(SLOT_TRANS_TEMP_B, SCREEN_WIDTH, SCREEN_HEIGHT);
  // The old picture must be set aside first, because the redraw overwrites SLOT_SCREEN.
  Gfx_CopyScreenSlot(SLOT_TRANS_TEMP_B, SLOT_SCREEN);
  Ui_RedrawScene(0, 1);
  // Both copies follow the redraw because it flips the pages: the new scene goes to the target and
  // the old picture to the shown page, the two ends of the wipe.
  Gfx_CopyScreenSlot((int)g_Transition.targetPage, SLOT_SCREEN);
  Gfx_CopyScreenSlot((int)g_Transition.shownPage, SLOT_TRANS_TEMP_B);
  // Set after the redraw, which leaves out the choices and the message window while a transition
  // is active.
  g_Transition.active = 1;
  g_Transition.progress = 0;
  g_Transition.type = 142;
  g_Transition.duration = 300;
  g_Transition.startTime = Plat_TimeMs();
  Overlay_ArmFrameFade(300);
}

void Ui_Quit(u32) {
  // Set before the message is posted, so the close already finds the quit confirmed.
  g_QuitConfirmed = 1;
  PlatMsg m;
  m.kind = PMSG_CLOSE;
  Plat_PostMessage(m);
}

void Ui_BlitRect(const GfxRect& sourceRect, const GfxRect& destRect) {
  Gfx_CopySlotRect(SLOT_MESSAGE_FRAME, SLOT_SCREEN, sourceRect, destRect);
}

int Ui_StopHeldSkip() {
  // A skip mode that no held key started survives and makes the result 1.
  if (g_SkipHeld) g_SkipMode = 0;
  g_SkipHeld = 0;
  return g_SkipMode || g_ReadSkip || g_AutoMode.on ? 1 : 0;
}

void Ui_CopyLineToClipboard() {
  char text[UI_CLIPBOARD_SIZE];
  size_t used = 0;
  auto append = [&](const char* s, size_t maxLen) {
    // Keeps a byte for the terminator; once the buffer is full, later pieces, the final newline
    // included, are dropped.
    if (used + 1 >= sizeof text) return;
    Cfg_CopyText(text + used, sizeof text - used, s, strnlen(s, maxLen));
    // Measured from the text actually written, since the copy may stop short of the requested
    // length.
    used += std::strlen(text + used);
  };
  append(g_Script.name, sizeof g_Script.name);
  append("\t", 1);
  append(g_LastVoiceName, sizeof g_LastVoiceName);
  append("\t", 1);
  append(g_MsgText, sizeof g_MsgText);
  append("\n", 1);
  text[used] = 0;
  Plat_SetClipboardText(text);
}

// ---- small helpers of the dispatch -----------------------------------------------------

int Ui_TextEntryActive() { return Ime_InputActive() || Plat_TextInputActive() ? 1 : 0; }

int Ui_AskQuestion(u32*, i32 initialCursor, i32 kind) { return YesNo_Open(initialCursor, kind); }
