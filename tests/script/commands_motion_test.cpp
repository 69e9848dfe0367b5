// The layer motion, zoom, camera and inset panel commands on assembled bodies.
#include "script/commands_motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "app/settings.h"
#include "audio/movie.h"
#include "gfx/motion.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/scene_script_fixture.h"
#include "script/vars.h"
#include "text/message_state.h"

namespace {

// Ignores its arguments, so a picture made with it has one flat colour.
Rgb Red(int, int) { return {200, 0, 0}; }

// Appends one motion command and returns the same body, so calls can be chained. The order and
// width of the fields must match what the command reads, or everything after it is misread.
Bytes& Motion(Bytes& b, u8 code, u16 dx, u16 dy, u32 duration, i16 fadeKind = 0, u32 fadeMs = 0, u32 delay = 0) {
  return b.u8_(OP_LAYER_MOTION)
      .u8_(code)
      .u16_(dx)
      .u16_(dy)
      .u32_(duration)
      .u16_((u16)fadeKind)
      .u32_(fadeMs)
      .u32_(delay)
      .u8_(0);
}
// Takes the layer's own number, with 0 for the background. Zooms are in percent and the rotation
// is in tenths of a degree.
Bytes& ZoomAnim(Bytes& b, int L, i16 zx, i16 zy, i8 dir, i16 rot, u32 duration, i16 fadeKind = 0) {
  return b.u8_(OP_LAYER_ZOOM_ANIM)
      .u8_((u8)L)
      .u16_((u16)zx)
      .u16_((u16)zy)
      .u8_((u8)dir)
      .u16_((u16)rot)
      .u32_(duration)
      .u16_((u16)fadeKind)
      .u32_(0)
      .u32_(0);
}
// The three group start commands share this layout; the opcode decides whether the motions, the
// zooms or both begin.
Bytes& GroupStart(Bytes& b, u8 op, u8 mayContinue, i8 easing, i8 hurry, u32 delay) {
  return b.u8_(op).u8_(mayContinue).u8_((u8)easing).u8_((u8)hurry).u32_(delay).u8_(0);
}
Bytes& Xy(Bytes& b, u8 op, i16 x, i16 y) { return b.u8_(op).u16_((u16)x).u16_((u16)y).u8_(0); }

class MotionCommands : public SceneScriptFixture {};

TEST_F(MotionCommands, LayerCodeSelectsLayerAndKind) {
  // 0 to 6 move the layer of that number, 101 to 106 shake it, and codes from 201 and from 211
  // move it with a fade direction of -1 or 1. The background has the plain form alone: 100, 200
  // and 210 do nothing.
  struct Case {
    u8 code;
    int layer;  // -1: nothing happens
    u32 shake;
    i32 fadeDirection;
  } cases[] = {
      {0, 0, 0, 0},    {5, 5, 0, 0},   {6, 6, 0, 0},    {7, -1, 0, 0},   {100, -1, 0, 0}, {101, 1, 1, 0},
      {103, 3, 1, 0},  {106, 6, 1, 0}, {107, -1, 0, 0}, {200, -1, 0, 0}, {201, 1, 0, -1}, {205, 5, 0, -1},
      {210, -1, 0, 0}, {211, 1, 0, 1}, {216, 6, 0, 1},  {217, -1, 0, 0}, {255, -1, 0, 0},
  };
  for (const Case& c : cases) {
    Scene_ResetLayers();
    // Each layer's left edge is its own number and the background's source starts at 300, so
    // startRect.left tells below which rectangle the motion started from.
    for (int L = 0; L < LAYER_COUNT; ++L) g_Layers[L].destRect = {L, 10, L + 50, 60};
    g_Layers[0].sourceRect = {300, 0, 1580, 720};
    Bytes b;
    // 0xFFF6 is -10 when read as a signed 16-bit number, which is what dy must become.
    Motion(b, c.code, 40, 0xFFF6, 500, -1, 250, 70);
    ASSERT_EQ(Run(b), 1);
    EXPECT_TRUE(WentOn()) << (int)c.code;
    for (int L = 0; L < LAYER_COUNT; ++L) {
      const LayerRecord& r = g_Layers[L];
      // For a code that selects nothing, the expected layer is -1, so this branch checks every
      // layer.
      if (L != c.layer) {
        EXPECT_EQ(r.motionActive, 0u) << "code " << (int)c.code << " layer " << L;
        continue;
      }
      EXPECT_EQ(r.motionActive, 1u) << (int)c.code;
      EXPECT_EQ(r.shake, c.shake) << (int)c.code;
      EXPECT_EQ(r.fadeDirection, c.fadeDirection) << (int)c.code;
      EXPECT_EQ(r.dx, 40);
      EXPECT_EQ(r.dy, -10);
      EXPECT_EQ(r.duration, 500u);
      EXPECT_EQ(r.fadeKind, -1);
      EXPECT_EQ(r.fadeDuration, 250u);
      EXPECT_EQ(r.delay, 70u);
      EXPECT_EQ(r.startRect.left, L == 0 ? 300 : L) << "the background moves its window";
    }
  }
  // The last case reset the layers and its code 255 did nothing, so the background is still hidden
  // before code 0 is tried.
  EXPECT_EQ(g_Layers[0].shown, 0u);
  Bytes b;
  Motion(b, 0, 40, 0, 500);
  Motion(b, 2, 40, 0, 0);  // duration 0: stored, not armed
  Run(b);
  EXPECT_EQ(g_Layers[0].shown, 1u) << "code 0 shows the background";
  EXPECT_EQ(g_Layers[2].motionActive, 0u);
  EXPECT_EQ(g_Layers[2].dx, 40);
}

TEST_F(MotionCommands, GroupStartYieldsHoldsTheScriptAndRunsTheGroup) {
  StillLayer(1, 100, 0, 20, 20, {1, 2, 3}, 255);
  Bytes b;
  Motion(b, 1, 100, 0, 300);
  GroupStart(b, OP_MOTION_GROUP_START, 0, 1, 0, 0);
  // Set by hand to see the group start clear it.
  g_Layers[1].changed = 1;
  ASSERT_EQ(Run(b), 1);
  EXPECT_FALSE(WentOn());
  const LayerMotionGroup& g = g_LayerMotionGroup;
  EXPECT_EQ(g.running, 1u);
  EXPECT_EQ(g.easing, 1u);
  EXPECT_EQ(g.waiting, 0u);
  EXPECT_EQ(g.startTime, Plat_TimeMs());
  EXPECT_EQ(g_Layers[1].changed, 0u);
  EXPECT_EQ(Anim_MotionGroupBusy(), 1);
  // Held while it runs.
  PlatHeadless_SetTime(Plat_TimeMs() + 150);
  // Half of the 300 ms has passed, so the group goes on and the script stays held.
  Scene_StepLayerMotions();
  EXPECT_EQ(Scr_Run(Plat_TimeMs(), 0), 1);
  EXPECT_FALSE(WentOn());
  PlatHeadless_SetTime(Plat_TimeMs() + 150);
  // The step has to come before the script runs: it is what ends the group, and the script is held
  // until then. The layer ends at 100 + 100 = 200.
  Scene_StepLayerMotions();
  EXPECT_EQ(g_Layers[1].destRect.left, 200);
  EXPECT_EQ(g.running, 0u);
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_TRUE(WentOn());
}

TEST_F(MotionCommands, ScriptMayContinueRunsOnlyTheGroupWaitCommands) {
  StillLayer(1, 100, 0, 20, 20, {1, 2, 3}, 255);
  Bytes b;
  Motion(b, 1, 100, 0, 300);
  GroupStart(b, OP_MOTION_GROUP_START, 1, 0, 0, 50);
  b.Var(1, 11, 1);                            // a variable command runs
  b.u8_(OP_LAYER_SHOW).u8_(0).u8_(0).u8_(0);  // a layer command waits for the group
  Run(b);
  EXPECT_EQ(g_LayerMotionGroup.waiting, 1u);
  EXPECT_EQ(g_LayerMotionGroup.delay, 50u);
  // A group that lets the script go on does not count as busy, though it is still running.
  // Variable commands get through on the first answer, while layer commands wait on the second.
  EXPECT_EQ(Anim_MotionGroupBusy(), 0);
  EXPECT_EQ(Anim_GroupRunning(), 1);
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_EQ(Scr_GetVar(11), 1);
  EXPECT_EQ(g_Layers[1].shown, 1u) << "held before the layer command";
  // Leaving the sub-script clears the groups.
  Scr_SkipSubScript();
  EXPECT_EQ(g_LayerMotionGroup.running, 0u);
  EXPECT_EQ(g_LayerZoomGroup.running, 0u);
  EXPECT_EQ(g_LayerZoomGroup.waiting, 0u);
  EXPECT_EQ(g_LayerMotionGroup.delay, 0u);
}

TEST_F(MotionCommands, GroupStartWhileSkippingHurries) {
  StillLayer(1, 100, 0, 20, 20, {1, 2, 3}, 255);
  struct Case {
    bool skip, effectSkip;
    i8 hurry;
    u32 duration, delay;
  } cases[] = {
      {false, false, 0, 900, 300}, {true, false, 0, 300, 100}, {false, true, 2, 100, 0}, {true, false, 1, 900, 300}};
  // With hurry 0, either skip mode or EffectSkip cuts times to a third: 900 to 300 and the delay
  // 300 to 100. Hurry 2 gives 100 and no delay, and hurry 1 leaves the times alone even while
  // skipping.
  for (const Case& c : cases) {
    // The groups of the case before are still running and would hold the new script.
    g_LayerMotionGroup = g_LayerZoomGroup = {};
    g_SkipMode = c.skip;
    g_Settings.EffectSkip = c.effectSkip;
    Bytes b;
    Motion(b, 1, 100, 0, 900, 0, 0, 300);
    ZoomAnim(b, 1, 200, 200, 0, 0, 900);
    GroupStart(b, OP_GROUPS_START, 0, 0, c.hurry, 0);
    Run(b);
    EXPECT_EQ(g_Layers[1].duration, c.duration) << c.skip << c.effectSkip << (int)c.hurry;
    EXPECT_EQ(g_Layers[1].delay, c.delay);
    EXPECT_EQ(g_Layers[1].zoomAnimDuration, c.duration) << "both groups";
    EXPECT_EQ(g_LayerZoomGroup.running, 1u);
  }
  // Skip mode is global and would shorten the times in later tests.
  g_SkipMode = 0;
}

TEST_F(MotionCommands, BackgroundFadePicture) {
  FillRgb(SLOT_PAGE_A, {9, 8, 7});
  struct Case {
    u8 op;
    i16 fadeKind, zoomFadeKind;
    Rgb want;
  } cases[] = {
      {OP_MOTION_GROUP_START, 1, 0, {9, 8, 7}},   {OP_MOTION_GROUP_START, -2, 0, {255, 255, 255}},
      {OP_MOTION_GROUP_START, -1, 0, {0, 0, 0}},  {OP_ZOOM_GROUP_START, 0, 1, {9, 8, 7}},
      {OP_ZOOM_GROUP_START, 0, -1, {0, 0, 0}},    {OP_ZOOM_GROUP_START, 0, -2, {255, 255, 255}},
      {OP_GROUPS_START, 0, 2, {9, 8, 7}},         {OP_GROUPS_START, -2, -1, {0, 0, 0}},
      {OP_GROUPS_START, -2, -2, {255, 255, 255}},
  };
  // A fade kind above 0 takes the picture on page A, -1 gives black and -2 white. When both groups
  // start together the zoom's kind decides: -2 for the motion with -1 for the zoom gives black.
  for (const Case& c : cases) {
    g_LayerMotionGroup = g_LayerZoomGroup = {};
    // Filled with a colour that no case expects, so the picture of the case before cannot pass.
    FillRgb(SLOT_LAYER_FADE, {1, 1, 1});
    g_Layers[0].fadeKind = c.fadeKind;
    g_Layers[0].zoomFadeKind = c.zoomFadeKind;
    Bytes b;
    GroupStart(b, c.op, 0, 0, 0, 0);
    Run(b);
    EXPECT_EQ(PixelAt(SLOT_LAYER_FADE, 4, 4), c.want) << (int)c.op << " " << c.fadeKind << " " << c.zoomFadeKind;
  }
}

TEST_F(MotionCommands, LayerZoomAtOnce) {
  StillLayer(2, 100, 50, 200, 400, {1, 2, 3}, 255);
  Bytes b;
  // Here the layer byte counts the characters from 0, so 1 means layer 2. The zoom animation takes
  // the layer's own number instead.
  b.u8_(OP_LAYER_ZOOM).u8_(1).u16_(200).u16_(200).u16_(0).u8_(0);
  Run(b);
  const LayerRecord& r = g_Layers[2];
  EXPECT_EQ(r.zoomed, 1u);
  EXPECT_EQ(r.rezoom, 1u);
  EXPECT_EQ(r.zoomX, 2.0);
  // The layer is 200 wide from 100, so its middle is at 200; at twice the width it runs from 0 to
  // 400.
  EXPECT_EQ(r.zoomDestRect.left, 0);
  // Made by hand so that its release can be seen when the layer goes back to unzoomed.
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_LAYER_ZOOM_FIRST + 2, 8, 8));
  // The camera maps every shown, zoomed character again.
  Bytes cam;
  cam.u8_(OP_SET_CAMERA_MODE).u8_(1).u8_(0);
  Xy(cam, OP_CAMERA_CENTRE, 200, 250);
  Run(cam);
  EXPECT_EQ(g_CameraMode, 1u);
  EXPECT_EQ(r.zoomDestRect.top, 0);
  // The layer runs from 50 to 450. Doubled about the camera centre at 250 that is -150 to 650, and
  // the top is cut to 0.
  EXPECT_EQ(r.zoomDestRect.bottom, 650);
  // 100 %, 100 %, no rotation: back to unzoomed, the zoom surface released. Zooms of 0 %
  // or less and layers outside 0..5 are refused.
  Bytes off;
  off.u8_(OP_LAYER_ZOOM).u8_(1).u16_(0).u16_(200).u16_(0).u8_(0);
  off.u8_(OP_LAYER_ZOOM).u8_(6).u16_(200).u16_(200).u16_(0).u8_(0);
  Run(off);
  EXPECT_EQ(r.zoomed, 1u);
  Bytes unzoom;
  unzoom.u8_(OP_LAYER_ZOOM).u8_(1).u16_(100).u16_(100).u16_(0).u8_(0);
  Run(unzoom);
  EXPECT_EQ(r.zoomed, 0u);
  EXPECT_EQ(r.zoomX, 1.0);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_LAYER_ZOOM_FIRST + 2), nullptr);
}

TEST_F(MotionCommands, BackgroundZoomRefusesToShrink) {
  Background(1920, 1080, Red);
  Bytes b;
  // The background must fill the screen, so neither direction may go below 100 %; exactly 100 is
  // allowed.
  b.u8_(OP_BG_ZOOM).u16_(150).u16_(100).u16_(700).u16_(400).u8_(0);
  Run(b);
  const LayerRecord& bg = g_Layers[0];
  EXPECT_EQ(bg.zoomed, 1u);
  EXPECT_EQ(bg.zoomX, 1.5);
  EXPECT_EQ(bg.zoomY, 1.0);
  EXPECT_EQ(g_ZoomCentreTarget.x, 700);
  EXPECT_TRUE(Test_Boxes().empty());
  Bytes shrink;
  // One direction below 100 % is enough to refuse, even with 200 in the other. The zoom in force
  // is dropped as well, and the centre returns to 640, the middle of a 1280 wide screen.
  shrink.u8_(OP_BG_ZOOM).u16_(50).u16_(200).u16_(700).u16_(400).u8_(0);
  Run(shrink);
  ASSERT_EQ(Test_Boxes().size(), 1u);
  EXPECT_NE(Test_Boxes()[0].find("BG面の縮小はできません"), std::string::npos);
  EXPECT_EQ(bg.zoomed, 0u);
  EXPECT_EQ(bg.zoomX, 1.0);
  EXPECT_EQ(g_ZoomCentre.x, 640);
  // The animation may not shrink it either; targets of 0 % or less are refused outright.
  Bytes anim;
  ZoomAnim(anim, 0, 80, 120, 0, 0, 500);
  ZoomAnim(anim, 3, 0, 120, 0, 0, 500);
  Xy(anim, OP_ZOOM_CENTRE, 900, 500);
  Run(anim);
  // Only the background's attempt adds a message; the target of 0 % for layer 3 is refused
  // silently.
  EXPECT_EQ(Test_Boxes().size(), 2u);
  EXPECT_EQ(bg.zoomAnimActive, 1u);
  // The animation is still armed, but both targets become 1.0, including the one that asked for
  // 120 %.
  EXPECT_EQ(bg.zoomAnimTargetX, 1.0);
  EXPECT_EQ(bg.zoomAnimTargetY, 1.0);
  EXPECT_EQ(g_Layers[3].zoomAnimActive, 0u);
  EXPECT_EQ(g_ZoomCentreTarget.x, 900);
}

TEST_F(MotionCommands, ZoomAnimationArmsFromTheCurrentZoom) {
  StillLayer(4, 0, 0, 20, 20, {1, 2, 3}, 255);
  // Differs from the resting values, so the checks show that the animation starts from the layer's
  // present state.
  g_Layers[4].zoomX = 1.5;
  g_Layers[4].rotation = 10.0;
  g_ZoomCentre = {700, 300};
  Bytes b;
  // 250 and 50 percent become 2.5 and 0.5, and -900 tenths of a degree become -90.
  ZoomAnim(b, 4, 250, 50, 1, -900, 400, -2);
  Run(b);
  const LayerRecord& r = g_Layers[4];
  EXPECT_EQ(r.zoomAnimActive, 1u);
  EXPECT_EQ(r.zoomAnimStartX, 1.5);
  EXPECT_EQ(r.zoomAnimTargetX, 2.5);
  EXPECT_EQ(r.zoomAnimTargetY, 0.5) << "characters may shrink";
  EXPECT_EQ(r.zoomAnimStartRotation, 10.0);
  EXPECT_EQ(r.rotationDirection, 1);
  EXPECT_DOUBLE_EQ(r.rotationDelta, -90.0);
  EXPECT_EQ(r.zoomAnimCentreStartX, 700);
  EXPECT_EQ(r.zoomFadeKind, -2);
}

// ---- inset panel ------------------------------------------------------------------------

class InsetCommands : public MotionCommands {
 protected:
  void SetUp() override {
    MotionCommands::SetUp();
    // The picture and its mask share a base name, so loading "panel" finds both.
    Pack({{"panel.kel", ColourKel(400, 300, Red)}, {"panel.msk", MaskKel(400, 300, 255)}});
  }
  static Bytes& Load(Bytes& b, i16 x, i16 y) {
    return b.u8_(OP_INSET_LOAD).u16_((u16)x).u16_((u16)y).u32_(0).u8_(0).str("panel");
  }
  static Bytes& Frame(Bytes& b, i16 x, i16 y, i16 w, i16 h) {
    return b.u8_(OP_INSET_FRAME).u16_((u16)x).u16_((u16)y).u16_((u16)w).u16_((u16)h).u8_(0);
  }
  static Bytes& Scroll(Bytes& b, i16 dx, i16 dy, u32 ms, i8 easing, u8 skipMode, i16 fadeKind, u32 fadeMs) {
    return b.u8_(OP_INSET_SCROLL)
        .u16_((u16)dx)
        .u16_((u16)dy)
        .u32_(ms)
        .u8_((u8)easing)
        .u8_(skipMode)
        .u16_((u16)fadeKind)
        .u32_(fadeMs)
        .u8_(0);
  }
};

TEST_F(InsetCommands, LoadFrameAndMove) {
  Bytes b;
  Load(b, -10, 20);
  Frame(b, 50, 60, 200, 100);
  // The command names the place to reach, while the panel stores the way there: from 50, 60 to
  // 150, 30 is 100 across and -30 down.
  b.u8_(OP_INSET_MOVE).u16_(150).u16_(30).u32_(400).u8_(0);
  ASSERT_EQ(Run(b), 1);
  EXPECT_FALSE(WentOn());
  const InsetPanel& ip = g_InsetPanel;
  EXPECT_EQ(ip.active, 1u);
  EXPECT_STREQ(ip.name, "panel");
  EXPECT_EQ(ip.imageRect.right, 400);
  EXPECT_EQ(ip.contentRect.left, -10) << "literal coordinates are signed";
  // The content takes the frame's width: -10 + 200 = 190.
  EXPECT_EQ(ip.contentRect.right, 190);
  EXPECT_EQ(ip.frameRect.left, 50);
  EXPECT_NE(g_InsetPanelMask, nullptr);
  EXPECT_EQ(ip.frameMoveActive, 1u);
  EXPECT_EQ(ip.frameMoveDx, 100);
  EXPECT_EQ(ip.frameMoveDy, -30);
  EXPECT_EQ(Anim_InsetMoving(), 1);
  // Held while the move runs; it ends at its target.
  PlatHeadless_SetTime(Plat_TimeMs() + 400);
  // The time is up, but the script stays held until a step of the panel has ended the move.
  EXPECT_EQ(Scr_Run(Plat_TimeMs(), 0), 1);
  EXPECT_FALSE(WentOn());
  Scene_StepInsetPanel();
  EXPECT_EQ(ip.frameRect.left, 150);
  EXPECT_EQ(ip.frameRect.right, 350);
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_TRUE(WentOn());
}

TEST_F(InsetCommands, FrameLargerThanTheImageClosesThePanel) {
  Bytes b;
  Load(b, 0, 0);
  // The frame would run from 300 to 500, past the image's width of 400.
  Frame(b, 300, 0, 200, 100);
  Run(b);
  ASSERT_EQ(Test_Boxes().size(), 1u);
  EXPECT_NE(Test_Boxes()[0].find("[start]"), std::string::npos);
  EXPECT_EQ(g_InsetPanel.active, 0u);
  // A negative size is refused.
  Bytes neg;
  Load(neg, 0, 0);
  Frame(neg, 0, 0, -5, 100);
  Run(neg);
  EXPECT_EQ(g_InsetPanel.active, 1u);
  // A fresh load frames the whole image, and the refused command leaves that frame as it was.
  EXPECT_EQ(g_InsetPanel.frameRect.right, 400);
}

TEST_F(InsetCommands, ScrollDurationWhenSkipping) {
  // EffectSkip 2 skips effects too, but only setting 1 divides by 3.
  struct Case {
    bool skip;
    i32 effectSkip;
    u8 skipMode;
    u32 want;
  } cases[] = {{false, 0, 0, 900}, {false, 1, 0, 300}, {true, 0, 0, 900}, {false, 1, 2, 0},
               {true, 1, 1, 900},  {false, 2, 0, 900}, {false, 2, 2, 0},  {true, 0, 2, 0}};
  // Skip mode 0 shortens the scroll to a third for EffectSkip 1 alone: g_SkipMode by itself leaves
  // it at 900, unlike a group start. Mode 1 keeps the full time, and mode 2 cuts it to 0 under any
  // kind of skipping listed here.
  for (const Case& c : cases) {
    g_InsetPanel.scrollActive = 0;  // the last case's scroll would hold the script
    g_SkipMode = c.skip;
    g_Settings.EffectSkip = c.effectSkip;
    Bytes b;
    Load(b, 0, 0);
    Frame(b, 0, 0, 200, 100);
    Scroll(b, 150, 50, 900, 0, c.skipMode, 0, 0);
    Run(b);
    EXPECT_EQ(g_InsetPanel.scrollDuration, c.want) << c.skip << c.effectSkip << (int)c.skipMode;
    EXPECT_EQ(g_InsetPanel.scrollActive, 1u);
  }
  // Put back because the flag is global.
  g_SkipMode = 0;
  // A scroll cut to 0 ends at its last position on its next step.
  Scene_StepInsetPanel();
  EXPECT_EQ(g_InsetPanel.scrollActive, 0u);
  EXPECT_EQ(g_InsetPanel.contentRect.left, 150);
  EXPECT_EQ(g_InsetPanel.contentRect.top, 50);
}

TEST_F(InsetCommands, ShowHides) {
  Bytes b;
  Load(b, 0, 0);
  b.u8_(OP_INSET_SHOW).u8_(0).u8_(0);
  Run(b);
  EXPECT_EQ(g_InsetPanel.active, 0u);
  // Hiding the panel keeps its picture loaded.
  EXPECT_NE(Gfx_SlotSurface(SLOT_INSET_PANEL), nullptr);
  // A movie in the panel takes its picture with it; loading the same name brings it back.
  g_MovieState = 4;
  Bytes stop;
  stop.u8_(OP_INSET_SHOW).u8_(1).u8_(0);
  Run(stop);
  EXPECT_EQ(g_MovieState, 0u);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_INSET_PANEL), nullptr);
  EXPECT_EQ(g_InsetPanelMask, nullptr);
  Bytes again;
  // The name is the one loaded before, but the picture and mask are gone, so a load that trusted
  // the name alone would leave the panel empty.
  Load(again, 0, 0);
  Run(again);
  EXPECT_NE(Gfx_SlotSurface(SLOT_INSET_PANEL), nullptr);
  EXPECT_NE(g_InsetPanelMask, nullptr);
}

}  // namespace
