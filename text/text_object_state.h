// What a game save holds of the script's scrolling text object (a file format; the object
// itself is text/text_object.h).
#pragma once
#include <cstddef>

#include "types.h"

constexpr int TEXT_OBJECT_TEXT_SIZE = 256;
struct TextObjectSaveRecord {
  i32 x, y;
  u32 active;
  i32 speed;
  u32 once;
  char text[TEXT_OBJECT_TEXT_SIZE];
  i32 cellWidth;
  i32 fontHeight;
  i32 colour;
  i32 fontChoice;
  i32 requestedWidth;
};
static_assert(sizeof(TextObjectSaveRecord) == 296);
static_assert(offsetof(TextObjectSaveRecord, text) == 20);
static_assert(offsetof(TextObjectSaveRecord, requestedWidth) == 292);
