// Animation planes: the timetable walk, the per-frame step, the cells drawn, loading an
// .anm file written by anm-make with its plane image, freeing, and the pause shift.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../data/kel_fixture.h"
#include "app/frame_loop.h"
#include "data/arc.h"
#include "gfx/anim_plane.h"
#include "gfx/layers.h"
#include "gfx/surface.h"
#include "gfx_test_display.h"
#include "test_support.h"

namespace {

// Animation o of plane p with the given cells; frameCount counted as a load does.
void SetAnimation(int p, int o, std::vector<u32> cells, std::vector<u32> ms, std::vector<u32> pct = {},
                  u32 loop = 0) {
  AnmAnimation& a = g_AnimPlanes[p].anim[o];
  a = {};
  a.loop = loop;
  u32 n = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    a.cell[i] = cells[i];
    a.durationMs[i] = i < ms.size() ? ms[i] : 0;
    a.percent[i] = i < pct.size() ? pct[i] : 0;
    if (cells[i] != ANM_CELL_END && n == i) n = (u32)i + 1;
  }
  g_AnimPlanes[p].obj[o] = {};
  g_AnimPlanes[p].obj[o].frameCount = n;
  g_AnimPlanes[p].obj[o].fraction = 1.0;
}

void Start(int p, int o, u32 now) {
  AnimObject& ob = g_AnimPlanes[p].obj[o];
  ob.playing = 1;
  ob.restarted = ob.stopAtEnd = 0;
  ob.startTime = now;
}

// Every layer shown, as the objects of a hidden layer do not run.
class AnimPlaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    for (LayerRecord& r : g_Layers) r.shown = 1;
  }
};

TEST_F(AnimPlaneTest, FrameAtTimeWalksTheTimetable) {
  SetAnimation(1, 0, {3, 4, ANM_CELL_END}, {100, 100});
  ASSERT_EQ(g_AnimPlanes[1].obj[0].frameCount, 2u);
  struct Case {
    i32 current, t, want;
  } cases[] = {
      {0, 0, 0},     {0, 100, 0},   // a cell lasts up to and including its end
      {0, 150, 1},   {1, 150, 1},
      {1, 250, -1},  // past the end
      {0, 250, 1},   // never more than one cell further per call
      {0, 10000, 1}, {0, -400, 0},  // a run that starts later holds its cell
      {1, -1, 1},
  };
  for (const Case& c : cases) {
    g_AnimPlanes[1].obj[0].current = c.current;
    double fraction = -1;
    EXPECT_EQ(Anim_FrameAtTime(0, 1, c.t, &fraction), c.want) << "current " << c.current << " t " << c.t;
    EXPECT_EQ(fraction, 1.0);
  }
  double f;
  EXPECT_EQ(Anim_FrameAtTime(0, 7, 0, &f), -1);
  EXPECT_EQ(Anim_FrameAtTime(100, 0, 0, &f), -1);
}

TEST_F(AnimPlaneTest, FadeInFraction) {
  SetAnimation(0, 2, {5, 6}, {100, 200}, {0, 50});
  g_AnimPlanes[0].obj[2].current = 1;
  struct Case {
    i32 t;
    double fraction;
  } cases[] = {{150, 0.5}, {100 + 99, 0.99}, {200, 1.0}, {300, 1.0}};
  for (const Case& c : cases) {
    double f = 0;
    EXPECT_EQ(Anim_FrameAtTime(2, 0, c.t, &f), 1);
    EXPECT_DOUBLE_EQ(f, c.fraction) << c.t;
  }
  double f = 0;
  Anim_FrameAtTime(2, 0, 150, &f);
  EXPECT_EQ((int)(f * 255), 127);  // the background's cell alpha
  // Percent and duration at their limits compute without overflow.
  SetAnimation(0, 3, {1}, {0xFFFFFFFFu}, {0xFFFFFFFFu});
  EXPECT_EQ(Anim_FrameAtTime(3, 0, 0x7FFFFFFF, &f), 0);
  EXPECT_GE(f, 0.0);
  EXPECT_LT(f, 1.0);
  // A frame count from a damaged save is held to the 100 cells.
  SetAnimation(0, 4, {1, 1}, {10, 10});
  g_AnimPlanes[0].obj[4].frameCount = 0xFFFFFFFFu;
  g_AnimPlanes[0].obj[4].current = 99;
  EXPECT_EQ(Anim_FrameAtTime(4, 0, 0x7FFFFFFF, &f), -1);
}

TEST_F(AnimPlaneTest, StepFinishesLoopsAndHolds) {
  g_AnimPlaneFramesLoaded[2] = 5;
  SetAnimation(2, 0, {3, 4, ANM_CELL_END}, {100, 100});        // runs once
  SetAnimation(2, 1, {1, 2}, {100, 100}, {}, 1);               // loops
  SetAnimation(2, 2, {1, 2}, {100, 100}, {}, 1);               // loops, told to end
  for (int o = 0; o < 3; ++o) Start(2, o, 1000);
  g_AnimPlanes[2].obj[0].scriptWait = 1;
  g_AnimPlanes[2].obj[2].stopAtEnd = 1;
  EXPECT_EQ(Anim_AnyObjectWaiting(), 1);

  EXPECT_EQ(Anim_StepPlanesAt(0, 1050), 0u);
  EXPECT_EQ(Anim_StepPlanesAt(0, 1150), 1u << 2);
  for (int o = 0; o < 3; ++o) EXPECT_EQ(g_AnimPlanes[2].obj[o].current, 1);
  EXPECT_NE(Anim_StepPlanesAt(0, 1250), 0u);

  const AnimObject& once = g_AnimPlanes[2].obj[0];
  EXPECT_TRUE(once.finished && !once.playing && !once.scriptWait);
  EXPECT_EQ(once.current, 1);
  EXPECT_EQ(Anim_AnyObjectWaiting(), 0);
  int slot = -1;
  const KelFrameRecord* rec = nullptr;
  ASSERT_EQ(Anim_ObjectCell(2, 0, &slot, &rec), 1);  // the last cell stays drawn
  EXPECT_EQ(slot, SLOT_PLANE_FIRST + SLOT_PLANE_STRIDE * 2 + 4);
  EXPECT_EQ(rec, &g_AnimPlanes[2].frames[4]);

  const AnimObject& loop = g_AnimPlanes[2].obj[1];
  EXPECT_TRUE(loop.playing && loop.restarted);
  EXPECT_EQ(loop.current, 0);
  EXPECT_EQ(loop.startTime, 1250u);
  const AnimObject& ended = g_AnimPlanes[2].obj[2];
  EXPECT_TRUE(ended.finished && !ended.playing);

  // Planes before `from` are left alone.
  SetAnimation(0, 0, {1, 2}, {10, 10});
  Start(0, 0, 0);
  EXPECT_EQ(Anim_StepPlanesAt(1, 5000), 1u << 2);  // only the looping object of plane 2
  EXPECT_EQ(g_AnimPlanes[0].obj[0].current, 0);
}

TEST_F(AnimPlaneTest, OneCellPerStepAfterALongPause) {
  SetAnimation(3, 0, {1, 2, 3, 4}, {100, 100, 100, 100});
  Start(3, 0, 0);
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    Anim_StepPlanesAt(0, 60000);
    seen.push_back(g_AnimPlanes[3].obj[0].playing ? g_AnimPlanes[3].obj[0].current : -1);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, -1, -1}));
}

TEST_F(AnimPlaneTest, FutureStartHoldsTheCurrentCell) {
  // A restored game starts its objects 500 ms ahead of the clock: until then the cell
  // stays, and nothing is reported as changed.
  SetAnimation(4, 7, {1, 2, 3}, {100, 100, 100});
  Start(4, 7, 10500);
  for (u32 now = 10000; now < 10500; now += 15) {
    ASSERT_EQ(Anim_StepPlanesAt(0, now), 0u) << now;
    ASSERT_EQ(g_AnimPlanes[4].obj[7].current, 0);
  }
  EXPECT_EQ(Anim_StepPlanesAt(0, 10650), 1u << 4);
  EXPECT_EQ(g_AnimPlanes[4].obj[7].current, 1);
  // The same across the clock's wrap.
  SetAnimation(5, 0, {1, 2}, {100, 100});
  Start(5, 0, 100);
  EXPECT_EQ(Anim_StepPlanesAt(5, 0xFFFFFF00u), 0u);
  EXPECT_EQ(g_AnimPlanes[5].obj[0].current, 0);
  EXPECT_TRUE(g_AnimPlanes[5].obj[0].playing);
}

TEST_F(AnimPlaneTest, RedrawAndBackgroundFade) {
  g_AnimPlanes[3].redraw = 1;
  EXPECT_EQ(Anim_StepPlanesAt(0, 0), 7u);
  EXPECT_EQ(g_AnimPlanes[3].redraw, 0u);
  EXPECT_EQ(Anim_StepPlanesAt(0, 0), 0u);
  // A background cell fading in asks for a recomposition every frame; a character
  // layer's does not.
  SetAnimation(0, 0, {1}, {200}, {50});
  SetAnimation(1, 0, {1}, {200}, {50});
  Start(0, 0, 0);
  Start(1, 0, 0);
  EXPECT_EQ(Anim_StepPlanesAt(0, 30), 1u);
  EXPECT_EQ(Anim_StepPlanesAt(0, 60), 1u);
  EXPECT_EQ(Anim_StepPlanesAt(0, 150), 0u);
}

TEST_F(AnimPlaneTest, CellsDrawnOnlyWhenTheyExist) {
  g_AnimPlaneFramesLoaded[1] = 3;
  SetAnimation(1, 0, {0, 2, 3, 0xFFFFFFFEu}, {10, 10, 10, 10});
  Start(1, 0, 0);
  struct Case {
    i32 current;
    int draws;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {-1, 0}};
  for (const Case& c : cases) {
    g_AnimPlanes[1].obj[0].current = c.current;
    int slot = -1;
    EXPECT_EQ(Anim_ObjectCell(1, 0, &slot, nullptr), c.draws) << c.current;
    if (c.draws) {
      EXPECT_EQ(slot, SLOT_PLANE_FIRST + SLOT_PLANE_STRIDE + 2);
    }
  }
  g_AnimPlanes[1].obj[0].current = 1;
  g_AnimPlanes[1].obj[0].playing = 0;  // stopped: nothing
  EXPECT_EQ(Anim_ObjectCell(1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Anim_ObjectCell(-1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Anim_ObjectCell(1, 100, nullptr, nullptr), 0);
}

TEST_F(AnimPlaneTest, HiddenLayerIsNotAnimated) {
  SetAnimation(2, 0, {1, 2}, {100, 100});
  Start(2, 0, 1000);
  g_AnimPlanes[2].redraw = 1;
  g_Layers[2].shown = 0;
  // Its objects stand still; a redraw request is still answered.
  EXPECT_EQ(Anim_StepPlanesAt(0, 1150), 7u);
  EXPECT_EQ(g_AnimPlanes[2].obj[0].current, 0);
  EXPECT_EQ(Anim_StepPlanesAt(0, 1160), 0u);
  g_Layers[2].shown = 1;
  EXPECT_EQ(Anim_StepPlanesAt(0, 1170), 1u << 2);
  EXPECT_EQ(g_AnimPlanes[2].obj[0].current, 1);
}

TEST_F(AnimPlaneTest, PauseShiftMovesPlayingObjects) {
  std::memcpy(g_AnimPlanes[2].name, "face", 5);
  g_Layers[2].animated = 1;
  Start(2, 0, 1000);
  g_AnimPlanes[2].obj[1].startTime = 1000;  // stopped: stays
  Start(3, 0, 1000);                         // its layer shows no plane
  App_ShiftTimersAfterPause(10000);
  EXPECT_EQ(g_AnimPlanes[2].obj[0].startTime, 11000u);
  EXPECT_EQ(g_AnimPlanes[2].obj[1].startTime, 1000u);
  EXPECT_EQ(g_AnimPlanes[3].obj[0].startTime, 1000u);
}

TEST_F(AnimPlaneTest, LipSyncAndWaitsKeepToTheirObjects) {
  Anim_StartLipSync(6, 99, 1234);
  EXPECT_TRUE(g_AnimPlanes[6].obj[99].playing);
  EXPECT_EQ(g_AnimPlanes[6].obj[99].startTime, 1234u);
  Anim_SetStopAtEnd(6, 99);
  EXPECT_EQ(g_AnimPlanes[6].obj[99].stopAtEnd, 1u);
  AnimPlane before = g_AnimPlanes[6];
  Anim_StartLipSync(7, 0, 1);
  Anim_StartLipSync(0, -1, 1);
  Anim_SetStopAtEnd(-1, 0);
  EXPECT_EQ(std::memcmp(&before, &g_AnimPlanes[6], sizeof before), 0);
  g_AnimPlanes[6].obj[5].scriptWait = 1;
  g_AnimPlanes[0].obj[0].scriptWait = 1;
  Anim_ClearScriptWaits();
  EXPECT_EQ(Anim_AnyObjectWaiting(), 0);
}

// ---- files ----------------------------------------------------------------------------

class AnimFileTest : public KelDirTest {
 protected:
  void SetUp() override {
    KelDirTest::SetUp();
    Test_ResetEngine();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    tool_ = std::string(ENGINE_BIN_DIR) + "/anm-make";
    if (access(tool_.c_str(), X_OK) != 0) GTEST_SKIP() << "anm-make not built";
  }
  void TearDown() override {
    display_.reset();
    KelDirTest::TearDown();
  }
  // Runs anm-make on a description; returns the .anm bytes.
  std::vector<u8> MakeAnm(const std::string& text) {
    std::ofstream(dir_ / "in.txt") << text;
    std::string cmd = "cd '" + dir_.string() + "' && '" + tool_ + "' out.anm in.txt >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << text;
    return ReadBytes("out.anm");
  }
  // A plane image of n frames in the archive the plane rule picks for it.
  void WritePlaneImage(int p, const std::string& stem, u32 n, std::vector<std::pair<std::string, std::vector<u8>>> extra = {}) {
    std::vector<KelWriterFrame> frames;
    for (u32 i = 0; i < n; ++i) frames.push_back(PatternFrame(i == 0 ? 8 : 2, i == 0 ? 6 : 2, 3, i, i, 2 * i, 1));
    std::string kel = stem + ".kel";
    char archive[ARC_PLANE_NAME_BUFFER] = {};
    if (p == 0) std::snprintf(archive, sizeof archive, "%s", Arc_SelectImageArchive(kel.c_str()));
    else Arc_SelectPlaneArchive(kel.c_str(), archive);
    extra.push_back({kel, BuildKel(KEL_MAGIC, 24, frames)});
    WriteArchive(archive, extra);
  }
  std::unique_ptr<GfxTestDisplay> display_;
  std::string tool_;
};

TEST_F(AnimFileTest, LoadsAnmAndPlaneImageThenFrees) {
  std::vector<u8> anm = MakeAnm("name eyes\nanim 0\ncell 1 100\ncell 2 100 50\nanim 99 loop\ncell 2 30\n");
  ASSERT_EQ(anm.size(), ANM_FILE_SIZE);
  WritePlaneImage(3, "eyes", 3, {{"eyes.anm", anm}});
  char archive[ARC_PLANE_NAME_BUFFER] = {};
  Arc_SelectPlaneArchive("eyes.kel", archive);

  ASSERT_EQ(Anim_LoadAnmFile("eyes.anm", archive, 3), 1);
  const AnimPlane& pl = g_AnimPlanes[3];
  EXPECT_STREQ(pl.name, "eyes");
  EXPECT_EQ(pl.obj[0].frameCount, 2u);
  EXPECT_EQ(pl.anim[0].percent[1], 50u);
  EXPECT_EQ(pl.obj[99].frameCount, 1u);
  EXPECT_EQ(pl.anim[99].loop, 1u);
  EXPECT_EQ(pl.obj[50].frameCount, 0u);  // never named: no cells
  EXPECT_EQ(g_AnimPlaneFramesLoaded[3], 3u);
  for (int i = 0; i < 3; ++i) {
    int slot = Anim_FrameSlot(3, i);
    EXPECT_NE(Gfx_SlotSurface(slot), nullptr) << i;
    EXPECT_EQ(pl.frames[i].x, (u32)i);
    EXPECT_EQ(pl.frames[i].y, (u32)(2 * i));
  }
  EXPECT_EQ(Gfx_SlotSurface(Anim_FrameSlot(3, 3)), nullptr);

  // keep: the surfaces go, the record stays; then the record goes too.
  Anim_FreePlane(3, 1);
  EXPECT_EQ(Gfx_SlotSurface(Anim_FrameSlot(3, 0)), nullptr);
  EXPECT_EQ(g_SurfaceSlotSource[Anim_FrameSlot(3, 0)].imageName[0], 0);
  EXPECT_STREQ(g_AnimPlanes[3].name, "eyes");
  ASSERT_EQ(Anim_LoadPlaneImage(3), 1);
  Anim_FreePlane(3, 0);
  EXPECT_EQ(Gfx_SlotSurface(Anim_FrameSlot(3, 2)), nullptr);
  EXPECT_EQ(g_AnimPlanes[3].name[0], 0);
  EXPECT_EQ(g_AnimPlanes[3].obj[0].frameCount, 0u);
}

TEST_F(AnimFileTest, LongAndMissingFilesFailAndShortOnesLoadWhatTheyHold) {
  std::vector<u8> anm = MakeAnm("name bg\nanim 0\ncell 1 10\ncell 2 20\n");
  std::vector<u8> longFile = anm;
  longFile.push_back(0);
  WriteBytes("long.anm", longFile);
  std::memcpy(g_AnimPlanes[0].name, "before", 7);
  g_AnimPlanes[0].anim[0].cell[0] = 77;
  for (const char* name : {"long.anm", "missing.anm"}) {
    EXPECT_EQ(Anim_LoadAnmFile(name, "", 0), 0) << name;
    EXPECT_STREQ(g_AnimPlanes[0].name, "before") << name;
    EXPECT_EQ(g_AnimPlanes[0].anim[0].cell[0], 77u) << name;
  }
  // A whole file whose image is missing loads its timetable but fails.
  WriteBytes("whole.anm", anm);
  EXPECT_EQ(Anim_LoadAnmFile("whole.anm", "", 0), 0);
  EXPECT_STREQ(g_AnimPlanes[0].name, "bg");
  EXPECT_EQ(Anim_LoadAnmFile("whole.anm", "", 7), 0);

  // A file that ends two bytes into the second cell: the fields it holds whole are read,
  // the rest keep their values, and the plane loads.
  const size_t cut = ANIM_NAME_SIZE + 4 + 12 + 2;
  WritePlaneImage(2, "bg", 2, {{"short.anm", std::vector<u8>(anm.begin(), anm.begin() + (long)cut)}});
  char archive[ARC_PLANE_NAME_BUFFER] = {};
  Arc_SelectPlaneArchive("bg.kel", archive);
  AnimPlane& pl = g_AnimPlanes[2];
  pl.anim[0].cell[1] = 55;
  pl.anim[0].durationMs[1] = 66;
  pl.anim[7].loop = 9;
  ASSERT_EQ(Anim_LoadAnmFile("short.anm", archive, 2), 1);
  EXPECT_STREQ(pl.name, "bg");
  EXPECT_EQ(pl.anim[0].cell[0], 1u);
  EXPECT_EQ(pl.anim[0].durationMs[0], 10u);
  EXPECT_EQ(pl.anim[0].cell[1], 55u);
  EXPECT_EQ(pl.anim[0].durationMs[1], 66u);
  EXPECT_EQ(pl.anim[7].loop, 9u);
  EXPECT_EQ(g_AnimPlaneFramesLoaded[2], 2u);
  Anim_FreePlane(2, 0);
  // Shorter than its name: only the plane's own (empty) name is left, and no image.
  WriteBytes("tiny.anm", std::vector<u8>(anm.begin(), anm.begin() + 5));
  EXPECT_EQ(Anim_LoadAnmFile("tiny.anm", "", 2), 0);
  EXPECT_EQ(pl.name[0], 0);
}

TEST_F(AnimFileTest, NameGetsItsNulAndFramesStopAtOneHundred) {
  std::vector<u8> anm = MakeAnm("name many\n");
  for (int i = 0; i < ANIM_NAME_SIZE; ++i) anm[i] = 'm';  // 13 bytes, no NUL
  AnimPlane plane{};
  ASSERT_EQ(Anim_ParseAnm(anm.data(), anm.size(), &plane), 1);
  EXPECT_EQ(std::string(plane.name), "mmmmmmmmmmmm");
  anm.push_back(0);
  EXPECT_EQ(Anim_ParseAnm(anm.data(), anm.size(), &plane), 0);

  WriteBytes("many.anm", MakeAnm("name many\n"));
  WritePlaneImage(1, "many", 101);
  ASSERT_EQ(Anim_LoadAnmFile("many.anm", nullptr, 1), 1);
  EXPECT_EQ(g_AnimPlaneFramesLoaded[1], 100u);
  EXPECT_NE(Gfx_SlotSurface(Anim_FrameSlot(1, 99)), nullptr);
  EXPECT_EQ(Gfx_SlotSurface(Anim_FrameSlot(2, 0)), nullptr);  // the next plane's first slot
  Anim_FreePlane(1, 0);
  EXPECT_EQ(Gfx_SlotSurface(Anim_FrameSlot(1, 99)), nullptr);
}

TEST_F(AnimFileTest, FreeReleasesLoadedFramesWhenTheImageIsGone) {
  WriteBytes("gone.anm", MakeAnm("name gone\n"));
  WritePlaneImage(2, "gone", 2);
  ASSERT_EQ(Anim_LoadAnmFile("gone.anm", nullptr, 2), 1);
  char archive[ARC_PLANE_NAME_BUFFER] = {};
  Arc_SelectPlaneArchive("gone.kel", archive);
  std::filesystem::remove(dir_ / archive);
  Plat_InvalidateFileCache();
  Anim_FreePlane(2, 0);
  EXPECT_EQ(Gfx_SlotSurface(Anim_FrameSlot(2, 0)), nullptr);
  EXPECT_EQ(Gfx_SlotSurface(Anim_FrameSlot(2, 1)), nullptr);
  EXPECT_EQ(g_AnimPlanes[2].name[0], 0);
  // Nothing loaded and nothing to find: the record is left as it is.
  std::memcpy(g_AnimPlanes[4].name, "none", 5);
  Anim_FreePlane(4, 0);
  EXPECT_STREQ(g_AnimPlanes[4].name, "none");
}

}  // namespace
