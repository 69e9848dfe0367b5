// Shared by the composition and scene command tests: a 32-bit headless display with the
// scene pages, a game folder as the working directory, pictures and masks built with our
// KEL writer and packed into CHIP+.ARC (which every image name selects), and the blend
// rule for expected pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "data/arc_writer.h"
#include "data/img.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/anim_plane.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "test_support.h"
#include "standin_doubles.h"

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The blend rule: c1 + (c2 - c1) x a / 256 per channel.
inline Rgb Mix(Rgb c1, Rgb c2, int a) {
  auto m = [a](int x, int y) { return (x * 256 + (y - x) * a) >> 8; };
  return {m(c1.r, c2.r), m(c1.g, c2.g), m(c1.b, c2.b)};
}
// An 8-bit mask byte m blends with m + 1 (0 stays 0).
inline int MaskAlpha(int m) { return m ? m + 1 : 0; }

inline Rgb PixelAt(int slot, int x, int y) {
  u8 r, g, b;
  const u32 p = TestPixel(slot, x, y);
  Gfx_UnpackPixel(32, &p, &r, &g, &b);
  return {r, g, b};
}
inline void FillRgb(int slot, Rgb c) { Gfx_FillSlot(slot, (u32)c.r | ((u32)c.g << 8) | ((u32)c.b << 16)); }

// A 24-bit KEL of one colour, or of colours by position.
inline std::vector<u8> ColourKel(u32 w, u32 h, Rgb (*at)(int x, int y)) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.pixels.resize((size_t)w * h * 3);
  const size_t plane = (size_t)w * h;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const Rgb c = at((int)x, (int)y);
      f.pixels[y * w + x] = (u8)c.b;
      f.pixels[plane + y * w + x] = (u8)c.g;
      f.pixels[2 * plane + y * w + x] = (u8)c.r;
    }
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 24, {f}, &out, &error)) << error;
  return out;
}
inline std::vector<u8> MaskKel(u32 w, u32 h, u8 value) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.pixels.assign((size_t)w * h, value);
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 8, {f}, &out, &error)) << error;
  return out;
}

class SceneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Test_RecordStandIns();
    savedSettings_ = g_Settings;
    g_Settings = GameSettings{};
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B, SLOT_LAYER_FADE, SLOT_LAYER_WORK_FIRST})
      ASSERT_TRUE(Gfx_CreateSurface(slot, SCREEN_WIDTH, SCREEN_HEIGHT));
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    PlatHeadless_SetTime(100000);
  }
  void TearDown() override {
    Scene_ResetLayers();
    Scene_ResetMotionState();
    display_.reset();
    g_Settings = savedSettings_;
  }

  // Writes CHIP+.ARC with the members given ("stem.ext", bytes).
  void Pack(const std::vector<std::pair<std::string, std::vector<u8>>>& members) {
    std::vector<ArcWriterMember> ms;
    for (const auto& m : members) ms.push_back(ArcWriterMember{m.first, m.second, {}});
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(ms, &bytes, &error)) << error;
    dir_.WriteFile("CHIP+.ARC", bytes);
  }

  // A slot of one colour at a size.
  void Solid(int slot, int w, int h, Rgb c) {
    ASSERT_TRUE(Gfx_CreateSurface(slot, w, h));
    FillRgb(slot, c);
  }

  // Character layer L (1..6) as a still picture of one colour at (x, y), with a mask of one
  // value, its work surface made: what a load leaves.
  void StillLayer(int L, int x, int y, int w, int h, Rgb c, u8 maskValue) {
    Solid(Scene_LayerImageSlot(L), w, h, c);
    ASSERT_TRUE(Gfx_CreateSurface(SLOT_LAYER_WORK_FIRST + L, w, h));
    LayerBuffers& b = g_LayerBuffers[L];
    Scene_FreeLayerMask(L);
    b.mask = Img_AllocAligned((size_t)w * h, &b.maskRaw);
    ASSERT_NE(b.mask, nullptr);
    std::memset(b.mask, maskValue, (size_t)w * h);
    b.maskWidth = (u32)w;
    b.maskHeight = (u32)h;
    LayerRecord& r = g_Layers[L];
    r.shown = 1;
    r.sourceRect = {0, 0, w, h};
    r.destRect = {x, y, x + w, y + h};
  }

  // The background as a still picture of colours by position.
  void Background(int w, int h, Rgb (*at)(int x, int y)) {
    ASSERT_TRUE(Gfx_CreateSurface(SLOT_PLANE_FIRST, w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Rgb c = at(x, y);
        TestSetPixel(SLOT_PLANE_FIRST, x, y, Gfx_PackRgb(c.r, c.g, c.b));
      }
    LayerRecord& bg = g_Layers[0];
    bg.shown = 1;
    bg.sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    bg.destRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  }

  Rgb Page(int x, int y) { return PixelAt(SLOT_PAGE_B, x, y); }

  TempGameDir dir_;
  GameSettings savedSettings_;
  std::unique_ptr<GfxTestDisplay> display_;
};
