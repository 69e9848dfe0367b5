// Pictures into slots and masks into buffers: which source frame 1 comes from (the PNG
// replacement or the KEL), the upload loaders at odd and even widths, added frames with
// their green key, masks, refusals of damaged files, and reloading after a rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "data/img.h"
#include "data/kel_png_io.h"
#include "data/png.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "kel_fixture.h"

namespace {

// PNG colour types.
constexpr int PNG_GREY = 0, PNG_RGB = 2, PNG_PALETTE = 3, PNG_GREY_ALPHA = 4, PNG_RGBA = 6;

u32 Crc32(const u8* p, size_t n, u32 crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

void PutBe32(std::vector<u8>* v, u32 x) {
  for (int s = 24; s >= 0; s -= 8) v->push_back((u8)(x >> s));
}

void Chunk(std::vector<u8>* out, const char* type, const std::vector<u8>& data) {
  PutBe32(out, (u32)data.size());
  std::vector<u8> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  PutBe32(out, Crc32(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// A PNG of any colour type and depth, built by hand (the zlib stream in stored blocks);
// sample(x, y, c) gives channel c.
std::vector<u8> MakePng(u32 w, u32 h, int colourType, int bitDepth, u32 (*sample)(u32 x, u32 y, int c)) {
  const int channels = colourType == PNG_RGB ? 3 : colourType == PNG_RGBA ? 4 : colourType == PNG_GREY_ALPHA ? 2 : 1;
  const int bytes = bitDepth == 16 ? 2 : 1;
  std::vector<u8> raw;
  for (u32 y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (u32 x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        u32 v = sample(x, y, c);
        if (bytes == 2) raw.push_back((u8)(v >> 8));
        raw.push_back((u8)v);
      }
  }
  std::vector<u8> z = {0x78, 0x01};
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.push_back((u8)n);
    z.push_back((u8)(n >> 8));
    z.push_back((u8)~n);
    z.push_back((u8)(~n >> 8));
    z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
    if (raw.empty()) break;
  }
  u32 a = 1, b = 0;
  for (u8 c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(&z, (b << 16) | a);

  std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<u8> ihdr;
  PutBe32(&ihdr, w);
  PutBe32(&ihdr, h);
  ihdr.insert(ihdr.end(), {(u8)bitDepth, (u8)colourType, 0, 0, 0});
  Chunk(&out, "IHDR", ihdr);
  if (colourType == PNG_PALETTE) Chunk(&out, "PLTE", {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  Chunk(&out, "IDAT", z);
  Chunk(&out, "IEND", {});
  return out;
}

u32 PngSample(u32 x, u32 y, int c) { return (x * 40 + y * 7 + (u32)c * 90) & 0xFF; }
u32 PaletteSample(u32 x, u32 y, int) { return (x + y) & 3; }

// The colour a KEL pattern frame gives at (x, y): planes blue, green, red.
u32 KelRgb(const KelWriterFrame& f, u32 x, u32 y) {
  const size_t n = (size_t)f.width * f.height, i = (size_t)y * f.width + x;
  return Gfx_PackRgb(f.pixels[2 * n + i], f.pixels[n + i], f.pixels[i]);
}

class ImgTest : public KelDirTest {
 protected:
  void SetUp() override {
    KelDirTest::SetUp();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
  }
  void TearDown() override {
    display_.reset();
    KelDirTest::TearDown();
  }
  u32 Px(int slot, int x, int y) { return TestPixel(slot, x, y) & Gfx_ColourBits(); }

  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(ImgTest, OnlyPlainRgbPngsReplaceTheKelFrame) {
  const KelWriterFrame kel = PatternFrame(4, 2, 3, 5);
  const std::vector<u8> kelBytes = BuildKel(KEL_MAGIC, 24, {kel});
  struct Case {
    const char* what;
    int colourType, bitDepth;
    bool replaces;
  } cases[] = {
      {"rgb 8", PNG_RGB, 8, true},
      {"palette", PNG_PALETTE, 8, false},
      {"grey", PNG_GREY, 8, false},
      {"grey alpha", PNG_GREY_ALPHA, 8, false},
      {"rgba", PNG_RGBA, 8, false},
      {"rgb 16", PNG_RGB, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 6 x 3 at three bytes a pixel: rows of 18 bytes padded to 20.
    std::vector<u8> png = MakePng(6, 3, c.colourType, c.bitDepth,
                                  c.colourType == PNG_PALETTE ? PaletteSample : PngSample);
    WriteArchive("CHIP.ARC", {{"pic.kel", kelBytes}, {"pic.png", png}});

    PngDecoder d;
    Png_Decode(&d, "CHIP.ARC", "pic.png", 0);
    EXPECT_EQ(d.status, c.replaces ? PNG_DECODED : PNG_NOT_RGB8);
    if (c.replaces) {
      EXPECT_EQ(d.rowBytes, 20u);
      // The block is bottom row first, blue, green, red.
      EXPECT_EQ(d.pixels[2 * 20 + 3 * 1 + 0], PngSample(1, 0, 2));
      EXPECT_EQ(d.pixels[0 * 20 + 3 * 5 + 2], PngSample(5, 2, 0));
    }
    Png_Close(&d);

    KelFrameRecord r{};
    u32 depth = 0;
    ASSERT_TRUE(Img_LoadToSurfaceWithRect(100, 1, "CHIP.ARC", "pic.kel", &r, &depth));
    i32 w = 0, h = 0;
    ASSERT_TRUE(Gfx_GetSurfaceSize(100, &w, &h));
    if (c.replaces) {
      EXPECT_EQ(depth, 24u);
      EXPECT_EQ(w, 6);
      EXPECT_EQ(h, 3);
      EXPECT_EQ(Px(100, 5, 2), Gfx_PackRgb(PngSample(5, 2, 0), PngSample(5, 2, 1), PngSample(5, 2, 2)));
    } else {
      EXPECT_EQ(w, 4);
      EXPECT_EQ(h, 2);
      EXPECT_EQ(Px(100, 3, 1), KelRgb(kel, 3, 1));
    }
    // Frame 2 and masks never look at the PNG.
    EXPECT_TRUE(Kel_ReadFrameInfo("CHIP.ARC", "pic.kel", &r, &depth, 1, 1));
    EXPECT_EQ(r.width, 4u);
  }
}

// A PNG whose header reads but whose pixels are cut short: the KEL frame is the picture,
// at the KEL frame's size, and the PNG's size is never used for it.
TEST_F(ImgTest, PngWithBrokenPixelsFallsBackToTheKelFrameAtItsOwnSize) {
  const KelWriterFrame kel = PatternFrame(4, 2, 3, 9);
  std::vector<u8> png = MakePng(64, 64, PNG_RGB, 8, PngSample);
  png.resize(png.size() / 2);
  WriteArchive("CHIP.ARC", {{"pic.kel", BuildKel(KEL_MAGIC, 24, {kel})}, {"pic.png", png}});

  PngDecoder d;
  Png_Decode(&d, "CHIP.ARC", "pic.png", 1);
  EXPECT_EQ(d.status, PNG_DECODED);  // the header alone is fine
  EXPECT_EQ(d.width, 64u);
  Png_Close(&d);
  Png_Decode(&d, "CHIP.ARC", "pic.png", 0);
  EXPECT_EQ(d.status, PNG_DECODER_FAILED);  // the short read is an error
  EXPECT_EQ(d.pixels, nullptr);
  Png_Close(&d);

  for (int withRect = 0; withRect < 2; ++withRect) {
    KelFrameRecord r{};
    u32 depth = 0;
    Gfx_ReleaseSurface(101);
    ASSERT_TRUE(withRect ? Img_LoadToSurfaceWithRect(101, 1, "CHIP.ARC", "pic.kel", &r, &depth)
                         : Img_LoadToSurface(101, 1, "CHIP.ARC", "pic.kel", 0));
    i32 w = 0, h = 0;
    ASSERT_TRUE(Gfx_GetSurfaceSize(101, &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(Px(101, 3, 1), KelRgb(kel, 3, 1));
  }
  // A header cut short fails the header read as well.
  png.resize(20);
  WriteArchive("CHIP.ARC", {{"pic.png", png}});
  Png_Decode(&d, "CHIP.ARC", "pic.png", 1);
  EXPECT_EQ(d.status, PNG_DECODER_FAILED);
  Png_Close(&d);
  Png_Decode(&d, "CHIP.ARC", "none.png", 1);
  EXPECT_EQ(d.status, PNG_NO_FILE);
  Png_Close(&d);
}

// Widths 2 and 3 at every depth: an odd width is refused by the plain loader (after the
// slot was made) and loads pixel by pixel through the placing loader.
TEST_F(ImgTest, EvenAndOddWidthsAtEveryDepth) {
  const KelWriterFrame two = PatternFrame(2, 3, 3, 1), three = PatternFrame(3, 2, 3, 2);
  WriteArchive("CHIP.ARC", {{"two.kel", BuildKel(KEL_MAGIC, 24, {two})}, {"three.kel", BuildKel(KEL_MAGIC, 24, {three})}});
  for (const GfxDepth& depth : kAllDepths) {
    SCOPED_TRACE(depth.name);
    display_.reset();
    display_ = std::make_unique<GfxTestDisplay>(depth);
    ASSERT_TRUE(display_->ok());
    KelFrameRecord r{};
    u32 bits = 0;
    ASSERT_TRUE(Img_LoadToSurface(20, 1, "CHIP.ARC", "two.kel", 0));
    ASSERT_TRUE(Img_LoadToSurfaceWithRect(21, 1, "CHIP.ARC", "two.kel", &r, &bits));
    for (u32 y = 0; y < 3; ++y)
      for (u32 x = 0; x < 2; ++x) {
        EXPECT_EQ(Px(20, x, y), KelRgb(two, x, y));
        EXPECT_EQ(Px(21, x, y), KelRgb(two, x, y));
      }
    EXPECT_STREQ(g_SurfaceSlotSource[20].imageName, "two.kel");

    EXPECT_FALSE(Img_LoadToSurface(22, 1, "CHIP.ARC", "three.kel", 0));
    i32 w = 0, h = 0;
    ASSERT_TRUE(Gfx_GetSurfaceSize(22, &w, &h));  // created, and left empty
    EXPECT_EQ(w, 3);
    EXPECT_EQ(Px(22, 2, 1), 0u);
    EXPECT_EQ(g_SurfaceSlotSource[22].imageName[0], 0);

    ASSERT_TRUE(Img_LoadToSurfaceWithRect(23, 1, "CHIP.ARC", "three.kel", &r, &bits));
    EXPECT_EQ(r.width, 3u);
    EXPECT_EQ(bits, 24u);
    for (u32 y = 0; y < 2; ++y)
      for (u32 x = 0; x < 3; ++x) EXPECT_EQ(Px(23, x, y), KelRgb(three, x, y));
    // The colour key is the top-left pixel.
    EXPECT_EQ(Gfx_SlotSurface(23)->colorKey, TestPixel(23, 0, 0));
  }
}

// Frames added by the frame mask, at their own places, with the green key where the
// record asks for it; a frame that would reach outside the slot fails the load.
TEST_F(ImgTest, AddedFramesByMaskWithTheGreenKey) {
  KelWriterFrame base = PatternFrame(8, 4, 3, 1);
  KelWriterFrame f2 = PatternFrame(2, 2, 3, 2, 1, 1, 0);
  KelWriterFrame f3 = PatternFrame(2, 2, 3, 3, 4, 0, 0);
  // Frame 4: green-keyed; pixel (0,0) pure green, (1,0) almost green.
  KelWriterFrame f4 = PatternFrame(2, 1, 3, 4, 6, 3, 1);
  f4.pixels = {0, 0, 255, 254, 0, 0};  // blue plane, green plane, red plane
  KelWriterFrame outside = PatternFrame(2, 2, 3, 5, 7, 3, 0);
  WriteArchive("CHIP.ARC", {{"anim.kel", BuildKel(KEL_MAGIC, 24, {base, f2, f3, f4, outside})}});

  ASSERT_TRUE(Img_LoadFramesToSurface(30, 0, "CHIP.ARC", "anim.kel", 0));
  EXPECT_EQ(Px(30, 1, 1), KelRgb(base, 1, 1));
  EXPECT_EQ(g_SurfaceSlotSource[30].hasAddedFrames, 0u);

  ASSERT_TRUE(Img_LoadFramesToSurface(30, 0b101, "CHIP.ARC", "anim.kel", 0));
  EXPECT_EQ(Px(30, 1, 1), KelRgb(f2, 0, 0));  // frame 2 at (1, 1)
  EXPECT_EQ(Px(30, 2, 2), KelRgb(f2, 1, 1));
  EXPECT_EQ(Px(30, 4, 0), KelRgb(base, 4, 0));  // frame 3 not selected
  EXPECT_EQ(Px(30, 6, 3), KelRgb(base, 6, 3));  // frame 4's pure green left out
  EXPECT_EQ(Px(30, 7, 3), Gfx_PackRgb(0, 254, 0));
  EXPECT_EQ(g_SurfaceSlotSource[30].hasAddedFrames, 1u);
  EXPECT_EQ(g_SurfaceSlotSource[30].frameMask, 0b101u);

  // Frame 5 lies at (7, 3) with size 2 x 2 in an 8 x 4 slot.
  EXPECT_FALSE(Img_LoadFramesToSurface(31, 0b1000, "CHIP.ARC", "anim.kel", 0));
  EXPECT_EQ(Px(31, 7, 3), KelRgb(base, 7, 3));
  // A frame the file does not have fails the load too.
  EXPECT_FALSE(Img_LoadFramesToSurface(31, 1u << 31, "CHIP.ARC", "anim.kel", 0));
}

TEST_F(ImgTest, MasksMustBeEightBitAndOfTheirSize) {
  KelWriterFrame m = PatternFrame(5, 3, 1, 7);
  WriteArchive("CHIP.ARC", {{"a.msk", BuildKel(KEL_MAGIC, 8, {m})}, {"pic.kel", BuildKel(KEL_MAGIC, 24, {PatternFrame(5, 3, 3, 1)})},
                            {"a.png", MakePng(2, 2, PNG_RGB, 8, PngSample)}});
  u8* raw = nullptr;
  u8* px = nullptr;
  u32 w = 0, h = 0;
  ASSERT_TRUE(Img_LoadMask("CHIP.ARC", "a.msk", 1, &raw, &px, &w, &h));
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);
  EXPECT_EQ(((uintptr_t)px) & 7, 0u);
  EXPECT_EQ(std::vector<u8>(px, px + 15), m.pixels);
  std::free(raw);
  ASSERT_TRUE(Img_LoadMask("CHIP.ARC", "a.msk", 1, &raw, &px, nullptr, nullptr));
  std::free(raw);

  raw = px = nullptr;
  EXPECT_FALSE(Img_LoadMask("CHIP.ARC", "pic.kel", 1, &raw, &px, &w, &h));  // 24-bit
  EXPECT_FALSE(Img_LoadMask("CHIP.ARC", "none.msk", 1, &raw, &px, &w, &h));
  EXPECT_EQ(raw, nullptr);
  // A mask made for a picture of another size is refused like a missing one.
  EXPECT_FALSE(Img_LoadMaskOfSize("CHIP.ARC", "a.msk", 1, 5, 4, 0, &raw, &px));
  EXPECT_FALSE(Img_LoadMaskOfSize("CHIP.ARC", "a.msk", 1, 4, 3, 0, &raw, &px));
  ASSERT_TRUE(Img_LoadMaskOfSize("CHIP.ARC", "a.msk", 1, 5, 3, 12, &raw, &px));
  EXPECT_EQ(px[1], (u8)(int)(m.pixels[1] * 0.4));  // loadOption 12 scales by 0.4
  std::free(raw);
}

TEST_F(ImgTest, OversizedFramesAreRefusedBeforeAnythingIsMade) {
  WriteArchive("CHIP.ARC", {{"wide.kel", BuildKel(KEL_MAGIC, 24, {PatternFrame(IMG_MAX_SIDE + 2, 1, 3, 1)})},
                            {"empty.kel", BuildKel(KEL_MAGIC, 24, {PatternFrame(0, 0, 3, 1)})}});
  KelFrameRecord r{};
  u32 bits = 0;
  EXPECT_FALSE(Img_LoadToSurface(40, 1, "CHIP.ARC", "wide.kel", 0));
  EXPECT_FALSE(Img_LoadToSurfaceWithRect(40, 1, "CHIP.ARC", "empty.kel", &r, &bits));
  EXPECT_EQ(Gfx_SlotSurface(40), nullptr);
  EXPECT_FALSE(Img_LoadToSurface(SURFACE_SLOT_COUNT, 1, "CHIP.ARC", "wide.kel", 0));
}

// After the display is rebuilt every slot comes back from its reload record, toned and
// with its added frames.
TEST_F(ImgTest, SlotsReloadThroughTheHooks) {
  KelWriterFrame base = PatternFrame(4, 2, 3, 1), f2 = PatternFrame(2, 1, 3, 2, 2, 1, 0);
  WriteArchive("CHIP.ARC", {{"pic.kel", BuildKel(KEL_MAGIC, 24, {base, f2})}});
  Img_InstallReloadHooks();
  ASSERT_TRUE(Img_LoadToSurface(50, 1, "CHIP.ARC", "pic.kel", 14));  // tone 14: black
  ASSERT_TRUE(Img_LoadFramesToSurface(51, 1, "CHIP.ARC", "pic.kel", 0));
  const std::vector<u8> before50 = TestSlotBytes(50), before51 = TestSlotBytes(51);
  Gfx_Shutdown();
  ASSERT_TRUE(Gfx_InitWindowed(WINDOW_HANDLE, 1));
  EXPECT_EQ(TestSlotBytes(50), before50);
  EXPECT_EQ(TestSlotBytes(51), before51);
  EXPECT_EQ(Px(50, 0, 0), 0u);
  EXPECT_EQ(Px(51, 3, 1), KelRgb(f2, 1, 0));
}

}  // namespace
