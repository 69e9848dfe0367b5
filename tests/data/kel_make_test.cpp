// kel-make end to end: PNG in, engine readers on what it wrote, and PNG out again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/fil.h"
#include "data/kel.h"
#include "data/kel_png_io.h"
#include "data/tips.h"
#include "kel_fixture.h"

namespace {

// Runs the kel-make binary in the scratch folder on generated PNGs, then checks its output with
// the engine's own readers and, through the tool's dump command, as PNG again. Save puts a picture
// in the folder, Run starts the tool and returns its exit status, and Load reads a dumped picture.
// Run also drops the file cache, because the tool writes from another process and the readers here
// could otherwise see old contents.
class KelMakeTest : public KelDirTest {
 protected:
  void SetUp() override {
    KelDirTest::SetUp();
    tool_ = std::string(ENGINE_BIN_DIR) + "/kel-make";
    // The working directory is already the scratch folder, so ENGINE_BIN_DIR has to be absolute. A
    // skip here leaves out the test body, but TearDown still runs.
    if (access(tool_.c_str(), X_OK) != 0) GTEST_SKIP() << "kel-make not built";
  }
  void TearDown() override {
    Fil_Free();
    KelDirTest::TearDown();
  }
  int Run(const std::string& args) {
    std::string cmd = "cd '" + dir_.string() + "' && '" + tool_ + "' " + args + " >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    Plat_InvalidateFileCache();
    // A crash of the tool comes back as the shell's 128 plus the signal number, or as -1 if the
    // shell itself did not exit, so it can't pass for an expected 1 or 2.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  KelPngImage Picture(u32 w, u32 h, int channels, u32 seed) {
    KelPngImage img;
    img.width = w;
    img.height = h;
    img.channels = channels;
    img.pixels.resize((size_t)w * h * channels);
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = (u8)(i * 13 + seed * 71 + i / 7);
    return img;
  }
  void Save(const std::string& name, const KelPngImage& img) {
    std::string error;
    ASSERT_TRUE(KelPng_Write((dir_ / name).string(), img, &error)) << error;
  }
  KelPngImage Load(const std::string& name) {
    KelPngImage img;
    std::string error;
    EXPECT_TRUE(KelPng_Read((dir_ / name).string(), &img, &error)) << error;
    return img;
  }
  std::string tool_;
};

TEST_F(KelMakeTest, KelFramesWithPlacementRoundTrip) {
  KelPngImage rgb = Picture(7, 5, 3, 1), rgba = Picture(4, 3, 4, 2), grey = Picture(3, 2, 1, 3);
  Save("a.png", rgb);
  Save("b.png", rgba);
  Save("c.png", grey);
  // Each --at stands before the picture it places, and a left-out third number becomes 0, as the
  // table below expects.
  ASSERT_EQ(Run("kel pic.kel a.png --at 10,20,1 b.png --at 3,4 c.png"), 0);

  EXPECT_EQ(Kel_GetFrameCount(nullptr, "pic.kel"), 3u);
  const u32 place[3][3] = {{0, 0, 0}, {10, 20, 1}, {3, 4, 0}};
  const KelPngImage* imgs[3] = {&rgb, &rgba, &grey};
  for (int n = 1; n <= 3; ++n) {
    KelFrameRecord r;
    u32 depth;
    ASSERT_TRUE(Kel_ReadFrameInfo(nullptr, "pic.kel", &r, &depth, n, 1));
    // Colour, alpha and grey pictures alike become 24-bit frames.
    EXPECT_EQ(depth, 24u);
    EXPECT_EQ(r.width, imgs[n - 1]->width);
    EXPECT_EQ(r.x, place[n - 1][0]);
    EXPECT_EQ(r.y, place[n - 1][1]);
    EXPECT_EQ(r.aux, place[n - 1][2]);
  }
  // The frame's planes are blue, green, red of the picture.
  std::vector<u8> planes(7 * 5 * 3);
  KelFrameRecord r;
  ASSERT_TRUE(Kel_DecodeFrameRgb(nullptr, "pic.kel", &r, planes.data(), planes.size(), 1, 0));
  // A plane is 7 * 5 = 35 bytes. Pixel 0 of this picture is (71, 84, 97), so the planes start with
  // 97 at 0, 84 at 35 and 71 at 70.
  EXPECT_EQ(planes[0], rgb.pixels[2]);
  EXPECT_EQ(planes[35], rgb.pixels[1]);
  EXPECT_EQ(planes[70], rgb.pixels[0]);

  ASSERT_EQ(Run("dump pic.kel out"), 0);
  EXPECT_EQ(Load("out-1.png").pixels, rgb.pixels);
  KelPngImage b = Load("out-2.png");
  ASSERT_EQ(b.channels, 3);
  for (size_t i = 0; i < 12; ++i)  // alpha dropped
    for (int c = 0; c < 3; ++c) ASSERT_EQ(b.pixels[3 * i + c], rgba.pixels[4 * i + c]);
  KelPngImage c = Load("out-3.png");
  // A grey picture comes back with three channels; the green one is compared.
  for (size_t i = 0; i < 6; ++i) ASSERT_EQ(c.pixels[3 * i + 1], grey.pixels[i]);
}

TEST_F(KelMakeTest, MasksFromAlphaOrGrey) {
  KelPngImage rgba = Picture(5, 4, 4, 4), grey = Picture(6, 2, 1, 5);
  Save("a.png", rgba);
  Save("g.png", grey);
  // By default a picture with alpha gives its alpha and a grey one its values; --from grey makes
  // the last picture use its brightness.
  ASSERT_EQ(Run("msk m.msk a.png g.png --from grey a.png"), 0);
  std::vector<u8> mask(20);
  KelFrameRecord r;
  ASSERT_TRUE(Kel_DecodeFrameToBuffer(nullptr, "m.msk", &r, mask.data(), mask.size(), 1, 0));
  for (size_t i = 0; i < 20; ++i) ASSERT_EQ(mask[i], rgba.pixels[4 * i + 3]);
  std::vector<u8> g(12);
  ASSERT_TRUE(Kel_DecodeFrameToBuffer(nullptr, "m.msk", &r, g.data(), g.size(), 2, 0));
  EXPECT_EQ(g, grey.pixels);
  ASSERT_TRUE(Kel_DecodeFrameToBuffer(nullptr, "m.msk", &r, mask.data(), mask.size(), 3, 0));
  const u8* p = rgba.pixels.data();
  // The weights add up to 256, so white stays 255. Here (28, 41, 54) gives 9872 >> 8 = 38.
  EXPECT_EQ(mask[0], (u8)((77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8));
  ASSERT_EQ(Run("dump m.msk d"), 0);
  EXPECT_EQ(Load("d-2.png").pixels, grey.pixels);
}

TEST_F(KelMakeTest, KalAndFil) {
  KelPngImage rgba = Picture(3, 3, 4, 6);
  Save("t.png", rgba);
  ASSERT_EQ(Run("kal t.kal t.png"), 0);
  KelFile k;
  Kel_FileOpen(&k, nullptr, "t.kal");
  ASSERT_EQ(k.status, KEL_FILE_OPEN);
  EXPECT_EQ(k.pixelKind, (u32)KEL_KIND_KAL);
  Kel_FileClose(&k);
  ASSERT_EQ(Run("dump t.kal o"), 0);
  // Unlike a .kel, a .kal keeps the alpha channel through the round trip.
  EXPECT_EQ(Load("o-1.png").pixels, rgba.pixels);

  KelPngImage grey = Picture(11, 3, 1, 7);
  Save("f.png", grey);
  ASSERT_EQ(Run("fil roof.fil --threshold 100 f.png"), 0);
  ASSERT_TRUE(Fil_Load(nullptr, "roof"));
  // Eleven pixels at one bit each take two bytes.
  EXPECT_EQ(g_FilMask.bytesPerRow, 2u);
  for (u32 y = 0; y < 3; ++y)
    for (u32 x = 0; x < 11; ++x) ASSERT_EQ(Fil_GetPixel((int)x, (int)y), grey.pixels[y * 11 + x] >= 100 ? 1 : 0);
  ASSERT_EQ(Run("dump roof.fil m"), 0);
  KelPngImage m = Load("m.png");
  for (size_t i = 0; i < m.pixels.size(); ++i) ASSERT_EQ(m.pixels[i], grey.pixels[i] >= 100 ? 255 : 0);
}

TEST_F(KelMakeTest, TipsFromText) {
  std::string list = "# glossary\nentry 4 用語\npage 一頁\npage two\n\ncategory 1 4\n";
  WriteBytes("list.txt", std::vector<u8>(list.begin(), list.end()));
  ASSERT_EQ(Run("tips tips.dat list.txt"), 0);
  g_Tips = new TipsData{};
  Tips_Load(g_Tips);
  // Category 1 lists entry 4 first, hence index 0. The list is UTF-8, and the tool converts it.
  EXPECT_STREQ(Tips_GetTitle(1, 0), "\x97\x70\x8c\xea");  // 用語 in CP932
  EXPECT_STREQ(Tips_GetPageText(1, 0, 1), "two");
  Tips_Destroy(g_Tips);
  g_Tips = nullptr;
}

TEST_F(KelMakeTest, RefusalsAndUsage) {
  WriteBytes("notpng.png", {1, 2, 3, 4});
  Save("a.png", Picture(2, 2, 3, 0));
  EXPECT_EQ(Run("kel out.kel notpng.png"), 1);
  EXPECT_EQ(Run("kel out.kel a.png missing.png"), 1);
  // A picture that can't be read leaves no output behind, even when an earlier one was good.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.kel"));
  EXPECT_EQ(Run("dump a.png x"), 1);
  // Status 2 means a wrong command line, here an --at without its y; status 1 means input that was
  // refused.
  EXPECT_EQ(Run("kel out.kel --at 1 a.png"), 2);
  EXPECT_EQ(Run("kel out.kel"), 2);
  EXPECT_EQ(Run("frobnicate x y"), 2);
  EXPECT_EQ(Run(""), 2);
  std::string list = "entry 300 bad\n";
  WriteBytes("bad.txt", std::vector<u8>(list.begin(), list.end()));
  EXPECT_EQ(Run("tips t.dat bad.txt"), 1);
  EXPECT_EQ(Run("info a.png"), 1);
}

}  // namespace
