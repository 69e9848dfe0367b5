// The fog (strength and drift cycles, the tiled draw, hidden by variable 975, its save
// block, a mask of the wrong size) and the fairy trail (its sparkles along the path,
// their fade over two seconds, the mirror, the cap on their number, an unusable fairy).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/game_reset.h"
#include "gfx/weather_fixture.h"
#include "script/vars.h"

namespace {

// The value follows from the position, so a mask drawn with a wrong offset shows up as wrong
// strengths.
u8 FogMaskAt(int x, int y) { return (u8)((x + 3 * y) % 256); }
constexpr Rgb kFogColour{200, 100, 50};

// Builds an 8-bit, single-frame mask in memory. The size is a parameter because one test needs a
// mask that does not fit.
std::vector<u8> FogMask(u32 w, u32 h) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.pixels.resize((size_t)w * h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) f.pixels[y * w + x] = FogMaskAt((int)x, (int)y);
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 8, {f}, &out, &error)) << error;
  return out;
}

// Puts a matching 800 x 600 mask into the archive before Fog_Create, which looks for it there.
// Tests begin with the mask loaded and call Start to set the fog going.
class Fog : public WeatherFixture {
 protected:
  void SetUp() override {
    WeatherFixture::SetUp();
    WriteArchive("chip.arc", {{"fog.msk", FogMask(800, 600)}});
    Fog_Create();
    ASSERT_NE(g_Fog, nullptr);
    ASSERT_NE(g_Fog->mask, nullptr);
  }
  // Fixes the colour and passes the rest on: the strength range and its period, then amplitude and
  // period of the horizontal and the vertical drift.
  void Start(u8 low, u8 high, i16 period, i16 xAmp, i16 xPeriod, i16 yAmp, i16 yPeriod) {
    Fog_Start((u8)kFogColour.r, (u8)kFogColour.g, (u8)kFogColour.b, low, high, period, xAmp, xPeriod, yAmp, yPeriod);
  }
};

TEST_F(Fog, StrengthClimbsToItsHighAndFallsBack) {
  Start(0, 200, 1000, 0, 0, 0, 0);
  ASSERT_TRUE(Fog_Active());
  const struct {
    // Milliseconds added by this step, not the time reached. The strength climbs during the first
    // half of the period and falls during the second, so 100 ms into the second cycle it is 200 *
    // 100 / 500 = 40.
    u32 tick;
    i32 strength;
  } steps[] = {{0, 0}, {250, 100}, {250, 200}, {250, 100}, {250, 0}, {100, 40}};
  for (const auto& s : steps) {
    Fog_Tick(s.tick);
    EXPECT_EQ(Fog_Strength(*g_Fog), s.strength) << "after " << g_Fog->alphaCounter.position;
  }
  // A vertical period of 0 keeps the mask still vertically while the rest drifts.
  Start(10, 20, 1000, 400, 1000, 300, 0);
  Fog_Tick(250);
  i32 sx = -1, sy = -1;
  Fog_Offsets(*g_Fog, &sx, &sy);
  // The drift climbs to its amplitude within half a period: 400 * 250 / 500 = 200.
  EXPECT_EQ(sx, 200);
  EXPECT_EQ(sy, 0);
  EXPECT_EQ(g_Fog->driftYCounter.active, 0u);
  // A negative amplitude wraps into the mask.
  Start(10, 20, 1000, -400, 1000, 0, 0);
  // At half the period the offset is the full -400, which the 800-pixel width of the mask turns
  // into 400.
  Fog_Tick(500);
  Fog_Offsets(*g_Fog, &sx, &sy);
  EXPECT_EQ(sx, 400);
  Fog_Stop();
  EXPECT_FALSE(Fog_Active());
  EXPECT_EQ(g_Fog->alphaCounter.period, 0u);
}

TEST_F(Fog, TheMaskIsTiledOverThePageFromItsOffset) {
  // Strength 128 throughout; the horizontal offset at a quarter of a 1000-pixel cycle is
  // 500: page columns 0..299 take mask columns 500..799, then the mask starts again.
  Start(128, 128, 0, 1000, 1000, 0, 0);
  Fog_Tick(250);
  FillRgb(SLOT_PAGE_B, {0, 0, 0});
  // A copy to compare with after the draw, since a mask left changed would falsify the following
  // frames.
  std::vector<u8> before(g_Fog->mask, g_Fog->mask + 800 * 600);
  Fog_Draw(SLOT_PAGE_B);
  int wrong = 0;
  const std::vector<u8> page = TestSlotBytes(SLOT_PAGE_B);
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      // Page column 0 reads mask column 500, with value 244 and scaled strength 122; column 300 is
      // back at mask column 0. Rows past 599 start again at the top of the mask.
      const int m = (FogMaskAt((500 + x) % 800, y % 600) * 128) >> 8;
      const Rgb want = Mix({0, 0, 0}, kFogColour, MaskAlpha(m));
      // Four bytes per pixel, in the order blue, green, red. Mismatches are counted so that a
      // wrong offset gives one failure and not one per pixel.
      const u8* p = &page[((size_t)y * SCREEN_WIDTH + x) * 4];
      if (Rgb{p[2], p[1], p[0]} != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(std::memcmp(before.data(), g_Fog->mask, before.size()), 0) << "the mask is put back";
}

TEST_F(Fog, TheCompositionDrawsTheFogUnlessVariable975HidesIt) {
  Start(255, 255, 0, 0, 0, 0, 0);
  for (u16 hidden : {0, 1}) {
    Scr_SetVar(VAR_FOG_HIDDEN, hidden);
    Scene_Compose(0);
    // The mask value here is (300 + 300) % 256 = 88, which strength 255 turns into 87.
    const int m = FogMaskAt(300, 100);
    const Rgb want = hidden ? Rgb{0, 0, 0} : Mix({0, 0, 0}, kFogColour, MaskAlpha((m * 255) >> 8));
    EXPECT_EQ(Page(300, 100), want);
  }
  // Set back so that the hidden fog does not carry over into later tests.
  Scr_SetVar(VAR_FOG_HIDDEN, 0);
}

TEST_F(Fog, ASavedFogResumesItsCyclesFromTheStart) {
  Start(30, 90, 1200, 50, 700, 20, 900);
  // Moves the counters away from 0 and, with the next line, clears the change mark, so that the
  // values after Fog_Load must come from the load itself.
  Fog_Tick(400);
  g_Fog->colourChanged = 0;
  FogSaveRecord saved;
  Fog_Save(&saved);
  EXPECT_EQ(saved.active, 1u);
  EXPECT_EQ(saved.alphaLow, 30u);
  EXPECT_EQ(saved.alphaHigh, 90u);
  // The record keeps the colour as blue, green, red and a zero byte, the reverse of the order
  // Fog_Start takes.
  EXPECT_EQ(std::vector<u8>(saved.colour, saved.colour + 4), std::vector<u8>({50, 100, 200, 0}));
  EXPECT_EQ(saved.alphaPeriod, 1200);
  EXPECT_EQ(saved.driftXPeriod, 700);
  EXPECT_EQ(saved.driftYAmplitude, 20);

  Game_ResetState();
  EXPECT_FALSE(Fog_Active()) << "a new game has no fog";
  Fog_Load(saved);
  EXPECT_TRUE(Fog_Active());
  EXPECT_EQ(g_Fog->colourChanged, 1u);
  // Amplitudes and periods come back from the record, but the 400 ms already run do not.
  for (const ProgressCounter* c : {&g_Fog->alphaCounter, &g_Fog->driftXCounter, &g_Fog->driftYCounter}) {
    EXPECT_EQ(c->active, 1u);
    EXPECT_EQ(c->position, 0u);
    EXPECT_EQ(c->loops, -1);
  }
  EXPECT_EQ(g_Fog->alphaCounter.period, 1200u);
  EXPECT_EQ(g_Fog->driftXCounter.period, 700u);
  EXPECT_EQ(g_Fog->driftYCounter.period, 900u);

  // Strengths above 255 from a damaged file are cut; an inactive block stops the fog.
  saved.alphaHigh = 4000;
  Fog_Load(saved);
  EXPECT_EQ(g_Fog->alphaHigh, 255u);
  saved.active = 0;
  Fog_Load(saved);
  EXPECT_FALSE(Fog_Active());
}

TEST_F(Fog, AMaskOfAnotherSizeKeepsTheFogFromStarting) {
  WriteArchive("chip.arc", {{"fog.msk", FogMask(640, 480)}});
  testing::internal::CaptureStderr();
  // Replaces the fog made in SetUp. The mismatch must yield exactly one line on the error stream,
  // naming the size found.
  Fog_Create();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("640x480"), std::string::npos) << err;
  Start(0, 200, 1000, 0, 0, 0, 0);
  EXPECT_FALSE(Fog_Active());
  // A missing mask: no fog either, and nothing said.
  WriteArchive("chip.arc", {{"other.msk", FogMask(8, 8)}});
  testing::internal::CaptureStderr();
  Fog_Create();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Start(0, 200, 1000, 0, 0, 0, 0);
  EXPECT_FALSE(Fog_Active());
}

// ---- the fairy --------------------------------------------------------------------------

constexpr Rgb kSparkle{250, 240, 120};

// Starts with a usable fairy; Make can be called again to rebuild it without its picture or its
// mask.
class Fairy : public WeatherFixture {
 protected:
  void SetUp() override {
    WeatherFixture::SetUp();
    Make(true, true);
  }
  // fairy.kel: four 8 x 8 cells of one colour (32 x 8), with or without its mask.
  void Make(bool picture, bool mask) {
    // The text file is an unrelated member that stays in the archive whichever of the two images
    // is left out.
    std::vector<std::pair<std::string, std::vector<u8>>> members;
    if (picture) members.emplace_back("fairy.kel", ColourKel(32, 8, [](int, int) { return kSparkle; }));
    if (mask) members.emplace_back("fairy.msk", MaskKel(32, 8, 255));
    members.emplace_back("readme.txt", std::vector<u8>{1});
    WriteArchive("effect.arc", members);
    Fairy_Create();
    ASSERT_NE(g_Fairy, nullptr);
  }
  int Start(i32 sprite, u32 total, u32 interval, u32 mirror = 0) {
    // Four points as x, y pairs, running from left to right across the screen.
    const i32 points[8] = {100, 400, 500, 100, 900, 300, 1200, 600};
    return Fairy_Start(sprite, total, interval, points, mirror);
  }
};

TEST_F(Fairy, ATrailOfASecondHoldsASparkleEvery15Ms) {
  ASSERT_EQ(Start(0, 1000, 0), 1);
  EXPECT_TRUE(Fairy_Active());
  // An interval of 0 is replaced by 15 ms, and 1000 / 15 gives 66 whole steps. The last sparkle
  // has index 65 and so waits 65 * 15 = 975 ms.
  ASSERT_EQ(g_Fairy->count, 66);
  ASSERT_EQ(g_Fairy->particles.size(), 66u);
  EXPECT_EQ(g_Fairy->interval, 15u);
  const FairyParticle& last = g_Fairy->particles.back();
  EXPECT_EQ(last.life.delay, 975u);
  EXPECT_EQ(last.life.period, 2000u);
  EXPECT_EQ(last.life.started, 0u);
  EXPECT_EQ(g_Fairy->particles[0].life.started, 1u) << "the first is born at once";
}

TEST_F(Fairy, SparklesLieOnTheCurveThroughTheFourPoints) {
  const double xs[4] = {100, 500, 900, 1200};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Fairy_Lagrange4(xs, FAIRY_NODES[k]), xs[k]);
  // Draws the scatter in advance and then sets the same seed again, so Start gets the same
  // numbers. This relies on Start drawing x before y for each sparkle: x moves by 0..49, y by
  // -25..24.
  Sys_Srand(3);
  int rx[2], ry[2];
  for (int i = 0; i < 2; ++i) {
    rx[i] = Sys_Rand() % 50;
    ry[i] = Sys_Rand() % 50 - 25;
  }
  Sys_Srand(3);
  // 1000 / 250 gives four sparkles at 0, a quarter, a half and three quarters of the way.
  ASSERT_EQ(Start(0, 1000, 250), 1);
  ASSERT_EQ(g_Fairy->count, 4);
  EXPECT_EQ(g_Fairy->particles[0].x, 100 + rx[0]);
  EXPECT_EQ(g_Fairy->particles[0].y, 400 + ry[0]);
  EXPECT_EQ(g_Fairy->particles[1].x, 500 + rx[1]) << "a quarter of the way is the second point";
  EXPECT_EQ(g_Fairy->particles[1].y, 100 + ry[1]);
}

TEST_F(Fairy, ASparkleDriftsAndFadesOverTwoSeconds) {
  ASSERT_EQ(Start(2, 15, 15, 1), 1);
  ASSERT_EQ(g_Fairy->count, 1);
  const FairyParticle& p = g_Fairy->particles[0];
  struct Step {
    u32 at;     // ms since its birth
    int alpha;  // -1 not drawn
  };
  // Alpha falls in a straight line from 255: half the life leaves 127.5, cut to 127, and three
  // quarters leave 63.
  const Step steps[] = {{0, 255}, {1000, 127}, {1500, 63}, {2000, -1}};
  u32 now = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    // This call draws as well as advancing the time, so the screen is cleared after it and a
    // second call with 0 ms draws the state to be checked.
    if (s.at > now) Fairy_DrawAndTick(s.at - now);
    now = s.at;
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    EXPECT_EQ(Fairy_DrawAndTick(0), 1);
    const double t = s.at / 2000.0;
    // Over its life a sparkle moves 100 pixels to the left and 300 down; after 1000 ms that is 50
    // and 150.
    const i32 x = (i32)(p.x - 100 * t), y = (i32)(p.y + 300 * t);
    if (s.alpha < 0) {
      EXPECT_EQ(Drawn().right, 0) << "gone";
      continue;
    }
    const Rgb want = Mix({0, 0, 0}, kSparkle, MaskAlpha((255 * s.alpha) >> 8));
    EXPECT_EQ(PixelAt(SLOT_SCREEN, x + 3, y + 3), want);
    EXPECT_EQ(PixelAt(SLOT_SCREEN, SCREEN_WIDTH - x + 3, y + 3), want) << "the mirrored one";
    const GfxRect d = Drawn();
    EXPECT_EQ(d.bottom - d.top, 8);
  }
}

TEST_F(Fairy, AHugeTrailIsCappedAndStillCoversThePath) {
  ASSERT_EQ(Start(0, 0xFFFFFFFFu, 1), 1);
  EXPECT_LE(g_Fairy->count, (i32)FAIRY_MAX_SPARKLES);
  EXPECT_GT(g_Fairy->count, (i32)FAIRY_MAX_SPARKLES / 2);
  // Widening the interval must not shorten the trail: the last birth lies within two intervals of
  // the full time. The 64-bit sum keeps the delay from wrapping around.
  EXPECT_GE((u64)g_Fairy->particles.back().life.delay + g_Fairy->interval, 0xFFFFFFFFull - g_Fairy->interval);
}

TEST_F(Fairy, TheSpriteMustLieInsideTheSparkleImage) {
  // The image is 32 pixels wide and a cell 8, so the sprites are 0 to 3.
  EXPECT_EQ(Start(3, 100, 10), 1);
  EXPECT_EQ(Start(4, 100, 10), 0);
  EXPECT_EQ(Start(-1, 100, 10), 0);
  EXPECT_EQ(g_Fairy->sprite, 3) << "a refused start leaves the trail as it was";
}

TEST_F(Fairy, AMissingPictureOrMaskLeavesTheFairyUnusable) {
  Make(true, false);
  // Status -2 stands for a missing mask and -1 for a missing picture. With either one, starting is
  // refused, and drawing reports 0 sparkles.
  EXPECT_EQ(g_Fairy->status, -2);
  EXPECT_EQ(Start(0, 100, 10), 0);
  EXPECT_EQ(Fairy_DrawAndTick(15), 0);
  Make(false, true);
  EXPECT_EQ(g_Fairy->status, -1);
  EXPECT_EQ(Start(0, 100, 10), 0);
}

TEST_F(Fairy, ANewGameOrALoadClearsTheTrail) {
  ASSERT_EQ(Start(0, 1000, 0), 1);
  Game_ResetState();
  EXPECT_FALSE(Fairy_Active());
  EXPECT_TRUE(g_Fairy->particles.empty());
}

}  // namespace
