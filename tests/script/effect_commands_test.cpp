// The screen-effect commands with their operands as a script gives them: the screen
// effect and its skip rules, the pulse, the reticles, the plane overlay, and variable 991
// selecting the screen frame.
#include <gtest/gtest.h>

#include "app/game_reset.h"
#include "gfx/overlays.h"
#include "gfx/screen_effects.h"
#include "script/scene_script_fixture.h"
#include "text/message_state.h"

namespace {

// Adds builders that pack one command each into bytes, with its operands and a closing zero byte,
// so that Cat can join two of them and the fixture's Run can play them as one script body.
class EffectCommands : public SceneScriptFixture {
 protected:
  // The commands write to globals that outlive the test object, so the game's own reset runs
  // first, while what the base fixture set up still stands.
  void TearDown() override {
    Game_ResetState();
    SceneScriptFixture::TearDown();
  }
  // The operand order is part of the format: noWait lies between b and c, not at the end. Signed
  // values go out as their bit pattern, so repeats -1 becomes the byte 0xFF and a c of 3 is the
  // 16-bit word 3.
  static Bytes Effect(i8 kind, i8 repeats, i16 a, i16 b, i16 noWait, i16 c = 0, i16 d = 0) {
    Bytes x;
    x.u8_(OP_SCREEN_EFFECT).u8_((u8)kind).u8_((u8)repeats).u16_((u16)a).u16_((u16)b).u16_((u16)noWait);
    x.u16_((u16)c).u16_((u16)d).u8_(0);
    return x;
  }
  // Period and peak are single bytes, the colour takes four. SET and START share this operand
  // list, so the same builder serves both.
  static Bytes Pulse(u8 op, u8 period, u8 peak, u8 additive, u32 colour) {
    Bytes x;
    x.u8_(op).u8_(period).u8_(peak).u8_(additive).u32_(colour).u8_(0);
    return x;
  }
  // HIDE carries the marker alone. Coordinates written after it would be read as further script
  // bytes, so x and y are dropped for that command. Marker -1 goes out as 0xFF.
  static Bytes Reticle(u8 op, i8 marker, i16 x, i16 y) {
    Bytes b;
    b.u8_(op).u8_((u8)marker);
    if (op != OP_RETICLE_HIDE) b.u16_((u16)x).u16_((u16)y);
    b.u8_(0);
    return b;
  }
  // The first body is taken by value and extended, so neither of the caller's bodies changes.
  static Bytes Cat(Bytes a, const Bytes& b) {
    a.b.insert(a.b.end(), b.b.begin(), b.b.end());
    return a;
  }
};

TEST_F(EffectCommands, ScreenEffectWaitsForItsCountUnlessToldNot) {
  // Whether the script goes on depends on repeats and noWait together: the quake with count 2
  // holds it, the same quake with noWait 1 does not, and repeats -1 must not hold it because that
  // effect has no end to wait for.
  struct Case {
    const char* what;
    Bytes body;
    bool wentOn;
    i32 kind, repeats;
  } cases[] = {
      {"a counted quake holds the script", Effect(6, 2, 0, 0, 0, 3, 4), false, 6, 2},
      {"noWait goes on", Effect(6, 2, 0, 0, 1), true, 6, 2},
      {"an endless one goes on", Effect(2, -1, 16, 0, 0), true, 2, -1},
      {"kind 5 with -2 holds one frame", Effect(5, -2, 0, 0, 0), false, 5, -2},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each case, so that the kind and repeats found afterwards come from this
    // command and not from the case before.
    g_ScreenEffect = {};
    Run(c.body);
    EXPECT_EQ(WentOn(), c.wentOn);
    EXPECT_EQ(g_ScreenEffect.kind, c.kind);
    EXPECT_EQ(g_ScreenEffect.repeats, c.repeats);
  }
  // The table compares only kind and repeats. This run checks the two operands behind noWait, and
  // leaves a counted effect running for the repeat check and the stop below.
  Run(Effect(6, 2, 0, 0, 0, 3, 4));
  EXPECT_EQ(g_ScreenEffect.c, 3);
  EXPECT_EQ(g_ScreenEffect.d, 4);
  EXPECT_EQ(Fx_ScreenEffectRepeating(), 1);
  g_ScreenEffect.noWait = 1;  // lets the machine run the stop while the quake goes on
  EXPECT_EQ(Fx_ScreenEffectRepeating(), 0);
  Run(Bytes().u8_(OP_SCREEN_EFFECT_STOP).u8_(0));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_ScreenEffect.kind, 0);
}

TEST_F(EffectCommands, SkippingStartsOnlyEndlessEffects) {
  // An endless effect has to be running first: the kind 0 expected after the skipped quake then
  // shows that the command stopped something, not merely that it started nothing.
  Run(Effect(4, -1, 0, 0, 0));
  g_SkipMode = 1;
  Run(Effect(6, 3, 0, 0, 0));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_ScreenEffect.kind, 0) << "the running effect stopped, the new one not started";
  Run(Effect(4, -1, 0, 0, 0));
  EXPECT_EQ(g_ScreenEffect.kind, 4);
  g_SkipMode = 0;
  // The setting alone must act like skip mode, which is off again here. Kind 4 still runs from the
  // step before, so a kind of 0 again means it was stopped.
  g_Settings.EffectSkip = 1;
  Run(Effect(6, 3, 0, 0, 0));
  EXPECT_EQ(g_ScreenEffect.kind, 0);
}

TEST_F(EffectCommands, JitterTableAndKindsThatDoNotExist) {
  // The operand 300 is above the limit for kind 5 and is stored as 256. noWait is 1, so the count
  // of 1 does not matter to the script.
  Run(Effect(5, 1, 300, 0, 1));
  EXPECT_EQ(g_ScreenEffect.a, 256);
  // The complaint about an unknown kind goes to stderr. The capture is ended before the checks, so
  // their own output is not swallowed by it.
  testing::internal::CaptureStderr();
  g_ScreenEffect = {};
  Run(Effect(9, 3, 0, 0, 0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(WentOn()) << "a kind outside 1..8 with a count would hold the script for ever";
  EXPECT_EQ(g_ScreenEffect.kind, 0);
  EXPECT_NE(err.find("screen effect kind"), std::string::npos) << err;
}

TEST_F(EffectCommands, PulseStartsChangesAndStops) {
  // SET comes before any START, so its peak of 90 must not reach the state.
  Run(Pulse(OP_SCREEN_PULSE_SET, 5, 90, 1, 0x123456));
  EXPECT_EQ(g_ScreenPulse.peak, 0) << "a stopped pulse takes no change";
  // The period operand counts in hundreds: 4 gives a counter period of 400. Additive is reduced to
  // a flag, so 7 is stored as 1, and the counter loops endlessly with -1.
  Run(Pulse(OP_SCREEN_PULSE_START, 4, 200, 7, 0x00FF00));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_ScreenPulse.active, 1u);
  EXPECT_EQ(g_ScreenPulse.peak, 200);
  EXPECT_EQ(g_ScreenPulse.additive, 1u);
  EXPECT_EQ(g_ScreenPulse.colour, 0x00FF00u);
  EXPECT_EQ(g_ScreenPulseCounter.period, 400u);
  EXPECT_EQ(g_ScreenPulseCounter.loops, -1);
  EXPECT_EQ(g_ScreenPulseCounter.active, 1u);
  // The pulse is running now, so SET takes effect: the peak goes from 200 to 90.
  Run(Pulse(OP_SCREEN_PULSE_SET, 0, 90, 0, 0x123456));
  EXPECT_EQ(g_ScreenPulse.peak, 90);
  EXPECT_EQ(g_ScreenPulseCounter.active, 0u) << "a period of 0 stops the counter";
  Run(Bytes().u8_(OP_SCREEN_PULSE_STOP).u8_(0));
  EXPECT_EQ(g_ScreenPulse.active, 0u);
  // Skipped effects leave a stopped pulse stopped.
  g_Settings.EffectSkip = 1;
  // With effects skipped, START still stores its operands, here the peak of 200, but does not set
  // active.
  Run(Pulse(OP_SCREEN_PULSE_START, 4, 200, 0, 0xFF));
  EXPECT_EQ(g_ScreenPulse.active, 0u);
  EXPECT_EQ(g_ScreenPulse.peak, 200);
}

TEST_F(EffectCommands, ReticlesSetMoveShowAndHide) {
  // SET places the marker at 100, 120 and SHOW sends it on to 300, 320. The old place stays in
  // prevX as the start of the movement, which lasts 200.
  Run(Cat(Reticle(OP_RETICLE_SET, 2, 100, 120), Reticle(OP_RETICLE_SHOW, 2, 300, 320)));
  EXPECT_TRUE(WentOn());
  // A reference into the global array, so the checks after each later Run read the new state.
  const ReticleMarker& m = g_ReticleMarkers[2];
  EXPECT_EQ(m.shown, 1u);
  EXPECT_EQ(m.ringShown, 1u);
  EXPECT_EQ(m.prevX, 100);
  EXPECT_EQ(m.x, 300);
  EXPECT_EQ(m.y, 320);
  EXPECT_EQ(m.move.active, 1u);
  EXPECT_EQ(m.move.period, 200u);
  // The movement starts from the last target, so prevX becomes 300 and not 100. The -5 must
  // survive its trip through an unsigned 16-bit operand.
  Run(Reticle(OP_RETICLE_MOVE, 2, -5, 7));
  EXPECT_EQ(m.prevX, 300);
  EXPECT_EQ(m.x, -5);
  Run(Reticle(OP_RETICLE_HIDE, 2, 0, 0));
  EXPECT_EQ(m.shown, 0u);
  EXPECT_EQ(m.ringShown, 0u);
  EXPECT_EQ(m.move.active, 0u);
  ReticleMarker before[RETICLE_MARKER_COUNT];
  std::memcpy(before, g_ReticleMarkers, sizeof before);
  // 6 is one past the last marker and -1 one before the first. The snapshot covers the whole
  // array, so a change to any of the six markers would show.
  Run(Cat(Reticle(OP_RETICLE_SET, 6, 1, 1), Reticle(OP_RETICLE_SHOW, -1, 1, 1)));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(std::memcmp(before, g_ReticleMarkers, sizeof before), 0) << "markers outside 0..5 are ignored";
}

TEST_F(EffectCommands, PlaneOverlayLoadsFreesAndStopsOnAMissingPicture) {
  Pack({{"ovl.kel", ColourKel(1280, 720,
                              [](int, int) {
                                return Rgb{0, 0, 200};
                              })},
        {"ovl.msk", MaskKel(1280, 720, 127)}});
  Run(Bytes().u8_(OP_PLANE_OVERLAY_LOAD).u8_(3).str("ovl"));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_PlaneOverlay.shown, 1u);
  EXPECT_EQ(g_PlaneOverlay.position, 3);
  EXPECT_STREQ(g_PlaneOverlay.name, "ovl");
  Run(Bytes().u8_(OP_PLANE_OVERLAY_FREE).u8_(0));
  EXPECT_EQ(g_PlaneOverlay.shown, 0u);
  // A missing picture is treated more strictly than a bad kind or marker: Run returns 0, the
  // script does not go on and a message box appears.
  EXPECT_EQ(Run(Bytes().u8_(OP_PLANE_OVERLAY_LOAD).u8_(3).str("gone")), 0);
  EXPECT_FALSE(WentOn());
  EXPECT_FALSE(Test_Boxes().empty());
}

TEST_F(EffectCommands, Variable991SelectsTheScreenFrame) {
  Pack({{"sepfrm.kel", ColourKel(1280, 720,
                                 [](int, int) {
                                   return Rgb{200, 0, 0};
                                 })},
        {"sepfrm.msk", MaskKel(1280, 720, 255)}});
  // No frame command exists in this script: writing variable 991 with operation 1 is what selects
  // frame 2 and loads its picture into the slot.
  Run(Bytes().Var(1, VAR_SCREEN_FRAME, 2));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_ScreenFrame.current, 2);
  EXPECT_EQ(g_ScreenFrame.fadePending, 1u);
  EXPECT_NE(Gfx_SlotSurface(SLOT_SCREEN_FRAME), nullptr);
  Run(Bytes().Var(1, VAR_SCREEN_FRAME, 2));
  EXPECT_EQ(g_ScreenFrame.fadePending, 1u) << "an unchanged variable selects nothing";
  // 65535 has all sixteen bits set. The write itself is accepted and the script goes on, but the
  // frame falls back to 0.
  Run(Bytes().Var(1, VAR_SCREEN_FRAME, 65535));
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_ScreenFrame.current, 0) << "a number that names no frame shows none";
  Run(Bytes().Var(1, VAR_SCREEN_FRAME, 1));
  EXPECT_EQ(g_ScreenFrame.current, 1);
  EXPECT_EQ(g_ScreenFrame.direction, 1);
}

}  // namespace
