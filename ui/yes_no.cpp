#include "ui/yes_no.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/game_reset.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/title_reset.h"
#include "app/window.h"
#include "audio/movie.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/blit.h"
#include "gfx/effect_layer.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/save_thumbnail.h"
#include "script/vars.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/glossary.h"
#include "ui/config_screen.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/shortcut_bar.h"

using namespace ui_keys;

YesNoState g_YesNo;
u32 g_PendingTitle, g_PendingOverwrite, g_PendingLoad, g_PendingQuit, g_PendingRestoreDefaults;
i32 g_PendingLoadSlot;
u32 g_CursorWarped;

namespace {

constexpr int kSystemVoiceSlot = 18;
constexpr u32 kSystemVoiceFadeMs = 75;

// The pictures of the open (or fading) question. Not game state: a game reset while they
// are held must not lose them, so they stay here until the dialog frees them.
struct YesNoImages {
  int frameCount;
  KelFrameRecord frames[YESNO_FRAME_MAX];
  u8* frameMaskRaw[YESNO_FRAME_MAX];
  u8* frameMask[YESNO_FRAME_MAX];
  u8* idMaskRaw;
  u8* idMask;
  u32 idWidth, idHeight;
};
YesNoImages g_Images;

int FrameSlot(int frame) { return SLOT_YESNO_FIRST + frame - 1; }

YesNoAction ActionOfKind(i32 kind) {
  switch (kind) {
    case YESNO_OVERWRITE:
      return YESNO_ACTION_OVERWRITE;
    case YESNO_TITLE:
    case YESNO_TITLE_READ:
      return YESNO_ACTION_TITLE;
    case YESNO_QUIT:
      return YESNO_ACTION_QUIT;
    case YESNO_LOAD:
    case YESNO_QUICK_LOAD:
      return YESNO_ACTION_LOAD;
    case YESNO_RESTORE_DEFAULTS:
      return YESNO_ACTION_RESTORE_DEFAULTS;
    default:
      return YESNO_ACTION_NONE;
  }
}

// The one pending action, mirrored in the flags the askers and the auto mode read.
void SetPending(u32 action, i32 slot) {
  g_YesNo.pendingAction = action;
  g_YesNo.pendingSlot = action == YESNO_ACTION_NONE ? 0 : slot;
  g_PendingOverwrite = action == YESNO_ACTION_OVERWRITE;
  g_PendingTitle = action == YESNO_ACTION_TITLE;
  g_PendingQuit = action == YESNO_ACTION_QUIT;
  g_PendingLoad = action == YESNO_ACTION_LOAD;
  g_PendingRestoreDefaults = action == YESNO_ACTION_RESTORE_DEFAULTS;
}
void ClearPending() { SetPending(YESNO_ACTION_NONE, 0); }

bool InputLocked() { return g_InputLocked != 0; }
bool EffectSkip() { return g_Settings.EffectSkip != 0 && !InputLocked(); }

// The 2-D frames and their masks into slots 721 on.
bool Load2dImages(i32 kind) {
  char kel[32], msk[32];
  std::snprintf(kel, sizeof kel, "yesno%d.kel", kind);
  std::snprintf(msk, sizeof msk, "yesno%d.msk", kind);
  const char* kelArchive = Arc_SelectImageArchive(kel);
  const u32 count = Kel_GetFrameCount(kelArchive, kel);
  if (count < (u32)YESNO_FRAME_MIN || count > (u32)YESNO_FRAME_MAX) return false;
  g_Images.frameCount = (int)count;
  const char* mskArchive = Arc_SelectImageArchive(msk);
  for (int f = 1; f <= (int)count; ++f) {
    KelFrameRecord& rec = g_Images.frames[f - 1];
    u32 bpp = 0;
    if (!Img_LoadToSurfaceWithRect(FrameSlot(f), f, kelArchive, kel, &rec, &bpp)) return false;
    // A mask of another size than its frame would be read past its end when blending.
    if (!Img_LoadMaskOfSize(mskArchive, msk, f, rec.width, rec.height, 0, &g_Images.frameMaskRaw[f - 1],
                            &g_Images.frameMask[f - 1]))
      return false;
  }
  return true;
}

// The pictures of the question: drawn by the 3-D layer while it runs (a dialog asked in the
// middle of its transition), else in 2-D; the id mask that finds the buttons in both.
bool LoadImages(i32 kind) {
  if (D3dFx_Running()) {
    if (!D3dFx_LoadYesNoImages(kind, EffectSkip() ? 1 : 0)) return false;
  } else if (!Load2dImages(kind)) {
    return false;
  }
  const char* ip = "yesnoip.msk";
  return Img_LoadMask(Arc_SelectImageArchive(ip), ip, 1, &g_Images.idMaskRaw, &g_Images.idMask, &g_Images.idWidth,
                      &g_Images.idHeight) != 0;
}

// The 2-D slots and masks and the id mask.
void Free2dImages() {
  for (int f = 1; f <= YESNO_FRAME_MAX; ++f) {
    if (Gfx_SlotSurface(FrameSlot(f))) Gfx_ReleaseSurface(FrameSlot(f));
    std::free(g_Images.frameMaskRaw[f - 1]);
    g_Images.frameMaskRaw[f - 1] = g_Images.frameMask[f - 1] = nullptr;
  }
  std::free(g_Images.idMaskRaw);
  g_Images = YesNoImages{};
}

// Blends frame f at the box's place plus its own offset through mask (the frame's own
// mask, or a faded copy of it).
void BlendFrame(int f, const u8* mask) {
  if (f < 1 || f > g_Images.frameCount || !mask) return;
  const KelFrameRecord& r = g_Images.frames[f - 1];
  const GfxPoint at{YESNO_BOX_X + (i32)r.x, YESNO_BOX_Y + (i32)r.y};
  Blt_Blend({(i32)r.width, (i32)r.height}, {0, 0}, SLOT_SCREEN, SLOT_SCREEN, FrameSlot(f), at, at, 0, mask,
            BLEND_MASK_ALPHA);
}

// The three frames of the current look: the box, yes (lit when answer 0), no (lit when 1).
void FramesToDraw(int out[3]) {
  out[0] = 1;
  out[1] = g_YesNo.answer == 0 ? 4 : 2;
  out[2] = g_YesNo.answer == 1 ? 5 : 3;
}

void Glide(i32 x, i32 y) { Inp_StartCursorGlide(x, y, 250); }

void GlideBackIfWarped() {
  if (g_CursorWarped) Inp_GlideCursorBack();
  g_CursorWarped = 0;
}

// Back to the title after a yes. Returns false when the title script could not be loaded
// (the game then quits).
bool GoToTitle(u32 window) {
  const bool fromScreen = g_SaveScreen.open || g_MessageHistory.backlogOpen;
  Kw_CloseList();
  Kw_ClosePage();
  SaveUi_FreeTextures();
  Save_DropThumbnail();
  g_UiLimitedMode = 0;
  g_SaveScreen.open = 0;
  g_SaveScreen.mode = 0;
  Ui_ResumeGameClock(0);
  ConfigUi_Close(0);
  Shortcut_RunAction(1, 0);
  if (Game_ResetToTitle(fromScreen ? 1 : 0)) return true;
  if (!g_QuitConfirmed) Sys_MessageBoxF(window, MB_ICONERROR, Sys_LoadString(17), Sys_LoadString(15), "title.kes");
  Ui_Quit(window);
  return false;
}

void OverwriteSlot(int s) {
  // The slot was asked for on the page still shown; the screen writes it and shows it anew.
  if (s < 1 || s > 108 || (s - 1) / 12 != g_SaveScreen.page) return;
  SaveUi_SaveIntoSlot((s - 1) % 12 + 1);
}

void LoadSlot(int s) {
  SaveUi_Close(0);
  if (s >= 1 && s < 200)
    Save_LoadSlot(s, 0);
  else if (s > 200)
    Save_LoadSlot(s - 200, 1);
}

// The close request of the window, asked as the quit question once nothing is in the way.
void AskQuitForCloseRequest(u32 window) {
  if (!g_QuitRequested || g_Transition.active || g_MsgVoiceWait || g_SceneReturnPending) return;
  if (!g_YesNo.open) {
    const bool overScene = !Ui_AnyScreenOpen() && (g_MovieState == 0 || g_MovieState == 3 || g_MovieState == 4) &&
                           D3dFx_Idle() && g_Settings.Dialog != 0;
    if (overScene) {
      Msg_RebuildTextImage(1);
      g_MsgNeedsRedraw = 1;
      Ui_PauseGameClock();
      g_BackdropFrozen = 0;
      Ui_FreezeScreen();
      Trans_Start(25, 200);
    }
    g_ReadSkip = 0;
    g_SkipMode = 0;
    // A question that cannot be shown must not keep the window from closing.
    if (!YesNo_Open(-1, YESNO_QUIT) && !g_YesNo.answered) Ui_Quit(window);
  }
  g_QuitRequested = 0;
}

}  // namespace

int YesNo_Open(i32 initialCursor, i32 kind) {
  if (kind == YESNO_LOAD && g_PendingLoadSlot >= 109 && g_PendingLoadSlot <= 199) kind = YESNO_QUICK_LOAD;
  if (kind == YESNO_TITLE && Scr_GetVar(VAR_READ_SWITCH) != 0) kind = YESNO_TITLE_READ;
  const YesNoAction action = ActionOfKind(kind);
  if (action == YESNO_ACTION_NONE) return 0;
  i32 slot = 0;
  if (action == YESNO_ACTION_LOAD) slot = g_PendingLoadSlot;
  if (action == YESNO_ACTION_OVERWRITE) slot = 12 * g_SaveScreen.page + g_SaveScreen.cursor;
  SetPending(action, slot);

  if (g_Settings.Dialog == 0) {
    g_YesNo.answer = 0;
    g_YesNo.answered = 1;
    return 0;
  }
  // 2-D pictures still held by a fade-out that did not finish; the 3-D layer keeps its own
  // for a question asked again before they were freed.
  Free2dImages();
  g_YesNo.fading = 0;
  if (!LoadImages(kind)) {
    YesNo_Free();
    ClearPending();
    return 0;
  }
  g_YesNo.idMaskWidth = g_Images.idWidth;
  g_YesNo.idMaskHeight = g_Images.idHeight;
  g_YesNo.answer = initialCursor;
  g_YesNo.answered = 0;
  g_YesNo.open = 1;
  g_YesNo.redraw = 1;
  if (EffectSkip() || D3dFx_Running()) {
    g_YesNo.fading = 0;
  } else {
    g_YesNo.fading = 1;
    g_YesNo.fadeDirection = 1;
    g_YesNo.fadeStep = 1;
  }
  if (InputLocked() && g_SoundSystem) Snd_SetAllPaused(1);
  return 1;
}

void YesNo_Close() {
  if (InputLocked() && g_SoundSystem) Snd_SetAllPaused(0);
  if (SoundDevice* device = Snd_Device())
    SndStream_FadeOut(Snd_SlotStream(device, kSystemVoiceSlot), kSystemVoiceFadeMs);
  const bool quitting = g_YesNo.pendingAction == YESNO_ACTION_QUIT && g_YesNo.answer == 0;
  if (EffectSkip() || quitting) {
    YesNo_Free();
    g_YesNo.fading = 0;
  } else if (D3dFx_Running()) {
    D3dFx_StartYesNoClose();
  } else {
    g_YesNo.fading = 1;
    g_YesNo.fadeStep = 1;
    g_YesNo.fadeDirection = 0;
  }
  g_YesNo.answered = 1;
  g_YesNo.open = 0;
  if (!g_SaveScreen.open && !g_ConfigScreen.open && !g_KwList.open && g_BackdropFrozen) {
    Ui_ResumeGameClock(0);
    g_BackdropFrozen = 0;
    Ui_RestoreFrozenPages();
    Ui_RedrawScene(0, 0);
  }
}

void YesNo_Free() {
  Free2dImages();
  D3dFx_FreeYesNoImages(&g_D3dFx);
}

int YesNo_HitTest(i32 x, i32 y) {
  const u32 w = g_Images.idWidth, h = g_Images.idHeight;
  if (!g_Images.idMask || x < YESNO_BOX_X || y < YESNO_BOX_Y || (u32)(x - YESNO_BOX_X) >= w ||
      (u32)(y - YESNO_BOX_Y) >= h)
    return -1;
  const u8 p = g_Images.idMask[(size_t)(y - YESNO_BOX_Y) * w + (u32)(x - YESNO_BOX_X)];
  return p == 1 || p == 2 ? p - 1 : -1;
}

void YesNo_Draw(int steps) {
  if (g_YesNo.fading) {
    YesNo_DrawFading(steps);
    return;
  }
  if (!g_YesNo.open) return;
  int frames[3];
  FramesToDraw(frames);
  for (int f : frames) BlendFrame(f, g_Images.frameMask[f - 1]);
  g_YesNo.redraw = 0;
}

int YesNo_DrawFading(int steps) {
  if (!g_YesNo.fading || !g_Images.frameMask[0]) {
    // A fade whose pictures are gone (a game reset in between) has nothing left to show.
    g_YesNo.fading = 0;
    return 0;
  }
  const i32 step = std::clamp(g_YesNo.fadeStep, 0, 10);
  const float f = g_YesNo.fadeDirection ? step * 0.1f : 1.0f - step * 0.1f;
  int frames[3];
  FramesToDraw(frames);
  for (int frame : frames) {
    if (frame > g_Images.frameCount) continue;
    const KelFrameRecord& r = g_Images.frames[frame - 1];
    const size_t bytes = (size_t)r.width * r.height;
    u8* copy = (u8*)std::malloc(bytes ? bytes : 1);
    if (!copy) continue;
    const u8* mask = g_Images.frameMask[frame - 1];
    for (size_t i = 0; i < bytes; ++i) copy[i] = (u8)(mask[i] * f);
    BlendFrame(frame, copy);
    std::free(copy);
  }
  g_YesNo.fadeStep += std::max(steps, 0);
  if (g_YesNo.fadeStep > 10) {
    g_YesNo.fading = 0;
    if (!g_YesNo.fadeDirection) YesNo_Free();
  }
  return 1;
}

void YesNo_ApplyOutcome(u32 window) {
  if (g_YesNo.answered) {
    const u32 action = g_YesNo.pendingAction;
    const i32 slot = g_YesNo.pendingSlot;
    const i32 answer = g_YesNo.answer;
    const bool yes = answer == 0;
    if (!(action == YESNO_ACTION_QUIT && yes)) {
      if (answer == 3)
        Sound(UI_SOUND_CANCEL);
      else if (action == YESNO_ACTION_LOAD && slot >= 109)
        Sound(UI_SOUND_QUICK_LOAD);
      else
        Sound(UI_SOUND_DECIDE);
    }
    // The action is taken off before it runs: a load or a title reset starts a new game
    // state, and nothing may fire twice.
    g_YesNo.answered = 0;
    ClearPending();
    switch (action) {
      case YESNO_ACTION_QUIT:
        if (yes) Ui_Quit(window);
        break;
      case YESNO_ACTION_TITLE:
        if (yes && !GoToTitle(window)) return;
        break;
      case YESNO_ACTION_OVERWRITE:
        if (yes) OverwriteSlot(slot);
        if (g_CursorWarped) Inp_GlideCursorBack();
        g_CursorWarped = 0;
        break;
      case YESNO_ACTION_LOAD:
        if (yes)
          LoadSlot(slot);
        else
          GlideBackIfWarped();
        g_CursorWarped = 0;
        break;
      case YESNO_ACTION_RESTORE_DEFAULTS:
        if (yes)
          ConfigUi_RestoreDefaults(window);
        else
          GlideBackIfWarped();
        g_CursorWarped = 0;
        break;
      default:
        break;
    }
  }
  AskQuitForCloseRequest(window);
}

void YesNo_ResetState() {
  YesNo_Free();
  g_YesNo = {};
  ClearPending();
  g_PendingLoadSlot = 0;
  g_CursorWarped = 0;
}

// ---- the keys and pad while it is open -------------------------------------------------
void YesNo_OnKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  i32 a = g_YesNo.answer;
  const i32 before = a;
  if (f.KeyPressed(UI_KEY_LEFT | UI_KEY_UP) || f.PadPressed(0) || f.PadPressed(2)) {
    i32 was = a;
    if (a < 0) a = 0;
    else if (a > 0) a = a - 1;
    if (a != was) g_YesNo.redraw = 1;
  }
  if (f.KeyPressed(UI_KEY_RIGHT | UI_KEY_DOWN) || f.PadPressed(1) || f.PadPressed(3)) {
    i32 was = a;
    a = a < 0 ? 0 : std::min(a + 1, 1);
    if (a != was) g_YesNo.redraw = 1;
  }
  g_YesNo.answer = a;
  if (a != before) Sound(UI_SOUND_MOVE);
  if (f.Decide() && g_YesNo.answer >= 0) YesNo_Close();
  if (f.Cancel()) {
    g_YesNo.answer = 3;
    YesNo_Close();
  }
}
