/*
 * Produces one frame in a fixed order: movies advance first, open system screens get the next say,
 * then transitions, motions and time effects are stepped, and text, dialogs and the final
 * hand-over come last. Outside a running transition, a composition is followed by Trans_FlipPages,
 * and the shown page is then copied into the screen slot. Fog, fairies, weather and overlays are
 * drawn after that copy, so they lie over a fresh picture each time. The helpers share their state
 * through globals, and redraw flags carry requests from one stage to a later one or to the next
 * frame.
 */
#include "gfx/renderer.h"

#include "app/settings.h"
#include "audio/movie.h"
#include "audio/sound_device.h"
#include "gfx/anim_plane.h"
#include "gfx/blit.h"
#include "gfx/effect_anim.h"
#include "gfx/effect_layer.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/layer_queries.h"
#include "gfx/motion.h"
#include "gfx/overlays.h"
#include "gfx/present.h"
#include "gfx/progress.h"
#include "gfx/scene.h"
#include "gfx/screen_effects.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/weather.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/caption.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/glossary.h"
#include "ui/save_screen.h"
#include "ui/config_screen.h"
#include "text/novel_state.h"
#include "text/name_entry.h"
#include "text/text_object.h"
#include "ui/ui_services.h"
#include "ui/backlog.h"
#include "ui/shortcut_bar.h"
#include "ui/yes_no.h"

namespace {

constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr i32 kMsgWindowW = 1048, kMsgWindowH = 166;

// A one-entry list, destination slot first; the BLT_LIST_END entry stops the run.
void CopyShownPageToScreen() {
  BltListEntry list[2] = {{SLOT_SCREEN, (int)g_Transition.shownPage, &kScreenRect, &kScreenRect, 0},
                          {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

// Keeps a picture drawn into the target page visible without flipping the pages.
void CopyTargetOntoShownPage() {
  BltListEntry list[2] = {{(int)g_Transition.shownPage, (int)g_Transition.targetPage, &kScreenRect, &kScreenRect, 0},
                          {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

// A pending return counts as open, so that DrawSystemScreens runs once more and consumes it.
bool SystemScreenOpen() { return Ui_AnyScreenOpen() || g_YesNo.open || g_SceneReturnPending; }

// The screens' own drawing. Returns true when the frame goes on with the scene (a return
// to the scene was consumed), false when it goes straight to the text layers.
bool DrawSystemScreens(u32 dt) {
  bool configDrew = false;
  // During a transition the config screen is not drawn, and its recompose and redraw requests stay
  // set until the transition is over.
  if (g_ConfigScreen.open && !g_Transition.active) {
    configDrew = ConfigUi_Draw(dt, g_UiRecompose) != 0;
    g_UiRecompose = 0;
    g_ConfigScreen.redraw = 0;
  }
  // A running transition takes the whole pass: no screen is drawn, and g_UiRedraw survives for the
  // first frame after it.
  if (g_Transition.active) {
    Trans_Step();
    return false;
  }
  if (g_SaveScreen.open) {
    if (g_UiRedraw) {
      SaveUi_Compose();
      Trans_FlipPages();
    }
    g_UiRedraw = 0;
    CopyShownPageToScreen();
    return false;
  }
  // Reached only with the save screen closed and no transition running. Returning true lets the
  // same frame carry on with the freshly composed scene.
  if (g_SceneReturnPending) {
    g_SceneReturnPending = 0;
    Scene_Compose(0);
    Trans_FlipPages();
    Ui_ResumeGameClock(0);
    return true;
  }
  bool drew = configDrew;
  // The request is not cleared here but once after the chain, and only if something drew;
  // otherwise it stays pending for a later frame.
  auto drawIfAsked = [&](void (*draw)()) {
    if (!g_UiRedraw) return;
    draw();
    Trans_FlipPages();
    drew = true;
  };
  if (g_ShortcutOpen) {
    drawIfAsked(Shortcut_Draw);
  } else if (g_KwPage.open) {
    drawIfAsked(Kw_DrawPage);
  } else if (g_KwList.open) {
    drawIfAsked(Kw_DrawList);
  } else {
    // The config picture is flipped in here only when no shortcut, page or list is open; those
    // flip the pages themselves when asked to redraw.
    if (configDrew) Trans_FlipPages();
    if (g_MessageHistory.backlogOpen) drawIfAsked(Backlog_Draw);
    if (g_YesNo.open && !g_ConfigScreen.open && !g_MessageHistory.backlogOpen && g_UiRedraw) {
      // The copy shown below comes from the shown page, so a frozen picture that landed in the
      // target page has to be carried over first.
      if (Ui_FreezeScreen() == (int)g_Transition.targetPage) CopyTargetOntoShownPage();
      drew = true;
    }
  }
  if (drew) g_UiRedraw = 0;
  CopyShownPageToScreen();
  return false;
}

// The rectangles of the message window, the choices and the face.
void TextRects(GfxRect* window, GfxRect* choice, GfxRect* face) {
  // Window and face follow the configured position, the choices do not. With the window at (214,
  // 540), it reaches to (1262, 706) and the face covers (0, 402) to (280, 727). Novel mode widens
  // the window to the whole screen but leaves the face where it is.
  CfgPoint pos{};
  Cfg_GetMessageWindowPos(&pos);
  *window = g_NovelMode ? kScreenRect : GfxRect{pos.x, pos.y, pos.x + kMsgWindowW, pos.y + kMsgWindowH};
  *choice = {214, 70, 1066, 450};
  *face = {pos.x - 214, pos.y - 138, pos.x - 214 + 280, pos.y - 138 + 325};
}

void RebuildMessageText() {
  Msg_RebuildTextImage(1);
  g_MsgNeedsRedraw = 1;
}

// What an effect animation or the text object touched, for the layers beneath it.
void ReactToOverdraw(int bits) {
  // Bit 1 stands for the message text and the choices, 2 for the choice question, 4 for the face;
  // 5 therefore renews text, choices and face. With no message, choices or kept window on show,
  // nothing is marked.
  const bool keep = Scr_GetVar(VAR_KEEP_WINDOW) && g_MsgWindowShown;
  const bool choices = g_ChoiceBlock.active != 0;
  if (!(g_MsgShown || choices || keep)) return;
  if (bits & 1) {
    if (g_MsgShown || keep) RebuildMessageText();
    if (choices) g_ChoiceBlock.redraw = 1;
  }
  if (bits & 2) g_ChoiceBlock.questionRedraw = 1;
  if (bits & 4) Face_MarkUndrawn();
}

void DrawWindow(int steps, int force, u32 dt) {
  if (g_NovelMode)
    Msg_DrawNovel(steps, force, dt);
  else
    Msg_DrawWindow(steps, force, dt);
}

void DrawTextLayers(int steps, int rawSteps, u32 dt, bool transitionEnded, bool screenEffectEnded) {
  const LayerMotionGroup& motion = g_LayerMotionGroup;
  const LayerMotionGroup& zoom = g_LayerZoomGroup;
  const bool timerPending = g_ScriptTimer.running && !g_ScriptTimer.finished;
  // While any of these runs, the normal text drawing is suspended and only the exceptions in the
  // else branch are drawn.
  const bool held = g_Transition.active || motion.running || zoom.running || Anim_InsetMoving() ||
                    Fx_ScreenEffectRepeating() || g_AutoWait.active || Se_IsWaitBusy() || timerPending;
  if (!held) {
    Choice_Draw(steps, (int)g_ChoiceBlock.redraw, (int)g_ChoiceBlock.questionRedraw);
    // The window needs the frame's steps: with none its reveal and its opening never move.
    if (g_NovelMode)
      Msg_DrawNovel(steps, 0, dt);
    else
      Msg_DrawWindow(steps, 1, dt);
    Face_Draw();
    Msg_DrawClickWait();
  } else {
    const bool keep = Scr_GetVar(VAR_KEEP_WINDOW) && g_MsgWindowShown && g_MessageHistory.count > 0;
    const bool groupLetsScriptRun =
        (motion.running && motion.scriptMayContinue) || (zoom.running && zoom.scriptMayContinue);
    // The order matters: a window in mid-animation goes first, ahead of a kept window, and a group
    // that lets the script run comes last. The first and last take the uncapped steps, so a 300 ms
    // frame counts as 20 steps instead of 8.
    if (Msg_WindowAnimating()) {
      DrawWindow(rawSteps, 0, dt);
    } else if (keep) {
      DrawWindow(steps, 1, dt);
      if (!g_NovelMode) Face_Draw();
      if (transitionEnded) g_MsgWindowShown = 1;
    } else if (!g_Transition.active && groupLetsScriptRun) {
      DrawWindow(rawSteps, 0, dt);
      Face_Draw();
      Msg_DrawClickWait();
    }
    // A choice fade goes on even while the text is held, with both parts forced to redraw.
    if (g_ChoiceFade.active) Choice_Draw(rawSteps, 1, 1);
  }
  for (int caption = 0; caption < 4; ++caption) Caption_Draw(caption, dt);
  // Set after the window was drawn, so the request is met in the next frame.
  if (screenEffectEnded) g_MsgNeedsRedraw = 1;
}

}  // namespace

// The remainder is dropped, not carried over: 44 ms gives 2 steps and the other 14 ms are lost to
// stepped effects.
int Scene_FrameRawSteps(u32 dt) {
  const u32 s = dt / FRAME_PERIOD_MS;
  return s == 0 ? 1 : (s > 0x7FFFFFFF ? 0x7FFFFFFF : (int)s);
}

// Limits the jump after a slow frame: 200 ms is 13 raw steps but 8 here.
int Scene_FrameSteps(u32 dt) {
  const int s = Scene_FrameRawSteps(dt);
  return s > 8 ? 8 : s;
}

void Scene_RenderFrame(u32 dt, u32 now) {
  const int steps = Scene_FrameSteps(dt);
  const int rawSteps = Scene_FrameRawSteps(dt);
  bool changed = false, textRedraw = false;

  // The effect layer renders the whole frame itself.
  if (D3dFx_Running()) {
    // Nothing below runs in this case: no scene, text or dialog is drawn or stepped.
    D3dFx_Update(dt);
    Gfx_FinishFrame(1);
    return;
  }

  const int noRewind = Scr_GetVar(VAR_MOVIE_NO_LOOP);
  // Movies used as a layer are decoded into their slot before any composition, so this frame's
  // picture is the one composed.
  if (g_MovieState == 3) Movie_UpdateFrame(Gfx_SlotSurface(SLOT_PLANE_FIRST), kScreenRect, noRewind);
  else if (g_MovieState == 4) Movie_UpdateFrame(Gfx_SlotSurface(SLOT_INSET_PANEL), Scene_InsetMovieRect(), noRewind);

  const bool fullScreenMovie = g_MovieState == 1 || g_MovieState == 2;
  // Read before anything can step the transition, so that its end within this frame can be told to
  // the text layers.
  const bool wasTransition = g_Transition.active != 0;
  bool sceneTime = true;
  if (SystemScreenOpen() && !fullScreenMovie) sceneTime = DrawSystemScreens(dt);

  bool screenEffectEnded = false;
  if (sceneTime) {
    if (fullScreenMovie) {
      // A nonzero result ends the movie. The scene is composed, flipped and copied at once, so the
      // same frame already shows it in place of the movie.
      if (Movie_UpdateFrame(Gfx_SlotSurface(SLOT_SCREEN), kScreenRect, 0)) {
        g_MovieState = 0;
        Movie_Stop();
        Scene_Compose(0);
        Trans_FlipPages();
        CopyShownPageToScreen();
        textRedraw = true;
      }
    } else {
      const bool movieLayer = g_MovieState == 3 || g_MovieState == 4;
      int planes = 0;
      bool noise = false;
      // Remembered because Trans_Step may end the transition, and the copy further down must then
      // still be skipped.
      const bool stepped = g_Transition.active != 0;
      if (stepped) {
        // The movie frame has to reach the target page the transition mixes in.
        if (movieLayer) Scene_Compose(0);
        Trans_Step();
        if (Scr_GetVar(VAR_KEEP_WINDOW)) textRedraw = true;
      } else {
        planes = Anim_StepPlanes(0);
        noise = Scene_AnyNoiseLayer() != 0;
      }
      // Asked before the step, so the step that finishes the movement is composed too.
      const bool insetStepping = Scene_InsetPanelStepping() != 0;
      if (insetStepping) {
        Scene_StepInsetPanel();
        changed = true;
      }
      // Asked afresh: a transition that ended a moment ago lets the motions start in the same
      // frame.
      if (!g_Transition.active) {
        if (g_LayerMotionGroup.running && Scene_StepLayerMotions()) changed = true;
        if (g_LayerZoomGroup.running && Scene_StepLayerZooms()) changed = true;
        const u16 sceneEffect = Scr_GetVar(VAR_SCENE_EFFECT);
        // These change without any motion, so they are composed every frame; effect 7, for one,
        // picks a random start row each time it is drawn.
        if (movieLayer || (Fog_Active() && sceneEffect != 6) || sceneEffect == 7) {
          changed = true;
          textRedraw = true;
        }
      }
      if (changed) {
        Scene_Compose(0);
        Trans_FlipPages();
      }
      // Plane changes during a group are covered by the group's own recomposition.
      if ((planes || noise) && !g_LayerMotionGroup.running && !g_LayerZoomGroup.running && !insetStepping &&
          !g_Transition.active) {
        // Zoomed layers are blended from a kept zoom surface, which would go on showing the old
        // cells unless it is made again.
        if (planes) Scene_MarkZoomedLayersForRezoom();
        Scene_Compose(0);
        textRedraw = true;
        Trans_FlipPages();
      }
      // A transition that ended in this frame has left slot 1 as it wants it shown: the
      // new page after its last step, or its last picture when its hold ended it.
      if (!g_Transition.active && !stepped) CopyShownPageToScreen();
    }

    // Time effects over slot 1.
    if (!fullScreenMovie && Fog_Active()) Fog_Tick(dt);
    if (Fairy_Active()) {
      Fairy_DrawAndTick(dt);
      textRedraw = true;
    }
    if (Weather_UpdateDraw(steps)) textRedraw = true;

    GfxRect window, choice, face;
    TextRects(&window, &choice, &face);
    if (g_EffAnim) ReactToOverdraw(EffAnim_Draw(&window, &choice, &face));
    if (g_TextObject) {
      TextObj_AdvanceScroll(steps);
      ReactToOverdraw(TextObj_Draw(&window, &choice, &face));
    }

    for (int marker = 0; marker < 6; ++marker) {
      if (Overlay_DrawReticle(marker)) textRedraw = true;
      if (ProgressCounter* c = Overlay_ReticleCounter(marker)) Prog_Advance(c, dt);
    }
    // The reasons gathered above lead to a single rebuild here, after everything that draws
    // beneath the text.
    if (textRedraw) {
      RebuildMessageText();
      Face_MarkUndrawn();
    }
    const bool screenEffectWas = g_ScreenEffect.kind != 0;
    Scene_DrawScreenEffect(steps);
    // The effect clears its kind when it finishes, so comparing before and after the draw finds
    // the frame of its end.
    screenEffectEnded = screenEffectWas && g_ScreenEffect.kind == 0;
    if (Overlay_DrawFrame(dt) && !textRedraw) Msg_RebuildTextImage(1);
  }

  // The save/load, config and backlog screens cover the whole picture: the message window
  // stays beneath them. A full-screen movie closed the window, and the forced window draw
  // would put an empty one over the movie: the text layers wait for its end.
  const bool movieCovers = g_MovieState == 1 || g_MovieState == 2;
  if (!g_SaveScreen.open && !g_ConfigScreen.open && !g_MessageHistory.backlogOpen && !movieCovers)
    DrawTextLayers(steps, rawSteps, dt, wasTransition && !g_Transition.active, screenEffectEnded);

  if (Msg_PictureLoaded()) Msg_DrawPicture(now);
  Ime_DrawField();
  // Also after the close, while its fade-out runs.
  if (g_YesNo.open || g_YesNo.fading) YesNo_Draw(steps);

  // The effect layer's early exit passes 1 here, the ordinary frame 0.
  Gfx_FinishFrame(0);
}
