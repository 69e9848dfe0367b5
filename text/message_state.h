// The message on display: one record with its wait flags, skip modes, layout fields and
// per-byte arrays. It is written raw into game saves (block 6), so its layout is a file
// format: fixed-width fields only, offsets checked below.
//
// Lifetime: one game. Zero at start-up; Text_ClearMessageState wipes it for a new game
// and before a save is read back into it.
#pragma once
#include <cstddef>

#include "types.h"

constexpr int MSG_TEXT_SIZE = 1024;     // bytes of the text and of every per-byte array
constexpr int MSG_TEXT_MAX = MSG_TEXT_SIZE - 1;
constexpr int RUBY_MAX = 20;
constexpr int RUBY_READING_SIZE = 32;
constexpr int RUBY_READING_MAX = 30;    // bytes of a reading that the layout accepts
constexpr int TEXT_COLOUR_COUNT = 16;
constexpr int TEXT_COLOUR_DEFAULT = 15;
constexpr u16 KEYWORD_NONE = 0xFFFF;
constexpr int KEYWORD_ID_MAX = 256;     // keyword ids are 0..256 (the unlock flags)
constexpr i32 MSG_SIZE_MIN = 1;         // character sizes in percent; the packed metrics
constexpr i32 MSG_SIZE_MAX = 511;       // word holds nine bits of size

struct RubyEntry {
  u32 position;      // byte offset of the base in the laid-out text
  u32 readingChars;  // characters of the reading (a double-byte character counts one)
  u32 baseBytes;
  char reading[RUBY_READING_SIZE];
};
static_assert(sizeof(RubyEntry) == 44);

struct RubyTable {
  u32 count;  // 0..20
  RubyEntry entries[RUBY_MAX];
};
static_assert(sizeof(RubyTable) == 884);

struct MessageState {
  u32 sceneNumber;        // 0..999, row of the read flags
  u32 skipAfterChoice;    // skipping resumes after the current choice
  u32 skipMode;           // skip mode started by the player
  u32 readSkip;           // read-skip runs
  u32 skipCancelled;      // the player stopped skipping; the next message starts no read-skip
  u32 shown;              // a message is on display
  u32 hiddenByUser;       // the player hid the window
  u32 waitClick;          // the message waits for the click that ends it
  u32 hasName;
  u32 alreadyRead;
  u32 finishReveal;       // show the rest at once (consumed by the reveal)
  u32 revealDone;         // every character is shown
  u32 needsRedraw;        // window frame and text image must be drawn again
  u32 innerWait;          // %K: wait for a click after the reveal
  u32 noVisibleChar;      // 1 until the layout outputs a character
  u32 fadeOutRequest;     // %O or %E: fade the text out once revealed
  u32 fadeOutRunning;     // the glyph list accepted the fade-out
  u32 textFaded;          // the message ended by fading out
  u32 fadeOutMessage;     // %O or %E seen; adds no lines to a novel page
  u32 endsWithBreak;      // set by a break, cleared by every character
  u32 fontChoice;         // variable 979 was nonzero when the message started
  u32 lineBytesDrawn;     // bytes drawn on the current line
  u32 lineIndex;
  i32 charSize;           // percent, 100 at message start
  u32 windowStyle;
  i32 windowMode;         // 1 fixed-rate reveal, 3 special
  u32 shownBytes;
  i32 nameColour;
  i32 textColour;
  u32 voiceWait;          // voice-timed reveal active
  u32 voiceWaitDuration;  // ms
  u32 voiceWaitStart;     // Plat_TimeMs at its start
  u32 showAtOnce;         // %FF
  u32 alignment[3];       // lines 1..3: 0 left, 1 centre, 2 right
  u32 lineWidths[3];      // bytes of the first three lines
  RubyTable ruby;
  u8 colours[MSG_TEXT_SIZE];
  i32 motionStartPos;     // %W: byte offset at which prepared layer motions start, -1 none
  u32 keywordCodeCount;   // %TS codes with an operand
  u32 waits[MSG_TEXT_SIZE];
  u8 effects[MSG_TEXT_SIZE];   // 0 none, %AS n gives n + 1
  u32 sizes[MSG_TEXT_SIZE];    // percent after layout, packed metrics words after measuring
  u16 keywords[MSG_TEXT_SIZE]; // KEYWORD_NONE = none
  char speakerName[MSG_TEXT_SIZE];
  char text[MSG_TEXT_SIZE];
};
static_assert(sizeof(MessageState) == 15384);
static_assert(offsetof(MessageState, sceneNumber) == 0x0000);
static_assert(offsetof(MessageState, skipAfterChoice) == 0x0004);
static_assert(offsetof(MessageState, skipMode) == 0x0008);
static_assert(offsetof(MessageState, readSkip) == 0x000C);
static_assert(offsetof(MessageState, skipCancelled) == 0x0010);
static_assert(offsetof(MessageState, shown) == 0x0014);
static_assert(offsetof(MessageState, hiddenByUser) == 0x0018);
static_assert(offsetof(MessageState, waitClick) == 0x001C);
static_assert(offsetof(MessageState, hasName) == 0x0020);
static_assert(offsetof(MessageState, alreadyRead) == 0x0024);
static_assert(offsetof(MessageState, finishReveal) == 0x0028);
static_assert(offsetof(MessageState, revealDone) == 0x002C);
static_assert(offsetof(MessageState, needsRedraw) == 0x0030);
static_assert(offsetof(MessageState, innerWait) == 0x0034);
static_assert(offsetof(MessageState, noVisibleChar) == 0x0038);
static_assert(offsetof(MessageState, fadeOutRequest) == 0x003C);
static_assert(offsetof(MessageState, fadeOutRunning) == 0x0040);
static_assert(offsetof(MessageState, textFaded) == 0x0044);
static_assert(offsetof(MessageState, fadeOutMessage) == 0x0048);
static_assert(offsetof(MessageState, endsWithBreak) == 0x004C);
static_assert(offsetof(MessageState, fontChoice) == 0x0050);
static_assert(offsetof(MessageState, lineBytesDrawn) == 0x0054);
static_assert(offsetof(MessageState, lineIndex) == 0x0058);
static_assert(offsetof(MessageState, charSize) == 0x005C);
static_assert(offsetof(MessageState, windowStyle) == 0x0060);
static_assert(offsetof(MessageState, windowMode) == 0x0064);
static_assert(offsetof(MessageState, shownBytes) == 0x0068);
static_assert(offsetof(MessageState, nameColour) == 0x006C);
static_assert(offsetof(MessageState, textColour) == 0x0070);
static_assert(offsetof(MessageState, voiceWait) == 0x0074);
static_assert(offsetof(MessageState, voiceWaitDuration) == 0x0078);
static_assert(offsetof(MessageState, voiceWaitStart) == 0x007C);
static_assert(offsetof(MessageState, showAtOnce) == 0x0080);
static_assert(offsetof(MessageState, alignment) == 0x0084);
static_assert(offsetof(MessageState, lineWidths) == 0x0090);
static_assert(offsetof(MessageState, ruby) == 0x009C);
static_assert(offsetof(MessageState, ruby.entries) == 0x00A0);
static_assert(offsetof(MessageState, colours) == 0x0410);
static_assert(offsetof(MessageState, motionStartPos) == 0x0810);
static_assert(offsetof(MessageState, keywordCodeCount) == 0x0814);
static_assert(offsetof(MessageState, waits) == 0x0818);
static_assert(offsetof(MessageState, effects) == 0x1818);
static_assert(offsetof(MessageState, sizes) == 0x1C18);
static_assert(offsetof(MessageState, keywords) == 0x2C18);
static_assert(offsetof(MessageState, speakerName) == 0x3418);
static_assert(offsetof(MessageState, text) == 0x3818);

extern MessageState g_MessageState;

// The fields under the names the rest of the engine uses.
extern u32& g_SceneNumber;
extern u32& g_SkipAfterChoice;
extern u32& g_SkipMode;
extern u32& g_ReadSkip;
extern u32& g_SkipCancelled;
extern u32& g_MsgShown;
extern u32& g_MsgHiddenByUser;
extern u32& g_MsgWaitClick;
extern u32& g_MsgHasName;
extern u32& g_MsgAlreadyRead;
extern u32& g_MsgFinishReveal;
extern u32& g_MsgRevealDone;
extern u32& g_MsgNeedsRedraw;
extern u32& g_MsgInnerWait;
extern u32& g_MsgFadeOutRequest;
extern u32& g_MsgFadeOutRunning;
extern u32& g_MsgLineIndex;
extern i32& g_MsgCharSize;
extern u32& g_MsgWindowStyle;
extern i32& g_MsgWindowMode;
extern u32& g_MsgShownBytes;
extern u32& g_MsgVoiceWait;
extern u32& g_MsgVoiceWaitActive;  // older name of g_MsgVoiceWait
extern char (&g_MsgSpeakerName)[MSG_TEXT_SIZE];
extern char (&g_MsgText)[MSG_TEXT_SIZE];

// Next to the record, not saved with it.
extern u32 g_LastMsgWindowMode;  // window mode byte of the last message command
// The line-cap flag: while it is 0 (as the engine always leaves it) the line count of a
// laid-out text (Backlog_CountLines) stops at the three lines a message shows; set, every
// line counts. Not saved; zero for every new game.
extern u32 g_MsgLineCapLifted;

// The novel block (the rest of it, and its saved record: text/novel_state.h).
extern u32 g_NovelMode;
extern u32 g_NovelPageWait;
extern u32 g_NovelPageLines;
extern u32 g_NovelPageEntries;

// Zeroes the whole record (new game, before a save is read back).
void Text_ClearMessageState();

// Makes a record read from a save safe to use: text and name terminated, colour indices
// in 0..15, keyword ids in 0..256 or none, the character size 1..511, ruby count, readings
// and positions inside their limits, revealed bytes inside the text. Everything already
// valid stays as it was.
void Text_RepairMessageState(MessageState* s);

// A colour index from a script, save or text object: 0..15, anything else the usual 15.
inline i32 Text_ClampColourIndex(i32 colour) {
  return (colour >= 0 && colour < TEXT_COLOUR_COUNT) ? colour : TEXT_COLOUR_DEFAULT;
}
inline i32 Text_ClampSize(i32 size) {
  return size < MSG_SIZE_MIN ? MSG_SIZE_MIN : (size > MSG_SIZE_MAX ? MSG_SIZE_MAX : size);
}
