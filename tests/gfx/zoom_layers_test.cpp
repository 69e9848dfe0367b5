// The six character layers drawn side by side (Scene_DrawCharacterLayers) against the
// plain route, Scene_DrawLayer for each layer in turn: the page, every zoom surface, its
// mask and the work surface must come out byte for byte the same, and so must the random
// numbers drawn, over two frames (the second with some layers kept and some rezoomed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/sys.h"
#include "gfx/motion.h"
#include "gfx/overlays.h"
#include "gfx/scene_fixture.h"
#include "gfx/surface.h"

namespace {

struct LayerCase {
  int x, y, w, h;
  double zoom, angle;  // 1 and 0: not zoomed
  bool mask;
  // 0 for none, or one of the two noise effects, which draw random numbers.
  i32 effect;
  bool additive;
};

struct SceneCase {
  const char* name;
  // Index 0 is layer 1, hence the L - 1 wherever a case is read.
  LayerCase layers[CHARACTER_LAYER_COUNT];  // layers 1..6
  // Any other value is passed to Overlay_LoadImage as the layer index counted from 0, so 2 puts
  // the overlay above layer 3.
  int overlayAt;                            // -2: no overlay
};

constexpr i32 kNoise = LAYER_EFFECT_NOISE, kFrameNoise = LAYER_EFFECT_FRAME_NOISE;

// Sizes and places are picked to reach the edges: layer 2 of the first case ends at 1000 + 320 =
// 1320, past a page 1280 wide. Layer 5 of the second case has zoom 1 and angle 0, so it is drawn
// unzoomed in the first frame and becomes a zoomed layer in the second.
const SceneCase kCases[] = {
    {"turning and growing, partly off every edge",
     {{-150, -80, 300, 260, 1.3, 12, true, 0, false},
      {1000, 300, 320, 240, 1.05, -7, false, 0, false},
      {400, 100, 200, 300, 1.4, 20, true, 0, true},
      {200, -40, 260, 200, 1.0001, 0.5, true, 0, false},
      {700, 560, 240, 280, 1.2, -30, true, 0, false},
      {50, 200, 120, 150, 2.0, 45, true, 0, false}},
     -2},
    {"below and above 1, turned and not",
     {{100, 50, 300, 260, 0.7, 0, true, 0, false},
      {500, 100, 240, 240, 1.3, 0, true, 0, false},
      {-60, 300, 260, 300, 0.8, 15, true, 0, false},
      {900, 20, 300, 200, 0.5, -20, false, 0, false},
      {300, 300, 200, 200, 1.0, 0, true, 0, false},
      {650, 400, 260, 240, 1.25, 10, true, 0, true}},
     -2},
    {"noise layers among them",
     {{100, 50, 300, 260, 1.2, 10, true, 0, false},
      {500, 100, 240, 240, 1.1, 5, true, kNoise, false},
      {-60, 300, 260, 300, 1.0, 0, true, kFrameNoise, false},
      {900, 20, 300, 200, 1.3, -10, true, 0, false},
      {300, 300, 200, 200, 1.15, 8, true, kNoise, false},
      {650, 400, 260, 240, 1.2, 3, true, kFrameNoise, false}},
     -2},
    {"an overlay above layer 3",
     {{100, 50, 300, 260, 1.2, 10, true, 0, false},
      {500, 100, 240, 240, 1.1, 5, true, 0, false},
      {200, 200, 260, 300, 1.3, -8, true, 0, false},
      {600, 20, 300, 200, 1.3, -10, true, 0, false},
      {300, 300, 200, 200, 1.15, 8, true, 0, false},
      {650, 400, 260, 240, 1.2, 3, true, 0, false}},
     2},
};

// Everything a frame of the layers leaves behind.
struct Shot {
  // Entry i belongs to names[i]; the two lists must grow together.
  std::vector<std::vector<u8>> bytes;
  std::vector<std::string> names;
  // The number that follows the frame. It is the same for both routes only if they took equally
  // many numbers from the same seed.
  int nextRand = 0;
};

class ZoomLayersSideBySide : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Pack({{"ovl.kel", ColourKel(1280, 720,
                                [](int x, int y) {
                                  return Rgb{x & 255, y & 255, 90};
                                })},
          {"ovl.msk", MaskKel(1280, 720, 127)}});
    ASSERT_TRUE(Gfx_CreateSurface(SLOT_NOISE_PICTURE, 1280, 720));
    // The noise picture depends on the coordinates alone, and Build leaves it as it is, so both
    // routes read the same source.
    TestFillRgb(SLOT_NOISE_PICTURE, [](int x, int y) { return (u32)((x * 3 & 255) << 16 | (y & 255) << 8 | 77); });
  }

  // The scene of the case from nothing: the same every time it is built.
  void Build(const SceneCase& c) {
    Scene_ResetLayers();
    Overlay_FreeImage();
    // A zoom surface left over from an earlier case would be listed by Take even if the current
    // case never made one.
    for (int L = 1; L <= CHARACTER_LAYER_COUNT; ++L) Gfx_ReleaseSurface(SLOT_LAYER_ZOOM_FIRST + L);
    TestFillRgb(SLOT_PAGE_B, [](int x, int y) { return (u32)((x ^ y) & 255) << 8 | (u32)(x & 255); });
    if (c.overlayAt > -2) {
      ASSERT_EQ(Overlay_LoadImage(c.overlayAt, "ovl"), 1);
    }
    // Seeding here gives both routes the same starting point. The second test relies on this same
    // seed.
    Sys_Srand(4321);
    for (int L = 1; L <= CHARACTER_LAYER_COUNT; ++L) {
      const LayerCase& k = c.layers[L - 1];
      const int image = Scene_LayerImageSlot(L);
      ASSERT_TRUE(Gfx_CreateSurface(image, k.w, k.h));
      ASSERT_TRUE(Gfx_CreateSurface(SLOT_LAYER_WORK_FIRST + L, k.w, k.h));
      GfxSurface* s = Gfx_SlotSurface(image);
      for (int y = 0; y < k.h; ++y)
        for (int x = 0; x < k.w; ++x) {
          // Each colour channel stays below 256 and the layer number goes into two of them, so
          // layers that swap places change the page.
          const u32 p = (u32)(x * 7 + y * 13 + L * 40) % 256 << 16 | (u32)((x ^ y) + L) % 256 << 8 | (u32)(x * y) % 256;
          std::memcpy(s->pixels + (size_t)y * s->pitch + (size_t)x * 4, &p, 4);
        }
      LayerBuffers& b = g_LayerBuffers[L];
      // The old mask goes first, so a layer without one does not keep that of the case before.
      Scene_FreeLayerMask(L);
      if (k.mask) {
        b.mask = Img_AllocAligned((size_t)k.w * k.h, &b.maskRaw);
        ASSERT_NE(b.mask, nullptr);
        // Clear at the sides, solid in the middle, soft between; busy at the top rows.
        for (int y = 0; y < k.h; ++y)
          for (int x = 0; x < k.w; ++x) {
            // d runs from 0 in the middle to the full width at the left edge. With a width of 300,
            // d above 270 is clear and d up to 150 is solid. Between them the cast keeps the low
            // eight bits, so 270 gives 14 and 200 stays 200.
            const int d = std::abs(2 * x - k.w);
            b.mask[(size_t)y * k.w + x] = y < 8 ? (u8)(x * 37 + y) : d > k.w * 9 / 10 ? 0 : d > k.w / 2 ? (u8)d : 255;
          }
        b.maskWidth = (u32)k.w;
        b.maskHeight = (u32)k.h;
      }
      LayerRecord& r = g_Layers[L];
      r.shown = 1;
      r.sourceRect = {0, 0, k.w, k.h};
      r.destRect = {k.x, k.y, k.x + k.w, k.y + k.h};
      r.effect = k.effect;
      r.additive = k.additive;
      // This comes after the rectangles are set, because the mapping is given just an index and
      // the zoom and has to take the size from the layer.
      Zoom(L, k.zoom, k.angle);
    }
  }

  static void Zoom(int L, double zoom, double angle) {
    LayerRecord& r = g_Layers[L];
    r.zoomX = r.zoomY = zoom;
    r.rotation = angle;
    // The exact comparison is fine, as the table holds 1.0 and 0.0 as literals. An unzoomed layer
    // gets neither a mapping nor the rezoom flag.
    r.zoomed = zoom != 1.0 || angle != 0.0;
    if (!r.zoomed) return;
    // The mapping counts layers from 0, while g_Layers is indexed from 1 for characters.
    Scene_MapLayerZoom(L - 1, zoom, zoom, angle);
    r.rezoom = 1;
  }

  // Everything is copied, because the second frame draws over the same surfaces. The rezoom flags
  // are included, so a route that leaves one in a different state is caught even if the pixels
  // agree.
  Shot Take() {
    Shot s;
    auto add = [&](const std::string& name, std::vector<u8> bytes) {
      s.names.push_back(name);
      s.bytes.push_back(std::move(bytes));
    };
    add("page", TestSlotBytes(SLOT_PAGE_B));
    for (int L = 1; L <= CHARACTER_LAYER_COUNT; ++L) {
      const std::string n = std::to_string(L);
      add("work " + n, TestSlotBytes(SLOT_LAYER_WORK_FIRST + L));
      if (Gfx_SlotSurface(SLOT_LAYER_ZOOM_FIRST + L)) add("zoom " + n, TestSlotBytes(SLOT_LAYER_ZOOM_FIRST + L));
      const LayerBuffers& b = g_LayerBuffers[L];
      if (b.zoomMask) add("zoom mask " + n, {b.zoomMask, b.zoomMask + (size_t)b.zoomMaskWidth * b.zoomMaskHeight});
      add("rezoom " + n, {(u8)g_Layers[L].rezoom});
    }
    // This takes a number from the generator itself, but once a frame on both routes, so they stay
    // in step for the second frame.
    s.nextRand = Sys_Rand();
    return s;
  }

  // Two frames of the case by one route: the second after layers 2 and 5 zoomed further.
  std::vector<Shot> Frames(const SceneCase& c, bool sideBySide) {
    Build(c);
    std::vector<Shot> shots;
    // Read once, so both frames are drawn for the same time.
    const u32 now = Plat_TimeMs();
    for (int frame = 0; frame < 2; ++frame) {
      if (frame == 1)
        for (int L : {2, 5}) Zoom(L, c.layers[L - 1].zoom * 1.1, c.layers[L - 1].angle - 2.5);
      if (sideBySide)
        Scene_DrawCharacterLayers(SLOT_PAGE_B, now);
      else
        for (int L = CHARACTER_LAYER_COUNT; L >= 1; --L) Scene_DrawLayer(SLOT_PAGE_B, L - 1, now, 0);
      shots.push_back(Take());
    }
    return shots;
  }
};

TEST_F(ZoomLayersSideBySide, SameBytesAsOneByOne) {
  for (const SceneCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Shot> plain = Frames(c, false);
    const std::vector<Shot> side = Frames(c, true);
    for (size_t f = 0; f < plain.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      // The names are checked before the bytes: if one route made a surface that the other did
      // not, the indexes below would pair different buffers.
      ASSERT_EQ(side[f].names, plain[f].names);
      for (size_t i = 0; i < plain[f].bytes.size(); ++i) {
        const std::vector<u8>& a = side[f].bytes[i];
        const std::vector<u8>& b = plain[f].bytes[i];
        ASSERT_EQ(a.size(), b.size()) << plain[f].names[i];
        size_t diff = 0;
        while (diff < a.size() && a[diff] == b[diff]) ++diff;
        // The search stops at the first unequal byte, so reaching the full size means that there
        // is none.
        EXPECT_EQ(diff, a.size()) << plain[f].names[i] << ": first difference at byte " << diff;
      }
      EXPECT_EQ(side[f].nextRand, plain[f].nextRand) << "the random numbers drawn";
    }
  }
}

// The yardstick sees what it should: the layers draw on the page through their zoom
// surfaces, and only the noise layers draw random numbers.
TEST_F(ZoomLayersSideBySide, CasesDrawWhatTheyName) {
  // Built once just to get the page before drawing; Frames builds the same scene again.
  Build(kCases[0]);
  const std::vector<u8> before = TestSlotBytes(SLOT_PAGE_B);
  Sys_Srand(4321);
  // The first number after the seed. Build seeds again with the same value, so the frame's next
  // number equals this one only if nothing was drawn in between.
  const int first = Sys_Rand();
  const std::vector<Shot> shots = Frames(kCases[0], false);
  EXPECT_NE(shots[0].bytes[0], before);
  // All six layers of this case have a zoom or an angle, so none may lack its surface.
  for (int L = 1; L <= CHARACTER_LAYER_COUNT; ++L) EXPECT_NE(Gfx_SlotSurface(SLOT_LAYER_ZOOM_FIRST + L), nullptr);
  EXPECT_EQ(shots[0].nextRand, first);
  EXPECT_NE(Frames(kCases[2], false)[0].nextRand, first);
}

}  // namespace
