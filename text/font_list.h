// The list of faces the config screen offers: Japanese outline faces of fixed pitch, in
// a doubly linked list rebuilt each time the screen asks for it and freed at shutdown.
#pragma once
#include "types.h"

constexpr int FONT_FACE_NAME_SIZE = 1024;

struct FontFaceNode {
  FontFaceNode* prev;
  FontFaceNode* next;
  char name[FONT_FACE_NAME_SIZE];  // Shift-JIS, NUL-terminated
};

// ---- lives for the process: rebuilt by the config screen, freed at shutdown ----------
struct FontFaceList {
  FontFaceNode* head;
  FontFaceNode* selected;  // the node of the current text face (FontName), else head
  FontFaceNode* tail;
};
extern FontFaceList g_FontFaceList;

// One face as the system describes it.
struct FontFaceDesc {
  const char* name;   // Shift-JIS
  const char* style;  // Shift-JIS
  int fixedPitch;
  int trueType;  // scalable outlines
};

// Frees the list and fills it with the faces the system offers; then picks selected.
void Font_EnumerateFaces();
// Appends desc's name when the face is of fixed pitch, has outlines, is no vertical face
// (name starting with '@') and its style is no extra bold. Returns 1 (go on).
int Font_EnumProc(const FontFaceDesc* desc);
// Appends a node (the name cut on a character boundary); 0 without memory.
int Font_ListAdd(const char* name);
void Font_ListFree();
