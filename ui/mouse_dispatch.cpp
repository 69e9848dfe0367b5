/*
 * Turns pointer moves, wheel steps and clicks into changes of whichever screen is in front. The
 * move and both clicks test the yes/no dialog first, then the input lock, then the open screens,
 * and reach the reading state only when none of these took the event. A move stores the id under
 * the pointer in the state of its screen, and most clicks act on that stored id, so the move of a
 * frame has to be handled before its clicks. Changes become visible through g_UiRedraw or a
 * screen's own redraw flag, with g_UiRecompose added where the content scrolled.
 */
#include "ui/mouse_dispatch.h"

#include <algorithm>

#include "app/input.h"
#include "app/settings.h"
#include "audio/movie.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "audio/voice.h"
#include "audio/voice_replay.h"
#include "data/tips.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/scene.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/save_slots.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/click_map.h"
#include "ui/click_map_state.h"
#include "ui/config_screen.h"
#include "ui/glossary.h"
#include "ui/key_parts.h"
#include "ui/reading_keys.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"
#include "ui/backlog.h"
#include "ui/shortcut_bar.h"
#include "ui/msg_buttons_state.h"
#include "ui/yes_no.h"

using namespace ui_keys;

i32 g_HoveredMsgButton;
u32 g_BacklogWheelRun;

namespace {

// Text entry counts as a lock, so moves and clicks don't reach the screens below while a text is
// typed. The handlers test the dialog before this, so a question can still be answered under the
// lock.
bool Locked() { return g_InputLocked || Ui_TextEntryActive(); }
bool VoiceTimedReveal() { return g_MsgVoiceWait != 0; }
bool ScriptTimer() { return g_ScriptTimer.running != 0; }
bool MessageOrChoice() { return g_MsgShown || g_ChoiceBlock.active; }
bool WindowSteady() { return !g_MsgHiddenByUser && !g_MsgWindowAnimating; }

// A question asked by the mouse: the pointer glides onto the dialog when it opened.
int AskByMouse(u32* pending, int kind) {
  const int opened = Ui_AskQuestion(pending, -1, kind);
  if (opened) GlideToQuestion();
  return opened;
}

// ---- the move ------------------------------------------------------------------------------

void HoverScreenId(i32 id, i32* focus, bool soundUnlessZero = true) {
  // Moves arrive every frame; without this test the sound would repeat and the screen would redraw
  // while the pointer rests on one item.
  if (id == *focus) return;
  if (!soundUnlessZero || id != 0) Sound(UI_SOUND_MOVE);
  *focus = id;
  g_UiRedraw = 1;
}

// Steps 1 to 8: the dialog and the screens; true when one took the move.
bool MoveOverScreens(i32 x, i32 y, int wheel) {
  if (g_YesNo.open) {
    const int id = YesNo_HitTest(x, y);
    if (id != g_YesNo.answer) {
      // A negative id is stored silently. It also disarms the click, since Ui_OnLeftClick closes
      // the dialog only for the answers 0 and 1.
      if (id >= 0) Sound(UI_SOUND_MOVE);
      g_YesNo.answer = id;
      g_YesNo.redraw = 1;
    }
    return true;
  }
  // The lock reports the move as taken, so that the caller clears the hover ids of the click map
  // and the message buttons.
  if (Locked()) return true;
  if (g_SaveScreen.open && !g_Transition.active) {
    HoverScreenId(SaveUi_HitTest(x, y), &g_SaveScreen.cursor);
    return true;
  }
  if (g_ConfigScreen.open && !g_Transition.active) {
    ConfigScreenState& c = g_ConfigScreen;
    const int id = ConfigUi_HitTest(x, y);
    if (id != c.focus) {
      // Leaving id 108 is silent while g_ConfigNoClose is set. The test needs the old focus, so it
      // has to come before the assignment.
      const bool hiddenClose = c.focus == 108 && g_ConfigNoClose;
      if (id != 0 && !hiddenClose) Sound(UI_SOUND_MOVE);
      c.focus = id;
      c.redraw = 1;
    }
    // A dragged slider follows each move, even when the focus has not changed.
    if (c.dragging) ConfigUi_FollowSlider(x, y);
    return true;
  }
  if (g_ShortcutOpen) {
    HoverScreenId(Shortcut_HitTest(x, y), &g_ShortcutBar.focus);
    return true;
  }
  if (g_KwPage.open || g_KwList.open) {
    const bool page = g_KwPage.open != 0;
    const i32 id = page ? Kw_PageHitTest(x, y) : Kw_ListHitTest(x, y);
    u32* focus = page ? &g_KwPage.cursor : &g_KwList.cursor;
    if ((u32)id != *focus) {
      g_UiRedraw = 1;
      *focus = (u32)id;
      if (id != 0) Sound(UI_SOUND_MOVE);
    }
    if (!page && wheel != 0) {
      // Missing tips or a category out of range give a count of 0, which rules out scrolling down
      // and keeps the array index valid.
      const u32 count = g_Tips && g_KwList.category < (u32)TIPS_CATEGORY_COUNT ? g_Tips->count[g_KwList.category] : 0;
      const u32 first = g_KwList.firstRow;
      // One row per frame, whatever the size of the wheel step. The last row may become the first
      // one shown: with 5 rows the list stops at firstRow 4, because 4 < 4 fails.
      if (wheel > 0 && first > 0)
        Kw_SetListPage(g_KwList.category, first - 1), g_UiRedraw = g_UiRecompose = 1;
      else if (wheel < 0 && count > 0 && first < count - 1)
        Kw_SetListPage(g_KwList.category, first + 1), g_UiRedraw = g_UiRecompose = 1;
    }
    return true;
  }
  if (g_MessageHistory.backlogOpen && !g_Transition.active) {
    // A dragged thumb takes the move whole while the pointer is in its column, so neither hover
    // nor wheel is handled. Outside the column the drag flag stays set and the move is treated as
    // an ordinary hover.
    if (g_BacklogThumbDrag && Backlog_InThumbColumn(x)) {
      const int p = Backlog_ScrollBarHitTest(x, y);
      if (p >= 0 && p != g_BacklogScroll) {
        g_BacklogScroll = p;
        g_UiRecompose = g_UiRedraw = 1;
      }
      return true;
    }
    const int id = Backlog_HitTest(x, y);
    if (id != g_BacklogCursor) {
      // The sound is given only where scrolling is possible: ids 1, 3 and 4 need lines above, 2, 5
      // and 6 need the scroll bar. The cursor takes the id in either case.
      const bool usable = ((id == 1 || id == 3 || id == 4) && g_BacklogScroll > 0) ||
                          ((id == 2 || id == 5 || id == 6) && Backlog_HasScrollBar());
      if (usable) Sound(UI_SOUND_MOVE);
      g_BacklogCursor = id;
      g_UiRedraw = 1;
    }
    if (wheel == 0) {
      g_BacklogWheelRun = 0;
      return true;
    }
    // The first frame of a wheel run scrolls one line and the following ones two, so three frames
    // in a row give 1 + 2 + 2 = 5 lines. A frame without the wheel starts the run afresh.
    const int step = g_BacklogWheelRun ? 2 : 1;
    bool scrolled = false;
    if (wheel > 0 && g_BacklogScroll > 0) {
      g_BacklogScroll = std::max(g_BacklogScroll - step, 0);
      scrolled = true;
    } else if (wheel < 0) {
      if (Backlog_HasScrollBar()) {
        // The last position leaves 20 lines in view: with 50 lines the limit is 30, so 29 + 2
        // becomes 30. The inner max keeps the limit at 0 for fewer than 20 lines.
        g_BacklogScroll = std::min(g_BacklogScroll + step, std::max(g_BacklogLineCount - 20, 0));
        scrolled = true;
      } else if (!g_Transition.active && !Ui_BacklogOpenedByScript()) {
        // Turning the wheel down with no scroll bar leaves the backlog, unless the script opened
        // it.
        Backlog_Close();
      }
    }
    if (scrolled) g_UiRecompose = g_UiRedraw = 1;
    ++g_BacklogWheelRun;
    return true;
  }
  return false;
}

// Wheel up opens the backlog unless a skip is running; wheel down advances the text. With a choice
// but no message on display, wheel down does nothing.
void WheelInReadingState(int wheel) {
  if (wheel == 0 || !MessageOrChoice() || !WindowSteady() || g_Transition.active || VoiceTimedReveal() ||
      g_ShortcutOpen || g_SceneReturnPending || ScriptTimer())
    return;
  if (wheel > 0) {
    if (!g_SkipMode && !g_ReadSkip) Backlog_OpenIfAny();
  } else if (g_MsgShown) {
    Ui_AdvanceText(1, 1);
    Ui_EndDecideWaits();
  }
}

// Pans the picture of layer 0 vertically by moving its source rectangle 8 pixels for each frame
// with the wheel turned.
void WheelInViewMode(int wheel) {
  if (!g_ViewMode || g_Transition.active || wheel == 0) return;
  GfxRect* r = Scene_LayerSourceRect(0);
  i32 w = 0, h = 0;
  if (!r || !Gfx_GetSurfaceSize(SLOT_PLANE_FIRST, &w, &h)) return;
  if (wheel > 0) {
    r->top -= 8;
    r->bottom -= 8;
    // Both edges are reset together so that the rectangle keeps the height of the screen: a top of
    // 5 would become -3 and is set to 0.
    if (r->top < 0) r->top = 0, r->bottom = SCREEN_HEIGHT;
  } else {
    // Here the bottom edge is limited to the height of the picture first and the top derived from
    // it, again keeping the screen's height.
    r->bottom = std::min(r->bottom + 8, h);
    r->top = r->bottom - SCREEN_HEIGHT;
  }
  Scene_Compose(0);
  Trans_FlipPages();
}

// ---- the left click ------------------------------------------------------------------------

void ShortcutClick() {
  const i32 focus = g_ShortcutBar.focus;
  // Items 1 to 5 run the action of their own number and item 6 runs action 0. The number goes into
  // g_ShortcutAction, so it must be set before Shortcut_RunAction.
  if (focus >= 1 && focus <= 6) {
    Sound(UI_SOUND_DECIDE);
    g_ShortcutAction = focus == 6 ? 0 : (u32)focus;
    Shortcut_RunAction(0, 0);
  } else if (focus == 7) {
    // With the limited variable set, the title item runs action 0 silently instead of asking the
    // question.
    if (UiLimitedVar()) {
      g_ShortcutAction = 0;
      Shortcut_RunAction(0, 0);
    } else {
      Sound(UI_SOUND_DECIDE);
      AskByMouse(&g_PendingTitle, YESNO_TITLE);
    }
  } else if (focus == 8) {
    Sound(UI_SOUND_DECIDE);
    AskByMouse(&g_PendingQuit, YESNO_QUIT);
  }
}

// A click on a message-window button; false when its conditions refuse it.
void MsgButtonClick(int id) {
  const bool saving = !g_SaveForbidden && !VoiceTimedReveal();
  switch (id) {
    case 1:
      // The order of the tests matters: the question is asked only once saving is allowed and a
      // quick slot was found, and the pointer glides only if the dialog really opened.
      if (saving && Save_NewestQuickSlot() >= QUICK_SAVE_FIRST_SLOT && Ui_AskQuickLoad(-1)) GlideToQuestion();
      break;
    case 2:
      if (saving && !ScriptTimer()) Ui_QuickSave();
      break;
    case 3:
    case 4:
      // Button 3 needs an existing save, button 4 does not. Below, the first argument of
      // SaveUi_Open tells the two apart: 1 for button 3, 0 for button 4.
      if (!saving || ScriptTimer() || (id == 3 && !g_SaveScreen.anySaveExists)) break;
      Sound(UI_SOUND_DECIDE);
      SaveUi_Open(id == 3 ? 1 : 0, 1);
      Hilite_RefreshMsgButtonStates();
      g_BackdropFrozen = 0;
      break;
    case 5:
      if (VoiceTimedReveal() || ScriptTimer()) break;
      Sound(UI_SOUND_DECIDE);
      Backlog_OpenIfAny();
      Hilite_RefreshMsgButtonStates();
      break;
    case 6:
      // At a choice the button only toggles whether skipping follows the choice. Otherwise
      // skipping starts at once, but only for a message already read or with SkipType 0.
      if (g_ChoiceBlock.active) {
        Sound(UI_SOUND_DECIDE);
        g_SkipAfterChoice ^= 1;
      } else if (!g_ReadSkip && (g_MsgAlreadyRead || g_Settings.SkipType == 0)) {
        Sound(UI_SOUND_DECIDE);
        g_SkipMode = 1;
        g_GlyphFinishAll = 1;
        Voice_FadeOut(-1);
      }
      break;
    case 7:
      if (Voice_IsLatestEnabled()) Msg_PlayVoice(0);
      break;
    case 8:
      g_AutoMode.on ^= 1;
      Sound(UI_SOUND_DECIDE);
      // When the text is already fully shown, the end time is taken now, so the time that passed
      // before the click does not count.
      if (g_MsgRevealDone && !Glyph_ListAnyActive()) {
        g_AutoMode.endTime = Plat_TimeMs();
        g_AutoMode.armed = 1;
      }
      break;
    case 9:
      if (VoiceTimedReveal() || ScriptTimer()) break;
      Sound(UI_SOUND_DECIDE);
      ConfigUi_Open(g_ConfigScreen.page + 1, 0);
      Hilite_RefreshMsgButtonStates();
      g_BackdropFrozen = 0;
      break;
    case 10:
      if (g_ReadSkip || VoiceTimedReveal() || ScriptTimer()) break;
      Sound(UI_SOUND_CANCEL);
      // While this flag is set WindowSteady fails, so the buttons can't be clicked. The next plain
      // click in the reading state clears it.
      g_MsgHiddenByUser = 1;
      break;
    default:
      break;
  }
}

// Tells whether a click should finish layer animations. A motion group the script may run past
// still counts while no message is shown; a zoom group of that kind never does.
bool LayerAnimationsRun() {
  const LayerMotionGroup& m = g_LayerMotionGroup;
  const LayerMotionGroup& z = g_LayerZoomGroup;
  return (m.running && !m.waiting && (!m.scriptMayContinue || !g_MsgShown)) ||
         (z.running && !z.waiting && !z.scriptMayContinue);
}

void OpenLinkUnder(i32 x, i32 y) {
  const int link = Text_HitTestLink(x, y);
  if (link >= 0) Kw_OpenPage((u32)link, 0);
}

// Step 10: the reading state.
void ReadingStateClick(u32 window, i32 x, i32 y) {
  // A click during skipping ends the skip and is used up by that, except over an open click map,
  // which still gets its result below.
  if (g_SkipMode || g_ReadSkip) {
    g_SkipMode = 0;
    g_SkipCancelled = 1;
    if (!g_ClickMap.open) return;
  }
  if (g_Transition.active) {
    // A click during a transition goes no further than this, so it can't also press a button or
    // advance the text.
    g_Transition.type = 0;
    return;
  }
  // 1 reports a left click to the map; Ui_OnRightClick reports -1.
  if (g_ClickMap.open) g_ClickMap.result = 1;
  // The hovered id can also be -1 or 0, which are no buttons. A click on a button returns even if
  // the button refused it, so the text never advances by accident.
  if (MessageOrChoice() && WindowSteady() && g_HoveredMsgButton >= 1 && g_HoveredMsgButton <= 10) {
    MsgButtonClick(g_HoveredMsgButton);
    return;
  }
  Ui_StopWaitedEffects();
  // An effect with negative repeats is not ended by a click. For the others the window position is
  // restored before the text image is rebuilt.
  if (g_ScreenEffect.kind != 0 && g_ScreenEffect.repeats >= 0) {
    g_ScreenEffect.kind = 0;
    g_Settings.MsgPos = g_MessageWindowPos;
    Msg_RebuildTextImage(0);
    g_MsgNeedsRedraw = 1;
  }
  if (g_AutoWait.active) {
    Voice_FadeOut(-1);
    g_AutoWait.active = 0;
  }
  // Zero delay and duration leave the animations no time to run. The active flags stay set, so the
  // code that advances the layers still ends them. The click is used up; advancing the text takes
  // another one.
  if (LayerAnimationsRun()) {
    for (LayerRecord& r : g_Layers) {
      if (r.motionActive) r.delay = r.duration = 0;
      if (r.zoomAnimActive) r.zoomAnimDelay = r.zoomAnimDuration = 0;
    }
    return;
  }
  if (g_InsetPanel.active && g_InsetPanel.scrollActive) {
    g_InsetPanel.scrollDuration = 0;
    return;
  }
  if (g_MsgShown && !g_MsgHiddenByUser && !g_ChoiceBlock.active) {
    // A link under the pointer wins over advancing the text.
    if (!g_Transition.active && !g_MsgWindowAnimating && Text_HitTestLink(x, y) >= 0)
      OpenLinkUnder(x, y);
    else
      Ui_AdvanceText(0, 1);
  } else if (g_ChoiceBlock.active && !g_MsgHiddenByUser && !g_ChoiceFade.active) {
    Choice_PickAt(window, x, y);
    OpenLinkUnder(x, y);
  }
  if (g_MovieState == 2 && g_MovieMode != 0) Ui_SkipMovie();
  // This has to stay after the blocks above, which require a visible window. Cleared earlier, the
  // same click would bring the window back and also advance the text.
  if (g_MsgHiddenByUser) {
    g_MsgHiddenByUser = 0;
    Sound(UI_SOUND_CANCEL);
  }
}

}  // namespace

void Ui_OnMouseMove(int x, int y, int wheel) {
  if (MoveOverScreens(x, y, wheel)) {
    // A screen covers the scene, so the ids below it are cleared and a later click can't act on
    // them.
    g_ClickMap.currentId = 0;
    g_HoveredMsgButton = 0;
    return;
  }
  if (g_ClickMap.open) g_ClickMap.currentId = ClickMap_HitTest(x, y);
  if (MessageOrChoice()) {
    g_HoveredMsgButton = Msg_HitTestButton(x, y);
    if (g_ChoiceBlock.active && !g_Transition.active && !g_SceneReturnPending) Choice_HoverAt(x, y);
  }
  WheelInReadingState(wheel);
  WheelInViewMode(wheel);
}

void Ui_OnLeftClick(u32 window, int x, int y) {
  if (g_YesNo.open) {
    if (!g_Transition.active && (g_YesNo.answer == 0 || g_YesNo.answer == 1)) YesNo_Close();
    return;
  }
  // Tested before the lock, so the logo script can be skipped while input is locked.
  if (g_LogoScriptRunning) Scr_SkipSubScript();
  if (Locked()) return;
  // During a transition the click passes on to the tests below, and with no other screen open it
  // can reach ReadingStateClick, which deals with the transition.
  if (g_ShortcutOpen && !g_Transition.active) return ShortcutClick();
  if (g_SaveScreen.open && !g_Transition.active) {
    SaveUi_Activate(g_SaveScreen.cursor, 1);
    // The question glided the pointer onto the dialog; a "no" glides it back.
    if (g_YesNo.open) g_CursorWarped = 1;
    return;
  }
  if (g_ConfigScreen.open) return ConfigUi_OnAction(0, x, y, window);
  if (g_KwPage.open) {
    if (g_Transition.active) return;
    const int link = Text_HitTestLink(x, y);
    if (link >= 0) {
      Kw_SetPage((u32)link, 0);
    } else if (g_KwPage.cursor != 0) {
      Sound(UI_SOUND_DECIDE);
      Kw_PageAct(g_KwPage.cursor);
    }
    return;
  }
  if (g_KwList.open) {
    if (g_Transition.active || g_KwList.cursor == 0) return;
    Sound(UI_SOUND_DECIDE);
    Kw_ListAct(g_KwList.cursor);
    return;
  }
  if (g_MessageHistory.backlogOpen) {
    if (!g_Transition.active) Backlog_HandleInput(x, y, 1, 0);
    return;
  }
  ReadingStateClick(window, x, y);
}

// Ends both drags without testing locks or open screens, so a drag can't outlive the button press.
void Ui_OnLeftButtonUp() {
  if (g_ConfigScreen.dragging) {
    g_ConfigScreen.dragging = 0;
    g_ConfigScreen.redraw = 1;
  }
  if (g_BacklogThumbDrag) {
    g_BacklogThumbDrag = 0;
    g_UiRedraw = 1;
  }
}

void Ui_OnRightClick(u32) {
  if (g_YesNo.open) {
    if (!g_Transition.active) {
      // 3 keeps a right click apart from the answers 0 and 1, and it must be stored before the
      // dialog closes.
      g_YesNo.answer = 3;
      YesNo_Close();
    }
    return;
  }
  if (Locked()) return;
  if (g_ShortcutOpen) {
    if (!g_Transition.active) {
      g_ShortcutAction = 0;
      Shortcut_RunAction(0, 1);
    }
    return;
  }
  if (g_SaveScreen.open || g_ConfigScreen.open) {
    if (g_Transition.active) return;
    Sound(UI_SOUND_CANCEL);
    if (g_SaveScreen.open)
      SaveUi_Close(300);
    else
      ConfigUi_Close(300);
    Ui_ReturnToScene();
    return;
  }
  if (g_KwPage.open) return Kw_PageAct(4);
  if (g_KwList.open) return Kw_ListAct(1);
  if (g_MessageHistory.backlogOpen) {
    if (!g_Transition.active) {
      Sound(UI_SOUND_CANCEL);
      Backlog_Close();
    }
    return;
  }
  // Set before the tests below, because a click map can be open with no message or choice on
  // display.
  if (g_ClickMap.open) g_ClickMap.result = -1;
  if (!MessageOrChoice() || g_SkipMode || g_MsgWindowAnimating || g_Transition.active || VoiceTimedReveal()) return;
  // Mode 2 is tested first, so it minimises even when the message window is hidden. In the other
  // modes a hidden window is brought back before anything else can happen.
  if (g_Settings.RButtonMode == 2) {
    if (!Ui_TextEntryActive()) Plat_MinimiseWindow();
  } else if (g_MsgHiddenByUser) {
    Sound(UI_SOUND_CANCEL);
    g_MsgHiddenByUser = 0;
  } else if (g_Settings.RButtonMode == 1) {
    Sound(UI_SOUND_DECIDE);
    if (!g_ReadSkip) Backlog_OpenIfAny();
  } else {
    Sound(UI_SOUND_CANCEL);
    g_MsgHiddenByUser = 1;
  }
}
