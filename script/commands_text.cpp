// The message commands own the order in which a message passes through the text pipeline
// and how read-skip, skip and auto mode react to it; the pictures beside the window are
// loaded here too.
#include "script/commands_text.h"

#include <cstring>
#include <string>

#include "app/settings.h"
#include "app/sys.h"
#include "audio/voice.h"
#include "audio/voice_replay.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/glyph_fade.h"
#include "text/kinsoku.h"
#include "text/markup.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "text/name_entry.h"
#include "text/sjis.h"
#include "text/novel_state.h"

namespace {

constexpr int kNovelPageMaxLines = 15;

// The message as it was before this command (a window-mode-3 message of only %K keeps it).
MessageState g_SavedMessage;

// Depends on g_LastOpcode still naming the command before the running one. It decides whether a
// voice belongs to the message now being handled.
bool PreviousWasVoice() { return g_LastOpcode == OP_VOICE_PLAY || g_LastOpcode == OP_VOICE_PLAY_LINE1; }

// A string operand: the bytes up to its NUL, which lies inside the command.
size_t OperandLength(const ScrCommand& c, u32 at) {
  // An offset at or past the end counts as an empty string, and the subtraction below cannot wrap.
  if (at >= c.size) return 0;
  return strnlen(Scr_Str(c, at), c.size - at);
}

// Copies a string operand into a buffer of `capacity` bytes (already cleared), cut on a
// character boundary.
void CopyBounded(char* dst, size_t capacity, const char* src, size_t srcLen) {
  std::string s(src, srcLen);
  // One byte is held back for the NUL. With a capacity of 16 at most 15 bytes are kept, or 14 when
  // the fifteenth would be the first half of a two-byte character.
  const int keep = Text_SjisFitBytes(s.c_str(), (int)capacity - 1);
  std::memcpy(dst, s.data(), (size_t)keep);
  dst[keep] = 0;
}

void NewNovelPage() { Novel_NewPage(); }

// Read-skip and the skip-unread rule for message id; newestAppend picks the voice the
// skip stop plays.
void ApplyReadState(u32 id, int skipHeld, int newestAppend) {
  // Must run before the caller marks the message read, or each message would look read already.
  // Read-skip also needs the AutoSkip setting and no pending cancel; the callers clear
  // g_SkipCancelled afterwards, so a cancel holds for one message.
  g_MsgAlreadyRead = (u32)Game_IsMessageRead(id, 1);
  g_ReadSkip = (g_Settings.AutoSkip && Game_IsMessageRead(id, 0) == 1 && !g_SkipCancelled) ? 1 : 0;
  // Skip mode stops at an unread message when SkipType is set, unless the skip is being held.
  if (g_Settings.SkipType && g_SkipMode && !skipHeld && Game_IsMessageRead(id, 1) == 0) {
    g_SkipMode = 0;
    // Skipping kept the voice of this message silent.
    if (PreviousWasVoice()) Msg_PlayVoice(newestAppend);
  }
}

enum MessageKind { kPlain, kNamed };

// Shared body of the plain and named message. It reads the operands, resets the message state,
// substitutes names and prepares the text, then updates the backlog and read flags and opens the
// window. A message without a visible character is settled at the end, either by restoring the
// previous message or by marking itself finished.
ScrResult RunMessage(const ScrCommand& c, MessageKind kind) {
  MessageState& ms = g_MessageState;
  // While the window switches between novel and window mode the command waits, and the
  // command before it stays the last one (a voice just before keeps its message).
  if (g_NovelPageWait && Msg_WindowAnimating()) return SCR_NOT_RUN;

  // Both kinds begin with the id at 1 and the mode at 3. A plain message has its text colour at 4
  // and text from 5; a named one has two colours at 4 and 5, the name from 6 and the text after
  // the name's NUL. A four-byte name thus puts the text at 11.
  const u32 id = Scr_U16(c, 1);
  const i32 mode = Scr_I8(c, 3);
  const i32 nameColour = kind == kNamed ? Scr_I8(c, 4) : 0;
  const i32 textColour = kind == kNamed ? Scr_I8(c, 5) : Scr_I8(c, 4);
  const u32 nameAt = 6;
  const size_t nameLen = kind == kNamed ? OperandLength(c, nameAt) : 0;
  const u32 textAt = kind == kNamed ? nameAt + (u32)nameLen + 1 : 5;
  const size_t textLen = OperandLength(c, textAt);

  // Has to be taken before the resets below, since the window-mode-3 cases at the end copy it back
  // whole.
  g_SavedMessage = ms;
  g_NovelLinesCounted = 0;
  // g_LastMsgWindowMode still holds the previous message's mode here; it is overwritten further
  // down. Moving that assignment up would make this test the new message instead.
  if ((g_NovelPageLines >= (u32)kNovelPageMaxLines || Backlog_LastHasVoice()) && g_LastMsgWindowMode != 3)
    NewNovelPage();

  ms.shownBytes = 0;
  ms.hasName = kind == kNamed ? 1 : 0;
  ms.textFaded = 0;
  ms.fadeOutMessage = 0;
  ms.fadeOutRequest = 0;
  ms.innerWait = 0;
  // Starts as "nothing visible"; the tests after Text_PrepareMessage depend on this being set
  // before the call.
  ms.noVisibleChar = 1;
  ms.showAtOnce = 0;
  ms.charSize = 100;
  ms.fontChoice = Scr_GetVar(VAR_FONT_CHOICE) != 0 ? 1 : 0;

  ms.windowMode = mode;
  g_LastMsgWindowMode = (u32)mode;
  ms.textColour = textColour;
  if (kind == kNamed) ms.nameColour = nameColour;

  std::memset(ms.text, 0, sizeof ms.text);
  CopyBounded(ms.text, sizeof ms.text, Scr_Str(c, textAt), textLen);
  if (kind == kNamed) {
    std::memset(ms.speakerName, 0, sizeof ms.speakerName);
    CopyBounded(ms.speakerName, sizeof ms.speakerName, Scr_Str(c, nameAt), nameLen);
  }
  ms.revealDone = 0;
  std::memset(ms.alignment, 0, sizeof ms.alignment);
  ms.motionStartPos = -1;
  ms.keywordCodeCount = 0;
  std::memset(ms.waits, 0, sizeof ms.waits);
  std::memset(ms.effects, 0, sizeof ms.effects);
  std::memset(ms.sizes, 0, sizeof ms.sizes);
  std::memset(ms.keywords, 0, sizeof ms.keywords);

  // Links survive only in novel mode when the page already has entries; otherwise the message
  // starts with an empty list.
  if (!(g_NovelMode && g_NovelPageEntries > 0)) g_TextLinks.clear();

  ms.revealDone = 0;
  g_AutoMode.armed = 0;
  // Counts the operand's bytes as stored in the script, before any name is substituted.
  g_AutoMode.length = (u32)textLen;
  g_MsgWaitClick = 1;
  g_MsgShown = 1;
  Scr_Advance(c);

  if (kind == kNamed) Name_Substitute(ms.speakerName, sizeof ms.speakerName);
  Name_Substitute(ms.text, sizeof ms.text);
  Text_PrepareMessage(ms.text, textColour, 0, 0);

  // The earlier check saw only the lines already on the page; this one adds the new message after
  // substitution. With 12 lines present and 3 to come, 15 reaches the limit and a new page begins.
  if (g_NovelMode && (u32)Backlog_CountLines(ms.text, nullptr) + g_NovelPageLines >= (u32)kNovelPageMaxLines)
    NewNovelPage();
  if (!PreviousWasVoice()) {
    // No older voice may be attached to this message.
    MessageHistoryEntry& head = g_MessageHistory.entries[Backlog_RingIndex(0)];
    head.voicePresent = 0;
    head.secondVoice.present = 0;
  }
  // Window-mode-3 messages are not recorded in the backlog; only their line widths are measured.
  if (mode != 3) {
    if (!ms.noVisibleChar) Backlog_Record(1, 0, 0, 0, nullptr);
  } else if (!ms.noVisibleChar) {
    Backlog_CountLines(ms.text, ms.lineWidths);
  }
  if (g_NovelMode) ++g_NovelMessageCount;

  const u32 oldReadSkip = g_ReadSkip;
  ApplyReadState(id, c.skipHeld, 0);
  // The voice is faded only when read-skip switches on with this message, not again for each
  // further message skipped.
  if (!oldReadSkip && g_ReadSkip) Voice_FadeOut(-1);
  g_SkipCancelled = 0;
  Game_MarkMessageRead(id, 0);

  Msg_OpenWindow();
  const i16 timed = Scr_GetVarSigned(VAR_TIMED_MESSAGE);
  // Zero or a negative value starts no timed wait.
  if (timed > 0) {
    ms.voiceWait = 1;
    ms.voiceWaitStart = Plat_TimeMs();
    ms.voiceWaitDuration = (u32)timed;
  }
  if (!ms.noVisibleChar) return SCR_YIELD;

  // Nothing to show.
  if (kind == kPlain) {
    // A message holding only a wait leaves the previous text standing: the saved state returns,
    // with the wait set again because the copy overwrote it. The page line is taken back, guarded
    // so that the counter cannot drop below zero.
    if (ms.innerWait && mode == 3) {
      ms = g_SavedMessage;
      ms.windowMode = 3;
      ms.innerWait = 1;
      g_MsgWaitClick = 1;
      g_MsgShown = 1;
      if (g_NovelPageLines) --g_NovelPageLines;
    } else {
      // The fade counts as running only if the list accepted it; the request is cleared either
      // way, and the message is marked finished without waiting for a click.
      if (ms.fadeOutRequest &&
          Glyph_ListAdd(0, GfxRect{38, 36, 1280, 720}, 0, g_Settings.EffectSkip && !g_InputLocked, -1, 0, 0, 0, 0, 1))
        ms.fadeOutRunning = 1;
      ms.fadeOutRequest = 0;
      g_MsgWaitClick = 0;
      ms.revealDone = 1;
      ms.textFaded = 1;
    }
  } else if ((ms.innerWait || ms.fadeOutRequest) && mode == 3) {
    ms = g_SavedMessage;
    ms.windowMode = 3;
    g_MsgWaitClick = 1;
    g_MsgShown = 1;
  }
  return SCR_YIELD;
}

ScrResult CmdMessage(const ScrCommand& c) { return RunMessage(c, kPlain); }
ScrResult CmdMessageNamed(const ScrCommand& c) { return RunMessage(c, kNamed); }

const char* AppendFailedText() {
  // The static string is converted once and keeps the returned pointer valid after the call.
  static const std::string s = Plat_Utf8ToSjis("文章を追加できませんでした。[%s]");
  return s.c_str();
}

// Adds text to the message already in g_MessageState, keeping its speaker, colours and window
// mode, and resets only what controls the reveal.
ScrResult CmdMessageAppend(const ScrCommand& c) {
  MessageState& ms = g_MessageState;
  if (g_NovelPageWait && Msg_WindowAnimating()) return SCR_YIELD;
  const u32 id = Scr_U16(c, 1);
  const size_t partLen = OperandLength(c, 3);
  const std::string part(Scr_Str(c, 3), partLen);
  // Nothing has been shown that could be extended. The command is advanced before the box, so the
  // error is reported once.
  if (ms.shownBytes == 0) {
    Scr_Advance(c);
    Sys_MessageBoxF(0, 0, Sys_LoadString(17), AppendFailedText(), part.c_str());
    return SCR_YIELD;
  }
  if (g_NovelMode) {
    if (g_NovelPageEntries) --g_NovelPageEntries;
    if (g_NovelPageLines) --g_NovelPageLines;
  }
  const size_t oldLength = strnlen(ms.text, MSG_TEXT_MAX);
  // The capacity is what the old text leaves free, so a long addition is cut instead of running
  // past the buffer.
  CopyBounded(ms.text + oldLength, sizeof ms.text - oldLength, part.data(), part.size());

  ms.textFaded = 0;
  ms.fadeOutMessage = 0;
  ms.fadeOutRunning = 0;
  ms.fadeOutRequest = 0;
  ms.innerWait = 0;
  ms.noVisibleChar = 1;
  ms.showAtOnce = 0;
  ms.revealDone = 0;
  g_AutoMode.armed = 0;
  g_AutoMode.length = (u32)partLen;
  g_MsgWaitClick = 1;
  g_MsgShown = 1;
  g_NovelLinesCounted = 0;
  Scr_Advance(c);

  // Only the new part: the old one is substituted and laid out already.
  Name_Substitute(ms.text + oldLength, sizeof ms.text - oldLength);
  Text_PrepareMessage(ms.text, ms.textColour, 1, (int)oldLength);

  if (ms.windowMode != 3) {
    if (!ms.noVisibleChar) Backlog_Record(3, PreviousWasVoice() ? 1 : 0, 0, 0, nullptr);
  } else if (!ms.noVisibleChar) {
    Backlog_CountLines(ms.text, ms.lineWidths);
  }
  ApplyReadState(id, c.skipHeld, 1);
  g_SkipCancelled = 0;
  Game_MarkMessageRead(id, 0);

  Msg_RebuildTextImage(0);
  g_MsgNeedsRedraw = 1;
  if (!g_MsgWindowShown) Msg_OpenWindow();
  return SCR_YIELD;
}

ScrResult CmdPictureLoad(const ScrCommand& c) {
  const u8 fromVar = Scr_U8(c, 1);
  i32 x = Scr_I16(c, 2), y = Scr_I16(c, 4);
  // Bit 0 turns the x operand into a variable index and bit 1 does so for y; a value of 3 takes
  // both from variables.
  if (fromVar & 1) x = Scr_GetVarSigned(x);
  if (fromVar & 2) y = Scr_GetVarSigned(y);
  const size_t nameLen = OperandLength(c, 6);
  const std::string name(Scr_Str(c, 6), nameLen);
  // A missing picture shows an error and the script goes on, whereas a missing face in CmdFaceLoad
  // stops it.
  if (Msg_LoadPicture(x, y, name.c_str())) g_MsgPicture.loaded = 1;
  else Scr_ShowErrorBox(2, 0, name.c_str());
  g_MsgPicture.flag = 0;
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdPictureFree(const ScrCommand& c) {
  Msg_FreePicture();
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdPictureSlide(const ScrCommand& c) {
  MsgPicture& p = g_MsgPicture;
  p.slideActive = 1;
  p.slideStartTime = c.now;
  p.slideEndX = Scr_I16(c, 1);
  p.slideEndY = Scr_I16(c, 3);
  // The slide starts from the picture's present position, so a new slide during an old one
  // continues from there.
  p.slideStartX = p.x;
  p.slideStartY = p.y;
  p.slideDuration = Scr_U32(c, 5);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdFaceLoad(const ScrCommand& c) {
  const std::string name(Scr_Str(c, 1), OperandLength(c, 1));
  if (!Face_Load(name.c_str())) return Scr_FatalStop(2, name.c_str());
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult CmdFaceFree(const ScrCommand& c) {
  Face_Free();
  Scr_Advance(c);
  return SCR_CONTINUE;
}

}  // namespace

void Scr_RegisterTextCommands() {
  Scr_RegisterCommand(OP_MESSAGE, CmdMessage);
  Scr_RegisterCommand(OP_MESSAGE_NAMED, CmdMessageNamed);
  Scr_RegisterCommand(OP_MESSAGE_APPEND, CmdMessageAppend);
  Scr_RegisterCommand(OP_MSG_PICTURE_LOAD, CmdPictureLoad);
  Scr_RegisterCommand(OP_MSG_PICTURE_FREE, CmdPictureFree);
  Scr_RegisterCommand(OP_MSG_PICTURE_SLIDE, CmdPictureSlide);
  Scr_RegisterCommand(OP_FACE_LOAD, CmdFaceLoad);
  Scr_RegisterCommand(OP_FACE_FREE, CmdFaceFree);
}
