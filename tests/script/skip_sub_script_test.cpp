// Skipping a sub-script (the decide during a logo script): back in the caller after the
// call, with the timer wait, the input lock and the groups cleared, the script's sound
// effect channels freed and the voices fading.
#include <gtest/gtest.h>

#include "audio/audio_test_util.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "gfx/motion_state.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"

namespace {

// Runs a caller script into a sub-script that locks input and blocks on its timer, loads the sound
// slots and the layer groups with state by hand, then skips the sub-script and compares everything
// with what the caller should find. All of it lives in global engine state, so the order counts:
// the call must have happened before the scene number is changed, and the voice bank must be read
// before the skip.
TEST(SkipSubScript, ReturnsToTheCallerAndReleasesWhatTheScriptHeld) {
  Test_ResetEngine();
  SoundFixture fx;
  Bytes main;
  main.Var(1, 1, 1).u8_(OP_CALL_SCRIPT).str("logo");
  // The length so far is the offset just behind the call and its name operand, which is where the
  // skip must put the read pointer back.
  const u32 afterCall = (u32)main.b.size();
  main.Var(1, 3, 3).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  Bytes logo;
  logo.u8_(OP_SET_INPUT_LOCK).u8_(1).u8_(0).u8_(OP_TIMER_START).u8_(100).u8_(0).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  fx.dir.WriteScript("main", main.b);
  fx.dir.WriteScript("logo", logo.b);
  ASSERT_EQ(Scr_LoadScript("main"), 1);
  g_SceneNumber = 21;
  Scr_Run(Plat_TimeMs(), 0);
  ASSERT_STREQ(g_Script.name, "logo");
  ASSERT_EQ(g_ScriptCallStack.depth, 1u);
  ASSERT_EQ(g_InputLocked, 1u);
  ASSERT_EQ(g_ScriptTimer.waiting, 1u);
  // The call was made in scene 21. Changing the number while the sub-script runs shows that the
  // skip brings back the caller's scene rather than leaving the current one.
  g_SceneNumber = 5;

  Test_WriteArchive("snd.arc", {{"ramp.ogg", Test_OggMember(441000, 2, 44100)}});
  for (int slot : {0, 4, SND_SLOT_VOICE_FIRST, SND_SLOT_VOICE_FIRST + 3})
    ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), slot, "snd.arc", "ramp.ogg", 1000, 0, 0, 0, "", 0, 0, 0)) << slot;
  // Slot 20 is the control: it plays the same sound but must survive the skip.
  ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), 20, "snd.arc", "ramp.ogg", 1000, 0, 0, 0, "", 0, 0, 0));
  fx.Advance(50);
  g_LayerMotionGroup.running = 1;
  // A nonzero delay, so that the zero expected after the skip proves a reset.
  g_LayerMotionGroup.delay = 300;
  g_LayerZoomGroup.running = g_LayerZoomGroup.waiting = 1;
  const u32 bank = g_VoiceBank;

  Scr_SkipSubScript();
  EXPECT_STREQ(g_Script.name, "main");
  EXPECT_EQ(g_ScriptCallStack.depth, 0u);
  EXPECT_EQ(Scr_ReadOffset(), afterCall);
  EXPECT_EQ(g_SceneNumber, 21u);
  EXPECT_EQ(g_InputLocked, 0u);
  EXPECT_EQ(g_ScriptTimer.waiting, 0u);
  EXPECT_EQ(g_LayerMotionGroup.running, 0u);
  EXPECT_EQ(g_LayerMotionGroup.delay, 0u);
  EXPECT_EQ(g_LayerZoomGroup.running, 0u);
  EXPECT_EQ(g_LayerZoomGroup.waiting, 0u);
  EXPECT_EQ(Snd_SlotStream(Snd_Device(), 0), nullptr);
  EXPECT_EQ(Snd_SlotStream(Snd_Device(), 4), nullptr);
  ASSERT_NE(Snd_SlotStream(Snd_Device(), 20), nullptr) << "other slots are not the script's channels";
  for (int slot : {SND_SLOT_VOICE_FIRST, SND_SLOT_VOICE_FIRST + 3}) {
    ASSERT_NE(Snd_SlotStream(Snd_Device(), slot), nullptr);
    EXPECT_TRUE(SndStream_IsFadingOut(Snd_SlotStream(Snd_Device(), slot))) << slot;
  }
  EXPECT_NE(g_VoiceBank, bank);
  // The caller goes on after its call.
  EXPECT_EQ(Scr_Run(Plat_TimeMs(), 0), 1);
  // Variable 3 is set by the command right behind the call, so its value shows the caller resumed
  // at the correct offset.
  EXPECT_EQ(Scr_GetVar(3), 3);
  // With no caller the current script simply stays.
  Scr_SkipSubScript();
  EXPECT_STREQ(g_Script.name, "main");
  // These three slots still hold streams, the voices because they were fading and not stopped, so
  // they are stopped here.
  for (int slot : {20, SND_SLOT_VOICE_FIRST, SND_SLOT_VOICE_FIRST + 3}) Snd_StopSlot(Snd_Device(), slot);
}

}  // namespace
