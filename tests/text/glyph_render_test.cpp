// The text renderer with the fake glyph provider: where glyph boxes land, the gradient,
// the outline, plain mode, the failure paths and clipping against the alpha buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "gfx/effects.h"
#include "gfx/mask_ops.h"
#include "glyph_fake.h"
#include "platform/plat.h"
#include "text/glyph_colours.h"

namespace {

// The colour the gradient fill gives row `row` of a box `h` rows high.
u32 GradientRow(u32 topRef, u32 bottomRef, int h, int row) {
  const int t[3] = {(int)(topRef & 0xFF), (int)((topRef >> 8) & 0xFF), (int)((topRef >> 16) & 0xFF)};
  const int b[3] = {(int)(bottomRef & 0xFF), (int)((bottomRef >> 8) & 0xFF), (int)((bottomRef >> 16) & 0xFF)};
  int c[3];
  for (int k = 0; k < 3; ++k) {
    const long long step = (long long)((double)(b[k] - t[k]) / (double)h * 16384.0);
    c[k] = (int)(((long long)t[k] * 16384 + step * row) / 16384);
  }
  return Gfx_PackRgb((u32)c[0], (u32)c[1], (u32)c[2]);
}

struct Box {
  int left, top, right, bottom;
  bool in(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The box of the fake's glyph for the character at byte `index` drawn at (x, y).
Box FakeBox(int x, int y, int cell, int h, int index, u32 code) {
  const FakeShape s = FakeShapeOf(cell, h, code);
  const int left = x + index * cell + s.ox, top = y + h - FakeDescent(h) - s.oy;
  return Box{left, top, left + s.w, top + s.h};
}

class GlyphRender : public GlyphFixture {};

TEST_F(GlyphRender, BoxesSitOnTheCellGridAndColourTheirGradient) {
  CanaryBuffer alpha(kW, kH);
  const std::string text = "O" + Plat_Utf8ToSjis("あ") + "O";
  EXPECT_EQ(Text_DrawToSurface(kSlot, 1, 3, 5, 11, 22, "face", text.c_str(), alpha.data(), nullptr, 0, 0), 22);
  const Box boxes[] = {FakeBox(3, 5, 11, 22, 0, 'O'), FakeBox(3, 5, 11, 22, 1, 0x82A0), FakeBox(3, 5, 11, 22, 3, 'O')};
  EXPECT_EQ(boxes[1].right - boxes[1].left, 20);  // two cells
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Box* b = nullptr;
      for (const Box& k : boxes)
        if (k.in(x, y)) b = &k;
      ASSERT_EQ(alpha.at(x, y), b ? 255 : 0) << x << "," << y;
      const u32 want = b ? GradientRow(g_TextEdgeColors[1], g_TextEdgeColorsAlt[1], 11, y - b->top) : Back();
      ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(alpha.canariesIntact());
}

TEST_F(GlyphRender, PerByteColoursAndOutOfRangeIndices) {
  struct Case {
    int colour;
    std::vector<u8> colours;  // empty: none
    int first, second;        // the indices the two glyphs must take
  };
  const Case cases[] = {{1, {}, 1, 1}, {1, {3, 8}, 3, 8}, {1, {200, 15}, 15, 15}, {-4, {}, 15, 15}, {16, {}, 15, 15}};
  for (const Case& c : cases) {
    Gfx_FillSlot(kSlot, kBack);
    CanaryBuffer alpha(kW, kH);
    Text_DrawToSurface(kSlot, c.colour, 0, 0, 11, 22, "face", "OO", alpha.data(),
                       c.colours.empty() ? nullptr : c.colours.data(), 0, 0);
    const int want[2] = {c.first, c.second};
    for (int k = 0; k < 2; ++k) {
      const Box b = FakeBox(0, 0, 11, 22, k, 'O');
      EXPECT_EQ(Pixel(b.left, b.top), GradientRow(g_TextEdgeColors[want[k]], g_TextEdgeColorsAlt[want[k]], 11, 0))
          << c.colour << " " << k;
      EXPECT_EQ(Pixel(b.left, b.bottom - 1),
                GradientRow(g_TextEdgeColors[want[k]], g_TextEdgeColorsAlt[want[k]], 11, 10))
          << c.colour << " " << k;
    }
  }
}

TEST_F(GlyphRender, LevelsSpacesEmptyGlyphsAndTheCoveredHeight) {
  // Levels become 4v (64: 255); level 0 leaves what was there.
  CanaryBuffer alpha(kW, kH, 7);
  EXPECT_EQ(Text_DrawToSurface(kSlot, 15, 0, 0, 11, 22, "face", "P", alpha.data(), nullptr, 0, 0), 22);
  const FakeShape s = FakeShapeOf(11, 22, 'P');
  const Box b = FakeBox(0, 0, 11, 22, 0, 'P');
  for (int r = 0; r < s.h; ++r)
    for (int c = 0; c < s.w; ++c) {
      const int v = FakeLevel(s, r, c);
      ASSERT_EQ(alpha.at(b.left + c, b.top + r), v == 0 ? 7 : (v == 64 ? 255 : 4 * v)) << r << "," << c;
    }

  // Spaces (half- and full-width) and an empty glyph draw nothing; spaces are not even
  // rendered.
  CanaryBuffer clear(kW, kH);
  const std::vector<u8> before = TestSlotBytes(kSlot);
  const std::string blank = "  " + Plat_Utf8ToSjis("　") + " ";
  EXPECT_EQ(Text_DrawToSurface(kSlot, 15, 0, 0, 11, 22, "face", blank.c_str(), clear.data(), nullptr, 0, 0), 22);
  EXPECT_EQ(g_Fake.renders, 2);  // the 'P' above: size, then bitmap
  EXPECT_EQ(Text_DrawToSurface(kSlot, 15, 0, 0, 11, 22, "face", "EE", clear.data(), nullptr, 0, 0), 22);
  EXPECT_EQ(clear.inner(), std::vector<u8>((size_t)kW * kH, 0));
  EXPECT_EQ(TestSlotBytes(kSlot), before);

  // A glyph reaching below the cell makes the covered height larger.
  const Box g = FakeBox(0, 4, 11, 22, 1, 'g');
  EXPECT_EQ(Text_DrawToSurface(kSlot, 15, 0, 4, 11, 22, "face", "Og", clear.data(), nullptr, 0, 0), g.bottom - 4);
  EXPECT_GT(g.bottom - 4, 22);
  // No font, no drawing.
  EXPECT_EQ(Text_DrawToSurface(kSlot, 15, 0, 0, 11, 22, "missing", "O", clear.data(), nullptr, 0, 0), 0);
  EXPECT_EQ(Text_DrawToSurface(kSlot, 15, 0, 0, 11, 0, "face", "O", clear.data(), nullptr, 0, 0), 0);
  EXPECT_EQ(g_FontClearType, 1u);  // a font nobody can make is no smoothing failure
  EXPECT_TRUE(clear.canariesIntact());
}

TEST_F(GlyphRender, OutlineRing) {
  g_Settings.FontEdge = 1;
  struct Case {
    const char* text;
    int cell, height;
    bool outline;
  };
  const Case cases[] = {
      {"O", 11, 22, true}, {"_", 11, 22, false}, {"O", 8, 16, false}, {"O", 4, 8, false}, {"O", 8, 15, true}};
  for (const GfxDepth& depth : kAllDepths) {
    for (const Case& c : cases) {
      SCOPED_TRACE(depth.name);
      UseDepth(depth);
      CanaryBuffer alpha(kW, kH);
      Text_DrawToSurface(kSlot, 1, 6, 4, c.cell, c.height, "face", c.text, alpha.data(), nullptr, 0, 0);
      const Box b = FakeBox(6, 4, c.cell, c.height, 0, (u8)c.text[0]);
      const Box ring{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool inRing = c.outline && ring.in(x, y) && !b.in(x, y);
          ASSERT_EQ(alpha.at(x, y), b.in(x, y) || inRing ? 255 : 0) << c.text << c.cell << " " << x << "," << y;
          u32 want = Back();
          if (b.in(x, y)) want = GradientRow(g_TextEdgeColors[1], g_TextEdgeColorsAlt[1], b.bottom - b.top, y - b.top);
          if (inRing) want = Gfx_PackColorref(g_TextOutlineColors[1]);
          ASSERT_EQ(Pixel(x, y), want) << c.text << c.cell << " " << x << "," << y;
        }
      EXPECT_EQ(Gfx_SlotSurface(SLOT_GLYPH_WORK), nullptr);
    }
  }
}

TEST_F(GlyphRender, PlainMode) {
  // Without an alpha buffer: the glyph's pixels of level 32 and up in the text colour,
  // every cell (spaces too) painted first when opaque.
  const u32 back = 0x030201;
  EXPECT_EQ(Text_DrawToSurface(kSlot, 5, 2, 3, 11, 22, "face", "P P", nullptr, nullptr, 1, back), 22);
  const FakeShape s = FakeShapeOf(11, 22, 'P');
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      u32 want = (x >= 2 && x < 35 && y >= 3 && y < 25) ? Gfx_PackColorref(back) : Back();
      for (int k : {0, 2}) {
        const Box b = FakeBox(2, 3, 11, 22, k, 'P');
        if (b.in(x, y) && FakeLevel(s, y - b.top, x - b.left) >= 32) want = Gfx_PackColorref(g_TextColors[5]);
      }
      ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
    }

  // With an alpha buffer but no smoothing: the outline is four copies in colour 7 around
  // the glyph; the alpha buffer is not written; spaces are not drawn.
  Gfx_FillSlot(kSlot, kBack);
  g_FontClearType = 0;
  g_Settings.FontEdge = 1;
  CanaryBuffer alpha(kW, kH);
  EXPECT_EQ(Text_DrawToSurface(kSlot, 5, 2, 3, 11, 22, "face", " O", alpha.data(), nullptr, 1, back), 22);
  const Box b = FakeBox(2, 3, 11, 22, 1, 'O');
  EXPECT_EQ(Pixel(b.left + 2, b.top + 2), Gfx_PackColorref(g_TextColors[5]));
  EXPECT_EQ(Pixel(b.left - 1, b.top + 2), Gfx_PackColorref(g_TextColors[7]));
  EXPECT_EQ(Pixel(b.right, b.top + 2), Gfx_PackColorref(g_TextColors[7]));
  EXPECT_EQ(Pixel(b.left + 2, b.top - 1), Gfx_PackColorref(g_TextColors[7]));
  EXPECT_EQ(Pixel(b.left - 1, b.top - 1), Gfx_PackColorref(back));  // no diagonal copies
  EXPECT_EQ(Pixel(3, 4), Back());                                   // the space's cell stays
  EXPECT_EQ(alpha.inner(), std::vector<u8>((size_t)kW * kH, 0));
}

TEST_F(GlyphRender, RasteriserFailureTurnsTheRestPlainForGood) {
  CanaryBuffer alpha(kW, kH);
  EXPECT_EQ(Text_DrawToSurface(kSlot, 5, 0, 0, 11, 22, "face", "OFO", alpha.data(), nullptr, 0, 0), 22);
  EXPECT_EQ(g_FontClearType, 0u);
  const Box first = FakeBox(0, 0, 11, 22, 0, 'O'), third = FakeBox(0, 0, 11, 22, 2, 'O');
  EXPECT_EQ(alpha.at(first.left, first.top), 255);
  EXPECT_EQ(Pixel(first.left, first.top), GradientRow(g_TextEdgeColors[5], g_TextEdgeColorsAlt[5], 11, 0));
  EXPECT_EQ(alpha.at(third.left, third.top), 0);
  EXPECT_EQ(Pixel(third.left, third.top), Gfx_PackColorref(g_TextColors[5]));
  // Later calls draw plain from the start.
  Text_DrawToSurface(kSlot, 5, 0, 20, 11, 22, "face", "O", alpha.data(), nullptr, 0, 0);
  EXPECT_EQ(alpha.at(first.left, first.top + 20), 0);
  EXPECT_EQ(Pixel(first.left, first.top + 20), Gfx_PackColorref(g_TextColors[5]));

  // A face that only smoothing cannot open: smoothing goes, the text comes out plain.
  g_FontClearType = 1;
  CanaryBuffer again(kW, kH);
  EXPECT_EQ(Text_DrawToSurface(kSlot, 5, 0, 0, 11, 22, "nosmooth", "O", again.data(), nullptr, 0, 0), 22);
  EXPECT_EQ(g_FontClearType, 0u);
  EXPECT_EQ(again.inner(), std::vector<u8>((size_t)kW * kH, 0));
}

TEST_F(GlyphRender, NoSlotSkipsEveryCharacter) {
  CanaryBuffer alpha(kW, kH);
  EXPECT_EQ(Text_DrawToSurface(700, 5, 0, 0, 11, 22, "face", "OO", alpha.data(), nullptr, 0, 0), 22);
  EXPECT_EQ(Text_DrawToSurface(700, 5, 0, 0, 11, 22, "face", "OO", nullptr, nullptr, 1, 0), 22);
  EXPECT_EQ(g_Fake.renders, 0);
  EXPECT_EQ(alpha.inner(), std::vector<u8>((size_t)kW * kH, 0));
}

// Glyph boxes past any edge of the buffer: the picture is the matching part of the same
// text drawn into a larger slot where nothing is cut, and nothing outside is touched.
TEST_F(GlyphRender, BoxesAreClippedInXAndYSeparately) {
  constexpr int M = 40;  // margin of the reference
  struct Case {
    int x, y;
    const char* text;
  };
  const Case cases[] = {
      {-5, 3, "OLO"},         // negative x: must not wrap into the row above
      {-30, 3, "OOOO"},       // whole cells left of the buffer
      {40, 3, "OWOO"},        // cells past the right edge: must not wrap into the next row
      {3, -10, "OO"},         // top below 0
      {3, -8, "gO"},          // top exactly 0 for 'O'
      {-6, -12, "LOOOOOWO"},  // all at once
      {3, 30, "Og"},          // past the bottom
  };
  for (const GfxDepth& depth : kAllDepths) {
    for (int edge = 0; edge < 2; ++edge) {
      SCOPED_TRACE(depth.name);
      UseDepth(depth);
      ASSERT_EQ(Gfx_CreateSurface(kRefSlot, kW + 2 * M, kH + 2 * M), 1);
      g_Settings.FontEdge = edge;
      for (const Case& c : cases) {
        Gfx_FillSlot(kSlot, kBack);
        Gfx_FillSlot(kRefSlot, kBack);
        CanaryBuffer alpha(kW, kH), ref(kW + 2 * M, kH + 2 * M);
        Text_DrawToSurface(kSlot, 3, c.x, c.y, 11, 22, "face", c.text, alpha.data(), nullptr, 0, 0);
        Text_DrawToSurface(kRefSlot, 3, c.x + M, c.y + M, 11, 22, "face", c.text, ref.data(), nullptr, 0, 0);
        ASSERT_TRUE(alpha.canariesIntact()) << c.text;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            ASSERT_EQ(alpha.at(x, y), ref.at(x + M, y + M)) << edge << c.text << " " << x << "," << y;
            ASSERT_EQ(Pixel(x, y), Pixel(x + M, y + M, kRefSlot)) << edge << c.text << " " << x << "," << y;
          }
      }
    }
  }
}

// The clipped copy and outline against the offset forms, which cannot start outside.
TEST(GlyphMask, ClippedFormsMatchTheOffsetFormsOnALargerBuffer) {
  std::mt19937 rng(5);
  const int gw = 7, gh = 5, gp = 8;
  std::vector<u8> glyph(gp * gh, 0);
  for (int r = 0; r < gh; ++r)
    for (int c = 0; c < gw; ++c) glyph[r * gp + c] = (u8)(rng() % 65);
  const int W = 12, H = 9, M = 10, BW = W + 2 * M, BH = H + 2 * M;
  for (int top = -gh - 2; top <= H + 1; ++top)
    for (int left = -gw - 2; left <= W + 1; ++left) {
      for (int dilate = 0; dilate < 2; ++dilate) {
        CanaryBuffer small(W, H, 3), big(BW, BH, 3);
        const i64 offset = (i64)(top + M) * BW + left + M;
        if (dilate) {
          Text_DilateGlyphAt(small.data(), W, H, glyph.data(), gw, gh, left, top);
          Blt_DilateGlyphMask(BW, big.data(), glyph.data(), (i32)offset, BH, gw, gh);
        } else {
          Text_BlitGray8AlphaAt(small.data(), W, H, glyph.data(), gw, gh, left, top);
          Text_BlitGray8Alpha(gh, gw, big.data(), glyph.data(), offset, BW, BH);
        }
        ASSERT_TRUE(small.canariesIntact());
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x)
            ASSERT_EQ(small.at(x, y), big.at(x + M, y + M)) << dilate << " " << left << "," << top;
      }
    }
}

TEST(GlyphMask, BlitGray8AlphaByOffset) {
  // A 3x2 glyph with levels 0, 1, 63 / 64, 16, 0, rows padded to 4.
  const u8 glyph[8] = {0, 1, 63, 9, 64, 16, 0, 9};
  struct Case {
    i64 offset;
    int pitch, rows;
    std::vector<int> want;  // the buffer after (pitch x rows, starting at 7)
  };
  const Case cases[] = {
      {0, 4, 2, {7, 4, 252, 7, 255, 64, 7, 7}},
      {2, 4, 2, {7, 7, 7, 4, 7, 7, 255, 64}},  // the third column lies past the row
      {5, 4, 2, {7, 7, 7, 7, 7, 7, 4, 252}},   // the second row lies past the buffer
      {-1, 4, 2, {7, 7, 7, 7, 7, 7, 7, 7}},
      {8, 4, 2, {7, 7, 7, 7, 7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    CanaryBuffer buf(c.pitch, c.rows, 7);
    Text_BlitGray8Alpha(2, 3, buf.data(), glyph, c.offset, c.pitch, c.rows);
    std::vector<int> got;
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.pitch; ++x) got.push_back(buf.at(x, y));
    EXPECT_EQ(got, c.want) << c.offset;
    EXPECT_TRUE(buf.canariesIntact());
  }
  Text_BlitGray8Alpha(2, 3, nullptr, glyph, 0, 4, 2);  // nothing to write into
}

// A line drawn in one call (one outline work picture kept for the whole line) against
// the same line drawn one character a call (a fresh work picture for every glyph, as
// each glyph once had): the slot and the alpha buffer must agree byte for byte, with
// the outline on, per-byte colours whose outline colours differ, glyphs of growing and
// shrinking boxes, and lines running off the slot.
TEST_F(GlyphRender, OutlineWorkPictureKeptForALineDrawsAsOneAGlyph) {
  g_Settings.FontEdge = 1;
  const char* text = "AWgLP" "\x88\x9f" "A" "W" "\x82\xa0" "gP";
  const size_t n = std::strlen(text);
  std::vector<u8> colours(n);
  for (size_t i = 0; i < n; ++i) colours[i] = (u8)((i * 5) % 17);
  ASSERT_EQ(Gfx_CreateSurface(kRefSlot, kW, kH), 1);
  struct Case {
    int x, y, cell, h;
    bool colours;
  };
  const Case cases[] = {{2, 3, 5, 12, false}, {1, 2, 4, 18, true}, {-7, -5, 6, 22, true}, {30, 25, 5, 20, true}};
  for (const Case& c : cases) {
    Gfx_FillSlot(kSlot, kBack);
    Gfx_FillSlot(kRefSlot, kBack);
    CanaryBuffer line(kW, kH), each(kW, kH);
    Text_DrawToSurface(kSlot, 3, c.x, c.y, c.cell, c.h, "face", text, line.data(), c.colours ? colours.data() : nullptr,
                       0, 0);
    for (size_t i = 0; i < n;) {
      const size_t len = (u8)text[i] >= 0x80 ? 2 : 1;
      const std::string one(text + i, len);
      Text_DrawToSurface(kRefSlot, 3, c.x + (int)i * c.cell, c.y, c.cell, c.h, "face", one.c_str(), each.data(),
                         c.colours ? colours.data() + i : nullptr, 0, 0);
      i += len;
    }
    ASSERT_TRUE(line.canariesIntact());
    EXPECT_EQ(Gfx_SlotSurface(SLOT_GLYPH_WORK), nullptr);  // given back after each call
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(line.at(x, y), each.at(x, y)) << c.x << "," << c.y << " cell " << c.cell << " at " << x << "," << y;
        ASSERT_EQ(Pixel(x, y), Pixel(x, y, kRefSlot)) << c.x << "," << c.y << " cell " << c.cell << " at " << x << ","
                                                      << y;
      }
  }
}

// The vector outline and copy against the byte-at-a-time outline of the mask code and the
// level rule, on random glyphs of widths around the vector width, at places inside,
// across and outside the buffer's edges.
TEST(GlyphMask, OutlineAndCopyAsTheReferenceOnRandomGlyphs) {
  std::mt19937 rng(31);
  const int W = 53, H = 29, M = 40, BW = W + 2 * M, BH = H + 2 * M;
  for (int t = 0; t < 400; ++t) {
    const int gw = 1 + (int)(rng() % 40), gh = 1 + (int)(rng() % 20), gp = (gw + 3) & ~3;
    std::vector<u8> glyph((size_t)gp * gh);
    const int kind = (int)(rng() % 3);
    for (u8& v : glyph) v = kind == 0 ? (u8)(rng() % 65) : kind == 1 ? (u8)(rng() % 4 ? 0 : 64) : (u8)rng();
    const int left = (int)(rng() % (W + 2 * gw + 6)) - gw - 3, top = (int)(rng() % (H + 2 * gh + 6)) - gh - 3;
    CanaryBuffer small(W, H), big(BW, BH), copy(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const u8 v = (u8)rng();
        small.data()[y * W + x] = copy.data()[y * W + x] = big.data()[(y + M) * BW + x + M] = v;
      }
    std::vector<u8> before = copy.inner();
    Text_DilateGlyphAt(small.data(), W, H, glyph.data(), gw, gh, left, top);
    Blt_DilateGlyphMask(BW, big.data(), glyph.data(), (top + M) * BW + left + M, BH, gw, gh);
    Text_BlitGray8AlphaAt(copy.data(), W, H, glyph.data(), gw, gh, left, top);
    ASSERT_TRUE(small.canariesIntact() && copy.canariesIntact());
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        ASSERT_EQ(small.at(x, y), big.at(x + M, y + M)) << "outline " << t << " at " << x << "," << y;
        const int gx = x - left, gy = y - top;
        u8 want = before[(size_t)y * W + x];
        if (gx >= 0 && gx < gw && gy >= 0 && gy < gh) {
          const u32 v = glyph[(size_t)gy * gp + gx];
          if (v) want = (u8)(v >= 64 ? 255 : 4 * v);
        }
        ASSERT_EQ(copy.at(x, y), want) << "copy " << t << " at " << x << "," << y;
      }
  }
}

}  // namespace
