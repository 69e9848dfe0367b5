// The atmosphere commands: the weather command's kinds, levels and first particles, the
// weather mask, the fog and the fairy, each with its operands as a script gives them.
#include <gtest/gtest.h>

#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/weather.h"
#include "script/commands_weather.h"
#include "script/scene_script_fixture.h"
#include "text/message_state.h"

namespace {

class WeatherCommands : public SceneScriptFixture {
 protected:
  // Weather, fog and fairy live in globals that would otherwise reach the next test. All three
  // calls run after every test, also those that never created a fog or a fairy.
  void TearDown() override {
    Weather_Reset();
    Fog_Destroy();
    Fairy_Destroy();
    SceneScriptFixture::TearDown();
  }
  // Builds the weather command: kind, level, spawn flag and a closing zero byte. The level is
  // signed but travels as a plain byte, so -3 is written as 0xFD.
  static Bytes Weather(u8 kind, i8 level, u8 spawn) {
    Bytes b;
    b.u8_(OP_WEATHER).u8_(kind).u8_((u8)level).u8_(spawn).u8_(0);
    return b;
  }
  int Alive(int layer) const {
    int n = 0;
    for (const WeatherParticle& p : g_Weather.particles[layer]) n += p.alive ? 1 : 0;
    return n;
  }
  // Packs the members into one archive in the test's game folder. A failed ASSERT_ returns from
  // this helper only, so the calling test still goes on, already marked as failed.
  void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::vector<u8>>>& members) {
    std::vector<ArcWriterMember> ms;
    for (const auto& m : members) ms.push_back(ArcWriterMember{m.first, m.second, {}});
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(ms, &bytes, &error)) << error;
    dir_.WriteFile(name, bytes);
  }
};

// One operand sets two values: the stored level is held within 0..1, while the particles per spawn
// follow the operand but never drop below 1. Operand 3 therefore gives level 1 with three a spawn,
// and -3 gives level 0 with one.
TEST_F(WeatherCommands, LevelsAndParticlesPerSpawnAsTheScriptGivesThem) {
  struct Case {
    const char* what;
    u8 kind;
    i8 level;
    i32 wantLevel, wantPerSpawn;
  };
  const Case cases[] = {
      {"level 0", 1, 0, 0, 1},
      {"level 1", 2, 1, 1, 1},
      {"level 3: three a spawn", 2, 3, 1, 3},
      {"level 2 of snow", 1, 2, 1, 2},
      {"a negative level is 0", 11, -3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Weather_Reset();
    Run(Weather(c.kind, c.level, 0));
    EXPECT_TRUE(WentOn());
    EXPECT_EQ(g_Weather.enabled, 1u);
    EXPECT_EQ(g_Weather.kind, c.kind);
    EXPECT_EQ(g_Weather.level, c.wantLevel);
    EXPECT_EQ(g_Weather.perSpawn, c.wantPerSpawn);
  }
}

TEST_F(WeatherCommands, AKindAboveTheTableDoesNothing) {
  // A running sky with live particles comes first, so that a refused command has something it
  // could disturb; the whole state is then compared byte for byte.
  Run(Weather(1, 0, 1));
  const WeatherState before = g_Weather;
  testing::internal::CaptureStderr();
  Run(Weather(17, 1, 1));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(WentOn());
  EXPECT_NE(err.find("weather kind"), std::string::npos) << err;
  EXPECT_EQ(std::memcmp(&before, &g_Weather, sizeof before), 0);
}

TEST_F(WeatherCommands, ANewKindStartsWithItsFirstParticles) {
  struct Case {
    u8 kind;
    i8 level;
    // Live particles expected in layers 0, 1 and 2 right after the command. Kind 2 with operand 3
    // has the same counts as kind 1 with operand 1, and kind 12 with operand 2 has those of kind 1
    // at level 0.
    int want[3];
  };
  const Case cases[] = {
      {1, 0, {17, 11, 8}}, {1, 1, {11, 8, 7}}, {2, 3, {11, 8, 7}},
      {6, 0, {1, 9, 8}},   {14, 0, {1, 5, 8}}, {12, 2, {17, 11, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << (int)c.kind << " level " << (int)c.level);
    // The reset is needed because a repeated kind keeps its particles: the second case, again kind
    // 1, would still show the 17, 11 and 8 of the first.
    Weather_Reset();
    Run(Weather(c.kind, c.level, 1));
    for (int L = 0; L < 3; ++L) EXPECT_EQ(Alive(L), c.want[L]) << "layer " << L;
  }
}

TEST_F(WeatherCommands, TheSameKindKeepsItsParticlesAndTakesTheNewLevel) {
  Run(Weather(1, 0, 1));
  const WeatherParticle first = g_Weather.particles[0][0];
  // The spawn flag is set again, yet the first particle must stay byte for byte the same; only the
  // level and the count per spawn change.
  Run(Weather(1, 3, 1));
  EXPECT_EQ(std::memcmp(&first, &g_Weather.particles[0][0], sizeof first), 0);
  EXPECT_EQ(g_Weather.level, 1);
  EXPECT_EQ(g_Weather.perSpawn, 3);
  // Kinds 3, 4 and 5 pass into each other without a new sky.
  Run(Weather(3, 0, 1));
  const WeatherParticle sparkle = g_Weather.particles[2][5];
  Run(Weather(5, 0, 1));
  EXPECT_EQ(g_Weather.kind, 5);
  EXPECT_EQ(std::memcmp(&sparkle, &g_Weather.particles[2][5], sizeof sparkle), 0);
  // Off: no particles, and the text is drawn again over the scene.
  g_MsgNeedsRedraw = 0;
  Run(Weather(0, 0, 0));
  EXPECT_EQ(g_Weather.enabled, 0u);
  EXPECT_EQ(Alive(0) + Alive(1) + Alive(2), 0);
  EXPECT_EQ(g_MsgNeedsRedraw, 1u);
  // Turned on from off without a spawn: an empty sky that fills by itself.
  Run(Weather(2, 0, 0));
  EXPECT_EQ(Alive(0) + Alive(1) + Alive(2), 0);
}

TEST_F(WeatherCommands, LightsArePlacedFromTheirVariables) {
  for (int k = 0; k < 4; ++k) {
    // Each light takes a step of three variables, of which the second and third are set here:
    // light 3 uses offsets 10 and 11. Negative values are stored as 16-bit patterns, -20 as
    // 0xFFEC, and must come back with their sign.
    Scr_SetVar(VAR_WEATHER_PARAMS + 1 + 3 * k, (u16)(100 + k));
    Scr_SetVar(VAR_WEATHER_PARAMS + 2 + 3 * k, (u16)(i16)(-20 - k));
  }
  // The spawn flag is 0, so the four lights must come from the variables alone.
  Run(Weather(10, 0, 0));
  for (int k = 0; k < 4; ++k) {
    const WeatherParticle& p = g_Weather.particles[0][k];
    EXPECT_EQ(p.x, 100 + k);
    EXPECT_EQ(p.k8, 100 + k);
    EXPECT_EQ(p.y, -20 - k);
    EXPECT_EQ(p.k9, -20 - k);
  }
  EXPECT_EQ(g_Weather.lastSpawn[0], 0u);
}

TEST_F(WeatherCommands, TheWeatherMaskLoadsAndFrees) {
  std::vector<u8> fil;
  std::string error;
  // One bit per pixel, the highest bit leftmost: 16 pixels make two bytes a row. 0x80 in the first
  // byte sets pixel (0, 0), and 1 in the last byte sets pixel (15, 1).
  ASSERT_TRUE(Fil_BuildBytes(16, 2, {0x80, 0, 0, 1}, &fil, &error)) << error;
  Pack({{"yard.fil", fil}, {"yard.kel", MaskKel(16, 2, 0)}});
  Bytes load;
  load.u8_(OP_FIL_LOAD).str("yard");
  Run(load);
  EXPECT_TRUE(WentOn());
  EXPECT_STREQ(g_FilMask.name, "yard");
  EXPECT_EQ(Fil_GetPixel(0, 0), 1);
  EXPECT_EQ(Fil_GetPixel(15, 1), 1);
  // No box means that both files were found from the bare name.
  EXPECT_TRUE(Test_Boxes().empty());
  Bytes free;
  free.u8_(OP_FIL_FREE).u8_(0);
  Run(free);
  EXPECT_STREQ(g_FilMask.name, "");
  // A missing mask shows the file box with its name, and the script goes on.
  Bytes missing;
  missing.u8_(OP_FIL_LOAD).str("nowhere");
  Run(missing);
  EXPECT_TRUE(WentOn());
  ASSERT_EQ(Test_Boxes().size(), 1u);
  EXPECT_NE(Test_Boxes()[0].find("nowhere"), std::string::npos);
}

TEST_F(WeatherCommands, FogStartsWithItsOperandsAndStops) {
  KelWriterFrame f;
  f.width = 800;
  f.height = 600;
  f.pixels.assign(800 * 600, 200);
  std::vector<u8> mask;
  std::string error;
  ASSERT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 8, {f}, &mask, &error)) << error;
  WriteArchive("chip.arc", {{"fog.msk", mask}});
  Fog_Create();
  Bytes start;
  // Three colour bytes, then the low and high alpha. The words that follow are the alpha period,
  // the amplitude and period of the x drift, and the same pair for the y drift.
  start.u8_(OP_FOG_START).u8_(10).u8_(20).u8_(30).u8_(40).u8_(220);
  for (i16 v : {3000, -120, 5000, 60, 0}) start.u16_((u16)v);
  start.u8_(0);
  Run(start);
  EXPECT_TRUE(WentOn());
  ASSERT_TRUE(Fog_Active());
  // The colour is stored in the reverse of the operand order.
  EXPECT_EQ(std::vector<u8>(g_Fog->colour, g_Fog->colour + 3), std::vector<u8>({30, 20, 10}));
  EXPECT_EQ(g_Fog->alphaLow, 40u);
  EXPECT_EQ(g_Fog->alphaHigh, 220u);
  EXPECT_EQ(g_Fog->alphaPeriod, 3000);
  EXPECT_EQ(g_Fog->driftXAmplitude, -120);
  EXPECT_EQ(g_Fog->driftXPeriod, 5000);
  EXPECT_EQ(g_Fog->driftYAmplitude, 60);
  // An amplitude of 60 alone moves nothing: with a period of 0 the counter is not started.
  EXPECT_EQ(g_Fog->driftYCounter.active, 0u) << "period 0";
  Bytes stop;
  stop.u8_(OP_FOG_STOP).u8_(0);
  Run(stop);
  EXPECT_FALSE(Fog_Active());
}

TEST_F(WeatherCommands, TheFairyTakesItsPathFromVariables) {
  WriteArchive("effect.arc", {{"fairy.kel", ColourKel(16, 8,
                                                      [](int, int) {
                                                        return Rgb{255, 255, 255};
                                                      })},
                              {"fairy.msk", MaskKel(16, 8, 255)}});
  Fairy_Create();
  const i16 points[8] = {10, 20, 30, -40, 50, 60, 70, 80};
  for (int i = 0; i < 8; ++i) Scr_SetVar(VAR_FAIRY_PARAMS + i, (u16)points[i]);
  // Any value but zero would do as the mirror flag here; the 5 must be stored as 1.
  Scr_SetVar(VAR_FAIRY_PARAMS + 8, 5);
  Bytes start;
  start.u8_(OP_FAIRY_START).u8_(1).u32_(600).u32_(100).u8_(0);
  Run(start);
  EXPECT_TRUE(WentOn());
  ASSERT_TRUE(Fairy_Active());
  // The operands 600 and 100 give 600 / 100 = 6.
  EXPECT_EQ(g_Fairy->count, 6);
  EXPECT_EQ(g_Fairy->sprite, 1);
  EXPECT_EQ(g_Fairy->mirror, 1u);
  EXPECT_EQ(g_Fairy->points[3], -40);
  // A sprite beyond the image's two cells: refused with one line, the trail stays.
  Bytes beyond;
  // The 16 x 8 image holds cells 0 and 1, so 2 is the first number out of range.
  beyond.u8_(OP_FAIRY_START).u8_(2).u32_(600).u32_(100).u8_(0);
  testing::internal::CaptureStderr();
  Run(beyond);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("fairy"), std::string::npos);
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(g_Fairy->sprite, 1);
  Bytes clear;
  clear.u8_(OP_FAIRY_CLEAR).u8_(0);
  Run(clear);
  EXPECT_FALSE(Fairy_Active());
}

}  // namespace
