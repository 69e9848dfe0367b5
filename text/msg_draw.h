// Message reveal and drawing: how many bytes show each frame, the per-character waits,
// the line-by-line drawing of each newly revealed piece into the text layer (slot 3 with
// g_MsgTextAlpha), its composition into the window (slot 2), the end of a message that
// carries no click wait, the rebuild of the whole text image, and the line drawers that
// novel mode, the backlog, the glossary and the choice question share.
#pragma once
#include <vector>

#include "gfx/gfx_types.h"
#include "gfx/progress.h"
#include "text/message_state.h"
#include "types.h"

// Text box geometry inside the window.
constexpr int MSG_NAME_X = 34;
constexpr int MSG_NAME_Y = 8;
constexpr int MSG_TEXT_LEFT = 38;
constexpr int MSG_TEXT_GLYPH_TOP = 49;
constexpr int MSG_LINE_GAP = 9;
constexpr int MSG_CENTRE_X = 423;
constexpr int MSG_RIGHT_X = 808;
constexpr int MSG_RUBY_OFFSET = 41;

extern u32 g_MsgRevealAccumulator;
extern ProgressCounter g_CharWaitTimer;

struct TextLink {
  i32 id;
  GfxRect rect;
};
extern std::vector<TextLink> g_TextLinks;

// One laid-out text as the line drawing reads it: the message on display, or a history
// entry (the choice menu's question). `cells` is how many bytes the per-byte arrays hold.
struct MsgTextView {
  const char* text;
  const u8* colours;
  const u8* effects;    // may be null: no effects
  const u32* words;     // packed metrics words
  const u16* keywords;  // may be null: no keywords
  const u32* alignment; // lines 1..3
  const RubyTable* ruby;
  i32 textColour;
  u32 fontChoice;
  u32 cells;
};
// The message on display as a view.
MsgTextView Msg_CurrentTextView();

// Where line drawing has got to: lines completed and bytes drawn on the current one.
struct MsgLineCursor {
  u32 lineIndex;
  u32 lineBytesDrawn;
};

// Draws bytes [from, to) of the view line by line into slot 3 and the text alpha, and
// blends each part's rectangle from slot 4 and slot 3 onto slot 2 (with smoothing, only
// while g_MsgSceneChanged is clear: a caller that composes the whole layer itself sets it
// first). addToFade enters each part into the glyph fade list with finishAll.
void Msg_DrawTextRange(const MsgTextView& view, MsgLineCursor* cursor, u32 from, u32 to, int addToFade,
                       int finishAll);
// A drawn text rectangle, one pixel larger all round while text has an outline (FontEdge).
GfxRect Msg_GrowForEdge(GfxRect r);
// The speaker name into slot 3 at (34, 8) and its rectangle blended onto slot 2.
void Msg_DrawSpeakerName(const char* name, int colour, u32 fontChoice);

// Per-frame window drawing (the frame renderer): steps of 15 ms, force = draw with no
// message shown, dt = elapsed ms.
void Msg_DrawWindow(int steps, int force, u32 dt);
// One reveal step of the message on display: n frame steps gathered in *accumulator (the
// window and the novel page keep their own); the window's fixed-rate mode 1 applies only
// outside novel mode.
void Msg_RevealStep(u32 n, u32 dt, u32* accumulator, int novel);
// The end of a revealed message: its closing pause, the auto timer, and the end without a
// click of a message that carries no %K.
void Msg_EndOfMessage(bool revealedAtStart, u32 dt);
// Bytes revealed by a voice-timed reveal.
u32 Msg_CalcReveal(const char* text, u32 duration, u32 start, u32 dt);
// Bytes to advance from byte offset pos of g_MsgText by up to n characters, honouring the
// per-character waits (which live at those offsets).
u32 Msg_AdvanceWithWaits(u32 pos, u32 n, u32 dt);
void Msg_StopCharWaitTimer();
// flagOnly 0 rebuilds the text image; 1 only raises the redraw requests.
void Msg_RebuildTextImage(int flagOnly);

// Start x of a line of measured width w with alignment 0 left, 1 centre, 2 right.
int Msg_LineStartX(u32 alignment, int width);

// Line drawers. text holds len bytes (no NUL needed); keywords may be null. The rectangle
// drawn is returned in *rect; the result is the largest height drawn.
int Text_DrawSizedLine(int slot, const char* text, u32 len, const u16* keywords, const u32* words, int x, int y,
                       int colour, u8* alpha, const u8* colours, u32 fontChoice, GfxRect* rect, int novel = 0);
int Text_DrawLinkedLine(const char* text, u32 len, const u16* keywords, int slot, int x, int y, int colour,
                        int cellWidth, int height, u8* alpha, const u8* colours, u32 fontChoice);
// A ruby reading of readingChars characters over a base of baseWidth pixels at (x, y).
GfxRect Text_DrawRuby(int baseWidth, int slot, int colour, int x, int y, int readingChars, double scale,
                      const char* reading, u8* alpha, int maxX);
int Text_HitTestLink(i32 x, i32 y);
void Text_UpdateLinkHover(i32 x, i32 y);
void Text_SetCursorShape(int index);
