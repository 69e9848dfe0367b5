// The message history record: the last 256 messages and choice lists as laid out, with
// their voices. Written raw into game saves, so its layout is a file format.
// Lifetime: one game (zeroed at start-up, new game, title reset and by the clear command).
#pragma once
#include <cstddef>

#include "text/message_state.h"
#include "types.h"

constexpr int HISTORY_ENTRY_COUNT = 256;
constexpr int HISTORY_APPEND_MAX = 2;
constexpr int HISTORY_TEXT_SIZE = 368;
constexpr int HISTORY_CELLS = 219;  // per-byte colours and sizes kept per entry

struct HistoryVoiceRef {
  u32 present;
  i32 a;
  i32 b;
  char name[20];
  u32 kind;
};
static_assert(sizeof(HistoryVoiceRef) == 36);

struct HistoryAppend {
  i32 startLine;
  u32 voicePresent;
  i32 a;
  i32 b;
  char voiceName[20];
  HistoryVoiceRef secondVoice;
};
static_assert(sizeof(HistoryAppend) == 72);

struct MessageHistoryEntry {
  i32 lineCount;       // display lines, or the number of choices of a choice entry
  i32 novelPageLines;
  u32 hasName;
  u32 voicePresent;    // the pending voice: recorded before the message is committed
  i32 voiceA;
  i32 voiceB;
  char voiceName[20];
  u32 isChoice;
  u32 voiceKind;       // 0 or 1: the voice-type flag
  HistoryVoiceRef secondVoice;
  u32 hasVoice;
  u32 fontChoice;
  i32 choiceCount;
  i32 selectedChoice;
  u32 choiceEnabled[5];
  i32 sizePercent;
  i32 nameColour;
  i32 textColour;
  i32 appendCount;
  HistoryAppend appends[HISTORY_APPEND_MAX];
  u32 alignment[3];
  u8 colours[HISTORY_CELLS];
  char name[71];
  u16 keywordIds[MSG_TEXT_SIZE];
  u8 pad[2];
  u32 sizes[HISTORY_CELLS];
  RubyTable ruby;
  char text[HISTORY_TEXT_SIZE];
};
static_assert(sizeof(MessageHistoryEntry) == 4764);
static_assert(offsetof(MessageHistoryEntry, secondVoice) == 52);
static_assert(offsetof(MessageHistoryEntry, sizePercent) == 124);
static_assert(offsetof(MessageHistoryEntry, keywordIds) == 586);
static_assert(offsetof(MessageHistoryEntry, sizes) == 2636);
static_assert(offsetof(MessageHistoryEntry, ruby) == 3512);
static_assert(offsetof(MessageHistoryEntry, text) == 4396);

struct MessageHistory {
  u32 backlogOpen;
  i32 count;  // 0..256
  i32 head;   // 0..255: the entry the next record goes to
  MessageHistoryEntry entries[HISTORY_ENTRY_COUNT];
};
static_assert(sizeof(MessageHistory) == 1219596);

extern MessageHistory g_MessageHistory;

// Ring index of head + delta, wrapped into 0..255 (a head outside the ring counts as 0).
inline int Backlog_RingIndex(int delta) {
  int head = g_MessageHistory.head;
  if (head < 0 || head >= HISTORY_ENTRY_COUNT) head = 0;
  return ((head + delta) % HISTORY_ENTRY_COUNT + HISTORY_ENTRY_COUNT) % HISTORY_ENTRY_COUNT;
}

// Records into the history: kind 0 the pending voice of the next entry, 4 its second
// voice, 1 commits the laid-out message, 2 commits the choice list (a1 = the choice
// taken), 3 rewrites the newest message with appended text (a1 = the part has a voice).
void Backlog_Record(int kind, int a1, int a2, int a3, const char* name);

// One voice reference of a history entry, as the voice replay reads it.
struct ReplayVoice {
  u32 present;
  i32 a;  // the pan the voice command was given
  i32 b;  // its last numeric operand (the character)
  char name[20];
  u32 kind;
};
// The voices of one history entry: its own pair and those of its appended parts.
struct ReplayEntryView {
  ReplayVoice voice;
  ReplayVoice secondVoice;
  i32 appendCount;  // 0..2
  struct {
    i32 startLine;
    ReplayVoice voice;
    ReplayVoice secondVoice;
  } appends[2];
};
// The voices of the newest entry; 0 when there is none.
int Backlog_GetNewestEntry(ReplayEntryView* out);
// The voices of entry index 0..255; 0 outside the ring.
int Backlog_GetEntryView(int index, ReplayEntryView* out);
// Display lines of a laid-out text (lines of at most 70 bytes); widths, when not null,
// receives the byte lengths of the first three.
int Backlog_CountLines(const char* text, u32* widths);
int Backlog_LastHasVoice();
void Backlog_Clear();
