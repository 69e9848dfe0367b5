// The plane commands: loading a plane, starting, ending, stopping and placing objects,
// and their operand checks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "../gfx/gfx_test_display.h"
#include "data/arc.h"
#include "data/arc_writer.h"
#include "data/kel_writer.h"
#include "gfx/anim_plane.h"
#include "gfx/layers.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "test_support.h"

namespace {

// Puts all four edges into one string, so that a single comparison covers the rectangle and a
// failure prints it whole.
std::string Rect(const GfxRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A zero timer wait ends the frame before the end of the body is reached; running off the end
// would show a box and upset the checks for no boxes.
Bytes& Yield(Bytes& b) { return b.u8_(OP_TIMER_WAIT).u8_(0).u8_(0); }
// Marks that the script ran on: variable 10 = 1.
Bytes& Mark(Bytes& b) { return b.Var(1, 10, 1); }

// Operands are given as int and cut to a byte, so -1 is written as 0xFF and tests that the command
// reads it as signed.
Bytes& Object(Bytes& b, u8 op, int p, int o, int flag) { return b.u8_(op).u8_((u8)p).u8_((u8)o).u8_((u8)flag).u8_(0); }
Bytes& CellPos(Bytes& b, int p, int cell, int yield, int x, int y) {
  return b.u8_(OP_PLANE_CELL_POS).u8_((u8)p).u8_((u8)cell).u8_((u8)yield).u16_((u16)x).u16_((u16)y).u8_(0);
}
// With fromVar 1, x is the number of a variable that holds the coordinate while y stays literal;
// with 0 both are literal.
Bytes& PlaneLoad(Bytes& b, int layer, int x, int y, int fromVar, const std::string& name) {
  return b.u8_(OP_PLANE_LOAD).u8_((u8)layer).u16_((u16)x).u16_((u16)y).u8_((u8)fromVar).str(name);
}

class PlaneCommands : public ::testing::Test {
 protected:
  void SetUp() override { Test_ResetEngine(); }
  // Runs a single frame; later frames need further Scr_Run calls with a later time.
  int Run(const Bytes& body, u32 now = 1000) {
    dir.WriteScript("start", body.b);
    EXPECT_EQ(Scr_LoadScript("start"), 1);
    return Scr_Run(now, 0);
  }
  TempGameDir dir;
};

// Planes run from 0 to 6 and objects from 0 to 99. A refused command must leave the planes
// untouched and let the script go on in the same frame.
TEST_F(PlaneCommands, OperandsOutOfRangeDoNothing) {
  struct Case {
    u8 op;
    int p, o;
  } cases[] = {
      {OP_PLANE_OBJECT_START, -1, 0}, {OP_PLANE_OBJECT_START, 7, 0}, {OP_PLANE_OBJECT_START, 0, 100},
      {OP_PLANE_OBJECT_START, 0, -1}, {OP_PLANE_OBJECT_END, 7, 0},    {OP_PLANE_OBJECT_END, 0, 127},
      {OP_PLANE_OBJECT_STOP, -128, 0}, {OP_PLANE_OBJECT_STOP, 3, -5},
  };
  for (const Case& c : cases) {
    Test_ResetEngine();
    Bytes b;
    Object(b, c.op, c.p, c.o, 1);  // a yield byte that a refused command does not honour
    Mark(b);
    Run(Yield(b));
    EXPECT_EQ(Scr_GetVar(10), 1) << std::hex << (int)c.op << " " << c.p << " " << c.o;
    // The whole structure is compared with a zeroed one, so a write to any field of any plane
    // shows up.
    static const AnimPlane zero{};
    for (const AnimPlane& pl : g_AnimPlanes) EXPECT_EQ(std::memcmp(&pl, &zero, sizeof zero), 0);
  }
  // Cell positions write frame record cell + 1, which must exist.
  struct CellCase {
    int p, cell;
    int frame;  // written, or -1
  } cells[] = {{0, -1, 0}, {0, 0, 1}, {6, 98, 99}, {0, 99, -1}, {0, -2, -1}, {7, 0, -1}, {-1, 0, -1}};
  // Cell -1 writes record 0 and cell 98 writes record 99, the two ends of the range; -2 and 99
  // fall just outside it.
  for (const CellCase& c : cells) {
    Test_ResetEngine();
    Bytes b;
    CellPos(b, c.p, c.cell, 0, -3, 40);
    Mark(b);
    Run(Yield(b));
    EXPECT_EQ(Scr_GetVar(10), 1);
    if (c.frame < 0) {
      for (const AnimPlane& pl : g_AnimPlanes) EXPECT_EQ(pl.redraw, 0u) << c.p << " " << c.cell;
      continue;
    }
    const AnimPlane& pl = g_AnimPlanes[c.p];
    // The operand travels as 0xFFFD and has to be sign-extended when it is stored, otherwise this
    // would read 65533.
    EXPECT_EQ((i32)pl.frames[c.frame].x, -3);
    EXPECT_EQ(pl.frames[c.frame].y, 40u);
    EXPECT_EQ(pl.redraw, 1u);
  }
}

TEST_F(PlaneCommands, StartStopAndYield) {
  // Leftovers of an earlier run, which a start has to clear; otherwise the object could stop at
  // the end of its first pass.
  g_AnimPlanes[2].obj[4].restarted = g_AnimPlanes[2].obj[4].stopAtEnd = 1;
  Bytes b;
  Object(b, OP_PLANE_OBJECT_START, 2, 4, 1);
  Mark(b);
  Yield(b);
  EXPECT_EQ(Run(b, 5000), 1);
  const AnimObject& ob = g_AnimPlanes[2].obj[4];
  EXPECT_TRUE(ob.playing && !ob.restarted && !ob.stopAtEnd);
  EXPECT_EQ(ob.startTime, 5000u);
  EXPECT_EQ(Scr_GetVar(10), 0);  // yielded before the mark
  // The set yield byte ended the first frame right after the start command, so the mark is reached
  // only in this second one.
  Scr_Run(5015, 0);
  EXPECT_EQ(Scr_GetVar(10), 1);

  Test_ResetEngine();
  g_AnimPlanes[1].obj[0].playing = g_AnimPlanes[1].obj[0].finished = 1;
  Bytes s;
  Object(s, OP_PLANE_OBJECT_STOP, 1, 0, 0);
  Mark(s);
  // The yield byte is 0 here, so the stop and the mark run in the same frame.
  Run(Yield(s));
  EXPECT_EQ(Scr_GetVar(10), 1);
  EXPECT_FALSE(g_AnimPlanes[1].obj[0].playing || g_AnimPlanes[1].obj[0].finished);
  EXPECT_EQ(g_AnimPlanes[1].redraw, 1u);
}

TEST_F(PlaneCommands, EndWithWaitHoldsTheScriptUntilTheObjectFinishes) {
  AnmAnimation& a = g_AnimPlanes[3].anim[1];
  a.loop = 1;  // ends only because the end command asks it to
  // Two cells of 100 ms make one pass of 200 ms, so an object started at 1000 cannot finish before
  // 1200.
  a.cell[0] = a.cell[1] = 1;
  a.durationMs[0] = a.durationMs[1] = 100;
  g_AnimPlanes[3].obj[1].frameCount = 2;
  g_Layers[3].shown = 1;  // a hidden layer's objects stand still
  Bytes b;
  Object(b, OP_PLANE_OBJECT_START, 3, 1, 0);
  Object(b, OP_PLANE_OBJECT_END, 3, 1, 1);
  Mark(b);
  Yield(b);
  EXPECT_EQ(Run(b, 1000), 1);
  EXPECT_EQ(g_AnimPlanes[3].obj[1].scriptWait, 1u);
  u32 now = 1000;
  // The limit of 2000 keeps a wait that is never released from hanging the test; the check on
  // finished then fails instead.
  while (Anim_AnyObjectWaiting() && now < 2000) {
    now += 15;
    // The script runs before the planes are stepped, so even in the round where the object
    // finishes it is still held. The mark follows in the run after the loop.
    Scr_Run(now, 0);
    EXPECT_EQ(Scr_GetVar(10), 0) << now;
    Anim_StepPlanesAt(0, now);
  }
  EXPECT_TRUE(g_AnimPlanes[3].obj[1].finished);
  EXPECT_GE(now, 1200u);
  Scr_Run(now + 15, 0);
  EXPECT_EQ(Scr_GetVar(10), 1);

  // Skipping a sub-script releases every wait.
  g_AnimPlanes[6].obj[99].scriptWait = 1;
  // The flag sits on the last object of the last plane, so the release has to go through the whole
  // table.
  Scr_SkipSubScript();
  EXPECT_EQ(Anim_AnyObjectWaiting(), 0);

  // Without wait the script goes on at once; waiting on an object that does not run
  // would never end, so it does not wait.
  for (int wait : {0, 1}) {
    Test_ResetEngine();
    Bytes e;
    Object(e, OP_PLANE_OBJECT_END, 0, 0, wait);
    Mark(e);
    Run(Yield(e));
    EXPECT_EQ(g_AnimPlanes[0].obj[0].stopAtEnd, 1u);
    EXPECT_EQ(Anim_AnyObjectWaiting(), 0);
    // With the wait byte set, the script gets one more frame to reach the mark; without it, the
    // first frame must be enough.
    if (wait) Scr_Run(1015, 0);
    EXPECT_EQ(Scr_GetVar(10), 1) << wait;
  }
}

// Adds a display and real plane files to the base fixture. A skip in SetUp keeps the test body
// from running, so a build without the tool reports skipped tests, not failures.
class PlaneLoadTest : public PlaneCommands {
 protected:
  void SetUp() override {
    // The engine reset comes first, so that it does not undo the display set up after it.
    PlaneCommands::SetUp();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    tool_ = std::string(ENGINE_BIN_DIR) + "/anm-make";
    if (access(tool_.c_str(), X_OK) != 0) GTEST_SKIP() << "anm-make not built";
  }
  // stem.anm (from anm-make), a three-frame stem.kel and (unless told) a 4 x 4
  // stem.msk in the archive the layer uses.
  void WritePlane(int layer, const std::string& stem, u32 maskSide = 4) {
    // One animation, number 0, with cells 1 and 2 for 100 ms each. Cell numbers are frame numbers
    // in the picture file, and frame 0 is the base.
    std::ofstream(dir.path() + "/in.txt") << "name " << stem << "\nanim 0\ncell 1 100\ncell 2 100\n";
    std::string cmd = "cd '" + dir.path() + "' && '" + tool_ + "' p.anm in.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir.path() + "/p.anm", std::ios::binary);
    std::vector<u8> anm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<KelWriterFrame> frames(3);
    for (u32 i = 0; i < 3; ++i) {
      frames[i].width = frames[i].height = 4;
      // Three bytes per pixel, all equal, give the greys 0, 40 and 80, so a pixel tells which
      // frame was drawn.
      frames[i].pixels.assign(4 * 4 * 3, (u8)(40 * i));
    }
    std::vector<ArcWriterMember> members(2);
    members[0].name = stem + ".anm";
    members[0].data = anm;
    members[1].name = stem + ".kel";
    std::string error;
    ASSERT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 24, frames, &members[1].data, &error)) << error;
    if (maskSide) {
      KelWriterFrame m;
      m.width = m.height = maskSide;
      // The mask has one byte per pixel, unlike the three of the picture frames.
      m.pixels.assign((size_t)maskSide * maskSide, 0x80);
      members.push_back(ArcWriterMember{stem + ".msk", {}, {}});
      ASSERT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 8, {m}, &members.back().data, &error)) << error;
    }
    std::string anmName = stem + ".anm";
    char archive[ARC_PLANE_NAME_BUFFER] = {};
    // Layer 0 takes its files from an image archive and the other layers from a plane archive, and
    // the name of the .anm file decides which one.
    if (layer == 0) std::snprintf(archive, sizeof archive, "%s", Arc_SelectImageArchive(anmName.c_str()));
    else Arc_SelectPlaneArchive(anmName.c_str(), archive);
    std::vector<u8> bytes;
    ASSERT_TRUE(ArcWriter_BuildBytes(members, &bytes, &error)) << error;
    dir.WriteFile(archive, bytes);
    // The archive is new on disk, so file lookups remembered from before must be dropped or the
    // load could miss it.
    Plat_InvalidateFileCache();
  }
  std::unique_ptr<GfxTestDisplay> display_;
  std::string tool_;
};

TEST_F(PlaneLoadTest, LoadsIntoTheLayerAndReplacesAnOldPlane) {
  WritePlane(2, "kao");
  // Variables are 16 bits wide, so -12 is stored as 65524 and must come back as a signed
  // coordinate.
  Scr_SetVar(20, (u16)-12);
  Bytes b;
  PlaneLoad(b, 2, 20, 34, 1, "kao");  // x from variable 20
  Mark(b);
  Run(Yield(b));
  EXPECT_EQ(Scr_GetVar(10), 1);
  EXPECT_TRUE(Test_Boxes().empty());
  const AnimPlane& pl = g_AnimPlanes[2];
  EXPECT_STREQ(pl.name, "kao");
  EXPECT_EQ(pl.x, -12);
  EXPECT_EQ(pl.y, 34);
  // The animation has two cells while the picture file has three frames; the two counts are
  // independent.
  EXPECT_EQ(pl.obj[0].frameCount, 2u);
  EXPECT_EQ(g_AnimPlaneFramesLoaded[2], 3u);
  EXPECT_NE(Gfx_SlotSurface(Anim_FrameSlot(2, 2)), nullptr);
  // The layer shows the plane at its place, through the plane's mask.
  const LayerRecord& r = g_Layers[2];
  EXPECT_TRUE(r.shown && r.changed && r.animated);
  // A 4 x 4 picture placed at -12,34 ends at -8,38; a plane may start left of the screen.
  EXPECT_EQ(Rect(r.destRect), "-12,34,-8,38");
  EXPECT_EQ(Rect(r.sourceRect), "0,0,4,4");
  ASSERT_NE(g_LayerBuffers[2].mask, nullptr);
  EXPECT_EQ(g_LayerBuffers[2].mask[15], 0x80);
  i32 w = 0, h = 0;
  EXPECT_TRUE(Gfx_GetSurfaceSize(SLOT_LAYER_WORK_FIRST + 2, &w, &h));
  // Both sizes are checked in one number: 4 * 100 + 4 is 404.
  EXPECT_EQ(w * 100 + h, 404);

  // Loading again frees the old plane first; its position is the new one.
  g_AnimPlanes[2].obj[0].playing = 1;
  Bytes again;
  PlaneLoad(again, 2, 5, 6, 0, "kao");
  Run(Yield(again));
  EXPECT_EQ(g_AnimPlanes[2].x, 5);
  EXPECT_EQ(g_AnimPlanes[2].y, 6);
  EXPECT_EQ(g_AnimPlanes[2].obj[0].playing, 0u);
  EXPECT_EQ(g_AnimPlaneFramesLoaded[2], 3u);
}

TEST_F(PlaneLoadTest, LoadedPlaneDrawsItsCellsOverItsBase) {
  // Frames 0, 1, 2 are greys 0, 40, 80; the object shows frame 1 for 100 ms,
  // then frame 2.
  WritePlane(2, "kao");
  // Composing draws from one page to the other, so both have to exist and be named in g_Transition
  // first.
  for (int slot : {SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  // Anim_StepPlanes is given no time, unlike Anim_StepPlanesAt, so the headless clock has to agree
  // with the time passed to Run.
  PlatHeadless_SetTime(1000);
  Bytes b;
  PlaneLoad(b, 2, 20, 30, 0, "kao");
  Object(b, OP_PLANE_OBJECT_START, 2, 0, 0);
  Run(Yield(b), 1000);
  ASSERT_TRUE(Test_Boxes().empty());
  // Through the 0x80 mask (alpha 129) over the black of a hidden background.
  auto grey = [](int slot, int x, int y) { return (int)(TestPixel(slot, x, y) & 0xFF); };
  for (u32 now : {1050u, 1150u}) {
    PlatHeadless_SetTime(now);
    Anim_StepPlanes(0);
    Scene_Compose(0);
    // At 1050 the first cell shows, (40 * 129) >> 8 = 20; at 1150 the second, (80 * 129) >> 8 =
    // 40.
    const int want = ((now < 1100 ? 40 : 80) * 129) >> 8;
    EXPECT_EQ(grey(SLOT_PAGE_B, 20, 30), want) << now;
    // The last pixel inside the 4 x 4 picture at 20,30; the next one, at 24,34, is outside because
    // right and bottom are exclusive.
    EXPECT_EQ(grey(SLOT_PAGE_B, 23, 33), want) << now;
    EXPECT_EQ(grey(SLOT_PAGE_B, 24, 34), 0) << now;
  }
  // Hidden, the layer neither draws nor runs.
  g_Layers[2].shown = 0;
  // Both cells would be over by 1200, so this time lies well past the end of the pass.
  PlatHeadless_SetTime(1400);
  Anim_StepPlanes(0);
  EXPECT_TRUE(g_AnimPlanes[2].obj[0].playing);
  Scene_Compose(0);
  EXPECT_EQ(grey(SLOT_PAGE_B, 20, 30), 0);
}

TEST_F(PlaneLoadTest, BackgroundPlaneTakesTheScrollWindow) {
  WritePlane(0, "haikei", 0);  // the background needs no mask
  // State of an earlier picture, which the load has to clear.
  g_Layers[0].zoomed = 1;
  g_Layers[0].effect = 18;
  Bytes b;
  PlaneLoad(b, 0, 100, 20, 0, "haikei");
  Mark(b);
  Run(Yield(b));
  EXPECT_EQ(Scr_GetVar(10), 1);
  EXPECT_TRUE(Test_Boxes().empty());
  const LayerRecord& bg = g_Layers[0];
  EXPECT_TRUE(bg.shown && bg.changed && bg.animated && !bg.zoomed);
  EXPECT_EQ(bg.effect, 0);
  // For the background the position moves the window over the picture: 100 + 1280 = 1380 and 20 +
  // 720 = 740. The destination stays the full screen, whereas other layers move their destination.
  EXPECT_EQ(Rect(bg.sourceRect), "100,20,1380,740");
  EXPECT_EQ(Rect(bg.destRect), "0,0,1280,720");
}

TEST_F(PlaneLoadTest, CharacterPlaneWithoutItsMaskStops) {
  for (u32 side : {0u, 3u}) {  // missing, or not the picture's size
    // Called again by hand because both rounds share one test; the second needs a fresh engine,
    // with no box and no mask left over.
    SetUp();
    WritePlane(1, "kao", side);
    Bytes b;
    PlaneLoad(b, 1, 0, 0, 0, "kao");
    Mark(b);
    EXPECT_EQ(Run(Yield(b)), 0) << side;
    EXPECT_EQ(Scr_GetVar(10), 0) << side;
    EXPECT_EQ(Test_Boxes().size(), 1u) << side;
    EXPECT_EQ(g_LayerBuffers[1].mask, nullptr);
  }
}

TEST_F(PlaneLoadTest, MissingPlaneStopsAndBadLayerIsRefused) {
  Bytes b;
  PlaneLoad(b, 1, 0, 0, 0, "nothere");
  Mark(b);
  EXPECT_EQ(Run(Yield(b)), 0);
  EXPECT_EQ(Scr_GetVar(10), 0);
  ASSERT_EQ(Test_Boxes().size(), 1u);

  // A bad layer number is ignored and the script goes on, whereas a missing file ends the run with
  // a box.
  for (int layer : {-1, 7}) {
    Test_ResetEngine();
    Bytes r;
    PlaneLoad(r, layer, 0, 0, 0, "kao");
    Mark(r);
    Run(Yield(r));
    EXPECT_EQ(Scr_GetVar(10), 1) << layer;
    EXPECT_TRUE(Test_Boxes().empty());
  }
  // A stem too long for any member name is a missing file.
  Test_ResetEngine();
  Bytes l;
  PlaneLoad(l, 0, 0, 0, 0, std::string(40, 'a'));
  EXPECT_EQ(Run(Yield(l)), 0);
  EXPECT_EQ(Test_Boxes().size(), 1u);
}

}  // namespace
