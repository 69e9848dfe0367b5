// The click-map as a script uses it: a table written by tbl-make and a mask by kel-make,
// the script's load, poll and free commands, the regions hit at their edges, the keys and
// pad over the grid, the result variables, the reload after a save, and bad input.
#include "ui/click_map.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/window.h"
#include "audio/audio_test_util.h"
#include "data/kel_png_io.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "test_support.h"
#include "ui/click_map_state.h"
#include "ui/ui_test_util.h"

namespace {

constexpr int kResultVar = 10, kIdVar = 11;

// The mask, 640 x 360 (smaller than the screen): region 1 at x 0..99 and region 2 at
// x 100..299 on rows 0..49; region 3 at x 0..299 on rows 100..149; region 4 in the
// bottom-right corner, x 500..639 and rows 300..359. Regions 1..4 are live through
// variables 100..103.
constexpr u32 kMaskW = 640, kMaskH = 360;
u8 RegionAt(u32 x, u32 y) {
  if (y < 50) return x < 100 ? 1 : x < 300 ? 2 : 0;
  if (y >= 100 && y < 150 && x < 300) return 3;
  if (y >= 300 && x >= 500) return 4;
  return 0;
}

constexpr const char* kTable =
    "# four places\n"
    "mask mapmask\n"
    "header 0x1234\n"
    "region 1 100\n"
    "region 2 101\n"
    "region 3 102\n"
    "region 4 103\n"
    "row 0 1 2 2\n"
    "row 1 3 3 3\n"
    "row 2 0 0 0 4\n";

class ClickMapTest : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    display_ = UiTestScreenDisplay();
    ASSERT_TRUE(display_);
    dir_ = sound_->dir.path();
    for (const char* tool : {"tbl-make", "kel-make"})
      if (access((std::string(ENGINE_BIN_DIR) + "/" + tool).c_str(), X_OK) != 0) GTEST_SKIP() << tool << " not built";
    ClickMap_Free();
    for (int v = 100; v <= 103; ++v) Scr_SetVar(v, 1);
    Scr_SetVar(103, 0);
  }
  void TearDown() override {
    g_EndedByFatalBox = g_QuitConfirmed = 0;
    ClickMap_Free();
    Scr_UnloadScript();
    Scr_ClearGameVars();
    display_.reset();
    UiDispatchTest::TearDown();
  }

  int Tool(const std::string& args) {
    const std::string cmd = "cd '" + dir_ + "' && '" + ENGINE_BIN_DIR + "/" + args + " >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    Plat_InvalidateFileCache();
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::vector<u8> Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteText(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
  // A grey PNG of region ids turned into an 8-bit mask by kel-make.
  std::vector<u8> MakeMask(u32 w, u32 h, u8 (*at)(u32, u32)) {
    KelPngImage img;
    img.width = w;
    img.height = h;
    img.channels = 1;
    img.pixels.resize((size_t)w * h);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) img.pixels[(size_t)y * w + x] = at(x, y);
    std::string error;
    EXPECT_TRUE(KelPng_Write(dir_ + "/mask.png", img, &error)) << error;
    EXPECT_EQ(Tool("kel-make' msk mapmask.msk --from grey mask.png"), 0);
    return Read("mapmask.msk");
  }
  std::vector<u8> MakeTable(const std::string& text = kTable) {
    WriteText("map.txt", text);
    EXPECT_EQ(Tool("tbl-make' map.tbl map.txt"), 0);
    return Read("map.tbl");
  }
  // The map's table and mask in CHIP.ARC, where the image rule looks for both.
  void WriteMap() {
    Test_WriteArchive("CHIP.ARC", {{"map.tbl", MakeTable()}, {"mapmask.msk", MakeMask(kMaskW, kMaskH, RegionAt)}});
  }

  // A script that loads the map and then polls it every frame.
  void RunPollingScript(const std::string& name = "map") {
    Bytes b;
    b.u8_(OP_CLICKMAP_LOAD).str(name);
    const u32 poll = b.size();
    b.u8_(OP_GET_CLICKMAP_RESULT).u16_(kResultVar).u16_(kIdVar).u8_(0);
    b.Jump(poll);
    RunBody(b);
  }
  void RunBody(const Bytes& b) {
    Scr_UnloadScript();
    g_Script = {};
    std::snprintf(g_Script.name, sizeof g_Script.name, "mapscene");
    g_Script.body = (u8*)std::malloc(b.size());
    std::memcpy(g_Script.body, b.b.data(), b.size());
    g_Script.bodySize = b.size();
    g_Script.readPtr = g_Script.body;
    Scr_Run(Plat_TimeMs(), 0);
  }
  // One frame as the loop runs it: keys and pad, the pointer, then the script's poll.
  void Step(u32 keys = 0, u32 pad = 0) {
    Frame(keys, pad);
    Scr_Run(Plat_TimeMs(), 0);
  }
  void Point(i32 x, i32 y, u16 buttons = 0) {
    g_MouseMode = 1;
    PointAt(x, y, false);
    if (buttons) {
      g_MouseInput = {};
      g_MouseInput.pressed = g_MouseInput.held = buttons;
      InputSnapshot keys{}, pad{};
      int skip = 0;
      Inp_UpdateMouse(&keys, &pad, Plat_TimeMs(), &skip);
    }
    Scr_Run(Plat_TimeMs(), 0);
  }
  static i16 Result() { return Scr_GetVarSigned(kResultVar); }
  static i16 Current() { return Scr_GetVarSigned(kIdVar); }

  std::string dir_;
  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(ClickMapTest, ToolRoundTripsTheTable) {
  const std::vector<u8> bytes = MakeTable();
  ASSERT_EQ(bytes.size(), CLICKMAP_TBL_SIZE);
  ClickMapTable t{};
  ASSERT_EQ(ClickMap_ParseTable(bytes.data(), bytes.size(), &t), 1);
  EXPECT_EQ(t.header, 0x1234u);
  EXPECT_STREQ(t.baseName, "mapmask");
  EXPECT_EQ(t.regionVar[0], 100u);
  EXPECT_EQ(t.regionVar[3], 103u);
  EXPECT_EQ(t.regionVar[4], 0u);
  EXPECT_EQ(t.grid[2][3], 4);
  // info prints the text form back, and that text writes the same bytes.
  const std::string cmd = "cd '" + dir_ + "' && '" + ENGINE_BIN_DIR + "/tbl-make' info map.tbl > back.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(Tool("tbl-make' again.tbl back.txt"), 0);
  EXPECT_EQ(Read("again.tbl"), bytes);
  // Refused descriptions write nothing.
  for (const char* bad : {"row 0 1\n", "mask toolongbasename\n", "mask m\nregion 0 5\n", "mask m\nregion 1 1000\n",
                          "mask m\nrow 25 1\n", "mask m\nrow 0 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"}) {
    SCOPED_TRACE(bad);
    WriteText("bad.txt", bad);
    EXPECT_EQ(Tool("tbl-make' bad.tbl bad.txt"), 1);
    EXPECT_TRUE(Read("bad.tbl").empty());
  }
}

TEST_F(ClickMapTest, RegionsAreHitToTheirEdgesWhileLive) {
  WriteMap();
  RunPollingScript();
  ASSERT_EQ(g_ClickMap.open, 1u);
  EXPECT_STREQ(g_ClickMap.name, "map.tbl");
  EXPECT_EQ(g_ClickMap.header, 0x1234u);
  EXPECT_EQ(g_ClickMap.maskWidth, kMaskW);
  EXPECT_EQ(g_ClickMap.maskHeight, kMaskH);
  struct Hit {
    i32 x, y;
    i16 id;
  };
  const Hit hits[] = {
      {0, 0, 1},   {99, 49, 1}, {100, 0, 2},   {299, 49, 2}, {300, 0, 0},
      {0, 50, 0},  {0, 100, 3}, {299, 149, 3}, {0, 150, 0},  {639, 359, 0} /* region 4's variable is 0 */,
      {640, 0, 0}, {0, 360, 0}, {-1, 0, 0},    {0, -1, 0},   {1279, 719, 0},
  };
  for (const Hit& h : hits) EXPECT_EQ(ClickMap_HitTest(h.x, h.y), h.id) << h.x << "," << h.y;
  // Setting the variable later makes the region live without a reload.
  Scr_SetVar(103, 1);
  EXPECT_EQ(ClickMap_HitTest(500, 300), 4);
  EXPECT_EQ(ClickMap_HitTest(639, 359), 4);
  Scr_SetVar(101, 0);
  EXPECT_EQ(ClickMap_HitTest(150, 20), 0);
}

// The pointer and its buttons, the keys and the pad, each seen by the script's poll.
TEST_F(ClickMapTest, TheScriptPollsThePointerKeysAndPad) {
  WriteMap();
  RunPollingScript();
  Point(150, 20);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(Result(), 0);
  Point(150, 20, 1);
  EXPECT_EQ(Result(), 1) << "a left click";
  Point(150, 20);
  EXPECT_EQ(Result(), 0) << "one frame only";
  Point(20, 120, 2);
  EXPECT_EQ(Result(), -1) << "a right click";
  EXPECT_EQ(Current(), 3);
  Point(400, 200);
  EXPECT_EQ(Current(), 0) << "between regions";

  struct Press {
    u32 keys, pad;
    i16 result;
  };
  const Press presses[] = {{UI_KEY_RETURN, 0, 1}, {UI_KEY_SPACE, 0, -1}, {0, UiPadBit(4), 1},
                           {0, UiPadBit(5), -1},  {0, UiPadBit(8), 2},   {0, UiPadBit(9), 3},
                           {0, UiPadBit(12), 4},  {0, UiPadBit(13), 5},  {0, 0, 0}};
  for (const Press& p : presses) {
    Step(p.keys, p.pad);
    EXPECT_EQ(Result(), p.result) << p.keys << " " << p.pad;
    Step();
    EXPECT_EQ(Result(), 0);
  }

  // The grid: a wide region is left in one step, dead regions are passed over, nothing
  // wraps. Arrow keys and pad directions alike.
  g_MouseMode = 0;
  struct Move {
    u32 keys, pad;
    i16 id;
    u32 column, row;
  };
  const u32 up = UiPadBit(0), down = UiPadBit(1), left = UiPadBit(2), right = UiPadBit(3);
  const Move moves[] = {
      {UI_KEY_RIGHT, 0, 1, 0, 0},                              // from nothing: the first live region
      {0, right, 2, 1, 0},        {UI_KEY_RIGHT, 0, 3, 2, 1},  // past the second cell of 2
      {UI_KEY_DOWN, 0, 3, 2, 1},                               // region 4 is not live
      {UI_KEY_UP, 0, 2, 2, 0},    {0, up, 2, 2, 0},            // the top row keeps it
      {UI_KEY_LEFT, 0, 1, 0, 0},  {0, left, 1, 0, 0},         {0, down, 3, 0, 1},
  };
  for (const Move& m : moves) {
    Step(m.keys, m.pad);
    EXPECT_EQ(Current(), m.id) << m.keys << " " << m.pad;
    EXPECT_EQ(g_ClickMap.gridColumn, m.column);
    EXPECT_EQ(g_ClickMap.gridRow, m.row);
    Step();
  }
  Scr_SetVar(103, 1);
  Step(UI_KEY_DOWN);
  EXPECT_EQ(Current(), 4) << "live now";
  Step();
  Step(UI_KEY_DOWN);
  EXPECT_EQ(Current(), 4) << "the last row keeps it";
  Step();
  Step(UI_KEY_UP);
  EXPECT_EQ(Current(), 3);

  // No live region: the keys find nothing.
  Step();
  for (int v = 100; v <= 103; ++v) Scr_SetVar(v, 0);
  g_ClickMap.currentId = 0;
  for (u32 key : {UI_KEY_RIGHT, UI_KEY_DOWN, UI_KEY_LEFT, UI_KEY_UP}) {
    Step(key);
    EXPECT_EQ(Current(), 0);
    Step();
  }

  // Freed by the script's command: everything zero.
  Bytes b;
  b.u8_(OP_CLICKMAP_FREE).u8_(0).u8_(0);
  b.u8_(OP_GET_CLICKMAP_RESULT).u16_(kResultVar).u16_(kIdVar).u8_(0);
  RunBody(b);
  EXPECT_EQ(g_ClickMap.open, 0u);
  EXPECT_EQ(g_ClickMap.gridRow, 0u);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(ClickMap_HitTest(0, 0), 0);
}

TEST_F(ClickMapTest, AGameSaveReloadsTheMapKeepingItsPlace) {
  WriteMap();
  RunPollingScript();
  g_ClickMap.currentId = 3;
  g_ClickMap.result = 1;
  const ClickMapState saved = g_ClickMap;
  struct Case {
    u32 column, row;
    u32 wantColumn, wantRow;
  };
  for (const Case& c : {Case{2, 1, 2, 1}, Case{16, 25, 15, 24}, Case{0xFFFFFFFF, 0x80000000, 15, 24}}) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    ClickMap_Free();
    g_ClickMap = saved;  // as a load reads it over the block
    g_ClickMap.gridColumn = c.column;
    g_ClickMap.gridRow = c.row;
    g_ClickMap.maskBlock = g_ClickMap.mask = 0xDEADBEEF;
    EXPECT_EQ(ClickMap_ReloadAfterLoad(), 1);
    EXPECT_EQ(g_ClickMap.open, 1u);
    EXPECT_EQ(g_ClickMap.gridColumn, c.wantColumn);
    EXPECT_EQ(g_ClickMap.gridRow, c.wantRow);
    EXPECT_EQ(g_ClickMap.currentId, 3);
    EXPECT_EQ(g_ClickMap.result, 1);
    EXPECT_EQ(g_ClickMap.maskBlock, 0u);
    EXPECT_EQ(ClickMap_HitTest(150, 20), 2);
  }
  // A map whose table went missing stays closed.
  Test_WriteArchive("CHIP.ARC", {{"other.tbl", MakeTable()}});
  ClickMap_Free();
  g_ClickMap = saved;
  EXPECT_EQ(ClickMap_ReloadAfterLoad(), 0);
  EXPECT_EQ(g_ClickMap.open, 0u);
}

// Input the click-map refuses or makes safe, one row each.
TEST_F(ClickMapTest, BadInput) {
  const std::vector<u8> table = MakeTable();
  const std::vector<u8> mask = MakeMask(kMaskW, kMaskH, RegionAt);
  const std::vector<u8> smallMask = MakeMask(64, 64, [](u32, u32) -> u8 { return 1; });
  std::vector<u8> bigVar = table, unterminated = table;
  // Region 1's variable 1000: past the current game's variables.
  bigVar[17] = 1000 & 0xFF;
  bigVar[18] = 1000 >> 8;
  std::memset(&unterminated[4], 'a', CLICKMAP_BASE_NAME_SIZE);
  std::vector<u8> rgbMask;
  {
    KelPngImage img;
    img.width = img.height = 8;
    img.channels = 3;
    img.pixels.assign(8 * 8 * 3, 1);
    std::string error;
    ASSERT_TRUE(KelPng_Write(dir_ + "/rgb.png", img, &error)) << error;
    ASSERT_EQ(Tool("kel-make' kel rgbmask.msk rgb.png"), 0);
    rgbMask = Read("rgbmask.msk");
  }
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<u8>>> chip, chipPlus;
    const char* tbl;
    const char* archive;
    int loaded;
    i32 x, y;
    i16 hit;
    i16 first;  // where the keys start
  };
  std::vector<u8> longTable = table;
  longTable.push_back(0);
  std::vector<u8> rgbTable = table;
  std::memcpy(&rgbTable[4], "rgbmask\0", 8);
  const Case cases[] = {
      {"a region variable of 1000 is never live",
       {{"map.tbl", bigVar}, {"mapmask.msk", mask}},
       {},
       "map.tbl",
       "CHIP.ARC",
       1,
       20,
       20,
       0,
       2},
      // The image rule finds the mask in the patch archive: its size and its pixels both
      // come from there, not the size from the table's archive.
      {"the mask from one archive",
       {{"map.tbl", table}, {"mapmask.msk", smallMask}},
       {{"mapmask.msk", mask}},
       "map.tbl",
       "CHIP.ARC",
       1,
       150,
       20,
       2,
       1},
      {"a table name of 18 bytes",
       {{"map.tbl", table}, {"mapmask.msk", mask}},
       {},
       "abcdefghijklmn.tbl",
       "CHIP.ARC",
       0,
       0,
       0,
       0,
       0},
      {"a mask name without its end",
       {{"map.tbl", unterminated}, {"mapmask.msk", mask}},
       {},
       "map.tbl",
       "CHIP.ARC",
       0,
       0,
       0,
       0,
       0},
      {"a short table",
       {{"map.tbl", std::vector<u8>(table.begin(), table.end() - 1)}, {"mapmask.msk", mask}},
       {},
       "map.tbl",
       "CHIP.ARC",
       0,
       0,
       0,
       0,
       0},
      {"a long table", {{"map.tbl", longTable}, {"mapmask.msk", mask}}, {}, "map.tbl", "CHIP.ARC", 0, 0, 0, 0, 0},
      {"no mask", {{"map.tbl", table}}, {}, "map.tbl", "CHIP.ARC", 0, 0, 0, 0, 0},
      {"a mask of 24 bits",
       {{"map.tbl", rgbTable}, {"rgbmask.msk", rgbMask}},
       {},
       "map.tbl",
       "CHIP.ARC",
       0,
       0,
       0,
       0,
       0},
      {"no table", {{"mapmask.msk", mask}}, {}, "map.tbl", "CHIP.ARC", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir_ + "/CHIP+.ARC").c_str());
    Test_WriteArchive("CHIP.ARC", c.chip);
    if (!c.chipPlus.empty()) Test_WriteArchive("CHIP+.ARC", c.chipPlus);
    Plat_InvalidateFileCache();
    EXPECT_EQ(ClickMap_Load(c.tbl, c.archive), c.loaded);
    EXPECT_EQ(g_ClickMap.open, (u32)c.loaded);
    EXPECT_EQ(ClickMap_HitTest(c.x, c.y), c.hit);
    if (c.loaded) {
      EXPECT_EQ(g_ClickMap.maskWidth, kMaskW);
      EXPECT_EQ(ClickMap_NavFirst(), c.first) << "the keys skip what the pointer cannot hit";
    }
    ClickMap_Free();
  }

  // The script's name is at most 13 bytes: a longer one does nothing and the script goes on.
  std::remove((dir_ + "/CHIP+.ARC").c_str());
  Test_WriteArchive("CHIP.ARC", {{"map.tbl", table}, {"mapmask.msk", mask}});
  PlatHeadless_ClearBoxes();
  RunPollingScript("abcdefghijklmn");
  EXPECT_EQ(g_ClickMap.open, 0u);
  EXPECT_TRUE(Test_Boxes().empty());
  EXPECT_EQ(g_Script.readPtr - g_Script.body, 22) << "past the load, waiting in the poll";
  // A missing table stops the game with the file box.
  RunPollingScript("nomap");
  EXPECT_EQ(g_ClickMap.open, 0u);
  ASSERT_EQ(Test_Boxes().size(), 1u);
  EXPECT_NE(Test_Boxes()[0].find("nomap.tbl"), std::string::npos) << Test_Boxes()[0];
}

}  // namespace
