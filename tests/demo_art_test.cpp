// The built demo game's pictures: each lies in the archive that the engine's selection
// rules name for it, and every frame decodes through the engine's readers at the size
// the engine expects of that picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/arc.h"
#include "data/kel.h"
#include "platform/plat.h"
#include "test_support.h"

namespace {

enum Rule { IMAGE, PLANE, EFFECT };

struct Expected {
  const char* name;
  Rule rule;
  u32 depth;   // 24 picture, 8 mask
  u32 frames;  // frame count
  u32 width, height;  // of frame 1
};

// The names and sizes the engine looks up: backgrounds and the inset strip, character
// layers (with their expression frames) and the animation plane, faces (280 x 325), the
// window style with its 33 button frames, its button map and the choice windows (852 x 61), the click-wait
// sheet (ten 32 x 36 cells), and the start-up pictures and masks.
const Expected kPictures[] = {
    {"bg01.kel", IMAGE, 24, 1, 1920, 720},      {"bg02.kel", IMAGE, 24, 1, 1280, 720},
    {"bg03.kel", IMAGE, 24, 1, 1920, 720},      {"bg04.kel", IMAGE, 24, 1, 1280, 720},
    {"inset01.kel", IMAGE, 24, 1, 800, 300},    {"inset01.msk", IMAGE, 8, 1, 800, 300},
    {"ch_aoi.kel", PLANE, 24, 3, 600, 720},     {"ch_aoi.msk", PLANE, 8, 1, 600, 720},
    {"ch_ren.kel", PLANE, 24, 3, 600, 720},     {"ch_ren.msk", PLANE, 8, 1, 600, 720},
    {"ch_mei.kel", PLANE, 24, 3, 600, 720},     {"ch_mei.msk", PLANE, 8, 1, 600, 720},
    {"ch_aoi_p.kel", PLANE, 24, 5, 600, 720},   {"ch_aoi_p.msk", PLANE, 8, 1, 600, 720},
    {"f_aoi1.kel", IMAGE, 24, 1, 280, 325},     {"f_aoi1.msk", IMAGE, 8, 1, 280, 325},
    {"f_ren2.kel", IMAGE, 24, 1, 280, 325},     {"f_mei3.msk", IMAGE, 8, 1, 280, 325},
    {"WinBase0.kel", IMAGE, 24, 34, 1048, 166}, {"WinBase0.msk", IMAGE, 8, 34, 1048, 166},
    {"Winip0.msk", IMAGE, 8, 1, 1048, 166},
    {"SelWnd00.kel", IMAGE, 24, 1, 852, 61}, {"SelWnd01.kel", IMAGE, 24, 1, 852, 61},
    {"SelWnd02.kel", IMAGE, 24, 1, 852, 61}, {"SelWnd00.msk", IMAGE, 8, 1, 852, 61},
    {"SelWnd01.msk", IMAGE, 8, 1, 852, 61}, {"SelWnd02.msk", IMAGE, 8, 1, 852, 61},
    {"clkwait.kel", IMAGE, 24, 1, 320, 36}, {"clkwait.msk", IMAGE, 8, 1, 320, 36},
    {"snow.kel", IMAGE, 24, 1, 200, 128}, {"snow.msk", IMAGE, 8, 1, 200, 128},
    {"rain.kel", IMAGE, 24, 1, 80, 150}, {"rain.msk", IMAGE, 8, 1, 80, 150},
    {"rain2.kel", IMAGE, 24, 1, 80, 150},
    {"rain3.kel", IMAGE, 24, 1, 450, 518}, {"rain3.msk", IMAGE, 8, 1, 450, 518},
    {"sun.kel", IMAGE, 24, 1, 408, 484}, {"sun.msk", IMAGE, 8, 1, 408, 484},
    {"light.kel", IMAGE, 24, 1, 128, 128},
    {"sakura_l.kel", IMAGE, 24, 1, 408, 1080}, {"sakura_l.msk", IMAGE, 8, 1, 408, 1080},
    {"sakura_m.kel", IMAGE, 24, 1, 206, 540}, {"sakura_m.msk", IMAGE, 8, 1, 206, 540},
    {"sakura_s.kel", IMAGE, 24, 1, 106, 270}, {"sakura_s.msk", IMAGE, 8, 1, 106, 270},
    {"SaveEf.msk", IMAGE, 8, 1, 1280, 720}, {"rule01.msk", IMAGE, 8, 1, 1280, 720},
    {"novel.kel", IMAGE, 24, 1, 1280, 720}, {"novel.msk", IMAGE, 8, 1, 1280, 720},
    {"tdfilt.kel", IMAGE, 24, 1, 1280, 720}, {"tdfilt.msk", IMAGE, 8, 1, 1280, 720},
    {"new.kel", IMAGE, 24, 1, 28, 10}, {"new.msk", IMAGE, 8, 1, 28, 10},
    {"save.kel", IMAGE, 24, 21, 1280, 720}, {"save.msk", IMAGE, 8, 21, 1280, 720},
    {"saveip.msk", IMAGE, 8, 1, 1280, 720},
    {"load.kel", IMAGE, 24, 21, 1280, 720}, {"load.msk", IMAGE, 8, 21, 1280, 720},
    {"loadip.msk", IMAGE, 8, 1, 1280, 720},
    {"chatns.kel", IMAGE, 24, 1, 1280, 720},
    {"chatwnd.kel", IMAGE, 24, 1, 272, 288}, {"chatwnd.msk", IMAGE, 8, 1, 272, 288},
    {"fog.msk", IMAGE, 8, 1, 800, 600},
    {"sepfrm.kel", IMAGE, 24, 1, 1280, 720}, {"sepfrm.msk", IMAGE, 8, 1, 1280, 720},
    {"fairy.kel", EFFECT, 24, 1, 64, 8}, {"fairy.msk", EFFECT, 8, 1, 64, 8},
    {"ime_bar.kel", IMAGE, 24, 12, 174, 48}, {"ime_bar.msk", IMAGE, 8, 12, 174, 48},
    {"ime_cmd.kel", IMAGE, 24, 1, 1280, 40}, {"ime_cmd.msk", IMAGE, 8, 1, 1280, 40},
};

std::string ArchiveOf(const char* name, Rule rule) {
  if (rule == IMAGE) return Arc_SelectImageArchive(name);
  if (rule == EFFECT) return "effect.arc";
  char buf[ARC_PLANE_NAME_BUFFER];
  Arc_SelectPlaneArchive(name, buf);
  return buf;
}

class DemoArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();  // InstallType 0, no source folder: archives come from the working directory
    char buf[4096];
    oldCwd_ = getcwd(buf, sizeof buf) ? buf : "/";
    std::string game = std::string(ENGINE_BIN_DIR) + "/demo/game";
    ASSERT_EQ(access((game + "/CHIP.ARC").c_str(), R_OK), 0) << "build the demo game (target demo_game) first";
    Plat_SetWorkingDirectory(game.c_str());
  }
  void TearDown() override { Plat_SetWorkingDirectory(oldCwd_.c_str()); }

  KelFrameRecord Frame(const std::string& archive, const char* name, int n, u32* depth) {
    KelFrameRecord r{};
    EXPECT_TRUE(Kel_ReadFrameInfo(archive.c_str(), name, &r, depth, n, 1)) << name << " frame " << n;
    return r;
  }

  std::vector<u8> DecodeRgb(const std::string& archive, const char* name, int n, const KelFrameRecord& r) {
    std::vector<u8> planes((size_t)r.width * r.height * 3);
    KelFrameRecord got{};
    EXPECT_TRUE(Kel_DecodeFrameRgb(archive.c_str(), name, &got, planes.data(), planes.size(), n, 0, 1))
        << name << " frame " << n;
    return planes;
  }

  std::string oldCwd_;
};

TEST_F(DemoArtTest, EveryPictureLiesWhereTheRulesLookAndDecodesAtItsSize) {
  for (const Expected& e : kPictures) {
    SCOPED_TRACE(e.name);
    std::string archive = ArchiveOf(e.name, e.rule);
    ASSERT_EQ(Kel_GetFrameCount(archive.c_str(), e.name), e.frames) << "in " << archive;
    for (u32 n = 1; n <= e.frames; ++n) {
      u32 depth = 0;
      KelFrameRecord r = Frame(archive, e.name, (int)n, &depth);
      EXPECT_EQ(depth, e.depth);
      if (n == 1) {
        EXPECT_EQ(r.width, e.width);
        EXPECT_EQ(r.height, e.height);
        EXPECT_EQ(r.x, 0u);
        EXPECT_EQ(r.y, 0u);
        // Frame 1 of a picture goes through the surface loader, which refuses odd widths.
        EXPECT_EQ(r.width % 2, 0u);
      }
      if (e.depth == 8) {
        std::vector<u8> buf((size_t)r.width * r.height);
        KelFrameRecord got{};
        EXPECT_TRUE(Kel_DecodeFrameToBuffer(archive.c_str(), e.name, &got, buf.data(), buf.size(), (int)n, 0));
      } else {
        DecodeRgb(archive, e.name, (int)n, r);
      }
    }
  }
}

TEST_F(DemoArtTest, MasksMatchTheirPicturesFrameByFrame) {
  int pairs = 0;
  for (const Expected& e : kPictures) {
    std::string name = e.name;
    if (e.depth != 24 || name.size() < 5) continue;
    std::string mask = name.substr(0, name.size() - 4) + ".msk";
    std::string ka = ArchiveOf(e.name, e.rule), ma = ArchiveOf(mask.c_str(), e.rule);
    u32 masks = Kel_GetFrameCount(ma.c_str(), mask.c_str());
    if (masks == 0) continue;  // pictures drawn without a mask (backgrounds, light, noise)
    SCOPED_TRACE(name);
    ++pairs;
    // Layer masks cover frame 1 only; the window style and the IME bar mask every frame.
    u32 n = masks == 1 ? 1 : e.frames;
    EXPECT_TRUE(masks == 1 || masks == e.frames);
    for (u32 i = 1; i <= n; ++i) {
      u32 d;
      KelFrameRecord p = Frame(ka, e.name, (int)i, &d), m = Frame(ma, mask.c_str(), (int)i, &d);
      EXPECT_EQ(p.width, m.width) << "frame " << i;
      EXPECT_EQ(p.height, m.height) << "frame " << i;
    }
  }
  EXPECT_EQ(pairs, 30);  // every masked picture of the table (faces, layers, window, sheets, inset, frame, save/load ...)
}

// Expression frames and animation cells are keyed on pure green: they must lie inside
// the figure, carry the aux flag, and start with a green top-left pixel (the colour key a
// cell's surface takes from its picture).
TEST_F(DemoArtTest, ExpressionFramesAndCellsAreKeyedPatchesInsideTheFigure) {
  for (const char* name : {"ch_aoi.kel", "ch_ren.kel", "ch_mei.kel", "ch_aoi_p.kel"}) {
    SCOPED_TRACE(name);
    std::string archive = ArchiveOf(name, PLANE);
    EXPECT_EQ(archive, "Chip_c.arc");
    u32 count = Kel_GetFrameCount(archive.c_str(), name);
    ASSERT_GE(count, 3u);
    for (u32 n = 2; n <= count; ++n) {
      u32 depth;
      KelFrameRecord r = Frame(archive, name, (int)n, &depth);
      EXPECT_EQ(r.aux, 1u);
      EXPECT_GT(r.width, 0u);
      EXPECT_LE(r.x + r.width, 600u);
      EXPECT_LE(r.y + r.height, 720u);
      std::vector<u8> planes = DecodeRgb(archive, name, (int)n, r);
      size_t px = (size_t)r.width * r.height;
      ASSERT_EQ(planes.size(), px * 3);
      EXPECT_EQ(planes[0], 0) << "blue";
      EXPECT_EQ(planes[px], 255) << "green";
      EXPECT_EQ(planes[2 * px], 0) << "red";
      size_t green = 0;
      for (size_t i = 0; i < px; ++i) green += planes[i] == 0 && planes[px + i] == 255 && planes[2 * px + i] == 0;
      EXPECT_LT(green, px) << "frame " << n << " changes nothing";
    }
  }
  // Frame 1 of a figure holds no pure green, which appended frames would read as a hole.
  std::string archive = ArchiveOf("ch_aoi.kel", PLANE);
  u32 depth;
  KelFrameRecord r = Frame(archive, "ch_aoi.kel", 1, &depth);
  std::vector<u8> planes = DecodeRgb(archive, "ch_aoi.kel", 1, r);
  size_t px = (size_t)r.width * r.height;
  for (size_t i = 0; i < px; ++i)
    ASSERT_FALSE(planes[i] == 0 && planes[px + i] == 255 && planes[2 * px + i] == 0) << "pixel " << i;
}

// The button map names buttons 1..10 exactly where the window style places their
// pictures (table frames 1..10 are state 0 of buttons 0..9: file frames 2..11).
TEST_F(DemoArtTest, ButtonMapMatchesTheButtonFrames) {
  std::string archive = ArchiveOf("Winip0.msk", IMAGE);
  std::vector<u8> map(1048 * 166);
  KelFrameRecord got{};
  ASSERT_TRUE(Kel_DecodeFrameToBuffer(archive.c_str(), "Winip0.msk", &got, map.data(), map.size(), 1, 0));
  for (u8 v : map) ASSERT_LE(v, 10);
  std::string style = ArchiveOf("WinBase0.kel", IMAGE);
  for (int button = 0; button < 10; ++button) {
    SCOPED_TRACE(button);
    for (int state = 0; state < 3; ++state) {
      u32 depth;
      KelFrameRecord r = Frame(style, "WinBase0.kel", 2 + button + 10 * state, &depth);
      ASSERT_LE(r.x + r.width, 1048u);
      ASSERT_LE(r.y + r.height, 166u);
      EXPECT_EQ(map[(r.y + r.height / 2) * 1048 + r.x + r.width / 2], button + 1) << "state " << state;
    }
  }
  // The lit pictures of quick save, skip and auto (table frames 31..33) sit on those buttons.
  const int lit[3] = {1, 5, 7};
  for (int i = 0; i < 3; ++i) {
    u32 depth;
    KelFrameRecord r = Frame(style, "WinBase0.kel", 32 + i, &depth);
    EXPECT_EQ(map[(r.y + r.height / 2) * 1048 + r.x + r.width / 2], lit[i] + 1);
  }
}

// The animation plane's timetable: 120,413 bytes in the plane archive, naming its
// picture, with cells that exist in that picture.
TEST_F(DemoArtTest, PlaneTimetableNamesItsPictureAndItsCells) {
  std::string archive = ArchiveOf("ch_aoi_p.anm", PLANE);
  u32 size = 0;
  FILE* f = Arc_OpenEntry(archive.c_str(), "ch_aoi_p.anm", &size, 0);
  ASSERT_NE(f, nullptr);
  std::vector<u8> b(size);
  ASSERT_EQ(std::fread(b.data(), 1, size, f), size);
  std::fclose(f);
  ASSERT_EQ(size, 120413u);
  EXPECT_STREQ((const char*)b.data(), "ch_aoi_p");
  u32 frames = Kel_GetFrameCount(archive.c_str(), "ch_aoi_p.kel");
  auto u32At = [&](size_t off) { u32 v; std::memcpy(&v, &b[off], 4); return v; };
  int played = 0;
  for (int a = 0; a < 100; ++a) {
    size_t base = 13 + (size_t)a * 1204;
    for (int i = 0; i < 100; ++i) {
      u32 cell = u32At(base + 4 + 12 * i);
      if (cell == 0xFFFFFFFFu) break;
      if (i == 0) ++played;
      EXPECT_LT(cell, frames) << "animation " << a << " cell " << i;
      EXPECT_GT(u32At(base + 8 + 12 * i), 0u) << "a cell of no time";
    }
  }
  EXPECT_EQ(played, 2);  // blinking and speaking
}

}  // namespace

// The fuzz target's copy (demo-art --small-frames): every picture where the full one is,
// with as many frames, frame 1 as it was, and each later frame cut to at most 8 x 8 at its
// own place, so that screens still open and masks still match their pictures.
TEST_F(DemoArtTest, SmallFramesKeepEveryPictureItsCountAndItsFirstFrame) {
  const std::string tool = std::string(ENGINE_BIN_DIR) + "/demo-art";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "demo-art not built";
  struct Frames {
    u32 count = 0;
    std::vector<KelFrameRecord> records;
  };
  auto readAll = [&] {
    std::vector<Frames> all;
    for (const Expected& e : kPictures) {
      Frames f;
      const std::string archive = ArchiveOf(e.name, e.rule);
      f.count = Kel_GetFrameCount(archive.c_str(), e.name);
      for (u32 n = 1; n <= f.count; ++n) {
        u32 depth = 0;
        f.records.push_back(Frame(archive, e.name, (int)n, &depth));
      }
      all.push_back(f);
    }
    return all;
  };
  const std::vector<Frames> full = readAll();

  char dir[] = "/tmp/demo-art-small.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cmd = "'" + tool + "' --small-frames '" + dir + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ASSERT_TRUE(Plat_SetWorkingDirectory(dir));
  const std::vector<Frames> small = readAll();
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());

  for (size_t i = 0; i < full.size(); ++i) {
    SCOPED_TRACE(kPictures[i].name);
    ASSERT_EQ(small[i].count, full[i].count);
    for (u32 n = 0; n < full[i].count; ++n) {
      const KelFrameRecord &a = full[i].records[n], &b = small[i].records[n];
      EXPECT_EQ(b.x, a.x) << "frame " << n + 1;
      EXPECT_EQ(b.y, a.y) << "frame " << n + 1;
      if (n == 0) {
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
      } else {
        EXPECT_EQ(b.width, std::min(a.width, 8u)) << "frame " << n + 1;
        EXPECT_EQ(b.height, std::min(a.height, 8u)) << "frame " << n + 1;
      }
    }
  }
}
