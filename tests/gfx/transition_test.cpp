// The transition core: progress over time, the step-count table, the cut, the cross-fade
// and the additive flash against the blend rule, the skip rules, the end with its page
// flip, the hold time, types outside the table, the animated layers, and the script's
// transition command.
#include "gfx/transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "data/img.h"
#include "game_settings.h"
#include "app/settings.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/anim_plane.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/scene_fixture.h"
#include "gfx/layers.h"
#include "gfx/surface.h"
#include "gfx/transition_mask.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "script/vars.h"
#include "test_support.h"
#include "standin_doubles.h"
#include "text/message_state.h"

namespace {

constexpr u32 kOld = 0x203040;  // COLORREF of the shown page: r 0x40, g 0x30, b 0x20
constexpr u32 kNew = 0xC0A080;  // the target page: r 0x80, g 0xA0, b 0xC0
constexpr u32 kT0 = 100000;

class Transition : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Test_RecordStandIns();
    g_Settings.EffectSkip = 0;
    display.reset();  // a repeated set-up replaces the display
    display = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display->ok());
    for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_EQ(Gfx_CreateSurface(slot, 1280, 720), 1);
    Gfx_FillSlot(SLOT_PAGE_A, kOld);
    Gfx_FillSlot(SLOT_PAGE_B, kNew);
    Gfx_FillSlot(SLOT_SCREEN, 0x000000);
    g_Transition = {};
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    PlatHeadless_SetTime(kT0);
  }
  void TearDown() override {
    display.reset();
    g_Settings.EffectSkip = 0;
  }
  // Starts the transition at kT0 and steps it once at kT0 + ms.
  void StartAndStepAt(int type, u32 duration, u32 ms) {
    PlatHeadless_SetTime(kT0);
    Trans_Start(type, duration);
    StepAt(ms);
  }
  void StepAt(u32 ms) {
    PlatHeadless_SetTime(kT0 + ms);
    Trans_Step();
  }
  static u32 Channel(u32 pixel, int shift) { return (pixel >> shift) & 0xFF; }
  std::unique_ptr<GfxTestDisplay> display;
};

u32 Mix(u32 c1, u32 c2, u32 a) { return (c1 * 256 + (c2 - c1) * a) >> 8; }
u32 Add(u32 c1, u32 c2, u32 a) { return std::min(255u, c1 + ((c2 * a) >> 8)); }

TEST_F(Transition, ProgressFollowsTheClock) {
  g_Transition.startTime = kT0;
  g_Transition.duration = 300;
  struct Case {
    u32 elapsed;
    i32 count;
    u32 want;
  } cases[] = {
      {0, 255, 0},   {150, 255, 127}, {300, 255, 255}, {600, 255, 510},
      {150, 0, 0},   {1, 511, 1},     {299, 1, 0},
  };
  for (const Case& c : cases) {
    PlatHeadless_SetTime(kT0 + c.elapsed);
    EXPECT_EQ(Trans_GetProgress(c.count), c.want) << c.elapsed << " ms of " << c.count;
  }
  g_Transition.duration = 0;
  PlatHeadless_SetTime(kT0 + 5000);
  EXPECT_EQ(Trans_GetProgress(255), 0u) << "no duration, no progress";
  // A value that does not fit 32 bits reads as one past the count.
  g_Transition.duration = 1;
  PlatHeadless_SetTime(kT0 + 0x7FFFFFFF);
  EXPECT_EQ(Trans_GetProgress(767), 768u);
}

TEST_F(Transition, StepCountsComeFromTheTableOnly) {
  const std::pair<i32, u32> cases[] = {{0, 1},     {1, 16},    {21, 18},  {25, 255}, {26, 511}, {46, 255},
                                       {101, 16},  {125, 255}, {146, 255}, {100, 1},  {47, 1},   {147, 1},
                                       {200, 1},   {-1, 1},    {-100, 1}, {0x7FFFFFFF, 1}};
  for (auto [type, want] : cases) EXPECT_EQ(Trans_GetStepCount(type), want) << type;
}

TEST_F(Transition, CutFlipsThePagesAtOnce) {
  StartAndStepAt(0, 0, 0);
  EXPECT_EQ(g_Transition.active, 0u);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
  EXPECT_EQ(g_Transition.targetPage, (u32)SLOT_PAGE_A);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 640, 360), TestPixel(SLOT_PAGE_B, 0, 0));
  // Without a transition a step shows the shown page again.
  Gfx_FillSlot(SLOT_SCREEN, 0);
  Trans_Step();
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 3, 3), TestPixel(SLOT_PAGE_B, 0, 0));
}

TEST_F(Transition, CrossFadeMixesByTheBlendRule) {
  StartAndStepAt(25, 300, 150);
  ASSERT_EQ(g_Transition.active, 1u);
  EXPECT_EQ(g_Transition.progress, 127u);
  const u32 px = TestPixel(SLOT_SCREEN, 700, 400);
  EXPECT_EQ(Channel(px, 16), Mix(0x40, 0x80, 127));
  EXPECT_EQ(Channel(px, 8), Mix(0x30, 0xA0, 127));
  EXPECT_EQ(Channel(px, 0), Mix(0x20, 0xC0, 127));
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_A) << "pages stay until the end";
  // At the full duration p is 255, still drawn; past it the end test flips the pages.
  StepAt(300);
  EXPECT_EQ(g_Transition.active, 1u);
  EXPECT_EQ(Channel(TestPixel(SLOT_SCREEN, 0, 0), 16), Mix(0x40, 0x80, 255));
  Scr_SetVar(VAR_WEATHER_TRANSITION_OFF, 1);
  StepAt(302);
  EXPECT_EQ(g_Transition.active, 0u);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
  EXPECT_EQ(g_Transition.targetPage, (u32)SLOT_PAGE_A);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), TestPixel(SLOT_PAGE_B, 0, 0));
  EXPECT_EQ(Scr_GetVar(VAR_WEATHER_TRANSITION_OFF), 0u);
}

TEST_F(Transition, FlashAddsTheNewPageThenTheOld) {
  // Rising half: old + new x p.
  StartAndStepAt(26, 511, 100);
  u32 p = g_Transition.progress;
  ASSERT_GT(p, 0u);
  ASSERT_LE(p, 255u);
  u32 px = TestPixel(SLOT_SCREEN, 10, 10);
  EXPECT_EQ(Channel(px, 16), Add(0x40, 0x80, p));
  EXPECT_EQ(Channel(px, 0), Add(0x20, 0xC0, p));
  // Falling half: new + old x (512 - p); at 256 the old page is added at 255.
  for (u32 ms : {257u, 400u}) {
    StepAt(ms);
    p = g_Transition.progress;
    ASSERT_GT(p, 255u);
    const u32 a = std::min(255u, 512 - p);
    px = TestPixel(SLOT_SCREEN, 10, 10);
    EXPECT_EQ(Channel(px, 16), Add(0x80, 0x40, a)) << p;
    EXPECT_EQ(Channel(px, 8), Add(0xA0, 0x30, a)) << p;
  }
  StepAt(520);
  EXPECT_EQ(g_Transition.active, 0u);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), TestPixel(SLOT_PAGE_B, 0, 0));
}

TEST_F(Transition, SkipRulesCutOrHalve) {
  struct Case {
    const char* what;
    i32 effectSkip;
    u32 inputLocked, skipMode, readSkip, keepWindow;
    int type;
    u32 wantType, wantDuration;
  } cases[] = {
      {"nothing skips", 0, 0, 0, 0, 0, 25, 25, 1000},
      {"effects skipped: halved", 1, 0, 0, 0, 0, 25, 25, 500},
      {"effects skipped, kept window: cut", 1, 0, 0, 0, 1, 25, 0, 0},
      {"effect skip 2: cut", 2, 0, 0, 0, 0, 26, 0, 0},
      {"input lock ignores effect skip", 2, 1, 0, 0, 0, 25, 25, 1000},
      {"skip mode: cut", 0, 0, 1, 0, 0, 25, 0, 0},
      {"read-skip: cut", 0, 0, 0, 1, 0, 26, 0, 0},
      {"skip mode cuts a cut too", 0, 0, 1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    g_Settings.EffectSkip = c.effectSkip;
    g_InputLocked = c.inputLocked;
    g_SkipMode = c.skipMode;
    g_ReadSkip = c.readSkip;
    Scr_SetVar(VAR_KEEP_WINDOW, (u16)c.keepWindow);
    // At the start time no progress is made, so the rules see the fresh transition.
    StartAndStepAt(c.type, 1000, 0);
    EXPECT_EQ(g_Transition.type, c.wantType) << c.what;
    if (c.wantType == 0) {
      EXPECT_EQ(g_Transition.active, 0u) << c.what;
    } else {
      EXPECT_EQ(g_Transition.duration, c.wantDuration) << c.what;
    }
    g_InputLocked = g_SkipMode = g_ReadSkip = 0;
  }
  // Halved again on every step that has not reached a first step yet.
  SetUp();
  g_Settings.EffectSkip = 1;
  StartAndStepAt(25, 1000, 0);
  StepAt(0);
  EXPECT_EQ(g_Transition.duration, 250u);
  StepAt(125);
  EXPECT_EQ(g_Transition.duration, 125u) << "progress was still 0 before this step";
  EXPECT_GT(g_Transition.progress, 0u);
  StepAt(126);
  EXPECT_EQ(g_Transition.duration, 125u);
}

TEST_F(Transition, HoldEndsAnyTypeAndLeavesThePicture) {
  PlatHeadless_SetTime(kT0);
  Trans_Start(25, 300);
  g_Transition.hold = 100;
  StepAt(50);
  const u32 drawn = TestPixel(SLOT_SCREEN, 5, 5);
  StepAt(100);
  EXPECT_EQ(g_Transition.active, 0u);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 5, 5), drawn) << "slot 1 stays as drawn";
  // The hold lasts until the next transition command: a screen's transition started now
  // ends by it too.
  EXPECT_EQ(g_Transition.hold, 100u);
  PlatHeadless_SetTime(kT0 + 1000);
  Trans_Start(142, 300);
  PlatHeadless_SetTime(kT0 + 1099);
  Trans_Step();
  EXPECT_EQ(g_Transition.active, 1u);
  PlatHeadless_SetTime(kT0 + 1100);
  Trans_Step();
  EXPECT_EQ(g_Transition.active, 0u) << "the inherited hold ends it";
  // Types that draw nothing end through their hold time; with none, at once.
  for (int type : {48, 100, 125, 141, 143, 146}) {
    SetUp();
    PlatHeadless_SetTime(kT0);
    Trans_Start(type, 500);
    g_Transition.hold = 40;
    StepAt(39);
    EXPECT_EQ(g_Transition.active, 1u) << type;
    StepAt(40);
    EXPECT_EQ(g_Transition.active, 0u) << type;
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 5, 5), 0u) << type;
    SetUp();
    StartAndStepAt(type, 500, 0);
    EXPECT_EQ(g_Transition.active, 0u) << type << " without a hold";
  }
}

TEST_F(Transition, TypesOutsideTheTableCut) {
  // The breaking screen cuts until the effect layer draws it.
  for (int type : {-1, -128, 47, 147, 200}) {
    SetUp();
    StartAndStepAt(type, 300, 10);
    EXPECT_EQ(g_Transition.active, 0u) << type;
    EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B) << type;
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), TestPixel(SLOT_PAGE_B, 0, 0)) << type;
  }
  // Without a duration no type can get past its first step: it ends there.
  for (int type : {1, 25, 32, 46}) {
    SetUp();
    StartAndStepAt(type, 0, 0);
    EXPECT_EQ(g_Transition.active, 0u) << type;
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), TestPixel(SLOT_PAGE_B, 0, 0)) << type;
  }
}

TEST_F(Transition, AnimatedLayersAreDrawnOverThePicture) {
  // Character layer 2 shows a plane: frame 0 (40 x 30) at (100, 50) through a
  // full mask, and one playing object whose cell (8 x 6) sits at (10, 5) of the
  // picture.
  const int frame0 = PLANE_SLOT_BASE[1], cell = Anim_FrameSlot(2, 1);
  ASSERT_TRUE(Gfx_CreateSurface(frame0, 40, 30));
  ASSERT_TRUE(Gfx_CreateSurface(cell, 8, 6));
  Gfx_FillSlot(frame0, 0x0000FF);
  Gfx_FillSlot(cell, 0x00FF00);
  LayerBuffers& b = g_LayerBuffers[2];
  b.mask = Img_AllocAligned(40 * 30, &b.maskRaw);
  ASSERT_NE(b.mask, nullptr);
  std::memset(b.mask, 255, 40 * 30);
  b.maskWidth = 40;
  b.maskHeight = 30;
  LayerRecord& r = g_Layers[2];
  r.shown = r.animated = 1;
  r.sourceRect = {0, 0, 40, 30};
  r.destRect = {100, 50, 140, 80};
  g_AnimPlaneFramesLoaded[2] = 2;
  g_AnimPlanes[2].frames[1] = KelFrameRecord{8, 6, 10, 5, 0, 0};
  g_AnimPlanes[2].anim[0].cell[0] = 1;
  g_AnimPlanes[2].anim[0].durationMs[0] = 10000;
  g_AnimPlanes[2].obj[0] = AnimObject{1, 0, 1.0, 0, 1, 0, 0, 0, kT0};
  g_LayerAnimated[2] = 1;
  // Layer 3 is animated but hidden; layer 4 was loaded during this transition
  // (its entry is clear): neither is drawn over the picture, and the end of the
  // transition lets layer 4 in.
  for (int L : {3, 4}) {
    ASSERT_TRUE(Gfx_CreateSurface(PLANE_SLOT_BASE[L - 1], 40, 30));
    Gfx_FillSlot(PLANE_SLOT_BASE[L - 1], 0xFF00FF);
    g_Layers[L].animated = 1;
    g_Layers[L].shown = L == 4;
    g_Layers[L].sourceRect = {0, 0, 40, 30};
    g_Layers[L].destRect = {300, 300, 340, 330};
    g_LayerAnimated[L] = L == 3;
  }
  // Layer 5 is animated and zoomed: its picture on the page has its zoomed size, so its
  // unscaled frames are not laid over it.
  ASSERT_TRUE(Gfx_CreateSurface(PLANE_SLOT_BASE[4], 40, 30));
  Gfx_FillSlot(PLANE_SLOT_BASE[4], 0xFF00FF);
  g_Layers[5].animated = g_Layers[5].shown = g_Layers[5].zoomed = 1;
  g_Layers[5].sourceRect = {0, 0, 40, 30};
  g_Layers[5].destRect = {500, 300, 540, 330};
  LayerBuffers& b5 = g_LayerBuffers[5];
  b5.mask = Img_AllocAligned(40 * 30, &b5.maskRaw);
  ASSERT_NE(b5.mask, nullptr);
  std::memset(b5.mask, 255, 40 * 30);
  b5.maskWidth = 40;
  b5.maskHeight = 30;
  g_LayerAnimated[5] = 1;
  g_LayerAnimated[0] = 1;

  StartAndStepAt(25, 300, 100);
  const u32 red = TestPixel(frame0, 0, 0), green = TestPixel(cell, 0, 0);
  const u32 mixed = TestPixel(SLOT_SCREEN, 0, 0);
  EXPECT_NE(mixed, TestPixel(SLOT_PAGE_A, 0, 0));
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 100, 50), red);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 139, 79), red);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 110, 55), green);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 117, 60), green);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 118, 61), red);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 140, 80), mixed);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 310, 310), mixed) << "layers 3 and 4 stay off";
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 510, 310), mixed) << "a zoomed layer is not drawn unscaled";
  EXPECT_EQ(TestPixel(SLOT_PAGE_A, 100, 50), TestPixel(SLOT_PAGE_A, 0, 0)) << "the pages are left alone";

  // At the end the layer goes onto the new shown page, and the entries follow
  // the layers.
  StepAt(400);
  ASSERT_EQ(g_Transition.active, 0u);
  EXPECT_EQ(TestPixel(SLOT_PAGE_B, 110, 55), green);
  EXPECT_EQ(TestPixel(SLOT_PAGE_B, 310, 310), TestPixel(SLOT_PAGE_B, 0, 0));
  EXPECT_EQ(g_LayerAnimated[0], 0u);
  EXPECT_EQ(g_LayerAnimated[2], 1u);
  EXPECT_EQ(g_LayerAnimated[3], 1u);
  EXPECT_EQ(g_LayerAnimated[4], 1u);
  EXPECT_EQ(g_LayerAnimated[1], 0u);
}

// The command through the machine: compose, arm, start, hold the script.
class TransitionCommand : public Transition {
 protected:
  int Run(int type, u32 duration, u32 hold, u32 logo = 0) {
    Bytes b;
    b.u8_(OP_TRANSITION).u8_((u8)(i8)type).u16_(duration).u16_(hold).u8_(0);
    b.Var(1, 10, 7);
    b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
    dir.WriteScript("start", b.b);
    EXPECT_EQ(Scr_LoadScript("start"), 1);
    g_LogoScriptRunning = logo;
    return Scr_Run(kT0, 0);
  }
  TempGameDir dir;
};

TEST_F(TransitionCommand, StartsAndHoldsTheScript) {
  struct Case {
    int type;
    u32 duration, hold;
    u32 skip, logo;
    u32 wantType;
  } cases[] = {
      {25, 300, 40, 0, 0, 25},
      {5, 0, 0, 0, 0, 0},     // no duration: a cut
      {12, 500, 0, 1, 0, 0},  // skipping: a cut
      {12, 500, 0, 1, 1, 12}, // except in the logo script
  };
  for (const Case& c : cases) {
    SetUp();
    g_SkipMode = c.skip;
    for (LayerRecord& r : g_Layers) r.changed = 1;
    PlatHeadless_SetTime(kT0);
    Run(c.type, c.duration, c.hold, c.logo);
    for (const LayerRecord& r : g_Layers) EXPECT_EQ(r.changed, 0u) << "a transition starts";
    EXPECT_EQ(g_Transition.active, 1u);
    EXPECT_EQ(g_Transition.type, c.wantType) << c.type;
    EXPECT_EQ(g_Transition.duration, c.duration);
    EXPECT_EQ(g_Transition.hold, c.hold);
    EXPECT_EQ(g_Transition.startTime, kT0);
    EXPECT_EQ(g_LayerAnimated[0], 1u);
    ASSERT_GE(g_StandInRecord.calls.size(), 1u);
    EXPECT_EQ(g_StandInRecord.calls[0], "Scene_Compose(0)");
    EXPECT_EQ(Scr_GetVar(10), 0u) << "the command yields";
    g_SkipMode = 0;
    g_LogoScriptRunning = 0;
  }
  // The script waits while the transition runs and goes on once it has ended.
  SetUp();
  PlatHeadless_SetTime(kT0);
  Run(25, 300, 0);
  Scr_Run(kT0 + 15, 0);
  EXPECT_EQ(Scr_GetVar(10), 0u);
  StepAt(400);
  ASSERT_EQ(g_Transition.active, 0u);
  Scr_Run(kT0 + 400, 0);
  EXPECT_EQ(Scr_GetVar(10), 7u);
}

}  // namespace

namespace {

TEST_F(TransitionCommand, RuleMaskLoadRefusesAndFrees) {
  std::vector<u8> arc;
  std::string error;
  ASSERT_TRUE(ArcWriter_BuildBytes(
      {{"wipe.msk", MaskKel(1280, 720, 9), {}}, {"half.msk", MaskKel(640, 360, 9), {}}}, &arc, &error))
      << error;
  dir.WriteFile("CHIP+.ARC", arc);
  Bytes b;
  b.u8_(OP_TRANS_MASK_LOAD).str("wipe");
  b.u8_(OP_TRANS_MASK_LOAD).str("half");  // another size: refused, the script goes on
  b.Var(1, 10, 1);
  b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  b.u8_(OP_TRANS_MASK_FREE).u8_(0);
  b.Var(1, 11, 1);
  b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  b.u8_(OP_TRANS_MASK_LOAD).str("gone");  // missing: a fatal stop
  b.Var(1, 12, 1);
  dir.WriteScript("start", b.b);
  ASSERT_EQ(Scr_LoadScript("start"), 1);
  Scr_Run(kT0, 0);
  EXPECT_EQ(Scr_GetVar(10), 1u);
  EXPECT_EQ(g_TransMask.loaded, 1u);
  EXPECT_STREQ(g_TransMask.name, "wipe") << "the refused mask left the loaded one";
  ASSERT_NE(Trans_RuleMaskPixels(TRANS_MASK_SCRIPT), nullptr);
  EXPECT_EQ(Trans_RuleMaskPixels(TRANS_MASK_SCRIPT)[1280 * 720 - 1], 9);
  g_ScriptTimer = {};
  Scr_Run(kT0 + 15, 0);
  EXPECT_EQ(Scr_GetVar(11), 1u);
  EXPECT_EQ(g_TransMask.loaded, 0u);
  EXPECT_EQ(Trans_RuleMaskPixels(TRANS_MASK_SCRIPT), nullptr);
  g_ScriptTimer = {};
  EXPECT_EQ(Scr_Run(kT0 + 30, 0), 0);
  EXPECT_EQ(Scr_GetVar(12), 0u);
  const std::vector<std::string> boxes = Test_Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("gone.msk"), std::string::npos) << boxes.back();
}

TEST_F(TransitionCommand, EachCommandSetsTheHoldAnew) {
  PlatHeadless_SetTime(kT0);
  Run(25, 300, 50);
  StepAt(50);
  ASSERT_EQ(g_Transition.active, 0u);
  Run(25, 300, 0);
  EXPECT_EQ(g_Transition.hold, 0u);
  StepAt(60);
  EXPECT_EQ(g_Transition.active, 1u);
}

}  // namespace
