// Captions: short texts typed out over the scene with a blinking block cursor, held, then
// faded out; the time of day and the chapter title. Four exist: the time caption
// (slot 2010) and the chapter caption (slot 2011), which a new background frees, and two
// spare ones that no command creates. Each keeps its own copy of its text.
// Game state (wiped by the game reset); main thread only.
#pragma once
#include "gfx/progress.h"
#include "types.h"

constexpr int CAPTION_TEXT_SIZE = 80;  // the longest chapter title (78 bytes) and its NUL
constexpr int CAPTION_CELL_WIDTH = 15;
constexpr int CAPTION_GLYPH_HEIGHT = 30;
constexpr int CAPTION_COLOUR = 15;

// Caption numbers, in the order the renderer draws them.
constexpr int CAPTION_TIME = 0;
constexpr int CAPTION_CHAPTER = 1;
constexpr int CAPTION_SPARE_FIRST = 2;
constexpr int CAPTION_COUNT = 4;

struct CaptionSprite {
  u32 active;
  u32 needsRender;
  i32 x, y;  // left of the first character, top of the text
  i32 cellWidth, glyphHeight, colour;
  u32 slot;
  u32 revealed;  // bytes shown so far
  char text[CAPTION_TEXT_SIZE];
  u32 fadesOut;  // fades out after the reveal
  u32 stays;     // never set: every caption fades
  ProgressCounter reveal;
  ProgressCounter cursor;
  ProgressCounter fade;
  // The text's coverage, the slot's size; std::free(alphaRaw).
  u8* alphaRaw;
  u8* alpha;
};

extern CaptionSprite g_TimeCaption;
extern CaptionSprite g_ChapterCaption;
extern CaptionSprite g_SpareCaptions[2];

// Caption n (CAPTION_TIME ...); null out of range.
CaptionSprite* Caption_Get(int caption);

// Shows text (cut to 79 bytes on a character boundary) at (x, y): typing starts after
// 1.5 s at 10 characters a second. An empty text shows nothing and never fades.
void Caption_Create(CaptionSprite* caption, int slot, i32 x, i32 y, const char* text);
// One frame of the caption onto the screen (slot 1); 1 when drawn, 0 when inactive.
int Caption_Draw(CaptionSprite* caption, u32 dt);
int Caption_Draw(int caption, u32 dt);
// Gone at once: inactive, buffer freed, every counter stopped.
void Caption_Free(CaptionSprite* caption);
void Caption_Free(int caption);
// The fade-out starts now (1 s).
void Caption_RestartReveal(CaptionSprite* caption);
// The text is rendered again on its next draw (after the display lost its surfaces).
void Caption_MarkNeedsRender(CaptionSprite* caption);
// Process start and exit.
void Caption_Construct(CaptionSprite* caption);
void Caption_Destruct(CaptionSprite* caption);

// New game: every caption freed.
void Caption_ResetAll();
