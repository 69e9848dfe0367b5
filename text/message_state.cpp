/*
 * Holds the message record and the loose globals beside it, and keeps the record usable when its
 * bytes come from a save. The reference globals alias fields of g_MessageState, so a write through
 * either name shows through the other. The sequence around a load is to wipe the record, read the
 * bytes in, then repair it.
 */
#include "text/message_state.h"

#include <cstring>

MessageState g_MessageState{};

u32& g_SceneNumber = g_MessageState.sceneNumber;
u32& g_SkipAfterChoice = g_MessageState.skipAfterChoice;
u32& g_SkipMode = g_MessageState.skipMode;
u32& g_ReadSkip = g_MessageState.readSkip;
u32& g_SkipCancelled = g_MessageState.skipCancelled;
u32& g_MsgShown = g_MessageState.shown;
u32& g_MsgHiddenByUser = g_MessageState.hiddenByUser;
u32& g_MsgWaitClick = g_MessageState.waitClick;
u32& g_MsgHasName = g_MessageState.hasName;
u32& g_MsgAlreadyRead = g_MessageState.alreadyRead;
u32& g_MsgFinishReveal = g_MessageState.finishReveal;
u32& g_MsgRevealDone = g_MessageState.revealDone;
u32& g_MsgNeedsRedraw = g_MessageState.needsRedraw;
u32& g_MsgInnerWait = g_MessageState.innerWait;
u32& g_MsgFadeOutRequest = g_MessageState.fadeOutRequest;
u32& g_MsgFadeOutRunning = g_MessageState.fadeOutRunning;
u32& g_MsgLineIndex = g_MessageState.lineIndex;
i32& g_MsgCharSize = g_MessageState.charSize;
u32& g_MsgWindowStyle = g_MessageState.windowStyle;
i32& g_MsgWindowMode = g_MessageState.windowMode;
u32& g_MsgShownBytes = g_MessageState.shownBytes;
u32& g_MsgVoiceWait = g_MessageState.voiceWait;
u32& g_MsgVoiceWaitActive = g_MessageState.voiceWait;
char (&g_MsgSpeakerName)[MSG_TEXT_SIZE] = g_MessageState.speakerName;
char (&g_MsgText)[MSG_TEXT_SIZE] = g_MessageState.text;

u32 g_LastMsgWindowMode;
u32 g_MsgLineCapLifted;

u32 g_NovelMode;
u32 g_NovelPageWait;
u32 g_NovelPageLines;
u32 g_NovelPageEntries;

// Assigns into the existing object, so the references above stay bound. The novel counters,
// g_LastMsgWindowMode and g_MsgLineCapLifted lie outside the record and keep their values.
void Text_ClearMessageState() { g_MessageState = MessageState{}; }

void Text_RepairMessageState(MessageState* s) {
  if (!s) return;
  // The terminators must come first, because a raw text can fill all 1024 bytes and strlen below
  // would then run past the array.
  s->text[MSG_TEXT_MAX] = 0;
  s->speakerName[MSG_TEXT_MAX] = 0;
  const u32 len = (u32)std::strlen(s->text);
  if (s->shownBytes > len) s->shownBytes = len;
  s->nameColour = Text_ClampColourIndex(s->nameColour);
  s->textColour = Text_ClampColourIndex(s->textColour);
  s->charSize = Text_ClampSize(s->charSize);
  for (u8& c : s->colours)
    if (c >= TEXT_COLOUR_COUNT) c = TEXT_COLOUR_DEFAULT;
  for (u16& k : s->keywords)
    if (k > KEYWORD_ID_MAX && k != KEYWORD_NONE) k = KEYWORD_NONE;
  for (u32& a : s->alignment)
    if (a > 2) a = 0;
  if (s->ruby.count > (u32)RUBY_MAX) s->ruby.count = RUBY_MAX;
  for (RubyEntry& r : s->ruby.entries) {
    r.reading[RUBY_READING_MAX] = 0;
    r.reading[RUBY_READING_SIZE - 1] = 0;
    if (r.readingChars > (u32)RUBY_READING_MAX) r.readingChars = RUBY_READING_MAX;
    if (r.position > len) r.position = len;
    // The position is already held to len, so this unsigned subtraction cannot wrap. With len 10
    // and position 8, a base of 5 bytes becomes 2.
    if (r.baseBytes > len - r.position) r.baseBytes = len - r.position;
  }
}
