// The font back-end on the installed IPA faces: face resolution, the Shift-JIS table,
// glyph bitmaps in the form the text renderer takes them, and the face list.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/plat.h"

namespace {

// Lets unique_ptr close the font. It does not call the deleter for a null pointer, so a failed
// open closes nothing.
struct FontCloser {
  void operator()(PlatFont* f) const { Plat_FontClose(f); }
};
using FontPtr = std::unique_ptr<PlatFont, FontCloser>;

FontPtr Open(const std::string& faceUtf8, int w, int h, int mono = 0) {
  return FontPtr(Plat_FontOpen(Plat_Utf8ToSjis(faceUtf8).c_str(), w, h, mono));
}

// One rendered glyph. The size is the render call's own result: a byte count, 0 for an empty glyph
// or -1 for an error. When there is a bitmap, bits is 8 bytes longer than size.
struct Glyph {
  i32 size;
  PlatGlyphMetrics m;
  std::vector<u8> bits;
};

// Renders in two calls, as a caller must: the first has no buffer and only asks for the size, the
// second fills a buffer of that size. The 8 bytes after it are not offered to the call, so a
// change in them shows a write past the end.
Glyph Render(PlatFont* f, u32 cp) {
  Glyph g{};
  g.size = Plat_FontRenderGlyph(f, cp, &g.m, nullptr, 0);
  if (g.size > 0) {
    g.bits.assign((size_t)g.size + 8, 0xEE);  // canary tail
    EXPECT_EQ(Plat_FontRenderGlyph(f, cp, &g.m, g.bits.data(), (size_t)g.size), g.size);
  }
  return g;
}

TEST(PlatFonts, FacesByAliasFontconfigAndFallback) {
  struct Case {
    const char* face;
    const char* family;
  };
  // Empty and unknown names fall back to IPAGothic, so an open fails for its size and not for its
  // name. The family comes back in English even when the face was asked for in Japanese.
  const Case cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},
      {"ms gothic", "IPAGothic"},     {"", "IPAGothic"},
      {"No Such Face", "IPAGothic"},  {"ＭＳ 明朝", "IPAMincho"},
      {"MS Mincho", "IPAMincho"},     {"IPAMincho", "IPAMincho"},
      {"IPA明朝", "IPAMincho"},       {"IPAPGothic", "IPAPGothic"},
  };
  for (const Case& c : cases) {
    FontPtr f = Open(c.face, 11, 22);
    ASSERT_TRUE(f) << c.face;
    EXPECT_EQ(Plat_FontFamilyUtf8(f.get()), c.family) << c.face;
  }
  // Sizes no face can have.
  for (int h : {0, -22, PLAT_FONT_MAX_HEIGHT + 1}) EXPECT_FALSE(Open("MS Gothic", 11, h)) << h;
  EXPECT_FALSE(Open("MS Gothic", PLAT_FONT_MAX_HEIGHT + 1, 22));
}

TEST(PlatFonts, ShiftJisTable) {
  // Each pair is a code and its Unicode value, with 0 for no character. Half-width katakana are
  // single bytes moved by 0xFEC0, so 0xB1 becomes 0xFF71. 0x5C stays a backslash, and a lead byte
  // alone, such as 0x81, gives 0.
  const u32 cases[][2] = {
      {'A', 'A'},       {0x5C, 0x5C},     {0xB1, 0xFF71},   {0xDF, 0xFF9F},   {0x82A0, 0x3042},
      {0x8140, 0x3000}, {0x815B, 0x30FC}, {0x889F, 0x4E9C}, {0x8740, 0x2460}, {0xEAA4, 0x7199},
      {0x85A0, 0},      {0x81, 0},        {0x82FF, 0},      {0x10000, 0},     {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Plat_SjisCodeToUnicode(c[0]), c[1]) << std::hex << c[0];
}

TEST(PlatFonts, EmIsTheCellHeight) {
  // 33 is odd on purpose: the half cell is 16, so a full-width glyph advances 32 and not 33.
  for (int h : {22, 24, 33, 40}) {
    FontPtr f = Open("MS Gothic", h / 2, h);
    ASSERT_TRUE(f);
    PlatFontMetrics m{};
    ASSERT_EQ(Plat_FontGetMetrics(f.get(), &m), 1);
    EXPECT_EQ(m.height, h);
    EXPECT_EQ(m.ascent + m.descent, h);
    EXPECT_EQ(m.aveCharWidth, h / 2);
    EXPECT_EQ(m.maxCharWidth, 2 * (h / 2));
    EXPECT_GT(m.descent, 0);
    EXPECT_LT(m.descent, h / 4);
    // Full-width advance is two cells, half-width one.
    EXPECT_EQ(Render(f.get(), 0x3042).m.advanceX, 2 * (h / 2)) << h;
    EXPECT_EQ(Render(f.get(), 'A').m.advanceX, h / 2) << h;
  }
  FontPtr f = Open("MS Gothic", 11, 22);
  PlatFontMetrics m{};
  Plat_FontGetMetrics(f.get(), &m);
  // These two numbers, 19 above the baseline and 3 below, are the bounds used in the bitmap test
  // that follows.
  EXPECT_EQ(m.ascent, 19);
  EXPECT_EQ(m.descent, 3);
}

TEST(PlatFonts, GlyphBitmapsAreGreyLevelsInPaddedRows) {
  FontPtr f = Open("MS Gothic", 11, 22);
  ASSERT_TRUE(f);
  for (u32 cp : {0x3042u, 0x6F22u, (u32)'A', (u32)'g', (u32)'|', 0xFF71u}) {
    const Glyph g = Render(f.get(), cp);
    ASSERT_GT(g.size, 0) << cp;
    // Rows are padded to a multiple of 4 bytes: a box 9 wide has a pitch of 12, and one 12 wide
    // stays at 12.
    const u32 pitch = (g.m.blackBoxX + 3) & ~3u;
    EXPECT_EQ((u32)g.size, pitch * g.m.blackBoxY) << cp;
    bool full = false;
    for (u32 y = 0; y < g.m.blackBoxY; ++y)
      for (u32 x = 0; x < pitch; ++x) {
        const u8 v = g.bits[y * pitch + x];
        // Grey runs from 0 to 64, which makes 65 levels and not 256.
        EXPECT_LE(v, 64) << cp;
        if (x >= g.m.blackBoxX) {
          EXPECT_EQ(v, 0) << "padding " << cp;
        }
        full |= v == 64;
      }
    // At least one pixel must reach full coverage, or a bitmap scaled too dark or left blank would
    // pass the range check.
    EXPECT_TRUE(full) << cp;
    for (size_t k = (size_t)g.size; k < g.bits.size(); ++k) EXPECT_EQ(g.bits[k], 0xEE);
    // Inside its cells: x from the pen, y between the descent and the ascent.
    const i32 cells = cp < 0x80 || cp == 0xFF71 ? 11 : 22;
    EXPECT_GE(g.m.originX, 0) << cp;
    EXPECT_LE(g.m.originX + (i32)g.m.blackBoxX, cells) << cp;
    EXPECT_LE(g.m.originY, 19) << cp;
    // originY is the top of the box above the baseline, so taking off the height gives its bottom
    // edge, which may reach 3 below.
    EXPECT_GE(g.m.originY - (i32)g.m.blackBoxY, -3) << cp;
  }
  // The size query then the bitmap, and a second render, agree.
  const Glyph a = Render(f.get(), 0x6F22), b = Render(f.get(), 0x6F22);
  EXPECT_EQ(a.bits, b.bits);
  // One byte too few must be refused with -1, not answered with a cut bitmap.
  std::vector<u8> small((size_t)a.size - 1);
  EXPECT_EQ(Plat_FontRenderGlyph(f.get(), 0x6F22, nullptr, small.data(), small.size()), -1);
}

TEST(PlatFonts, SpacesAndMissingGlyphsAreEmpty) {
  FontPtr f = Open("MS Gothic", 11, 22);
  for (u32 cp : {0x20u, 0x3000u, 0u, 0xE000u, 0x10FFFDu}) {
    // The metrics start at 1 and the buffer at 9, to show that an empty glyph resets its box but
    // leaves the buffer untouched.
    PlatGlyphMetrics m{1, 1, 1, 1, 0, 0};
    u8 buf[4] = {9, 9, 9, 9};
    EXPECT_EQ(Plat_FontRenderGlyph(f.get(), cp, &m, buf, sizeof buf), 0) << cp;
    EXPECT_EQ(m.blackBoxX, 0u) << cp;
    EXPECT_EQ(m.blackBoxY, 0u) << cp;
    EXPECT_EQ(buf[0], 9);
  }
  // Without a font the result is -1, which keeps an error apart from the 0 of an empty glyph.
  EXPECT_EQ(Plat_FontRenderGlyph(nullptr, 'A', nullptr, nullptr, 0), -1);
}

TEST(PlatFonts, MonoIsThresholdedAndWidthStretches) {
  FontPtr grey = Open("MS Gothic", 11, 22), mono = Open("MS Gothic", 11, 22, 1);
  const Glyph g = Render(grey.get(), 0x6F22), m = Render(mono.get(), 0x6F22);
  ASSERT_EQ(g.size, m.size);
  for (i32 k = 0; k < m.size; ++k) {
    EXPECT_TRUE(m.bits[k] == 0 || m.bits[k] == 64);
    // Mono is the grey picture cut at half coverage: 31 becomes 0 and 32 becomes 64.
    EXPECT_EQ(m.bits[k], g.bits[k] >= 32 ? 64 : 0);
  }
  // Half-width glyphs follow the cell width; the height stays.
  FontPtr wide = Open("MS Gothic", 16, 22);
  const Glyph n = Render(grey.get(), 'M'), w = Render(wide.get(), 'M');
  EXPECT_GT(w.m.blackBoxX, n.m.blackBoxX + 3);
  EXPECT_EQ(w.m.blackBoxY, n.m.blackBoxY);
  EXPECT_EQ(w.m.advanceX, 16);
}

TEST(PlatFonts, FaceListFromFontconfig) {
  const std::vector<PlatFaceInfo> faces = Plat_FontListFaces();
  // Compares in Shift-JIS, the form in which the list holds its names.
  auto find = [&](const std::string& utf8) -> const PlatFaceInfo* {
    for (const PlatFaceInfo& f : faces)
      if (f.nameSjis == Plat_Utf8ToSjis(utf8)) return &f;
    return nullptr;
  };
  const PlatFaceInfo* gothic = find("IPAゴシック");
  const PlatFaceInfo* pgothic = find("IPA Pゴシック");
  ASSERT_NE(gothic, nullptr);
  ASSERT_NE(pgothic, nullptr);
  EXPECT_EQ(gothic->fixedPitch, 1);
  EXPECT_EQ(gothic->outline, 1);
  EXPECT_EQ(pgothic->fixedPitch, 0);
  EXPECT_EQ(gothic->styleSjis, "Regular");
  EXPECT_EQ(find("IPAGothic"), nullptr);  // one entry per family, by its Japanese name
  // Strictly less, so this checks both the order by bytes and that no name comes twice.
  for (size_t i = 1; i < faces.size(); ++i) EXPECT_LT(faces[i - 1].nameSjis, faces[i].nameSjis);
  // Every name opens the face it names.
  FontPtr f(Plat_FontOpen(gothic->nameSjis.c_str(), 11, 22, 0));
  ASSERT_TRUE(f);
  // The Japanese name from the list leads back to the same family, reported in English.
  EXPECT_EQ(Plat_FontFamilyUtf8(f.get()), "IPAGothic");
}

}  // namespace
