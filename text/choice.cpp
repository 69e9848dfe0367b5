/*
 * Draws a menu of choices, finds the one under the pointer and carries out its action. Hovering
 * marks a record highlighted and asks for a redraw; Choice_Draw then composes the menu in an
 * off-screen slot and copies it to the screen. A pick runs the record's action, starts the
 * fade-out and ends the menu, while the fade goes on from g_ChoiceFade alone. Drawing, fading and
 * hit testing all skip disabled records in the same way, which keeps the windows seen and the
 * windows clicked in the same places.
 */
#include "text/choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "app/sys.h"
#include "audio/system_sound.h"
#include "gfx/blit.h"
#include "gfx/surface.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/system_save.h"
#include "script/vars.h"
#include "text/font.h"
#include "text/glyph_render.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/ui_services.h"
#include "ui/msg_buttons_state.h"

ChoiceBlock g_ChoiceBlock;
ChoiceFadeState g_ChoiceFade;

namespace {

constexpr int kTextCellW = 12;
constexpr int kTextCellH = 24;
constexpr int kTextCentreX = 426;
constexpr int kTextTop = 24;  // inside a window
// These numbers index kPicture as well as the masks, so each picture is blended through the mask
// made for it.
constexpr int kMaskNormal = 0, kMaskHilite = 1, kMaskChosen = 2;
constexpr int kPicture[3] = {SLOT_CHOICE_PIC_NORMAL, SLOT_CHOICE_PIC_HILITE, SLOT_CHOICE_PIC_CHOSEN};
constexpr size_t kWindowMaskBytes = (size_t)CHOICE_AREA_W * CHOICE_WINDOW_H;
constexpr size_t kTextAlphaBytes = (size_t)CHOICE_AREA_W * CHOICE_AREA_H;
constexpr size_t kMsgAlphaBytes = (size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT;

// The skip setting doesn't count while input is locked: effects then run in full.
bool EffectsSkipped() { return g_Settings.EffectSkip != 0 && !g_InputLocked; }

// Limits a stored count to the size of the record array, so that loops and index checks stay
// inside it.
int RecordCount() { return g_ChoiceBlock.count < (u32)CHOICE_MAX ? (int)g_ChoiceBlock.count : CHOICE_MAX; }

// The text of a record up to its NUL, never past its field (a save may lack the NUL).
size_t TextBytes(const ChoiceRecord& r) { return strnlen(r.text, sizeof r.text - 1); }

// The newest history entry when it is a message (the question before the menu), else null.
const MessageHistoryEntry* QuestionEntry() {
  if (g_MessageHistory.count < 1) return nullptr;
  const MessageHistoryEntry& e = g_MessageHistory.entries[Backlog_RingIndex(-1)];
  return e.isChoice ? nullptr : &e;
}

// The target has the source's size, so nothing is scaled. The list holds one copy and the end
// marker.
void CopyRectToSlot(int dst, int src, const GfxRect& srcRect, i32 x, i32 y, u32 flags) {
  const GfxRect dstRect{x, y, x + (srcRect.right - srcRect.left), y + (srcRect.bottom - srcRect.top)};
  const BltListEntry list[2] = {{dst, src, &srcRect, &dstRect, flags}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

// A choice picture (0 normal, 1 highlighted, 2 chosen) through a mask onto dst at (x, y).
void BlendWindow(int dst, int which, const u8* mask, i32 x, i32 y) {
  if (!mask) return;
  Blt_Blend(GfxSize{CHOICE_AREA_W, CHOICE_WINDOW_H}, GfxPoint{0, 0}, dst, dst, kPicture[which], GfxPoint{x, y},
            GfxPoint{x, y}, 0, mask, BLEND_MASK_ALPHA, kWindowMaskBytes);
}

// Glyph colours and coverage describe the same text, so they are cleared together. Old coverage
// would let earlier glyphs show through.
void ClearChoiceText(u8* alpha) {
  Gfx_FillSlot(SLOT_CHOICE_TEXT, 0);
  if (alpha) std::memset(alpha, 0, kTextAlphaBytes);
}

// A record's text centred in the window whose top lies at windowTop of the text surface.
void DrawChoiceText(const ChoiceRecord& r, int windowTop, int colour, u8* alpha) {
  char text[CHOICE_TEXT_SIZE];
  const size_t n = TextBytes(r);
  std::memcpy(text, r.text, n);
  text[n] = 0;
  // A byte is 12 pixels wide, so half the text is 6 per byte: ten bytes start at 426 - 60 = 366
  // and end at 486.
  const int x = kTextCentreX - 6 * (int)n;
  Text_DrawToSurface(SLOT_CHOICE_TEXT, colour, x, windowTop + kTextTop, kTextCellW, kTextCellH, Cfg_GetFontFace(0),
                     text, g_FontClearType ? alpha : nullptr, nullptr, 0, 0);
}

// The text surface onto dst at (x, y): blended through the alpha with smoothed glyphs, else
// the plain glyphs copied with the colour key.
void ComposeChoiceText(int dst, i32 x, i32 y, const u8* alpha) {
  if (g_FontClearType && alpha) {
    Blt_Blend(GfxSize{CHOICE_AREA_W, CHOICE_AREA_H}, GfxPoint{0, 0}, dst, dst, SLOT_CHOICE_TEXT, GfxPoint{x, y},
              GfxPoint{x, y}, 0, alpha, BLEND_MASK_ALPHA, kTextAlphaBytes);
  } else {
    CopyRectToSlot(dst, SLOT_CHOICE_TEXT, GfxRect{0, 0, CHOICE_AREA_W, CHOICE_AREA_H}, x, y, BLT_SRCCOLORKEY);
  }
}

// Step 4 of the drawing: the question, the newest history entry, in the message window.
void DrawQuestion(const MessageHistoryEntry& e, int redrawQuestion) {
  // The frame is composed afresh, which removes the old text from the window layer. The text
  // surface is rebuilt only when redrawQuestion is set and is otherwise blended again as it was.
  Msg_ComposeWindowFrame(SLOT_MESSAGE_WINDOW);
  if (redrawQuestion) {
    Gfx_FillSlot(SLOT_MESSAGE_TEXT, 0);
    if (g_MsgTextAlpha) std::memset(g_MsgTextAlpha, 0, kMsgAlphaBytes);
    if (e.hasName) {
      // A local copy with its own NUL, as the stored name may fill its field without one.
      char name[sizeof e.name];
      const size_t n = strnlen(e.name, sizeof e.name - 1);
      std::memcpy(name, e.name, n);
      name[n] = 0;
      Msg_DrawSpeakerName(name, Text_ClampColourIndex(e.nameColour), e.fontChoice);
    }
    const MsgTextView view{e.text,      e.colours, nullptr, e.sizes, e.keywordIds, e.alignment, &e.ruby,
                           Text_ClampColourIndex(e.textColour), e.fontChoice, (u32)HISTORY_CELLS};
    MsgLineCursor cursor{0, 0};
    // The whole layer is composed below, so the range drawing leaves slot 2 alone.
    const u32 sceneChanged = g_MsgSceneChanged;
    g_MsgSceneChanged = 1;
    Msg_DrawTextRange(view, &cursor, 0, (u32)strnlen(e.text, sizeof e.text - 1), 0, 0);
    // Put back so that the drawing outside this function sees the value it had before.
    g_MsgSceneChanged = sceneChanged;
  }
  if (g_FontClearType && g_MsgTextAlpha) {
    const int size = Text_ClampSize(e.sizePercent);
    // The cell width is cut to whole pixels before it is multiplied: a size of 120 gives 13 per
    // character, not 13.2.
    const int width = 8 + Msg_LineChars(size) * (int)(size * 0.11);
    Blt_Blend(GfxSize{width, 158}, GfxPoint{MSG_NAME_X, MSG_NAME_Y}, SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_WINDOW,
              SLOT_MESSAGE_TEXT, GfxPoint{MSG_NAME_X, MSG_NAME_Y}, GfxPoint{MSG_NAME_X, MSG_NAME_Y}, 0,
              g_MsgTextAlpha, BLEND_MASK_ALPHA, kMsgAlphaBytes);
  } else {
    CopyRectToSlot(SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_TEXT, GfxRect{0, 0, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT}, 0, 0,
                   BLT_SRCCOLORKEY);
  }
  // The request is met, so Choice_Draw doesn't come here again until the flag is set anew.
  g_ChoiceBlock.questionRedraw = 0;
  i32 x = 0, y = 0;
  Msg_GetWindowPos(&x, &y);
  CopyRectToSlot(SLOT_SCREEN, SLOT_MESSAGE_WINDOW, GfxRect{0, 0, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT}, x, y, 0);
}

// y of enabled record k's window on the screen, from the list top.
i32 WindowScreenY(int top, int k) { return CHOICE_AREA_Y + top + CHOICE_WINDOW_STEP * k; }

// Applies the record's operation to one script variable, or clears them all for 0. Variables are
// 16 bits wide and wrap: 65535 + 2 gives 1, and 1 - 2 gives 65535. An unknown operation changes
// nothing.
void RunVariableOperation(const ChoiceRecord& r) {
  const int v = r.varIndex;
  const u16 value = r.operand;
  const u16 cur = Scr_GetVar(v);
  switch (r.subOp) {
    case 0: std::memset(g_ScriptVars, 0, sizeof g_ScriptVars); break;
    case 1: Scr_SetVar(v, value); break;
    case 2: Scr_SetVar(v, (u16)(cur + value)); break;
    case 3: Scr_SetVar(v, (u16)(cur - value)); break;
    // Here the operand is the number of another variable, whose value is copied.
    case 4: Scr_SetVar(v, Scr_GetVar((i16)value)); break;
    case 5:
      // The remainder is signed: a stored 65529 counts as -7, and -7 % 3 gives -1, stored as
      // 65535. A zero operand would divide by zero, so the variable keeps its value.
      if ((i16)value != 0) Scr_SetVar(v, (u16)(i16)((i32)(i16)cur % (i32)(i16)value));
      break;
    case 6:
      // For an operand of 6 the remainder is always below 6. Zero again leaves the variable alone.
      if ((i16)value != 0) Scr_SetVar(v, (u16)(i16)(Sys_Rand() % (i32)(i16)value));
      break;
    default: break;
  }
}

}  // namespace

void Choice_ResetState() {
  std::memset(&g_ChoiceBlock, 0, sizeof g_ChoiceBlock);
  g_ChoiceFade = {};
}

int Choice_IsActive() { return g_ChoiceBlock.active != 0; }

int Choice_EnabledCount() {
  return g_ChoiceBlock.enabledCount < (u32)CHOICE_MAX ? (int)g_ChoiceBlock.enabledCount : CHOICE_MAX;
}

int Choice_HistoryCount() { return RecordCount(); }

// An index out of range gives an empty text and reports it as disabled. Otherwise the pointer
// leads into the live record, so it shows whatever that record holds later.
const char* Choice_HistoryEntry(int i, u32* enabled) {
  if (i < 0 || i >= RecordCount()) {
    if (enabled) *enabled = 0;
    return "";
  }
  ChoiceRecord& r = g_ChoiceBlock.records[i];
  // Ends the text inside its field, as the caller reads it as a plain C string.
  r.text[sizeof r.text - 1] = 0;
  if (enabled) *enabled = r.enabled;
  return r.text;
}

// The highlight comes before the read mark, so a choice taken earlier shows 13 until the pointer
// is on it and 12 while it is.
int Choice_TextColour(const ChoiceRecord& r) {
  if (r.highlighted) return 12;
  return Game_IsMessageRead(r.id, 0) ? 13 : 15;
}

void Choice_StartFadeIn() {
  // Without the fade, Choice_Draw composes the finished menu straight away.
  if (EffectsSkipped() || g_SkipMode || g_ReadSkip) return;
  g_ChoiceFade.step = 1;
  g_ChoiceFade.active = 1;
  g_ChoiceFade.direction = 1;
}

// Blends the windows once at the current strength, then moves the fade on by steps. Returns 0 if
// memory for the scaled mask runs out, in which case the step stays where it was.
int Choice_FadeStep(int steps) {
  const u8* normal = Msg_ChoiceMask(kMaskNormal);
  u8* scaled = nullptr;
  if (normal) {
    scaled = (u8*)std::malloc(kWindowMaskBytes);
    if (!scaled) return 0;
    // Step 5 gives 0.25, so a mask value of 200 becomes 50 when fading in and 150 when fading out.
    // The loaded mask itself is not changed.
    double t = g_ChoiceFade.step * 0.05;
    if (!g_ChoiceFade.direction) t = 1.0 - t;
    for (size_t i = 0; i < kWindowMaskBytes; ++i) scaled[i] = (u8)(int)(normal[i] * t);
  }
  const int top = Choice_ListTop();
  u8* textAlpha = Msg_ChoiceTextAlpha();
  int k = 0;
  for (int i = 0; i < RecordCount(); ++i) {
    const ChoiceRecord& r = g_ChoiceBlock.records[i];
    if (!r.enabled) continue;
    const i32 y = WindowScreenY(top, k++);
    // Relies on the highlight still being set after the pick, since that is how the chosen record
    // is told apart here.
    if (!g_ChoiceFade.direction && r.highlighted) {
      // The chosen one stays at full strength while the others fade away.
      BlendWindow(SLOT_SCREEN, kMaskChosen, Msg_ChoiceMask(kMaskChosen), CHOICE_AREA_X, y);
      // The shared text surface is emptied and reused for this one text, drawn at its top. The
      // whole surface can then be laid at y, the rest of it being transparent.
      ClearChoiceText(textAlpha);
      DrawChoiceText(r, 0, 12, textAlpha);
      ComposeChoiceText(SLOT_SCREEN, CHOICE_AREA_X, y, textAlpha);
    } else if (scaled) {
      BlendWindow(SLOT_SCREEN, kMaskNormal, scaled, CHOICE_AREA_X, y);
    }
  }
  std::free(scaled);
  // Negative steps count as none, as they would wrap the unsigned counter.
  g_ChoiceFade.step += (u32)(steps > 0 ? steps : 0);
  if (g_ChoiceFade.step > (u32)CHOICE_FADE_STEPS) g_ChoiceFade.active = 0;
  return 1;
}

// Runs once a frame: first the fade, then the menu, the question and the message buttons.
// redrawTexts renders the choice texts anew, which a changed highlight needs to get its new
// colour.
void Choice_Draw(int steps, int redrawTexts, int redrawQuestion) {
  // Read before the fade moves on, so the frame that ends the fade still counts as fading and the
  // composed menu first appears in the next one.
  const bool fading = g_ChoiceFade.active != 0;
  if (fading) {
    Choice_FadeStep(steps);
    if (!g_MsgWindowShown && g_ChoiceBlock.active && QuestionEntry()) Msg_OpenWindow();
  }
  // Comes after the fade because a pick has already cleared active while the fade-out still has to
  // be drawn.
  if (!g_ChoiceBlock.active || g_MsgHiddenByUser) return;

  // A redraw asked for during the fade isn't lost: the flag stays set until the fade is over.
  if (g_ChoiceBlock.redraw && !fading) {
    u8* textAlpha = Msg_ChoiceTextAlpha();
    if (redrawTexts) ClearChoiceText(textAlpha);
    // The screen's present content becomes the background that the windows are blended onto, so
    // the scene must already be drawn there.
    CopyRectToSlot(SLOT_CHOICE_WINDOW, SLOT_SCREEN,
                   GfxRect{CHOICE_AREA_X, CHOICE_AREA_Y, CHOICE_AREA_X + CHOICE_AREA_W, CHOICE_AREA_Y + CHOICE_AREA_H},
                   0, 0, 0);
    const int top = Choice_ListTop();
    int k = 0;
    for (int i = 0; i < RecordCount(); ++i) {
      const ChoiceRecord& r = g_ChoiceBlock.records[i];
      if (!r.enabled) continue;
      const int windowTop = top + CHOICE_WINDOW_STEP * k++;
      const int which = r.highlighted ? kMaskHilite : kMaskNormal;
      BlendWindow(SLOT_CHOICE_WINDOW, which, Msg_ChoiceMask(which), 0, windowTop);
      if (redrawTexts) DrawChoiceText(r, windowTop, Choice_TextColour(r), textAlpha);
    }
    ComposeChoiceText(SLOT_CHOICE_WINDOW, 0, 0, textAlpha);
    // From now on the composed picture is merely copied to the screen each frame, until a hover or
    // another change asks for a new one.
    g_ChoiceBlock.redraw = 0;
  }
  if (!fading)
    CopyRectToSlot(SLOT_SCREEN, SLOT_CHOICE_WINDOW, GfxRect{0, 0, CHOICE_AREA_W, CHOICE_AREA_H}, CHOICE_AREA_X,
                   CHOICE_AREA_Y, 0);

  const MessageHistoryEntry* question = QuestionEntry();
  // While the message window is still animating the question waits, with its redraw flag kept for
  // a later frame.
  if (question && !Msg_WindowAnimating() && g_ChoiceBlock.questionRedraw) DrawQuestion(*question, redrawQuestion);

  Hilite_UpdateMsgButtons();
  Hilite_AdvanceMsgButtons(steps);
}

// Returns 1 once the choice is carried out, and 0 for an index out of range or a script that won't
// load. In the failing cases the choice is not marked as read and no fade-out starts.
int Choice_ExecuteAction(int index, u32 window) {
  if (index < 0 || index >= RecordCount()) return 0;
  const ChoiceRecord& r = g_ChoiceBlock.records[index];
  switch (r.action) {
    case CHOICE_ACTION_VAR: RunVariableOperation(r); break;
    case CHOICE_ACTION_JUMP:
      // A save could pair the menu with another script: never jump outside the body.
      if (r.jumpOffset < g_Script.bodySize)
        Scr_SetReadOffset(r.jumpOffset);
      else
        std::fprintf(stderr, "script %s: choice %d jumps to 0x%X outside the body\n", g_Script.name, index,
                     r.jumpOffset);
      break;
    case CHOICE_ACTION_SCRIPT: {
      // The stored name may fill its field without a NUL, so it is copied and ended here before it
      // is used as a file name.
      char name[CHOICE_SCRIPT_NAME_SIZE];
      const size_t n = strnlen(r.scriptName, sizeof r.scriptName - 1);
      std::memcpy(name, r.scriptName, n);
      name[n] = 0;
      if (!Scr_LoadScript(name)) {
        Scr_ShowErrorBox(2, window, name);
        Ui_Quit(window);
        return 0;
      }
      break;
    }
    default: break;
  }
  // From now on Choice_TextColour shows this choice in 13 instead of 15.
  Game_MarkMessageRead(r.id, 1);
  if (!EffectsSkipped()) {
    g_ChoiceFade.step = 1;
    g_ChoiceFade.active = 1;
    g_ChoiceFade.direction = 0;
  }
  // Works once: the request turns skipping on after this choice and is then cleared.
  if (g_SkipAfterChoice) {
    g_SkipMode = 1;
    g_SkipAfterChoice = 0;
  }
  return 1;
}

// Returns the record's index, not its place in the list: with record 0 disabled, the top window
// gives 1. The gaps between windows and the space beside them give -1.
int Choice_HitTest(i32 x, i32 y) {
  if (x < CHOICE_AREA_X || x >= CHOICE_AREA_X + CHOICE_AREA_W) return -1;
  const int top = Choice_ListTop();
  int k = 0;
  for (int i = 0; i < RecordCount(); ++i) {
    if (!g_ChoiceBlock.records[i].enabled) continue;
    const i32 windowY = WindowScreenY(top, k++);
    if (y >= windowY && y < windowY + CHOICE_WINDOW_H) return i;
  }
  return -1;
}

void Choice_HoverAt(i32 x, i32 y) {
  const int hit = Choice_HitTest(x, y);
  for (int i = 0; i < RecordCount(); ++i) {
    ChoiceRecord& r = g_ChoiceBlock.records[i];
    if (!r.enabled) continue;
    if (i == hit) {
      // The sound marks a new highlight, so resting on a window stays quiet. With the messages
      // hidden the highlight still moves, but without sound or redraw.
      if (!r.highlighted && !g_MsgHiddenByUser) {
        Ui_PlaySystemSound(UI_SOUND_MOVE);
        g_ChoiceBlock.redraw = 1;
      }
      r.highlighted = 1;
    } else if (r.highlighted) {
      // Leaving a window is silent but needs a redraw to take its highlight away.
      r.highlighted = 0;
      g_ChoiceBlock.redraw = 1;
    }
  }
}

// Returns 1 whenever a window was hit, even if its action failed, so the caller knows that the
// click was used.
int Choice_PickAt(u32 window, i32 x, i32 y) {
  const int hit = Choice_HitTest(x, y);
  if (hit < 0) return 0;
  // Recorded before the action runs, while the index still refers to the menu that was clicked.
  Backlog_Record(2, hit, 0, 0, nullptr);
  Ui_PlaySystemSound(UI_SOUND_DECIDE);
  // If the action fails the menu stays active. On success it ends here, and the fade-out started
  // by Choice_ExecuteAction is drawn by later calls of Choice_Draw.
  if (Choice_ExecuteAction(hit, window)) {
    g_ChoiceBlock.active = 0;
    g_MsgShown = 0;
  }
  return 1;
}
