// Layer motion and zoom groups, the zoom mappings, hurrying, the inset panel's moves and
// the pause shift, on the records themselves.
#include "gfx/motion.h"

#include <gtest/gtest.h>

#include "app/frame_loop.h"
#include "app/sys.h"
#include "gfx/scene_fixture.h"

namespace {

// A start well above 0, so that a time stamped from the clock can be told from a field left at
// zero.
constexpr u32 kStart = 100000;

void ExpectRect(const GfxRect& r, i32 l, i32 t, i32 rt, i32 b, const char* what) {
  EXPECT_EQ(r.left, l) << what;
  EXPECT_EQ(r.top, t) << what;
  EXPECT_EQ(r.right, rt) << what;
  EXPECT_EQ(r.bottom, b) << what;
}

// A seed whose first Sys_Rand() % modulus is want.
u32 SeedGiving(int modulus, int want) {
  // Runs until a seed fits, so want must lie in 0 to modulus - 1 or the loop does not end. The
  // search itself uses up a random number; the caller has to seed again with the result.
  for (u32 seed = 1;; ++seed) {
    Sys_Srand(seed);
    if (Sys_Rand() % modulus == want) return seed;
  }
}

// Drives the motion records directly with a clock the test sets by hand. A test places its layers,
// calls Start and Arm, moves the clock with At, and steps once; positions follow from the elapsed
// time, so the steps between can be left out.
class Motion : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    PlatHeadless_SetTime(kStart);
  }
  // Starts a group now as the group commands do.
  static void Start(LayerMotionGroup& g, u32 easing, u32 delay = 0) {
    // Clears the whole group first, so nothing is left from an earlier case. The start time is
    // read from the clock, which therefore has to be set before this call.
    g = {};
    g.easing = easing;
    g.running = 1;
    g.waiting = delay != 0;
    g.delay = delay;
    g.startTime = Plat_TimeMs();
  }
  // Arms a move of character layer L by (dx, dy) over duration ms.
  static void Arm(int L, i16 dx, i16 dy, u32 duration, u32 delay = 0) {
    // Fills in the move and leaves shake and fade fields as they are; tests set those separately.
    LayerRecord& r = g_Layers[L];
    r.motionActive = 1;
    r.dx = dx;
    r.dy = dy;
    r.duration = duration;
    r.delay = delay;
    // The background moves its source window and other layers move their destination, so the start
    // is taken from the matching rectangle. The layer must already be placed when it is armed.
    r.startRect = L == 0 ? r.sourceRect : r.destRect;
  }
  // Counts from kStart and not from the last call, so At(300) after At(50) means 300 ms in.
  static void At(u32 ms) { PlatHeadless_SetTime(kStart + ms); }
  // A shown 64 x 32 red panel with a full mask, over a blue page.
  static bool ShowRedMaskedPanel() {
    if (!Gfx_CreateSurface(SLOT_INSET_PANEL, 64, 32)) return false;
    FillRgb(SLOT_INSET_PANEL, {250, 0, 0});
    FillRgb(SLOT_PAGE_B, {0, 0, 250});
    // Two pointers are kept: the aligned one is for use and the raw one is what must be freed.
    g_InsetPanelMask = Img_AllocAligned(64 * 32, &g_InsetPanelMaskRaw);
    std::memset(g_InsetPanelMask, 255, 64 * 32);
    InsetPanel& ip = g_InsetPanel;
    // The panel's rectangles, scroll and fade are left to the caller.
    ip.active = 1;
    ip.info.width = 64;
    ip.info.height = 32;
    return true;
  }
};

TEST_F(Motion, EasingAtHalfTime) {
  // Halfway through a move of 100 from x = 100, easing 1 has covered 0.75 and stands at 175, while
  // easing 2 has covered 0.25 and stands at 125. The unknown kind 7 runs evenly like 0.
  struct Case {
    u32 easing;
    double want;
    i32 left;
  } cases[] = {{0, 0.5, 150}, {1, 0.75, 175}, {2, 0.25, 125}, {7, 0.5, 150}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Scene_Ease((i32)c.easing, 0.5), c.want) << c.easing;
    StillLayer(1, 100, 0, 20, 20, {1, 2, 3}, 255);
    Start(g_LayerMotionGroup, c.easing);
    Arm(1, 100, 0, 1000);
    At(500);
    EXPECT_EQ(Scene_StepLayerMotions(), 1);
    EXPECT_EQ(g_Layers[1].destRect.left, c.left) << "easing " << c.easing;
    EXPECT_EQ(g_Layers[1].destRect.right, c.left + 20);
    // Start reads the clock, so without this the next case would begin at 500 ms and At(500) would
    // find no time elapsed.
    PlatHeadless_SetTime(kStart);
  }
}

TEST_F(Motion, MoveEndsAtItsTargetAndTheGroupStops) {
  Background(1920, 720, [](int, int) { return Rgb{0, 0, 0}; });
  StillLayer(2, 0, 0, 20, 20, {1, 2, 3}, 255);
  Start(g_LayerMotionGroup, 0);
  Arm(0, 300, 0, 400);        // the background scrolls its window
  Arm(2, -50, 30, 200, 100);  // a character moves after a delay
  At(50);
  Scene_StepLayerMotions();
  // 50 of 400 ms over 300 pixels is 37.5, cut to 37.
  EXPECT_EQ(g_Layers[0].sourceRect.left, 37);
  ExpectRect(g_Layers[2].destRect, 0, 0, 20, 20, "not moved before its delay");
  // 100 ms of delay plus 200 ms of movement, so layer 2 ends exactly here while the background
  // still has 100 ms to go and keeps the group running.
  At(300);
  Scene_StepLayerMotions();
  ExpectRect(g_Layers[2].destRect, -50, 30, -30, 50, "ended");
  EXPECT_EQ(g_Layers[2].motionActive, 0u);
  EXPECT_EQ(g_LayerMotionGroup.running, 1u);
  At(400);
  Scene_StepLayerMotions();
  EXPECT_EQ(g_Layers[0].sourceRect.left, 300);
  // The group stops with its last motion, not with its first.
  EXPECT_EQ(g_LayerMotionGroup.running, 0u);
}

TEST_F(Motion, GroupDelayHoldsThenShowsTheHiddenLayersAndCountsFromItsEnd) {
  StillLayer(1, 0, 0, 20, 20, {1, 2, 3}, 255);
  g_Layers[1].shown = 0;
  StillLayer(3, 0, 0, 20, 20, {1, 2, 3}, 255);
  g_Layers[3].shown = 0;  // hidden without a motion: stays hidden
  Start(g_LayerMotionGroup, 0, 200);
  Arm(1, 100, 0, 100);
  At(199);
  EXPECT_EQ(Scene_StepLayerMotions(), 0);
  EXPECT_EQ(g_Layers[1].shown, 0u);
  At(250);
  EXPECT_EQ(Scene_StepLayerMotions(), 1);
  EXPECT_EQ(g_LayerMotionGroup.waiting, 0u);
  // The start moves on by the delay, not to the time of the step that noticed it. A step coming 50
  // ms late therefore finds 50 of 100 ms elapsed, and no time is lost.
  EXPECT_EQ(g_LayerMotionGroup.startTime, kStart + 200);
  EXPECT_EQ(g_Layers[1].shown, 1u);
  EXPECT_EQ(g_Layers[3].shown, 0u);
  EXPECT_EQ(g_Layers[1].destRect.left, 50) << "50 ms after the delay";
}

TEST_F(Motion, FadeOutEndsWithTheLayerGone) {
  StillLayer(1, 0, 0, 20, 20, {1, 2, 3}, 255);
  StillLayer(2, 0, 0, 20, 20, {1, 2, 3}, 255);
  std::strcpy(g_Layers[1].name, "ch01");
  Start(g_LayerMotionGroup, 0);
  // A move by (0, 0) still carries the duration after which the fade is finished.
  Arm(1, 0, 0, 100);
  g_Layers[1].fadeKind = -1;
  Arm(2, 0, 0, 100);
  g_Layers[2].fadeKind = -2;
  At(100);
  Scene_StepLayerMotions();
  EXPECT_EQ(g_Layers[1].shown, 0u);
  EXPECT_EQ(g_Layers[1].fillColour, 0u);
  EXPECT_EQ(g_Layers[1].name[0], 0);
  EXPECT_EQ(g_Layers[2].shown, 0u);
  // The two kinds differ in what they leave behind: -1 ends with fill colour 0 and -2 with white.
  EXPECT_EQ(g_Layers[2].fillColour, 0xFFFFFFu);
}

TEST_F(Motion, ShakeUsesTheSeededRandomAndTheAmplitudesMagnitude) {
  StillLayer(1, 100, 200, 20, 20, {1, 2, 3}, 255);
  // The expected offset is rand % (m + 1) - m / 2 for a magnitude m. With m = 10 that runs from -5
  // to +5; with m = 1 the halving gives 0, so a remainder of 1 moves the layer by +1.
  struct Case {
    u16 dx, dy;
    int modulus, value;
    i32 left, top;
  } cases[] = {
      {10, 0, 11, 0, 95, 200},      // rand % 11 = 0 gives -5
      {10, 0, 11, 10, 105, 200},    // and 10 gives +5
      {0, 10, 11, 10, 100, 205},    // dx 0 leaves x alone
      {0xFFFF, 0, 2, 1, 101, 200},  // -1 from a u16: magnitude 1, no division by zero
      {0xFFF6, 0, 11, 0, 95, 200},  // -10 shakes like 10
  };
  for (const Case& c : cases) {
    Start(g_LayerMotionGroup, 0);
    Arm(1, (i16)c.dx, (i16)c.dy, 1000);
    g_Layers[1].shake = 1;
    // The seed fixes just the first number drawn. The case with dx 0 therefore also requires that
    // an axis without amplitude draws none, or y would get the second number.
    Sys_Srand(SeedGiving(c.modulus, c.value));
    At(10);
    Scene_StepLayerMotions();
    EXPECT_EQ(g_Layers[1].destRect.left, c.left) << c.dx << "," << c.dy;
    EXPECT_EQ(g_Layers[1].destRect.top, c.top) << c.dx << "," << c.dy;
    // Both edges must take the same offset, or the layer would change its width while shaking.
    EXPECT_EQ(g_Layers[1].destRect.right - g_Layers[1].destRect.left, 20);
    // The shake ends where it began.
    At(1000);
    Scene_StepLayerMotions();
    ExpectRect(g_Layers[1].destRect, 100, 200, 120, 220, "after the shake");
    PlatHeadless_SetTime(kStart);
  }
}

TEST_F(Motion, BackgroundShakeEndsWhereItBegan) {
  Background(1920, 720, [](int, int) { return Rgb{0, 0, 0}; });
  g_Layers[0].sourceRect = {320, 0, 1600, 720};
  Start(g_LayerMotionGroup, 0);
  // In a plain move these values would end at x = 328; for a shake they are amplitudes, so the
  // window has to return to 320.
  Arm(0, 8, 8, 100);
  g_Layers[0].shake = 1;
  At(100);
  Scene_StepLayerMotions();
  ExpectRect(g_Layers[0].sourceRect, 320, 0, 1600, 720, "background after its shake");
}

TEST_F(Motion, CharacterZoomedTwiceWithAndWithoutCamera) {
  StillLayer(1, 100, 50, 200, 400, {1, 2, 3}, 255);
  // About its horizontal centre, keeping its top edge; the part below the screen is cut
  // from the source in proportion.
  Scene_MapLayerZoom(0, 2.0, 2.0, 0.0);
  const LayerRecord& r = g_Layers[1];
  EXPECT_EQ(r.zoomValid, 1u);
  // The centre x = 200 is kept, so 200 pixels become 400 from 0 to 400. The height of 800 from y =
  // 50 would reach 850 and is cut at 720.
  ExpectRect(r.zoomDestRect, 0, 50, 400, 720, "without camera");
  // The 670 rows left on screen at zoom 2 need 335 source rows.
  ExpectRect(r.zoomSourceRect, 0, 0, 200, 335, "source without camera");
  // About the camera centre: (200, 250) stays where it is.
  g_CameraMode = 1;
  g_CameraCentre = {200, 250};
  Scene_MapLayerZoom(0, 2.0, 2.0, 0.0);
  // Distances from the centre double: the top goes from 50 to 250 - 400 = -150 and the bottom from
  // 450 to 650. The 150 rows cut off at the top are 75 source rows, so the source starts at 75.
  ExpectRect(r.zoomDestRect, 0, 0, 400, 650, "camera mode");
  ExpectRect(r.zoomSourceRect, 0, 75, 200, 400, "source in camera mode");
  // Wholly off the screen, and a destination without area: not drawable.
  g_CameraCentre = {2000, 250};
  Scene_MapLayerZoom(0, 2.0, 2.0, 0.0);
  EXPECT_EQ(r.zoomValid, 0u);
  g_CameraMode = 0;
  // Made valid again first, so that the 0 below shows the mapping was withdrawn and was not simply
  // still unset.
  Scene_MapLayerZoom(0, 2.0, 2.0, 0.0);
  ASSERT_EQ(r.zoomValid, 1u);
  // 200 pixels at 0.001 are 0.2 of a pixel, which leaves no width.
  Scene_MapLayerZoom(0, 0.001, 2.0, 0.0);
  EXPECT_EQ(r.zoomValid, 0u) << "an empty destination does not keep the old mapping";
}

// A zoomed layer that moves is mapped again; its zoom surface is rebuilt only when the
// mapping needs another picture: another source part without rotation, another size with.
TEST_F(Motion, MovedZoomedLayerRezoomsOnlyWhenThePictureChanges) {
  // At zoom 2 the unturned layer covers x 200 to 600. Moved by 100 it is still wholly on screen
  // and its picture can be reused; moved by 900 it would cover 1100 to 1500 and is cut at 1280,
  // which needs another picture.
  struct Case {
    double rotation;
    i16 dx;
    u32 rezoom;
  } cases[] = {{0.0, 100, 0}, {0.0, 900, 1}, {30.0, 100, 0}, {30.0, 900, 1}};
  for (const Case& c : cases) {
    StillLayer(1, 300, 100, 200, 100, {1, 2, 3}, 255);
    LayerRecord& r = g_Layers[1];
    r.zoomed = 1;
    r.zoomX = r.zoomY = 2.0;
    r.rotation = c.rotation;
    Scene_MapLayerZoom(0, 2.0, 2.0, c.rotation);
    const GfxRect before = r.zoomDestRect;
    // Cleared after the first mapping, so the flag tells about the move alone.
    r.rezoom = 0;
    PlatHeadless_SetTime(kStart);
    Start(g_LayerMotionGroup, 0);
    Arm(1, c.dx, 0, 1000);
    At(1000);
    Scene_StepLayerMotions();
    EXPECT_EQ(r.destRect.left, 300 + c.dx);
    EXPECT_EQ(r.rezoom, c.rezoom) << c.rotation << " " << c.dx;
    // The mapped rectangle must shift by the same dx even though the zoom picture is kept.
    if (!c.rezoom) EXPECT_EQ(r.zoomDestRect.left, before.left + c.dx) << c.rotation;
  }
}

TEST_F(Motion, RotationMapsTheBoundingBox) {
  StillLayer(1, 400, 100, 200, 100, {1, 2, 3}, 255);
  Scene_MapLayerZoom(0, 1.0, 1.0, 90.0);
  const LayerRecord& r = g_Layers[1];
  ASSERT_EQ(r.zoomValid, 1u);
  // The centre (500, 150) stays and the sides swap, so the box is 100 wide and 200 high.
  ExpectRect(r.zoomDestRect, 450, 50, 550, 250, "a quarter turn");
  // The offsets are the unturned corner minus the box's corner: 400 - 450 = -50 across and 100 -
  // 50 = 50 down. The pivot is half the source size.
  EXPECT_EQ(r.rotatedOffsetX, -50.0);
  EXPECT_EQ(r.rotatedOffsetY, 50.0);
  EXPECT_EQ(r.pivotX, 100.0);
  EXPECT_EQ(r.pivotY, 50.0);
  // Cut at the top: the unclipped top edge goes into the offset.
  g_Layers[1].destRect = {400, -20, 600, 80};
  Scene_MapLayerZoom(0, 1.0, 1.0, 90.0);
  ExpectRect(r.zoomDestRect, 450, 0, 550, 130, "cut at the top");
  // The uncut box would start at -70. Against the cut top of 0, the unturned top of -20 gives the
  // offset -20.
  EXPECT_EQ(r.rotatedOffsetY, 50.0 - 70.0);
}

// A turned layer is drawn about its own centre: a 200 x 100 picture at (400, 100) turned
// a quarter stands 100 x 200 about (500, 150); a half turn covers its own place.
TEST_F(Motion, TurnedLayerIsDrawnAboutItsCentre) {
  // The points lie a few pixels inside and outside the expected edges. At zoom 2 and a quarter
  // turn the picture is 200 x 400 about (500, 200), so x = 420 is in and x = 395 is out.
  struct Case {
    double zoom, rotation;
    std::vector<std::pair<int, int>> in, out;
  } cases[] = {
      {1.0, 90.0, {{500, 150}, {455, 55}, {545, 245}, {500, 60}}, {{420, 150}, {580, 150}, {445, 150}}},
      {1.0, 180.0, {{500, 150}, {405, 105}, {595, 195}}, {{395, 150}, {605, 150}, {500, 95}, {500, 205}}},
      {2.0, 90.0, {{500, 200}, {420, 30}, {580, 370}}, {{395, 200}, {605, 200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    SCOPED_TRACE(c.zoom);
    Background(1280, 720, [](int, int) { return Rgb{0, 0, 0}; });
    StillLayer(1, 400, 100, 200, 100, {200, 0, 0}, 255);
    LayerRecord& r = g_Layers[1];
    r.zoomed = 1;
    r.zoomX = r.zoomY = c.zoom;
    r.rotation = c.rotation;
    Scene_MapLayerZoom(0, c.zoom, c.zoom, c.rotation);
    // The mapping was called directly here, so the test itself asks for the zoom picture to be
    // built before composing.
    r.rezoom = 1;
    Scene_Compose(0);
    for (auto [x, y] : c.in) EXPECT_EQ(Page(x, y), (Rgb{200, 0, 0})) << x << "," << y;
    for (auto [x, y] : c.out) EXPECT_EQ(Page(x, y), (Rgb{0, 0, 0})) << x << "," << y;
    // Takes this case's zoom and rotation off the layers before the next one sets up its own.
    Scene_ResetLayers();
  }
}

TEST_F(Motion, BackgroundZoomWindowStaysInsideThePicture) {
  Background(1920, 1080, [](int, int) { return Rgb{0, 0, 0}; });
  const LayerRecord& bg = g_Layers[0];
  Scene_MapBackgroundZoom(2.0, 2.0, 640, 360);
  // Zoom 2 shows a window of 640 x 360 source pixels; around (640, 360) it starts at (320, 180).
  ExpectRect(bg.zoomSourceRect, 320, 180, 960, 540, "centred");
  ExpectRect(bg.zoomDestRect, 0, 0, 1280, 720, "whole screen");
  Scene_MapBackgroundZoom(2.0, 2.0, 100, 100);
  // The window would start at (-220, -80); it is moved to 0 and keeps its size, so the zoom stays
  // the same at the edges.
  ExpectRect(bg.zoomSourceRect, 0, 0, 640, 360, "left and top of 0 start at 0 with the full size");
  Scene_MapBackgroundZoom(2.0, 2.0, 1900, 1000);
  // The wanted start (1580, 820) is held to 1920 - 640 = 1280 and 1080 - 360 = 720.
  ExpectRect(bg.zoomSourceRect, 1280, 720, 1920, 1080, "pushed back from the far edges");
  EXPECT_EQ(bg.zoomValid, 1u);
}

TEST_F(Motion, ZoomEndingAtIdentityAndWholeTurnLeavesTheLayerUnzoomed) {
  StillLayer(1, 100, 50, 200, 400, {1, 2, 3}, 255);
  // Stands in layer 1's zoom slot, so that its release at the end can be seen.
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_LAYER_ZOOM_FIRST + 1, 8, 8));
  LayerRecord& r = g_Layers[1];
  r.zoomed = 1;
  r.zoomX = r.zoomY = 2.0;
  Start(g_LayerZoomGroup, 0);
  r.zoomAnimActive = 1;
  r.zoomAnimStartX = r.zoomAnimStartY = 2.0;
  r.zoomAnimTargetX = r.zoomAnimTargetY = 1.0;
  r.rotationDirection = 1;
  r.rotationDelta = 360.0;
  r.zoomAnimDuration = 400;
  At(200);
  Scene_StepLayerZooms();
  // Halfway from 2.0 to 1.0, with half of the 360 degrees turned.
  EXPECT_DOUBLE_EQ(r.zoomX, 1.5);
  EXPECT_DOUBLE_EQ(r.rotation, 180.0);
  EXPECT_EQ(r.zoomed, 1u);
  EXPECT_EQ(r.rezoom, 1u);
  At(400);
  Scene_StepLayerZooms();
  EXPECT_EQ(r.zoomed, 0u);
  // The angle stays 360 and is not wrapped to 0, so the check for an unzoomed layer has to accept
  // a whole turn as no rotation.
  EXPECT_DOUBLE_EQ(r.rotation, 360.0);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_LAYER_ZOOM_FIRST + 1), nullptr) << "the zoom surface is released";
  EXPECT_EQ(g_LayerZoomGroup.running, 0u);
}

TEST_F(Motion, BackgroundZoomAnimationMovesTheCentreEvenlyOnScreen) {
  Background(1920, 1080, [](int, int) { return Rgb{0, 0, 0}; });
  LayerRecord& bg = g_Layers[0];
  g_ZoomCentre = {640, 360};
  g_ZoomCentreTarget = {840, 360};
  Start(g_LayerZoomGroup, 0);
  bg.zoomAnimActive = 1;
  bg.zoomAnimStartX = bg.zoomAnimStartY = 1.0;
  bg.zoomAnimTargetX = 2.0;
  bg.zoomAnimTargetY = 1.0;
  bg.zoomAnimCentreStartX = 640;
  bg.zoomAnimCentreStartY = 360;
  bg.zoomAnimDuration = 1000;
  At(500);
  Scene_StepLayerZooms();
  EXPECT_DOUBLE_EQ(bg.zoomX, 1.5);
  // The progress is weighted by target zoom over current zoom: 640 + 100 * 2.0 / 1.5 gives 773. On
  // screen that is 133.3 * 1.5 = 200 pixels, half of the full 200 * 2.0 = 400, so the movement
  // looks even while the zoom grows.
  EXPECT_EQ(g_ZoomCentre.x, (i32)(640 + 200 * 0.5 * 2.0 / 1.5));
  EXPECT_EQ(g_ZoomCentre.y, 360);
  EXPECT_EQ(bg.zoomed, 1u);
  At(1000);
  Scene_StepLayerZooms();
  // At the end the two zooms are equal, the weight is 1 and the centre lands on its target.
  EXPECT_EQ(g_ZoomCentre.x, 840);
  EXPECT_EQ(bg.zoomX, 2.0);
}

TEST_F(Motion, HurryModes) {
  StillLayer(1, 0, 0, 20, 20, {1, 2, 3}, 255);
  // Mode 2: a 1,000 ms move with a 1,000 ms fade ends after 100 ms, the fade with it.
  Start(g_LayerMotionGroup, 0);
  Arm(1, 100, 0, 1000, 300);
  g_Layers[1].fadeKind = 1;
  g_Layers[1].fadeDuration = 1000;
  Scene_HurryLayerMotions(MOTION_GROUP_BIT, 2);
  // The fade's own duration is left alone; it ends because the motion carrying it ends.
  EXPECT_EQ(g_Layers[1].fadeDuration, 1000u);
  // Still active at 99 ms and done at 100, which shows that the layer's delay of 300 ms was
  // dropped too.
  At(99);
  Scene_StepLayerMotions();
  EXPECT_EQ(g_Layers[1].motionActive, 1u);
  At(100);
  Scene_StepLayerMotions();
  EXPECT_EQ(g_Layers[1].motionActive, 0u);
  EXPECT_EQ(g_Layers[1].destRect.left, 100);
  EXPECT_EQ(g_LayerMotionGroup.running, 0u);

  // Mode 0 divides; other modes and the other group's bit leave it alone.
  PlatHeadless_SetTime(kStart);
  Start(g_LayerMotionGroup, 0, 900);
  Arm(1, 100, 0, 1000, 301);
  Scene_HurryLayerMotions(ZOOM_GROUP_BIT, 0);
  Scene_HurryLayerMotions(MOTION_GROUP_BIT, 1);
  EXPECT_EQ(g_Layers[1].duration, 1000u);
  // Each time is divided by 3 and cut: 900 gives 300, 301 gives 100 and 1000 gives 333.
  Scene_HurryLayerMotions(MOTION_GROUP_BIT, 0);
  EXPECT_EQ(g_LayerMotionGroup.delay, 300u);
  EXPECT_EQ(g_Layers[1].delay, 100u);
  EXPECT_EQ(g_Layers[1].duration, 333u);

  // Mode 2 on a waiting group ends the wait without showing what the delay would have
  // shown: the motions of hidden layers are cancelled and they stay hidden.
  StillLayer(2, 0, 0, 20, 20, {1, 2, 3}, 255);
  StillLayer(3, 0, 0, 20, 20, {1, 2, 3}, 255);
  g_Layers[1].shown = 0;
  g_Layers[2].shown = 0;
  g_Layers[2].zoomAnimActive = 1;
  g_Layers[2].zoomed = 1;
  Start(g_LayerMotionGroup, 0, 500);
  Start(g_LayerZoomGroup, 0, 500);
  Arm(1, 10, 0, 1000);
  Arm(3, 10, 0, 1000);
  Scene_HurryLayerMotions(MOTION_GROUP_BIT | ZOOM_GROUP_BIT, 2);
  EXPECT_EQ(g_LayerMotionGroup.waiting, 0u);
  EXPECT_EQ(g_LayerZoomGroup.waiting, 0u);
  EXPECT_EQ(g_Layers[1].shown, 0u);
  EXPECT_EQ(g_Layers[1].motionActive, 0u) << "a hidden layer's motion is cancelled";
  EXPECT_EQ(g_Layers[3].motionActive, 1u) << "a shown layer's motion is hurried";
  EXPECT_EQ(g_Layers[3].duration, 100u);
  EXPECT_EQ(g_Layers[2].shown, 0u);
  EXPECT_EQ(g_Layers[2].zoomAnimActive, 0u) << "a hidden layer's zoom is cancelled";
  // The duration is written even for the zoom that was cancelled, so it says nothing about whether
  // a zoom is running; zoomAnimActive does.
  EXPECT_EQ(g_Layers[2].zoomAnimDuration, 100u);

  // The player's decide ends everything on the next step.
  Scene_HurryLayerAnimations();
  // With values this small the unsigned sum is 0 only if all four are. No delay and no duration
  // means that the next step finds each animation at its end.
  for (const LayerRecord& r : g_Layers) EXPECT_EQ(r.duration + r.delay + r.zoomAnimDuration + r.zoomAnimDelay, 0u);
}

TEST_F(Motion, InsetPanelMovesAndScrollStaysInsideTheImage) {
  InsetPanel& ip = g_InsetPanel;
  ip.active = 1;
  ip.imageRect = {0, 0, 400, 300};
  ip.frameRect = {100, 100, 300, 200};
  ip.contentRect = {0, 0, 200, 100};
  ip.frameMoveActive = 1;
  ip.frameMoveStartX = 100;
  ip.frameMoveStartY = 100;
  ip.frameMoveDx = 200;
  ip.frameMoveDy = -100;
  ip.frameMoveDuration = 400;
  ip.frameMoveStartTime = kStart;
  ip.scrollActive = 1;
  ip.scrollDx = 500;  // beyond the image's right edge
  ip.scrollDy = 50;
  ip.scrollDuration = 1000;
  ip.scrollStartTime = kStart;
  ip.scrollEasing = 1;
  EXPECT_EQ(Scene_InsetPanelStepping(), 1);
  EXPECT_EQ(Anim_InsetMoving(), 1);
  At(200);
  Scene_StepInsetPanel();
  ExpectRect(ip.frameRect, 200, 50, 400, 150, "frame half way");
  // At 0.2 of the time easing 1 gives 1 - 0.8 * 0.8 = 0.36. In floating point that falls just
  // short of 180 and 18, and cutting makes 179 and 17.
  ExpectRect(ip.contentRect, 179, 17, 379, 117, "content eased out: 0.36 of the way");
  At(500);
  Scene_StepInsetPanel();
  EXPECT_EQ(ip.frameMoveActive, 0u);
  ExpectRect(ip.frameRect, 300, 0, 500, 100, "frame at its end");
  // Eased to 0.75 the scroll wants x = 375, but a part 200 wide in an image of 400 can start at
  // 200 at most. The y axis is still free and goes on to 37.
  ExpectRect(ip.contentRect, 200, 37, 400, 137, "content stopped at the image's right edge");
  EXPECT_EQ(ip.scrollActive, 1u);
  // Set while the scroll is running: the closing happens when the scroll reaches its end.
  ip.fadeKind = -1;
  At(1000);
  Scene_StepInsetPanel();
  ExpectRect(ip.contentRect, 200, 50, 400, 150, "at the end");
  EXPECT_EQ(ip.scrollActive, 0u);
  EXPECT_EQ(ip.active, 0u) << "fade kind -1 closes the panel";
  EXPECT_EQ(Anim_InsetMoving(), 0);
  // A hidden panel's moves do not hold the script.
  ip.frameMoveActive = 1;
  EXPECT_EQ(Anim_InsetMoving(), 0);
  ExpectRect(Scene_InsetMovieRect(), 0, 0, 400, 300, "movies go into the image rectangle");
}

TEST_F(Motion, InsetPanelFadeOfNoDurationIsItsEndState) {
  InsetPanel& ip = g_InsetPanel;
  ASSERT_TRUE(ShowRedMaskedPanel());
  ip.imageRect = ip.frameRect = ip.contentRect = {0, 0, 64, 32};
  ip.scrollActive = 1;
  ip.scrollDuration = 500;
  ip.scrollStartTime = kStart;
  ip.fadeKind = 1;
  ip.fadeDuration = 0;
  Scene_DrawInsetPanel(SLOT_PAGE_B, kStart);
  const Rgb shown = Page(10, 10);
  // A small tolerance leaves room for rounding in the blend and in the display's depth.
  EXPECT_TRUE(shown.r >= 245 && shown.b <= 5) << shown << ": a fade-in of 0 ms shows the panel at once";
  EXPECT_EQ(ip.fadeKind, 0);
  EXPECT_EQ(ip.active, 1u);
  // The first draw left the page red, so it is painted blue again to show that the second draw
  // adds nothing.
  FillRgb(SLOT_PAGE_B, {0, 0, 250});
  ip.fadeKind = -1;
  Scene_DrawInsetPanel(SLOT_PAGE_B, kStart);
  EXPECT_EQ(Page(10, 10), (Rgb{0, 0, 250})) << "a fade-out of 0 ms shows nothing";
  EXPECT_EQ(ip.active, 0u);
  // The scroll had 500 ms to run; closing the panel has to stop it as well.
  EXPECT_EQ(ip.scrollActive, 0u);
}

// A load at (x, y) leaves the shown part reaching past the picture's left or bottom
// edge: the fade scales only the mask that is there.
TEST_F(Motion, InsetPanelFadeWithContentPastThePictureEdges) {
  for (const i32 left : {-8, 0}) {
    InsetPanel& ip = g_InsetPanel;
    ASSERT_TRUE(ShowRedMaskedPanel());
    ip.imageRect = ip.frameRect = {0, 0, 64, 32};
    // The content starts at row 20 of a picture 32 rows high, so 12 rows remain and y = 15 lies
    // below them. With left = -8 the first 8 columns have no picture, so x = 4 stays blue and x =
    // 10 shows picture column 2.
    ip.contentRect = {left, 20, left + 64, 52};
    ip.scrollActive = 1;
    ip.scrollDuration = 1000;
    ip.scrollStartTime = kStart;
    ip.fadeKind = 1;
    ip.fadeDuration = 1000;
    Scene_DrawInsetPanel(SLOT_PAGE_B, kStart + 500);
    // Half of the fade is level 127, which scales a mask value of 255 to 32385 >> 8 = 126.
    const int a = MaskAlpha((255 * 127) >> 8);
    EXPECT_EQ(Page(10, 5), Mix({0, 0, 250}, {250, 0, 0}, a)) << left << ": half way through the fade-in";
    if (left < 0) EXPECT_EQ(Page(4, 5), (Rgb{0, 0, 250})) << "left of the picture";
    EXPECT_EQ(Page(10, 15), (Rgb{0, 0, 250})) << left << ": below the picture";
    // The fade scales the shared mask in place for one draw. Were it not restored, each later
    // frame would fade an already faded mask.
    for (int i = 0; i < 64 * 32; ++i) ASSERT_EQ(g_InsetPanelMask[i], 255) << "mask restored at " << i;
    // The next pass allocates a new mask, so this one is freed through its raw pointer and both
    // pointers are cleared.
    std::free(g_InsetPanelMaskRaw);
    g_InsetPanelMaskRaw = g_InsetPanelMask = nullptr;
  }
}

TEST_F(Motion, PauseShiftMovesRunningTimesByThePausedSpan) {
  Start(g_LayerMotionGroup, 0);
  Start(g_LayerZoomGroup, 0);
  // Started and then stopped: its start time has to stay as it was, since only running times are
  // shifted.
  g_LayerZoomGroup.running = 0;
  g_InsetPanel.frameMoveActive = 1;
  g_InsetPanel.frameMoveStartTime = 500;
  g_InsetPanel.scrollStartTime = 600;  // not running: stays
  // Layer 2 shows an animation plane.
  std::strcpy(g_AnimPlanes[2].name, "anim");
  g_Layers[2].animated = 1;
  g_LayerAnimated[2] = 1;
  AnimObject& ob = g_AnimPlanes[2].obj[3];
  ob.playing = 1;
  ob.startTime = 700;
  // Running times move on by the paused 250 ms, so the elapsed time after the pause equals that
  // before it: 500 becomes 750 and 700 becomes 950.
  App_ShiftTimersAfterPause(250);
  EXPECT_EQ(g_LayerMotionGroup.startTime, kStart + 250);
  EXPECT_EQ(g_LayerZoomGroup.startTime, kStart);
  EXPECT_EQ(g_InsetPanel.frameMoveStartTime, 750u);
  EXPECT_EQ(g_InsetPanel.scrollStartTime, 600u);
  EXPECT_EQ(ob.startTime, 950u) << "the animation objects shift too";
}

}  // namespace
