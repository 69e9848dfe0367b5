/*
 * Keeps messages and choice lists in a ring of 256 records and hands out their voices for replay.
 * The entry at head is pending: voice calls fill it first, then committing a message or choice
 * list completes it and moves head on. An append instead rewrites a message already committed and
 * can take over the pending voice. Message content is read from g_MessageState, so the layout has
 * to be finished before a commit or an append.
 */
#include "text/message_history.h"

#include <cstring>

#include "platform/plat.h"
#include "text/choice.h"

MessageHistory g_MessageHistory{};

namespace {

constexpr int kLineBytes = 70;
// Five slots of 73 bytes use 365 of the 368 bytes in the text field; raising either number has to
// respect that size.
constexpr int kChoiceTextStride = 73;
constexpr int kChoiceMax = 5;

bool IsBreak(const char* p) { return p[0] == '\\' && p[1] == 'n'; }

// Copies a name into its field, cut where a character ends, always terminated.
template <size_t N>
void CopyField(char (&dst)[N], const char* src) {
  // The whole field is zeroed, so no bytes of an older record remain behind the terminator when
  // the history is written raw.
  std::memset(dst, 0, N);
  if (!src) return;
  size_t n = 0;
  while (src[n] && n < N - 1) {
    size_t step = Plat_IsSjisLead((u8)src[n]) && src[n + 1] ? 2 : 1;
    // In a 20-byte field with 18 bytes taken, a double-byte character would make 20 where 19 is
    // the limit, so it is left out whole.
    if (n + step > N - 1) break;
    n += step;
  }
  std::memcpy(dst, src, n);
}

void CopyVoice(HistoryVoiceRef* v, int kind, int a, int b, const char* name) {
  v->present = 1;
  v->kind = kind != 0;
  v->a = a;
  v->b = b;
  CopyField(v->name, name);
}

// The text and its per-byte attributes as the message holds them now. The entry keeps the
// first 367 bytes of the text (cut where a character ends) and the attributes of its
// first 219 bytes: the record's field widths are a file format.
void CopyLaidOutText(MessageHistoryEntry& e) {
  MessageState& m = g_MessageState;
  CopyField(e.text, m.text);
  size_t len = std::strlen(e.text);
  size_t cells = len < (size_t)HISTORY_CELLS ? len : (size_t)HISTORY_CELLS;
  std::memset(e.colours, 0, sizeof e.colours);
  std::memset(e.sizes, 0, sizeof e.sizes);
  std::memcpy(e.colours, m.colours, cells);
  std::memcpy(e.sizes, m.sizes, cells * sizeof(u32));
  // Counts the shortened copy, not the full message text, and also overwrites the message's own
  // lineWidths.
  e.lineCount = Backlog_CountLines(e.text, m.lineWidths);
  e.ruby = m.ruby;
  std::memcpy(e.alignment, m.alignment, sizeof e.alignment);
  // Keywords are kept for all MSG_TEXT_SIZE cells, unlike colours and sizes, which stop at 219.
  std::memcpy(e.keywordIds, m.keywords, sizeof e.keywordIds);
}

// Head moves first, so the clearing below hits the new pending slot; fields not cleared keep the
// old record until a commit writes them. The count stops at 256 while head goes on wrapping.
void Advance() {
  g_MessageHistory.head = Backlog_RingIndex(1);
  if (g_MessageHistory.count < HISTORY_ENTRY_COUNT) g_MessageHistory.count += 1;
  if (g_MessageHistory.count < 0) g_MessageHistory.count = 0;
  // Once the ring has wrapped the new head still holds the oldest entry: its voices and
  // appends must not pass to what is recorded there next.
  MessageHistoryEntry& e = g_MessageHistory.entries[Backlog_RingIndex(0)];
  e.voicePresent = 0;
  e.voiceKind = 0;
  e.voiceA = e.voiceB = 0;
  std::memset(e.voiceName, 0, sizeof e.voiceName);
  std::memset(&e.secondVoice, 0, sizeof e.secondVoice);
  e.hasVoice = 0;
  e.appendCount = 0;
  std::memset(e.appends, 0, sizeof e.appends);
}

void CommitMessage() {
  MessageHistoryEntry& e = g_MessageHistory.entries[Backlog_RingIndex(0)];
  const MessageState& m = g_MessageState;
  // The message's own voice flag is the voice recorded for it before the commit.
  e.hasVoice = e.voicePresent;
  e.fontChoice = m.fontChoice;
  e.isChoice = 0;
  if (m.hasName) {
    e.hasName = 1;
    e.nameColour = m.nameColour;
    CopyField(e.name, m.speakerName);
  } else {
    // name and nameColour keep what the slot held before, so readers have to test hasName first.
    e.hasName = 0;
  }
  e.sizePercent = m.charSize;
  e.textColour = m.textColour;
  CopyLaidOutText(e);
  e.appendCount = 0;
  e.novelPageLines = (i32)g_NovelPageLines;
  Advance();
}

void CommitChoices(int taken) {
  MessageHistoryEntry& e = g_MessageHistory.entries[Backlog_RingIndex(0)];
  int count = Choice_HistoryCount();
  if (count < 0) count = 0;
  if (count > kChoiceMax) count = kChoiceMax;
  e.isChoice = 1;
  e.selectedChoice = taken;
  e.choiceCount = e.lineCount = count;
  std::memset(e.text, 0, sizeof e.text);
  std::memset(e.choiceEnabled, 0, sizeof e.choiceEnabled);
  for (int i = 0; i < count; ++i) {
    u32 enabled = 0;
    const char* text = Choice_HistoryEntry(i, &enabled);
    e.choiceEnabled[i] = enabled;
    char one[kChoiceTextStride];
    CopyField(one, text ? text : "");
    // Slot i starts at byte 73 * i, which puts the third choice at 146. Each text is cut to at
    // most 72 bytes and padded with zeros.
    std::memcpy(e.text + kChoiceTextStride * i, one, sizeof one);
  }
  Advance();
}

void Append(int withVoice) {
  if (g_MessageHistory.count <= 0) return;
  MessageHistoryEntry* e = &g_MessageHistory.entries[Backlog_RingIndex(-1)];
  // A choice list committed after the message is stepped over, so the text joins the entry before
  // it.
  if (e->isChoice) e = &g_MessageHistory.entries[Backlog_RingIndex(-2)];
  // A third append returns here with nothing changed, since a record holds two.
  if (e->appendCount < 0 || e->appendCount >= HISTORY_APPEND_MAX) return;
  // Must be read before CopyLaidOutText replaces lineCount. A message that had 2 lines gives the
  // added part startLine 2.
  i32 linesBefore = e->lineCount;
  CopyLaidOutText(*e);
  HistoryAppend& a = e->appends[e->appendCount];
  MessageHistoryEntry& pending = g_MessageHistory.entries[Backlog_RingIndex(0)];
  if (withVoice) {
    a.voicePresent = 1;
    a.a = pending.voiceA;
    a.b = pending.voiceB;
    std::memcpy(a.voiceName, pending.voiceName, sizeof a.voiceName);
    a.secondVoice = pending.secondVoice;
    // The voice now belongs to the append; with the flag left set, the next commit would copy it
    // into hasVoice.
    pending.voicePresent = 0;
  } else {
    a.voicePresent = 0;
  }
  a.startLine = linesBefore;
  e->appendCount += 1;
}

}  // namespace

void Backlog_Record(int kind, int a1, int a2, int a3, const char* name) {
  MessageHistoryEntry& head = g_MessageHistory.entries[Backlog_RingIndex(0)];
  switch (kind) {
    case 0:
      // A new first voice drops the second one, so kind 4 has to come after kind 0.
      std::memset(&head.secondVoice, 0, sizeof head.secondVoice);
      head.voicePresent = 1;
      head.voiceKind = a1 != 0;
      head.voiceA = a2;
      head.voiceB = a3;
      CopyField(head.voiceName, name);
      break;
    case 4: CopyVoice(&head.secondVoice, a1, a2, a3, name); break;
    case 1: CommitMessage(); break;
    case 2: CommitChoices(a1); break;
    case 3: Append(a1); break;
    default: break;
  }
}

int Backlog_CountLines(const char* text, u32* widths) {
  if (!text || !*text) return 0;
  int lines = 0;
  const char* p = text;
  while (*p) {
    const char* end = p;
    while (*end && !IsBreak(end)) {
      // A trail byte 0x5C followed by 'n' is a character, not a break.
      end += Plat_IsSjisLead((u8)*end) && end[1] ? 2 : 1;
    }
    // 150 single-byte characters without a break give lines of 70, 70 and 10. Exactly 70 followed
    // by \n stay one line, because the break is consumed with its line.
    size_t part = (size_t)(end - p);
    size_t take;
    if (part > (size_t)kLineBytes) {
      size_t walked = 0;
      while (walked < (size_t)kLineBytes)
        walked += Plat_IsSjisLead((u8)p[walked]) && walked + 1 < part ? 2 : 1;
      // A double-byte character straddling byte 70 moves whole to the next line.
      take = walked > (size_t)kLineBytes ? kLineBytes - 1 : kLineBytes;
      p += take;
    } else {
      take = part;
      p = end;
      // A break ends a line but opens none at the end of the text: A\n counts 1. A break at the
      // start counts as a line of width 0.
      if (IsBreak(p)) p += 2;
    }
    // Widths beyond the last line found are left as they were.
    if (lines < 3 && widths) widths[lines] = (u32)take;
    ++lines;
  }
  // A message shows three lines; what lies beyond counts only with the cap lifted.
  return !g_MsgLineCapLifted && lines > 3 ? 3 : lines;
}

int Backlog_LastHasVoice() {
  if (g_MessageHistory.count == 0) return 0;
  return g_MessageHistory.entries[Backlog_RingIndex(-1)].hasVoice != 0;
}

// Zeroing the whole structure also resets head and backlogOpen and discards a pending voice.
void Backlog_Clear() { std::memset(&g_MessageHistory, 0, sizeof g_MessageHistory); }

namespace {
void ToReplayVoice(ReplayVoice* out, u32 present, i32 a, i32 b, const char (&name)[20], u32 kind) {
  out->present = present;
  out->a = a;
  out->b = b;
  std::memcpy(out->name, name, sizeof out->name);
  // The record's bytes are copied as they are, so the last one is forced to zero to guarantee a
  // terminated name.
  out->name[sizeof out->name - 1] = 0;
  out->kind = kind;
}
}  // namespace

int Backlog_GetNewestEntry(ReplayEntryView* out) {
  std::memset(out, 0, sizeof *out);
  if (g_MessageHistory.count <= 0) return 0;
  return Backlog_GetEntryView(Backlog_RingIndex(-1), out);
}

// index is a ring slot, not an age. A slot still zeroed returns 1 as well, with present 0 in its
// voices.
int Backlog_GetEntryView(int index, ReplayEntryView* out) {
  std::memset(out, 0, sizeof *out);
  if (index < 0 || index >= HISTORY_ENTRY_COUNT) return 0;
  const MessageHistoryEntry& e = g_MessageHistory.entries[index];
  ToReplayVoice(&out->voice, e.voicePresent, e.voiceA, e.voiceB, e.voiceName, e.voiceKind);
  const HistoryVoiceRef& s2 = e.secondVoice;
  ToReplayVoice(&out->secondVoice, s2.present, s2.a, s2.b, s2.name, s2.kind);
  // Limited to 0..2 so that the loop stays inside both appends arrays whatever count the record
  // holds.
  out->appendCount = e.appendCount < 0 ? 0 : (e.appendCount > HISTORY_APPEND_MAX ? HISTORY_APPEND_MAX : e.appendCount);
  for (int i = 0; i < out->appendCount; ++i) {
    const HistoryAppend& a = e.appends[i];
    out->appends[i].startLine = a.startLine;
    // HistoryAppend has no kind for its first voice, so the entry's own voiceKind is used.
    ToReplayVoice(&out->appends[i].voice, a.voicePresent, a.a, a.b, a.voiceName, e.voiceKind);
    ToReplayVoice(&out->appends[i].secondVoice, a.secondVoice.present, a.secondVoice.a, a.secondVoice.b,
                  a.secondVoice.name, a.secondVoice.kind);
  }
  return 1;
}
