// Novel mode: the text written over the whole screen, message below message, like the
// page of a book. The page as shown is slot 5 (the backdrop with the text blended on),
// the glyph colours slot 6, the backdrop slot 7, and the page alpha an 8-bit 1280 x 720
// buffer; the novel backdrop picture ("novel.kel", slot 2014) darkens the page under mode
// byte 1.
//
// The novel block is saved as eight 32-bit words (a file format). The words live in their
// own globals while the game runs; Novel_GatherState and Novel_ApplyState gather them into
// the record and put a record read from a save back. Main thread only.
#pragma once
#include <cstddef>

#include "gfx/gfx_types.h"
#include "types.h"

struct NovelState {
  u32 modeByte;  // mode operand of the last novel-mode command
  u32 mode;      // novel mode on
  u32 pageWait;  // a page change waits for the window animation
  i32 pageLeft;  // x at which the current line starts
  u32 pageLines;
  u32 pageEntries;
  u32 linesCounted;  // the current message's lines are in the page count
  u32 messageCount;  // messages since the last new page
};
static_assert(sizeof(NovelState) == 32);
static_assert(offsetof(NovelState, pageLeft) == 12);
static_assert(offsetof(NovelState, messageCount) == 28);

constexpr int NOVEL_PAGE_MAX_LINES = 15;    // lines a page holds
constexpr int NOVEL_MESSAGE_MAX_LINES = 3;  // lines of one message drawn on the page
constexpr int NOVEL_TEXT_LEFT = 38;
constexpr int NOVEL_TEXT_TOP = 36;
constexpr int NOVEL_LINE_GAP = 9;
// The speaker line "【name】" holds at most this many bytes with its NUL.
constexpr int NOVEL_NAME_LINE_SIZE = 80;

// The words of the block beside g_NovelMode, g_NovelPageWait, g_NovelPageLines and
// g_NovelPageEntries (text/message_state.h).
extern u32 g_NovelModeByte;
extern i32 g_NovelPageLeft;
extern u32 g_NovelLinesCounted;
extern u32 g_NovelMessageCount;

// Where the page's drawing has got to (not saved: a load redraws the page).
struct NovelDrawState {
  u32 accumulator;    // frame steps gathered for the reveal
  i32 blockTop;       // y of the first text line of the message on display
  GfxRect fadeBlock;  // the block the last fade-out takes away
  u32 endedByFade;    // the last message ended by fading out
};
extern NovelDrawState g_NovelDraw;

NovelState Novel_GatherState();
// The page's left edge follows from the drawing and is not taken from the record.
void Novel_ApplyState(const NovelState& s);

// The mode byte of the last novel-mode command; the 1280 x 720 mask of the novel backdrop
// (null while there is none); the x at which the current line starts; the page alpha.
u32 Novel_ModeByte();
u8* Novel_BackdropMask();
i32 Novel_PageLeft();
u8* Novel_PageAlpha();

// Start-up: the page alpha, and the novel backdrop with its mask into slot 2014 (a game
// without them draws its pages over the bare scene). 1 when the page alpha exists.
int Novel_Init();
void Novel_Shutdown();
// The block back to novel mode off, the page empty (new game).
void Novel_ResetState();

// A new page: the text is drawn again and the page counters start at 0.
void Novel_NewPage();
// The message on display ends by a click, skip or auto mode: its lines join the page
// count once (a message that fades out leaves no lines behind). Nothing outside novel mode.
void Novel_CountPageOnSkip();
// "【name】" in a buffer of `size` bytes, the name cut on a character boundary so that the
// closing bracket always fits; the bytes written without the NUL.
int Novel_FormatNameLine(char* out, size_t size, const char* name);

// The per-frame drawing in novel mode, in place of the message window's: steps of 15 ms,
// force = draw with no message shown, dt = elapsed ms.
void Msg_DrawNovel(int steps, int force, u32 dt);
// Draws the whole current page again from the history and the message on display.
void Msg_DrawNovelPage();
