#include "app/title_reset.h"

#include <cstddef>
#include <cstring>

#include "app/settings.h"
#include "audio/movie.h"
#include "audio/movie_state.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "data/fil.h"
#include "game_settings.h"
#include "gfx/anim_plane.h"
#include "gfx/effect_anim.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/overlays.h"
#include "gfx/scene.h"
#include "gfx/screen_effects.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/save_thumbnail.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/caption.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/backlog.h"
#include "ui/click_map_state.h"
#include "ui/glossary.h"
#include "ui/msg_buttons_state.h"
#include "ui/save_screen.h"

namespace {

void StopSoundAndMovie() {
  if (g_MovieState) {
    Gfx_ReleaseSurface(SLOT_MOVIE);
    Movie_Stop();
    g_MovieState = 0;
  }
  Voice_FadeOut(-1);
  Se_StopAll();
  // Music fades over a second instead of being cut (a stream already fading keeps its fade).
  Bgm_FadeOut(0, 1000);
  Bgm_FadeOut(1, 1000);
  g_BgmState.playing = 0;
}

// The pictures of the scene: masks of the panel, the layer pictures and the layers, the
// animation planes, and the surfaces those held (so that a lost display reloads nothing of
// the old game).
void FreeScenePictures() {
  Scene_FreeInsetPanelMask();
  Gfx_ReleaseSurface(SLOT_INSET_PANEL);
  for (int i = 0; i < LAYER_PICTURE_COUNT; ++i) {
    Scene_FreePictureMask(i);
    Gfx_ReleaseSurface(SLOT_LAYER_PICTURE_FIRST + i);
  }
  for (int l = 0; l < LAYER_COUNT; ++l) {
    Scene_FreeLayerMask(l);
    Scene_FreeZoomMask(l);
    if (g_Layers[l].animated) Anim_FreePlane(l, 0);
    g_Layers[l].animated = 0;
    g_LayerAnimated[l] = 0;
    for (int f = 0; f < SLOT_PLANE_STRIDE; ++f) Gfx_ReleaseSurface(Anim_FrameSlot(l, f));
    Gfx_ReleaseSurface(SLOT_LAYER_WORK_FIRST + l);
    Gfx_ReleaseSurface(SLOT_LAYER_ZOOM_FIRST + l);
  }
}

void FreeMessageAndEffectPictures() {
  Msg_FreePicture();
  Fil_Free();  // the weather's mask and its copy
  for (int d = 0; d < EFFANIM_DEFINITION_COUNT; ++d) EffAnim_Free(d);
}

// Layer records: name, motion (fadeKind to delay) and zoom (zoomX to the end) cleared; the
// zoom factors go back to 1 as at a fresh start, the record's other fields stay.
void ClearLayerRecords() {
  for (LayerPicture& p : g_LayerPictures) {
    p.shown = 0;
    std::memset(p.name, 0, sizeof p.name);
  }
  std::memset(g_AnimPlanes, 0, sizeof g_AnimPlanes);
  std::memset(g_AnimPlaneFramesLoaded, 0, sizeof g_AnimPlaneFramesLoaded);
  for (LayerRecord& r : g_Layers) {
    std::memset(r.name, 0, sizeof r.name);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&r);
    std::memset(bytes + offsetof(LayerRecord, fadeKind), 0,
                offsetof(LayerRecord, pad0) - offsetof(LayerRecord, fadeKind));
    std::memset(bytes + offsetof(LayerRecord, zoomX), 0, sizeof(LayerRecord) - offsetof(LayerRecord, zoomX));
    r.zoomX = r.zoomY = 1.0;
  }
}

void ClearMessageFlags() {
  g_MsgCharSize = 100;
  g_MsgFadeOutRequest = 0;
  g_MsgVoiceWait = 0;
  g_SkipCancelled = 0;
  g_MsgHiddenByUser = 0;
  g_MsgShown = 0;
  g_ReadSkip = 0;
  g_SkipMode = 0;
  g_MsgWaitClick = 0;
}

void ClearGameBlocks() {
  Choice_ResetState();
  Weather_Reset();
  if (g_MessageHistory.backlogOpen) Backlog_Close();
  Backlog_Clear();
  g_ScriptTimer = {};
  Voice_ResetLines();
  g_AutoMode = {};
  g_AutoWait = {};
  g_MsgPicture = {};
  g_ScreenPulse = {};
  std::memset(g_SeChannels, 0, sizeof g_SeChannels);
  g_ClickMap = {};
  Face_Free();
}

// The window closes with its animation unless novel mode, a screen in front or skipped
// effects say otherwise.
void CloseMessageWindow(int screenWasOpen) {
  const bool effectsShown = !g_Settings.EffectSkip || g_InputLocked;
  if (!g_NovelMode && !screenWasOpen && g_MsgWindowShown && effectsShown) {
    g_MsgWindowAnimating = 1;
    g_MsgWindowDirection = 0;
    g_MsgWindowStep = 1;
  }
  g_MsgWindowJustFinished = 0;
}

// The frame shown fades out over the title's first transition; its picture is gone, so
// the fade draws from an empty slot.
bool FadeOutScreenFrame() {
  ScreenFrameOverlay& f = g_ScreenFrame;
  f.fade.active = 0;
  if (f.current == 0) return false;
  f.previous = f.current;
  f.current = 0;
  std::free(f.maskRaw);
  f.maskRaw = f.mask = nullptr;
  f.maskWidth = f.maskHeight = 0;
  Gfx_ReleaseSurface(SLOT_SCREEN_FRAME);
  Gfx_CreateSurface(SLOT_SCREEN_FRAME, SCREEN_WIDTH, SCREEN_HEIGHT);
  f.fadePending = 1;
  f.direction = -1;
  return true;
}

void ResetCamera() {
  g_CameraCentre = {640, 360};
  g_ZoomCentreTarget = {640, 360};
  for (int l = 0; l < LAYER_COUNT; ++l) g_Layers[l].shown = 0;
  for (int l = 1; l < LAYER_COUNT; ++l) {
    g_Layers[l].additive = 0;
    g_Layers[l].effect = 0;
  }
  g_InsetPanel.active = 0;
  g_InsetPanel.frameMoveActive = 0;
  g_InsetPanel.scrollActive = 0;
  g_CameraMode = 0;
  g_ViewMode = 0;
}

}  // namespace

int Game_ResetToTitle(int screenWasOpen) {
  // Whatever screen the question came from is gone with the game it showed.
  Kw_ClosePage();
  Kw_CloseList();
  if (g_SaveScreen.open) SaveUi_FreeTextures();
  Save_DropThumbnail();
  StopSoundAndMovie();
  FreeScenePictures();
  FreeMessageAndEffectPictures();
  Gfx_ReleaseSurface(SLOT_SCRIPT_PICTURE);
  // The text object (its slot and pixels) goes with its owner's close.
  for (ReticleMarker& m : g_ReticleMarkers) {
    m.shown = 0;
    m.move = {};
  }
  std::memset(&g_ScriptCallStack, 0, sizeof g_ScriptCallStack);

  Fx_FreeScreenEffectResources();
  g_ScreenEffect = {};
  g_Settings.MsgPos = g_MessageWindowPos;
  g_LayerMotionGroup.running = g_LayerMotionGroup.waiting = 0;
  g_LayerZoomGroup.running = g_LayerZoomGroup.waiting = 0;
  std::memset(g_InsetPanel.name, 0, sizeof g_InsetPanel.name);
  ClearLayerRecords();

  Overlay_FreeImage();
  Trans_FreeMask();  // the rule mask of the game's transitions
  Glyph_ListReset();
  Hilite_RefreshMsgButtonStates();
  ClearMessageFlags();
  ClearGameBlocks();
  CloseMessageWindow(screenWasOpen);

  std::memset(g_LayerLoadEffect, 0, sizeof g_LayerLoadEffect);
  g_MsgWindowShown = 0;
  g_NovelPageWait = 0;
  g_NovelMode = 0;
  g_SaveScreen.quickLoadHighlight = 0;
  g_TextLinks.clear();
  Fx_StopPulseCounter();
  Msg_StopCharWaitTimer();
  g_ScriptTimer.waiting = 0;
  Scr_SetVar(VAR_TIMED_MESSAGE, 0);
  Text_SetCursorShape(0);  // the arrow back (a no-op when it is shown)

  const bool frameFades = FadeOutScreenFrame();
  Scr_SetVar(VAR_SCENE_EFFECT, 0);
  Caption_Free(0);
  Caption_Free(1);
  Fairy_Clear();
  Fog_Stop();

  if (!Scr_LoadScript("title")) return 0;

  ResetCamera();
  Scene_Compose(0);
  Trans_Start(25, 500);
  if (frameFades) Overlay_ArmFrameFade(500);
  return 1;
}
