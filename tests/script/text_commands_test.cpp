// The text commands through the script machine: the message pipeline's read-skip, skip
// and auto rules, the bounded text buffers, appending, the window-mode-3 %K message and
// the picture and face commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "audio/voice.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "text/name_entry.h"

namespace {

// Builds message scripts byte by byte, steps them one frame at a time and inspects the message
// globals after each step. Helper functions append the message commands to a script, the fixture
// loads it, and each further step clears the click wait that the previous message left. What a
// message does depends on state set before it runs, namely read flags, settings, skip flags and
// how much has been revealed, so the tests set these between loading and stepping. Text is
// compared as Shift-JIS bytes, the form the scripts and buffers hold.
std::string Sj(const std::string& utf8) { return Plat_Utf8ToSjis(utf8); }

// The operands go in the order the machine reads them: id, window mode, colour, text. The signed
// values are stored as raw bytes, and the buffer is returned so that calls can be chained.
Bytes& Message(Bytes& b, u16 id, const std::string& text, i8 mode = 0, i8 colour = 15) {
  return b.u8_(OP_MESSAGE).u16_(id).u8_((u8)mode).u8_((u8)colour).str(text);
}
// Window mode 0, name colour 3 and text colour 15 are fixed; the state test relies on the 3.
Bytes& Named(Bytes& b, u16 id, const std::string& name, const std::string& text) {
  return b.u8_(OP_MESSAGE_NAMED).u16_(id).u8_(0).u8_(3).u8_(15).str(name).str(text);
}
Bytes& Append(Bytes& b, u16 id, const std::string& text) { return b.u8_(OP_MESSAGE_APPEND).u16_(id).str(text); }

// Text state, history, read flags and settings are global, so they are reset for each test, and
// the settings and the player name are put back afterwards.
class TextCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Text_ClearMessageState();
    std::memset(&g_MessageHistory, 0, sizeof g_MessageHistory);
    std::memset(g_ReadFlags, 0, sizeof g_ReadFlags);
    saved_ = g_Settings;
    g_Settings = GameSettings{};
    g_Settings.EffectSkip = 1;  // no window animation to wait for
    g_VoiceBank = 0;
    Name_SetDefault();
  }
  void TearDown() override {
    g_Settings = saved_;
    Name_SetDefault();
  }
  // A failed assertion here leaves this helper and not the calling test, which would then go on
  // without its script.
  void Load(const Bytes& body) {
    dir_.WriteScript("start", body.b);
    ASSERT_EQ(Scr_LoadScript("start"), 1);
  }
  // One frame of the machine, after the previous message was clicked away.
  int Next(int skipHeld = 0) {
    g_MsgWaitClick = 0;
    // The time is the same for every frame, so nothing moves on between steps because time has
    // passed.
    return Scr_Run(1000, skipHeld);
  }
  GameSettings saved_;
  TempGameDir dir_;
};

TEST_F(TextCommands, AReadMessageStartsReadSkipAndFadesTheVoicesOnce) {
  Bytes b;
  Message(b, 1, "one");
  Message(b, 2, "two");
  Message(b, 3, "three");
  b.End();
  Load(b);
  // Messages 1 and 2 are marked and 3 is not, so the read-skip has to run through two messages and
  // stop at the third.
  Game_MarkMessageRead(1, 0);
  Game_MarkMessageRead(2, 0);
  g_Settings.AutoSkip = 1;
  Next();
  EXPECT_STREQ(g_MsgText, "one");
  EXPECT_EQ(g_ReadSkip, 1u);
  EXPECT_EQ(g_VoiceBank, 1u);  // one fade
  EXPECT_EQ(g_MsgShown, 1u);
  EXPECT_EQ(g_MsgWaitClick, 1u);
  Next();
  EXPECT_STREQ(g_MsgText, "two");
  EXPECT_EQ(g_ReadSkip, 1u);
  EXPECT_EQ(g_VoiceBank, 1u);  // still running: no second fade
  Next();
  EXPECT_EQ(g_ReadSkip, 0u);  // unread
  // Showing the message marked it as read; the test never did so itself.
  EXPECT_TRUE(Game_IsMessageRead(3, 0));
}

TEST_F(TextCommands, TheReadSkipIsSuppressedOnceAfterThePlayerStopsIt) {
  Bytes b;
  Message(b, 1, "one");
  Message(b, 2, "two");
  b.End();
  Load(b);
  Game_MarkMessageRead(1, 0);
  Game_MarkMessageRead(2, 0);
  g_Settings.AutoSkip = 1;
  // The flag is used up by the first message, so the second one, also read, starts the read-skip
  // again.
  g_SkipCancelled = 1;
  Next();
  EXPECT_EQ(g_ReadSkip, 0u);
  EXPECT_EQ(g_SkipCancelled, 0u);
  Next();
  EXPECT_EQ(g_ReadSkip, 1u);
}

TEST_F(TextCommands, SkipTypeStopsSkipAtTheFirstUnreadMessageUnlessTheKeyIsHeld) {
  // With skip type 1 an unread message ends the skip unless the key is held; with type 0 it goes
  // on through unread text as well.
  struct Case {
    int skipType;
    bool read;
    int skipHeld;
    u32 skipAfter;
  } cases[] = {{1, false, 0, 0}, {1, true, 0, 1}, {1, false, 1, 1}, {0, false, 0, 1}};
  for (const Case& c : cases) {
    Test_ResetEngine();
    // All rows use message 7, and showing it marks it as read, so the flags must be wiped for the
    // next row.
    std::memset(g_ReadFlags, 0, sizeof g_ReadFlags);
    Bytes b;
    Message(b, 7, "text");
    b.End();
    Load(b);
    if (c.read) Game_MarkMessageRead(7, 1);
    g_Settings.SkipType = c.skipType;
    g_SkipMode = 1;
    Next(c.skipHeld);
    EXPECT_EQ(g_SkipMode, c.skipAfter) << c.skipType << c.read << c.skipHeld;
    // Tells whether the message was read before this showing, although the showing itself marks
    // it.
    EXPECT_EQ(g_MsgAlreadyRead, c.read ? 1u : 0u);
  }
}

TEST_F(TextCommands, MessageStateAfterTheCommand) {
  Bytes b;
  Scr_SetVar(VAR_FONT_CHOICE, 1);
  Scr_SetVar(VAR_TIMED_MESSAGE, 1200);  // stale: only a %V of this text sets it
  Named(b, 4, Sj("話者"), Sj("本文です%K"));
  b.End();
  Load(b);
  EXPECT_EQ(Next(), 1);
  const MessageState& ms = g_MessageState;
  EXPECT_EQ(ms.hasName, 1u);
  EXPECT_EQ(ms.nameColour, 3);
  EXPECT_EQ(std::string(ms.speakerName), Sj("話者"));
  // The %K is taken out of the stored text and turns into the inner wait checked next.
  EXPECT_EQ(std::string(ms.text), Sj("本文です"));
  EXPECT_EQ(ms.innerWait, 1u);
  EXPECT_EQ(ms.fontChoice, 1u);
  EXPECT_EQ(ms.voiceWait, 0u);
  // The auto length is that of the raw text: four double-byte characters and the two bytes of %K
  // make 10, not 8.
  EXPECT_EQ(g_AutoMode.length, Sj("本文です%K").size());
  EXPECT_EQ(g_MsgWindowShown, 1u);
  EXPECT_EQ(g_MessageHistory.count, 1);
}

TEST_F(TextCommands, TextsNamesAndAppendsStayInsideTheirBuffers) {
  // 1,022 single bytes and a double-byte character: cut before the character.
  const std::string longText = std::string(1022, 'a') + Sj("あ") + std::string(500, 'b');
  const std::string longName = std::string(1500, 'n');
  Bytes b;
  Named(b, 1, longName, longText);
  Message(b, 2, std::string(600, 'c'));
  Append(b, 2, std::string(700, 'd'));
  b.End();
  Load(b);
  Next();
  // The character would fill bytes 1022 and 1023 and leave no room for the terminator. Cutting at
  // 1023 would keep half of it, so the text ends at 1022.
  EXPECT_EQ(std::strlen(g_MsgText), 1022u);
  EXPECT_EQ(std::strlen(g_MsgSpeakerName), 1023u);
  Next();
  // An append is accepted once some of the message has been revealed; at 0 it would be refused, as
  // a later test shows.
  g_MsgShownBytes = 10;  // the reveal has begun
  Next();
  // 600 and 700 bytes are cut to the 1023 that fit, so the append contributes its first 423.
  EXPECT_EQ(std::strlen(g_MsgText), 1023u);
  EXPECT_EQ(std::string(g_MsgText).substr(0, 600), std::string(600, 'c'));
  EXPECT_EQ(g_MsgText[1022], 'd');
}

TEST_F(TextCommands, SubstitutedNamesStayInsideTheBuffer) {
  std::strcpy(g_PlayerName, "ABCDEFGH");
  const std::string def = Name_DefaultName();
  std::string text;
  while (text.size() + def.size() < 1000) text += def;
  char buf[MSG_TEXT_SIZE] = {};
  std::memcpy(buf, text.data(), text.size());
  Name_Substitute(buf, sizeof buf);
  // The default name takes two bytes, so 499 copies fill 998 bytes. Replaced by eight bytes each
  // they would need 3992, and the result stops at 1023.
  EXPECT_EQ(std::strlen(buf), 1023u);
  EXPECT_EQ(std::string(buf, 16), "ABCDEFGHABCDEFGH");
  // A name that holds the default name is not substituted again; the default itself
  // changes nothing.
  std::strcpy(g_PlayerName, ("x" + def).c_str());
  char one[MSG_TEXT_SIZE] = {};
  std::strcpy(one, ("<" + def + ">").c_str());
  Name_Substitute(one, sizeof one);
  EXPECT_EQ(std::string(one), "<x" + def + ">");
  Name_SetDefault();
  std::strcpy(one, def.c_str());
  Name_Substitute(one, sizeof one);
  EXPECT_EQ(std::string(one), def);
}

TEST_F(TextCommands, AppendingBeforeTheRevealShowsTheBoxAndKeepsTheMessage) {
  Bytes b;
  Message(b, 1, "first");
  Append(b, 1, "more");
  Message(b, 2, "next");
  b.End();
  Load(b);
  Next();
  // The append runs with no byte revealed yet, so it is refused with a box and the first message
  // stays as it was.
  Next();
  EXPECT_STREQ(g_MsgText, "first");
  const std::vector<std::string> boxes = Test_Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("文章を追加できませんでした。[more]"), std::string::npos);
  Next();
  EXPECT_STREQ(g_MsgText, "next");  // the append was passed over
}

TEST_F(TextCommands, AWindowMode3MessageOfOnlyKKeepsThePreviousText) {
  Bytes b;
  Message(b, 1, "shown");
  // Mode 3 with nothing but %K adds a wait to the text already on screen instead of replacing it.
  Message(b, 2, "%K", 3);
  Message(b, 3, "%O", 0);
  b.End();
  Load(b);
  Next();
  // The reveal is completed by hand, all 5 bytes of the text, so that a restart by the next
  // message would show up as a changed count.
  g_MsgShownBytes = 5;
  g_MsgRevealDone = 1;
  Next();
  EXPECT_STREQ(g_MsgText, "shown");
  EXPECT_EQ(g_MsgShownBytes, 5u);
  EXPECT_EQ(g_MsgWindowMode, 3);
  EXPECT_EQ(g_MsgInnerWait, 1u);
  EXPECT_EQ(g_MsgWaitClick, 1u);
  // An empty message without %K ends at once.
  Next();
  EXPECT_EQ(g_MsgWaitClick, 0u);
  EXPECT_EQ(g_MsgRevealDone, 1u);
  EXPECT_EQ(g_MessageState.textFaded, 1u);
}

TEST_F(TextCommands, TheWindowSwitchWaitKeepsTheVoiceBeforeItsMessage) {
  // The fixture turns window animations off; this test needs one to wait for.
  g_Settings.EffectSkip = 0;
  g_MsgWindowShown = 1;
  g_NovelPageWait = 1;
  Bytes b;
  b.Var(1, VAR_WINDOW_STYLE, 0);  // closes the window with its animation
  b.u8_(OP_VOICE_PLAY).u8_(0).u16_((u16)-1).u16_(0).u16_(0).u8_(0).u8_(0).str("v001");
  Message(b, 1, "voiced");
  b.End();
  Load(b);
  Next();
  ASSERT_EQ(g_MsgWindowAnimating, 1u);
  EXPECT_EQ(g_MsgShown, 0u);  // the message waits without running
  // The held message has not been recorded as the last opcode. When it runs at last it still finds
  // the voice command before it, which ties the voice to its history entry.
  EXPECT_EQ(g_LastOpcode, OP_VOICE_PLAY);
  // The animation is ended by hand, so the next step can run the message.
  g_MsgWindowAnimating = 0;
  Next();
  EXPECT_STREQ(g_MsgText, "voiced");
  EXPECT_EQ(Backlog_LastHasVoice(), 1);
}

TEST_F(TextCommands, PictureAndFaceCommands) {
  Bytes b;
  // A picture that cannot be loaded is reported in a box and the script continues, unlike the
  // missing face at the end.
  b.u8_(OP_MSG_PICTURE_LOAD).u8_(3).u16_(10).u16_(11).str("nopic");
  b.u8_(OP_MSG_PICTURE_SLIDE).u16_((u16)-40).u16_(300).u32_(800).u8_(0);
  b.u8_(OP_MSG_PICTURE_FREE).u8_(0);
  b.u8_(OP_FACE_FREE).u8_(0);
  b.u8_(OP_FACE_LOAD).str("noface");
  b.End();
  Load(b);
  // The slide starts from wherever the picture stands when the command runs, so the position is
  // set after loading and before running.
  g_MsgPicture.x = 5;
  g_MsgPicture.y = 6;
  // The time passed in becomes the start time of the slide.
  EXPECT_EQ(Scr_Run(4321, 0), 0);  // the missing face is a fatal stop
  const std::vector<std::string> boxes = Test_Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("nopic"), std::string::npos);
  EXPECT_NE(boxes[1].find("noface"), std::string::npos);
  const MsgPicture& p = g_MsgPicture;
  EXPECT_EQ(p.loaded, 0u);
  EXPECT_EQ(p.slideActive, 1u);
  EXPECT_EQ(p.slideStartTime, 4321u);
  EXPECT_EQ(p.slideStartX, 5);
  EXPECT_EQ(p.slideEndX, -40);
  EXPECT_EQ(p.slideEndY, 300);
  EXPECT_EQ(p.slideDuration, 800u);
  // A pause moves a running slide's start.
  g_MsgPicture.loaded = 1;
  App_ShiftTimersAfterPause(1000);
  // 4321 + 1000: the start moves by the length of the pause, so the slide does not jump ahead when
  // the game resumes.
  EXPECT_EQ(p.slideStartTime, 5321u);
  g_MsgPicture.loaded = 0;
}

}  // namespace
