// The weather: one particle of each kind drawn exactly where and as the motion rule puts
// it, spawning per layer and level on the virtual clock, motion over steps, the .fil mask
// and the characters that hide particles, the fade with a transition, the save record
// repaired and restored, and the pause shift.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/frame_loop.h"
#include "gfx/weather_fixture.h"
#include "script/vars.h"
#include "ui/config_screen.h"
#include "ui/save_screen.h"

namespace {

enum { SNOW, RAIN, RAIN2, RAIN3, SUN, LIGHT, SAKURA_L, SAKURA_M, SAKURA_S };

class Weather : public WeatherFixture {
 protected:
  // Slot 1 holds exactly the cell (sheet pixels) at (x, y) and black elsewhere.
  void ExpectCellAt(int sheet, GfxRect cell, i32 x, i32 y) {
    // The cell is clipped to the screen before comparing, since nothing can be read beyond it. At
    // x = -30 a cell 57 wide leaves columns 0 to 26.
    const i32 w = cell.right - cell.left, h = cell.bottom - cell.top;
    const GfxRect want{std::max(x, 0), std::max(y, 0), std::min(x + w, SCREEN_WIDTH), std::min(y + h, SCREEN_HEIGHT)};
    // The bounding rectangle has to match first: the pixel loop below looks only inside it and
    // would miss stray drawing outside.
    const GfxRect got = Drawn();
    EXPECT_EQ(std::vector<i32>({got.left, got.top, got.right, got.bottom}),
              std::vector<i32>({want.left, want.top, want.right, want.bottom}));
    int wrong = 0;
    // Mismatches are counted and reported once instead of failing pixel by pixel. Screen and sheet
    // coordinates differ by the cell's offset, so with x = -30 screen column 0 is compared with
    // the cell's column 30.
    for (i32 py = want.top; py < want.bottom; ++py)
      for (i32 px = want.left; px < want.right; ++px)
        if (PixelAt(SLOT_SCREEN, px, py) != SheetColour(sheet, cell.left + px - x, cell.top + py - y)) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
};

// Takes a width and a height and gives the exclusive right and bottom edges that the loops and the
// clipping rely on.
GfxRect Cell(i32 x, i32 y, i32 w, i32 h) { return {x, y, x + w, y + h}; }

TEST_F(Weather, OneParticleOfEachKindIsDrawnFromItsCellAtItsSwayedPlace) {
  struct Case {
    const char* what;
    int kind, layer;
    i32 x, y, phase, variant, petalType, petalFrame;
    // For rain, 0 takes the first sheet, and both 1 and 7 take the second. For the bubble it picks
    // the picture: 2 is the one at sheet column 98.
    u16 image;  // variable 988
    int sheet;
    GfxRect cell;
    // Snow moves sideways by half the table's sway; the other swaying kinds here use it whole.
    bool halfSway, noSway;
  };
  // For petals the frame picks the sheet row by the cell height: frame 3 at the far layer starts
  // at 3 x 17 = 51, and frame 14 at the near layer at 14 x 72 = 1008. For rain the variant picks
  // the column, 16 pixels each, so variant 3 starts at 48.
  const Case cases[] = {
      {"snow, even sway", 1, 0, 600, 100, 20, 0, 0, 0, 0, SNOW, Cell(0, 0, 14, 14), true, false},
      {"snow, odd sway flickers", 1, 1, 300, 0, 20, 0, 0, 0, 0, SNOW, Cell(56 + 14, 0, 14, 14), true, false},
      {"snow at the far layer", 1, 2, 20, 400, 80, 2, 0, 0, 0, SNOW, Cell(28, 0, 14, 14), true, false},
      {"rain, its streak by variant", 2, 2, 700, 200, 0, 3, 0, 0, 0, RAIN, Cell(48, 0, 16, 150), false, false},
      {"rain from the second sheet", 2, 0, 700, 200, 0, 4, 0, 0, 1, RAIN2, Cell(64, 0, 16, 150), false, false},
      {"rain with 988 above 1", 2, 0, 700, 200, 0, 0, 0, 0, 7, RAIN2, Cell(0, 0, 16, 150), false, false},
      {"sparkle", 3, 1, 100, 300, 7, 0, 0, 0, 0, SNOW, Cell(56, 14, 14, 14), false, false},
      {"large flake", 4, 0, 100, 300, 7, 0, 0, 0, 0, SNOW, Cell(0, 42, 57, 59), false, false},
      {"second large flake", 5, 0, 100, 300, 7, 0, 0, 0, 0, SNOW, Cell(57, 42, 57, 59), false, false},
      {"crystal", 6, 2, 100, 300, 7, 0, 0, 0, 0, SNOW, Cell(114, 42, 57, 59), false, false},
      {"drift", 7, 1, 100, 300, 7, 0, 0, 0, 0, SNOW, Cell(28, 0, 14, 14), false, false},
      {"rising bubble, picture 2", 11, 1, 500, 650, 3, 0, 0, 0, 2, SNOW, Cell(14 * 7, 101, 14, 14), false, false},
      {"petal, far layer", 14, 2, 800, 50, 11, 1, 2, 3, 0, SAKURA_S, Cell(45, 51, 9, 17), false, false},
      {"petal, near layer", 16, 0, 800, 50, 11, 1, 0, 14, 0, SAKURA_L, Cell(0, 14 * 72, 91, 72), false, false},
      {"cut by the screen edge", 4, 0, -30, 690, 0, 0, 0, 0, 0, SNOW, Cell(0, 42, 57, 59), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    Scr_SetVar(VAR_WEATHER_IMAGE, c.image);
    // The reference is to the live particle, so the fields set below are what the next draw sees.
    WeatherParticle& p = Only(c.kind, c.layer, c.x, c.y);
    p.phase = c.phase;
    p.variant = c.variant;
    p.k0 = c.petalType;
    p.k1 = c.petalFrame;
    // The sway depends on the height as well as on the phase: the first case looks up 20 + 100 =
    // 120. A y above the screen counts as 0, so the index never falls below the phase.
    const i32 s = TestSway(c.layer, c.phase + std::max(c.y, 0));
    const i32 x = c.x + (c.noSway ? 0 : c.halfSway ? s / 2 : s);
    // Zero steps draw without motion, which lets the expected place be worked out from the values
    // just set.
    EXPECT_EQ(Weather_UpdateDraw(0), 1);
    ExpectCellAt(c.sheet, c.cell, x, c.y);
    EXPECT_EQ(p.y, c.y) << "a redraw does not move";
  }
}

TEST_F(Weather, StreaksSlantAndJitter) {
  for (int kind : {12, 13}) {
    SCOPED_TRACE(kind);
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    WeatherParticle& p = Only(kind, 1, 400, 100);
    p.variant = 2;
    // The generator is seeded twice with the same number: once to learn the jitter in advance,
    // once so that the draw gets the same value. This works only while the jitter is the first
    // random number the draw takes.
    Sys_Srand(77);
    const i32 jitter = Sys_Rand() % 6 - 3;
    Sys_Srand(77);
    Weather_UpdateDraw(2);
    EXPECT_EQ(p.x, kind == 12 ? 415 : 385) << "15 a frame, whatever the steps";
    // The fall does depend on the steps: 40 plus the variant, 2, is 42 a step, so two steps give
    // 84.
    EXPECT_EQ(p.y, 100 + (40 + 2) * 2);
    // The jitter moves just the picture. The stored x stays at exactly 415 or 385, so the jitter
    // does not add up from frame to frame. Kind 13 takes its cell from the lower half of the
    // sheet, starting at row 259.
    ExpectCellAt(RAIN3, Cell(150, kind == 12 ? 0 : 259, 150, 259), p.x + jitter, p.y);
  }
}

TEST_F(Weather, AdditiveKindsAddAndTheOthersCover) {
  // A half-transparent sheet mask over a grey screen: snow adds, rain mixes.
  std::vector<std::pair<std::string, std::vector<u8>>> half;
  // The masks have to cover the whole sheets: 172 by 116 for snow, and 80 by 150 for rain, which
  // is five streaks of 16 pixels side by side.
  for (const char* m : {"snow.msk", "rain.msk"})
    half.emplace_back(m, MaskKel(m[0] == 's' ? 172 : 80, m[0] == 's' ? 116 : 150, 128));
  PackSheets(half);
  for (int kind : {1, 2}) {
    SCOPED_TRACE(kind);
    FillRgb(SLOT_SCREEN, {100, 100, 100});
    Only(kind, 0, 600, 240);
    Weather_UpdateDraw(0);
    // No phase is set here, so the sway index is the height alone.
    const i32 s = TestSway(0, 240);
    const i32 x = 600 + (kind == 1 ? s / 2 : s);
    const Rgb c = SheetColour(kind == 1 ? SNOW : RAIN, 3, 3);
    // A mask value of 128 weighs 129 of 256. On grey 100 even a full channel gives 100 + ((255 *
    // 129) >> 8) = 228, so the sum never reaches the limit of 255 and clamping cannot blur the
    // difference between adding and mixing.
    const Rgb want = kind == 1 ? Rgb{100 + ((c.r * 129) >> 8), 100 + ((c.g * 129) >> 8), 100 + ((c.b * 129) >> 8)}
                               : Mix({100, 100, 100}, c, 129);
    EXPECT_EQ(PixelAt(SLOT_SCREEN, x + 3, 243), want);
  }
}

TEST_F(Weather, ParticlesFollowTheMotionRuleOverSteps) {
  // Snow falls by (2 + variant) a step at the near layer and goes at the bottom.
  WeatherParticle& flake = Only(1, 0, 200, 590);
  // Four pixels a step and five steps a call make 20. After six calls the flake is at 710 and
  // still alive; the seventh takes it to 730, past the bottom. The position is updated even on the
  // call that ends it.
  flake.variant = 2;
  for (int call = 1; call <= 7; ++call) {
    Weather_UpdateDraw(5);
    EXPECT_EQ(flake.y, 590 + 20 * call);
    EXPECT_EQ(flake.alive, call < 7 ? 1u : 0u);
  }
  // A bubble rises and goes once it is 14 above the top.
  WeatherParticle& bubble = Only(11, 2, 200, 10);
  // At the far layer it rises one pixel a step: 10, 2, -6, -14, then -22. Being at -14 exactly
  // does not end it; the limit has to be passed.
  Weather_UpdateDraw(8);
  EXPECT_EQ(bubble.y, 2);
  Weather_UpdateDraw(8);
  Weather_UpdateDraw(8);
  EXPECT_EQ(bubble.y, -14);
  EXPECT_EQ(bubble.alive, 1u);
  Weather_UpdateDraw(8);
  EXPECT_EQ(bubble.alive, 0u);
  // Drifts cross the screen sideways.
  WeatherParticle& left = Only(7, 0, 10, 300);
  // The near layer moves 16 a step, so 10 becomes -22 and the particle has left the screen on the
  // left.
  Weather_UpdateDraw(2);
  EXPECT_EQ(left.x, 10 - 32);
  EXPECT_EQ(left.alive, 0u);
  WeatherParticle& right = Only(8, 2, 1270, 300);
  // The far layer moves 10 a step. Reaching 1280, the first column off the screen, is already
  // enough to end it.
  Weather_UpdateDraw(1);
  EXPECT_EQ(right.x, 1280);
  EXPECT_EQ(right.alive, 0u);
  // A petal of type 1 at the middle layer: once its fall passes 20 it turns to the next
  // frame and steps left by that frame's shift / 2 / 3.
  WeatherParticle& petal = Only(15, 1, 900, 0);
  // k5 gathers the fall since the last turn. After 11 nothing happens; at 22 the limit of 20 is
  // passed, 20 is taken off and 2 is carried over. The frame goes from 4 to 5, and the step left
  // is 64 / 2 / 3 = 10 in whole numbers, giving x = 890.
  petal.k0 = 1;
  petal.k1 = 4;
  petal.variant = 1;
  Weather_UpdateDraw(1);  // falls 11
  EXPECT_EQ(petal.k5, 11);
  EXPECT_EQ(petal.k1, 4);
  Weather_UpdateDraw(1);  // 22: the flutter
  EXPECT_EQ(petal.k1, 5);
  EXPECT_EQ(petal.x, 900 - 64 / 2 / 3);
  EXPECT_EQ(petal.k5, 2);
}

TEST_F(Weather, SpawnsFollowTheIntervalsOfLevelAndLayer) {
  struct Case {
    int kind, level, perSpawn;
    u16 rate;  // variable 989
    int frames;
    int want[3];
  };
  // Frames of 15 ms; a layer spawns when more than its interval has passed.
  const Case cases[] = {
      {1, 0, 1, 0, 40, {4, 5, 8}},     // 150, 120, 60 ms
      {1, 1, 1, 0, 40, {6, 10, 14}},   // 90, 45, 30 ms
      {1, 3, 1, 0, 80, {70, 70, 70}},  // 8, 4, 2 ms: every frame, full at 70
      {11, 2, 1, 0, 10, {5, 10, 10}},  // 24, 12, 8 ms
      {2, 1, 3, 0, 5, {15, 15, 15}},   // rain: three a spawn
      {2, 0, 1, 0, 8, {4, 8, 8}},      // 24, 12, 8 ms
      {2, 0, 1, 1000, 8, {2, 4, 4}},   // twice as long
      {6, 0, 1, 0, 100, {2, 2, 3}},    // 1320, 880, 720 ms
      {16, 1, 1, 0, 30, {2, 3, 8}},    // 400, 150, 50 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " level " << c.level << " rate " << c.rate);
    Weather_Reset();
    g_Weather.enabled = 1;
    g_Weather.kind = c.kind;
    g_Weather.level = c.level;
    g_Weather.perSpawn = c.perSpawn;
    Scr_SetVar(VAR_WEATHER_RATE, c.rate);
    u32 t = 200000;
    // The subtraction wraps below zero in u32, but the unsigned difference from t is still
    // 1000000, longer than any interval in the table.
    for (u32& last : g_Weather.lastSpawn) last = t - 1000000;  // long ago
    for (int f = 0; f < c.frames; ++f, t += 15) {
      // The clock is moved by hand before each update, so the counts do not depend on how fast the
      // test runs.
      PlatHeadless_SetTime(t);
      Weather_UpdateDraw(1);
    }
    // Nothing has reached the edge yet: every particle spawned is alive.
    for (int L = 0; L < 3; ++L) EXPECT_EQ(Alive(L), c.want[L]) << "layer " << L;
  }
  // The last case may leave a rate behind, and a rate stretches the intervals, so the variable is
  // put back to 0.
  Scr_SetVar(VAR_WEATHER_RATE, 0);
}

TEST_F(Weather, TheFilMaskKeepsParticlesOffItsSetBits) {
  // A mask whose columns from 100 on are set (in background coordinates).
  const u32 w = 1920, h = 720;
  // One bit a pixel, 240 bytes a row, with the leftmost pixel in the top bit. Column 100 is bit
  // 0x08 of byte 12.
  std::vector<u8> bits((size_t)(w / 8) * h, 0);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 100; x < w; ++x) bits[y * (w / 8) + x / 8] |= (u8)(0x80 >> (x % 8));
  std::vector<u8> fil;
  std::string error;
  ASSERT_TRUE(Fil_BuildBytes(w, h, bits, &fil, &error)) << error;
  PackSheets({{"roof.fil", fil}});
  ASSERT_EQ(Fil_Load("CHIP+.ARC", "roof"), 1);
  Solid(SLOT_PLANE_FIRST, 1920, 720, {0, 0, 0});
  struct Case {
    i32 scroll, x;
    int drawnColumns;  // of the 57 of the cell
  };
  // What counts is scroll plus screen x. A cell at 30 with scroll 50 starts at background column
  // 80, so columns 80 to 99, 20 of them, stay visible. With scroll 0 the same cell ends at 86,
  // before the set bits, and all 57 are drawn.
  const Case cases[] = {{0, 80, 20}, {0, 100, 0}, {50, 30, 20}, {100, 0, 0}, {0, 30, 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scroll " << c.scroll << " x " << c.x);
    g_Layers[0].sourceRect = {c.scroll, 0, c.scroll + SCREEN_WIDTH, SCREEN_HEIGHT};
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    WeatherParticle& p = Only(4, 0, c.x, 300);
    p.phase = 480 - 300;  // no sway
    Weather_UpdateDraw(0);
    int columns = 0;
    // Row 320 lies inside the cell, which starts at 300, and one row is enough because the mask is
    // the same in each row. The cell's pixels on this row must not be black, or they would count
    // as hidden.
    for (i32 x = c.x; x < c.x + 57; ++x) columns += PixelAt(SLOT_SCREEN, x, 320) != Rgb{0, 0, 0} ? 1 : 0;
    EXPECT_EQ(columns, c.drawnColumns);
  }
  // Zoomed through the screen-sized copy: the copy's bits count, in screen coordinates.
  g_Layers[0].sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  g_Layers[0].zoomed = 1;
  g_FilBuffers.screenPixels = Img_AllocAligned(SCREEN_MASK_SIZE, &g_FilBuffers.screenRaw);
  std::memset(g_FilBuffers.screenPixels, 0, SCREEN_MASK_SIZE);
  // The loaded mask is still there with its columns from 100 on set. If it were used, 20 columns
  // would be left; the 49 expected below can come only from the eight columns of this copy.
  for (int y = 0; y < SCREEN_HEIGHT; ++y) g_FilBuffers.screenPixels[y * SCREEN_MASK_STRIDE + 12] = 0xFF;  // 96..103
  FillRgb(SLOT_SCREEN, {0, 0, 0});
  WeatherParticle& p = Only(4, 0, 80, 300);
  p.phase = 480 - 300;
  Weather_UpdateDraw(0);
  int columns = 0;
  for (i32 x = 80; x < 137; ++x) columns += PixelAt(SLOT_SCREEN, x, 320) != Rgb{0, 0, 0} ? 1 : 0;
  EXPECT_EQ(columns, 57 - 8);
  g_Layers[0].zoomed = 0;
}

TEST_F(Weather, ShownCharactersAndTheirPicturesHideTheParticlesBehindThem) {
  struct Case {
    const char* what;
    u8 mask;
    i32 fade;  // of a fading-in layer, 0..255; -1 not fading
    bool picture;
    int want;  // alpha left of the particle's 256
  };
  // The mask is turned round and scaled to 256. For 128 it is 255 - 128 = 127, then (255 * 127) >>
  // 8 = 126, plus 1 = 127. Half way through the fade the character's own alpha is 126, which
  // leaves 129, then 128, plus 1 = 129. Where nothing is left the result is 0, without the added
  // 1.
  const Case cases[] = {
      {"opaque character", 255, -1, false, 0},
      {"half-transparent character", 128, -1, false, 1 + ((255 * 127) >> 8)},
      {"fading in, half way", 255, 127, false, 1 + ((255 * (255 - ((255 * 127) >> 8))) >> 8)},
      {"a layer picture", 255, -1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both resets are needed: a fade set up by one case would otherwise still be running in the
    // next.
    Scene_ResetLayers();
    Scene_ResetMotionState();
    g_Layers[0].shown = 1;
    g_Layers[0].sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    if (c.picture) {
      StillLayer(1, 500, 200, 40, 40, {9, 9, 9}, 0);  // the layer itself hides nothing
      LayerPicture& pic = g_LayerPictures[0];
      pic = LayerPicture{};
      pic.shown = 1;
      pic.width = pic.height = 20;
      // The picture's place is relative to its layer: 500 + 10 and 200 + 5 give (510, 205), the
      // same 20 by 20 square as the plain character below. The two probe pixels therefore serve
      // both branches.
      pic.x = 10;
      pic.y = 5;
      LayerPictureBuffers& b = g_LayerPictureBuffers[0];
      b.mask = Img_AllocAligned(400, &b.maskRaw);
      std::memset(b.mask, c.mask, 400);
    } else {
      StillLayer(1, 510, 205, 20, 20, {9, 9, 9}, c.mask);
    }
    if (c.fade >= 0) {
      LayerRecord& L = g_Layers[1];
      L.motionActive = 1;
      L.fadeKind = 1;
      L.fadeDuration = 1000;
      L.delay = 0;
      g_LayerMotionGroup.running = 1;
      g_LayerMotionGroup.startTime = Plat_TimeMs() - 500;  // 500 / 1000 x 255 = 127
    }
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    WeatherParticle& p = Only(4, 0, 500, 200);  // covers (500, 200)-(557, 259)
    p.phase = 480 - 200;
    Weather_UpdateDraw(0);
    // The particle is at (500, 200), so screen pixel (515, 210) is column 15 and row 10 of the
    // cell, whose top is at sheet row 42.
    const Rgb c2 = SheetColour(SNOW, 15, 42 + 10);
    auto scaled = [](Rgb v, int a) { return Rgb{(v.r * a) >> 8, (v.g * a) >> 8, (v.b * a) >> 8}; };
    const Rgb behind = c.want ? scaled(c2, c.want) : Rgb{0, 0, 0};
    EXPECT_EQ(PixelAt(SLOT_SCREEN, 515, 210), behind) << "behind";
    EXPECT_EQ(PixelAt(SLOT_SCREEN, 540, 250), SheetColour(SNOW, 40, 42 + 50)) << "beside";
  }
}

TEST_F(Weather, Variable987FadesTheWeatherWithTheTransition) {
  struct Case {
    u16 var;
    bool transition;
    int fade;  // -1 not drawn
  };
  // With 1 the weather follows the progress of the transition, with 2 it goes the other way, and
  // with 0 it ignores it. Without a transition, 2 hides the weather completely and 1 shows it in
  // full.
  const Case cases[] = {{0, true, 255}, {1, true, 127}, {2, true, 255 - 127}, {2, false, -1}, {1, false, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "987 = " << c.var << (c.transition ? " in a transition" : ""));
    Scr_SetVar(VAR_WEATHER_TRANSITION_OFF, c.var);
    g_Transition.active = c.transition;
    g_Transition.type = 1;
    g_Transition.progress = Trans_GetStepCount(1) / 2;
    // The level is worked out from the real step count, so halving an odd count does no harm. The
    // fade column of the table only chooses which branch below applies.
    const int a = (int)((double)g_Transition.progress / Trans_GetStepCount(1) * 255.0);
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    Only(3, 0, 300, 300).phase = 480 - 300;
    Weather_UpdateDraw(0);
    const Rgb c2 = SheetColour(SNOW, 56 + 5, 14 + 5);
    Rgb want{0, 0, 0};
    if (c.fade == 255) want = c2;
    if (c.fade >= 0 && c.fade < 255) {
      const int level = c.var == 2 ? 255 - a : a;
      // A level of 127 weighs ((255 * 127) >> 8) + 1 = 127 of 256; its opposite, 128, weighs 128.
      want = Mix({0, 0, 0}, c2, ((255 * level) >> 8) + 1);
    }
    EXPECT_EQ(PixelAt(SLOT_SCREEN, 305, 305), want);
  }
  g_Transition.active = 0;
  Scr_SetVar(VAR_WEATHER_TRANSITION_OFF, 0);
}

TEST_F(Weather, SunGlintsAndLightsDrawTheirWholePicture) {
  // A glint 100 steps old: alpha 100 halved, through the mask, added.
  WeatherParticle& glint = Only(9, 0, 100, 50);
  glint.k5 = 100;
  g_Weather.lastSpawn[0] = 0;
  Weather_UpdateDraw(0);
  // Half of 100 is 50, and (255 * 50) >> 8 = 49, plus 1 = 50 of 256.
  const int m = ((255 * 50) >> 8) + 1;
  const Rgb c = SheetColour(SUN, 7, 9);
  EXPECT_EQ(PixelAt(SLOT_SCREEN, 107, 59), (Rgb{(c.r * m) >> 8, (c.g * m) >> 8, (c.b * m) >> 8}));
  // 100 + 412 is exactly 512, the first age at which a glint is gone.
  Weather_UpdateDraw(412);
  EXPECT_EQ(glint.alive, 0u) << "gone at 512";

  // Light 0 shown by variable 940, a quarter into its two-second cycle.
  FillRgb(SLOT_SCREEN, {0, 0, 0});
  Scr_SetVar(VAR_WEATHER_PARAMS, 1);
  WeatherParticle& light = Only(10, 0, 300, 200);
  // k8 and k9 hold the centre of the circle the light moves on, with a radius of 50.
  light.k8 = 300;
  light.k9 = 200;
  light.k0 = 1;
  g_Weather.lastSpawn[0] = 500;
  Weather_UpdateDraw(0);
  // 500 of 2000 ms is a quarter turn, 90 degrees, which puts the light at (350, 200): the sine
  // moves x and the cosine moves y.
  const double turn = 90.0 * 3.14159265358979323846 / 180.0;
  const i32 x = (i32)(50.0 * std::sin(turn) + 300), y = (i32)(50.0 * std::cos(turn) + 200);
  const Rgb l = SheetColour(LIGHT, 10, 20);
  EXPECT_EQ(PixelAt(SLOT_SCREEN, x + 10, y + 20), (Rgb{(l.r * 127) >> 8, (l.g * 127) >> 8, (l.b * 127) >> 8}));
  EXPECT_EQ(Drawn().right - Drawn().left, 128);
  Scr_SetVar(VAR_WEATHER_PARAMS, 0);
}

TEST_F(Weather, NothingIsDrawnUnderTheSaveAndConfigScreens) {
  Only(3, 0, 300, 300);
  g_SaveScreen.open = 1;
  EXPECT_EQ(Weather_UpdateDraw(1), 0);
  g_SaveScreen.open = 0;
  g_ConfigScreen.open = 1;
  EXPECT_EQ(Weather_UpdateDraw(1), 0);
  g_ConfigScreen.open = 0;
  EXPECT_EQ(Drawn().right, 0);
  // A step was asked for in both calls, yet the particle has not moved: the weather stands still
  // under these screens, not just unseen.
  EXPECT_EQ(g_Weather.particles[0][0].y, 300);
  g_Weather.enabled = 0;
  EXPECT_EQ(Weather_UpdateDraw(1), 0);
}

TEST_F(Weather, ASavedRecordComesBackByteForByteAndRunsOnTheSame) {
  // Two bytes a row for 16 columns. 0xF0 sets columns 0 to 3 and 8 to 11, which is why column 3 is
  // later read as set and column 5 as clear.
  std::vector<u8> bits(2 * 4, 0xF0);
  std::vector<u8> fil;
  std::string error;
  ASSERT_TRUE(Fil_BuildBytes(16, 4, bits, &fil, &error)) << error;
  // The mask comes from the archive its picture's name selects: the picture is packed too.
  PackSheets({{"eaves.fil", fil}, {"eaves.kel", MaskKel(16, 4, 0)}});
  ASSERT_EQ(Fil_Load("CHIP+.ARC", "eaves"), 1);
  g_Weather.enabled = 1;
  g_Weather.kind = 14;
  g_Weather.level = 1;
  g_Weather.perSpawn = 1;
  u32 t = 300000;
  for (int f = 0; f < 40; ++f, t += 15) {
    PlatHeadless_SetTime(t);
    Weather_UpdateDraw(1);
  }
  // The record is copied and compared as raw bytes, so a field that repair or restore changes
  // without need shows up.
  std::vector<u8> saved(sizeof g_Weather);
  std::memcpy(saved.data(), &g_Weather, saved.size());

  // A new game, then the block read back as a load does, repaired and rebuilt.
  Weather_Reset();
  std::memcpy(&g_Weather, saved.data(), saved.size());
  Weather_RepairRecord(&g_Weather);
  // The restore has to follow the repair, as it loads the mask again by the name in the record.
  // The reset above makes sure that the mask bits read below do not simply remain from before.
  ASSERT_EQ(Weather_RestoreAfterLoad(), 1);
  EXPECT_EQ(std::memcmp(&g_Weather, saved.data(), saved.size()), 0);
  EXPECT_EQ(Fil_GetPixel(3, 2), 1);
  EXPECT_EQ(Fil_GetPixel(5, 2), 0);

  // The same clock and generator give the same weather from either record.
  Sys_Srand(9);
  for (int f = 0; f < 20; ++f) {
    PlatHeadless_SetTime(t + 15 * f);
    Weather_UpdateDraw(1);
  }
  std::vector<u8> after(sizeof g_Weather);
  std::memcpy(after.data(), &g_Weather, after.size());
  std::memcpy(&g_Weather, saved.data(), saved.size());
  Sys_Srand(9);
  for (int f = 0; f < 20; ++f) {
    PlatHeadless_SetTime(t + 15 * f);
    Weather_UpdateDraw(1);
  }
  EXPECT_EQ(std::memcmp(&g_Weather, after.data(), after.size()), 0);

  // A mask that cannot be loaded again fails the load.
  std::strcpy(g_FilMask.name, "gone");
  EXPECT_EQ(Weather_RestoreAfterLoad(), 0);
}

TEST_F(Weather, ABadSavedRecordIsRepaired) {
  struct Case {
    const char* what;
    i32 kind, level, perSpawn;
    u32 enabled;
    i32 wantKind, wantLevel, wantPerSpawn;
    u32 wantEnabled;
  };
  // A kind outside 0 to 16 becomes 0 and switches the weather off. The highest level depends on
  // the kind: 3 for snow, 1 for rain. The number per spawn is held between 0 and 70, the most a
  // layer takes, and any enabled word other than 0 becomes 1.
  const Case cases[] = {
      {"kind above the table", 17, 0, 1, 1, 0, 0, 1, 0},  {"negative kind", -3, 0, 1, 1, 0, 0, 1, 0},
      {"snow level 3 kept", 1, 3, 1, 1, 1, 3, 1, 1},      {"snow level above 3", 1, 9, 1, 1, 1, 3, 1, 1},
      {"rain level 3 cut to 1", 2, 3, 2, 1, 2, 1, 2, 1},  {"negative level", 11, -4, 1, 1, 11, 0, 1, 1},
      {"no particles per spawn", 2, 0, 0, 1, 2, 0, 0, 1}, {"too many per spawn", 12, 0, 900, 1, 12, 0, 70, 1},
      {"enabled word of 7", 3, 0, 1, 7, 3, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeatherState w{};
    w.kind = c.kind;
    w.level = c.level;
    w.perSpawn = c.perSpawn;
    w.enabled = c.enabled;
    Weather_RepairRecord(&w);
    EXPECT_EQ(w.kind, c.wantKind);
    EXPECT_EQ(w.level, c.wantLevel);
    EXPECT_EQ(w.perSpawn, c.wantPerSpawn);
    EXPECT_EQ(w.enabled, c.wantEnabled);
  }
  // Particles whose words would index outside a table are dropped; the rest stay.
  struct P {
    const char* what;
    i32 kind, k0, k1, k5, phase, variant;
    bool kept;
  };
  // The limits are exclusive: petal type 5 is good and 6 is not, and of its six frames 5 is the
  // last. Likewise the phase stays below 240, the variant below 5 and a glint's age below 512.
  const P particles[] = {
      {"a good petal", 14, 5, 5, 0, 10, 2, true},        {"petal type 6", 14, 6, 0, 0, 10, 2, false},
      {"petal frame 6 of 6", 15, 5, 6, 0, 10, 2, false}, {"negative frame", 16, 0, -1, 0, 10, 2, false},
      {"phase 240", 1, 0, 0, 0, 240, 0, false},          {"variant 5", 2, 0, 0, 0, 0, 5, false},
      {"glint 512 old", 9, 0, 0, 512, 0, 0, false},      {"a good glint", 9, 0, 0, 511, 0, 0, true},
  };
  for (const P& c : particles) {
    SCOPED_TRACE(c.what);
    WeatherState w{};
    w.kind = c.kind;
    w.enabled = 1;
    // A slot in the middle of the array, so a repair that looked only at the first layer or
    // particle would fail.
    WeatherParticle& p = w.particles[1][3];
    p.alive = 1;
    p.k0 = c.k0;
    p.k1 = c.k1;
    p.k5 = c.k5;
    p.phase = c.phase;
    p.variant = c.variant;
    // Close to the i32 limit, where further motion could overflow. A bad position alone does not
    // drop the particle.
    p.x = 2000000000;
    Weather_RepairRecord(&w);
    EXPECT_EQ(p.alive, c.kept ? 1u : 0u);
    if (c.kept) EXPECT_LT(p.x, 1000000) << "far positions are pulled in";
  }
  WeatherState w{};
  // The name is filled without a terminator, as a damaged record might hold it. Repair must end
  // it, or reading it as a string would run past the field.
  std::memset(w.mask.name, 'a', sizeof w.mask.name);
  w.mask.rawPlaceholder = 0x1234;
  Weather_RepairRecord(&w);
  EXPECT_EQ(w.mask.name[15], 0);
  EXPECT_EQ(w.mask.rawPlaceholder, 0u);
}

TEST_F(Weather, APauseMovesTheSpawnTimesOn) {
  g_Weather.enabled = 1;
  g_Weather.kind = 1;
  g_Weather.lastSpawn[0] = 100;
  g_Weather.lastSpawn[1] = 200;
  g_Weather.lastSpawn[2] = 300;
  // Without the shift, the 5000 ms of the pause would count as waiting time and each layer would
  // be due at once. Moving 100 to 5100 keeps the time already waited.
  App_ShiftTimersAfterPause(5000);
  EXPECT_EQ(g_Weather.lastSpawn[0], 5100u);
  EXPECT_EQ(g_Weather.lastSpawn[2], 5300u);
  // Off, or the glints' and lights' own clocks: nothing moves.
  for (i32 kind : {9, 10}) {
    g_Weather.kind = kind;
    App_ShiftTimersAfterPause(5000);
    EXPECT_EQ(g_Weather.lastSpawn[0], 5100u);
  }
  g_Weather.kind = 1;
  g_Weather.enabled = 0;
  App_ShiftTimersAfterPause(5000);
  // 5200 comes from the first shift alone; the three later calls must have left this layer
  // untouched.
  EXPECT_EQ(g_Weather.lastSpawn[1], 5200u);
}

}  // namespace
