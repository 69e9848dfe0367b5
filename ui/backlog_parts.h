// Internal to the backlog's files (ui/backlog*.cpp): the display lines as built.
#pragma once
#include <vector>

#include "types.h"
#include "ui/backlog.h"

struct BacklogLine {
  char text[BACKLOG_LINE_BYTES + 1];
  u16 keywordIds[BACKLOG_LINE_BYTES + 1];  // per byte, KEYWORD_NONE for none
  i32 range[2];                            // [start, end) in the entry's text
};

// The display lines of the open screen, one element per line in each array; empty while
// closed. colour: 0 text and unselected choices, 2 name lines and the choice header, 12 the
// choice taken, 15 empty lines (the script's table: by kind). font: 0 the default font,
// else the special one.
struct BacklogLines {
  std::vector<i32> entry;
  std::vector<i32> lineInEntry;
  std::vector<i32> colour;
  std::vector<i32> font;
  std::vector<BacklogLine> text;
};
extern BacklogLines g_BacklogLines;
