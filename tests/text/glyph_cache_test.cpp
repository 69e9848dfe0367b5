// The glyph cache through the renderer and on its own, font creation's face names, and
// the face list of the config screen.
#include "text/glyph_cache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "glyph_fake.h"
#include "platform/plat.h"
#include "text/font_list.h"

namespace {

// Counts font records, not glyphs, by walking the list; without a cache the answer is 0.
int RecordCount() {
  int n = 0;
  for (GlyphCacheNode* k = g_GlyphCache ? g_GlyphCache->head : nullptr; k; k = k->next) ++n;
  return n;
}

// The memory must come from the malloc family: a bitmap the cache accepts is freed by the cache,
// one it refuses by the test with std::free.
u8* Bitmap(size_t n) { return (u8*)std::calloc(n, 1); }

class GlyphCacheTest : public GlyphFixture {};

TEST_F(GlyphCacheTest, MessageFontsAreRenderedOnceOtherSizesEveryTime) {
  Glyph_RegisterMessageFonts("face");
  // One record for each message size, 11 x 22 and 12 x 24. Only sizes with a record are cached.
  ASSERT_EQ(RecordCount(), 2);
  CanaryBuffer alpha(kW, kH);
  Text_DrawToSurface(kSlot, 15, 0, 0, 11, 22, "face", "OPO", alpha.data(), nullptr, 0, 0);
  EXPECT_EQ(g_Fake.renders, 4);  // size and bitmap of 'O' and 'P'; the second 'O' is cached
  Text_DrawToSurface(kSlot, 15, 0, 0, 11, 22, "face", "OPO", alpha.data(), nullptr, 0, 0);
  EXPECT_EQ(g_Fake.renders, 4);
  EXPECT_EQ(Glyph_Has(11, 22, "face", 'O'), 1);
  EXPECT_EQ(Glyph_Has(11, 22, "face", 'A'), 0);
  // The 12 x 24 record exists, but glyphs are stored per size, so drawing at 11 x 22 fills nothing
  // here.
  EXPECT_EQ(Glyph_Has(12, 24, "face", 'O'), 0);
  EXPECT_EQ(Glyph_Has(11, 22, "other", 'O'), 0);
  TextMetrics tm{};
  ASSERT_EQ(Glyph_GetTextMetrics(11, 22, "face", &tm), 1);
  EXPECT_EQ(tm.tmDescent, FakeDescent(22));
  EXPECT_EQ(Glyph_GetTextMetrics(12, 24, "face", &tm), 0);  // nothing stored there yet

  // 150 %, another face: drawn each time, the list unchanged.
  g_Fake.renders = 0;
  for (int k = 0; k < 2; ++k) {
    Text_DrawToSurface(kSlot, 15, 0, 0, 16, 33, "face", "OO", alpha.data(), nullptr, 0, 0);
    Text_DrawToSurface(kSlot, 15, 0, 0, 11, 22, "other", "O", alpha.data(), nullptr, 0, 0);
  }
  // Each uncached glyph costs two renders, one for its size and one for its pixels. A pass draws
  // "OO" and "O", three glyphs or 6 renders, and two passes make 12.
  EXPECT_EQ(g_Fake.renders, 12);
  EXPECT_EQ(RecordCount(), 2);
  EXPECT_EQ(Glyph_GetTextMetrics(16, 33, "face", &tm), 0);

  // Purging frees the glyphs and keeps the records; registering again adds none.
  Glyph_PurgeAll();
  EXPECT_EQ(Glyph_Has(11, 22, "face", 'O'), 0);
  // The text metrics go with the glyphs, even though the record itself stays.
  EXPECT_EQ(Glyph_GetTextMetrics(11, 22, "face", &tm), 0);
  Glyph_RegisterMessageFonts("face");
  EXPECT_EQ(RecordCount(), 2);
  Glyph_RegisterMessageFonts("later face");
  EXPECT_EQ(RecordCount(), 4);  // records of the earlier face stay
}

// Draws the same text without a cache, with an empty one and with a filled one; all three must
// agree in slot pixels, alpha and return value.
TEST_F(GlyphCacheTest, CachedPicturesEqualFreshOnes) {
  g_Settings.FontEdge = 1;
  const std::string text = "PgO" + Plat_Utf8ToSjis("漢") + "_L";
  // Colours are given per byte of the text, not per character. The double-byte character takes two
  // entries, hence the repeated 7 and seven entries in all.
  const u8 colours[] = {1, 3, 5, 7, 7, 9, 11};
  auto draw = [&](std::vector<u8>* pixels) {
    Gfx_FillSlot(kSlot, kBack);
    CanaryBuffer alpha(kW, kH);
    const i32 r = Text_DrawToSurface(kSlot, 15, 2, 1, 11, 22, "face", text.c_str(), alpha.data(), colours, 0, 0);
    *pixels = TestSlotBytes(kSlot);
    std::vector<u8> a = alpha.inner();
    // The low byte of the return value is appended to the alpha bytes, so one comparison covers
    // both.
    a.push_back((u8)r);
    return a;
  };
  std::vector<u8> freshPixels, missPixels, hitPixels;
  // The fixture frees the cache in SetUp and no font is registered yet, so each glyph comes
  // straight from the provider.
  const std::vector<u8> fresh = draw(&freshPixels);  // no cache at all
  Glyph_RegisterMessageFonts("face");
  const std::vector<u8> miss = draw(&missPixels);
  const int renders = g_Fake.renders;
  const std::vector<u8> hit = draw(&hitPixels);
  EXPECT_EQ(g_Fake.renders, renders);
  EXPECT_EQ(miss, fresh);
  EXPECT_EQ(hit, fresh);
  EXPECT_EQ(missPixels, freshPixels);
  EXPECT_EQ(hitPixels, freshPixels);
}

TEST_F(GlyphCacheTest, RecordsPutAndOwnership) {
  EXPECT_EQ(Glyph_GetFontRecord(11, 22, "face"), nullptr);  // no cache yet
  g_GlyphCache = Glyph_CreateCache();
  GlyphFontRecord* r = Glyph_GetFontRecord(11, 22, "face");
  ASSERT_NE(r, nullptr);
  // Asking again for the same size and face returns the record made the first time, so a pointer
  // to it can serve as its identity.
  EXPECT_EQ(Glyph_GetFontRecord(11, 22, "face"), r);
  EXPECT_NE(Glyph_GetFontRecord(11, 22, "face2"), r);
  // Finding never adds a record, and width and height are not interchangeable.
  EXPECT_EQ(Glyph_FindFontRecord(22, 11, "face"), nullptr);

  const GlyphMetrics gm{3, 2, 1, 2, 11, 0};
  TextMetrics tm{};
  tm.tmDescent = 5;
  // No record: the caller keeps the bitmap.
  u8* keep = Bitmap(8);
  EXPECT_EQ(Glyph_Put(12, 24, "face", 'A', keep, &gm, &tm), 0);
  // Codes end at 0xFFFF. This one is refused although the font has a record, and the bitmap still
  // belongs to the test.
  EXPECT_EQ(Glyph_Put(11, 22, "face", 0x10000, keep, &gm, &tm), 0);
  std::free(keep);
  // Stored once; a second offer for a filled slot is taken and freed.
  u8* first = Bitmap(8);
  first[0] = 42;
  EXPECT_EQ(Glyph_Put(11, 22, "face", 0x82A0, first, &gm, &tm), 1);
  // The new bitmap is not kept by the test because the cache frees it. The stored one must
  // survive, which the pointer comparison below confirms.
  EXPECT_EQ(Glyph_Put(11, 22, "face", 0x82A0, Bitmap(8), &gm, &tm), 1);
  GlyphMetrics got{};
  TextMetrics gotTm{};
  const u8* b = Glyph_Get(11, 22, "face", 0x82A0, &got, &gotTm);
  ASSERT_EQ(b, first);
  EXPECT_EQ(b[0], 42);
  EXPECT_EQ(got.gmBlackBoxX, 3u);
  EXPECT_EQ(gotTm.tmDescent, 5);
  // 0xFFFF is a valid code whose slot is empty, 0x10000 lies beyond the last slot; both give null.
  EXPECT_EQ(Glyph_Get(11, 22, "face", 0xFFFF, &got, nullptr), nullptr);
  EXPECT_EQ(Glyph_Get(11, 22, "face", 0x10000, &got, nullptr), nullptr);
  EXPECT_EQ(Glyph_Has(11, 22, "face", 0x10000), 0);

  // A face name beyond the record's field is cut where a character ends, and the long
  // name still finds its record.
  const std::string longFace = std::string(GLYPH_FACE_SIZE - 2, 'a') + Plat_Utf8ToSjis("あ") + "tail";
  // The kana would end exactly at GLYPH_FACE_SIZE and leave no room for the terminator. Cutting
  // one byte less would keep half of it, so the name ends at GLYPH_FACE_SIZE - 2.
  GlyphFontRecord* l = Glyph_GetFontRecord(11, 22, longFace.c_str());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(std::strlen(l->face), (size_t)GLYPH_FACE_SIZE - 2);
  EXPECT_EQ(Glyph_FindFontRecord(11, 22, longFace.c_str()), l);
  Glyph_FreeCache(&g_GlyphCache);
  EXPECT_EQ(g_GlyphCache, nullptr);
}

TEST_F(GlyphCacheTest, FontFaceNamesAreCutOnACharacterBoundary) {
  struct Case {
    std::string face, seen;
  };
  // At most 31 bytes of a name get through. 30 + 2 is too long and the whole kana goes, leaving
  // 30; 29 + 2 fits exactly and only the "x" is dropped.
  const std::string a30(30, 'a'), a31(31, 'a'), kana = Plat_Utf8ToSjis("あ");
  const Case cases[] = {{"IPAGothic", "IPAGothic"},
                        {a30 + kana, a30},
                        {a31 + "b", a31},
                        {std::string(29, 'a') + kana + "x", std::string(29, 'a') + kana}};
  for (const Case& c : cases) {
    FontHandle f = nullptr;
    ASSERT_EQ(Font_Create(&f, 11, 22, 1, c.face.c_str()), 1);
    EXPECT_EQ(g_Fake.lastFace, c.seen) << c.face;
    Font_Delete(f);
  }
  // Starts from a non-null value, so the null afterwards shows that a failed Font_Create clears
  // the handle.
  FontHandle f = reinterpret_cast<FontHandle>(1);
  EXPECT_EQ(Font_Create(&f, 11, 22, 1, "missing"), 0);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(Font_Create(&f, 11, 22, 1, nullptr), 1);
  EXPECT_EQ(g_Fake.lastFace, "");
  // Metrics through a slot need the slot.
  TextMetrics tm{};
  EXPECT_EQ(Font_ReadTextMetrics(f, kSlot, &tm), 1);
  EXPECT_EQ(tm.tmHeight, 22);
  EXPECT_EQ(Font_ReadTextMetrics(f, 700, &tm), 0);
  // A failed read clears the metrics; the 22 from the call before must not remain.
  EXPECT_EQ(tm.tmHeight, 0);
  Font_Delete(f);
}

TEST(FontFaceList, FilterAndTheFacesOfTheSystem) {
  Font_ListFree();
  struct Case {
    FontFaceDesc desc;
    bool listed;
  };
  const std::string extraBold = "\xB4\xB8\xBD\xC4\xD7\xCE\xDE\xB0\xD9\xC4\xDE";
  // 0x83 opens a Shift-JIS pair and takes the 0xB4 after it as its second byte. A plain byte
  // search would find extraBold here and drop the face by mistake.
  const std::string kanaInPair = "\x83\xB4\xB8\xBD\xC4\xD7\xCE\xDE\xB0\xD9\xC4\xDE";  // starts with a pair
  const Case cases[] = {
      {{"Fixed", "Regular", 1, 1}, true},
      {{"Proportional", "Regular", 0, 1}, false},
      {{"Bitmap", "Regular", 1, 0}, false},
      {{"@Vertical", "Regular", 1, 1}, false},
      {{"Heavy", extraBold.c_str(), 1, 1}, false},
      {{"Heavy2", "Extra Bold", 1, 1}, false},
      {{"Bold", "Bold", 1, 1}, true},
      {{"Pair", kanaInPair.c_str(), 1, 1}, true},
  };
  std::vector<std::string> want;
  for (const Case& c : cases) {
    // The answer is 1 for refused faces too, so one unsuitable face does not end the enumeration.
    EXPECT_EQ(Font_EnumProc(&c.desc), 1);
    if (c.listed) want.push_back(c.desc.name);
  }
  std::vector<std::string> got;
  for (FontFaceNode* n = g_FontFaceList.head; n; n = n->next) {
    got.push_back(n->name);
    // Checks the backward links as well: each successor must point back to its node, and the last
    // node must be the tail.
    EXPECT_EQ(n->next ? n->next->prev : g_FontFaceList.tail, n);
  }
  EXPECT_EQ(got, want);

  // The installed faces: the fixed-pitch IPA faces, not the proportional ones; the
  // current face is selected, else the first.
  std::strcpy(g_Settings.FontName, Plat_Utf8ToSjis("IPA明朝").c_str());
  Font_EnumerateFaces();
  bool gothic = false, proportional = false;
  for (FontFaceNode* n = g_FontFaceList.head; n; n = n->next) {
    gothic |= Plat_SjisToUtf8(n->name) == "IPAゴシック";
    proportional |= Plat_SjisToUtf8(n->name) == "IPA Pゴシック";
  }
  EXPECT_TRUE(gothic);
  EXPECT_FALSE(proportional);
  ASSERT_NE(g_FontFaceList.selected, nullptr);
  EXPECT_EQ(Plat_SjisToUtf8(g_FontFaceList.selected->name), "IPA明朝");
  std::strcpy(g_Settings.FontName, "nothing like it");
  Font_EnumerateFaces();
  EXPECT_EQ(g_FontFaceList.selected, g_FontFaceList.head);
  Font_ListFree();
  EXPECT_EQ(g_FontFaceList.head, nullptr);
  EXPECT_EQ(g_FontFaceList.tail, nullptr);
  // No fixture restores the settings here, so the name is emptied by hand for the tests that
  // follow.
  g_Settings.FontName[0] = 0;
}

}  // namespace
