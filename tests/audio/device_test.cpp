/*
 * Tests music, effects, voices and replay from script command down to sound stream. Scripts are
 * assembled byte by byte, written into the temporary game folder and run against a virtual clock,
 * while other tests call the sound functions directly. Results are read from the stream slots, the
 * channel and music state, and script variables that a script sets once it gets past a command.
 * Since time moves just when a test advances it, fades and waits can be checked halfway. Slots 0
 * to 9 take effects, 10 to 17 voices and 20 upwards music.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "audio/audio_test_util.h"
#include "audio/sound_commands.h"
#include "audio/sound_device.h"
#include "audio/system_sound.h"
#include "audio/voice.h"
#include "audio/voice_replay.h"
#include "audio/mixer.h"
#include "gfx/layers.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/timers.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/name_entry.h"

namespace {

// A sound of this length (mono at 22,050 Hz: the long ones encode quickly).
std::vector<u8> Tone(double seconds) { return Test_OggMember((u32)(seconds * 22050), 1, 22050); }

// The fixture member brings up a fresh engine, folder and sound system for each test, so slots and
// settings start from the same state.
class Device : public ::testing::Test {
 protected:
  // Null means the slot holds no stream. A stream that has faded out can still be in its slot,
  // with the state SND_STATE_STOPPED.
  SoundStream* Slot(int n) { return Snd_SlotStream(Snd_Device(), n); }
  // Runs the script frame by frame (15 ms each) until it has run frames frames.
  void RunScript(const Bytes& body, int frames) {
    // Each call replaces the start script and loads it again, while sounds from earlier scripts
    // play on. A frame runs the script first and moves the clock after, so one frame means one run
    // followed by 15 ms of sound.
    fx.dir.WriteScript("start", body.b);
    ASSERT_EQ(Scr_LoadScript("start"), 1);
    for (int i = 0; i < frames; ++i) {
      Scr_Run(Plat_TimeMs(), 0);
      fx.Advance(15);
    }
  }
  SoundFixture fx;
};

// Endless is -1 loops, stored as 0xFF. The two zeros after wait are the fade-in switch and its
// length, which the fade test sets by writing the command out itself. The name needs no extension:
// "short" plays short.ogg.
Bytes& SePlay(Bytes& b, i8 ch, i8 loops, u8 wait, const char* name, i8 pan = 0) {
  return b.u8_(OP_SE_PLAY).u8_((u8)ch).u8_((u8)loops).u8_(wait).u8_(0).u16_(0).u8_(10).u16_(0).u8_((u8)pan).u8_(0).str(name);
}
// The line picks the opcode and is not an operand. A pan of 55 reaches the stream as 550, while
// 101 asks for the pan of the speaker's picture.
Bytes& Voice(Bytes& b, int line, i16 kind, i8 pan, i8 character, const char* name, i16 plane = -1, i16 object = 0) {
  return b.u8_(line ? OP_VOICE_PLAY_LINE1 : OP_VOICE_PLAY).u8_(0).u16_((u16)plane).u16_((u16)object).u16_((u16)kind)
      .u8_((u8)pan).u8_((u8)character).str(name);
}
// The balance splits the volume between the two tracks: 7 gives track 0 a volume of 700 and track
// 1 the remaining 300.
Bytes& BgmPlay(Bytes& b, u8 crossfade, u16 ms, i8 balance, i16 loops, const char* name) {
  return b.u8_(OP_BGM_PLAY).u8_(crossfade).u16_(ms).u8_((u8)balance).u16_((u16)loops).u32_(0).str(name);
}
// Ends the script's run at this point. Tests that carry on past one clear g_ScriptTimer first
// instead of waiting it out.
Bytes& Wait(Bytes& b) { return b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0); }

TEST_F(Device, CrossfadesAlternateTheTrackSlots) {
  Test_WriteArchive("bgm.arc", {{"a.ogg", Tone(10)}, {"b.ogg", Tone(10)}, {"c.ogg", Tone(10)}});
  // Track 0 alternates between slots 20 and 21 and moves to the other slot before it plays, so the
  // first piece lands on 21.
  ASSERT_TRUE(Bgm_Play(0, "a.ogg", 1000, 1, 500, -1, 0));
  SoundStream* first = Slot(21);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Bgm_CurrentSlot(0), 21);
  fx.Advance(100);
  ASSERT_TRUE(Bgm_Play(0, "b.ogg", 1000, 1, 500, -1, 0));
  EXPECT_EQ(Bgm_CurrentSlot(0), 20);
  EXPECT_TRUE(SndStream_IsFadingOut(first));
  // A fade of 1 is rising, -1 falling and 0 none.
  EXPECT_EQ(Slot(20)->fade.load(), 1);
  fx.Advance(100);
  // The third lands where the first still fades; that one goes first.
  ASSERT_TRUE(Bgm_Play(0, "c.ogg", 1000, 1, 500, -1, 0));
  EXPECT_EQ(Bgm_CurrentSlot(0), 21);
  EXPECT_NE(Slot(21), nullptr);
  EXPECT_TRUE(SndStream_IsFadingOut(Slot(20)));
  // A ramp reaches both slots, the one fading in too.
  Bgm_SetVolume(0, 300, 0);
  // The clock has not moved since the call, so the target is checked and not the volume.
  EXPECT_EQ(Slot(20)->rampTarget.load(), 300);
  EXPECT_EQ(Slot(21)->rampTarget.load(), 300);
  // A crossfade of no length is a cut.
  ASSERT_TRUE(Bgm_Play(0, "a.ogg", 1000, 1, 0, -1, 0));
  // The piece moved to slot 20, where the older one was still fading, and slot 21 was emptied at
  // once because a cut leaves nothing to fade.
  EXPECT_EQ(Slot(21), nullptr);
  EXPECT_EQ(Slot(20)->fade.load(), 0);
  // A missing piece: no stream, and the toggle moved all the same.
  EXPECT_FALSE(Bgm_Play(0, "none.ogg", 1000, 0, 0, -1, 0));
  EXPECT_EQ(Bgm_CurrentSlot(0), 21);
}

TEST_F(Device, TrackOnePlaysTheCompanion) {
  // The text after the last dot is replaced, so a.b.ogg keeps its first dot; a name without a dot
  // gets .sub added.
  const std::pair<const char*, const char*> names[] = {
      {"bgm05.ogg", "bgm05.sub"}, {"bgm05", "bgm05.sub"}, {"a.b.ogg", "a.b.sub"}, {"dir\\x.ogg", "dir\\x.sub"}};
  for (auto [in, out] : names) {
    char buf[32];
    Bgm_CompanionName(in, buf, sizeof buf);
    EXPECT_STREQ(buf, out);
  }
  // "bgm05.sub" needs 10 bytes with its end mark, and the result is left empty, not cut short.
  char small[6];
  Bgm_CompanionName("bgm05.ogg", small, sizeof small);
  EXPECT_STREQ(small, "") << "a name that does not fit is no name";
  // The archive holds the companion alone, so track 1 succeeding and track 0 failing with the same
  // name shows which file each one looks for.
  Test_WriteArchive("bgm.arc", {{"bgm05.sub", Tone(1)}});
  EXPECT_TRUE(Bgm_Play(1, "bgm05.ogg", 1000, 0, 0, 0, 0));
  EXPECT_NE(Slot(23), nullptr);
  EXPECT_FALSE(Bgm_Play(0, "bgm05.ogg", 1000, 0, 0, 0, 0));
}

TEST_F(Device, EffectSlotsAndTheActiveWindow) {
  Test_WriteArchive("se.arc", {{"s.ogg", Tone(1)}});
  Test_WriteArchive("voice.arc", {{"s.ogg", Tone(1)}});
  EXPECT_TRUE(Snd_PlaySeOrVoice(5, "s.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
  // The third argument picks voices, whose slots start at 10: index 3 becomes slot 13.
  EXPECT_TRUE(Snd_PlaySeOrVoice(3, "s.ogg", 1, 1000, 0, 0, 0, 0, 0, 0));
  EXPECT_NE(Slot(13), nullptr);
  // Without the focus, interface slot 6 is refused while slot 4, one of the five script channels,
  // still plays.
  g_WindowActive = 0;
  EXPECT_FALSE(Snd_PlaySeOrVoice(6, "s.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(Snd_PlaySeOrVoice(4, "s.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
  Ui_PlaySystemSound(UI_SOUND_MOVE);
  EXPECT_EQ(Slot(6), nullptr) << "no interface sound while inactive";
  g_WindowActive = 1;
  // Effect indexes run from 0 to 9. A 10 let through would land on the first voice slot.
  EXPECT_FALSE(Snd_PlaySeOrVoice(10, "s.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(Snd_PlaySeOrVoice(-1, "s.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));

  // A new move sound cuts the one still on its slot.
  Test_WriteArchive("se.arc", {{"sysse01.ogg", Tone(1)}, {"sysse02.ogg", Tone(1)}});
  Ui_PlaySystemSound(UI_SOUND_MOVE);
  SoundStream* move = Slot(6);
  ASSERT_NE(move, nullptr);
  Ui_PlaySystemSound(UI_SOUND_MOVE);
  EXPECT_NE(Slot(6), nullptr);
  Ui_PlaySystemSound(UI_SOUND_DECIDE);
  EXPECT_NE(Slot(5), nullptr);
  g_Settings.Mute[20] = 1;
  // The sound from the call above would still hold slot 5, so it is stopped first; otherwise the
  // check could not tell whether Mute[20] worked.
  Snd_StopSlot(Snd_Device(), 5);
  Ui_PlaySystemSound(UI_SOUND_DECIDE);
  EXPECT_EQ(Slot(5), nullptr);
}

// A waited-for effect holds the script until it has been heard; a stopped one lets go.
TEST_F(Device, WaitedForEffectReleasesTheScript) {
  Test_WriteArchive("se.arc", {{"short.ogg", Tone(0.3)}, {"loop.ogg", Tone(0.2)}});
  Bytes b;
  SePlay(b, 1, 1, 1, "short").Var(1, 50, 1);
  Wait(b);
  // Ten frames are 150 ms, half of the 0.3 s sound, so the script must still be held before the
  // variable is set.
  RunScript(b, 10);
  EXPECT_EQ(Scr_GetVar(50), 0) << "held while it sounds";
  EXPECT_TRUE(g_SeChannels[1].waitEnd);
  EXPECT_STREQ(g_SeChannels[1].name, "short.ogg");
  // Up to 600 ms more, well past the end of the sound; the loop stops as soon as the script gets
  // through.
  for (int i = 0; i < 40 && !Scr_GetVar(50); ++i) {
    Scr_Run(Plat_TimeMs(), 0);
    fx.Advance(15);
  }
  EXPECT_EQ(Scr_GetVar(50), 1);
  EXPECT_FALSE(g_SeChannels[1].waitEnd);

  // An endless effect waited for, then stopped behind the script's back.
  g_SeChannels[2] = {};
  Bytes e;
  SePlay(e, 2, -1, 1, "loop").Var(1, 51, 1);
  Wait(e);
  // 450 ms is more than two rounds of the 0.2 s sound, so reaching the end of a round must not
  // release the wait.
  RunScript(e, 30);
  EXPECT_EQ(Scr_GetVar(51), 0);
  EXPECT_EQ(Slot(2)->loopCount.load(), -1);
  Se_Stop(2);
  // With the stream gone there is nothing left to wait for, although the sound never reached an
  // end.
  EXPECT_EQ(Se_IsWaitBusy(), 0);
  EXPECT_FALSE(g_SeChannels[2].waitEnd);
}

TEST_F(Device, EffectCommandRulesAndBadChannels) {
  Test_WriteArchive("se.arc", {{"s.ogg", Tone(3)}});
  Bytes b;
  SePlay(b, 0, 3, 0, "s");
  SePlay(b, 9, 0, 0, "s");     // no such channel: nothing
  SePlay(b, -1, 0, 0, "s");
  // Channel 7 does not exist either: the script has five, 0 to 4.
  b.u8_(OP_SE_VOLUME).u8_(7).u8_(5).u16_(0).u8_(0);
  b.Var(1, 52, 1);
  Wait(b);
  RunScript(b, 2);
  EXPECT_EQ(Scr_GetVar(52), 1) << "the bad commands were passed over";
  ASSERT_NE(Slot(0), nullptr);
  EXPECT_EQ(Slot(0)->loopCount.load(), 2) << "three loops are two repeats";
  // Had a bad channel number been used as a slot, a stream would show up in one of these.
  for (int s = 1; s < 10; ++s) EXPECT_EQ(Slot(s), nullptr) << s;

  // While skipping only endless effects start.
  g_SkipMode = 1;
  Bytes k;
  // The sound played once is dropped, while the endless one starts, since it would still be
  // sounding when skipping ends.
  SePlay(k, 3, 1, 0, "s");
  SePlay(k, 4, -1, 0, "s");
  Wait(k);
  RunScript(k, 1);
  EXPECT_EQ(Slot(3), nullptr);
  EXPECT_NE(Slot(4), nullptr);
  g_SkipMode = 0;
}

TEST_F(Device, MusicCommandKeepsThePieceAndHonoursTheMute) {
  // The pieces last 200 s so that they are still in their first round when the position is read at
  // 125.5 s.
  Test_WriteArchive("bgm.arc", {{"m.ogg", Tone(200)}, {"m.sub", Tone(200)}});
  Bytes b;
  BgmPlay(b, 0, 0, 7, -1, "m");
  Wait(b);
  // Other case and an added extension still name the piece already playing, so the command must
  // keep both streams and change just the balance.
  BgmPlay(b, 0, 0, 3, -1, "M.OGG");
  // Variables 60, 61 and 62 receive minutes, seconds and milliseconds: 125,500 ms becomes 2, 5 and
  // about 500.
  b.u8_(OP_GET_BGM_POSITION).u16_(60).u16_(61).u16_(62).u8_(0);
  Wait(b);
  fx.dir.WriteScript("start", b.b);
  ASSERT_EQ(Scr_LoadScript("start"), 1);
  Scr_Run(Plat_TimeMs(), 0);
  SoundStream* t0 = Slot(Bgm_CurrentSlot(0));
  SoundStream* t1 = Slot(Bgm_CurrentSlot(1));
  ASSERT_TRUE(t0 && t1);
  EXPECT_EQ(t0->volume.load(), 700);
  EXPECT_EQ(t1->volume.load(), 300);
  fx.Advance(125500);
  g_ScriptTimer = {};
  Scr_Run(Plat_TimeMs(), 0);
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_EQ(Slot(Bgm_CurrentSlot(0)), t0) << "the same piece goes on";
  // The streams take up their new volumes as sound is produced, so a little time must pass before
  // they are read.
  fx.Advance(20);
  EXPECT_EQ(t0->volume.load(), 300);
  EXPECT_EQ(t1->volume.load(), 700);
  EXPECT_EQ(Scr_GetVar(60), 2);
  EXPECT_EQ(Scr_GetVar(61), 5);
  EXPECT_NEAR(Scr_GetVar(62), 500, 25);

  Bgm_Stop(0);
  Bgm_Stop(1);
  // If the state still named m.ogg, the next command would count as the same piece going on and
  // not as a new start.
  std::memset(&g_BgmState, 0, sizeof g_BgmState);
  g_Settings.Mute[19] = 1;
  Bytes m;
  BgmPlay(m, 0, 0, 5, 0, "m");
  m.u8_(OP_GET_BGM_POSITION).u16_(60).u16_(61).u16_(62).u8_(0);
  Wait(m);
  RunScript(m, 1);
  // With music muted the piece is still recorded as playing, but no stream is opened, and the
  // position query answers 0xFFFF.
  EXPECT_EQ(g_BgmState.playing, 1u);
  EXPECT_STREQ(g_BgmState.name, "m.ogg");
  EXPECT_EQ(Slot(Bgm_CurrentSlot(0)), nullptr);
  EXPECT_EQ(Scr_GetVar(60), 0xFFFF);
}

// The music, effect and voice commands that stop, ramp, fade and wait.
TEST_F(Device, StopRampFadeAndWaitCommands) {
  Test_WriteArchive("bgm.arc", {{"m.ogg", Tone(30)}, {"m.sub", Tone(30)}});
  Test_WriteArchive("se.arc", {{"s.ogg", Tone(0.5)}});
  Test_WriteArchive("voice.arc", {{"abc001.ogg", Tone(2)}});
  auto bgmStop = [](Bytes& b, u8 fade, u16 ms) -> Bytes& { return b.u8_(OP_BGM_STOP).u8_(fade).u16_(ms).u8_(0); };
  auto bgmVolume = [](Bytes& b, i8 balance, u16 ms) -> Bytes& {
    return b.u8_(OP_BGM_VOLUME).u8_((u8)balance).u16_(ms).u8_(0);
  };
  // Music volume: both tracks ramp to the balance; muted, only the balance is kept.
  Bytes m;
  BgmPlay(m, 0, 0, 7, -1, "m");
  bgmVolume(m, 2, 100);
  Wait(m);
  RunScript(m, 1);
  SoundStream* t0 = Slot(Bgm_CurrentSlot(0));
  SoundStream* t1 = Slot(Bgm_CurrentSlot(1));
  ASSERT_TRUE(t0 && t1);
  // 200 ms is past the end of the 100 ms ramp, so the volumes rest on their targets: balance 2
  // gives 200 and 800.
  fx.Advance(200);
  EXPECT_EQ(t0->volume.load(), 200);
  EXPECT_EQ(t1->volume.load(), 800);
  g_Settings.Mute[19] = 1;
  Bytes muted;
  bgmVolume(muted, 9, 0);
  Wait(muted);
  RunScript(muted, 1);
  fx.Advance(50);
  EXPECT_EQ(g_BgmState.balance, 9u);
  EXPECT_EQ(t0->volume.load(), 200);
  g_Settings.Mute[19] = 0;
  // Music stop with a fade lets both tracks fade out; without one they go at once.
  Bytes fade;
  bgmStop(fade, 1, 300);
  Wait(fade);
  // One frame into a 300 ms fade both streams are still there, though the state already says that
  // no music plays.
  RunScript(fade, 1);
  EXPECT_EQ(g_BgmState.playing, 0u);
  EXPECT_TRUE(SndStream_IsFadingOut(t0));
  EXPECT_TRUE(SndStream_IsFadingOut(t1));
  Bytes again;
  BgmPlay(again, 0, 0, 5, -1, "m");
  bgmStop(again, 1, 0);  // a fade of 0 ms is none
  Wait(again);
  // Playing and stopping happen in the same run, so empty slots right after it mean a cut with no
  // fade.
  RunScript(again, 1);
  EXPECT_EQ(Slot(Bgm_CurrentSlot(0)), nullptr);
  EXPECT_EQ(Slot(Bgm_CurrentSlot(1)), nullptr);
  EXPECT_EQ(g_BgmState.playing, 0u);

  // Effect stop -1 ends all five channels; a fade-out fades the stream and clears the
  // channel's flags.
  Bytes se;
  SePlay(se, 0, -1, 0, "s");
  SePlay(se, 4, -1, 0, "s");
  SePlay(se, 2, -1, 0, "s");
  se.u8_(OP_SE_FADE_OUT).u8_(2).u16_(200).u8_(0);
  // The byte 0xFF is read as -1, meaning every channel. It comes after the fade-out on channel 2,
  // so that it meets a stream which is still fading.
  se.u8_(OP_SE_STOP).u8_(0xFF).u8_(0);
  Wait(se);
  RunScript(se, 1);
  for (int c : {0, 4}) {
    EXPECT_EQ(Slot(c), nullptr) << c;
    EXPECT_EQ(g_SeChannels[c].active, 0u) << c;
    EXPECT_EQ(g_SeChannels[c].endless, 0u) << c;
  }
  EXPECT_EQ(Slot(2), nullptr) << "stop -1 took the fading one too";

  Bytes fo;
  SePlay(fo, 1, -1, 0, "s");
  fo.u8_(OP_SE_FADE_OUT).u8_(1).u16_(200).u8_(0);
  Wait(fo);
  RunScript(fo, 1);
  // The fading stream keeps its slot, but the channel is released as soon as the fade begins.
  ASSERT_NE(Slot(1), nullptr);
  EXPECT_TRUE(SndStream_IsFadingOut(Slot(1)));
  EXPECT_EQ(g_SeChannels[1].active, 0u);
  EXPECT_EQ(g_SeChannels[1].endless, 0u);
  Snd_StopSlot(Snd_Device(), 1);

  // The wait for a fade holds the script while the channel fades in, then lets it go.
  Bytes wf;
  // Written out by hand to set the fade-in switch and 300 ms. The sound is endless, so the end of
  // the fade is what must release the script, not the end of the sound.
  wf.u8_(OP_SE_PLAY).u8_(3).u8_(0xFF).u8_(0).u8_(1).u16_(300).u8_(10).u16_(0).u8_(0).u8_(0).str("s");
  wf.u8_(OP_SE_WAIT_FADE).u8_(3).u8_(0);
  wf.Var(1, 10, 1);
  Wait(wf);
  Scr_SetVar(10, 0);
  // 150 ms is half of the fade; the 450 ms that follow take it past its end.
  RunScript(wf, 10);
  EXPECT_EQ(g_SeChannels[3].waitFade, 1u);
  EXPECT_EQ(Scr_GetVar(10), 0) << "held while the fade runs";
  for (int i = 0; i < 30; ++i) {
    Scr_Run(Plat_TimeMs(), 0);
    fx.Advance(15);
  }
  EXPECT_EQ(g_SeChannels[3].waitFade, 0u);
  EXPECT_EQ(Scr_GetVar(10), 1);
  Snd_StopSlot(Snd_Device(), 3);

  // Voice stop fades both lines; the query says whether a voice plays.
  Bytes v;
  Voice(v, 0, 0, 0, 0, "abc001");
  // The query comes before the stop in the same run, so it must see the voice that the line above
  // started.
  v.u8_(OP_GET_VOICE_PLAYING).u8_(0);
  v.u8_(OP_VOICE_STOP).u8_(0);
  Wait(v);
  RunScript(v, 1);
  EXPECT_EQ(Scr_GetVar(VAR_VOICE_PLAYING), 1);
  SoundStream* voice = nullptr;
  // The slot depends on the current voice bank, so all eight voice slots are searched.
  for (int slot = SND_SLOT_VOICE_FIRST; slot < SND_SLOT_VOICE_FIRST + 8; ++slot)
    if (Slot(slot)) voice = Slot(slot);
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(SndStream_IsFadingOut(voice));
  // A voice takes 75 ms to fade out, so after 150 ms the query must answer 0.
  fx.Advance(150);
  Bytes q;
  q.u8_(OP_GET_VOICE_PLAYING).u8_(0);
  Wait(q);
  RunScript(q, 1);
  EXPECT_EQ(Scr_GetVar(VAR_VOICE_PLAYING), 0);
}

TEST_F(Device, VoiceBanksSlotsAndTheOtherLine) {
  Test_WriteArchive(
      "voice.arc",
      {{"abc001.ogg", Tone(5)}, {"abc002.ogg", Tone(5)}, {"zzz001.ogg", Tone(0.2)}, {"k001.ogg", Tone(1)}});
  g_Settings.Volume[18] = 700;
  Bytes b;
  Voice(b, 0, 0, 0, 0, "abc001");
  Wait(b);
  Voice(b, 0, 0, 0, 0, "abc002");
  Wait(b);
  fx.dir.WriteScript("start", b.b);
  ASSERT_EQ(Scr_LoadScript("start"), 1);
  Scr_Run(Plat_TimeMs(), 0);
  ASSERT_NE(Slot(14), nullptr);
  SoundStream* first = Slot(14);
  fx.Advance(100);
  g_ScriptTimer = {};
  Scr_Run(Plat_TimeMs(), 0);
  ASSERT_NE(Slot(10), nullptr);
  EXPECT_TRUE(SndStream_IsFadingOut(first));
  fx.Advance(100);
  EXPECT_EQ(first->state.load(), SND_STATE_STOPPED) << "faded out in 75 ms";
  EXPECT_STREQ(g_LastVoiceName, "abc002.ogg");

  // Kind 1 on line 1 in bank 1: slot 17 at the kind-1 volume.
  g_VoiceBank = 0;
  Bytes k;
  Voice(k, 1, 1, 0, 0, "k001");
  Wait(k);
  RunScript(k, 1);
  ASSERT_NE(Slot(17), nullptr);
  EXPECT_EQ(Slot(17)->volume.load(), 700);

  // Line 0 speaks in one bank, line 1 then starts in the other: the first line's voice
  // still counts, and stopping all voices reaches it.
  for (int s = 10; s < 19; ++s) Snd_StopSlot(Snd_Device(), s);
  g_VoiceBank = 0;
  Bytes t;
  Voice(t, 0, 0, 0, 0, "abc001");
  Voice(t, 1, 0, 0, 0, "zzz001");
  Wait(t);
  RunScript(t, 1);
  ASSERT_NE(Slot(14), nullptr);
  ASSERT_NE(Slot(11), nullptr);
  EXPECT_EQ(g_VoiceBank, 0u);
  // After 600 ms the 0.2 s voice in slot 11 is over while the 5 s voice in slot 14 goes on, so one
  // voice is left, in the bank that is no longer current.
  fx.Advance(600);
  EXPECT_FALSE(Snd_IsSlotPlaying(Snd_Device(), 11));
  EXPECT_EQ(Voice_AnyPlaying(), 1);
  // -1 fades both lines; the 100 ms that follow cover the 75 ms fade.
  Voice_FadeOut(-1);
  fx.Advance(100);
  EXPECT_EQ(Voice_AnyPlaying(), 0);
  EXPECT_EQ(Slot(14)->state.load(), SND_STATE_STOPPED);
}

TEST_F(Device, VoiceOperandsNamesAndSwitches) {
  Test_WriteArchive("voice.arc", {{"abc001.ogg", Tone(1)}});
  // The line gives character 3 the prefixes xyz and ABC, and the lookup ignores case. A name
  // shorter than a prefix, or one matching none, gives 0.
  Voice_ParsePrefixLists("# character codes\n3=xyz,ABC\n");
  EXPECT_EQ(Voice_CharacterOfFile("abc001"), 3);
  EXPECT_EQ(Voice_CharacterOfFile("ab"), 0);
  EXPECT_EQ(Voice_CharacterOfFile("qqq001"), 0);
  Name_SetDefault();
  Bytes b;
  Voice(b, 0, 2, 0, 0, "abc001");          // kind 2
  Voice(b, 0, 0, 0, 12, "abc001");         // no such switch
  Voice(b, 0, 0, 0, 0, "abc001", 7, 0);    // no such plane
  Voice(b, 0, 0, 0, 0, "abc001", 2, 100);  // no such object
  // Reached if each of the four refused voices was passed over without halting the script.
  b.Var(1, 53, 1);
  Voice(b, 0, 0, 55, 0, "abc001R.ogg");    // the "R" variant while the name is the default
  Wait(b);
  RunScript(b, 1);
  EXPECT_EQ(Scr_GetVar(53), 1);
  SoundStream* s = Slot(14);
  ASSERT_NE(s, nullptr) << "abc001R plays as abc001";
  EXPECT_EQ(s->pan.load(), 550);
  // The character operand was 0, so the number comes from the file name's prefix.
  EXPECT_EQ(g_VoiceLines[0].character, 3);
  EXPECT_EQ(g_VoiceLines[0].playing, 1u);

  // The switch of the character operand mutes it; the box says nothing.
  Snd_StopSlot(Snd_Device(), 10);
  // Slot 10 is emptied first, as the next voice would land there. A voice that is switched off
  // must stay silent without a message, while the missing file below raises exactly one box.
  g_Settings.Mute[4] = 1;
  Bytes m;
  Voice(m, 0, 0, 0, 4, "abc001");
  Wait(m);
  RunScript(m, 1);
  EXPECT_EQ(Slot(10), nullptr);
  EXPECT_TRUE(Test_Boxes().empty());
  Bytes missing;
  Voice(missing, 0, 0, 0, 0, "nope");
  Wait(missing);
  RunScript(missing, 1);
  ASSERT_EQ(Test_Boxes().size(), 1u);
}

TEST_F(Device, PanFollowsThePicture) {
  // The picture is 400 wide with its left edge at 200. The result fits 200 * 1000 / (640 + 400 /
  // 2), cut to 238; a left edge of 400 gives 476 the same way.
  VoiceLayerView v = {1, "", 0, 400, 200};
  EXPECT_EQ(Voice_PanFromLayer(v, 0), 238);
  v.destLeft = -3000;
  // A picture far off to the side is held at the end of the range, -1000.
  EXPECT_EQ(Voice_PanFromLayer(v, 0), -1000);
  v.sourceRight = -1280;
  EXPECT_EQ(Voice_PanFromLayer(v, 0), 0) << "no division by zero";

  // pan.dat: a count beyond the data is refused; names end inside their fields.
  std::vector<u8> dat = {3, 0, 0, 0};
  auto record = [&](i32 faceX, const char* picture, const char* prefix) {
    u8 r[32] = {};
    std::memcpy(r, &faceX, 4);
    std::memcpy(r + 4, picture, std::min<size_t>(13, std::strlen(picture)));
    std::memcpy(r + 17, prefix, std::min<size_t>(15, std::strlen(prefix)));
    dat.insert(dat.end(), r, r + 32);
  };
  record(0, "chara01", "zzz");
  record(0, "CHARA02", "abc");
  record(-40, "chara01", "abc");  // a second record of a picture is never tried
  PanTable t;
  // One byte short of the third record refuses the whole table and leaves its count at 0.
  EXPECT_FALSE(Voice_ParsePanTable(dat.data(), dat.size() - 1, &t));
  EXPECT_EQ(t.count, 0u);
  dat[0] = 4;
  EXPECT_FALSE(Voice_ParsePanTable(dat.data(), dat.size(), &t));
  dat[0] = 3;
  ASSERT_TRUE(Voice_ParsePanTable(dat.data(), dat.size(), &t));
  std::vector<u8> longName = {1, 0, 0, 0};
  // One record, 4 + 32 bytes, without any zero byte in its names. Each is cut one byte below its
  // field size, to 12 and 14, which leaves room for the end mark.
  longName.resize(36, 'x');
  PanTable t2;
  ASSERT_TRUE(Voice_ParsePanTable(longName.data(), longName.size(), &t2));
  EXPECT_EQ(std::strlen(t2.records[0].picture), 12u);
  EXPECT_EQ(std::strlen(t2.records[0].voicePrefix), 14u);
  fx.dir.WriteFile("pan.dat", dat);
  Voice_CreatePanTable();
  ASSERT_EQ(g_PanTable->count, 3u);

  auto place = [](int l, const char* name, i32 destLeft) {
    LayerRecord& r = g_Layers[l];
    r.shown = 1;
    // Copies at most one byte less than the field holds; the end mark relies on the layers having
    // been cleared by the fixture.
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.sourceRect = {0, 0, 400, 600};
    r.destRect = {destLeft, 0, destLeft + 400, 600};
  };
  place(1, "chara01", 100);
  place(3, "chara02", 200);
  VoiceLayerView views[7];
  for (int l = 0; l < 7; ++l) ASSERT_EQ(Scene_GetLayerView(l, &views[l]), 1);
  i32 faceX = 0, layer = 0;
  // Layer 1 shows chara01, whose first record wants the prefix zzz, so the search goes on to layer
  // 3. There CHARA02 matches whatever its case, and its left edge of 200 gives 238.
  EXPECT_EQ(Voice_PanFromPictures("abc001", views, &faceX, &layer), 238);
  EXPECT_EQ(layer, 3) << "layer 1's picture matches but not its voice prefix";
  EXPECT_EQ(Voice_PanFromPictures("qqq001", views, &faceX, &layer), VOICE_PAN_NONE);

  Test_WriteArchive("voice.arc", {{"abc001.ogg", Tone(5)}});
  Bytes b;
  Voice(b, 0, 1, 101, 0, "abc001");
  Wait(b);
  RunScript(b, 1);
  SoundStream* s = Slot(16);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pan.load(), 238);
  // The picture moves while its kind-1 voice plays.
  g_Layers[3].destRect.left = 400;
  Voice_ReapplyPan();
  fx.Advance(40);
  // The new pan reaches the stream, and then its output buffer, as time passes; switching pan off
  // below centres the stream at once.
  EXPECT_EQ(s->pan.load(), 476);
  EXPECT_EQ(SndBuf_GetPan(s->buffer), Snd_PanToDsPan(476));
  g_Settings.DisablePan = 1;
  Voice_ReapplyPan();
  EXPECT_EQ(s->pan.load(), 0);
}

TEST_F(Device, ReplayChoosesThePairAndPlaysIt) {
  ReplayEntryView e = {};
  auto voice = [](const char* name, i32 pan, u32 kind) {
    ReplayVoice v = {};
    v.present = 1;
    v.a = pan;
    v.b = 7;
    std::strncpy(v.name, name, sizeof v.name - 1);
    v.kind = kind;
    return v;
  };
  e.voice = voice("own.ogg", 100, 0);
  e.appendCount = 1;
  e.appends[0].startLine = 1;
  e.appends[0].voice = voice("app.ogg", 0, 0);
  ReplayVoice a, b;
  Msg_ChooseVoicePair(e, 0, 0, &a, &b);
  EXPECT_STREQ(a.name, "own.ogg");
  Msg_ChooseVoicePair(e, 1, 0, &a, &b);
  EXPECT_STREQ(a.name, "app.ogg");
  Msg_ChooseVoicePair(e, -1, 1, &a, &b);
  EXPECT_STREQ(a.name, "app.ogg");
  Msg_ChooseVoicePair(e, -1, 0, &a, &b);
  EXPECT_STREQ(a.name, "own.ogg");

  Test_WriteArchive("voice.arc", {{"own.ogg", Tone(2)}, {"two.ogg", Tone(2)}});
  // The first missing from every archive: the second is not tried.
  Msg_PlayVoicePair(voice("gone.ogg", 0, 0), voice("two.ogg", 0, 0));
  for (int s = 10; s < 18; ++s) EXPECT_EQ(Slot(s), nullptr);
  // A switched-off first is skipped and the second still plays; kind 1 asks Mute[18].
  g_Settings.Mute[18] = 1;
  g_Settings.DisablePan = 1;
  // The first voice is of kind 1 and so falls to the switch, while the second is of kind 0 and
  // does not.
  Msg_PlayVoicePair(voice("own.ogg", 0, 1), voice("two.ogg", 300, 0));
  // The slot is looked up with the bank as it stands after the call, since playing may have
  // switched it.
  int slot = 10 + g_VoiceChannelMap[0 + 2 + 4 * g_VoiceBank];
  ASSERT_NE(Slot(slot), nullptr);
  EXPECT_EQ(Slot(slot)->pan.load(), 0) << "DisablePan centres a replay";
  EXPECT_EQ(Slot(slot)->reverb, 0u) << "the character value is no reverb";
}

// The voice archives of the folder table: with InstallType 2 nothing is looked for in
// InstallSrc.
TEST_F(Device, VoiceArchivesFollowTheInstallType) {
  Plat_MakeDirectory("src");
  std::string here = Plat_GetWorkingDirectory();
  // The one copy of the archive lies in src, so the same call can succeed just when InstallSrc is
  // searched.
  Test_WriteArchive("src/voice.arc", {{"v.ogg", Tone(1)}});
  std::snprintf(g_Settings.InstallDir, sizeof g_Settings.InstallDir, "%s", here.c_str());
  std::snprintf(g_Settings.InstallSrc, sizeof g_Settings.InstallSrc, "%s/src", here.c_str());
  g_Settings.InstallType = 2;
  EXPECT_FALSE(Snd_PlayVoiceFile(10, "v.ogg", 1000, 0, 0));
  // Nothing but the install type changes between the two calls.
  g_Settings.InstallType = 1;
  EXPECT_TRUE(Snd_PlayVoiceFile(10, "v.ogg", 1000, 0, 0));
}

}  // namespace
