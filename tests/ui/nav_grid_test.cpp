/*
 * Checks how Ui_NavMove and Ui_NavFirst pick the next button id in a grid of cells, where 0 marks
 * an empty cell. Two small grids feed a table of moves, each giving a start cell, the current id,
 * a direction and perhaps one refused id. Both the returned id and the updated cell are compared,
 * because one id may cover several cells.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ui/nav_grid.h"

namespace {

// Cells are indexed row first, while NavCell is written column first: id 6 in cells[0][3] is
// NavCell {3, 0}.
NavGrid ShortcutGrid() {
  NavGrid g{};
  g.cells[0][3] = 6;
  g.cells[0][4] = 7;
  for (int c = 0; c < 5; ++c) g.cells[1][c] = (u8)(c + 1);
  return g;
}

// The save screen's top rows: buttons 36 and 37 span two cells each.
NavGrid SaveGrid() {
  NavGrid g{};
  const u8 row0[] = {0, 36, 36, 37, 37};
  const u8 row1[] = {30, 31, 32, 34, 35};
  std::memcpy(g.cells[0], row0, sizeof row0);
  std::memcpy(g.cells[1], row1, sizeof row1);
  return g;
}

// Nonzero means the id may be taken, so only the id that context points to is turned down.
int RefuseId(int id, void* context) { return id != *(int*)context; }

TEST(NavGrid, MovesByTheSharedRule) {
  struct Case {
    const char* name;
    NavGrid grid;
    NavCell from;
    int current;
    NavDirection dir;
    const NavOrder* order;
    int refused;  // an id the screen disables, 0 none
    // When no move is possible this equals current, and the cell stays where it was.
    int id;
    NavCell to;
  };
  const NavGrid shortcut = ShortcutGrid(), save = SaveGrid();
  const Case cases[] = {
      {"no focus: the first cell in row order", shortcut, {9, 9}, 0, NAV_DOWN, &NAV_ORDER_STANDARD, 0, 6, {3, 0}},
      {"first cell skips a refused id", shortcut, {0, 0}, 0, NAV_UP, &NAV_ORDER_STANDARD, 6, 7, {4, 0}},
      {"up scans the row above from the right", shortcut, {0, 1}, 1, NAV_UP, &NAV_ORDER_STANDARD, 0, 7, {4, 0}},
      {"left with nothing left and no row above", shortcut, {3, 0}, 6, NAV_LEFT, &NAV_ORDER_STANDARD, 0, 6, {3, 0}},
      {"right falls to the row below from the right", shortcut, {4, 0}, 7, NAV_RIGHT, &NAV_ORDER_STANDARD, 0, 5,
       {4, 1}},
      {"a refused id is passed over", shortcut, {4, 0}, 7, NAV_RIGHT, &NAV_ORDER_STANDARD, 5, 4, {3, 1}},
      {"down from the last used row: no wrap", shortcut, {2, 1}, 3, NAV_DOWN, &NAV_ORDER_STANDARD, 0, 3, {2, 1}},
      {"up at row 0: no wrap", shortcut, {3, 0}, 6, NAV_UP, &NAV_ORDER_STANDARD, 0, 6, {3, 0}},
      {"a two-cell button is left in one step", save, {1, 0}, 36, NAV_RIGHT, &NAV_ORDER_STANDARD, 0, 37, {3, 0}},
      {"its other cell does not count as a move", save, {2, 0}, 36, NAV_LEFT, &NAV_ORDER_STANDARD, 0, 36, {2, 0}},
      {"down keeps the column", save, {3, 0}, 37, NAV_DOWN, &NAV_ORDER_STANDARD, 0, 34, {3, 1}},
      {"down past a refused cell scans the rows below", save, {3, 0}, 37, NAV_DOWN, &NAV_ORDER_CLICKMAP, 34, 35,
       {4, 1}},
      {"a cell outside the grid is brought inside", save, {40, 99}, 35, NAV_UP, &NAV_ORDER_STANDARD, 0, 34, {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ui_NavMove updates the cell in place, so it works on a copy of the constant case. In the
    // last row {40, 99} ends at {3, 1}: 35 in column 4 is the current id and is passed over,
    // leaving 34.
    NavCell cell = c.from;
    int refused = c.refused;
    int id = Ui_NavMove(c.grid, &cell, c.current, c.dir, *c.order, c.refused ? RefuseId : nullptr, &refused);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(cell.column, c.to.column);
    EXPECT_EQ(cell.row, c.to.row);
  }
}

TEST(NavGrid, AGridWithOnlyTheCurrentIdNeverMoves) {
  NavGrid g{};
  // Id 9 also fills the cells to the right and below, so a move that merely looked for a used cell
  // would shift the cell to one of them.
  g.cells[5][5] = g.cells[5][6] = g.cells[6][5] = 9;
  for (NavDirection d : {NAV_UP, NAV_LEFT, NAV_DOWN, NAV_RIGHT}) {
    NavCell cell{5, 5};
    EXPECT_EQ(Ui_NavMove(g, &cell, 9, d, NAV_ORDER_STANDARD, nullptr, nullptr), 9);
    EXPECT_EQ(cell.row, 5u);
    EXPECT_EQ(cell.column, 5u);
  }
  NavGrid empty{};
  // Starts away from the origin to show that a search finding nothing returns 0 and still resets
  // the cell to {0, 0}.
  NavCell cell{7, 7};
  EXPECT_EQ(Ui_NavFirst(empty, &cell, nullptr, nullptr), 0);
  EXPECT_EQ(cell.column, 0u);
  EXPECT_EQ(cell.row, 0u);
}

}  // namespace
