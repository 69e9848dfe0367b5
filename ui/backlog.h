// The backlog screen: the message history read again, twenty display lines at a time, with
// a scroll bar, six scroll buttons and a close button, keyword links to the glossary and a
// click on a message to hear its voice again. It follows the screen pattern of
// ui/ui_services.h: the frames of "blog.kel" in slots 923.. (frame f in 922 + f), the name
// plates, voice markers and scroll thumb of "NmBase.kel" in SLOT_BACKLOG_PARTS, the text in
// SLOT_BACKLOG_TEXT. It is open while g_MessageHistory.backlogOpen is set.
//
// Button ids: 1 line up, 2 line down, 3 top, 4 page up, 5 page down, 6 end, 7 close, 8 + r
// display row r of the page.
//
// Lifetime: the display lines and pictures exist while the screen is open; the state below
// is part of one game (Backlog_ResetState). Main thread only.
#pragma once
#include <string>
#include <vector>

#include "types.h"

struct UiKeyFrame;
struct ReplayEntryView;

constexpr int SLOT_BACKLOG_PARTS = 941;  // "NmBase.kel"
constexpr int SLOT_BACKLOG_TEXT = 942;   // the 1024 x 720 text surface
constexpr int BACKLOG_ROWS = 20;         // display lines on a page
constexpr int BACKLOG_FRAME_MAX = 18;    // frames of "blog.kel": 923..940, below SLOT_BACKLOG_PARTS
constexpr int BACKLOG_LINE_BYTES = 70;   // a display line holds this and its NUL

extern i32 g_BacklogCursor;     // hover id: 1..7 buttons, 8 + r display row r of the page
extern i32 g_BacklogScroll;     // first display line shown, 0..lineCount - 20
extern i32 g_BacklogLineCount;  // display lines built (at least 20 while open)
// Per display line: its history entry (-1 none) and its line number in that entry;
// g_BacklogLineCount entries each (null while the backlog is closed).
extern const i32* g_BacklogLineEntry;
extern const i32* g_BacklogLineInEntry;
extern u32 g_BacklogThumbDrag;      // the scroll thumb is being dragged
extern i32 g_BacklogOpenFlag;       // the argument of the open: 0 the player, 1 the script
extern u32 g_BacklogVoiceReplayed;  // a voice was replayed here (faded out on close)

// Opens the screen: flag 0 shows the history from its newest lines, flag 1 (the script's
// command) the line table built from the history from its oldest. 1 opened. A missing or
// unusable picture or mask, a failed allocation or nothing to show leaves it closed:
// everything it took is released, the game clock runs on and the picture returns to the
// scene; 0.
int Backlog_Open(int flag);
// Opens it (flag 0) when the history holds an entry and it is not open.
void Backlog_OpenIfAny();
// Frees everything, fades a replayed voice out, rebuilds the message text and returns to
// the scene.
void Backlog_Close();
// After the display was made again while it is open: the scene redrawn behind it, the
// frames blended again through "blog.msk" and the text and screen drawn anew on request.
void Backlog_RestoreAfterDeviceLoss();
// The slots 923..1023, the masks, the text buffer and the display lines released.
void Backlog_FreeResources();
// Draws the screen into the transition's target page; the text again when g_UiRecompose.
void Backlog_Draw();
// Runs the action of g_BacklogCursor with the pointer at (x, y); scrolls play the decide
// sound unless silent.
void Backlog_HandleInput(int x, int y, int byMouse, int silent);
// 1 when there are more than 20 lines and the view is not at their end.
int Backlog_HasScrollBar();
// The id-mask value under a point; 0 outside the mask or while the thumb is dragged.
int Backlog_HitTest(i32 x, i32 y);
// The first line a scroll-bar point asks for, -1 none (a point on the thumb starts the drag).
int Backlog_ScrollBarHitTest(i32 x, i32 y);
// 1 when x lies in the thumb's column.
int Backlog_InThumbColumn(i32 x);
// The window lost the focus: a thumb drag ends.
void Backlog_EndThumbDrag();
// With the backlog open: the voices of the entry of the hovered display line and that
// line's number in the entry; 0 when the line belongs to no message or does not exist.
int Backlog_GetHoveredEntry(ReplayEntryView* out, int* lineInEntry);
// 1 while the backlog is open and was opened by the script's command.
int Ui_BacklogOpenedByScript();
// Back to closed, nothing held (game reset).
void Backlog_ResetState();

// ---- the display lines ------------------------------------------------------------------
// Line j of a laid-out history text, split as Backlog_CountLines splits it (at the
// two-character "\n", at most 70 bytes, a double-byte character cut at byte 70 moved to the
// next line): its bytes into out (NUL-terminated, 71 bytes) and its byte range. 0, with
// nothing written, when the text has fewer lines.
int Backlog_WrapText(int j, char* out, const char* text, int* start, int* end);
// Fills the display lines from the history (flag 0) or from the line table (flag 1) and
// sets the first line shown; 0 when there is nothing to show or no memory.
int Backlog_BuildLines(int flag);
// One record of the line table of the script's backlog: kind 0 an empty line, 1 a speaker
// name (or a choice list's header), 2 a text line, 3 the choice that was taken.
struct BacklogTableLine {
  int kind;
  std::string text;
  i32 entry;        // history entry, -1 none
  i32 lineInEntry;  // line number in the entry's text
};
// The line table of the history's entries, oldest first.
std::vector<BacklogTableLine> Backlog_BuildLineTable();
// The text and colour index of display line i as built; "" and -1 outside.
const char* Backlog_LineText(int i);
int Backlog_LineColour(int i);
int Backlog_LineFont(int i);
// Frees the display lines.
void Backlog_FreeLines();

// ---- keys -------------------------------------------------------------------------------
void Backlog_OnKeys(const UiKeyFrame& f);

// The next row of the backlog view (the cursor 8 + row) whose entry has a voice and
// differs from the current row's entry or voice part; the cursor unchanged when none.
// Nothing with no display lines. Exposed for tests.
int Ui_BacklogNextVoiceCursor(int cursor);
