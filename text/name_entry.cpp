/*
 * Keeps the player's name, puts it into message text and edits it in a one-line field. Window
 * messages enter through Ime_HandleMessage: editing keys change the field directly, while text
 * from the input method collects in result and is then inserted at the caret. Composition and
 * candidates are kept beside the field and never enter it themselves. Ime_BeginInput starts an
 * edit and Ime_CommitInput ends it, copying the field to the destination if it passes the checks.
 * Text is Shift-JIS, so caret moves, deletions and cuts go by whole characters, not bytes.
 */
#include "text/name_entry.h"

#include <cstring>
#include <string>

#include "gfx/scene.h"
#include "platform/plat.h"
#include "text/sjis.h"
#include "ui/ui_services.h"

char g_PlayerName[NAME_SLOT_SIZE];
ImeObject* g_Ime = nullptr;

namespace {

// The one input-method object; g_Ime points at it between Ime_Create and Ime_Destroy.
ImeObject s_Ime;

// Keys of the field (SDL scancodes).
constexpr u32 kKeyReturn = 40, kKeyEscape = 41, kKeyBackspace = 42, kKeyHome = 74, kKeyDelete = 76, kKeyEnd = 77,
              kKeyRight = 79, kKeyLeft = 80, kKeyPadEnter = 88;

i32 FieldLength(const ImeObject* ime) { return (i32)strnlen(ime->field, IME_TEXT_SIZE - 1); }

// Leaves no clause and no target (-1, since 0 is a valid byte offset). TakeComposition relies on
// the zeroed offsets and on the zeroed buffer, because it copies its text without a NUL.
void ClearComposition(ImeObject* ime) {
  ime->composing = 0;
  ime->compositionCursor = 0;
  ime->targetClause = -1;
  ime->clauseCount = 0;
  std::memset(ime->clauseOffsets, 0, sizeof ime->clauseOffsets);
  std::memset(ime->composition, 0, sizeof ime->composition);
}

void CloseCandidates(ImeObject* ime) {
  ime->candidates.list.clear();
  ime->candidates.list.shrink_to_fit();
  ime->candidates.shown = ime->candidates.count = ime->candidates.selection = 0;
  ime->candidates.pageStart = ime->candidates.pageSize = 0;
}

// Inserts all n bytes or none: a text that would pass 1023 bytes is refused whole. The tail moves
// together with its NUL, hence the + 1: with "abcd" and the caret at 2, one new byte shifts the
// three bytes "cd" and NUL. The caret must lie within the text and ends behind the insertion.
void InsertBytes(ImeObject* ime, const char* s, i32 n) {
  const i32 len = FieldLength(ime);
  if (n <= 0 || len + n > IME_TEXT_SIZE - 1) return;
  std::memmove(ime->field + ime->caret + n, ime->field + ime->caret, (size_t)(len - ime->caret + 1));
  std::memcpy(ime->field + ime->caret, s, (size_t)n);
  ime->caret += n;
}

// The composition as the platform reports it: up to three clauses, the selected part
// (the one being converted) as the target clause.
void TakeComposition(ImeObject* ime, const PlatMsg& msg) {
  std::string text;
  int cursor = msg.x, selection = msg.y;
  Plat_GetTextComposition(&text, &cursor, &selection);
  // wParam holds the byte length of the composition this message announced. If the platform's
  // current text has another length, the message's own text, cursor and selection are used
  // together, so that the offsets match the text.
  if (text.size() != msg.wParam) {
    text = msg.text;
    cursor = msg.x;
    selection = msg.y;
  }
  ClearComposition(ime);
  // The composition is bounded like every text of the field.
  const i32 len = Text_SjisFitBytes(text.c_str(), IME_TEXT_SIZE - 1);
  std::memcpy(ime->composition, text.data(), (size_t)len);
  if (len == 0) return;
  ime->composing = 1;
  cursor = cursor < 0 ? 0 : cursor > len ? len : cursor;
  // A selection reaching past the end of the text counts as none.
  const i32 end = selection > 0 && cursor + selection <= len ? cursor + selection : cursor;
  ime->compositionCursor = cursor;
  // Clause borders: before, inside and after the selection. With 8 bytes, cursor 2 and selection 4
  // the offsets become 0, 2, 6, 8, giving three clauses and target 2. Without a selection the two
  // middle cuts are 0 and the loop skips them, which leaves one clause 0 to 8 and no target.
  // Skipping cuts that do not advance also avoids empty clauses when the selection touches either
  // end.
  const i32 cuts[] = {0, end > cursor ? cursor : 0, end > cursor ? end : 0, len};
  ime->clauseOffsets[0] = 0;
  for (int k = 1; k < 4; ++k) {
    if (cuts[k] <= (i32)ime->clauseOffsets[ime->clauseCount]) continue;
    ime->clauseOffsets[++ime->clauseCount] = (u32)cuts[k];
  }
  ime->targetClause = end > cursor ? cursor : -1;
}

void TakeCandidates(ImeObject* ime, const PlatMsg& msg) {
  if (msg.wParam == 0) {
    CloseCandidates(ime);
    return;
  }
  ImeCandidates& c = ime->candidates;
  int selection = 0, pageSize = 0;
  Plat_GetTextCandidates(&c.list, &selection, &pageSize);
  c.shown = 1;
  c.count = (u32)c.list.size();
  c.selection = selection < 0 ? 0 : (u32)selection;
  // At least 1, because the next line divides by it. Selection 11 with pages of 9 gives a page
  // start of 11 - 2 = 9.
  c.pageSize = pageSize > 0 ? (u32)pageSize : 1;
  c.pageStart = c.selection - c.selection % c.pageSize;
}

}  // namespace

// ---- the name ------------------------------------------------------------------------

const char* Name_DefaultName() {
  // One full-width character, as the game ships it.
  static const std::string name = Plat_Utf8ToSjis("名");
  return name.c_str();
}

// Clearing the whole slot first guarantees the NUL, as strncpy writes at most 8 of the 9 bytes.
void Name_SetDefault() {
  std::memset(g_PlayerName, 0, sizeof g_PlayerName);
  std::strncpy(g_PlayerName, Name_DefaultName(), NAME_SLOT_SIZE - 1);
}

// Lengths are compared first, so a longer name that merely begins with the default name does not
// count as the default.
int Name_IsDefault() {
  const char* def = Name_DefaultName();
  const size_t defLen = std::strlen(def);
  const size_t nameLen = strnlen(g_PlayerName, NAME_SLOT_SIZE - 1);
  return nameLen == defLen && std::memcmp(g_PlayerName, def, defLen) == 0;
}

int Name_IsValid(const char* name) {
  const char* p = name ? name : g_PlayerName;
  if (!p[0]) return 0;
  while (*p) {
    // Pairs are skipped whole because a Shift-JIS second byte can have the value of '\', '{' or
    // '}'; tested alone, it would reject a good character.
    if (Text_IsSjisPair(p)) {
      p += 2;
      continue;
    }
    if (*p == '\\' || *p == '{' || *p == '}') return 0;
    ++p;
  }
  return 1;
}

char* Name_Slot(int slot) { return slot == 0 ? g_PlayerName : nullptr; }

void Name_Substitute(char* text, size_t capacity) {
  if (!text || capacity == 0) return;
  const char* def = Name_DefaultName();
  const size_t defLen = std::strlen(def);
  const size_t nameLen = strnlen(g_PlayerName, NAME_SLOT_SIZE - 1);
  // An empty default would match at every position without moving i forward.
  if (defLen == 0 || Name_IsDefault()) return;
  // The text as it is becomes, in a buffer of at most 1023 bytes, and comes back whole.
  char out[IME_TEXT_SIZE];
  // One byte is kept for the NUL. With capacity 10 the room is 9: if the text is four default
  // names of 2 bytes and the player's name is two double-byte characters, two names fill 8 bytes,
  // the third does not fit the last byte, and the text ends there.
  const size_t room = (capacity < sizeof out ? capacity : sizeof out) - 1;
  size_t at = 0;
  const size_t len = strnlen(text, capacity - 1);
  size_t i = 0;
  while (i < len) {
    const char* piece = text + i;
    size_t pieceLen;
    if (i + defLen <= len && std::memcmp(text + i, def, defLen) == 0) {
      piece = g_PlayerName;
      pieceLen = nameLen;
      i += defLen;
    } else {
      pieceLen = (size_t)Text_SjisCharBytes(text + i);
      i += pieceLen;
    }
    // Whole characters only: a name or a character that does not fit ends the text.
    const size_t fit = (size_t)Text_SjisFitBytes(std::string(piece, pieceLen).c_str(), (int)(room - at));
    std::memcpy(out + at, piece, fit);
    at += fit;
    if (fit < pieceLen) break;
  }
  std::memcpy(text, out, at);
  text[at] = 0;
}

// ---- the input method ----------------------------------------------------------------

int Ime_InputActive() { return g_Ime && g_Ime->active; }

// Starts from a blank object each time; targetClause is set by hand because its zero value would
// mean a clause at byte 0.
void Ime_Create() {
  s_Ime.candidates.list.clear();
  s_Ime = ImeObject{};
  s_Ime.targetClause = -1;
  g_Ime = &s_Ime;
  Ime_GetStatus(g_Ime);
}

// attached must be read before the object is wiped, or text input would keep running.
void Ime_Destroy() {
  if (!g_Ime) return;
  if (g_Ime->attached) Plat_StopTextInput();
  CloseCandidates(g_Ime);
  *g_Ime = ImeObject{};
  g_Ime = nullptr;
}

// Unlike Ime_Destroy, this leaves g_Ime pointing at the blank object, so the next edit can begin
// without Ime_Create.
void Ime_ResetGame() {
  if (!g_Ime) return;
  if (g_Ime->attached) Plat_StopTextInput();
  CloseCandidates(g_Ime);
  *g_Ime = ImeObject{};
  g_Ime->targetClause = -1;
  Ime_GetStatus(g_Ime);
}

// Derives the indicator from attached alone, so it has to be called after each change of that
// flag.
void Ime_GetStatus(ImeObject* ime) {
  if (!ime) return;
  ime->open = ime->attached;
  ime->mode = ime->attached ? 1 : 0;
}

int Ime_BeginInput(ImeObject* ime, const char* text, char* destination, u32 limit) {
  if (!ime || limit > IME_FIELD_MAX) return 0;
  std::memset(ime->field, 0, sizeof ime->field);
  ime->caret = 0;
  const size_t len = text ? strnlen(text, IME_TEXT_SIZE) : 0;
  // Refusing here leaves the field already emptied, but text input is not started and the
  // destination is not replaced.
  if (len > limit) return 0;
  std::memcpy(ime->field, text, len);
  ime->caret = (i32)len;
  ClearComposition(ime);
  CloseCandidates(ime);
  ime->result[0] = 0;
  Plat_StartTextInput();
  ime->attached = 1;
  Ime_GetStatus(ime);
  ime->active = 1;
  ime->destination = destination;
  ime->destinationSize = NAME_SLOT_SIZE;
  ime->limit = limit;
  return 1;
}

void Ime_CommitInput(ImeObject* ime) {
  if (!ime) return;
  // The field may hold up to limit bytes, more than a name slot takes. With a destination size of
  // 9, at most 8 bytes pass; a longer or invalid entry leaves the old name as it was, and the edit
  // ends all the same.
  if (ime->destination && (u32)FieldLength(ime) < ime->destinationSize && Name_IsValid(ime->field)) {
    std::memset(ime->destination, 0, ime->destinationSize);
    std::memcpy(ime->destination, ime->field, (size_t)FieldLength(ime));
    // The new name shows at once wherever the scene draws it.
    Scene_Compose(0);
    Ui_FlipPages();
  }
  ime->active = 0;
  ime->destination = nullptr;
  ClearComposition(ime);
  CloseCandidates(ime);
  Plat_StopTextInput();
  ime->attached = 0;
  Ime_GetStatus(ime);
}

int Ime_OnImeMessage(ImeObject* ime, const PlatMsg& msg) {
  if (!ime) return 0;
  switch (msg.kind) {
    case PMSG_TEXTEDIT:
      TakeComposition(ime, msg);
      return 1;
    case PMSG_TEXTINPUT: {
      const size_t have = strnlen(ime->result, IME_TEXT_SIZE);
      const size_t add = strnlen(msg.text, sizeof msg.text);
      // The copy includes the NUL. Text that would not fit behind what is already waiting is
      // dropped whole.
      if (have + add < IME_TEXT_SIZE) std::memcpy(ime->result + have, msg.text, add + 1);
      ClearComposition(ime);
      return 1;
    }
    case PMSG_TEXTCANDIDATES:
      TakeCandidates(ime, msg);
      return 1;
    default:
      return 0;
  }
}

// Keys return 0 even when they edited the field, so the caller sees them as not handled. The caps
// lock state is refreshed by every key message, also when no field is being edited.
int Ime_HandleMessage(const PlatMsg& msg) {
  ImeObject* ime = g_Ime;
  if (!ime) return 0;
  if (msg.kind == PMSG_KEY) {
    ime->capsLock = (msg.y & PLAT_MOD_CAPS) ? 1 : 0;
    if (!ime->active || !msg.lParam) return 0;
    switch (msg.wParam) {
      case kKeyBackspace:
        // At the start of the field the caret cannot move left, and the deletion would then take
        // the first character.
        if (ime->caret != 0) {
          Ime_CaretLeft(ime);
          Ime_DeleteAtCaret(ime);
        }
        break;
      case kKeyReturn:
      case kKeyPadEnter:
      case kKeyEscape:
        // Keys the input method is converting with belong to it.
        if (!ime->composing) Ime_CommitInput(ime);
        break;
      case kKeyHome:
        ime->caret = 0;
        break;
      case kKeyEnd:
        ime->caret = FieldLength(ime);
        break;
      case kKeyLeft:
        Ime_CaretLeft(ime);
        break;
      case kKeyRight:
        Ime_CaretRight(ime);
        break;
      case kKeyDelete:
        Ime_DeleteAtCaret(ime);
        break;
      default:
        break;
    }
    return 0;
  }
  // A typed character without the input method comes as one single-byte text.
  if (msg.kind == PMSG_TEXTINPUT && ime->active && msg.text[0] && !msg.text[1] && !ime->composing) {
    Ime_InsertChar(ime, (u8)msg.text[0]);
    return 0;
  }
  const int handled = Ime_OnImeMessage(ime, msg);
  if (ime->active && handled) {
    if (strnlen(ime->result, IME_TEXT_SIZE) < IME_TEXT_SIZE - 1) {
      char taken[IME_TEXT_SIZE];
      std::memcpy(taken, ime->result, sizeof taken);
      // Emptied before the insertion, so the same text is not inserted again by the next handled
      // message.
      ime->result[0] = 0;
      Ime_InsertString(ime, taken);
    }
  }
  return handled;
}

void Ime_InsertChar(ImeObject* ime, u8 c) {
  if (!ime) return;
  // Accepts ASCII from the space on and the range of single-byte katakana. Control codes and the
  // lead bytes of double-byte characters are refused, since half a character would break the
  // stepping through the field.
  const bool printable = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xDF);
  if (!printable || (u32)FieldLength(ime) >= ime->limit) return;
  const char s[1] = {(char)c};
  InsertBytes(ime, s, 1);
}

// Takes as many whole characters as the limit still allows and drops the rest: with 3 bytes of
// room, two double-byte characters shrink to one.
void Ime_InsertString(ImeObject* ime, const char* s) {
  if (!ime || !s) return;
  const i32 room = (i32)ime->limit - FieldLength(ime);
  if (room <= 0) return;
  InsertBytes(ime, s, Text_SjisFitBytes(s, room));
}

// The caret stays in place and the tail closes up with its NUL; at the end of the field nothing
// happens.
void Ime_DeleteAtCaret(ImeObject* ime) {
  if (!ime) return;
  const i32 len = FieldLength(ime);
  if (ime->caret >= len) return;
  const i32 n = Text_SjisCharBytes(ime->field + ime->caret);
  std::memmove(ime->field + ime->caret, ime->field + ime->caret + n, (size_t)(len - ime->caret - n + 1));
}

// Shift-JIS cannot be read backwards reliably, as a second byte may look like a character of its
// own. The walk therefore starts at byte 0 and remembers the last character start before the
// caret: with three double-byte characters and the caret at 4, it passes 0 and 2 and stops with 2.
void Ime_CaretLeft(ImeObject* ime) {
  if (!ime || ime->caret <= 0) return;
  i32 at = 0, last = 0;
  while (at < ime->caret) {
    last = at;
    at += Text_SjisCharBytes(ime->field + at);
  }
  ime->caret = last;
}

void Ime_CaretRight(ImeObject* ime) {
  if (!ime || ime->caret >= FieldLength(ime)) return;
  ime->caret += Text_SjisCharBytes(ime->field + ime->caret);
}
