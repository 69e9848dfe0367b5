// The renderer on the real font back-end with IPAGothic, by properties: coverage stays
// in its cells, levels are those of 65-level glyphs, spaces draw nothing, the cache gives
// the same pictures, and the metrics reach the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/settings.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "platform/fonts.h"
#include "platform/plat.h"
#include "test_support.h"
#include "text/font.h"
#include "text/font_metrics.h"
#include "text/glyph_cache.h"
#include "text/glyph_render.h"
#include "text/kinsoku.h"
#include "text/msg_draw.h"
#include "text/metrics.h"
#include "text/sjis.h"
#include "text_fixture.h"

namespace {

constexpr int kSlot = 100, kW = 240, kH = 60;

class GlyphIpa : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0], 320, 120);
    ASSERT_TRUE(display_->ok());
    ASSERT_EQ(Gfx_CreateSurface(kSlot, kW, kH), 1);
    Font_SetGlyphProvider(nullptr);
    g_FontClearType = 1;
    g_Settings.FontEdge = 0;
    Glyph_FreeCache(&g_GlyphCache);
  }
  void TearDown() override {
    Glyph_FreeCache(&g_GlyphCache);
    g_Settings.FontEdge = 0;
    display_.reset();
  }
  // Draws text into a cleared slot and alpha buffer; returns the covered height.
  i32 Draw(const std::string& sjis, int x, int y, int cell, int h, std::vector<u8>* alpha) {
    alpha->assign((size_t)kW * kH, 0);
    Gfx_FillSlot(kSlot, 0);
    return Text_DrawToSurface(kSlot, 15, x, y, cell, h, face_.c_str(), sjis.c_str(), alpha->data(), nullptr, 0, 0);
  }
  std::string face_ = Plat_Utf8ToSjis("ＭＳ ゴシック");
  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(GlyphIpa, CoverageInsideTheCellWithLevelsOfFour) {
  const std::string text = Plat_Utf8ToSjis("漢字、かな。「ー」ｱｶﾞABgjy_Q@");
  struct Size {
    int cell, height;
  };
  for (int edge = 0; edge < 2; ++edge) {
    g_Settings.FontEdge = edge;
    for (const Size s : {Size{11, 22}, Size{12, 24}, Size{16, 33}, Size{8, 16}}) {
      const int x0 = 20, y0 = 10;
      for (int i = 0; text[i];) {
        const int n = Text_SjisCharBytes(&text[i]);
        std::vector<u8> alpha;
        const i32 covered = Draw(text.substr(i, n), x0, y0, s.cell, s.height, &alpha);
        EXPECT_EQ(covered, s.height) << i;
        // The outline adds one pixel around the glyph.
        const int pad = edge && !(s.cell == 8 && s.height == 16) && text[i] != '_' ? 1 : 0;
        const int cx0 = x0 - pad, cx1 = x0 + n * s.cell + pad;
        int drawn = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            const u8 v = alpha[(size_t)y * kW + x];
            if (!v) continue;
            ++drawn;
            EXPECT_TRUE(v % 4 == 0 || v == 255) << (int)v;
            EXPECT_TRUE(x >= cx0 && x < cx1 && y >= y0 - pad && y < y0 + s.height + pad)
                << s.cell << "x" << s.height << " char " << i << " at " << x << "," << y;
          }
        EXPECT_GT(drawn, 4) << i;
        i += n;
      }
    }
  }
}

TEST_F(GlyphIpa, SpacesDrawNothing) {
  std::vector<u8> alpha;
  const std::vector<u8> before = (Gfx_FillSlot(kSlot, 0), TestSlotBytes(kSlot));
  EXPECT_EQ(Draw(Plat_Utf8ToSjis(" 　  　"), 0, 0, 11, 22, &alpha), 22);
  EXPECT_EQ(alpha, std::vector<u8>((size_t)kW * kH, 0));
  EXPECT_EQ(TestSlotBytes(kSlot), before);
}

TEST_F(GlyphIpa, CachedPicturesEqualFreshOnes) {
  g_Settings.FontEdge = 1;
  const std::string text = Plat_Utf8ToSjis("「吾輩は猫である。」abc");
  std::vector<u8> fresh, miss, hit;
  Draw(text, 3, 5, 11, 22, &fresh);
  const std::vector<u8> freshPixels = TestSlotBytes(kSlot);
  Glyph_RegisterMessageFonts(face_.c_str());
  Draw(text, 3, 5, 11, 22, &miss);
  Draw(text, 3, 5, 11, 22, &hit);
  EXPECT_EQ(Glyph_Has(11, 22, face_.c_str(), 0x8CE1), 1);  // 吾
  EXPECT_EQ(miss, fresh);
  EXPECT_EQ(hit, fresh);
  EXPECT_EQ(TestSlotBytes(kSlot), freshPixels);
}

// Glyphs drawn again come from the back-end's store of rendered glyphs, not from
// FreeType: the pictures must be the ones FreeType gave, with the outline, per-byte
// colours and ruby, at sizes the engine's glyph records do not hold. The store is first
// flooded with other glyphs so that the first drawing is FreeType's whatever ran before.
TEST_F(GlyphIpa, StoredGlyphsDrawAsFreshlyRenderedOnes) {
  PlatFont* flood = Plat_FontOpen(face_.c_str(), 3, 6, 0);
  ASSERT_NE(flood, nullptr);
  PlatGlyphMetrics m{};
  for (u32 cp = 0x4E00; cp < 0x4E00 + 5000; ++cp) Plat_FontRenderGlyph(flood, cp, &m, nullptr, 0);
  Plat_FontClose(flood);

  const std::string text = Plat_Utf8ToSjis("吾輩は猫、名前はＡｇ_");
  const std::string reading = Plat_Utf8ToSjis("わがはい");
  std::vector<u8> colours(text.size());
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = (u8)((i * 7) % 16);
  auto draw = [&](int edge, std::vector<u8>* pixels, std::vector<u8>* alpha) {
    g_Settings.FontEdge = edge;
    alpha->assign((size_t)kW * kH, 0);
    Gfx_FillSlot(kSlot, 0x203040);
    Text_DrawToSurface(kSlot, 15, -3, 2, 9 + 2 * edge, 19 + 6 * edge, face_.c_str(), text.c_str(), alpha->data(),
                       colours.data(), 0, 0);
    Text_DrawRuby(40, kSlot, 2, 20, 40, 2, 1.5, reading.c_str(), alpha->data(), kW);
    *pixels = TestSlotBytes(kSlot);
  };
  for (int edge = 0; edge < 2; ++edge) {
    std::vector<u8> freshPixels, freshAlpha, storedPixels, storedAlpha;
    draw(edge, &freshPixels, &freshAlpha);
    draw(edge, &storedPixels, &storedAlpha);
    EXPECT_NE(std::count(freshAlpha.begin(), freshAlpha.end(), 0), (long)freshAlpha.size());
    EXPECT_EQ(freshPixels, storedPixels) << "edge " << edge;
    EXPECT_EQ(freshAlpha, storedAlpha) << "edge " << edge;
  }
}

TEST_F(GlyphIpa, MetricsThroughTheScreenSlotAndTheCache) {
  ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 64, 64), 1);  // engine start-up makes it
  TextMetrics tm{};
  Font_GetMetrics(11, 22, face_.c_str(), &tm);
  EXPECT_EQ(tm.tmHeight, 22);
  EXPECT_EQ(tm.tmAscent, 19);
  EXPECT_EQ(tm.tmDescent, 3);
  Font_GetMetrics(16, 33, face_.c_str(), &tm);
  EXPECT_EQ(tm.tmHeight, 33);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, 33);
  Font_GetMetrics(11, 0, face_.c_str(), &tm);
  EXPECT_EQ(tm.tmHeight, 0);

  Glyph_RegisterMessageFonts(face_.c_str());
  std::vector<u8> alpha;
  Draw("A", 0, 0, 11, 22, &alpha);
  ASSERT_EQ(Glyph_GetTextMetrics(11, 22, face_.c_str(), &tm), 1);
  EXPECT_EQ(tm.tmDescent, 3);

  // Without the screen slot there are no metrics to read.
  Gfx_ReleaseSurface(SLOT_SCREEN);
  Font_GetMetrics(11, 22, face_.c_str(), &tm);
  EXPECT_EQ(tm.tmHeight, 0);
}

// With the real font metrics a smaller glyph on a mixed line drops by the difference of
// the descents (3 at 22 pixels, 4 at 33), so both sizes share one baseline.
class GlyphIpaLayout : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0], 320, 120);
    ASSERT_TRUE(display_->ok());
    ASSERT_EQ(Gfx_CreateSurface(SLOT_SCREEN, 64, 64), 1);
    Font_SetGlyphProvider(nullptr);
    g_Settings.UseDefaultFont = 0;
  }
  void TearDown() override {
    display_.reset();
    TextTest::TearDown();
  }
  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(GlyphIpaLayout, MixedSizesShareTheBaselineOfTheFont) {
  Lay("%150あ%XEいう");
  Text_WrapLines(g_MsgText);
  Text_MeasureMessage();
  EXPECT_EQ(g_MessageState.sizes[0], Text_PackMetrics(150, 0, 0, 33));
  EXPECT_EQ(g_MessageState.sizes[2], Text_PackMetrics(100, 0, 33 - 22 + (3 - 4), 33));
  EXPECT_EQ(g_MessageState.sizes[5], Text_PackMetrics(100, 0, 10, 33));
}

}  // namespace
