// The 3-D effect layer on the software rasteriser: pixel centres, the fill rule and the
// bilinear filter on a checkerboard; the breaking screen from the old page to the new one;
// tiled textures made from surfaces and from "Chip_3D.arc"; the 3-D yes/no dialog's fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/chip3d_fixture.h"
#include "gfx/device.h"
#include "gfx/effect_layer.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/raster.h"
#include "gfx/surface.h"
#include "gfx/tiled_texture.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "test_support.h"
#include "ui/yes_no.h"

namespace {

const GfxDepth kDepth32 = kAllDepths[0];

// A texture of 1-texel squares, white where x + y is even, opaque.
RasterTexture* Checkerboard() {
  // All test textures here come from the rasteriser and go back through Raster_FreeTexture; the
  // caller owns the returned pointer.
  RasterTexture* t = Raster_NewTexture(RASTER_FORMAT_A8R8G8B8);
  for (int y = 0; y < RASTER_TEXTURE_SIZE; ++y)
    for (int x = 0; x < RASTER_TEXTURE_SIZE; ++x) {
      // Alpha stays 255 on black squares too, so at full opacity nothing of the target shows
      // through: texel (0, 0) is opaque white, (1, 0) opaque black.
      const u32 v = (x + y) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u;
      // Rows are stepped by pitch, not by width, and memcpy stores the 32-bit texel without an
      // alignment or aliasing assumption.
      std::memcpy(t->texels + (size_t)y * t->pitch + 4 * x, &v, 4);
    }
  return t;
}

// Reads one channel through the screen's own pixel format, so g_ScreenBpp has to match the slot.
// For the grey checkerboard red alone stands for the whole colour.
u32 Red(int slot, int x, int y) {
  u8 r = 0, g = 0, b = 0;
  const u32 p = TestPixel(slot, x, y);
  Gfx_UnpackPixel(g_ScreenBpp, &p, &r, &g, &b);
  return r;
}

// Independent bilinear reference: texel coordinate = u * 256 - 0.5, weights cut to 1/256,
// coordinates clamped to the texture.
int ReferenceChecker(double u, double v) {
  // Clamping repeats the border texel: a lookup at x = -1 returns the colour of x = 0, as happens
  // for pixel centres in the outer half texel of the quad.
  auto texel = [](int x, int y) {
    x = std::clamp(x, 0, 255), y = std::clamp(y, 0, 255);
    return (x + y) % 2 == 0 ? 255 : 0;
  };
  const double tu = u * 256 - 0.5, tv = v * 256 - 0.5;
  // The floor matters for negative coordinates. At u = 0, tu is -0.5 and gives texel -1 with
  // weight 128; a plain cast would give texel 0 and a weight of -128.
  const int ix = (int)std::floor(tu), iy = (int)std::floor(tv);
  const int wx = (int)((tu - ix) * 256), wy = (int)((tv - iy) * 256);
  // The four weights add up to 65536. With tu = 0.25 and tv = 0 at a white texel, wx is 64 and the
  // sum is 255 * 192 * 256 = 12533760.
  const int c = texel(ix, iy) * (256 - wx) * (256 - wy) + texel(ix + 1, iy) * wx * (256 - wy) +
                texel(ix, iy + 1) * (256 - wx) * wy + texel(ix + 1, iy + 1) * wx * wy;
  // Adding half of 65536 rounds to nearest: the 12533760 above is 191.25 and comes out as 191.
  return (c + 32768) >> 16;
}

// Gives each test a fresh engine, a 32-bit display and the 1280 x 720 slot that the effect layer
// and the quads are drawn into. Tests read results back from that slot.
class D3dTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the display is made, so that globals left by an earlier test are
    // cleared first and the slot created below survives.
    Test_ResetEngine();
    display_ = std::make_unique<GfxTestDisplay>(kDepth32);
    ASSERT_TRUE(display_->ok());
    ASSERT_TRUE(Gfx_CreateSurface(SLOT_SCALED_FRAME, 1280, 720));
  }
  void TearDown() override {
    // The layer's images and the dialog state are globals that outlive the fixture. They are
    // cleared while the display still exists, so that the next test starts with an idle layer.
    D3dFx_ResetLayer();
    g_YesNo = YesNoState{};
    display_.reset();
  }
  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(D3dTest, TexelCentresLandOnPixelCentres) {
  RasterTexture* t = Checkerboard();
  GfxSurface* target = Gfx_SlotSurface(SLOT_SCALED_FRAME);
  // Fill colours carry red in the low byte, so 0x0000FF is what Gfx_PackRgb(255, 0, 0) gives in
  // the checks below.
  Gfx_FillSurface(target, 0x0000FF);  // red shows where nothing was drawn
  // Corners on half-integers: one texel to one pixel, no blur.
  const float snapped[8] = {9.5f, 19.5f, 265.5f, 19.5f, 265.5f, 275.5f, 9.5f, 275.5f};
  // Corners run clockwise from the top left as x, y pairs. Pixel centres lie on whole numbers:
  // pixel 10 has u = 0.5 / 256, which is texel coordinate 0 exactly, so the neighbouring texels
  // get no weight.
  Raster_DrawSpriteQuad(target, t, snapped, 1.0);
  // Both strides are odd, so neighbouring samples fall on squares of opposite colour: (10, 20)
  // must be white and (23, 20) black. A shift by one texel would fail at the first sample.
  for (int y = 20; y < 276; y += 17)
    for (int x = 10; x < 266; x += 13) ASSERT_EQ(Red(SLOT_SCALED_FRAME, x, y), (x - 10 + y - 20) % 2 ? 0u : 255u);
  // The pixels beside the quad are untouched: the quad covers exactly 256 x 256.
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 9, 100), Gfx_PackRgb(255, 0, 0));
  // The last covered column is 265, since 10 + 255 = 265 lies left of the edge at 265.5 and 266
  // lies beyond it.
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 266, 100), Gfx_PackRgb(255, 0, 0));
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 100, 19), Gfx_PackRgb(255, 0, 0));
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 100, 276), Gfx_PackRgb(255, 0, 0));
  Raster_FreeTexture(t);
}

TEST_F(D3dTest, MagnifiedCheckerboardFollowsTheBilinearRule) {
  RasterTexture* t = Checkerboard();
  GfxSurface* target = Gfx_SlotSurface(SLOT_SCALED_FRAME);
  Gfx_FillSurface(target, 0);
  // Twice the size, then stretched unevenly and unsnapped: each pixel centre (x, y) maps to
  // u = (x - left) / width of the quad.
  struct Case {
    // Edges of the quad in pixels. The first case doubles the texture: pixel 0 gets u = 0.5 / 512,
    // which is texel coordinate -0.25, so it also exercises the clamp at the border.
    float l, t, r, b;
  } cases[] = {{-0.5f, -0.5f, 511.5f, 511.5f}, {0, 0, 700, 300}, {3.25f, 7.75f, 1003.25f, 700.0f}};
  for (const Case& c : cases) {
    // Each case covers a different area, so the target is blackened again to keep pixels of the
    // previous quad out of the comparison.
    Gfx_FillSurface(target, 0);
    const float corners[8] = {c.l, c.t, c.r, c.t, c.r, c.b, c.l, c.b};
    Raster_DrawSpriteQuad(target, t, corners, 1.0);
    // Starts at the first pixel centre on or inside the edge and stops before the far edge. The
    // third case samples x from 4 and y from 8; the limits 1280 and 720 keep the reads inside the
    // slot.
    for (int y = (int)std::ceil(c.t); y < (int)c.b && y < 720; y += 7)
      for (int x = (int)std::ceil(c.l); x < (int)c.r && x < 1280; x += 5) {
        // The mapping is worked out in double so that the reference does not share the rounding of
        // a float interpolation; a weight off by 1/256 could change the expected value.
        const double u = (x - (double)c.l) / ((double)c.r - c.l), v = (y - (double)c.t) / ((double)c.b - c.t);
        ASSERT_EQ((int)Red(SLOT_SCALED_FRAME, x, y), ReferenceChecker(u, v)) << x << "," << y << " of " << c.r;
      }
  }
  Raster_FreeTexture(t);
}

TEST_F(D3dTest, SharedEdgesAreDrawnOnceAndAlphaBlends) {
  RasterTexture* t = Raster_NewTexture(RASTER_FORMAT_A8R8G8B8);
  // Walks the 65536 texels as one run, which relies on a row's pitch being exactly 256 * 4 bytes.
  for (int i = 0; i < 256 * 256; ++i) std::memcpy(t->texels + 4 * i, "\xFF\xFF\xFF\xFF", 4);  // opaque white
  GfxSurface* target = Gfx_SlotSurface(SLOT_SCALED_FRAME);
  Gfx_FillSurface(target, 0);
  // A quad whose diagonal and sides pass through pixel centres, at half strength: a pixel
  // covered twice would come out lighter than one blend of 255 over 0 at alpha 127.
  const float corners[8] = {10, 10, 74, 10, 74, 42, 10, 42};
  Raster_DrawSpriteQuad(target, t, corners, 0.5);
  // Opacity 0.5 becomes alpha 127, and (32385 + 127) / 255 gives 127. A second blend over that
  // would give (32385 + 127 * 128 + 127) / 255 = 191, so a doubly drawn diagonal is easy to tell
  // apart.
  const u32 once = (255 * 127 + 127) / 255;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) {
      // Every edge lies on pixel centres here, so the fill rule decides: columns 10 to 73 and rows
      // 10 to 41 are drawn, 64 x 32 pixels, while column 74 and row 42 stay black.
      const bool inside = x >= 10 && x < 74 && y >= 10 && y < 42;  // top-left rule: left and top edges in
      ASSERT_EQ(Red(SLOT_SCALED_FRAME, x, y), inside ? once : 0u) << x << "," << y;
    }
  Raster_FreeTexture(t);
}

// The breaking screen's vertices against the rules written out here once more.
TEST_F(D3dTest, BreakingScreenVerticesFollowTheirDistanceFromTheCentre) {
  // The vertices depend on tile position and progress, so the page is left unpainted; it only has
  // to give the image its 5 x 3 tiles.
  GfxSurface* page = Gfx_NewSurface(1280, 720);
  TiledImage image{};
  D3dFx_CaptureSurface(&image, page, 32);
  // At p = 0 every t is 0 and the triangles lie unmoved. At p = 1 a triangle at the centre reaches
  // t = 1, while one at a screen corner, at distance R, reaches 0.5.
  for (double p : {0.0, 0.3, 0.75, 1.0}) {
    // Tiles are numbered row by row in a 5 x 3 grid: 0 is the top left, 7 the middle one (column
    // 2, row 1) and 14 the bottom right.
    for (int tile : {0, 7, 14}) {
      const int tx = tile % 5, ty = tile / 5;
      RasterVertex v[D3DFX_TILE_VERTICES];
      D3dFx_BuildTileVertices(&image, tx, ty, p, v);
      const double cx = 640, cy = 360, R = std::sqrt(640.0 * 640 + 360.0 * 360);
      for (int k = 0; k < 32; ++k) {
        // A tile is cut into 4 x 4 cells of 64 pixels with two triangles each. Triangle 13 is the
        // second one of cell 6, which is row 1, column 2.
        const int i = k / 2 / 4, j = k / 2 % 4;
        const bool b = k % 2 == 1;
        const double px = 256 * tx + 64 * j, py = 256 * ty + 64 * i;
        // The first triangle holds the cell's top left, top right and bottom left corners; the
        // second holds top right, bottom right and bottom left. The vertex order matters, because
        // vertex 1 sets the distance and vertex 0 the pivot.
        const double corner[3][2] = {{b ? px + 64 : px, py}, {b ? px + 64 : px + 64, b ? py + 64 : py}, {px, py + 64}};
        const double qx = corner[1][0], qy = corner[1][1];
        // Pieces near the centre break first. For triangle 0 of tile 0, vertex 1 is (64, 0),
        // 679.25 pixels from the centre, so half its share of R is 0.4625: at p = 0.3 t is 0, at p
        // = 0.75 it is 0.2875.
        const double t = std::max(0.0, p - std::hypot(qx - cx, qy - cy) / R / 2);
        // The alpha falls with t and is cut, not rounded: t = 0.2875 gives 181. The colour stays
        // white, so the texture is faded but not tinted.
        EXPECT_EQ(v[3 * k].diffuse, ((u32)((1 - t) * 255) << 24) | 0xFFFFFFu);
        float moved[3][2];
        for (int n = 0; n < 3; ++n) {
          // All three corners get the same shift, taken from vertex 1, so the triangle moves as
          // one rigid piece. The result is narrowed to float before it is truncated below, since
          // the precision decides which whole number comes out.
          moved[n][0] = (float)(corner[n][0] + 5 * t * (qx - cx));
          moved[n][1] = (float)(corner[n][1] + 3 * t * (qy - cy));
        }
        // The two halves of a cell turn in opposite directions, up to one full turn at t = 1, and
        // grow to at most 1.25 times their size.
        const double a = (b ? 1 : -1) * 2 * M_PI * t, s = 1 + t / 4;
        double P[2] = {moved[0][0], moved[0][1]};
        for (int n = 0; n < 3; ++n) {
          // Truncating and taking off 0.5 puts unmoved corners on half-integers, so at t = 0
          // texels fall on pixel centres: corners 0 and 64 become -0.5 and 63.5.
          const double sx = std::trunc(moved[n][0]) - 0.5 - P[0], sy = std::trunc(moved[n][1]) - 0.5 - P[1];
          const float x = (float)(P[0] + s * (sx * std::cos(a) - sy * std::sin(a)));
          const float y = (float)(P[1] + s * (sx * std::sin(a) + sy * std::cos(a)));
          EXPECT_FLOAT_EQ(v[3 * k + n].x, x) << "p " << p << " tile " << tile << " triangle " << k << " vertex " << n;
          EXPECT_FLOAT_EQ(v[3 * k + n].y, y);
          // Once vertex 0 is placed it becomes the pivot for the other two. Keeping the old pivot
          // would leave them half a pixel out in relation to it even at t = 0.
          if (n == 0) P[0] = x, P[1] = y;
        }
        // Vertex 1 lies on the cell's right edge and vertex 2 on its bottom edge in both halves,
        // so one formula serves both; column 0 gives u = 0.25.
        EXPECT_FLOAT_EQ(v[3 * k + 1].u, (float)(0.25 * (j + 1)));
        EXPECT_FLOAT_EQ(v[3 * k + 2].v, (float)(0.25 * (i + 1)));
      }
    }
  }
  D3dFx_FreeTiledImage(&image);
  Gfx_FreeSurface(page);
}

// Values change from pixel to pixel along both axes, so a page shifted by one pixel or with tiles
// swapped cannot compare equal.
u32 OldPattern(int x, int y) {
  return (u32)((x * 7 + y) & 0xFF) << 16 | (u32)((x ^ y) & 0xFF) << 8 | (u32)(y * 3 & 0xFF);
}
// Bits 16 to 23 are a constant 0x40 here, unlike in OldPattern, so a frame cannot match both
// pages.
u32 NewPattern(int x, int y) { return (u32)(x & 0xFF) | (u32)((y * 5) & 0xFF) << 8 | 0x400000; }

// Runs the page change at each screen depth; the parameter is an index into kAllDepths. The two
// pages hold different patterns, and the transition state names A as shown and B as the target.
class D3dDepthTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[GetParam()]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_PAGE_A, SLOT_PAGE_B, SLOT_SCREEN}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    TestFillRgb(SLOT_PAGE_A, OldPattern);
    TestFillRgb(SLOT_PAGE_B, NewPattern);
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
  }
  void TearDown() override {
    D3dFx_ResetLayer();
    display_.reset();
  }
  // Copies the visible bytes row by row and leaves out the padding up to the pitch, so that the
  // result can be compared with TestSlotBytes of a page.
  std::vector<u8> Frame() {
    std::vector<u8> out;
    const GfxSurface* s = Gfx_SlotSurface(SLOT_SCALED_FRAME);
    const int bytes = Gfx_BytesPerPixel(s->bpp);
    for (int y = 0; y < 720; ++y)
      out.insert(out.end(), s->pixels + (size_t)y * s->pitch, s->pixels + (size_t)y * s->pitch + 1280 * bytes);
    return out;
  }
  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_P(D3dDepthTest, StartsAsTheOldPageAndEndsAsTheNewOneWithOneSwap) {
  Trans_Start(47, 1000);
  ASSERT_TRUE(D3dFx_Running());
  // A step of 0 ms draws without moving the position on, which makes the untouched first frame
  // observable.
  D3dFx_Update(0);
  EXPECT_EQ(Frame(), TestSlotBytes(SLOT_PAGE_A)) << "at progress 0 the old page, bit for bit";
  D3dFx_Update(500);  // at most 90 ms a frame
  EXPECT_EQ(g_D3dFx.transition.position, 90u);
  const std::vector<u8> middle = Frame();
  EXPECT_NE(middle, TestSlotBytes(SLOT_PAGE_A));
  EXPECT_NE(middle, TestSlotBytes(SLOT_PAGE_B));
  D3dFx_Update(0);
  EXPECT_EQ(Frame(), middle) << "the same progress draws the same bytes";
  // Nine more steps of 90 ms bring the position from 90 to 900. The next one reaches 990, still
  // short of the 1000 ms period, and the last 10 ms end it exactly.
  for (int i = 0; i < 9; ++i) D3dFx_Update(90);
  EXPECT_EQ(g_D3dFx.transition.position, 900u);
  EXPECT_TRUE(g_Transition.active);
  D3dFx_Update(90);
  EXPECT_TRUE(g_Transition.active);
  D3dFx_Update(10);
  EXPECT_EQ(Frame(), TestSlotBytes(SLOT_PAGE_B)) << "at the end the new page";
  EXPECT_FALSE(g_Transition.active);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
  EXPECT_EQ(g_Transition.targetPage, (u32)SLOT_PAGE_A);
  EXPECT_TRUE(D3dFx_Idle()) << "with no dialog the layer ends in that frame";
  EXPECT_EQ(g_D3dFx.images[0], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Depths, D3dDepthTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::string(kAllDepths[info.param].name); });

TEST_F(D3dTest, ZeroDurationEndsAtOnceAndASecondStartChangesNothing) {
  for (int slot : {SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  // Set by hand because D3dFx_StartTransition is called directly here instead of through
  // Trans_Start; the end of the effect is expected to clear it.
  g_Transition.active = 1;
  D3dFx_StartTransition(47, 0, Gfx_SlotSurface(SLOT_PAGE_A), Gfx_SlotSurface(SLOT_PAGE_B), 32);
  TiledImage* captured = g_D3dFx.images[0];
  // Passes the pages in reverse with another duration. An unchanged image pointer and a period
  // still at 0 show that the running transition was kept.
  D3dFx_StartTransition(47, 500, Gfx_SlotSurface(SLOT_PAGE_B), Gfx_SlotSurface(SLOT_PAGE_A), 32);
  EXPECT_EQ(g_D3dFx.images[0], captured);
  EXPECT_EQ(g_D3dFx.transition.period, 0u);
  D3dFx_Update(15);
  EXPECT_TRUE(D3dFx_Idle());
  EXPECT_FALSE(g_Transition.active);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
}

TEST_F(D3dTest, CapturesCutThePictureIntoTiles) {
  // The tile counts are the picture size divided by 256, rounded up: 720 rows need 3 tiles, and
  // 257 columns need a second tile for a single column.
  struct Case {
    int w, h, tilesX, tilesY;
  } cases[] = {{1280, 720, 5, 3}, {256, 256, 1, 1}, {257, 10, 2, 1}};
  for (const Case& c : cases) {
    GfxSurface* s = Gfx_NewSurface(c.w, c.h);
    Gfx_FillSurface(s, 0xFFFFFF);
    TiledImage image{};
    D3dFx_CaptureSurface(&image, s, 32);
    EXPECT_EQ(image.status, TILE_STATUS_OK);
    EXPECT_EQ(image.tilesX, c.tilesX);
    EXPECT_EQ(image.tilesY, c.tilesY);
    EXPECT_EQ(image.captured, 1u);
    const RasterTexture* last = image.tiles[image.tileCount - 1];
    // The part of the last tile that holds picture: 256 x 208 texels for 1280 x 720, and 1 x 10
    // for 257 x 10. When a side is a full 256 there is no texel beyond it to look at.
    const int cols = c.w - 256 * (c.tilesX - 1), rows = c.h - 256 * (c.tilesY - 1);
    EXPECT_EQ(Raster_TexelArgb(last, cols - 1, rows - 1), 0xFFFFFFFFu);
    if (cols < 256) {
      EXPECT_EQ(Raster_TexelArgb(last, cols, 0), 0u) << "transparent black beyond the picture";
    }
    if (rows < 256) {
      EXPECT_EQ(Raster_TexelArgb(last, 0, rows), 0u);
    }
    EXPECT_EQ(D3dFx_ReloadTiledImage(&image), 1) << "a capture is not rebuilt, and that is no failure";
    D3dFx_FreeTiledImage(&image);
    Gfx_FreeSurface(s);
  }
  // With this setting the texels are two bytes wide, which is why the check below reads a u16;
  // opaque white has all 16 bits set.
  g_Settings.D3D.Tex16 = 1;
  GfxSurface* s = Gfx_NewSurface(4, 4);
  Gfx_FillSurface(s, 0xFFFFFF);
  TiledImage image{};
  D3dFx_CaptureSurface(&image, s, 32);
  u16 white;
  std::memcpy(&white, image.tiles[0]->texels, 2);
  EXPECT_EQ(white, 0xFFFF);
  D3dFx_FreeTiledImage(&image);
  Gfx_FreeSurface(s);
  g_Settings.D3D.Tex16 = 0;
}

// ---- pictures from "Chip_3D.arc" -------------------------------------------------------

class D3dChipTest : public D3dTest {
 protected:
  // The archive is written after the base fixture's engine reset, and the file cache is dropped
  // afterwards so that a lookup sees the new file. The message boxes are emptied so that tests can
  // count their own.
  void SetUp() override {
    D3dTest::SetUp();
    g_Settings.InstallType = 1;
    WriteDialogChipArchive();
    Plat_InvalidateFileCache();
    PlatHeadless_ClearBoxes();
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so the directory
  // exists for as long as the layer may read from the archive.
  TempGameDir dir_;
};

TEST_F(D3dChipTest, LoadedPicturesKeepTheirPlacementAndFailuresAreFatal) {
  TiledImage image{};
  // Frame 2 is the blue "no" button. Its last pixel (129, 59) must be 0xFF0000C8, alpha 255 and
  // blue 200, and the texel just past its width of 130 is transparent.
  D3dFx_LoadTiledImage(&image, "YesNo3.kal", 2);
  EXPECT_EQ(image.status, TILE_STATUS_OK);
  EXPECT_EQ(image.frameX, 360);
  EXPECT_EQ(image.frameY, 250);
  EXPECT_EQ(Raster_TexelArgb(image.tiles[0], 129, 59), 0xFF0000C8u);
  EXPECT_EQ(Raster_TexelArgb(image.tiles[0], 130, 0), 0u);
  D3dFx_FreeTiledImage(&image);
  EXPECT_TRUE(Test_Boxes().empty());

  struct Case {
    const char* name;
    int frame;
    i32 status;
  } cases[] = {{"YesNo3.kal", 5, TILE_STATUS_OPEN_FAILED},  // frame number equal to the count
               {"missing.kal", 0, TILE_STATUS_OPEN_FAILED},
               {"broken.kal", 0, TILE_STATUS_OPEN_FAILED}};  // a frame that does not decode fails too
  for (const Case& c : cases) {
    PlatHeadless_ClearBoxes();
    // Cleared for each case, or the quit request of one failure would satisfy the check of the
    // next.
    g_QuitConfirmed = 0;
    D3dFx_LoadTiledImage(&image, c.name, c.frame);
    EXPECT_EQ(image.status, c.status) << c.name;
    const std::vector<std::string> boxes = Test_Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("D3D Error(Chip): [") + c.name + "]のオープンに失敗しました");
    EXPECT_EQ(g_QuitConfirmed, 1u) << "the program closes without asking";
    EXPECT_EQ(D3dFx_ReloadTiledImage(&image), 0) << "a failed image is never reloaded";
    D3dFx_FreeTiledImage(&image);
  }
  g_QuitConfirmed = 0;
}

TEST_F(D3dChipTest, ReleasedTexturesComeBackEqual) {
  ASSERT_EQ(D3dFx_LoadYesNoImages(3, 1), 1);
  TiledImage* body = g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST];
  // The 630 x 366 body takes 3 tiles across, so tile 2 is the top right one with 118 picture
  // columns; (10, 10) lies inside the picture.
  const u32 before = Raster_TexelArgb(body->tiles[2], 10, 10);
  // Drops the textures but keeps the images, whose names let the restore read the pictures from
  // the archive again. Captures, by contrast, have nothing to be reloaded from.
  D3dFx_ReleaseDeviceTextures();
  EXPECT_EQ(body->tiles[0], nullptr);
  EXPECT_EQ(D3dFx_RestoreTextures(), 1);
  ASSERT_NE(body->tiles[2], nullptr);
  EXPECT_EQ(Raster_TexelArgb(body->tiles[2], 10, 10), before);
}

// The dialog over a layer that runs on after its transition: opening 600 ms, closing 320.
TEST_F(D3dChipTest, DialogFadesInAndOutOverTheNewPage) {
  for (int slot : {SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
  Gfx_FillSlot(SLOT_PAGE_B, 0xFFFFFF);
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  // A period of 90 ms ends with the single largest step, which leaves the dialog alone to keep the
  // layer alive.
  D3dFx_StartTransition(47, 90, Gfx_SlotSurface(SLOT_PAGE_A), Gfx_SlotSurface(SLOT_PAGE_B), 32);
  ASSERT_EQ(D3dFx_LoadYesNoImages(3, 0), 1);
  g_YesNo.open = 1;
  g_YesNo.answer = 1;
  D3dFx_Update(90);  // the transition ends; the dialog keeps the layer running
  EXPECT_TRUE(D3dFx_Running());
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
  // Frame after frame the pages stay as they were swapped at the end.
  for (int i = 0; i < 4; ++i) D3dFx_Update(60);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
  // The dialog's clock also ran during the transition's last frame: 90 + 4 * 60 = 330 of 600 ms.
  EXPECT_EQ(g_D3dFx.dialog.position, 330u);
  // Body pixel: red 200 at alpha p over white, under the filter (black at 128 x p).
  auto expected = [](double p, u32 bodyRed, u32 bodyGreen) {
    // At p = 0.55 the strength is 140. The filter's alpha becomes 70 and darkens white to 185; the
    // body at alpha 140 over that gives red 193 and green and blue 83. Each stage rounds
    // separately, so the order of the blends counts.
    const u32 fa = (128 * (u32)(p * 255) + 127) / 255, ba = (255 * (u32)(p * 255) + 127) / 255;
    const u32 white = (255 * (255 - fa) + 127) / 255;
    const u32 r = (bodyRed * ba + white * (255 - ba) + 127) / 255,
              g = (bodyGreen * ba + white * (255 - ba) + 127) / 255;
    return Gfx_PackRgb(r, g, g);
  };
  const double p = 330.0 / 600;
  // The body is centred: (1280 - 630) / 2 = 325 and (720 - 366) / 2 = 177. Button offsets from the
  // archive's frames are added to that point.
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 325 + 5, 177 + 5), expected(p, 200, 0));
  const u32 filtered = (255 * (255 - (128 * (u32)(p * 255) + 127) / 255) + 127) / 255;
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 0, 0), Gfx_PackRgb(filtered, filtered, filtered)) << "the filter alone";
  // Five more steps pass the 600 ms of the opening, 330 + 300 = 630, so the fade is over.
  for (int i = 0; i < 5; ++i) D3dFx_Update(60);
  EXPECT_FALSE(g_D3dFx.dialog.active);
  // Fully open: the lit "no" (cursor 1) and the plain "yes".
  D3dFx_Update(15);
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 325 + 360 + 5, 177 + 250 + 5), Gfx_PackRgb(255, 0, 255));
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 325 + 140 + 5, 177 + 250 + 5), Gfx_PackRgb(0, 200, 0));
  g_YesNo.answer = 0;
  D3dFx_Update(15);
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 325 + 140 + 5, 177 + 250 + 5), Gfx_PackRgb(0, 255, 255));
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 325 + 360 + 5, 177 + 250 + 5), Gfx_PackRgb(0, 0, 200));

  // Closing: the layer ends as soon as the dialog is no longer open.
  D3dFx_StartYesNoClose();
  // The transition is long finished, so clearing open removes the last reason to run: the layer
  // stops on the next update without playing out the 320 ms.
  g_YesNo.open = 0;
  D3dFx_Update(15);
  EXPECT_TRUE(D3dFx_Idle());
  EXPECT_EQ(g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST], nullptr);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B) << "the pages were swapped once";
}

TEST_F(D3dChipTest, ClosingFadeRunsWhileTheTransitionDoesThenFreesThePictures) {
  for (int slot : {SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
  D3dFx_StartTransition(47, 5000, Gfx_SlotSurface(SLOT_PAGE_A), Gfx_SlotSurface(SLOT_PAGE_B), 32);
  ASSERT_EQ(D3dFx_LoadYesNoImages(3, 1), 1);
  EXPECT_FALSE(g_D3dFx.dialog.active) << "no animation: at full strength at once";
  g_YesNo.open = 1;
  D3dFx_Update(15);
  D3dFx_StartYesNoClose();
  g_YesNo.open = 0;
  // Three steps reach 270 of the 320 ms, so the pictures must still be there; the fourth passes
  // the end.
  for (int i = 0; i < 3; ++i) D3dFx_Update(90);
  EXPECT_EQ(g_D3dFx.dialog.position, 270u);
  EXPECT_NE(g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST + 1], nullptr);
  D3dFx_Update(90);
  EXPECT_FALSE(g_D3dFx.dialog.active);
  // The fade's end and the release fall in different frames: the update before this one still
  // needed the pictures to draw, and this one frees them.
  D3dFx_Update(15);
  EXPECT_EQ(g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST + 1], nullptr) << "freed once the fade has ended";
  EXPECT_EQ(g_D3dFx.images[D3DFX_IMAGE_TDFILT], nullptr);
  EXPECT_TRUE(D3dFx_Running()) << "the transition still runs";
  // Asked again before they were freed, the pictures are kept even for another kind.
  ASSERT_EQ(D3dFx_LoadYesNoImages(3, 1), 1);
  TiledImage* kept = g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST];
  // The archive has no pictures for kind 9, so success with the same pointer means that nothing
  // was loaded again.
  ASSERT_EQ(D3dFx_LoadYesNoImages(9, 1), 1);
  EXPECT_EQ(g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST], kept);
}

}  // namespace
