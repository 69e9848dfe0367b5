// The viewport's fit modes, the fit-mode key, the mouse mappings, and the way the picture
// reaches the window: scaled by the platform, or scaled in software into the back buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/display_settings.h"
#include "app/window.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/present.h"
#include "gfx/surface.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "test_support.h"

namespace {

class Viewport : public ::testing::Test {
 protected:
  void SetUp() override { Test_ResetEngine(); }
  void TearDown() override { Gfx_DestroyViewport(); }
  DisplayViewport& Make(u32 mode, i32 w, i32 h) {
    EXPECT_EQ(Gfx_CreateViewport(mode, w, h, 2048, 2048), 1);
    return *g_Viewport;
  }
};

struct Corners {
  double l, t, r, b;  // top-left and bottom-right, before the half-pixel shift
};

TEST_F(Viewport, FitModesPlaceThePicture) {
  struct Case {
    u32 mode;
    i32 w, h;
    Corners c;
    GfxRect source;
  } cases[] = {
      {FIT_MODE_FULL, 1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
      {FIT_MODE_LETTERBOX, 1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
      {FIT_MODE_SIDE_CUT, 1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
      {FIT_MODE_NONE, 1280, 720, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
      {FIT_MODE_NONE, 1920, 1080, {320, 180, 1600, 900}, {0, 0, 1280, 720}},
      {FIT_MODE_FULL, 1920, 1080, {0, 0, 1920, 1080}, {0, 0, 1280, 720}},
      {FIT_MODE_LETTERBOX, 1024, 768, {0, 96, 1024, 672}, {0, 0, 1280, 720}},
      {FIT_MODE_SIDE_CUT, 1024, 768, {0, 0, 1024, 768}, {160, 0, 1120, 720}},
      {FIT_MODE_SIDE_CUT, 2560, 1080, {0, 0, 2560, 1080}, {0, 90, 1280, 630}},
      {FIT_MODE_LETTERBOX, 2560, 1080, {320, 0, 2240, 1080}, {0, 0, 1280, 720}},
      {FIT_MODE_NONE, 1000, 600, {-140, -60, 1140, 660}, {0, 0, 1280, 720}},
  };
  for (const Case& c : cases) {
    DisplayViewport& v = Make(c.mode, c.w, c.h);
    const double sx = 0.5 * 1280 / c.w, sy = 0.5 * 720 / c.h;
    const double xs[4] = {c.c.l, c.c.r, c.c.r, c.c.l}, ys[4] = {c.c.t, c.c.t, c.c.b, c.c.b};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(v.quad[i][0], xs[i] - sx, 1e-3) << c.w << "x" << c.h << " mode " << c.mode << " corner " << i;
      EXPECT_NEAR(v.quad[i][1], ys[i] - sy, 1e-3) << c.w << "x" << c.h << " mode " << c.mode << " corner " << i;
      EXPECT_EQ(v.quad[i][2], 0.0f);
      EXPECT_EQ(v.quad[i][3], 0.0f);
    }
    EXPECT_EQ(v.sourceRect.left, c.source.left) << c.w << "x" << c.h << " mode " << c.mode;
    EXPECT_EQ(v.sourceRect.top, c.source.top);
    EXPECT_EQ(v.sourceRect.right, c.source.right);
    EXPECT_EQ(v.sourceRect.bottom, c.source.bottom);
    // Our renderer's rectangle is the unshifted one.
    const GfxRect d = Gfx_ViewportDestRect(v);
    EXPECT_EQ(d.left, (i32)c.c.l);
    EXPECT_EQ(d.top, (i32)c.c.t);
    EXPECT_EQ(d.right, (i32)c.c.r);
    EXPECT_EQ(d.bottom, (i32)c.c.b);
  }
  // The centre of a picture cut by a small window stays at the client's centre.
  DisplayViewport& v = Make(FIT_MODE_NONE, 1000, 600);
  EXPECT_NEAR((v.quad[0][0] + v.quad[2][0]) / 2, 500 - 0.5 * 1280 / 1000, 1e-3);
}

TEST_F(Viewport, FitModeKeyCyclesOrToggles) {
  struct Case {
    i32 w, h;
    u32 from;
    std::vector<u32> then;
  } cases[] = {
      {1280, 720, FIT_MODE_LETTERBOX, {1, 1}},  // the picture's own size: nothing
      {1920, 1080, FIT_MODE_FULL, {3, 0, 3}},   // 16:9: no fit and full only
      {1920, 1080, FIT_MODE_SIDE_CUT, {3, 0}},
      {1024, 768, FIT_MODE_FULL, {1, 2, 3, 0, 1}},
      {2560, 1080, FIT_MODE_NONE, {0, 1}},
  };
  for (const Case& c : cases) {
    Make(c.from, c.w, c.h);
    for (u32 want : c.then) {
      Gfx_CycleFitMode();
      EXPECT_EQ(g_Viewport->fitMode, want) << c.w << "x" << c.h;
    }
  }
  // Recomputed on every step: full after no fit covers the client again.
  DisplayViewport& v = Make(FIT_MODE_NONE, 1920, 1080);
  Gfx_CycleFitMode();
  EXPECT_NEAR(v.quad[2][0], 1920 - 1.0 / 3, 1e-3);
}

TEST_F(Viewport, MouseMapsIntoThePictureAndBack) {
  // A click in the middle of a side-cut 1024x768 window is the picture's centre.
  Make(FIT_MODE_SIDE_CUT, 1024, 768);
  i32 gx = 0, gy = 0;
  Gfx_WindowToGame(512, 384, &gx, &gy);
  EXPECT_NEAR(gx, 640, 1);
  EXPECT_NEAR(gy, 360, 1);
  // 1:1 at the picture's size.
  Make(FIT_MODE_FULL, 1280, 720);
  Gfx_WindowToGame(100, 200, &gx, &gy);
  EXPECT_EQ(gx, 100);
  EXPECT_EQ(gy, 200);

  // A client point mapped into the picture and back lands within one pixel of the picture
  // as shown (one game pixel at that scale, rounded up) plus one; at the picture's own size within one
  // pixel both ways.
  const i32 sizes[][2] = {{1280, 720}, {1920, 1080}, {1024, 768}, {2560, 1080}, {1000, 600}, {1366, 768}, {800, 450}};
  for (const auto& s : sizes) {
    for (u32 mode = 0; mode <= FIT_MODE_NONE; ++mode) {
      const DisplayViewport& v = Make(mode, s[0], s[1]);
      const double sx = std::ceil((v.quad[2][0] - v.quad[0][0]) / 1280.0) + 1;
      const double sy = std::ceil((v.quad[2][1] - v.quad[0][1]) / 720.0) + 1;
      const GfxRect& src = v.sourceRect;
      for (i32 y = 0; y < s[1]; y += 7) {
        for (i32 x = 0; x < s[0]; x += 5) {
          i32 bx = 0, by = 0;
          Gfx_WindowToGame(x, y, &gx, &gy);
          if (gx < src.left || gx >= src.right || gy < src.top || gy >= src.bottom) continue;
          Gfx_GameToWindow(gx, gy, &bx, &by);
          ASSERT_LE(std::abs(bx - x), sx) << s[0] << "x" << s[1] << " mode " << mode << " at " << x << "," << y;
          ASSERT_LE(std::abs(by - y), sy) << s[0] << "x" << s[1] << " mode " << mode << " at " << x << "," << y;
        }
      }
    }
  }
  for (u32 mode = 0; mode <= FIT_MODE_NONE; ++mode) {
    Make(mode, 1280, 720);
    for (i32 x = 0; x < 1280; x += 3) {
      i32 wx = 0, wy = 0, bx = 0, by = 0;
      Gfx_GameToWindow(x, x % 720, &wx, &wy);
      Gfx_WindowToGame(wx, wy, &bx, &by);
      ASSERT_LE(std::abs(bx - x), 1);
      ASSERT_LE(std::abs(by - x % 720), 1);
      Gfx_WindowToGame(x, x % 720, &wx, &wy);
      ASSERT_EQ(wx, x);
      ASSERT_EQ(wy, x % 720);
    }
  }
  // The point form maps in place, and only with a viewport.
  GfxPoint p{512, 384};
  Make(FIT_MODE_SIDE_CUT, 1024, 768);
  Gfx_MapMouseToGame(&p);
  EXPECT_NEAR(p.x, 640, 1);
  Gfx_DestroyViewport();
  p = {7, 9};
  Gfx_MapMouseToGame(&p);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 9);
}

TEST_F(Viewport, ResizeRefitsAndANullClientKeepsTheLastFit) {
  DisplayViewport& v = Make(FIT_MODE_LETTERBOX, 1280, 720);
  Gfx_OnClientResize(1024, 768);
  EXPECT_EQ(v.clientWidth, 1024);
  EXPECT_NEAR(v.quad[0][1], 96 - 0.46875, 1e-3);
  // A minimised window reports 0 x 0: the fit stays for the restore.
  Gfx_OnClientResize(0, 0);
  EXPECT_EQ(v.clientWidth, 1024);
  EXPECT_NEAR(v.quad[0][1], 96 - 0.46875, 1e-3);
  v.clientWidth = v.clientHeight = 0;
  Gfx_UpdateViewport(&v);
  EXPECT_NEAR(v.quad[0][1], 96 - 0.46875, 1e-3);
  // A stored fit mode outside the four fits fully.
  EXPECT_EQ(Make(7, 1024, 768).fitMode, FIT_MODE_FULL);
}

u32 Pattern(int x, int y) { return (u32)(((x * 7) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x + y) & 0xFF)); }

// The window picture of the scaled path is the source rectangle of slot 0.
TEST_F(Viewport, ScaledPresentShowsTheSourceRectangle) {
  GfxTestDisplay d(kAllDepths[0], 1024, 768);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720), 1);
  TestFillRgb(SLOT_SCREEN, Pattern);
  Make(FIT_MODE_SIDE_CUT, 1024, 768);
  Gfx_FinishFrame(0);
  EXPECT_EQ(g_PresentSource, (u32)GFX_PRESENT_SCALED);
  ASSERT_EQ(Gfx_Present(WINDOW_HANDLE), 1);
  std::vector<u8> pic;
  int w = 0, h = 0;
  ASSERT_EQ(PlatHeadless_LastPicture(&pic, &w, &h), 1);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  const u32 first = pic[0] | pic[1] << 8 | pic[2] << 16;
  EXPECT_EQ(first, TestPixel(SLOT_SCREEN, 160, 0) & 0xFFFFFF);
  EXPECT_EQ(PlatHeadless_Vsync(), 0);

  // At 16 bits the picture is widened to XRGB for the platform.
  GfxTestDisplay d16(kAllDepths[2], 1280, 720);
  ASSERT_TRUE(d16.ok());
  ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720), 1);
  Gfx_FillSlot(SLOT_SCREEN, 0x0000FF);  // red
  Make(FIT_MODE_FULL, 1280, 720);
  Gfx_FinishFrame(0);
  ASSERT_EQ(Gfx_Present(WINDOW_HANDLE), 1);
  ASSERT_EQ(PlatHeadless_LastPicture(&pic, &w, &h), 1);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(pic[2], 0xF8);  // five bits of red, widened
  EXPECT_EQ(pic[1], 0);
}

// UseCV: the picture scaled in software into the back buffer, shown 1:1. A client smaller
// than the unscaled picture gets its middle, and nothing is written outside slot 0.
TEST_F(Viewport, SoftwareScalingClipsToTheBackBuffer) {
  TempGameDir dir;
  Test_InstallGame(dir.path());
  DisplaySettings ds{};
  Disp_LoadSettings(&ds);
  ds.UseCV = 1;
  Disp_SaveSettings(&ds);

  GfxTestDisplay d(kAllDepths[0], 1000, 600);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720), 1);
  TestFillRgb(SLOT_SCREEN, Pattern);
  Make(FIT_MODE_NONE, 1000, 600);
  Gfx_FinishFrame(0);
  EXPECT_EQ(g_PresentSource, (u32)GFX_PRESENT_BACKBUFFER);
  i32 w = 0, h = 0;
  ASSERT_EQ(Gfx_GetSurfaceSize(SLOT_SCALED_FRAME, &w, &h), 1);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 0, 0), TestPixel(SLOT_SCREEN, 140, 60));
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 999, 599), TestPixel(SLOT_SCREEN, 1139, 659));
  ASSERT_EQ(Gfx_Present(WINDOW_HANDLE), 1);
  std::vector<u8> pic;
  int pw = 0, ph = 0;
  ASSERT_EQ(PlatHeadless_LastPicture(&pic, &pw, &ph), 1);
  EXPECT_EQ(pw, 1000);
  EXPECT_EQ(ph, 600);
  EXPECT_EQ(pic[0] | pic[1] << 8 | pic[2] << 16, (int)(TestPixel(SLOT_SCREEN, 140, 60) & 0xFFFFFF));

  // Letterboxed into a wider client: black bars beside the scaled picture.
  GfxTestDisplay wide(kAllDepths[0], 1600, 720);
  ASSERT_TRUE(wide.ok());
  ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720), 1);
  TestFillRgb(SLOT_SCREEN, Pattern);
  Make(FIT_MODE_LETTERBOX, 1600, 720);
  const GfxRect written = Gfx_ScaleIntoBackBuffer();
  EXPECT_EQ(written.left, 159);  // truncated from 160 - 0.4
  EXPECT_EQ(written.right, 1439);
  EXPECT_EQ(TestPixel(BLT_TARGET_BACKBUFFER, 10, 10), 0u);
  EXPECT_EQ(TestPixel(BLT_TARGET_BACKBUFFER, 1500, 10), 0u);
  EXPECT_NE(TestPixel(BLT_TARGET_BACKBUFFER, 800, 360), 0u);
}

}  // namespace
