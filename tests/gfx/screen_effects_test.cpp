// The screen effects, the pulse, the plane overlay, the screen frame and the reticles on a
// page whose every pixel tells where it came from, at chosen steps, with probes from the
// effects' formulas.
#include "gfx/screen_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/game_reset.h"
#include "app/sys.h"
#include "gfx/overlays.h"
#include "gfx/scene_fixture.h"
#include "gfx/weather.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Red and green the low bits of x and y, blue their high bits.
Rgb Where(int x, int y) { return {x & 255, y & 255, (x >> 8) | ((y >> 8) << 3)}; }
// Inverse of Where, valid only for a pixel copied unblended. Blue holds x >> 8 in its low three
// bits, enough for 0 to 4, and y >> 8 above them. Pixel (1279, 719) is stored as (255, 207, 20)
// and comes back as 255 + 4 x 256 and 207 + 2 x 256.
GfxPoint From(Rgb c) { return {c.r | ((c.b & 7) << 8), c.g | ((c.b >> 3) << 8)}; }

// Fills the screen slot with a page whose colours encode their own coordinates and keeps a byte
// copy. A test starts an effect with Start, draws with Frame and asks At which source pixel landed
// at a position, so displacements can be checked against formulas.
class ScreenEffects : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // This callback packs red into the high byte, the reverse of FillRgb and Gfx_FillSlot, which
    // take red in the low byte.
    TestFillRgb(SLOT_SCREEN, [](int x, int y) {
      const Rgb c = Where(x, y);
      return (u32)c.r << 16 | (u32)c.g << 8 | (u32)c.b;
    });
    // The copy is taken after the fill. RestorePage and Unchanged both depend on it.
    page_ = TestSlotBytes(SLOT_SCREEN);
    // A fixed seed makes the random numbers the same on every run.
    Sys_Srand(1);
  }
  void TearDown() override {
    // Resets the game state while the display still exists; the base TearDown then destroys it.
    Game_ResetState();
    SceneFixture::TearDown();
  }
  // Slot 1 put back to the page, then one pass.
  void Frame(int steps = 1) {
    // Effects draw over the screen slot in place, so without this each frame would displace the
    // result of the one before and At would no longer give a single frame's offset.
    RestorePage();
    Scene_DrawScreenEffect(steps);
  }
  void RestorePage() {
    // Copies row by row because the surface pitch can be larger than the 4 x SCREEN_WIDTH bytes of
    // a row in page_, which has no padding.
    GfxSurface* s = Gfx_SlotSurface(SLOT_SCREEN);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
      std::memcpy(s->pixels + (size_t)y * s->pitch, &page_[(size_t)y * SCREEN_WIDTH * 4], SCREEN_WIDTH * 4);
  }
  GfxPoint At(int x, int y) { return From(PixelAt(SLOT_SCREEN, x, y)); }
  bool Unchanged() { return TestSlotBytes(SLOT_SCREEN) == page_; }
  // The fifth argument of Fx_StartScreenEffect is fixed at 0, so c and d here are its sixth and
  // seventh. The assert requires the start to be accepted; refused starts are tested by calling
  // the function directly.
  void Start(i32 kind, i32 repeats, i32 a = 0, i32 b = 0, i32 c = 0, i32 d = 0) {
    ASSERT_EQ(Fx_StartScreenEffect(kind, repeats, a, b, 0, c, d), 1);
  }
  std::vector<u8> page_;
};

TEST_F(ScreenEffects, QuakeShakesByItsPathAndEndsUnshaken) {
  Start(6, 1);
  Frame();  // position 1: (-4, -4): the picture less its right and bottom 4 pixels, stretched
  EXPECT_EQ(At(0, 0).x, 0);
  EXPECT_NEAR(At(1279, 719).x, 1275, 1);
  EXPECT_NEAR(At(1279, 719).y, 715, 1);
  Frame();
  Frame();  // position 3: (2, 2)
  EXPECT_NEAR(At(0, 0).x, 2, 1);
  EXPECT_NEAR(At(0, 0).y, 2, 1);
  EXPECT_NEAR(At(1279, 719).x, 1279, 1);
  // Eight more frames make eleven in all, one short of the twelve steps that a single repeat
  // lasts.
  for (int i = 3; i < 11; ++i) Frame();
  EXPECT_EQ(g_ScreenEffect.kind, 6);
  EXPECT_TRUE(Fx_ScreenEffectRepeating());
  Frame();  // the twelfth step ends it, unshaken
  EXPECT_EQ(g_ScreenEffect.kind, 0);
  EXPECT_TRUE(Unchanged());
  EXPECT_FALSE(Fx_ScreenEffectRepeating());
  // (c + 1) scales the path.
  Start(6, 1, 0, 0, 9, 4);
  Frame();
  // With c = 9 and d = 4 the first offset of 4 pixels grows to 4 x 10 = 40 across and 4 x 5 = 20
  // down. The centre then shows source pixel (620, 350).
  EXPECT_NEAR(At(640, 360).x, 640 * (1280 - 40) / 1280, 1);
  EXPECT_NEAR(At(640, 360).y, 360 * (720 - 20) / 720, 1);
}

TEST_F(ScreenEffects, FlashingInversionEveryFourSteps) {
  const u32 plain = TestPixel(SLOT_SCREEN, 10, 10);
  // The mask drops the top byte, which carries no colour, from both sides of the comparisons.
  const u32 inverted = ~plain & 0xFFFFFF;
  // Without a count: 4 steps plain, 4 inverted, and so on.
  Start(4, 0);
  // i / 4 numbers the groups of four frames. Without a count the odd groups are inverted; with a
  // count, below, the order is reversed and the even ones are.
  for (int i = 0; i < 16; ++i) {
    Frame();
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 10, 10) & 0xFFFFFF, (i / 4) % 2 ? inverted : plain) << i;
  }
  EXPECT_EQ(g_ScreenEffect.kind, 4);
  // Three flashes' worth: inverted, plain, inverted, then over.
  Start(4, 3);
  // Three groups of four frames make 12. The last frame is still drawn inverted although the
  // effect ends in it.
  for (int i = 0; i < 12; ++i) {
    Frame();
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 10, 10) & 0xFFFFFF, (i / 4) % 2 ? plain : inverted) << i;
  }
  EXPECT_EQ(g_ScreenEffect.kind, 0);
}

TEST_F(ScreenEffects, RipplesFollowTheSineAndFadeOut) {
  Start(2, 1, 16);
  Frame();
  EXPECT_EQ(g_ScreenEffect.amplitude, 8);
  Frame();  // amplitude 16, phase 4
  EXPECT_EQ(g_ScreenEffect.amplitude, 16);
  for (int y : {0, 41, 100, 300, 719}) {
    // Two full waves span the 720 rows, and the offset is cut toward zero. For y = 41 the angle is
    // 45 x 4 x pi / 720 = pi / 4, so 16 x 0.707 = 11.3 gives 11 and the pixel at x = 200 shows
    // source column 189.
    const int off = (int)std::trunc(std::sin((4 + y) * 4 * kPi / 720) * 16);
    const int x = 200;
    EXPECT_EQ(At(x, y).x, x - off) << y;
    EXPECT_EQ(At(x, y).y, y);
  }
  int frames = 2;
  // The limit of 1000 turns an effect that never ends into a failed count instead of a hang.
  while (g_ScreenEffect.kind && frames < 1000) {
    Frame();
    ++frames;
  }
  // 180 frames reach 720, then the amplitude falls 16 -> 8 -> 0.
  EXPECT_EQ(frames, 182);
  // The vertical ripple moves columns.
  Start(3, -1, 8);
  Frame();
  Frame();  // amplitude 8, phase 4
  for (int x : {0, 77, 640, 1279}) {
    // The same wave laid along the 1280 columns, now moving pixels vertically. For x = 77 the
    // angle is about 0.795, so 8 x 0.714 = 5.7 gives 5 and row 300 shows row 295.
    int off = (int)std::trunc(std::sin((4 + x) * 4 * kPi / 1280) * 8);
    const int y = 300;
    EXPECT_EQ(At(x, y).y, y - off) << x;
  }
  // 400 more steps at a phase of 4 each add 1600, more than the 1280 of the full width.
  for (int i = 0; i < 50; ++i) Frame(8);
  EXPECT_EQ(g_ScreenEffect.kind, 3) << "negative repeats ripple for ever";
  Start(2, 0, 16);
  Frame();
  EXPECT_EQ(g_ScreenEffect.kind, 0) << "repeats 0 ends in the first frame";
}

TEST_F(ScreenEffects, SlidingDoubleImageCountsItsCycles) {
  Start(1, 2, 2, 0, 100, 0);  // period 100 / 2 = 50 steps
  Frame();
  // position 0: ox = 100; slot 1 = page shifted left by 100, then mixed at x >= 100 with
  // the page itself.
  const Rgb mixed = PixelAt(SLOT_SCREEN, 300, 50);
  // A blended pixel no longer encodes one position, so the colours are compared instead of using
  // From. Halfway between the reds 144 of column 400 and 200 of column 200 is 172.
  const Rgb want = Mix(Where(400, 50), Where(200, 50), 128);
  EXPECT_NEAR(mixed.r, want.r, 1);
  EXPECT_NEAR(mixed.g, want.g, 1);
  // Left of x = 100 there is no second image, so the pixel is a plain copy from column 50 + 100.
  EXPECT_EQ(From(PixelAt(SLOT_SCREEN, 50, 50)).x, 150);
  int frames = 1;
  while (g_ScreenEffect.kind && frames < 1000) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 100) << "two cycles of 50 steps";
}

TEST_F(ScreenEffects, RowJitterKeepsRowsAndCountsItsTable) {
  Start(5, 1, 300);
  EXPECT_EQ(g_ScreenEffect.a, 256) << "cut to 256";
  int set = 0;
  // Counts the nonzero entries. The test asks for more than 200, not for a full table, so a few
  // entries may be zero.
  for (u32 v : g_ScreenEffect.alphaTable) set += v != 0;
  EXPECT_GT(set, 200) << "one entry per position";
  for (int i = 0; i < 20; ++i) {
    Frame();
    for (int y : {0, 100, 719}) EXPECT_EQ(At(640, y).y, y);
    EXPECT_LE(std::abs(At(640, 100).x - 640), 64);
  }
  // The 20 frames already drawn count toward the 255 of one repeat.
  int frames = 20;
  while (g_ScreenEffect.kind && frames < 1000) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 255);
  // -2: one jitter at 128 and over.
  Start(5, -2);
  Frame();
  EXPECT_EQ(g_ScreenEffect.kind, 0);
  // The single jitter is drawn in the same frame that ends the effect, so the page must differ
  // even though the kind is already 0.
  EXPECT_FALSE(Unchanged());
}

TEST_F(ScreenEffects, WindowShakeMovesTheWindowAndPutsItBack) {
  g_MessageWindowPos = {300, 500};
  Start(7, 1);
  // Seven frames keep the window within 16 pixels of its resting place; the eighth ends the shake
  // and must restore the exact position, not one near it.
  for (int i = 0; i < 7; ++i) {
    Frame();
    EXPECT_LE(std::abs(g_Settings.MsgPos.x - 300), 16);
    EXPECT_LE(std::abs(g_Settings.MsgPos.y - 500), 16);
    EXPECT_TRUE(Unchanged()) << "the picture itself stays";
  }
  Frame();
  EXPECT_EQ(g_ScreenEffect.kind, 0);
  EXPECT_EQ(g_Settings.MsgPos.x, 300);
  EXPECT_EQ(g_Settings.MsgPos.y, 500);
}

TEST_F(ScreenEffects, TintedRippleAddsTheTintThroughTheMaskAndFades) {
  Pack({{"fog.msk", MaskKel(1280, 720, 255)}});
  Start(8, 1, 0, 0);  // both ripple caps 0: only the tint shows
  Frame();
  const Rgb before = Where(100, 100), after = PixelAt(SLOT_SCREEN, 100, 100);
  EXPECT_EQ(after.r, before.r);
  // The mask value 255 blends at full strength, so the tint adds 0x20 to green and 0x40 to blue
  // and leaves red alone. Pixel (100, 100) goes from (100, 100, 0) to about (100, 132, 64).
  EXPECT_NEAR(after.g, std::min(255, before.g + 0x20), 1);
  EXPECT_NEAR(after.b, std::min(255, before.b + 0x40), 1);
  int frames = 1;
  while (g_ScreenEffect.kind && frames < 1000) {
    Frame(8);
    ++frames;
  }
  // One step, then 23 frames of 8 steps pass 720 (amplitude 8 + 23 x 64 = 1480), which
  // falls 64 a frame: 24 more.
  EXPECT_EQ(frames, 48);
}

TEST_F(ScreenEffects, PulseAlphaRisesAndFallsAndIsDrawnAFrameLater) {
  Gfx_FillSlot(SLOT_SCREEN, 0);
  ScreenPulse& p = g_ScreenPulse;
  p = {};
  p.active = 1;
  p.peak = 200;
  p.period = 2;
  p.colour = 0xFFFFFF;
  Fx_ArmPulseCounter(2);
  // A pass of 0 steps draws with the current alpha without moving the counter, which lets the test
  // look at one alpha at a time.
  Scene_DrawScreenEffect(0);
  EXPECT_EQ(PixelAt(SLOT_SCREEN, 5, 5), (Rgb{0, 0, 0})) << "the first frame draws alpha 0";
  struct Case {
    u32 counterBefore;
    // Each counter value is 15 short of the point tested. The alpha climbs to the peak of 200 at
    // position 100 and is back to 0 at 200, so positions 50 and 150 both give 100.
    u32 alpha;
  } cases[] = {{35, 100}, {85, 200}, {135, 100}, {185, 0}};
  for (const Case& c : cases) {
    g_ScreenPulseCounter.position = c.counterBefore;
    Scene_DrawScreenEffect(1);  // + 15 ms
    EXPECT_EQ(p.currentAlpha, c.alpha) << c.counterBefore;
    // The pass above drew the previous alpha and then worked out the new one. The slot is cleared
    // and drawn again with 0 steps to see the new one by itself.
    Gfx_FillSlot(SLOT_SCREEN, 0);
    const u32 pos = g_ScreenPulseCounter.position;
    Scene_DrawScreenEffect(0);
    EXPECT_EQ(g_ScreenPulseCounter.position, pos);
    const Rgb want = Mix({0, 0, 0}, {255, 255, 255}, (int)c.alpha);
    EXPECT_NEAR(PixelAt(SLOT_SCREEN, 5, 5).r, want.r, 1) << c.counterBefore;
  }
  // Additive: the colour is added.
  Gfx_FillSlot(SLOT_SCREEN, 0x000010);
  p.additive = 1;
  p.colour = 0x000040;
  // Set by hand because the following pass has 0 steps and draws the alpha it finds. Red 0x10 plus
  // nearly all of 0x40 gives about 0x50.
  p.currentAlpha = 255;
  Scene_DrawScreenEffect(0);
  EXPECT_NEAR(PixelAt(SLOT_SCREEN, 5, 5).r, 0x50, 1);
}

TEST_F(ScreenEffects, BadInputsAreHarmless) {
  struct Case {
    const char* what;
    i32 kind, repeats, a, b, c, d;
    i32 position;
    bool started;
  };
  const Case cases[] = {
      {"kind 9 with a count would never end", 9, 3, 0, 0, 0, 0, 0, false},
      {"a negative kind", -1, 1, 0, 0, 0, 0, 0, false},
      {"kind 5 with a negative count places nothing", 5, 1, -5, 0, 0, 0, 0, true},
      {"a quake wider than the screen is clamped", 6, 2, 0, 0, 32767, -32768, 0, true},
      {"kind 1's position times speed passes 32 bits", 1, -1, 32767, 32767, 30000, 29999, 2000000000, true},
      {"a ripple far along", 3, -1, 32767, 0, 0, 0, INT32_MAX - 2, true},
      {"the tinted ripple at full amplitude", 8, -1, 32767, 32767, 0, 0, INT32_MAX - 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, so that neither its running effect nor its table can
    // affect this one.
    g_ScreenEffect = {};
    EXPECT_EQ(Fx_StartScreenEffect(c.kind, c.repeats, c.a, c.b, 0, c.c, c.d), c.started ? 1 : 0);
    if (!c.started) {
      EXPECT_EQ(g_ScreenEffect.kind, 0);
      EXPECT_FALSE(Fx_ScreenEffectRepeating());
      continue;
    }
    // Position and amplitude are forced after the start to put the effect at the edge of the
    // 32-bit range at once. At 4 a step, a position of INT32_MAX - 2 would pass the limit on the
    // first step.
    g_ScreenEffect.position = c.position;
    if (c.kind == 8) g_ScreenEffect.amplitude = INT32_MAX - 4;
    // For most cases, getting through these 240 steps is the whole test; only kind 5 has its
    // result checked.
    for (int i = 0; i < 30; ++i) Frame(8);
    if (c.kind == 5) {
      for (u32 v : g_ScreenEffect.alphaTable) EXPECT_EQ(v, 0u);
      EXPECT_TRUE(Unchanged());
    }
  }
}

// ---- the plane overlay -------------------------------------------------------------

class PlaneOverlayTest : public SceneFixture {
 protected:
  // The overlay and frame state is reset before the base class destroys the display.
  void TearDown() override {
    Game_ResetState();
    SceneFixture::TearDown();
  }
};

TEST_F(PlaneOverlayTest, DrawnAboveExactlyItsLayer) {
  Pack({{"ovl.kel", ColourKel(1280, 720,
                              [](int, int) {
                                return Rgb{0, 0, 200};
                              })},
        {"ovl.msk", MaskKel(1280, 720, 127)}});
  Background(SCREEN_WIDTH, SCREEN_HEIGHT, [](int, int) { return Rgb{100, 0, 0}; });
  // Layers 1 and 2 overlap only from 150 to 199. The probes at (120, 120) and (220, 220) each lie
  // in one layer alone, and (10, 10) shows just the background.
  StillLayer(1, 100, 100, 100, 100, Rgb{0, 100, 0}, 255);
  StillLayer(2, 150, 150, 100, 100, Rgb{0, 0, 50}, 255);
  // Mask value 127 blends at 128, exactly half, so the overlay on the background gives (50, 0,
  // 100).
  const Rgb bg{100, 0, 0}, one{0, 100, 0}, two{0, 0, 50}, ovl{0, 0, 200};
  // Layers are drawn from the background through 6 down to 1, and position n puts the overlay just
  // above layer n + 1. Position 6 therefore lies under every character layer and 0 above them all.
  struct Case {
    int position;
    Rgb atBackground, atLayer1, atLayer2;
  } cases[] = {
      // Layer 1 is drawn last, on top of layer 2.
      {6, Mix(bg, ovl, 128), one, two},
      {1, Mix(bg, ovl, 128), one, Mix(two, ovl, 128)},
      {0, Mix(bg, ovl, 128), Mix(one, ovl, 128), Mix(two, ovl, 128)},
      {5, bg, one, two},  // above layer 6, which holds nothing: never reached
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ASSERT_EQ(Overlay_LoadImage(c.position, "ovl"), 1);
    Scene_Compose(0);
    EXPECT_EQ(Page(10, 10), c.atBackground);
    EXPECT_EQ(Page(120, 120), c.atLayer1);
    EXPECT_EQ(Page(220, 220), c.atLayer2);
    if (c.position == 6) EXPECT_EQ(g_PlaneOverlay.position, -1) << "turned into the background's number";
  }
  Overlay_FreeImage();
  EXPECT_EQ(g_PlaneOverlay.shown, 0u);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_PLANE_OVERLAY), nullptr);
}

TEST_F(PlaneOverlayTest, RefusesWhatDoesNotFit) {
  Pack({{"ovl.kel", ColourKel(1280, 720,
                              [](int, int) {
                                return Rgb{0, 0, 200};
                              })},
        {"ovl.msk", MaskKel(640, 360, 255)},
        {"small.kel", ColourKel(640, 720,
                                [](int, int) {
                                  return Rgb{1, 2, 3};
                                })},
        {"small.msk", MaskKel(640, 720, 255)},
        {"nomask.kel", ColourKel(1280, 720, [](int, int) {
           return Rgb{1, 2, 3};
         })}});
  // Each refusal must leave nothing shown, no surface in the slot and a terminated name. The small
  // picture has a mask of its own size, so its width alone is at fault.
  struct Case {
    const char* what;
    int position;
    const char* name;
  } cases[] = {
      {"a mask of another size", 0, "ovl"},
      {"a picture narrower than the screen", 0, "small"},
      {"no mask", 0, "nomask"},
      {"no picture", 0, "none"},
      {"a name longer than its field", 0, "abcdefghijklmnopqrstuvwxyz0123456789"},
      {"a layer number above 6", 7, "ovl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Overlay_LoadImage(c.position, c.name), 0);
    EXPECT_EQ(g_PlaneOverlay.shown, 0u);
    EXPECT_EQ(Gfx_SlotSurface(SLOT_PLANE_OVERLAY), nullptr);
    // The search is limited to the size of the field, so a name that filled it without a
    // terminator would be caught without reading past its end.
    EXPECT_NE(std::memchr(g_PlaneOverlay.name, 0, sizeof g_PlaneOverlay.name), nullptr);
  }
}

// ---- the screen frame --------------------------------------------------------------

class ScreenFrameTest : public PlaneOverlayTest {
 protected:
  void SetUp() override {
    PlaneOverlayTest::SetUp();
    // Frame 2 uses the sepfrm pair, while frame 3 has a mask half as wide as its picture so that
    // it is refused. Frame 1, the bars, needs no picture from the archive.
    Pack({{"sepfrm.kel", ColourKel(1280, 720,
                                   [](int, int) {
                                     return Rgb{200, 0, 0};
                                   })},
          {"sepfrm.msk", MaskKel(1280, 720, 255)},
          {"tvfrm.kel", ColourKel(1280, 720,
                                  [](int, int) {
                                    return Rgb{0, 200, 0};
                                  })},
          {"tvfrm.msk", MaskKel(640, 720, 255)}});
  }
  // Frame 2 is pure red and is drawn over black, so this one channel shows how strongly it was
  // blended.
  int Red(int x, int y) { return PixelAt(SLOT_SCREEN, x, y).r; }
};

TEST_F(ScreenFrameTest, FadesInAndOutWithTheNextTransition) {
  Gfx_FillSlot(SLOT_SCREEN, 0);
  ASSERT_EQ(Overlay_SelectFrame(2), 1);
  // Selecting a frame only marks the fade as pending; the next Trans_Start gives it its period.
  EXPECT_EQ(g_ScreenFrame.fadePending, 1u);
  Trans_Start(5, 200);
  EXPECT_EQ(g_ScreenFrame.fade.period, 200u);
  EXPECT_EQ(Overlay_DrawFrame(100), 1);
  // alpha 127: the mask 255 scaled to 126, which blends with 127.
  EXPECT_NEAR(Red(640, 360), Mix({0, 0, 0}, {200, 0, 0}, 127).r, 1);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  EXPECT_EQ(Overlay_DrawFrame(100), 1) << "the frame in which the fade ends";
  EXPECT_EQ(g_ScreenFrame.fadePending, 0u);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  // The return value tells whether a fade was still running, not whether a frame was drawn: here
  // it is 0 although the frame is drawn whole.
  EXPECT_EQ(Overlay_DrawFrame(16), 0);
  EXPECT_NEAR(Red(640, 360), Mix({0, 0, 0}, {200, 0, 0}, 256).r, 1);
  // The mask came back whole after the scaled blends.
  EXPECT_EQ(g_ScreenFrame.mask[1280 * 360 + 640], 255);

  // Selecting the shown frame changes nothing.
  EXPECT_EQ(Overlay_SelectFrame(2), 1);
  EXPECT_EQ(g_ScreenFrame.fadePending, 0u);

  // Frame 0 fades frame 2 out: 255 down to 0, then nothing.
  ASSERT_EQ(Overlay_SelectFrame(0), 1);
  Trans_Start(5, 200);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  EXPECT_EQ(Overlay_DrawFrame(50), 1);
  // After 50 of 200 a quarter of 255, or 63, has gone. The blend of 193 leaves red at about 150.
  EXPECT_NEAR(Red(640, 360), Mix({0, 0, 0}, {200, 0, 0}, 256 - 63).r, 2);
  // Uses up the remaining 150 of the period, after which the old frame is no longer drawn.
  Overlay_DrawFrame(150);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  EXPECT_EQ(Overlay_DrawFrame(16), 0);
  EXPECT_EQ(Red(640, 360), 0);
}

TEST_F(ScreenFrameTest, BarsCoverTopAndBottom) {
  Gfx_FillSlot(SLOT_SCREEN, 0x808080);
  ASSERT_EQ(Overlay_SelectFrame(1), 1);
  Overlay_DrawFrame(16);  // no transition yet: drawn whole
  EXPECT_LE(Red(640, 10), 1);
  EXPECT_LE(Red(640, 700), 1);
  EXPECT_EQ(Red(640, 360), 0x80);
  // A fresh page ensures the edge checks see the result of one draw. Each bar is 87 rows high: 0
  // to 86 at the top and, as 720 - 87 = 633, from row 633 at the bottom.
  Gfx_FillSlot(SLOT_SCREEN, 0x808080);
  Overlay_DrawFrame(16);
  EXPECT_LE(Red(640, 86), 1);
  EXPECT_EQ(Red(640, 87), 0x80);
  EXPECT_LE(Red(640, 633), 1);
}

TEST_F(ScreenFrameTest, OnlyFramesThatExistAndFitAreShown) {
  struct Case {
    const char* what;
    int n;
  } cases[] = {{"a frame number past the table", 65535}, {"a negative number", -1}, {"a mask of another size", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Frame 2 is shown first so that there is a frame and a mask to lose: a refused selection
    // clears the old frame instead of keeping it.
    ASSERT_EQ(Overlay_SelectFrame(2), 1);
    EXPECT_EQ(Overlay_SelectFrame(c.n), 0);
    EXPECT_EQ(g_ScreenFrame.current, 0);
    EXPECT_EQ(g_ScreenFrame.mask, nullptr);
    Gfx_FillSlot(SLOT_SCREEN, 0);
    EXPECT_EQ(Overlay_DrawFrame(16), 0);
    EXPECT_EQ(Red(640, 360), 0);
  }
}

// ---- reticles ----------------------------------------------------------------------

TEST_F(PlaneOverlayTest, ReticleGlidesAndShowsItsRing) {
  const u32 green = Gfx_PackRgb(0, 225, 0);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  Overlay_ShowReticle(0, GfxPoint{600, 300});
  EXPECT_EQ(Overlay_DrawReticle(0), 0) << "shown only by the set command";
  Overlay_HideReticle(0);
  Overlay_SetReticle(0, GfxPoint{400, 300});
  Overlay_ShowReticle(0, GfxPoint{600, 200});
  Prog_Advance(Overlay_ReticleCounter(0), 100);  // half way: (500, 250), ring 165
  EXPECT_EQ(Overlay_DrawReticle(0), 1);
  // The cross lines follow the gliding centre, through row 250 and column 500, while the ring
  // already stands round the target at (600, 200). Row 300, where the glide began, must be empty.
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 900, 250), green);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 500, 650), green);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 600 + 165, 200), green) << "the ring round the target";
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 900, 300), 0u);
  Prog_Advance(Overlay_ReticleCounter(0), 100);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  EXPECT_EQ(Overlay_DrawReticle(0), 1);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 900, 200), green);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 600 + 110, 200), green) << "the ring at rest";
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 600 + 117, 200), green) << "the outer circle";
  // 110 x 0.707 is cut to 77, giving (677, 277), a point on the resting ring and away from both
  // cross lines.
  const int tx = 600 + (int)(1.0 * 110 * std::sin(kPi / 4)), ty = 200 + (int)(1.0 * 110 * std::cos(kPi / 4));
  EXPECT_EQ(TestPixel(SLOT_SCREEN, tx, ty), green) << "a tick at 45 degrees";
  Overlay_HideReticle(0);
  EXPECT_EQ(Overlay_DrawReticle(0), 0);
  EXPECT_EQ(Overlay_ReticleCounter(6), nullptr);
  Overlay_SetReticle(9, GfxPoint{1, 1});  // ignored
  // The distance between these two points does not fit in 32 bits, which tests the arithmetic of
  // the glide as well as the clipping.
  Overlay_SetReticle(1, GfxPoint{INT32_MAX, INT32_MIN});
  Overlay_ShowReticle(1, GfxPoint{INT32_MIN, INT32_MAX});
  EXPECT_EQ(Overlay_DrawReticle(1), 1) << "far off the picture draws nothing harmful";
}

}  // namespace
