/*
 * Moves a focus over a grid of ids in four directions, 0 being an empty cell. Ui_NavMove tries the
 * straight line from the current cell first, then whole rows beyond it, nearest first, and takes
 * the first usable id. The caller keeps the cell between calls; a move that finds nothing leaves
 * it in place and returns the id there. Nothing wraps round at the edges.
 */
#include "ui/nav_grid.h"

// Indexed by direction: 1 scans a row from column 0 up, 0 from the last column down.
const NavOrder NAV_ORDER_STANDARD = {{0, 1, 1, 0}};
const NavOrder NAV_ORDER_CLICKMAP = {{1, 1, 0, 0}};

namespace {

struct Search {
  const NavGrid& grid;
  int currentId;
  NavEnableFn enabled;
  void* context;

  // The current id is excluded because one item may fill several cells. Without a filter every
  // other id is usable.
  bool Usable(int row, int column) const {
    int id = grid.cells[row][column];
    return id != 0 && id != currentId && (!enabled || enabled(id, context));
  }
  // The row scanned whole in the given direction; the column of the hit or -1.
  int ScanRow(int row, bool ascending) const {
    for (int i = 0; i < NAV_COLUMNS; ++i) {
      int c = ascending ? i : NAV_COLUMNS - 1 - i;
      if (Usable(row, c)) return c;
    }
    return -1;
  }
};

bool Take(NavCell* cell, int row, int column) {
  cell->row = (u32)row;
  cell->column = (u32)column;
  return true;
}

}  // namespace

int Ui_NavFirst(const NavGrid& grid, NavCell* cell, NavEnableFn enabled, void* context) {
  // A current id of 0 excludes nothing more, as empty cells are refused anyway.
  Search s{grid, 0, enabled, context};
  for (int r = 0; r < NAV_ROWS; ++r) {
    int c = s.ScanRow(r, true);
    if (c >= 0) {
      Take(cell, r, c);
      return grid.cells[r][c];
    }
  }
  *cell = {0, 0};
  return 0;
}

int Ui_NavMove(const NavGrid& grid, NavCell* cell, int currentId, NavDirection direction, const NavOrder& order,
               NavEnableFn enabled, void* context) {
  if (currentId == 0) return Ui_NavFirst(grid, cell, enabled, context);
  // A stored cell outside the grid is pulled back to its edge before it is used as an index.
  if (cell->row >= (u32)NAV_ROWS) cell->row = NAV_ROWS - 1;
  if (cell->column >= (u32)NAV_COLUMNS) cell->column = NAV_COLUMNS - 1;
  const int row = (int)cell->row, col = (int)cell->column;
  const bool ascending = order.rowsAscending[direction] != 0;
  Search s{grid, currentId, enabled, context};
  bool found = false;
  switch (direction) {
    case NAV_UP:
      for (int r = row - 1; r >= 0 && !found; --r)
        if (s.Usable(r, col)) found = Take(cell, r, col);
      for (int r = row - 1; r >= 0 && !found; --r)
        if (int c = s.ScanRow(r, ascending); c >= 0) found = Take(cell, r, c);
      break;
    case NAV_DOWN:
      for (int r = row + 1; r < NAV_ROWS && !found; ++r)
        if (s.Usable(r, col)) found = Take(cell, r, col);
      for (int r = row + 1; r < NAV_ROWS && !found; ++r)
        if (int c = s.ScanRow(r, ascending); c >= 0) found = Take(cell, r, c);
      break;
    case NAV_LEFT:
      for (int c = col - 1; c >= 0 && !found; --c)
        if (s.Usable(row, c)) found = Take(cell, row, c);
      // With nothing left in the row, left goes on in the rows above, and right likewise in those
      // below.
      for (int r = row - 1; r >= 0 && !found; --r)
        if (int c = s.ScanRow(r, ascending); c >= 0) found = Take(cell, r, c);
      break;
    case NAV_RIGHT:
      for (int c = col + 1; c < NAV_COLUMNS && !found; ++c)
        if (s.Usable(row, c)) found = Take(cell, row, c);
      for (int r = row + 1; r < NAV_ROWS && !found; ++r)
        if (int c = s.ScanRow(r, ascending); c >= 0) found = Take(cell, r, c);
      break;
  }
  return grid.cells[cell->row][cell->column];
}
