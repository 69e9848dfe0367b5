// The script's text object: a one-line ticker rendered once into its slot and scrolled
// through a clip window whose edges fade. One object lives from engine start-up to
// shutdown (g_TextObject); the script creates and closes the text it shows. Main thread only.
#pragma once
#include "gfx/gfx_types.h"
#include "text/text_object_state.h"
#include "types.h"

constexpr int TEXT_OBJECT_MIN_WIDTH = 65;  // the narrowest clip window
constexpr int TEXT_OBJECT_EDGE = 32;       // the fading band at either edge

// ---- process lifetime (the object), game state (its first fields) ---------------------
struct TextObject {
  u32 suspended;  // nonzero: not drawn
  i32 speed;      // pixels per frame step
  u32 slot;       // SLOT_TEXT_OBJECT
  i32 x, y;       // top left of the clip window on the screen
  i32 visibleWidth;
  u32 once;         // closes itself after one pass; 0 repeats
  u32 needsRender;  // the text must be rendered into the slot again
  u32 active;
  u32 entering;        // still coming in from the right edge
  u32 scrollPosition;  // pixels scrolled so far
  char text[TEXT_OBJECT_TEXT_SIZE];
  u32 surfaceWidth, surfaceHeight;  // text bytes x cell width + 4, font height + 4
  i32 requestedWidth;
  i32 cellWidth;
  i32 fontHeight;
  i32 colour;
  i32 fontChoice;  // 0 the standard face, else the special face
  // The coverage of the surface (surfaceWidth x surfaceHeight bytes); std::free(alphaRaw).
  u8* alphaRaw;
  u8* alpha;
};

extern TextObject* g_TextObject;

// Engine start-up and shutdown: the object itself (its slot stays empty until a text).
int TextObj_CreateObject();
void TextObj_DestroyObject();

// Shows a text (cut to 255 bytes on a character boundary). The caller sets x and y first.
// 1, or 0 when the slot or the alpha buffer cannot be had (the object is then inactive).
int TextObj_Create(const char* text, i32 cellWidth, i32 fontHeight, i32 colour, i32 fontChoice, i32 speed, u32 once,
                   i32 requestedWidth);
// Releases the slot and the buffer; the object becomes inactive.
void TextObj_Close();
// The same without clearing active (the object's own bytes stay as they were).
void TextObj_Release();
// The scroll moves by speed x steps (the frame renderer, once per frame).
void TextObj_AdvanceScroll(int steps);
// Draws onto the screen (slot 1); bits of the rectangles the clip window touches: 1 the
// message window, 2 the choice area, 4 the face. 0 when nothing was drawn.
int TextObj_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face);
// The text is rendered again on its next draw (after the display lost its surfaces).
void TextObj_MarkNeedsRender();

// The game save's record of the object, and back: loading closes the object and, when the
// record is active, shows its text again (a failed re-creation leaves it inactive).
void TextObj_Save(TextObjectSaveRecord* out);
void TextObj_Load(const TextObjectSaveRecord& in);

// New game: no text shown.
void TextObj_ResetGame();
