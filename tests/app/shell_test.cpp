// The shell: the command line, the start-up dialog, the probes, the start-up checks and the
// screen-mode switch of a running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/display_settings.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/input.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "app/winmain.h"
#include "data/arc.h"
#include "data/arc_writer.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "temp_registry.h"
#include "test_support.h"
#include "ui/ui_services.h"

namespace {

// ---- the command line ---------------------------------------------------------------------

struct CmdCase {
  const char* name;
  std::string line;
  // 0 when the line is accepted, -1 when it is refused.
  int result;
  std::string startPath;
  // Expected flags. fromSave is 1 when a "/l" value replaced the default start path; the other two
  // mirror g_CmdShowSetup and g_CmdNoWheel.
  int fromSave, showSetup, noWheel;
};

// Text outside an option is skipped, and so is an unknown option letter. A slash with no letter
// after it, or "/l" without a value, refuses the whole line.
TEST(CommandLine, GrammarTable) {
  // 259 bytes is the longest start path taken, quoted or not. One byte more is refused and not
  // cut, since a shortened path would name another file.
  const std::string v259(259, 'a'), v260(260, 'a');
  const std::string sjis = Plat_Utf8ToSjis("セーブ");  // lead and trail bytes, trail may be '/'-free
  const std::vector<CmdCase> cases = {
      {"empty", "", 0, "START", 0, 0, 0},
      {"no option", "hello world", 0, "START", 0, 0, 0},
      {"bare slash", "/", -1, "", 0, 0, 0},
      {"slash and space", "/ ", -1, "", 0, 0, 0},
      {"unknown option is skipped", "/x", 0, "START", 0, 0, 0},
      {"unknown with value", "/xyz /s", 0, "START", 0, 1, 0},
      {"show setup", "/s", 0, "START", 0, 1, 0},
      {"no wheel", "/w", 0, "START", 0, 0, 1},
      {"options are case-sensitive", "/S /W /L", 0, "START", 0, 0, 0},
      {"l without value", "/l", -1, "", 0, 0, 0},
      {"l unquoted", "/lsave012.dat", 0, "save012.dat", 1, 0, 0},
      {"l unquoted ends at a space", "/ldir/save1 more /w", 0, "dir/save1", 1, 0, 1},
      {"l unquoted ends at a comma", "/lsave1,x", 0, "save1", 1, 0, 0},
      {"l quoted holds spaces and commas", "/l\"my dir/a, b/save3\" /s", 0, "my dir/a, b/save3", 1, 1, 0},
      {"l quoted without closing quote", "/l\"a b", 0, "a b", 1, 0, 0},
      {"l Shift-JIS value", "/l" + sjis + "save2", 0, sjis + "save2", 1, 0, 0},
      {"l of 259 bytes", "/l" + v259, 0, v259, 1, 0, 0},
      {"l of 260 bytes is refused", "/l" + v260, -1, "", 0, 0, 0},
      {"quoted l of 259 bytes", "/l\"" + v259 + "\"", 0, v259, 1, 0, 0},
      {"quoted l of 260 bytes is refused", "/l\"" + v260 + "\"", -1, "", 0, 0, 0},
      {"all options", "/s /w /lasave3", 0, "asave3", 1, 1, 1},
      {"a control byte ends the line's token", "/l\x01", -1, "", 0, 0, 0},
  };
  for (const CmdCase& c : cases) {
    // The parser reports these two through globals, so a flag set by one case must be cleared
    // before the next.
    g_CmdShowSetup = g_CmdNoWheel = 0;
    char startPath[START_PATH_SIZE] = {};
    int fromSave = 0;
    const int r = App_ParseCommandLine(c.line.c_str(), startPath, &fromSave);
    EXPECT_EQ(r, c.result) << c.name;
    // The path is compared only for an accepted line; after a refusal its contents are left open.
    if (r == 0) EXPECT_EQ(std::string(startPath), c.startPath) << c.name;
    EXPECT_EQ(fromSave, c.fromSave) << c.name;
    EXPECT_EQ((int)g_CmdShowSetup, c.showSetup) << c.name;
    EXPECT_EQ((int)g_CmdNoWheel, c.noWheel) << c.name;
  }
  // The start-up dialog reads g_CmdShowSetup too, so later tests must not inherit a value from
  // here.
  g_CmdShowSetup = g_CmdNoWheel = 0;
}

TEST(CommandLine, TokenLengths) {
  EXPECT_EQ(App_CmdTokenLength("abc def"), 3);
  EXPECT_EQ(App_CmdTokenLength("ab,c"), 2);
  // Inside quotes only the closing quote ends the token, so the space and the comma count: "a b,c"
  // is 5 bytes.
  EXPECT_EQ(App_CmdQuotedLength("a b,c\" d"), 5);
  // A double-byte character whose trail byte is a printable ASCII byte counts as two.
  const std::string sjis = Plat_Utf8ToSjis("表 x");  // 0x95 0x5C: the trail is '\'
  EXPECT_EQ(App_CmdTokenLength(sjis.c_str()), 2);
}

// ---- the start-up dialog on the headless back-end -----------------------------------------

std::function<int(PlatSetupDialog*)> g_Reply;
// Forwards to whatever g_Reply holds at the time of the call, so a test can install its own
// answer, captured variables included, after SetUp has registered this function.
int Reply(PlatSetupDialog* d) { return g_Reply(d); }

class SetupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Plat_Init(PLAT_BACKEND_HEADLESS);
    // The second rectangle is the part of the monitor left free for a window. It limits the size
    // slider, while full screen takes the first rectangle.
    PlatHeadless_SetDisplays({PlatDisplayInfo{{0, 0, 1920, 1080}, {0, 0, 1914, 1051}, "Screen A"},
                              PlatDisplayInfo{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1000}, "Screen B"}});
    PlatHeadless_SetDialogReply(Reply);
    // A set flag would show the dialog even where the stored settings switch it off.
    g_CmdShowSetup = 0;
  }
  void TearDown() override {
    // The reply and the monitor list belong to the headless back-end and not to the fixture, so
    // they are put back here for the tests that follow.
    PlatHeadless_SetDialogReply(nullptr);
    PlatHeadless_SetDisplays({});
    // Safe mode sets this global, and later tests expect it to be off.
    g_ExclusiveFullScreen = 0;
    Plat_Shutdown();
  }
  void Store(const DisplaySettings& ds) { Disp_SaveSettings(&ds); }
  // Reads through Disp_LoadSettings, so the result includes the corrections made on loading, such
  // as an adapter number with no monitor becoming 0.
  DisplaySettings Stored() {
    DisplaySettings ds;
    Disp_LoadSettings(&ds);
    return ds;
  }
  // As a member it is built before SetUp and destroyed after TearDown, so the temporary registry
  // covers the whole test.
  TempRegistry registry_;
};

TEST_F(SetupDialog, ControlsShowTheStoredSettingsAndTheLabelsFollowTheRules) {
  DisplaySettings ds = {};
  ds.DisplayMode_Window = 2;
  ds.KeepAspectRatio = 1;
  ds.JoyPad = 2;
  ds.VSync = 1;
  ds.UseCV = 1;
  Store(ds);
  PlatSetupDialog seen;
  g_Reply = [&](PlatSetupDialog* d) {
    // Copies the dialog as it was opened, so that its contents can be checked after the call has
    // returned.
    seen = *d;
    return PLAT_DIALOG_OK;
  };
  EXPECT_EQ(Disp_RunSetupDialog(), 0);
  const PlatSetupDialogState& st = seen.state;
  // The dialog's texts are Shift-JIS and are converted to compare them with the UTF-8 literals
  // here.
  EXPECT_EQ(Plat_SjisToUtf8(seen.title), "起動設定");
  EXPECT_EQ(seen.monitors.size(), 2u);
  EXPECT_EQ(st.monitor, 0);
  EXPECT_EQ(st.fullScreen, 0);
  // 1914 x 1051 free: steps 0..18 (step 19 would be 1062 high).
  EXPECT_EQ(st.sliderMax, 18);
  // Each slider step adds 32 x 18 to 1280 x 720. Step 2 is therefore 1344 x 756, and step 18 is
  // 1856 x 1044, the last that fits into 1051 lines.
  EXPECT_EQ(st.sliderPos, 2);
  EXPECT_EQ(Plat_SjisToUtf8(st.sizeLabel), "1344 x 756 ピクセル");
  EXPECT_EQ(st.aspectLabel, "16 : 9");
  EXPECT_EQ(
      Plat_SjisToUtf8(st.resolutionLabel),
      "画面解像度 : 1920 x 1080 (16 : 9)\n内部解像度 : 1280 x 720 (16 : 9)\nスクリーン座標 : 0 , 0 - 1920 , 1080");
  // The fit mode comes from KeepAspectRatio and the pad mode from JoyPad, both with the stored
  // number unchanged.
  EXPECT_EQ(st.fitMode, 1);
  EXPECT_EQ(st.padMode, 2);
  EXPECT_EQ(st.vsync, 1);
  EXPECT_EQ(st.useCv, 1);
  EXPECT_EQ(st.disableDialog, 0);
  EXPECT_EQ(Plat_SjisToUtf8(seen.fitModes[3]), "補正なし");
}

TEST_F(SetupDialog, EachControlReachesTheStoredSettings) {
  Store(DisplaySettings{});
  // The reply plays the user: it changes the state and then calls the handler that belongs to the
  // changed control. Labels and slider range follow only through those calls, so the state has to
  // be set first.
  g_Reply = [](PlatSetupDialog* d) {
    PlatSetupDialogState& st = d->state;
    // The second monitor: the labels follow and the slider goes back to its first step.
    st.sliderPos = 3;
    st.monitor = 1;
    // The slider was moved to 3 beforehand, so a position of 0 afterwards shows that changing the
    // monitor put it back.
    d->onMonitorChanged(&st);
    EXPECT_EQ(st.sliderPos, 0);
    EXPECT_EQ(st.sliderMax, 0);  // 1280 wide: no step fits beside the first
    st.monitor = 0;
    d->onMonitorChanged(&st);
    st.sliderPos = 5;
    // Step 5 gives 1280 + 5 * 32 = 1440 and 720 + 5 * 18 = 810. The same size must be found in
    // Size_Window after the dialog closes.
    d->onSliderMoved(&st);
    EXPECT_EQ(Plat_SjisToUtf8(st.sizeLabel), "1440 x 810 ピクセル");
    st.fullScreen = 1;
    st.fitMode = 3;
    st.padMode = 1;
    st.vsync = 1;
    st.useCv = 1;
    st.disableDialog = 1;
    return PLAT_DIALOG_OK;
  };
  EXPECT_EQ(Disp_RunSetupDialog(), 0);
  const DisplaySettings ds = Stored();
  EXPECT_EQ(ds.Adapter, 0);
  EXPECT_EQ(ds.FullScreen, 1);
  EXPECT_EQ(ds.DisplayMode_Window, 5);
  EXPECT_EQ(ds.Size_Window.Width, 1440);
  EXPECT_EQ(ds.Size_Window.Height, 810);
  // The full-screen size is the whole monitor, 1920 x 1080, and not the 1914 x 1051 left free for
  // windows.
  EXPECT_EQ(ds.Size_Full.Width, 1920);
  EXPECT_EQ(ds.Size_Full.Height, 1080);
  EXPECT_EQ(ds.BackBuffer.Width, 2048);
  EXPECT_EQ(ds.BackBuffer.Height, 2048);
  EXPECT_EQ(ds.KeepAspectRatio, 3);
  EXPECT_EQ(ds.JoyPad, 1);
  EXPECT_EQ(ds.VSync, 1);
  EXPECT_EQ(ds.UseCV, 1);
  EXPECT_EQ(ds.DisableDialog, 1);
  EXPECT_EQ(ds.UnDivideTexture, 0);
  // Switched off, it is not shown again; "/s" shows it all the same.
  const u32 shown = PlatHeadless_DialogCount();
  // A dialog that is switched off still returns 0, the same result as OK, so the start goes on.
  EXPECT_EQ(Disp_RunSetupDialog(), 0);
  EXPECT_EQ(PlatHeadless_DialogCount(), shown);
  g_CmdShowSetup = 1;
  g_Reply = [](PlatSetupDialog*) { return PLAT_DIALOG_OK; };
  EXPECT_EQ(Disp_RunSetupDialog(), 0);
  EXPECT_EQ(PlatHeadless_DialogCount(), shown + 1);
}

TEST_F(SetupDialog, TheSecondMonitorGivesItsSizeToFullScreen) {
  Store(DisplaySettings{});
  g_Reply = [](PlatSetupDialog* d) {
    d->state.monitor = 1;
    d->onMonitorChanged(&d->state);
    // The ratio is the size in lowest terms: 1280 and 1024 divided by 256 give 5 : 4. The right
    // edge is the monitor's left edge plus its width, 1920 + 1280 = 3200.
    EXPECT_EQ(
        Plat_SjisToUtf8(d->state.resolutionLabel),
        "画面解像度 : 1280 x 1024 (5 : 4)\n内部解像度 : 1280 x 720 (16 : 9)\nスクリーン座標 : 1920 , 0 - 3200 , 1024");
    return PLAT_DIALOG_OK;
  };
  Disp_RunSetupDialog();
  const DisplaySettings ds = Stored();
  EXPECT_EQ(ds.Adapter, 1);
  EXPECT_EQ(ds.Size_Full.Width, 1280);
  // 1024 is the full height of the monitor; its free area is only 1000 high.
  EXPECT_EQ(ds.Size_Full.Height, 1024);
}

TEST_F(SetupDialog, CancelStoresTheControlsAndEndsTheStart) {
  Store(DisplaySettings{});
  g_Reply = [](PlatSetupDialog* d) {
    d->state.vsync = 1;
    d->state.fitMode = 2;
    return PLAT_DIALOG_CANCEL;
  };
  // The result -1 tells the caller not to start, yet the controls have already been stored by then
  // and are offered again next time.
  EXPECT_EQ(Disp_RunSetupDialog(), -1);
  const DisplaySettings ds = Stored();
  EXPECT_EQ(ds.VSync, 1);
  EXPECT_EQ(ds.KeepAspectRatio, 2);
  EXPECT_EQ(g_ExclusiveFullScreen, 0u);
}

TEST_F(SetupDialog, SafeModeTurnsOnExclusiveFullScreenAndForcesSizesAndPad) {
  DisplaySettings in = {};
  // A non-zero pad mode is stored first, so that the 0 found afterwards shows that safe mode
  // forced it.
  in.JoyPad = 2;
  Store(in);
  g_Reply = [](PlatSetupDialog*) { return PLAT_DIALOG_SAFE_MODE; };
  EXPECT_EQ(Disp_RunSetupDialog(), 0);
  EXPECT_EQ(g_ExclusiveFullScreen, 1u);
  const DisplaySettings ds = Stored();
  // Safe mode stores 1280 x 720 for full screen although the selected monitor is 1920 x 1080.
  EXPECT_EQ(ds.Size_Full.Width, 1280);
  EXPECT_EQ(ds.Size_Full.Height, 720);
  EXPECT_EQ(ds.Size_Window.Width, 1280);
  EXPECT_EQ(ds.JoyPad, 0);
}

TEST_F(SetupDialog, PadModeThreeIsOfferedAndAModeTheListLacksIsKept) {
  DisplaySettings in = {};
  in.JoyPad = 3;
  Store(in);
  g_Reply = [](PlatSetupDialog* d) {
    EXPECT_EQ(d->state.padMode, 3);
    // With nothing selected there is no new value to store, so the old mode 3 must survive;
    // writing -1 would lose it.
    d->state.padMode = -1;  // nothing selected
    return PLAT_DIALOG_OK;
  };
  Disp_RunSetupDialog();
  EXPECT_EQ(Stored().JoyPad, 3);
}

TEST_F(SetupDialog, AnUnpluggedMonitorFallsBackToTheFirst) {
  DisplaySettings in = {};
  in.Adapter = 5;
  in.DisplayMode_Window = 4;
  Store(in);
  // The correction happens while loading: with two monitors, adapter 5 is already read as 0 before
  // the dialog opens.
  EXPECT_EQ(Stored().Adapter, 0);
  g_Reply = [](PlatSetupDialog* d) {
    EXPECT_EQ(d->state.monitor, 0);
    return PLAT_DIALOG_OK;
  };
  Disp_RunSetupDialog();
  EXPECT_EQ(Stored().Adapter, 0);
}

// ---- probes and aligned buffers --------------------------------------------------------------

TEST(Probes, CpuFeatureBitsAndTheirConditions) {
  // The processor data is filled in by hand, so the decoding can be checked for processors other
  // than the one running the test.
  PlatCpuId id = {};
  SysCpuFeatures f;
  Sys_CpuFeaturesFrom(id, &f);
  // Without CPUID every flag must be 0. The flags are unsigned, so a sum of 0 means that none of
  // them is set.
  EXPECT_EQ(f.fpu + f.mmx + f.sse + f.sse2 + f.amd3dNow + f.amd3dNowExt, 0u);
  id.hasCpuid = 1;
  id.maxLeaf = 1;
  std::memcpy(id.vendor, "AuthenticAMD", 12);
  // Bits 0, 23 and 26 report FPU, MMX and SSE2. Bit 25, SSE, stays clear on purpose, to show that
  // SSE is not derived from SSE2.
  id.leaf1Edx = (1u << 0) | (1u << 23) | (1u << 26);
  id.maxExtLeaf = 0x80000001u;
  // Bit 31 is 3DNow!; its extension has bit 30, which stays clear. Both count only when the
  // highest extended leaf is at least 0x80000001.
  id.ext1Edx = 1u << 31;
  Sys_CpuFeaturesFrom(id, &f);
  EXPECT_STREQ(f.vendor, "AuthenticAMD");
  EXPECT_EQ(f.fpu, 1u);
  EXPECT_EQ(f.mmx, 1u);
  EXPECT_EQ(f.sse, 0u);
  EXPECT_EQ(f.sse2, 1u);
  EXPECT_EQ(f.amd3dNow, 1u);
  EXPECT_EQ(f.amd3dNowExt, 0u);
  // Without the extended leaf the 3DNow! bits are not read.
  id.maxExtLeaf = 0x80000000u;
  Sys_CpuFeaturesFrom(id, &f);
  EXPECT_EQ(f.amd3dNow, 0u);
#if defined(__x86_64__)
  EXPECT_EQ(Sys_HasCpuid(), 1);
  EXPECT_EQ(Sys_GetSimdFlags(), 3);  // every x86-64 has MMX and SSE
  // Twelve vendor characters and the zero byte.
  char vendor[13];
  EXPECT_EQ(Sys_GetCpuVendor(vendor), 1);
  EXPECT_EQ(std::strlen(vendor), 12u);
#endif
  EXPECT_EQ(Sys_GetCpuVendor(nullptr), 0);
  // The outputs start at 0, so the values checked below must have been written by the call.
  u32 version = 0, platform = 0, major = 0, minor = 0;
  Sys_ProbeDirectXVersion(&version, &platform, &major, &minor);
  EXPECT_EQ(version, 0x800u);
  EXPECT_EQ(platform, 2u);
  EXPECT_GE(major, 2u);
}

TEST(Probes, AlignedBuffers) {
  // Aligned itself, so the expected offsets are fixed: block + 3 rounds up to block + 8, and block
  // + 8 is a multiple of 8 already and stays.
  alignas(16) static u8 block[32];
  void* raw = block + 3;
  void* aligned = nullptr;
  EXPECT_EQ(Sys_AlignPointer8(&raw, &aligned), 1);
  EXPECT_EQ((u8*)aligned, block + 8);
  raw = block + 8;
  Sys_AlignPointer8(&raw, &aligned);
  EXPECT_EQ((u8*)aligned, block + 8);
  AlignedBuffer b;
  Sys_AllocAligned16(&b, 100);
  ASSERT_NE(b.raw, nullptr);
  EXPECT_EQ((uintptr_t)b.aligned % 16, 0u);
  // Rounding up to a multiple of 16 skips at most 15 bytes.
  EXPECT_LE((u8*)b.aligned - (u8*)b.raw, 15);
  EXPECT_EQ(b.size, 100u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(((u8*)b.aligned)[i], 0);
  // The caller owns the memory and must free raw, the pointer that was allocated; aligned may
  // point inside the block.
  std::free(b.raw);
}

TEST(Probes, DeviceReportFromTheRenderer) {
  // The report is written as info.txt under a relative name, so it lands in this temporary
  // directory and goes away with it.
  TempGameDir dir;  // the working directory
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Sys_WriteDeviceInfo();
  std::vector<u8> text;
  ASSERT_EQ(Plat_ReadWholeFile("info.txt", &text, 1 << 16), 1);
  std::string s(text.begin(), text.end());
  EXPECT_EQ(s.find("DEVICEIDENTIFIER"), std::string::npos);  // no window, no renderer
  // Searching backwards from position 0 matches only at the very start, so this tests a prefix.
  // Headings are filled with dashes to 78 columns: 5 + 73 here, 17 + 61 and 14 + 64 further down.
  EXPECT_EQ(s.rfind("VRAM " + std::string(73, '-') + "\n", 0), 0u);
  // The renderer exists only together with a window, so the device sections can appear from here
  // on.
  ASSERT_EQ(Plat_CreateWindow("t", 0, 0, 1280, 720, PLAT_WINDOWED, 0), 1);
  Sys_WriteDeviceInfo();
  ASSERT_EQ(Plat_ReadWholeFile("info.txt", &text, 1 << 16), 1);
  s.assign(text.begin(), text.end());
  // The second report replaces the first and is not appended to it, as the device heading now
  // stands at the very start.
  EXPECT_EQ(s.rfind("DEVICEIDENTIFIER " + std::string(61, '-') + "\nDescription      : headless", 0), 0u);
  EXPECT_NE(s.find("\nMaxTextureSize   : 16384x16384\n"), std::string::npos);
  EXPECT_NE(s.find("\nD3DDEVICEDESC " + std::string(64, '-') + "\n"), std::string::npos);
  EXPECT_NE(s.find("\nTotal           : 0\nFree            : 0\n"), std::string::npos);
  Plat_Shutdown();
}

// ---- the save folder --------------------------------------------------------------------------

TEST(SaveFolder, FallsBackToHomeWhenTheDataFolderCannotBeMade) {
  TempGameDir dir;
  const std::string home = dir.path() + "/home";
  Plat_MakeDirectory(Plat_NativeToSjis(home).c_str());
  // A file where the data folder would go.
  FILE* f = std::fopen((dir.path() + "/data").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // Environment variables belong to the whole process. The old values are kept here and put back
  // at the end, or later tests would look into a deleted directory.
  const std::string oldHome = Plat_GetEnvUtf8("HOME"), oldData = Plat_GetEnvUtf8("XDG_DATA_HOME");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
  Sys_InitSaveFolder();
  EXPECT_EQ(Plat_SjisToNative(g_SaveFolder), home + "/tamberly/ほろもにかぬて");
  // The folder must have been created, not just named.
  EXPECT_EQ(Plat_DirectoryExists(g_SaveFolder), 1);
  // A data folder whose path does not fit the 260 bytes falls back the same way.
  setenv("XDG_DATA_HOME", (dir.path() + "/" + std::string(250, 'd')).c_str(), 1);
  Sys_InitSaveFolder();
  EXPECT_EQ(Plat_SjisToNative(g_SaveFolder), home + "/tamberly/ほろもにかぬて");
  setenv("HOME", oldHome.c_str(), 1);
  // An empty old value is restored by removing the variable.
  if (oldData.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", oldData.c_str(), 1);
  // g_SaveFolder still names the temporary home, so it is worked out again from the restored
  // environment.
  Sys_InitSaveFolder();
}

// ---- start-up and shutdown --------------------------------------------------------------------

int RunEngine(const std::string& game, std::vector<std::string> args = {}) {
  Test_InstallGame(game);
  std::vector<std::string> storage = {"engine"};
  for (std::string& a : args) storage.push_back(a);
  // Pointers are taken only once storage is complete, because adding a string can move the earlier
  // ones and leave their pointers dangling. App_Main gets writable text that lives until it
  // returns.
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  return App_Main((int)argv.size(), argv.data(), PLAT_BACKEND_HEADLESS);
}

TEST(StartUp, EachMissingSystemImageEndsWithTheInitialisationError) {
  for (const std::string& missing : Test_SystemImageNames()) {
    // Each missing image gets a start of its own, so the message boxes and engine state of the
    // previous round must be gone first.
    Test_ResetEngine();
    TempGameDir dir;
    dir.WriteScript("start", {0xFF});
    // Script and images are complete at first, so the one member left out below is the only
    // difference from a full set.
    Test_AddSystemImages(dir.path());
    // The same archive without that one member.
    std::vector<ArcWriterMember> members;
    // The archive functions take Shift-JIS paths, while the test directory gives UTF-8.
    const std::string chip = Plat_Utf8ToSjis(dir.path() + "/CHIP.ARC");
    for (const std::string& name : Test_SystemImageNames()) {
      if (name == missing) continue;
      u32 size = 0;
      // Opens the archive positioned at the entry and gives its size. The file is the caller's to
      // close.
      FILE* f = Arc_OpenEntryAtPath(chip.c_str(), name.c_str(), &size);
      ASSERT_NE(f, nullptr) << name;
      std::vector<u8> bytes(size);
      ASSERT_EQ(std::fread(bytes.data(), 1, size, f), size);
      std::fclose(f);
      members.push_back(ArcWriterMember{name, bytes, {}});
    }
    std::vector<u8> arc;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(members, &arc, &error)) << error;
    // The complete archive is replaced only now, because its members were read from it in the loop
    // above.
    dir.WriteFile("CHIP.ARC", arc);
    EXPECT_EQ(RunEngine(dir.path()), APP_EXIT_FAILED) << missing;
    // Comparing the whole list also proves that just one box was shown, not a second one from a
    // later stage.
    EXPECT_EQ(Test_Boxes(), std::vector<std::string>{"ほろもにかぬて: アプリケーション初期化エラーです"}) << missing;
    EXPECT_EQ(g_EngineMade, 0u) << missing;  // what was made is freed again
  }
}

TEST(StartUp, AMissingDataFolderSaysSo) {
  Test_ResetEngine();
  TempGameDir dir;
  const std::string gone = dir.path() + "/gone";
  RunEngine(gone);
  const std::vector<std::string> boxes = Test_Boxes();
  // Stops the test here if no box came, since the next lines read the first one.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("ほろもにかぬて: data folder not found\n", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("/gone"), std::string::npos);
}

TEST(StartUp, ATooLongStartPathEndsSilently) {
  Test_ResetEngine();
  // The 260-byte value makes the parser refuse the line. App_Main then ends with 0 and no message
  // box, unlike a failed initialisation, which gives APP_EXIT_FAILED and a box.
  EXPECT_EQ(RunEngine(ENGINE_BIN_DIR "/demo/game", {"/l" + std::string(260, 's')}), 0);
  EXPECT_TRUE(Test_Boxes().empty());
  EXPECT_EQ(g_EngineMade, 0u);
}

TEST(StartUp, ACancelledDialogEndsWithoutAStart) {
  Test_ResetEngine();
  PlatHeadless_SetDialogReply([](PlatSetupDialog*) { return PLAT_DIALOG_CANCEL; });
  EXPECT_EQ(RunEngine(ENGINE_BIN_DIR "/demo/game"), 0);
  // The reply stays registered in the back-end after the engine has ended; left there, it would
  // cancel every later start that shows the dialog.
  PlatHeadless_SetDialogReply(nullptr);
  EXPECT_TRUE(Test_Boxes().empty());
  EXPECT_EQ(g_EngineMade, 0u);
}

// Every slot's pixels, row by row.
std::vector<std::vector<u8>> SlotPixels() {
  std::vector<std::vector<u8>> all(SURFACE_SLOT_COUNT);
  for (int n = 0; n < SURFACE_SLOT_COUNT; ++n) {
    const GfxSurface* s = Gfx_SlotSurface(n);
    // An empty slot keeps its empty list, so slot numbers and list positions stay the same.
    if (!s || !s->pixels) continue;
    // Copies only the bytes that hold pixels. A row in memory can be longer, since the pitch may
    // include padding, and padding must not count as a difference.
    const size_t row = (size_t)s->width * (size_t)(s->bpp / 8);
    for (i32 y = 0; y < s->height; ++y) {
      const u8* p = s->pixels + (size_t)y * (size_t)s->pitch;
      all[n].insert(all[n].end(), p, p + row);
    }
  }
  return all;
}

// What the running test wants done on a pass of the frame loop. OnPass gives it the pass count and
// does nothing while it is empty.
std::function<void(u32)> g_OnPass;
void OnPass(u32 passes) {
  if (g_OnPass) g_OnPass(passes);
}

TEST(ScreenMode, FullScreenAndBackKeepsEverySlotAndTheWindow) {
  Test_ResetEngine();
  PlatHeadless_SetTime(5000);
  // Set at the end of the hook. Without it the test would also succeed if the engine ended before
  // pass 400 and nothing had been compared.
  bool checked = false;
  g_OnPass = [&](u32 passes) {
    // Waits until the demo has loaded its pictures; the count at the end confirms that more than
    // 20 are there.
    if (passes != 400) return;
    const auto before = SlotPixels();
    // A copy is needed because switching the screen mode makes the slots again and rewrites the
    // global table.
    std::vector<SurfaceSlotInfo> sizes(g_SurfaceSlotInfo, g_SurfaceSlotInfo + SURFACE_SLOT_COUNT);
    int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
    Plat_GetWindowPos(&x0, &y0);
    Plat_GetClientSize(&w0, &h0);
    Disp_ToggleScreenMode(g_MainWindow);
    EXPECT_EQ(g_FullScreenMode, 1u);
    EXPECT_EQ(Plat_WindowMode(), PLAT_FULLSCREEN_DESKTOP);
    EXPECT_EQ(g_ClientSize.width, 1920);
    // The switch also updates the setting, so the chosen mode can be saved with the others.
    EXPECT_EQ(g_Settings.DisplayMode, 1);
    Disp_ToggleScreenMode(g_MainWindow);
    EXPECT_EQ(g_FullScreenMode, 0u);
    EXPECT_EQ(Plat_WindowMode(), PLAT_WINDOWED);
    int x1 = 0, y1 = 0, w1 = 0, h1 = 0;
    Plat_GetWindowPos(&x1, &y1);
    Plat_GetClientSize(&w1, &h1);
    EXPECT_EQ(std::vector<int>({x1, y1, w1, h1}), std::vector<int>({x0, y0, w0, h0}));
    EXPECT_EQ(g_ClientSize.width, w0);
    // After switching back, the cursor is expected in the middle of the client area, for a width
    // of 1280 at 640.
    EXPECT_EQ(g_Cursor.clientX, w0 / 2);
    const auto after = SlotPixels();
    // Every slot is there again at its size; every picture loaded into one is back pixel for
    // pixel (what the frame draws into the others it draws again on the next frame).
    std::string lost, changed;
    int pictures = 0;
    for (int n = 0; n < SURFACE_SLOT_COUNT; ++n) {
      if (!sizes[n].used) continue;
      const SurfaceSlotInfo now = g_SurfaceSlotInfo[n];
      if (!now.used || now.width != sizes[n].width || now.height != sizes[n].height) lost += " " + std::to_string(n);
      // Only slots loaded from a named image are compared by pixel.
      if (g_SurfaceSlotSource[n].imageName[0]) {
        ++pictures;
        if (after[n] != before[n]) changed += " " + std::to_string(n);
      }
    }
    EXPECT_EQ(lost, "");
    EXPECT_EQ(changed, "");
    // Keeps the check from passing with nothing compared.
    EXPECT_GT(pictures, 20);
    checked = true;
    // Ends the frame loop, so that RunEngine returns and the test can finish.
    Ui_Quit(g_MainWindow);
  };
  g_AppPassHook = OnPass;
  EXPECT_EQ(RunEngine(ENGINE_BIN_DIR "/demo/game"), 0);
  g_AppPassHook = nullptr;
  // The function refers to local variables of this test, so it must be gone before they are.
  g_OnPass = nullptr;
  EXPECT_TRUE(checked);
}

TEST(ScreenMode, AFailedDisplayClosesWithoutTheQuitQuestion) {
  Test_ResetEngine();
  Plat_Init(PLAT_BACKEND_HEADLESS);
  g_QuitConfirmed = 0;
  Wnd_PostFatalClose();
  // The flag is set together with posting the close message. That is what skips the question: a
  // player without a working display could not answer it.
  EXPECT_EQ(g_QuitConfirmed, 1u);
  PlatMsg m;
  ASSERT_EQ(Plat_PeekMessage(&m), 1);
  EXPECT_EQ(m.kind, (u32)PMSG_CLOSE);
  // Left at 1, the flag would let a later test close the engine without its question.
  g_QuitConfirmed = 0;
  Plat_Shutdown();
}

TEST(Shutdown, RunsTwiceWithoutHarm) {
  Test_ResetEngine();
  bool ran = false;
  g_OnPass = [&](u32 passes) {
    // Shuts down from inside the running loop, when the engine is fully made.
    if (passes != 5) return;
    App_ShutdownEngine();
    EXPECT_EQ(g_EngineMade, 0u);
    // The second calls find everything already released and must do nothing; freeing the same
    // things again would crash.
    App_ShutdownEngine();
    App_ReleaseDevices();
    App_ReleaseDevices();
    ran = true;
    // Confirmed before the close message is posted, so the loop ends without asking through an
    // engine that no longer exists.
    g_QuitConfirmed = 1;
    PlatMsg close;
    close.kind = PMSG_CLOSE;
    Plat_PostMessage(close);
  };
  g_AppPassHook = OnPass;
  EXPECT_EQ(RunEngine(ENGINE_BIN_DIR "/demo/game"), 0);
  g_AppPassHook = nullptr;
  g_OnPass = nullptr;
  EXPECT_TRUE(ran);
}

TEST(StartUp, HoldsTheScreenSaverAndSleepWhileRunning) {
  Test_ResetEngine();
  bool ran = false;
  g_OnPass = [&](u32 passes) {
    if (passes != 3) return;
    // Checked from inside the loop, because both holds apply only while the engine runs.
    EXPECT_EQ(Plat_ScreenSaverHeld(), 1);
    EXPECT_EQ(Plat_SuspendInhibited(), 1);
    ran = true;
    Ui_Quit(g_MainWindow);
  };
  g_AppPassHook = OnPass;
  EXPECT_EQ(RunEngine(ENGINE_BIN_DIR "/demo/game"), 0);
  g_AppPassHook = nullptr;
  g_OnPass = nullptr;
  EXPECT_TRUE(ran);
  // The hold on sleep must end with App_Main, or the machine would stay awake for as long as the
  // process lives.
  EXPECT_EQ(Plat_SuspendInhibited(), 0);
}

TEST(Suspend, WithoutASystemBusThereIsNoLockAndOneLine) {
  PlatHeadless_SetSuspendInhibitAvailable(-1);  // ask the system bus
  Plat_Init(PLAT_BACKEND_HEADLESS);
  const std::string old = Plat_GetEnvUtf8("DBUS_SYSTEM_BUS_ADDRESS");
  // Points to a socket that does not exist, so connecting fails whether or not the machine has a
  // system bus.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Plat_InhibitSuspend("t", Sys_LoadString(12)), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  // One line break means one line of output: the failure is reported, but only once.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("sleep is not held off"), std::string::npos);
  EXPECT_EQ(Plat_SuspendInhibited(), 0);
  if (old.empty())
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  else
    setenv("DBUS_SYSTEM_BUS_ADDRESS", old.c_str(), 1);
  // Later tests expect the headless back-end to grant the lock again without asking a real bus.
  PlatHeadless_SetSuspendInhibitAvailable(1);
  Plat_Shutdown();
}

}  // namespace
