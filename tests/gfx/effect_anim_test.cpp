// Effect animations on the virtual clock: the frame of each step, fades in and out, the
// start delay, loops, holding and stopping, sixteen instances at once, drawing through
// masks, the pause freeze, a save and load in the middle of a play, the four commands with
// their skip rules, the inputs that are refused, and mat-make's round trip.
#include "gfx/effect_anim.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "app/frame_loop.h"
#include "app/game_reset.h"
#include "script/save_blocks.h"
#include "script/scene_script_fixture.h"
#include "text/message_state.h"

namespace {

// One entry of the step table: which picture frame to show and for how many milliseconds. The same
// frame may be used by more than one step.
struct Step {
  i32 frame;
  u32 ms;
};

// Builds a definition in memory; fields not named stay zero. stepCount serves as the write index
// too, and there is no bound check, so the list has to fit the step arrays.
EffAnimMat Mat(i32 loops, i32 blend, i32 fadeIn, i32 endMode, std::initializer_list<Step> steps) {
  EffAnimMat m{};
  m.loops = loops;
  m.blendMode = blend;
  m.fadeIn = fadeIn;
  m.endMode = endMode;
  for (const Step& s : steps) {
    m.frameOfStep[m.stepCount] = s.frame;
    m.stepMs[m.stepCount] = s.ms;
    ++m.stepCount;
  }
  return m;
}
// The struct's bytes are the file format itself, so its layout must stay free of padding and keep
// its 820 bytes.
std::vector<u8> Bytes820(const EffAnimMat& m) {
  std::vector<u8> b(sizeof m);
  std::memcpy(b.data(), &m, sizeof m);
  return b;
}

// Frame k: 8 x 6 of one colour, placed at (2k, k) in the animation's canvas.
Rgb FrameColour(int k) { return {50 + 50 * k, 30 + 10 * k, 200 - 40 * k}; }
// The picture size is shared by frames and masks, which have to agree for a masked definition to
// load.
constexpr int kW = 8, kH = 6;

// Makes n frames, each recognisable by colour and position. The colour formula leaves the byte
// range from frame 5 on and wraps in the casts, which does not matter where only the number of
// frames is tested.
std::vector<u8> FramesKel(int n, int w = kW, int h = kH) {
  std::vector<KelWriterFrame> frames;
  for (int k = 0; k < n; ++k) {
    KelWriterFrame f;
    f.width = (u32)w;
    f.height = (u32)h;
    f.x = (u32)(2 * k);
    f.y = (u32)k;
    const Rgb c = FrameColour(k);
    const size_t plane = (size_t)w * h;
    f.pixels.resize(plane * 3);
    for (size_t i = 0; i < plane; ++i) {
      // Pixels are stored as whole planes in the order blue, green, red: for frame 0 the first 48
      // bytes are 200, the next 48 are 30 and the last 48 are 50.
      f.pixels[i] = (u8)c.b;
      f.pixels[plane + i] = (u8)c.g;
      f.pixels[2 * plane + i] = (u8)c.r;
    }
    frames.push_back(f);
  }
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 24, frames, &out, &error)) << error;
  return out;
}
// Masks are 8-bit frames with a single plane of one value. A different w or h gives masks that do
// not fit the picture.
std::vector<u8> MasksKel(int n, u8 value, int w = kW, int h = kH) {
  std::vector<KelWriterFrame> frames;
  for (int k = 0; k < n; ++k) {
    KelWriterFrame f;
    f.width = (u32)w;
    f.height = (u32)h;
    f.pixels.assign((size_t)w * h, value);
    frames.push_back(f);
  }
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 8, frames, &out, &error)) << error;
  return out;
}

using Members = std::vector<std::pair<std::string, std::vector<u8>>>;

// Adds the animation manager to the script fixture and starts from a black screen. Tests write
// "effect.arc", load a definition, start instances of it, move the virtual clock and read pixels
// and instance fields back.
class EffAnim : public SceneScriptFixture {
 protected:
  void SetUp() override {
    SceneScriptFixture::SetUp();
    EffAnim_CreateManager();
    FillRgb(SLOT_SCREEN, {0, 0, 0});
  }
  void TearDown() override {
    // The manager goes before the base fixture takes the engine down, as its definitions own
    // surfaces. The skip flags are globals and would otherwise change how the next test's commands
    // behave.
    EffAnim_DestroyManager();
    g_SkipMode = g_ReadSkip = 0;
    SceneScriptFixture::TearDown();
  }
  // Each call replaces "effect.arc" as a whole, so a later definition can have the same name and
  // other contents. A failed ASSERT leaves only this helper, not the calling test.
  void Pack(const Members& members) {
    std::vector<ArcWriterMember> ms;
    for (const auto& m : members) ms.push_back(ArcWriterMember{m.first, m.second, {}});
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(ms, &bytes, &error)) << error;
    dir_.WriteFile("effect.arc", bytes);
  }
  // "spark" with the .mat and four frames.
  void Spark(const EffAnimMat& m, int frames = 4) {
    Pack({{"spark.mat", Bytes820(m)}, {"spark.kel", FramesKel(frames)}});
  }

  EffAnimInstance& In(int i) { return g_EffAnim->instances[i]; }
  // Draws at the clock's time after moving it on by ms, on a black screen.
  int DrawAfter(u32 ms) {
    // The clock moves first, so the draw sees the new time; the fill then removes the previous
    // draw, and a pixel read afterwards comes from this one alone.
    PlatHeadless_AdvanceTime(ms);
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    return EffAnim_Draw(&window_, &choice_, &face_);
  }
  // The pixel where frame k of an instance at (x, y) lies.
  Rgb At(int x, int y, int k) { return PixelAt(SLOT_SCREEN, x + 2 * k + 1, y + k + 1); }
  // The expected pixel for frame k at alpha a over the black that DrawAfter leaves.
  static Rgb Drawn(int k, int a) { return Mix({0, 0, 0}, FrameColour(k), a); }

  // The rectangles of message window, choices and face, which the draw compares with what it
  // covers. A position such as (100, 520) lies in the first one.
  GfxRect window_{0, 500, 1280, 720}, choice_{900, 0, 1280, 100}, face_{0, 0, 50, 50};
};

TEST_F(EffAnim, StepsFadeInAndOutAndTheLastRectangleIsReportedOnceMore) {
  // One play with fade in and end mode 1, which fades the last step out; the middle step is at
  // full strength.
  Spark(Mat(0, 0, 1, 1, {{0, 100}, {1, 100}, {2, 100}}));
  ASSERT_EQ(EffAnim_Create(0, "spark"), 1);
  EffAnim_Start(0, 0, 100, 520, 0, 0);
  const struct {
    u32 advance;
    int step;
    double alpha;
    int frame;
  } steps[] = {{50, 0, 0.5, 0}, {100, 1, 1.0, 1}, {100, 2, 0.5, 2}};
  // The advances add up to 50, 150 and 250 ms, the middle of each step: half faded in, full, and
  // half faded out.
  for (const auto& s : steps) {
    EXPECT_EQ(DrawAfter(s.advance), 1) << "over the message window";
    EXPECT_EQ(In(0).step, s.step);
    EXPECT_DOUBLE_EQ(In(0).alpha, s.alpha);
    // A partial alpha is cut to a byte, so 0.5 becomes 127, while exactly 1.0 is drawn as 255.
    EXPECT_EQ(At(100, 520, s.frame), Drawn(s.frame, s.alpha == 1.0 ? 255 : (int)(s.alpha * 255)));
  }
  // At 300 ms the play is over: drawn fully transparent, its rectangle reported.
  EXPECT_EQ(DrawAfter(50), 1);
  EXPECT_EQ(In(0).active, 0u);
  EXPECT_EQ(At(100, 520, 2), (Rgb{0, 0, 0}));
  // Frame 2 sits at (100 + 4, 520 + 2) and measures 8 x 6, which gives the right edge 112 and the
  // bottom edge 528.
  const GfxRect want{104, 522, 112, 528};
  EXPECT_EQ(std::memcmp(&g_EffAnim->lastRect[0], &want, sizeof want), 0);
  EXPECT_EQ(DrawAfter(15), 1) << "what it covered is redrawn once";
  EXPECT_EQ(DrawAfter(15), 0);
}

TEST_F(EffAnim, ADelayDrawsNothingAndThePlayStartsWhenItEnds) {
  Spark(Mat(0, 0, 1, 0, {{0, 100}, {3, 100}}));
  ASSERT_EQ(EffAnim_Create(2, "spark"), 1);
  // Instance 5 plays definition 2; the two numbers are independent. The fifth argument is the
  // delay in ms, the last one asks for a held start.
  EffAnim_Start(5, 2, 600, 100, 1000, 0);
  EXPECT_EQ(DrawAfter(999), 0);
  EXPECT_EQ(In(5).waiting, 1u);
  EXPECT_EQ(At(600, 100, 0), (Rgb{0, 0, 0}));
  // 1,050 ms after the start: 50 ms into the play, no time lost or gained.
  DrawAfter(51);
  EXPECT_EQ(In(5).waiting, 0u);
  EXPECT_EQ(In(5).step, 0);
  EXPECT_DOUBLE_EQ(In(5).alpha, 0.5);
  DrawAfter(100);
  // Step 1 shows frame 3: the step number indexes the table, and the frame number found there
  // picks picture and offset.
  EXPECT_EQ(In(5).step, 1);
  EXPECT_EQ(At(600, 100, 3), Drawn(3, 255)) << "the frame of the step, at its place in the canvas";
}

TEST_F(EffAnim, LoopsFadeInOnlyOnceAndEndAfterTheirPlays) {
  Spark(Mat(3, 0, 1, 0, {{0, 100}, {1, 100}}));
  ASSERT_EQ(EffAnim_Create(0, "spark"), 1);
  EffAnim_Start(0, 0, 0, 0, 0, 0);
  DrawAfter(50);
  EXPECT_DOUBLE_EQ(In(0).alpha, 0.5);
  // 250 ms lie beyond the 200 ms play. The draw that finds the end still shows the last step, and
  // the next play counts from 200, so the draw at 260 is 60 ms into it.
  DrawAfter(200);  // 250: the frame that notices the end still shows the last step
  EXPECT_EQ(In(0).step, 1);
  DrawAfter(10);  // 60 ms into the second play
  EXPECT_EQ(In(0).step, 0);
  EXPECT_DOUBLE_EQ(In(0).alpha, 1.0) << "only the first play fades in";
  // Started at 260 ms, so its three plays last until 860 and it is still running when instance 0
  // ends at 600.
  EffAnim_Start(1, 0, 300, 0, 0, 0);
  DrawAfter(20);
  EXPECT_DOUBLE_EQ(In(1).alpha, 1.0) << "nor does a later instance of the definition";
  // t is the time before each draw. The last value is 595, and the draw after it, at 610 ms, is
  // the first one past the end of the third play.
  for (int t = 280; t < 600; t += 15) {
    EXPECT_EQ(In(0).active, 1u) << t;
    DrawAfter(15);
  }
  EXPECT_EQ(In(0).active, 0u) << "three plays";
  EXPECT_EQ(In(1).active, 1u);

  // For ever, until a stop fades the current step out over 500 ms.
  Spark(Mat(-1, 0, 0, 0, {{0, 100}, {1, 100}}));
  ASSERT_EQ(EffAnim_Create(1, "spark"), 1);
  EffAnim_Start(2, 1, 0, 0, 0, 0);
  // 100150 ms are 500 whole plays of 200 ms and 150 ms more, which falls into step 1.
  DrawAfter(100000 + 150);
  EXPECT_EQ(In(2).active, 1u);
  EXPECT_EQ(In(2).step, 1);
  // The arguments are the instance, the fade time and whether to fade. After 200 of 500 ms the
  // alpha is 1 - 0.4 = 0.6, and the step stays the one shown at the stop.
  EffAnim_Stop(2, 500, 1);
  DrawAfter(200);
  EXPECT_EQ(In(2).step, 1);
  EXPECT_DOUBLE_EQ(In(2).alpha, 0.6);
  DrawAfter(300);
  EXPECT_EQ(In(2).active, 0u);
  EXPECT_EQ(In(2).finished, 1u);
}

TEST_F(EffAnim, HeldEndsSingleStepFadesAndHoldStarts) {
  // End mode 2 with two plays: the last step stays until stopped.
  Spark(Mat(2, 0, 0, 2, {{0, 100}, {2, 100}}));
  ASSERT_EQ(EffAnim_Create(0, "spark"), 1);
  EffAnim_Start(0, 0, 40, 40, 0, 0);
  // Two plays of 200 ms end at 400. The further 5000 ms then show that the held step does not time
  // out.
  DrawAfter(400);
  DrawAfter(5000);
  EXPECT_EQ(In(0).active, 1u);
  EXPECT_EQ(In(0).hold, 1u);
  EXPECT_EQ(At(40, 40, 2), Drawn(2, 255));
  // A stop without a fade is the way out of a held step; nothing is drawn from the next draw on.
  EffAnim_Stop(0, 0, 0);
  DrawAfter(10);
  EXPECT_EQ(At(40, 40, 2), (Rgb{0, 0, 0}));
  // A start while skipping shows the last step at once.
  EffAnim_Start(1, 0, 40, 40, 700, 1);
  DrawAfter(1);
  EXPECT_EQ(At(40, 40, 2), Drawn(2, 255));

  // One step, no fade in, end mode 1: the only step fades out.
  Spark(Mat(0, 0, 0, 1, {{1, 200}}));
  ASSERT_EQ(EffAnim_Create(1, "spark"), 1);
  EffAnim_Start(2, 1, 0, 0, 0, 0);
  // With a single step the fade out spans its whole length: 1 - 50 / 200 = 0.75.
  DrawAfter(50);
  EXPECT_DOUBLE_EQ(In(2).alpha, 0.75);
}

TEST_F(EffAnim, SixteenInstancesOfThreeDefinitionsAtOnce) {
  // The three definitions cover three ways of drawing: a plain copy, adding with mode 4, and
  // drawing through a mask with mode 2.
  Pack({{"a.mat", Bytes820(Mat(-1, 0, 0, 0, {{0, 100}, {1, 100}}))},
        {"a.kel", FramesKel(2)},
        {"b.mat", Bytes820(Mat(-1, 4, 0, 0, {{1, 50}, {2, 50}}))},
        {"b.kel", FramesKel(3)},
        {"c.mat", Bytes820(Mat(-1, 2, 0, 0, {{3, 1000}}))},
        {"c.kel", FramesKel(4)},
        {"c.msk", MasksKel(4, 128)}});
  ASSERT_EQ(EffAnim_Create(0, "a"), 1);
  ASSERT_EQ(EffAnim_Create(1, "b"), 1);
  ASSERT_EQ(EffAnim_Create(2, "c"), 1);
  // Definitions take turns, the 60 pixel spacing keeps the 8 pixel wide frames apart, and the
  // delays grow by 10 ms so that the instances stand at different times in their plays.
  for (int i = 0; i < EFFANIM_INSTANCE_COUNT; ++i) EffAnim_Start(i, i % 3, 60 * i, 300, 10 * (u32)i, 0);
  EffAnim_Start(16, 0, 0, 0, 0, 0);  // there is no instance 16
  // A grey ground instead of black lets adding and mixing give different results.
  FillRgb(SLOT_SCREEN, {20, 20, 20});
  PlatHeadless_AdvanceTime(160);
  EffAnim_Draw(&window_, &choice_, &face_);
  for (int i = 0; i < EFFANIM_INSTANCE_COUNT; ++i) {
    SCOPED_TRACE(testing::Message() << "instance " << i);
    // Runs from 160 for instance 0 down to 10 for instance 15, so each delay is over and the
    // unsigned subtraction cannot wrap.
    const u32 t = 160 - 10 * (u32)i;  // into its play
    int k;
    Rgb want;
    const Rgb grey{20, 20, 20};
    if (i % 3 == 0) {
      k = t < 100 ? 0 : 1;
      want = Mix(grey, FrameColour(k), 255);
    } else if (i % 3 == 1) {
      // A play that ended since the last draw shows its last step once more.
      k = t < 50 ? 1 : 2;
      // Each channel is scaled by 255 / 256 with the fraction cut, then added and capped: 100
      // becomes 99, and over the grey 20 the result is 119.
      auto add = [](int a, int b) { return std::min(255, a + ((b * 255) >> 8)); };
      const Rgb c = FrameColour(k);
      want = {add(20, c.r), add(20, c.g), add(20, c.b)};
    } else {
      k = 3;
      // Mask value 128 goes through MaskAlpha before it is used as the mixing strength.
      want = Mix(grey, FrameColour(k), MaskAlpha(128));
    }
    EXPECT_EQ(In(i).active, 1u);
    EXPECT_EQ(At(60 * i, 300, k), want);
  }
}

TEST_F(EffAnim, MaskedFramesFadeThroughTheirScaledMaskAndTheMaskComesBack) {
  Pack({{"m.mat", Bytes820(Mat(0, 2, 1, 0, {{0, 100}, {1, 100}}))},
        {"m.kel", FramesKel(2)},
        {"m.msk", MasksKel(2, 200)}});
  ASSERT_EQ(EffAnim_Create(0, "m"), 1);
  EffAnim_Start(0, 0, 10, 10, 0, 0);
  DrawAfter(50);
  const int a = (int)(0.5 * 255);
  // Fade and mask multiply: a is 127, and (200 * 127) >> 8 = 99 is the mask value this draw uses.
  EXPECT_EQ(At(10, 10, 0), Drawn(0, MaskAlpha((200 * a) >> 8)));
  EXPECT_EQ(g_EffAnim->definitions[0]->mask[0][0], 200) << "the mask is put back";
  // At 150 ms the fade in is over, so step 1 uses the mask's full 200.
  DrawAfter(100);
  EXPECT_EQ(At(10, 10, 1), Drawn(1, MaskAlpha(200)));
}

TEST_F(EffAnim, FrozenInstancesKeepTheirStepAndThePauseIsAddedAfterwards) {
  Spark(Mat(0, 0, 0, 0, {{0, 100}, {1, 100}}));
  ASSERT_EQ(EffAnim_Create(0, "spark"), 1);
  EffAnim_Start(0, 0, 0, 0, 0, 0);
  // This instance is still waiting when the freeze begins at 60 ms, so both a playing and a
  // delayed one are covered.
  EffAnim_Start(1, 0, 200, 0, 100, 0);
  DrawAfter(60);
  EffAnim_SetFrozen(1);
  DrawAfter(5000);
  EXPECT_EQ(In(0).step, 0);
  EXPECT_EQ(At(0, 0, 0), Drawn(0, 255));
  EXPECT_EQ(At(200, 0, 0), (Rgb{0, 0, 0})) << "a waiting instance is not drawn while frozen";
  EffAnim_SetFrozen(0);
  // Moves the start times on by the length of the pause. Without it the next draw would count 5110
  // ms and find the 200 ms play long over.
  App_ShiftTimersAfterPause(5000);  // the window's pause shifts them with the other timers
  DrawAfter(50);  // 110 ms of play
  EXPECT_EQ(In(0).step, 1);
  EXPECT_EQ(In(0).active, 1u);
}

TEST_F(EffAnim, FreeingOneDefinitionEndsItsInstancesAndLeavesTheOthers) {
  Spark(Mat(-1, 0, 0, 0, {{0, 100}}));
  for (int d = 0; d < 3; ++d) ASSERT_EQ(EffAnim_Create(d, "spark"), 1);
  for (int i = 0; i < 3; ++i) EffAnim_Start(i, i, 0, 0, 0, 0);
  EffAnim_Free(1);
  EXPECT_EQ(g_EffAnim->definitions[1], nullptr);
  EXPECT_EQ(In(1).active, 0u);
  EXPECT_EQ(In(1).finished, 1u);
  // active is 0 or 1, so a sum of 2 means that both others still play.
  EXPECT_EQ(In(0).active + In(2).active, 2u);
  // Each definition owns its own run of surface slots, starting at the first slot plus its index
  // times the stride; only the middle run may be gone.
  EXPECT_NE(Gfx_SlotSurface(SLOT_EFFANIM_FIRST), nullptr);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_EFFANIM_FIRST + SLOT_EFFANIM_STRIDE), nullptr);
  EXPECT_NE(Gfx_SlotSurface(SLOT_EFFANIM_FIRST + 2 * SLOT_EFFANIM_STRIDE), nullptr);
  // The game reset frees the rest and stops everything.
  Game_ResetState();
  EXPECT_EQ(Gfx_SlotSurface(SLOT_EFFANIM_FIRST), nullptr);
  EXPECT_EQ(In(0).active + In(2).active, 0u);
}

// The save block through the table: gathered in the middle of a play, checked, committed
// and rebuilt after the game reset, the play goes on where it was.
TEST_F(EffAnim, ASaveInTheMiddleOfAPlayResumesWhereItWas) {
  // A play lasts 300 ms and its last step fades out, so both the step and the alpha can show
  // whether the time was restored correctly.
  Spark(Mat(2, 0, 0, 1, {{0, 100}, {1, 100}, {2, 100}}));
  ASSERT_EQ(EffAnim_Create(1, "spark"), 1);
  EffAnim_Start(7, 1, 30, 40, 0, 0);
  DrawAfter(150);
  // The table is indexed from 0 while the blocks are numbered from 1, hence entry 36 for block 37.
  const SaveBlock& block = SAVE_BLOCKS[36];
  ASSERT_EQ(block.index, 37);
  std::vector<u8> bytes(block.size);
  block.gather(bytes.data(), SaveWriteContext{Plat_TimeMs(), Plat_TimeMs()});
  EffAnimSaveRecord saved;
  std::memcpy(&saved, bytes.data(), sizeof saved);
  // The record is packed: its fields are read by value.
  EXPECT_EQ((u32)saved.definitions[1].present, 1u);
  EXPECT_STREQ(saved.definitions[1].name, "spark");
  // The record keeps the time elapsed in the play, not the clock value at its start, so it does
  // not depend on when it is loaded.
  EXPECT_EQ((u32)saved.instances[7].elapsed, 150u);
  // The first play is still running, so none of the two has been counted off yet.
  EXPECT_EQ((i32)saved.instances[7].loopsLeft, 2);

  Game_ResetState();
  EXPECT_EQ(g_EffAnim->definitions[1], nullptr);
  // The ten seconds between save and load must not count as play time; if they did, step 1 would
  // be long past.
  PlatHeadless_AdvanceTime(10000);
  const char* why = nullptr;
  ASSERT_EQ(block.check(bytes.data(), &why), 1) << why;
  // The order is check, copy into the live record, rebuild. Rebuild works from the live copy, so
  // bytes that fail the check must not reach it.
  std::memcpy(block.live, bytes.data(), block.size);
  SaveRebuild rb{};
  // The rebuild sets the start time back from this moment by the saved elapsed time, which is why
  // a draw without any advance is again at 150 ms.
  rb.now = Plat_TimeMs();
  ASSERT_EQ(block.rebuild(rb), 1);
  ASSERT_NE(g_EffAnim->definitions[1], nullptr);
  EXPECT_EQ(In(7).active, 1u);
  DrawAfter(0);
  EXPECT_EQ(In(7).step, 1);
  EXPECT_EQ(At(30, 40, 1), Drawn(1, 255));
  DrawAfter(100);  // 250: half through the fading last step
  EXPECT_EQ(In(7).step, 2);
  EXPECT_DOUBLE_EQ(In(7).alpha, 0.5);
  // 600 ms is also when a second play would end, but a single draw counts off one play: loopsLeft
  // drops from 2 to 1 and the instance stays active.
  DrawAfter(350);  // the second play
  EXPECT_EQ(In(7).active, 1u);
  EXPECT_EQ(In(7).loopsLeft, 1);
}

TEST_F(EffAnim, BadDefinitionsAndIndicesAreRefused) {
  // Starts from a definition that loads with three frames and lets f change one thing, so a
  // refusal can be put down to that change.
  auto with = [](std::function<void(EffAnimMat&)> f) {
    EffAnimMat m = Mat(0, 0, 0, 0, {{0, 100}, {2, 100}});
    f(m);
    return Bytes820(m);
  };
  std::vector<u8> shortMat = with([](EffAnimMat&) {});
  // One byte short of the full size; the length is checked exactly, and a shortened file is not
  // padded out.
  shortMat.pop_back();
  const struct Case {
    const char* what;
    int index;
    const char* name;
    Members files;
  } cases[] = {
      {"definition -1", -1, "spark", {{"spark.mat", with([](EffAnimMat&) {})}, {"spark.kel", FramesKel(3)}}},
      {"definition 3", 3, "spark", {{"spark.mat", with([](EffAnimMat&) {})}, {"spark.kel", FramesKel(3)}}},
      {"a name of 13 characters", 0, "abcdefghijklm", {}},
      {"no .mat", 0, "spark", {{"spark.kel", FramesKel(3)}}},
      {"a .mat of 819 bytes", 0, "spark", {{"spark.mat", shortMat}, {"spark.kel", FramesKel(3)}}},
      {"no steps",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.stepCount = 0; })}, {"spark.kel", FramesKel(3)}}},
      {"101 steps",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.stepCount = 101; })}, {"spark.kel", FramesKel(3)}}},
      {"frame 30",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.frameOfStep[1] = 30; })}, {"spark.kel", FramesKel(3)}}},
      {"frame -1",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.frameOfStep[0] = -1; })}, {"spark.kel", FramesKel(3)}}},
      {"a frame the picture lacks", 0, "spark", {{"spark.mat", with([](EffAnimMat&) {})}, {"spark.kel", FramesKel(2)}}},
      {"blend mode 3",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.blendMode = 3; })}, {"spark.kel", FramesKel(3)}}},
      {"blend mode 8",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.blendMode = 8; })}, {"spark.kel", FramesKel(3)}}},
      {"blend mode -1",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.blendMode = -1; })}, {"spark.kel", FramesKel(3)}}},
      {"a play past 2^32 ms",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.stepMs[0] = m.stepMs[1] = 0x80000000u; })},
        {"spark.kel", FramesKel(3)}}},
      {"no picture", 0, "spark", {{"spark.mat", with([](EffAnimMat&) {})}}},
      {"31 frames", 0, "spark", {{"spark.mat", with([](EffAnimMat&) {})}, {"spark.kel", FramesKel(31, 2, 2)}}},
      {"masked without masks",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.blendMode = 6; })}, {"spark.kel", FramesKel(3)}}},
      {"masks of another size",
       0,
       "spark",
       {{"spark.mat", with([](EffAnimMat& m) { m.blendMode = 2; })},
        {"spark.kel", FramesKel(3)},
        {"spark.msk", MasksKel(3, 255, kW, kH + 1)}}},
  };
  // Refused definitions report to stderr; capturing it keeps the expected messages out of the test
  // output.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases without files still write an archive with an unrelated member, which replaces the
    // previous case's "effect.arc".
    Pack(c.files.empty() ? Members{{"x.txt", {1}}} : c.files);
    EXPECT_EQ(EffAnim_Create(c.index, c.name), 0);
    for (EffAnimDef* d : g_EffAnim->definitions) EXPECT_EQ(d, nullptr);
    // Some cases fail late, such as masks of another size after the picture was read, so the slots
    // are checked as well: a refused load must leave no surface behind.
    for (int k = 0; k < SLOT_EFFANIM_STRIDE; ++k) EXPECT_EQ(Gfx_SlotSurface(SLOT_EFFANIM_FIRST + k), nullptr);
  }
  // Masks of the right size with mode 6 load; a free of -1 or 3 changes nothing.
  Pack({{"spark.mat", with([](EffAnimMat& m) { m.blendMode = 6; })},
        {"spark.kel", FramesKel(3)},
        {"spark.msk", MasksKel(3, 9)}});
  EXPECT_EQ(EffAnim_Create(0, "spark"), 1);
  EffAnim_Start(0, 0, 0, 0, 0, 0);
  // Definition 3 and instance -1 are just outside their ranges; instance 1 must stay inactive
  // although its own index is valid.
  EffAnim_Start(1, 3, 0, 0, 0, 0);
  EffAnim_Start(-1, 0, 0, 0, 0, 0);
  EffAnim_Free(-1);
  EffAnim_Free(3);
  EXPECT_NE(g_EffAnim->definitions[0], nullptr);
  EXPECT_EQ(In(0).active, 1u);
  EXPECT_EQ(In(1).active, 0u);
  testing::internal::GetCapturedStderr();
}

TEST_F(EffAnim, BadSaveBlocksAreRefusedAndUnplayableInstancesDoNotPlay) {
  // A record with definition 0 present and instance 4 playing its step 1. It passes the check, so
  // each spoiled copy differs from a good one in a single field.
  auto base = [] {
    EffAnimSaveRecord r{};
    r.definitions[0].present = 1;
    std::strcpy(r.definitions[0].name, "spark");
    EffAnimSavedInstance& in = r.instances[4];
    in.active = 1;
    in.definition = 0;
    in.step = 1;
    in.alpha = 1;
    return r;
  };
  const struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*spoil)(EffAnimSaveRecord&);
  } refused[] = {
      {"a name without its end", [](EffAnimSaveRecord& r) { std::memset(r.definitions[2].name, 'a', 13); }},
      {"definition 3", [](EffAnimSaveRecord& r) { r.instances[4].definition = 3; }},
      {"definition -1", [](EffAnimSaveRecord& r) { r.instances[4].definition = -1; }},
      {"step 100", [](EffAnimSaveRecord& r) { r.instances[4].step = 100; }},
      {"step -1", [](EffAnimSaveRecord& r) { r.instances[4].step = -1; }},
      {"alpha NaN", [](EffAnimSaveRecord& r) { r.instances[4].alpha = std::numeric_limits<double>::quiet_NaN(); }},
      {"alpha 2", [](EffAnimSaveRecord& r) { r.instances[4].alpha = 2; }},
  };
  const char* why = nullptr;
  EffAnimSaveRecord good = base();
  // 77 is no valid definition, but the check looks at the fields of active instances only.
  good.instances[9].definition = 77;  // an inactive instance may hold anything
  EXPECT_EQ(EffAnim_CheckSaved(good, &why), 1);
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EffAnimSaveRecord r = base();
    c.spoil(r);
    // Cleared first, so that a reason left by the previous case cannot satisfy the check below.
    why = nullptr;
    EXPECT_EQ(EffAnim_CheckSaved(r, &why), 0);
    EXPECT_NE(why, nullptr);
  }
  // Usable but unplayable: a step past the definition's steps, a definition not saved, a
  // definition whose files are gone (kept, drawing nothing).
  Spark(Mat(0, 0, 0, 0, {{0, 100}, {1, 100}}));
  EffAnimSaveRecord r = base();
  r.instances[4].step = 5;
  // The copies build on each other: 5 takes the step from 4 and puts it right, then 6 and 3 are
  // copies of 5 with another definition. Instance 3 is the one that can play.
  r.instances[5] = r.instances[4];
  r.instances[5].step = 0;
  r.instances[5].definition = 1;
  r.definitions[2].present = 1;
  std::strcpy(r.definitions[2].name, "gone");
  r.instances[6] = r.instances[5];
  r.instances[6].definition = 2;
  r.instances[3] = r.instances[5];
  r.instances[3].definition = 0;
  testing::internal::CaptureStderr();
  // The load returns 1 although three of the four instances cannot play; such entries are dropped
  // singly and do not fail the whole save.
  ASSERT_EQ(EffAnim_LoadState(r, Plat_TimeMs()), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(In(4).active + In(5).active + In(6).active, 0u);
  EXPECT_EQ(In(3).active, 1u);
  ASSERT_NE(g_EffAnim->definitions[2], nullptr);
  // The definition whose files are missing keeps its place with status -1, so the index still
  // counts as taken.
  EXPECT_EQ(g_EffAnim->definitions[2]->status, -1);
}

// ---- the commands -------------------------------------------------------------------------

Bytes Create(i8 index, const std::string& name) {
  // The byte layout is operation, index, a zero byte and then the name. The cast to u8 keeps the
  // bits, so index -1 travels as 0xFF.
  Bytes b;
  b.u8_(OP_EFFANIM_CREATE).u8_((u8)index).u8_(0).str(name);
  return b;
}
Bytes Start(i8 instance, i8 index, i16 x, i16 y, u32 delay, u8 mode) {
  // Coordinates are written as 16 bits with their sign bits kept: x = -20 goes out as 0xFFEC. The
  // mode says what happens while skipping, and a zero byte closes the command.
  Bytes b;
  b.u8_(OP_EFFANIM_START).u8_((u8)instance).u8_((u8)index).u16_((u16)x).u16_((u16)y).u32_(delay).u8_(mode).u8_(0);
  return b;
}
Bytes Stop(i8 instance, i8 fade, u32 ms) {
  // The fade flag comes before its time here, whereas EffAnim_Stop takes the time first.
  Bytes b;
  b.u8_(OP_EFFANIM_STOP).u8_((u8)instance).u8_((u8)fade).u32_(ms).u8_(0);
  return b;
}
Bytes Free(i8 index) {
  Bytes b;
  b.u8_(OP_EFFANIM_FREE).u8_((u8)index).u8_(0);
  return b;
}
// Joins two commands into one script. The first is taken by value, so the caller's copy is not
// changed.
Bytes Then(Bytes a, const Bytes& b) {
  a.b.insert(a.b.end(), b.b.begin(), b.b.end());
  return a;
}

TEST_F(EffAnim, CommandsStartAndStopAsTheScriptSays) {
  Spark(Mat(-1, 0, 0, 0, {{0, 100}, {1, 100}}));
  // Both commands run in one pass, so the start depends on the create before it having already
  // filled definition 1.
  Run(Then(Create(1, "spark"), Start(3, 1, -20, 700, 250, 1)));
  EXPECT_TRUE(WentOn());
  ASSERT_NE(g_EffAnim->definitions[1], nullptr);
  EXPECT_EQ(In(3).active, 1u);
  // The negative position comes back intact, so the operand is read as signed.
  EXPECT_EQ(In(3).x, -20);
  EXPECT_EQ(In(3).y, 700);
  EXPECT_EQ(In(3).delay, 250u);
  EXPECT_EQ(In(3).hold, 0u);
  Run(Stop(3, 1, 400));
  // Without skipping the command only marks the fade with its length; the instance ends in later
  // draws.
  EXPECT_EQ(In(3).fadeOut, 1u);
  EXPECT_EQ(In(3).fadeOutMs, 400u);

  // While skipping: mode 0 starts nothing, mode 2 holds the last step, a stop is at once.
  g_SkipMode = 1;
  // Mode 2 ignores the delay of 900 ms and goes straight to the last step, which is number 1 of
  // this two-step definition.
  Run(Then(Start(4, 1, 0, 0, 0, 0), Start(5, 1, 0, 0, 900, 2)));
  EXPECT_EQ(In(4).active, 0u);
  EXPECT_EQ(In(5).active, 1u);
  EXPECT_EQ(In(5).hold, 1u);
  EXPECT_EQ(In(5).step, 1);
  Run(Stop(5, 1, 400));
  // No draw lies between the stop and this check: while skipping the command itself ends the
  // instance and drops the 400 ms fade.
  EXPECT_EQ(In(5).active, 0u);
  EXPECT_EQ(In(5).finished, 1u);
  g_SkipMode = 0;

  Run(Free(1));
  EXPECT_EQ(g_EffAnim->definitions[1], nullptr);
}

TEST_F(EffAnim, CommandOperandsOutOfRangeDoNothingAndAFailedLoadStopsTheGame) {
  Spark(Mat(-1, 0, 0, 0, {{0, 100}}));
  testing::internal::CaptureStderr();
  // Each of the four commands has one index out of range: definition -1 twice, instance 16 and
  // definition 3.
  Run(Then(Then(Create(-1, "spark"), Free(-1)), Then(Start(16, 0, 0, 0, 0, 1), Start(0, 3, 0, 0, 0, 1))));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(WentOn());
  // One line for each refused command; the script goes on after each of them and no message box
  // opens.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
  EXPECT_TRUE(Test_Boxes().empty());
  for (EffAnimDef* d : g_EffAnim->definitions) EXPECT_EQ(d, nullptr);

  // The index is valid and the files are missing. This failure, unlike a bad operand, halts the
  // script and names the animation in a box.
  Run(Create(0, "missing"));
  EXPECT_FALSE(WentOn());
  const auto boxes = Test_Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("missing"), std::string::npos) << boxes[0];
}

// ---- mat-make ------------------------------------------------------------------------------

std::string ReadText(const std::string& path) {
  // Used only for the failure message, to show the text that did not survive the round trip.
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MatMake, WritesWhatItPrintsBackAndRefusesWhatTheEngineWould) {
  const std::string tool = std::string(ENGINE_BIN_DIR) + "/mat-make";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "mat-make not built";
  TempGameDir dir;
  const std::string d = dir.path();
  // Covers the limits of the format: the highest frame number 29, a hexadecimal time, and
  // 4000000000 ms, which needs all 32 unsigned bits. The sum, 4000000096, stays below 2^32.
  const std::string text = "loops -1\nblend 6\nfade-in 1\nend 2\nstep 0 80\nstep 29 0x10\nstep 3 4000000000\n";
  dir.WriteFile("in.txt", std::vector<u8>(text.begin(), text.end()));
  ASSERT_EQ(std::system((tool + " " + d + "/a.mat " + d + "/in.txt").c_str()), 0);
  std::ifstream in(d + "/a.mat", std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), EFFANIM_MAT_SIZE);
  EffAnimMat m;
  const char* why = nullptr;
  // The file is read with the engine's own parser, so the tool and the game are held to one
  // format.
  ASSERT_EQ(EffAnim_ParseMat(bytes.data(), bytes.size(), &m, &why), 1) << why;
  EXPECT_EQ(m.loops, -1);
  EXPECT_EQ(m.blendMode, 6);
  EXPECT_EQ(m.stepCount, 3);
  EXPECT_EQ(m.frameOfStep[1], 29);
  EXPECT_EQ(m.stepMs[1], 16u);
  EXPECT_EQ(m.stepMs[2], 4000000000u);
  // The printed text is fed back to the tool as input, so it has to be valid input itself;
  // comparing the two binary files then covers every field.
  ASSERT_EQ(std::system((tool + " info " + d + "/a.mat > " + d + "/back.txt").c_str()), 0);
  ASSERT_EQ(std::system((tool + " " + d + "/b.mat " + d + "/back.txt").c_str()), 0);
  std::ifstream in2(d + "/b.mat", std::ios::binary);
  std::vector<u8> again((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  EXPECT_EQ(again, bytes) << ReadText(d + "/back.txt");

  // In order: a frame past 29, an unknown blend mode, no steps, a play of 1 + 4294967295 = 2^32
  // ms, a key given twice and an unknown key.
  for (const char* bad : {"step 30 10\n", "blend 3\nstep 0 1\n", "loops 1\n", "step 0 1\nstep 0 4294967295\n",
                          "loops 1\nloops 2\nstep 0 1\n", "colour 3\nstep 0 1\n"}) {
    SCOPED_TRACE(bad);
    const std::string t = bad;
    dir.WriteFile("bad.txt", std::vector<u8>(t.begin(), t.end()));
    EXPECT_NE(std::system((tool + " " + d + "/c.mat " + d + "/bad.txt 2>/dev/null").c_str()), 0);
    // A refusal must not leave an output file either. The same name serves all cases, so a file
    // written by any of them would show here.
    EXPECT_FALSE(std::ifstream(d + "/c.mat").good());
  }
}

}  // namespace
