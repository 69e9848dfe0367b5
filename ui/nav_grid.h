// Keyboard and pad navigation over a screen's grid of button ids. Every screen moves its
// focus with the same rule; screens differ only in the direction in which the rows after
// the current line are scanned, and in which ids they accept.
#pragma once
#include "types.h"

constexpr int NAV_ROWS = 25;
constexpr int NAV_COLUMNS = 16;

// 25 rows of 16 button ids, row by row; 0 is an empty cell.
struct NavGrid {
  u8 cells[NAV_ROWS][NAV_COLUMNS];
};
static_assert(sizeof(NavGrid) == 400);

// The current cell of a screen, beside its focus id.
struct NavCell {
  u32 column;  // 0..15
  u32 row;     // 0..24
};

enum NavDirection { NAV_UP = 0, NAV_LEFT = 1, NAV_DOWN = 2, NAV_RIGHT = 3 };

// For each direction, how the rows searched after the current line are scanned: 1 from
// column 0 up to 15, 0 from column 15 down to 0.
struct NavOrder {
  u8 rowsAscending[4];
};
// Shortcut bar and glossary: Up scans its rows from the right, Left and Down from the
// left, Right from the right.
extern const NavOrder NAV_ORDER_STANDARD;
// Click-map: Up and Left from the left, Down and Right from the right.
extern const NavOrder NAV_ORDER_CLICKMAP;

// The screen's own test of an id (its disabled buttons, the click-map's live regions).
typedef int (*NavEnableFn)(int id, void* context);

// The first usable cell in row order (rows 0..24, columns 0..15): stored in *cell, its id
// returned. With none the cell becomes (0, 0) and the result is 0. A null test accepts
// every id.
int Ui_NavFirst(const NavGrid& grid, NavCell* cell, NavEnableFn enabled, void* context);

// One step from the current cell. currentId 0 means no focus yet: NavFirst. A usable cell
// holds a non-zero id that the screen accepts and that differs from currentId, so a button
// spanning several cells is left in one step. Up looks at the current column above, then
// the rows above; Down the column below, then the rows below; Left the cells to the left,
// then the rows above; Right the cells to the right, then the rows below; nearer rows
// first. The first usable cell becomes the current cell and its id is returned; with none
// the cell stays and the id it holds is returned. Nothing wraps around. A cell outside the
// grid (from a damaged save) is first brought to its nearest edge.
int Ui_NavMove(const NavGrid& grid, NavCell* cell, int currentId, NavDirection direction, const NavOrder& order,
               NavEnableFn enabled, void* context);
