// The keyword glossary's two windows, the list ("key_w": category tabs, rows of titles,
// scroll buttons) and the page ("key_d": the entry's title, one page of its text with links
// to other entries, the page counter). Their entries come from tips.dat (g_Tips); an entry
// can be read once its unlock flag is set (1 unlocked, 2 read). Both follow the screen
// pattern of ui/ui_services.h: frames in slots 923.., the list's text layer in slot 965,
// the page's in slot 936, drawn over the scene that slot 2040 held while opening.
//
// Button ids. List: 1 back to the game, 2 title, 3 quit, 4 scroll up, 5 scroll down,
// 6..15 category 0..9, 16..26 row 0..10. Page: 1 back to the game, 2 title, 3 quit, 4 back
// to the list, 5 previous page, 6 next page.
//
// Main thread only.
#pragma once

#include "text/message_state.h"
#include "types.h"

struct UiKeyFrame;

constexpr int KW_LIST_FRAMES = 42;  // frames of "key_w.kel" the list draws
constexpr int KW_PAGE_FRAMES = 13;  // frames of "key_d.kel" the page draws
constexpr int KW_LIST_ROWS = 11;
constexpr int SLOT_KW_LIST_TEXT = 965;
constexpr int SLOT_KW_PAGE_TEXT = 936;

// ---- game state: closed and zero at every game reset (Kw_ResetState) --------------------
struct KwListWindow {
  u32 open;
  u32 category;  // 0..9
  u32 firstRow;  // index in the category's list of the entry in the top row
  u32 cursor;    // button id with the focus, 0 none
  u32 gridColumn, gridRow;
};
struct KwPageWindow {
  u32 open;
  u32 returnTarget;  // 1 opened from the list
  u32 page;          // from 0
  u32 pageCount;
  u32 cursor;
  u32 entryId;
  u32 category;
  u32 index;  // of the entry in its category's list
  // The page text after markup, and per byte its colour and keyword (KEYWORD_NONE none).
  u8 colour[MSG_TEXT_SIZE];
  u16 keywordId[MSG_TEXT_SIZE];
  char pageText[MSG_TEXT_SIZE];
  u32 gridColumn, gridRow;
};
extern KwListWindow g_KwList;
extern KwPageWindow g_KwPage;

// Opens the list at a category and first row; 1 opened. A missing or unusable picture,
// mask or button map leaves it closed, the clock running and the scene shown; 0.
int Kw_OpenList(u32 category, u32 firstRow);
// Releases the list's frames, its text layer, button map and alpha buffer; open = 0.
void Kw_CloseList();
// Another category or first row; the list is rebuilt at the next draw.
void Kw_SetListPage(u32 category, u32 firstRow);
// Draws the list into the transition's target page.
void Kw_DrawList();
// Whether a list button can be used now (4 and 5 by the scroll position, 6..15 other
// categories, 16..26 rows that hold an entry).
int Kw_ListButtonEnabled(u32 id);
// The enabled button under a game point, 0 none.
int Kw_ListHitTest(i32 x, i32 y);

// Opens the page of an entry at its first page; sets its flag to read. An id above 256 or
// one that tips.dat does not hold opens nothing; 0 as for the list.
int Kw_OpenPage(u32 entryId, u32 returnTarget);
// Clears the links, releases the page's frames, text layer, button map and alpha; open = 0.
void Kw_ClosePage();
// Shows another entry or page in the open page window (an unknown entry changes nothing).
void Kw_SetPage(u32 entryId, u32 page);
// Draws the page into the transition's target page.
void Kw_DrawPage();
// The button under a game point; 5 on the first and 6 on the last page count as none.
int Kw_PageHitTest(i32 x, i32 y);

// After the display was made again while a window is open: the scene redrawn behind it,
// its frames blended again through "key_w.msk" or "key_d.msk" and its text and drawing
// asked for.
void Kw_RestoreAfterDeviceLoss();

// Focus over the windows' grids; each returns the focused id and moves gridColumn/gridRow.
int Kw_ListNavFirst();
int Kw_ListNavUp();
int Kw_ListNavLeft();
int Kw_ListNavDown();
int Kw_ListNavRight();
int Kw_PageNavFirst();
int Kw_PageNavUp();
int Kw_PageNavLeft();
int Kw_PageNavDown();
int Kw_PageNavRight();

// Both windows closed with everything they hold released, and their state zeroed.
void Kw_ResetState();

// The keys and pad while a window is open.
void Kw_OnPageKeys(const UiKeyFrame& f);
void Kw_OnListKeys(const UiKeyFrame& f);
// The action of a button of the page (1 close, 2 title, 3 quit, 4 back to the list, 5 and
// 6 the page before and after) or of the list (1 close, 2 title, 3 quit, 4 and 5 scroll,
// 6..15 a category, 16..26 an entry), for the keys' decide and the mouse's click; the
// questions are asked with nothing highlighted and the pointer glides onto the dialog.
void Kw_PageAct(u32 focus);
void Kw_ListAct(u32 focus);
