/*
 * Sets up layers, masks, running groups and script variables by hand, composes the scene and
 * compares single pixels of the page with colours worked out from the source pictures. Fades are
 * placed in time by setting a start time back from Plat_TimeMs, so a test picks the elapsed time
 * without waiting for it. The layer records, groups and variables are globals that keep their
 * values between two composes of one test, so later steps build on earlier ones and their order
 * matters. A few tests call the group check, the layer filter or the mask scaler directly instead
 * of composing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/sys.h"
#include "data/fil.h"
#include "gfx/effects.h"
#include "gfx/scene_fixture.h"
#include "script/vars.h"
#include "text/glyph_render.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "text/name_entry.h"

namespace {

// Every pixel of the background tells where it came from.
Rgb Where(int x, int y) { return {x & 255, y & 255, ((x >> 8) & 15) | (((y >> 8) & 15) << 4)}; }
// A flat picture, so an expected blend does not depend on which of its pixels lies underneath.
Rgb Grey(int, int) { return {100, 100, 100}; }

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// The noise picture (slot 1981), its colours telling where they came from.
Rgb Noise(int x, int y) { return {x & 255, y & 255, 77}; }
// The ASSERT returns from this helper only; the calling test goes on even when the surface could
// not be made.
void NoisePicture() {
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_NOISE_PICTURE, 1280, 720));
  TestFillRgb(SLOT_NOISE_PICTURE, [](int x, int y) { return (u32)((x & 255) << 16 | (y & 255) << 8 | 77); });
}

using SceneCompose = SceneFixture;

// The image has columns 0 to 1379 and the window starts at 200, so page column 1179 shows image
// column 1379 and the 100 columns from 1180 on have no source. They are filled black, or white
// when the fade kind is -2.
TEST_F(SceneCompose, BackgroundPastTheRightEdgeLeavesAStrip) {
  Background(1380, 720, Where);
  for (int fadeKind : {0, -2}) {
    SCOPED_TRACE(fadeKind);
    g_Layers[0].fadeKind = fadeKind;
    g_Layers[0].sourceRect = {200, 0, 1480, 720};  // 100 past the image's right edge
    Scene_Compose(0);
    EXPECT_EQ(Page(0, 0), Where(200, 0));
    EXPECT_EQ(Page(1179, 719), Where(1379, 719));
    EXPECT_EQ(Page(1180, 0), fadeKind == -2 ? kWhite : kBlack);
    EXPECT_EQ(Page(1279, 719), fadeKind == -2 ? kWhite : kBlack);
  }
  // The record keeps the window the script gave.
  EXPECT_EQ(g_Layers[0].sourceRect.right, 1480);
  // The destination also stays the full page width, although only 1180 columns had picture to
  // show.
  EXPECT_EQ(g_Layers[0].destRect.right, 1280);
}

// A window that starts at (-100, -50) puts the image's first pixel at page (100, 50). The second
// compose changes only the source window, so it would fail if the shift of the first one had been
// left behind in the layer's destination.
TEST_F(SceneCompose, ScrollingBackInsideAfterAnEdgeShowsThePictureInPlace) {
  Background(1280, 720, Where);
  g_Layers[0].sourceRect = {-100, -50, 1180, 670};
  Scene_Compose(0);
  EXPECT_EQ(Page(99, 49), kBlack);
  EXPECT_EQ(Page(100, 50), Where(0, 0));
  g_Layers[0].sourceRect = {0, 0, 1280, 720};
  Scene_Compose(0);
  EXPECT_EQ(Page(0, 0), Where(0, 0));
  EXPECT_EQ(Page(1279, 719), Where(1279, 719));
}

// With the background hidden the page starts from its fill colour, and character layers are drawn
// over that as usual. The layer covers columns 100 to 139 and rows 50 to 79, so (139, 79) is its
// last pixel and (140, 80) is fill again.
TEST_F(SceneCompose, HiddenBackgroundFillsAndCharactersStillDraw) {
  Background(1280, 720, Grey);
  g_Layers[0].shown = 0;
  g_Layers[0].fillColour = 0x00332211;  // COLORREF: red 0x11
  StillLayer(3, 100, 50, 40, 30, {200, 10, 10}, 255);
  // Both flags start at the opposite of what the compose must leave, so the checks below see a
  // real change.
  g_FaceImage.drawn = 1;
  g_MsgNeedsRedraw = 0;
  Scene_Compose(0);
  // The face and the window are to be drawn again over the new scene.
  EXPECT_EQ(g_FaceImage.drawn, 0u);
  EXPECT_EQ(g_MsgNeedsRedraw, 1u);
  EXPECT_EQ(Page(0, 0), (Rgb{0x11, 0x22, 0x33}));
  EXPECT_EQ(Page(100, 50), (Rgb{200, 10, 10}));
  EXPECT_EQ(Page(139, 79), (Rgb{200, 10, 10}));
  EXPECT_EQ(Page(140, 80), (Rgb{0x11, 0x22, 0x33}));
}

// The delay is taken off first: 700 - 200 = 500 of 1000 ms, and 255 x 500 / 1000 cut to a whole
// number is 127. The fade runs from the picture kept in SLOT_LAYER_FADE to the background itself.
TEST_F(SceneCompose, BackgroundFadeInAt700OfAThousandMs) {
  const Rgb before{10, 200, 40}, after{100, 100, 100};
  Background(1280, 720, Grey);
  FillRgb(SLOT_LAYER_FADE, before);
  LayerRecord& bg = g_Layers[0];
  bg.motionActive = 1;
  bg.fadeKind = 1;
  bg.fadeDuration = 1000;
  bg.delay = 200;
  g_LayerMotionGroup.running = 1;
  g_LayerMotionGroup.startTime = Plat_TimeMs() - 700;
  Scene_Compose(0);
  EXPECT_EQ(Page(640, 360), Mix(before, after, 127));
  // A fade-out reverses the alpha; before the delay nothing fades.
  bg.fadeKind = -1;
  Scene_Compose(0);
  EXPECT_EQ(Page(640, 360), Mix(before, after, 255 - 127));
  // Elapsed time equal to the delay still counts as before it, so the background shows unmixed
  // even though its fade kind is -1.
  g_LayerMotionGroup.startTime = Plat_TimeMs() - 200;
  Scene_Compose(0);
  EXPECT_EQ(Page(640, 360), after);
}

// The same mask serves both modes. Blending moves the page towards the layer's colour, while
// adding puts a share of the colour on top and stops at 255: with 128 / 256 the channels become
// 100 + 100, 100 + 20 and 100 + 5.
TEST_F(SceneCompose, CharacterLayerBlendsThroughItsMaskAndAdds) {
  const Rgb bgc{100, 100, 100}, c{200, 40, 10};
  Background(1280, 720, Grey);
  StillLayer(1, 10, 10, 8, 8, c, 127);
  Scene_Compose(0);
  EXPECT_EQ(Page(12, 12), Mix(bgc, c, MaskAlpha(127)));
  g_Layers[1].additive = 1;
  Scene_Compose(0);
  auto add = [](int a, int b) { return std::min(255, a + ((b * 128) >> 8)); };
  EXPECT_EQ(Page(12, 12), (Rgb{add(100, 200), add(100, 40), add(100, 10)}));
}

TEST_F(SceneCompose, LayerFadeScalesItsMaskForTheFrameOnly) {
  const Rgb bgc{100, 100, 100}, c{250, 0, 0};
  Background(1280, 720, Grey);
  StillLayer(2, 0, 0, 4, 4, c, 255);
  LayerRecord& r = g_Layers[2];
  r.motionActive = 1;
  r.fadeKind = 1;
  r.fadeDuration = 1000;
  r.dx = 5;  // moving: fades by itself, not as a group
  g_LayerMotionGroup.running = 1;
  // 500 of 1000 ms gives a fade alpha of 127, the strength used for the reference mask below.
  g_LayerMotionGroup.startTime = Plat_TimeMs() - 500;
  // What the mask becomes for this frame: 255 scaled by 127 / 256.
  u8 scaled[16];
  std::memset(scaled, 255, sizeof scaled);
  // The reference goes through the same scaling call that works on a mask in place, so its
  // rounding need not be repeated here. The record holds what is needed to undo it; the scaled
  // value must be read before Blt_RestoreMask puts 255 back.
  MaskSaveRecord rec{};
  Blt_SaveAndScaleMask(GfxRect{0, 0, 4, 4}, &rec, 127, scaled, 4);
  const int m = scaled[0];
  Blt_RestoreMask(&rec);
  Scene_Compose(0);
  EXPECT_EQ(Page(1, 1), Mix(bgc, c, MaskAlpha(m)));
  EXPECT_EQ(g_LayerBuffers[2].mask[0], 255) << "the mask is put back";
}

// The check returns 1 when the fading layers can be blended as one group, and writes a class for
// each entry of the draw order. Fades in and out may be combined, but a moving layer or fade kind
// 3 turns the group down, and nothing counts until the delay has passed.
TEST_F(SceneCompose, GroupFadeClasses) {
  struct Case {
    const char* what;
    i32 kindA, kindB;  // layers 1 and 2; 0 = no fade
    i16 dxA;
    u32 elapsed;  // since the group start; the delay is 100
    int want;
    int classA, classB;  // in draw order 6..1 layer 2 comes before layer 1
  } cases[] = {
      {"in and out, still", 1, -1, 0, 500, 1, 1, -1},
      {"one moves", 1, -1, 3, 500, 0, 2, -1},
      {"kind 3 still", 3, 0, 0, 500, 0, 3, 0},
      {"before the delay", 1, -1, 0, 100, 0, 0, 0},
      {"none", 0, 0, 0, 500, 0, 0, 0},
      {"white out counts", -2, 0, 0, 500, 1, -2, 0},
  };
  // The classes come back in this order and not by layer number: out[5] belongs to layer 1 and
  // out[4] to layer 2.
  const int order[6] = {6, 5, 4, 3, 2, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene_ResetLayers();
    // The values follow the field order of the group's struct, so moving a field there changes
    // what this line sets. The last one puts the group's start back by the row's elapsed time.
    g_LayerMotionGroup = {0, 0, 1, 0, 0, Plat_TimeMs() - c.elapsed};
    for (int L : {1, 2}) {
      LayerRecord& r = g_Layers[L];
      r.shown = 1;
      r.motionActive = 1;
      r.fadeKind = L == 1 ? c.kindA : c.kindB;
      r.fadeDuration = 1000;
      r.delay = 100;
    }
    g_Layers[1].dx = c.dxA;
    int out[6];
    EXPECT_EQ(Scene_CheckGroupFade(Plat_TimeMs(), order, out), c.want);
    // In the rows "one moves" and "kind 3 still" the result is 0 and layer 1's class is above 1,
    // so only the return value is compared there.
    if (c.want || c.classA <= 1) {
      EXPECT_EQ(out[5], c.classA);
      EXPECT_EQ(out[4], c.classB);
    }
  }
  // A waiting group fades nothing.
  g_LayerMotionGroup.waiting = 1;
  // The layers are still those of the last row, which returned 1, so the waiting flag alone
  // accounts for the 0.
  int out[6];
  EXPECT_EQ(Scene_CheckGroupFade(Plat_TimeMs(), order, out), 0);
}

// Two pages are mixed, one with the outgoing layer and one with the incoming. At 700 - 200 = 500
// of 1000 ms the alpha is 127 for both: the incoming layer has 127 parts over the background, and
// the background has 127 parts over the outgoing layer.
TEST_F(SceneCompose, GroupCrossFadeMovesBothLayersWithOneAlpha) {
  const Rgb bgc{100, 100, 100}, in{250, 0, 0}, out{0, 0, 250};
  Background(1280, 720, Grey);
  StillLayer(1, 0, 0, 10, 10, in, 255);
  StillLayer(2, 20, 0, 10, 10, out, 255);
  g_Layers[1].fadeKind = 1;
  g_Layers[2].fadeKind = -1;
  for (int L : {1, 2}) {
    g_Layers[L].motionActive = 1;
    g_Layers[L].fadeDuration = 1000;
    g_Layers[L].delay = 200;
  }
  g_LayerMotionGroup.running = 1;
  g_LayerMotionGroup.startTime = Plat_TimeMs() - 700;
  Scene_Compose(0);
  EXPECT_EQ(Page(5, 5), Mix(bgc, in, 127));
  EXPECT_EQ(Page(25, 5), Mix(out, bgc, 127));
  EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_A), nullptr) << "the temporary page is released";
}

// The three variables hold the zoom in thousandths and its centre. A zoom of 2000 shows a window
// of 640 x 360, which about (100, 100) would start at (-220, -80); it is moved to (0, 0) so that
// no part of it lies outside the page.
TEST_F(SceneCompose, ScreenZoomAboutACornerIsPushedInside) {
  Background(1280, 720, Where);
  Scr_SetVar(VAR_SCENE_EFFECT_PARAMS + 4, 2000);
  Scr_SetVar(VAR_SCENE_EFFECT_PARAMS + 5, 100);
  Scr_SetVar(VAR_SCENE_EFFECT_PARAMS + 6, 100);
  Scene_Compose(0);
  // The window (0, 0, 640, 360) stretched over the page, each source pixel twice.
  EXPECT_EQ(Page(0, 0), Where(0, 0));
  EXPECT_EQ(Page(641, 361), Where(320, 180));
  EXPECT_EQ(Page(1279, 719), Where(639, 359));
  EXPECT_EQ(Gfx_SlotSurface(SLOT_SCREEN_FX), nullptr);
  // 1000 and below: no zoom.
  Scr_SetVar(VAR_SCENE_EFFECT_PARAMS + 4, 1000);
  // The centre is still set to (100, 100), but at 1000 it has no effect and the page comes out at
  // its own size.
  Scene_Compose(0);
  EXPECT_EQ(Page(1279, 719), Where(1279, 719));
}

// The second set of values differs from the first only above the low four bits: 56 is 0x38 and
// keeps 8, 0xFFFF keeps 15, 0x103 keeps 3 and 0x30 keeps 0. Both composes must therefore give the
// same colour.
TEST_F(SceneCompose, TranslucentBoxLevelsAreFourBits) {
  Background(1280, 720, Grey);
  Scr_SetVar(VAR_SCENE_EFFECT, 5);
  const u16 base = VAR_SCENE_EFFECT_PARAMS;
  Scr_SetVar(base, 8);
  Scr_SetVar(base + 1, 15);
  Scr_SetVar(base + 2, 3);
  Scr_SetVar(base + 3, 0);
  Scene_Compose(0);
  const Rgb want = Page(10, 10);
  // Without this check the comparison at the end would also pass if no box were drawn at all.
  EXPECT_NE(want, (Rgb{100, 100, 100}));
  Scr_SetVar(base, 8 + 16 * 3);
  Scr_SetVar(base + 1, 0xFFFF);
  Scr_SetVar(base + 2, 3 + 0x100);
  Scr_SetVar(base + 3, 0x30);
  Scene_Compose(0);
  EXPECT_EQ(Page(10, 10), want);
}

// The filter returns 0 when it refuses and 1 when it has done its work or had nothing to do.
// Repeated filters of one kind add up in filterStrength, and a layer that already carries one kind
// refuses the other. The byte copies show whether the picture was touched.
TEST_F(SceneCompose, FilterRefusals) {
  Solid(SLOT_PLANE_FIRST, 64, 64, {0, 0, 0});
  // The red channel varies from pixel to pixel, because sharpening a flat picture would leave it
  // as it was and the later comparison would tell nothing.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      TestSetPixel(SLOT_PLANE_FIRST, x, y, Gfx_PackRgb((x * 37 + y * 11) % 200 + 20, 90, 90));
  const std::vector<u8> start = TestSlotBytes(SLOT_PLANE_FIRST);
  EXPECT_EQ(Scene_ApplyLayerFilter(0, 2, 1, 0), 0) << "kind outside the table";
  EXPECT_EQ(Scene_ApplyLayerFilter(0, -1, 1, 0), 0);
  EXPECT_EQ(Scene_ApplyLayerFilter(7, 0, 1, 0), 0) << "layer outside 0..6";
  EXPECT_EQ(Scene_ApplyLayerFilter(0, 0, 0, 0), 1) << "strength 0 is nothing to do";
  EXPECT_EQ(Scene_ApplyLayerFilter(0, 1, -3, 0), 1);
  // One comparison covers the five calls above: neither the refused ones nor those with a strength
  // of 0 or below may alter a byte.
  EXPECT_EQ(TestSlotBytes(SLOT_PLANE_FIRST), start);
  EXPECT_EQ(g_Layers[0].filterStrength, 0);

  EXPECT_EQ(Scene_ApplyLayerFilter(0, 0, 2, 0), 1);
  EXPECT_EQ(g_Layers[0].filterStrength, 2);
  EXPECT_EQ(g_Layers[0].filterKind, 0);
  const std::vector<u8> sharpened = TestSlotBytes(SLOT_PLANE_FIRST);
  EXPECT_NE(sharpened, start);
  EXPECT_EQ(Scene_ApplyLayerFilter(0, 1, 1, 0), 0) << "blur on a sharpened layer";
  EXPECT_EQ(TestSlotBytes(SLOT_PLANE_FIRST), sharpened);
  EXPECT_EQ(g_Layers[0].filterStrength, 2);
  EXPECT_EQ(Scene_ApplyLayerFilter(0, 1, 1, 1), 1) << "a reapply is not refused and not counted";
  EXPECT_EQ(g_Layers[0].filterStrength, 2);
  g_Layers[0].zoomed = 1;
  // Strength adds up, 2 + 1 = 3. The zoomed copy was made from the picture before this filter, so
  // the layer is also marked to be scaled again.
  EXPECT_EQ(Scene_ApplyLayerFilter(0, 0, 1, 0), 1);
  EXPECT_EQ(g_Layers[0].filterStrength, 3);
  EXPECT_EQ(g_Layers[0].rezoom, 1u);
  g_Layers[0].filterStrength = 0;  // as after a load
  // Blur was refused while the strength was 2; with the count at 0 the same call goes through.
  EXPECT_EQ(Scene_ApplyLayerFilter(0, 1, 1, 0), 1);
}

// The companion is found by the background's name with ".mos" added, and lightens the page where
// its mask is set. It is read through the same window as the picture: page column 539 meets
// companion column 639, its last, and page row 359 meets its last row. Outside it the picture
// stays as it is.
TEST_F(SceneCompose, CompanionSmallerThanTheWindowIsClipped) {
  Background(1280, 720, Grey);
  std::strcpy(g_Layers[0].name, "bg01");
  Pack({{"bg01.mos", MaskKel(640, 360, 255)}});
  g_Layers[0].sourceRect = {100, 0, 1380, 720};  // past the picture too: clipped at 1280
  Scene_Compose(1);
  EXPECT_EQ(Page(0, 0), kWhite) << "companion (100, 0) is 255";
  EXPECT_EQ(Page(539, 359), kWhite);
  EXPECT_EQ(Page(540, 0), (Rgb{100, 100, 100})) << "beyond the companion's width";
  EXPECT_EQ(Page(0, 360), (Rgb{100, 100, 100})) << "beyond its height";
  EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_A), nullptr);
  // Without the companion flag, or without a companion, nothing is lightened.
  Scene_Compose(0);
  EXPECT_EQ(Page(0, 0), (Rgb{100, 100, 100}));
  // The pack has no entry for this name, so even with the flag set the background is left alone.
  std::strcpy(g_Layers[0].name, "bg02");
  Scene_Compose(1);
  EXPECT_EQ(Page(0, 0), (Rgb{100, 100, 100}));
}

// The 32 x 32 window is stretched to the screen, so one mask bit covers 40 columns and 22.5 rows.
// The 16 set bits end at column 639 and row 359, and what the window reads beyond the bitmap must
// come out as 0.
TEST_F(SceneCompose, ScreenMaskReadsOutsideTheBitmapAsClear) {
  // A 16 x 16 mask with every bit set, read through a 32 x 32 window.
  std::vector<u8> bits(2 * 16, 0xFF);
  // The pattern has a set bit at the first pixel of each byte, so the zeros expected at (640, 0)
  // and (0, 360) appear only if the call writes them.
  std::vector<u8> screen(SCREEN_MASK_STRIDE * SCREEN_HEIGHT, 0xAA);
  Scene_ScaleMaskToScreen(GfxRect{0, 0, 32, 32}, bits.data(), screen.data(), 2, 16, 16);
  // The leftmost pixel of a byte is its highest bit, hence the 7 - x % 8.
  auto bit = [&](int x, int y) { return (screen[y * SCREEN_MASK_STRIDE + x / 8] >> (7 - x % 8)) & 1; };
  EXPECT_EQ(bit(0, 0), 1);
  EXPECT_EQ(bit(639, 359), 1);
  EXPECT_EQ(bit(640, 0), 0);
  EXPECT_EQ(bit(0, 360), 0);
  EXPECT_EQ(bit(1279, 719), 0);
  // A window starting left of and above the bitmap.
  Scene_ScaleMaskToScreen(GfxRect{-16, -16, 16, 16}, bits.data(), screen.data(), 2, 16, 16);
  // The window now starts 16 bits before the bitmap: 16 x 40 = 640 columns and 16 x 22.5 = 360
  // rows are clear before the first set bit.
  EXPECT_EQ(bit(0, 0), 0);
  EXPECT_EQ(bit(640, 360), 1);
  EXPECT_EQ(bit(1279, 719), 1);
}

// The object's current cell number picks both the frame record and the surface after the
// background's own. Frame 1 is 10 x 10 at (300, 200) in the picture, so with the window at (100,
// 100) it lands at page (200, 100). A fraction of 0.5 blends with alpha 127 and 1.0 covers fully.
TEST_F(SceneCompose, BackgroundCellsBlendByTheirFraction) {
  const Rgb bgc{100, 100, 100}, cell{0, 200, 0};
  Background(1280, 720, Grey);
  Solid(SLOT_PLANE_FIRST + 1, 10, 10, cell);
  AnimPlane& p = g_AnimPlanes[0];
  p.anim[0].cell[0] = 1;
  p.frames[1] = {10, 10, 300, 200, 0, 0};
  // Two frames count as loaded, so index 1 is within range.
  g_AnimPlaneFramesLoaded[0] = 2;
  p.obj[0].playing = 1;
  p.obj[0].frameCount = 1;
  p.obj[0].fraction = 0.5;
  g_Layers[0].sourceRect = {100, 100, 1380, 820};
  Scene_Compose(0);
  EXPECT_EQ(Page(200, 100), Mix(bgc, cell, 127)) << "placed at (x, y) minus the window";
  EXPECT_EQ(Page(210, 100), bgc);
  p.obj[0].fraction = 1.0;
  Scene_Compose(0);
  EXPECT_EQ(Page(209, 109), cell);
  p.obj[0].playing = 0;
  Scene_Compose(0);
  EXPECT_EQ(Page(200, 100), bgc) << "a stopped object draws nothing";
}

// Picture entries count from 0 while character layers count from 1, so entry 3 belongs to layer 4.
// Its offset (10, 20) is added to the layer's corner: (300, 100) gives (310, 120), and the pixel
// to the left is still the layer's.
TEST_F(SceneCompose, PicturesFollowTheirLayer) {
  const Rgb pic{1, 2, 3};
  Background(1280, 720, Grey);
  StillLayer(4, 300, 100, 50, 50, {9, 9, 9}, 255);
  Solid(SLOT_LAYER_PICTURE_FIRST + 3, 5, 5, pic);
  LayerPictureBuffers& b = g_LayerPictureBuffers[3];
  // The mask needs one byte per pixel, 5 x 5 = 25. The raw pointer of the allocation is kept
  // beside the aligned one.
  b.mask = Img_AllocAligned(25, &b.maskRaw);
  std::memset(b.mask, 255, 25);
  g_LayerPictures[3] = {1, 5, 5, 10, 20, 0, 0, "p"};
  Scene_Compose(0);
  EXPECT_EQ(Page(310, 120), pic);
  EXPECT_EQ(Page(309, 120), (Rgb{9, 9, 9}));
  g_Layers[4].shown = 0;
  Scene_Compose(0);
  EXPECT_EQ(Page(310, 120), (Rgb{100, 100, 100})) << "hidden with its layer";
}

// The player's name is drawn only when the background's name begins in lower case as here; the
// same name in capitals shows nothing. The rest of the test repeats the drawing with a direct
// glyph call and expects the same coverage and the same pixels.
TEST_F(SceneCompose, NameDisplayOnlyOnNamesetBackgrounds) {
  Background(1280, 720, Grey);
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_NAME_DISPLAY, NAME_DISPLAY_WIDTH, NAME_DISPLAY_HEIGHT));
  std::strcpy(g_PlayerName, "AB");
  // Counts the pixels of the display area that are no longer background grey, so 0 means that
  // nothing was drawn there.
  auto changed = [&] {
    int n = 0;
    for (int y = NAME_DISPLAY_Y; y < NAME_DISPLAY_Y + NAME_DISPLAY_HEIGHT; ++y)
      for (int x = NAME_DISPLAY_X; x < NAME_DISPLAY_X + NAME_DISPLAY_WIDTH; ++x)
        n += Page(x, y) != (Rgb{100, 100, 100});
    return n;
  };
  std::strcpy(g_Layers[0].name, "NAMESET1");
  Scene_Compose(0);
  EXPECT_EQ(changed(), 0);
  std::strcpy(g_Layers[0].name, "nameset1");
  Scene_Compose(0);
  EXPECT_GT(changed(), 0);
  EXPECT_EQ(Page(NAME_DISPLAY_X - 1, NAME_DISPLAY_Y), (Rgb{100, 100, 100}));

  // The name is drawn in colour 0 from (15, 2): nothing left of x 15, the glyphs begin in
  // the top rows and end above the bottom edge, and the pixels are those of that glyph call.
  int top = NAME_DISPLAY_HEIGHT, bottom = -1, left = NAME_DISPLAY_WIDTH;
  for (int y = 0; y < NAME_DISPLAY_HEIGHT; ++y)
    for (int x = 0; x < NAME_DISPLAY_WIDTH; ++x)
      if (g_NameDisplayAlpha[y * NAME_DISPLAY_WIDTH + x]) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
      }
  EXPECT_GE(left, 15);
  EXPECT_LT(top, 15);
  EXPECT_LT(bottom, NAME_DISPLAY_HEIGHT - 1);
  // Coverage and pixels are copied now, because the surface is cleared and drawn again below. The
  // size works as a count because the coverage is an array of bytes.
  std::vector<u8> drawn(g_NameDisplayAlpha, g_NameDisplayAlpha + sizeof g_NameDisplayAlpha);
  std::vector<Rgb> pixels;
  for (int y = 0; y < NAME_DISPLAY_HEIGHT; ++y)
    for (int x = 0; x < NAME_DISPLAY_WIDTH; ++x) pixels.push_back(PixelAt(SLOT_NAME_DISPLAY, x, y));
  std::vector<u8> alpha(sizeof g_NameDisplayAlpha, 0);
  Gfx_FillSlot(SLOT_NAME_DISPLAY, 0);
  Text_DrawToSurface(SLOT_NAME_DISPLAY, 0, 15, 2, 20, 40, Cfg_GetFontFace(0), "AB", alpha.data(), nullptr, 0, 0);
  EXPECT_TRUE(drawn == alpha) << "the coverage differs from the glyph call's";
  int same = 0;
  for (int y = 0; y < NAME_DISPLAY_HEIGHT; ++y)
    for (int x = 0; x < NAME_DISPLAY_WIDTH; ++x)
      same += PixelAt(SLOT_NAME_DISPLAY, x, y) == pixels[(size_t)y * NAME_DISPLAY_WIDTH + x];
  EXPECT_EQ(same, NAME_DISPLAY_WIDTH * NAME_DISPLAY_HEIGHT);
}

// Once zoomed, the layer appears only at its zoom destination and no longer at (100, 100). The
// compose acts on the rezoom mark, clears it and builds a mask as wide as the destination, 520 -
// 500 = 20.
TEST_F(SceneCompose, ZoomedCharacterLayerDrawsThroughItsZoomSurface) {
  const Rgb c{0, 0, 200};
  Background(1280, 720, Grey);
  StillLayer(5, 100, 100, 10, 10, c, 255);
  LayerRecord& r = g_Layers[5];
  r.zoomed = 1;
  r.zoomValid = 1;
  r.rezoom = 1;
  r.zoomSourceRect = {0, 0, 10, 10};
  r.zoomDestRect = {500, 400, 520, 420};  // twice the size elsewhere
  Scene_Compose(0);
  EXPECT_EQ(Page(519, 419), c);
  EXPECT_EQ(Page(100, 100), (Rgb{100, 100, 100}));
  EXPECT_EQ(r.rezoom, 0u);
  EXPECT_EQ(g_LayerBuffers[5].zoomMaskWidth, 20u);
  r.zoomValid = 0;
  Scene_Compose(0);
  EXPECT_EQ(Page(519, 419), (Rgb{100, 100, 100})) << "an empty zoom draws nothing";
}

// Content and frame are both 20 x 10, so the panel is copied without scaling. With a mask it can
// fade: a fade-out half way through has strength 255 - 127 = 128, and the mask is scaled for that
// frame and then put back.
TEST_F(SceneCompose, InsetPanelFadesThroughItsMaskAndCloses) {
  const Rgb bgc{100, 100, 100}, panel{0, 250, 0};
  Background(1280, 720, Grey);
  Solid(SLOT_INSET_PANEL, 40, 20, panel);
  InsetPanel& ip = g_InsetPanel;
  ip.active = 1;
  ip.info.width = 40;
  ip.info.height = 20;
  ip.frameRect = {600, 300, 620, 310};
  ip.contentRect = {10, 5, 30, 15};
  // Unmasked: a straight copy of the content.
  Scene_Compose(0);
  EXPECT_EQ(Page(600, 300), panel);
  EXPECT_EQ(Page(620, 300), bgc);
  // Masked and fading out: half way through, then at its end the panel closes.
  g_InsetPanelMask = Img_AllocAligned(40 * 20, &g_InsetPanelMaskRaw);
  std::memset(g_InsetPanelMask, 255, 40 * 20);
  ip.scrollActive = 1;
  ip.fadeKind = -1;
  ip.fadeDuration = 1000;
  ip.scrollStartTime = Plat_TimeMs() - 500;
  Scene_Compose(0);
  u8 scaled = 255;
  MaskSaveRecord rec{};
  Blt_SaveAndScaleMask(GfxRect{0, 0, 1, 1}, &rec, 255 - 127, &scaled, 1);
  // Taken before the restore, which would turn the value back into 255.
  const int m = scaled;
  Blt_RestoreMask(&rec);
  EXPECT_EQ(Page(605, 305), Mix(bgc, panel, MaskAlpha(m)));
  EXPECT_EQ(g_InsetPanelMask[0], 255);
  EXPECT_EQ(ip.active, 1u);
  // Elapsed time equal to the duration already counts as the end, which closes the panel and
  // clears its fade kind.
  ip.scrollStartTime = Plat_TimeMs() - 1000;
  Scene_Compose(0);
  EXPECT_EQ(ip.active, 0u);
  EXPECT_EQ(ip.fadeKind, 0);
}

// The fixture's display is dropped first, since each depth brings its own, and the page surfaces
// are made again for it. Colours are compared as packed pixels because narrow formats cannot hold
// the full 8 bits of a channel.
TEST_F(SceneCompose, ComposesAtEveryDepth) {
  display_.reset();
  for (const GfxDepth& d : kAllDepths) {
    SCOPED_TRACE(d.name);
    GfxTestDisplay display(d);
    ASSERT_TRUE(display.ok());
    Scene_ResetLayers();
    for (int slot : {SLOT_PAGE_A, SLOT_PAGE_B, SLOT_LAYER_FADE}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    Solid(SLOT_PLANE_FIRST, 1280, 720, {255, 0, 0});
    g_Layers[0].shown = 1;
    g_Layers[0].sourceRect = {0, 0, 1280, 720};
    g_Layers[0].destRect = {0, 0, 1280, 720};
    StillLayer(6, 10, 10, 20, 20, {0, 0, 255}, 255);
    Scene_Compose(0);
    EXPECT_EQ(TestPixel(SLOT_PAGE_B, 0, 0), Gfx_PackRgb(255, 0, 0));
    EXPECT_EQ(TestPixel(SLOT_PAGE_B, 15, 15), Gfx_PackRgb(0, 0, 255));
    Scene_ResetLayers();
  }
}

TEST_F(SceneCompose, CharacterEffectsNoiseAndFrame) {
  const Rgb bgc{100, 100, 100}, c{200, 30, 60}, frame{10, 240, 10};
  Background(1280, 720, Grey);
  NoisePicture();
  Solid(SLOT_CHAT_FRAME, CHAT_FRAME_WIDTH, CHAT_FRAME_HEIGHT, frame);
  g_ChatFrameMask = Img_AllocAligned(CHAT_FRAME_WIDTH * CHAT_FRAME_HEIGHT, &g_ChatFrameMaskRaw);
  std::memset(g_ChatFrameMask, 255, CHAT_FRAME_WIDTH * CHAT_FRAME_HEIGHT);

  // 18: the noise tiled over the work surface from a random row.
  StillLayer(1, 300, 200, 40, 30, c, 255);
  g_Layers[1].effect = LAYER_EFFECT_NOISE;
  // The random row is foreseen by seeding, taking one number and seeding again. This holds only
  // while the noise takes the first number that the compose draws.
  Sys_Srand(7);
  const int y0 = Sys_Rand() % 720;
  Sys_Srand(7);
  Scene_Compose(0);
  // The noise is anchored at the layer's corner: page (305, 203) is 5 right and 3 down, so it
  // meets noise column 5 and row y0 + 3. Its share is 64, about a quarter.
  EXPECT_EQ(Page(300, 200), Mix(c, Noise(0, y0), 64));
  EXPECT_EQ(Page(305, 203), Mix(c, Noise(5, y0 + 3), 64));

  // 19: the frame picture behind the layer and a noise patch over it.
  g_Layers[1].effect = LAYER_EFFECT_FRAME_NOISE;
  Sys_Srand(9);
  const int patch = Sys_Rand() % 356;
  Sys_Srand(9);
  Scene_Compose(0);
  // The frame reaches 28 pixels left of the layer and 40 above it, so this pixel shows the frame
  // without the layer over it.
  EXPECT_EQ(Page(300 - 28, 200 - 40), frame);
  EXPECT_EQ(Page(302, 201), Mix(c, Noise(2, patch + 1), 64));
  // 20: the frame alone.
  g_Layers[1].effect = LAYER_EFFECT_FRAME;
  Scene_Compose(0);
  EXPECT_EQ(Page(300 - 28, 200 - 40), frame);
  EXPECT_EQ(Page(302, 201), c);
  g_Layers[1].effect = 0;
  Scene_Compose(0);
  EXPECT_EQ(Page(300 - 28, 200 - 40), bgc);
  Scene_FreeSystemImages();
}

// The noise starts at a random row and wraps round: page rows 0 to 719 - y0 show noise rows y0 to
// 719, and the rest show rows 0 to y0 - 1. The second half checks the negative, where 100 becomes
// 255 - 100 = 155.
TEST_F(SceneCompose, RollingNoiseAndNegativeOverThePage) {
  const Rgb bgc{100, 100, 100};
  Background(1280, 720, Grey);
  NoisePicture();
  Scr_SetVar(VAR_SCENE_EFFECT, 7);
  Sys_Srand(3);
  const int y0 = Sys_Rand() % 720;
  // With y0 at 0 there would be no second band, and the row 720 - y0 checked below would lie
  // outside the page.
  ASSERT_GT(y0, 0);
  Sys_Srand(3);
  Scene_Compose(0);
  EXPECT_EQ(Page(4, 0), Mix(bgc, Noise(4, y0), 64)) << "the first band starts at row y0 of the noise";
  EXPECT_EQ(Page(4, 719 - y0), Mix(bgc, Noise(4, 719), 64));
  EXPECT_EQ(Page(4, 720 - y0), Mix(bgc, Noise(4, 0), 64)) << "the second band from row 0";
  EXPECT_EQ(Page(4, 719), Mix(bgc, Noise(4, y0 - 1), 64));
  Scr_SetVar(VAR_SCENE_EFFECT, 1);
  Scene_Compose(0);
  EXPECT_EQ(Page(4, 4), (Rgb{155, 155, 155}));
}

Rgb Brown(int, int) { return {120, 60, 30}; }  // Y = trunc(0.3 R + 0.59 G + 0.11 B) = 74

// The flat brown page has one luminance, 74, from which the toned colours follow. Sepia cuts to
// whole numbers: 74 x 240 / 255 is 69.6 and gives 69. The false colour's blue of 215 fits 255 - 4
// x (74 - 64).
TEST_F(SceneCompose, SceneEffectTonesTheBoxAndTheGlow) {
  const Rgb bgc{120, 60, 30};
  Background(1280, 720, Brown);
  struct Case {
    u16 value;
    Rgb want;
  } cases[] = {
      {2, {74, 74, 74}},          // grey
      {3, {69, 58, 42}},          // sepia: Y x 240, 200 and 145 / 255
      {4, Mix(bgc, kBlack, 34)},  // a black box at level 2
      {6, {0, 255, 215}},         // false colour, 64 <= Y < 128; the glow leaves a flat page flat
  };
  for (const Case& c : cases) {
    Scr_SetVar(VAR_SCENE_EFFECT, c.value);
    Scene_Compose(0);
    EXPECT_EQ(Page(600, 400), c.want) << c.value;
  }
  // The glow: a blurred copy enlarged about the centre, half over the page, so a white
  // square near the corner spreads outwards beyond its own edge; far away nothing changes.
  StillLayer(1, 100, 100, 60, 60, kWhite, 255);
  // The effect variable still holds 6 from the last row, so this compose uses the false colours
  // and the glow.
  Scene_Compose(0);
  const Rgb square{255, 3, 0}, flat{0, 255, 215};
  EXPECT_EQ(Page(125, 125), square);
  EXPECT_EQ(Page(600, 400), flat);
  // Red tells the two apart, being 0 on the flat page and 255 in the square. A half share of the
  // enlarged copy can add about 128 at most, and the limits leave room for the blur.
  const Rgb spread = Page(94, 94);
  EXPECT_GT(spread.r, 60);
  EXPECT_LT(spread.r, 200);
  EXPECT_EQ(Page(80, 80), flat);
  Scr_SetVar(VAR_SCENE_EFFECT, 0);
  Scene_Compose(0);
  EXPECT_EQ(Page(94, 94), bgc);
}

// Doubling the centre makes page pixels 2 and 3 come from source pixel 321, and so on across the
// page. The weather mask must follow the same zoom, so the compose that rescales the background
// also fills screenPixels.
TEST_F(SceneCompose, ZoomedBackgroundStretchesFadesAndRebuildsTheWeatherMask) {
  Background(1280, 720, Where);
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_LAYER_WORK_FIRST, 1280, 720));
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_LAYER_ZOOM_FIRST, 1280, 720));
  // With this setting at 0 the stretch repeats source pixels unmixed, so their exact colours can
  // be compared.
  g_Settings.UseFilt = 0;
  LayerRecord& bg = g_Layers[0];
  bg.zoomed = 1;
  bg.rezoom = 1;
  bg.zoomSourceRect = {320, 180, 960, 540};  // the centre, twice the size
  bg.zoomDestRect = {0, 0, 1280, 720};
  // A weather mask of 1280 x 720 bits, its left half set.
  const u32 stride = 160;
  std::vector<u8> bits(stride * 720, 0);
  // A row of 1280 bits takes 160 bytes, so 80 bytes of 0xFF set its left 640 pixels.
  for (u32 y = 0; y < 720; ++y) std::memset(&bits[y * stride], 0xFF, 80);
  g_FilMask.width = 1280;
  g_FilMask.height = 720;
  g_FilMask.bytesPerRow = stride;
  // One block serves as both the raw and the working pointer. It belongs to the mask's buffers
  // from here on, and Fil_Free at the end of the test clears them.
  g_FilBuffers.raw = g_FilBuffers.pixels = (u8*)std::malloc(bits.size());
  std::memcpy(g_FilBuffers.pixels, bits.data(), bits.size());

  Scene_Compose(0);
  EXPECT_EQ(Page(0, 0), Where(320, 180));
  EXPECT_EQ(Page(2, 2), Where(321, 181));
  EXPECT_EQ(Page(1278, 718), Where(959, 539));
  EXPECT_EQ(bg.rezoom, 0u);
  // Screen x maps to source 320 + x / 2: the set half ends at screen x 640.
  ASSERT_NE(g_FilBuffers.screenPixels, nullptr);
  auto screenBit = [](int x, int y) {
    return (g_FilBuffers.screenPixels[y * SCREEN_MASK_STRIDE + (x >> 3)] >> (7 - (x & 7))) & 1;
  };
  EXPECT_EQ(screenBit(639, 300), 1);
  EXPECT_EQ(screenBit(640, 300), 0);

  // Half way through the zoom animation's own fade the zoomed page blends over slot 2015.
  FillRgb(SLOT_LAYER_FADE, kBlack);
  // Clearing the group first leaves it neither waiting nor delayed, so 500 of 1000 ms gives alpha
  // 127. Fading out uses the rest, 255 - 127 = 128.
  g_LayerZoomGroup = {};
  g_LayerZoomGroup.running = 1;
  g_LayerZoomGroup.startTime = Plat_TimeMs() - 500;
  bg.zoomAnimActive = 1;
  bg.zoomFadeKind = 1;
  bg.zoomFadeDuration = 1000;
  Scene_Compose(0);
  EXPECT_EQ(Page(0, 0), Mix(kBlack, Where(320, 180), 127));
  bg.zoomFadeKind = -1;  // fading out
  Scene_Compose(0);
  EXPECT_EQ(Page(0, 0), Mix(kBlack, Where(320, 180), 128));
  g_LayerZoomGroup = {};
  bg.zoomAnimActive = 0;
  Fil_Free();
}

}  // namespace
