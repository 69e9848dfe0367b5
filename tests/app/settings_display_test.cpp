/*
 * Checks that the display settings survive a trip through the registry, that unusable values are
 * replaced on loading, and that the window steps and the monitor list are worked out correctly.
 * The settings tests use a temporary registry file, written as text or by Disp_SaveSettings and
 * read back by Disp_LoadSettings, whose result depends on g_ExclusiveFullScreen. The monitor list
 * is built from displays given to the headless platform.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/display_settings.h"
#include "app/temp_registry.h"
#include "app/window.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "test_support.h"

namespace {

// The head of a registry file holding just the display key; tests append value lines to it or
// compare the file with it.
const char* const kDispHead = "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\tamberly\\pellucindrane_Disp]\n";

class DisplaySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    g_ExclusiveFullScreen = 0;
  }
  // The safe mode test sets this flag, and a flag left on would force sizes in whatever loads
  // display settings next.
  void TearDown() override { g_ExclusiveFullScreen = 0; }
  void Write(const std::string& text) { reg_.WriteFile(text); }
  std::string Read() { return reg_.ReadFile(); }
  TempRegistry reg_;
};

// Gives each field its own value, 100 to 114 in order, so a value stored under the wrong name
// shows up. This relies on the structure being 15 i32 fields in a row.
DisplaySettings Distinct() {
  DisplaySettings s;
  i32* v = (i32*)&s;
  for (int i = 0; i < 15; ++i) v[i] = 100 + i;
  return s;
}

}  // namespace

TEST_F(DisplaySettingsTest, FirstStartCreatesTheKeyAndReadsZeros) {
  // Filled with non-zero values first, so the zeros below prove that loading wrote every field.
  DisplaySettings ds = Distinct();
  EXPECT_EQ(Disp_LoadSettings(&ds), 0);
  const i32* v = (const i32*)&ds;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(v[i], 0) << i;
  EXPECT_EQ(Read(), std::string(kDispHead) + "\n");
}

TEST_F(DisplaySettingsTest, SavedValuesReadBack) {
  DisplaySettings want = Distinct();
  Disp_SaveSettings(&want);
  std::string file = Read();
  // 64 to 66 in hexadecimal are 100 to 102, the first three fields in order; JoyPad is the
  // eleventh field, 110 or 6e.
  EXPECT_NE(file.find("\"Adapter\"=dword:00000064\n\"DisplayMode_Window\"=dword:00000065\n"
                      "\"Size_Full.Width\"=dword:00000066\n"),
            std::string::npos);
  EXPECT_NE(file.find("\"JoyPad\"=dword:0000006e\n"), std::string::npos);
  DisplaySettings got;
  EXPECT_EQ(Disp_LoadSettings(&got), 1);
  // Monitor 100 is not there: monitor 0 stands in; every other value reads back.
  EXPECT_EQ(got.Adapter, 0);
  // The replaced monitor number is put back so that one comparison can cover the whole structure.
  got.Adapter = want.Adapter;
  EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
}

TEST_F(DisplaySettingsTest, OnlyDoubleWordsCount) {
  Write(std::string(kDispHead) +
        "\"Adapter\"=hex:01,00,00,00\n"
        "\"FullScreen\"=dword:00000001\n"
        "\"VSync\"=\"1\"\n"
        "\"UseCV\"=hex(4):01,00\n"
        "\"JoyPad\"=dword:00000003\n");
  DisplaySettings ds;
  // The bytes 01,00,00,00 would make 1, but the stored type decides. The unreadable Adapter turns
  // the result to 0, yet the fields after it are still read.
  EXPECT_EQ(Disp_LoadSettings(&ds), 0);  // "Adapter" is not a double word
  EXPECT_EQ(ds.Adapter, 0);
  EXPECT_EQ(ds.FullScreen, 1);
  EXPECT_EQ(ds.VSync, 0);
  EXPECT_EQ(ds.UseCV, 0);
  EXPECT_EQ(ds.JoyPad, 3);
}

TEST_F(DisplaySettingsTest, SafeModeForcesSizesAndPad) {
  DisplaySettings want = Distinct();
  Disp_SaveSettings(&want);
  // Switched on only after saving, so the registry holds the odd sizes and the forced ones must
  // come from loading.
  g_ExclusiveFullScreen = 1;
  DisplaySettings ds;
  EXPECT_EQ(Disp_LoadSettings(&ds), 1);
  EXPECT_EQ(ds.Size_Full.Width, 1280);
  EXPECT_EQ(ds.Size_Full.Height, 720);
  EXPECT_EQ(ds.Size_Window.Width, 1280);
  EXPECT_EQ(ds.Size_Window.Height, 720);
  EXPECT_EQ(ds.JoyPad, 0);
  EXPECT_EQ(ds.BackBuffer.Width, want.BackBuffer.Width);
  EXPECT_EQ(ds.FullScreen, want.FullScreen);
}

// Sizes no screen has are brought within what the monitors (the headless one is 1920 x
// 1080) and the renderer can make; 0 keeps meaning "not set".
TEST_F(DisplaySettingsTest, SizesNoScreenHasAreClampedAtLoad) {
  Write(std::string(kDispHead) +
        "\"Adapter\"=dword:00000000\n"
        "\"Size_Full.Width\"=dword:7fffffff\n"
        "\"Size_Full.Height\"=dword:80000000\n"
        "\"Size_Window.Width\"=dword:7fffffff\n"
        "\"Size_Window.Height\"=dword:00000000\n"
        "\"BackBuffer.Width\"=dword:00000100\n"
        "\"BackBuffer.Height\"=dword:00010000\n");
  DisplaySettings ds;
  EXPECT_EQ(Disp_LoadSettings(&ds), 1);
  // 7fffffff is cut to the monitor's width. 80000000 is negative as a signed number and becomes 0,
  // or not set. A back buffer of 256 stays as it is, while 10000 hexadecimal, 65536, comes down to
  // 4096.
  EXPECT_EQ(ds.Size_Full.Width, 1920);
  EXPECT_EQ(ds.Size_Full.Height, 0);
  EXPECT_EQ(ds.Size_Window.Width, 1920);
  EXPECT_EQ(ds.Size_Window.Height, 0);
  EXPECT_EQ(ds.BackBuffer.Width, 256);
  EXPECT_EQ(ds.BackBuffer.Height, 4096);
}

TEST(DisplayWindowSteps, SizesAndSliderPositions) {
  struct Size {
    int p;
    // Each step adds 32 x 18, which keeps the 16:9 shape: step 18 gives 1280 + 576 by 720 + 324.
    // Steps are limited before they are multiplied, as INT_MAX * 32 would overflow.
    i32 w, h;
  } sizes[] = {{0, 1280, 720},   {1, 1312, 738},         {18, 1856, 1044},
               {19, 1888, 1062}, {-3, 1280, 720},       {INT_MAX, 1280 + 32 * DISP_MAX_WINDOW_STEP,
                                                         720 + 18 * DISP_MAX_WINDOW_STEP}};
  for (const Size& s : sizes) {
    DispSize out;
    Disp_WindowSizeForStep(s.p, &out);
    EXPECT_EQ(out.Width, s.w) << s.p;
    EXPECT_EQ(out.Height, s.h) << s.p;
  }
  struct Count {
    // The tighter side decides: in 1914 x 1051 the width has room for 19 steps but the height for
    // only 18, and the starting size makes 19 positions. A screen too small for even that still
    // gets one.
    int w, h, n;
  } counts[] = {{1914, 1051, 19}, {1280, 720, 1}, {800, 600, 1}, {1312, 738, 2}, {1311, 2000, 1},
                {INT_MAX, INT_MAX, 1 + DISP_MAX_WINDOW_STEP}};
  for (const Count& c : counts) EXPECT_EQ(Disp_WindowStepCount(c.w, c.h), c.n) << c.w << "x" << c.h;
}

TEST_F(DisplaySettingsTest, MonitorListComesFromThePlatform) {
  // The second monitor lies left of the first, so its coordinates are negative, and its name is
  // longer than a record can hold.
  PlatHeadless_SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "主モニタ"},
                            {{-1280, 100, 1280, 1024}, {-1280, 100, 1280, 1000}, std::string(300, 'n')}});
  MonitorList list;
  Disp_EnumMonitors(&list);
  ASSERT_EQ(list.count, 2u);
  DispRect r = {1, 2, 3, 4};
  // A size is given from the origin, so right and bottom are width and height. Disp_GetMonitorRect
  // keeps the desktop position instead: -1280 + 1280 = 0 and 100 + 1024 = 1124.
  EXPECT_TRUE(Disp_GetMonitorSize(&list, 1, &r));
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.bottom, 1024);
  EXPECT_TRUE(Disp_GetMonitorWorkSize(&list, 0, &r));
  EXPECT_EQ(r.bottom, 1040);
  EXPECT_TRUE(Disp_GetMonitorRect(&list, 1, &r));
  EXPECT_EQ(r.left, -1280);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 1124);
  EXPECT_STREQ(list.records[0].deviceString, Plat_Utf8ToSjis("主モニタ").c_str());
  // The 300 letters are cut to 127, followed by the terminator.
  EXPECT_EQ(std::strlen(list.records[1].deviceString), 127u);
  r = {1, 2, 3, 4};
  for (int bad : {2, -1, INT_MIN}) {
    EXPECT_FALSE(Disp_GetMonitorRect(&list, bad, &r)) << bad;
    EXPECT_FALSE(Disp_GetMonitorSize(&list, bad, &r)) << bad;
  }
  EXPECT_EQ(r.left, 1);  // untouched
}
