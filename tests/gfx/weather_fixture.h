// Shared by the weather, fog and fairy tests: the scene fixture with the weather sheets
// packed into CHIP+.ARC (every sheet coloured by position, so that a drawn pixel tells
// which sheet pixel it came from; masks fully opaque), slot 1 and the background black,
// and the clock and the random generator at known values.
#pragma once
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/sys.h"
#include "data/fil.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/scene_fixture.h"
#include "gfx/weather.h"

// Red and green tell the position, blue the sheet (its index in kSheetSizes).
inline Rgb SheetColour(int sheet, int x, int y) { return {x % 251, y % 241, 10 + 25 * sheet}; }

struct SheetSize {
  const char* stem;
  u32 w, h;
  bool mask;
};
inline const SheetSize kSheetSizes[] = {
    {"snow", 172, 116, true},      {"rain", 80, 150, true},      {"rain2", 80, 150, false},
    {"rain3", 450, 518, true},     {"sun", 408, 484, true},      {"light", 128, 128, false},
    {"sakura_l", 408, 1080, true}, {"sakura_m", 206, 540, true}, {"sakura_s", 106, 270, true},
};

// The sheets' archive members, built once.
inline const std::vector<std::pair<std::string, std::vector<u8>>>& SheetMembers() {
  static const std::vector<std::pair<std::string, std::vector<u8>>> members = [] {
    std::vector<std::pair<std::string, std::vector<u8>>> m;
    for (int i = 0; i < (int)std::size(kSheetSizes); ++i) {
      const SheetSize& s = kSheetSizes[i];
      KelWriterFrame f;
      f.width = s.w;
      f.height = s.h;
      f.pixels.resize((size_t)s.w * s.h * 3);
      const size_t plane = (size_t)s.w * s.h;
      for (u32 y = 0; y < s.h; ++y)
        for (u32 x = 0; x < s.w; ++x) {
          const Rgb c = SheetColour(i, (int)x, (int)y);
          f.pixels[y * s.w + x] = (u8)c.b;
          f.pixels[plane + y * s.w + x] = (u8)c.g;
          f.pixels[2 * plane + y * s.w + x] = (u8)c.r;
        }
      std::vector<u8> kel;
      std::string error;
      EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 24, {f}, &kel, &error)) << error;
      m.emplace_back(std::string(s.stem) + ".kel", std::move(kel));
      if (s.mask) m.emplace_back(std::string(s.stem) + ".msk", MaskKel(s.w, s.h, 255));
    }
    return m;
  }();
  return members;
}

// The sway of depth layer L at table index i.
inline i32 TestSway(int L, int i) {
  const double a[3] = {8, 6, 4};
  return (i32)(a[L] * std::sin(2.0 * 3.14159265358979323846 * (i % 480) / 480.0));
}

class WeatherFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Weather_Reset();
    Solid(SLOT_PLANE_FIRST, SCREEN_WIDTH, SCREEN_HEIGHT, {0, 0, 0});
    LayerRecord& bg = g_Layers[0];
    bg.shown = 1;
    bg.sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    bg.destRect = bg.sourceRect;
    FillRgb(SLOT_SCREEN, {0, 0, 0});
    PackSheets({});
    Sys_Srand(1);
  }
  void TearDown() override {
    Weather_Reset();
    Weather_FreeSheets();
    Fog_Destroy();
    Fairy_Destroy();
    SceneFixture::TearDown();
  }

  // The sheets, and more members beside them (one of a sheet's names replaces it), then
  // the sheets loaded.
  void PackSheets(const std::vector<std::pair<std::string, std::vector<u8>>>& more) {
    auto members = SheetMembers();
    for (const auto& m : more) {
      auto same = std::find_if(members.begin(), members.end(), [&](const auto& e) { return e.first == m.first; });
      if (same != members.end())
        same->second = m.second;
      else
        members.push_back(m);
    }
    Pack(members);
    ASSERT_EQ(Weather_LoadSheets(), 1);
  }

  // Writes an archive of its own name (chip.arc, effect.arc) with the members.
  void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::vector<u8>>>& members) {
    std::vector<ArcWriterMember> ms;
    for (const auto& m : members) ms.push_back(ArcWriterMember{m.first, m.second, {}});
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(ms, &bytes, &error)) << error;
    dir_.WriteFile(name, bytes);
  }

  // Only this particle: the weather on with the kind, the spawn clocks at now so that
  // nothing spawns.
  WeatherParticle& Only(int kind, int layer, i32 x, i32 y) {
    Weather_ClearParticles();
    g_Weather.enabled = 1;
    g_Weather.kind = kind;
    for (u32& t : g_Weather.lastSpawn) t = Plat_TimeMs();
    WeatherParticle& p = g_Weather.particles[layer][0];
    p = WeatherParticle{};
    p.alive = 1;
    p.x = x;
    p.y = y;
    return p;
  }

  int Alive(int layer) const {
    int n = 0;
    for (const WeatherParticle& p : g_Weather.particles[layer]) n += p.alive ? 1 : 0;
    return n;
  }

  // The smallest rectangle of slot 1 that is not black.
  GfxRect Drawn() const {
    GfxRect r{SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0};
    const std::vector<u8> bytes = TestSlotBytes(SLOT_SCREEN);  // 32-bit pixels, B G R X
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (const u8* p = &bytes[((size_t)y * SCREEN_WIDTH + x) * 4]; p[0] | p[1] | p[2]) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
};
