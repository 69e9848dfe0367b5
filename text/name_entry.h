// The player's name (slot 0, the only slot, of the name table) and its entry through the
// input method: a one-line field at the bottom of the screen with the composition shown in
// place. Text input is started only while a field is edited. Main thread only.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "types.h"

struct PlatMsg;

constexpr int NAME_SLOT_SIZE = 9;  // at most 8 bytes and the NUL
constexpr int NAME_SLOT_COUNT = 1;
extern char g_PlayerName[NAME_SLOT_SIZE];

// The game's default name, and the text the player's name replaces in messages.
const char* Name_DefaultName();
void Name_SetDefault();
// 1 while the player's name is the game's default name.
int Name_IsDefault();
// 1 when name (null: g_PlayerName) may be a name: not empty, and no single-byte '\', '{'
// or '}' (the markup of message text). Double-byte characters are never invalid.
int Name_IsValid(const char* name);
// The name slot's bytes, null for a slot that does not exist.
char* Name_Slot(int slot);

// Replaces every occurrence of the default name in text (a buffer of capacity bytes) by
// g_PlayerName, unless the player's name is the default. The search steps character by
// character, never inside a double-byte character, and inserted bytes are not searched
// again. The result is built in a buffer of at most 1023 bytes and copied back, cut on a
// character boundary to what the text's buffer holds.
void Name_Substitute(char* text, size_t capacity);

// ---- the input method and the field being edited --------------------------------------
constexpr int IME_TEXT_SIZE = 1024;
constexpr int IME_CLAUSE_MAX = 256;
constexpr u32 IME_FIELD_MAX = 256;

struct ImeCandidates {
  u32 shown, count, selection, pageStart, pageSize;
  std::vector<std::string> list;  // Shift-JIS
};

struct ImeObject {
  u32 attached;  // text input runs (the field is active)
  u32 composing;
  i32 compositionCursor;  // bytes
  i32 targetClause;       // first byte of the clause being converted, -1 none
  i32 clauseCount;
  u32 clauseOffsets[IME_CLAUSE_MAX];  // clauseCount + 1 offsets
  char composition[IME_TEXT_SIZE];
  char result[IME_TEXT_SIZE];  // committed text not yet inserted
  // The indicator: the platform reports neither open status nor conversion mode, so the
  // field shows the input method as open in hiragana mode while it is edited.
  u32 open;
  u32 mode;  // 0 none, 1 hiragana, 2 full-width katakana, 3 full-width alphanumeric,
             // 4 half-width katakana, 5 roman
  u32 capsLock;
  u32 kanaLock;
  u32 active;  // a field is edited: the script waits, the other input stands aside
  char field[IME_TEXT_SIZE];
  u32 destinationSize;
  i32 caret;  // bytes
  u32 limit;
  // Last: what points elsewhere (the reset test compares the bytes before them).
  char* destination;
  ImeCandidates candidates;
};

// Lives from start-up to shutdown (Ime_Create, Ime_Destroy); null outside.
extern ImeObject* g_Ime;
int Ime_InputActive();

void Ime_Create();
void Ime_Destroy();
// New game: an entry in progress ends without taking its text.
void Ime_ResetGame();
// Starts editing text (at most limit bytes, limit at most 256) into destination (9 bytes).
// 1, or 0 for a limit above 256 or a text longer than limit.
int Ime_BeginInput(ImeObject* ime, const char* text, char* destination, u32 limit);
// Ends the edit: a valid field shorter than the destination is copied into it and the
// scene shown again at once; text input stops in every case.
void Ime_CommitInput(ImeObject* ime);
// Every window message passes here first; nonzero when it was fully handled.
int Ime_HandleMessage(const PlatMsg& msg);
// The input method's own messages (composition, candidates); 1 when handled.
int Ime_OnImeMessage(ImeObject* ime, const PlatMsg& msg);
// Refreshes the indicator's state.
void Ime_GetStatus(ImeObject* ime);

void Ime_InsertChar(ImeObject* ime, u8 c);
void Ime_InsertString(ImeObject* ime, const char* s);
void Ime_DeleteAtCaret(ImeObject* ime);
void Ime_CaretLeft(ImeObject* ime);
void Ime_CaretRight(ImeObject* ime);

// The field's pictures (CHIP.ARC "ime_bar" frames 1..12 and "ime_cmd", each with its
// mask); 1 when all were loaded. Without them the field is drawn without its pictures.
int Name_LoadImages();
void Name_FreeImages();
// Draws the field onto the screen (slot 1) while it is edited; every frame.
void Ime_DrawField();
