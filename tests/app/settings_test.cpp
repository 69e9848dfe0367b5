/*
 * Checks how stored settings travel between a registry text file and the globals g_Settings and
 * g_MessageWindowPos. The fixture gives a test its own temporary registry and zeroed globals; the
 * test then writes registry text, calls Cfg_Load or Cfg_Save, and compares memory or the file with
 * what it expects. Because the globals keep their contents between calls, the round-trip test
 * clears g_Settings after saving, so that what it compares can only have come from the file. Other
 * tests set fields in memory and call one helper directly, for text copying, window position, text
 * speed, font face or codes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/display_settings.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/temp_registry.h"
#include "app/window.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "script/machine.h"
#include "test_support.h"

namespace {

// Opens a registry text at the settings key. Tests append value lines straight after it, so it has
// to end with a line break; the values belong to this key until another bracketed line follows.
const char* const kHead = "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\tamberly\\pellucindrane]\n";

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive a test, so the engine is reset first and the values compared below are
    // then zeroed, whatever the reset leaves in them.
    Test_ResetEngine();
    g_Settings = {};
    g_MessageWindowPos = {0, 0};
    g_ExclusiveFullScreen = 0;
  }
  void Write(const std::string& text) { reg_.WriteFile(text); }
  std::string Read() { return reg_.ReadFile(); }
  // The size of a stored value of the settings key, 0 when missing.
  u32 StoredSize(const char* name) {
    PlatRegKey k = 0;
    u32 size = 0;
    if (Plat_RegOpenKey("software\\tamberly\\pellucindrane", &k) != 1) return 0;
    // With null type and data pointers the query gives only the size. A failed query puts 0 back,
    // so a missing value and a missing key look the same to the caller.
    if (Plat_RegQueryValue(k, name, nullptr, nullptr, &size) != 1) size = 0;
    Plat_RegCloseKey(k);
    return size;
  }
  TempRegistry reg_;
};

}  // namespace

TEST_F(Settings, MissingKeyFailsTheLoad) {
  EXPECT_EQ(Cfg_Load(), 0);  // no file at all
  Write("REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\tamberly\\other]\n");
  EXPECT_EQ(Cfg_Load(), 0);
  Write("this is not a registry file\n");
  EXPECT_EQ(Cfg_Load(), 0);
  // A failed load must leave the text as it is, even when it cannot be read as a registry file.
  EXPECT_EQ(Read(), "this is not a registry file\n");
}

TEST_F(Settings, KeyWithOnlyInstallDirStartsFromZeroWithACentredWindow) {
  Write(std::string(kHead) + "\"InstallDir\"=\"/games/ほろ\"\n");
  ASSERT_EQ(Cfg_Load(), 1);
  // The registry text is UTF-8, while the loaded field holds Shift-JIS, so the expected path is
  // converted before comparing.
  EXPECT_STREQ(g_Settings.InstallDir, Plat_Utf8ToSjis("/games/ほろ").c_str());
  EXPECT_EQ(g_Settings.MsgSpeed, 0);
  EXPECT_EQ(g_Settings.Volume[19], 0);
  EXPECT_EQ(g_Settings.Dialog, 0);
  EXPECT_STREQ(g_Settings.FontName, "");
  // Centred on the one 1920 x 1080 monitor of the headless back-end.
  EXPECT_EQ(g_Settings.WndPos.x, 320);
  // The window is 1280 x 720: (1920 - 1280) / 2 = 320 and (1080 - 720) / 2 = 180.
  EXPECT_EQ(g_Settings.WndPos.y, 180);
  // Reading the display settings created their key.
  EXPECT_NE(Read().find("[HKEY_CURRENT_USER\\software\\tamberly\\pellucindrane_Disp]"), std::string::npos);
}

TEST_F(Settings, WindowIsCentredOnTheAdapterMonitor) {
  // The second rectangle of each monitor is 40 pixels shorter. Centring goes by the first one:
  // 1080 / 2 - 360 = 180, where a height of 1040 would give 160.
  PlatHeadless_SetDisplays({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "one"},
                            {{1920, -200, 2560, 1440}, {1920, -200, 2560, 1400}, "two"}});
  struct Case {
    int adapter;
    i32 x, y;
  } cases[] = {{1, 1920 + 1280 - 640, -200 + 720 - 360}, {0, 320, 180}, {7, 320, 180}, {-1, 320, 180}};
  // Adapter 1 puts the window at 2560, 160 on the second monitor. Adapters 7 and -1 name no
  // monitor and fall back to the first.
  for (const Case& c : cases) {
    char adapter[16];
    // The cast turns -1 into ffffffff, the eight digits a dword value needs.
    std::snprintf(adapter, sizeof adapter, "%08x", (u32)c.adapter);
    Write(std::string(kHead) + "\"InstallDir\"=\"/g\"\n\n"
          "[HKEY_CURRENT_USER\\software\\tamberly\\pellucindrane_Disp]\n\"Adapter\"=dword:" + adapter +
          "\n\"JoyPad\"=dword:00000003\n");
    // Without this, the position from the previous round could pass for a freshly computed one.
    g_Settings = {};
    ASSERT_EQ(Cfg_Load(), 1);
    EXPECT_EQ(g_Settings.WndPos.x, c.x) << c.adapter;
    EXPECT_EQ(g_Settings.WndPos.y, c.y) << c.adapter;
    EXPECT_EQ(g_Settings.JoyPad, 3);
  }
}

TEST_F(Settings, NumbersAreReadAtMostTheFieldSize) {
  Write(std::string(kHead) +
        "\"Volume\"=hex:e8,03,00,00,2c,01\n"                 // fills Volume[0] and half of [1]
        "\"MsgSpeed\"=hex:01,00,00,00,00,00,00,00\n"         // too long: left as it was
        "\"WndPos\"=hex:0a,00,00,00,14,00,00,00,00,00,00,00\n"  // too long: centred instead
        "\"AutoMsg\"=dword:00000005\n"                       // any type is taken as bytes
        "\"MsgPos\"=hex:2c,01,00,00,58,02,00,00\n");
  // These two are preset to show which bytes a load touches: a value that is too long must change
  // none, a short one only the leading bytes.
  g_Settings.MsgSpeed = 4;
  g_Settings.Volume[1] = 0x7FFF0000;
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_EQ(g_Settings.Volume[0], 1000);
  // The bytes 2c,01 replace the low half of 0x7FFF0000, lowest byte first, which gives 0x7FFF012C;
  // the upper half stays.
  EXPECT_EQ(g_Settings.Volume[1], 0x7FFF012C);
  EXPECT_EQ(g_Settings.MsgSpeed, 4);
  EXPECT_EQ(g_Settings.WndPos.x, 320);
  EXPECT_EQ(g_Settings.AutoMsg, 5);
  // Loading also copies the stored message position to this global: 2c,01 is 300 and 58,02 is 600.
  EXPECT_EQ(g_MessageWindowPos.x, 300);
  EXPECT_EQ(g_MessageWindowPos.y, 600);
}

TEST_F(Settings, SaveAndLoadRoundTripAndKeepWhatTheGameNeverWrites) {
  Write(std::string(kHead) +
        "\"InstallDir\"=\"/g\"\n\"D3D.DisableTnL\"=hex:01,00,00,00\n\"MsgPos\"=hex:0a,00,00,00,0b,00,00,00\n"
        "\"Unknown\"=hex(7):61,00,00,00\n; a note\n\n"
        "[HKEY_CURRENT_USER\\software\\tamberly\\elsewhere]\n\"Other\"=\"kept\"\n");
  ASSERT_EQ(Cfg_Load(), 1);
  GameSettings want = g_Settings;
  // The counter runs on through the numeric fields, so two numbers swapped by save or load would
  // show up. Mute takes only its lowest bit, 0 or 1.
  i32 n = 1;
  for (i32& v : want.Volume) v = n++;
  for (i32& v : want.Mute) v = n++ & 1;
  i32* numbers[] = {&want.MsgSpeed,   &want.AutoMsg,     &want.MsgAlpha,      &want.SkipType,
                    &want.RButtonMode, &want.SelSkip,    &want.SelAuto,       &want.UseDefaultFont,
                    &want.UseFilt,    &want.AutoSkip,    &want.DisplayMode,   &want.FontEdge,
                    &want.EffectSkip, &want.DeactivePlay, &want.DisablePan,   &want.VoiceSkip,
                    &want.CursorHide, &want.SkipIcon,    &want.Dialog,        &want.DisableCursor,
                    &want.DisableQuick, &want.SimpleWindow, &want.SysVoice,   &want.WndPos.x,
                    &want.WndPos.y};
  for (i32* v : numbers) *v = n++;
  std::strcpy(want.FontName, Plat_Utf8ToSjis("ＭＳ 明朝").c_str());
  std::strcpy(want.SpecialFontName, "IPAGothic");
  g_Settings = want;
  // Values the game never writes: changed in memory, they must stay as stored.
  g_Settings.D3D.DisableTnL = 0;
  // The copy in want was taken earlier, so these changes exist only in g_Settings and must not
  // reach the file.
  g_Settings.MsgPos = {99, 99};
  std::strcpy(g_Settings.InstallDir, "/elsewhere");
  EXPECT_EQ(Cfg_Save(), 1);

  g_Settings = {};
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_EQ(std::memcmp(g_Settings.Volume, want.Volume, sizeof want.Volume), 0);
  EXPECT_EQ(std::memcmp(g_Settings.Mute, want.Mute, sizeof want.Mute), 0);
  for (i32* v : numbers) {
    // The table points into want; the same byte offset finds the matching field in g_Settings.
    size_t off = (size_t)((char*)v - (char*)&want);
    EXPECT_EQ(*(i32*)((char*)&g_Settings + off), *v) << "at offset " << off;
  }
  EXPECT_STREQ(g_Settings.FontName, want.FontName);
  EXPECT_STREQ(g_Settings.SpecialFontName, "IPAGothic");
  EXPECT_EQ(g_Settings.D3D.DisableTnL, 1);
  EXPECT_EQ(g_Settings.MsgPos.x, 10);
  EXPECT_STREQ(g_Settings.InstallDir, "/g");
  std::string file = Read();
  // Saving has to leave unknown values, notes and other keys in place, and must write the font
  // name as UTF-8 again.
  for (const char* kept : {"\"Unknown\"=hex(7):61,00,00,00\n; a note\n", "\"Other\"=\"kept\"\n",
                           "\"FontName\"=\"ＭＳ 明朝\"\n"})
    EXPECT_NE(file.find(kept), std::string::npos) << kept;
  EXPECT_EQ(file.find("InstallType"), std::string::npos);  // never written
}

// Saving returns 1 even without the key, and creates neither the key nor the file.
TEST_F(Settings, SaveWithoutTheKeyWritesNothing) {
  EXPECT_EQ(Cfg_Save(), 1);
  EXPECT_FALSE(std::filesystem::exists(reg_.file()));
}

TEST_F(Settings, FontNamesFillTheirFieldAndNeverOverrunIt) {
  Write(std::string(kHead) + "\"InstallDir\"=\"/g\"\n");
  ASSERT_EQ(Cfg_Load(), 1);
  std::memset(g_Settings.FontName, 'F', 1023);
  g_Settings.FontName[1023] = 0;
  Cfg_Save();
  EXPECT_EQ(StoredSize("FontName"), 1024u);  // 1023 characters and the zero byte
  g_Settings = {};
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_EQ(std::strlen(g_Settings.FontName), 1023u);

  // Longer stored names are cut where a character ends and always terminated.
  std::string longAscii(1500, 'a');
  std::string kanji;
  for (int i = 0; i < 600; ++i) kanji += "漢";  // 1200 bytes in Shift-JIS
  std::string path(300, 'p');
  Write(std::string(kHead) + "\"FontName\"=\"" + longAscii + "\"\n\"SpecialFontName\"=\"" + kanji +
        "\"\n\"InstallDir\"=\"" + path + "\"\n");
  // Filled with a non-zero byte, so that the end of each string must come from the load and not
  // from memory that was already zero.
  std::memset(&g_Settings, 0x55, sizeof g_Settings);
  ASSERT_EQ(Cfg_Load(), 1);
  EXPECT_EQ(std::string(g_Settings.FontName), std::string(1023, 'a'));
  // The field has room for 1023 bytes before its zero byte. That holds 511 double-byte characters,
  // 1022 bytes; half of the next one must not be copied.
  EXPECT_EQ(std::strlen(g_Settings.SpecialFontName), 1022u);  // 511 characters, not 511.5
  EXPECT_EQ(std::string(g_Settings.InstallDir), std::string(259, 'p'));
}

// The destination size includes the zero byte: the four bytes of the double-byte case need 5.
// Copying also ends at a zero inside the source, even when the given length goes on.
TEST(SettingsText, CopyCutsOnCharacterBoundaries) {
  struct Case {
    std::string src;
    size_t dstSize;
    std::string want;
  } cases[] = {
      {"abc", 8, "abc"},
      {"abcdef", 4, "abc"},
      {"ab\x82\xa0", 4, "ab"},        // the double-byte character does not fit
      {"ab\x82\xa0", 5, "ab\x82\xa0"},
      {"ab\x82", 8, "ab"},             // a lead byte without its trail byte
      {std::string("a\0b", 3), 8, "a"},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    char dst[16];
    // The X filling makes a misplaced or missing zero byte visible in the compared string.
    std::memset(dst, 'X', sizeof dst);
    Cfg_CopyText(dst, c.dstSize, c.src.data(), c.src.size());
    EXPECT_EQ(std::string(dst), c.want) << c.src << " into " << c.dstSize;
  }
}

TEST_F(Settings, MessageWindowStaysOnScreen) {
  struct Case {
    CfgPoint in, out;
  } cases[] = {
      {{300, 600}, {232, 554}}, {{232, 554}, {232, 554}}, {{233, 100}, {232, 100}},
      {{100, 555}, {100, 554}}, {{-50, -20}, {-50, -20}}, {{INT_MAX, INT_MAX}, {232, 554}},
  };
  for (const Case& c : cases) {
    g_Settings.MsgPos = c.in;
    CfgPoint p;
    // Only the right and lower sides are limited here: 232 is 1280 - 1048 and 554 is 720 - 166.
    // Negative positions come back unchanged.
    Cfg_GetMessageWindowPos(&p);
    EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
  }
}

// A stored position no window can have is held at load to where the window is just off
// the screen, on either side, so that nothing that adds to it can overflow.
TEST_F(Settings, StoredMessagePositionIsHeldOnBothSides) {
  struct Case {
    const char* stored;  // the 8 bytes of "MsgPos"
    CfgPoint loaded, shown;
  } cases[] = {
      {"00,00,00,80,00,00,00,80", {-1048, -166}, {-1048, -166}},  // INT_MIN
      {"ff,ff,ff,7f,ff,ff,ff,7f", {1280, 720}, {232, 554}},       // INT_MAX
      {"2c,01,00,00,58,02,00,00", {300, 600}, {232, 554}},
      {"ce,ff,ff,ff,ec,ff,ff,ff", {-50, -20}, {-50, -20}},
  };
  // Two limits work one after the other. The load holds x to -1048..1280 and y to -166..720; the
  // getter then holds them to at most 232 and 554. INT_MAX therefore loads as 1280, 720 and is
  // shown at 232, 554.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Write(std::string(kHead) + "\"MsgPos\"=hex:" + c.stored + "\n");
    ASSERT_EQ(Cfg_Load(), 1);
    EXPECT_EQ(g_Settings.MsgPos.x, c.loaded.x);
    EXPECT_EQ(g_Settings.MsgPos.y, c.loaded.y);
    EXPECT_EQ(g_MessageWindowPos.x, c.loaded.x);
    CfgPoint p;
    Cfg_GetMessageWindowPos(&p);
    EXPECT_EQ(p.x, c.shown.x);
    EXPECT_EQ(p.y, c.shown.y);
  }
}

TEST_F(Settings, TextSpeedAndFontFace) {
  g_Settings.MsgSpeed = 4;
  EXPECT_EQ(Cfg_EffectiveMsgSpeed(), 4);
  // While input is locked the effective speed is 2 instead of the stored 4, and the stored value
  // is not changed.
  g_InputLocked = 1;
  EXPECT_EQ(Cfg_EffectiveMsgSpeed(), 2);
  g_InputLocked = 0;

  std::strcpy(g_Settings.FontName, "Chosen");
  std::strcpy(g_Settings.SpecialFontName, "Special");
  // Face 0 is string 1 while UseDefaultFont is 0, and the chosen FontName once it is 1. Face 1
  // gives SpecialFontName.
  EXPECT_STREQ(Cfg_GetFontFace(0), Sys_LoadString(1));
  g_Settings.UseDefaultFont = 1;
  EXPECT_STREQ(Cfg_GetFontFace(0), "Chosen");
  EXPECT_STREQ(Cfg_GetFontFace(1), "Special");
}

TEST_F(Settings, Lchip3CodesAreTakenOnlyWhenWellFormed) {
  struct Case {
    const char* stored;
    int count;
    const char* first;
  } cases[] = {{"ABCDE,FGHIJ", 2, "ABCDE"}, {"", 0, ""},         {"ABCD,FGHIJ", 1, "FGHIJ"},
               {"ABCDE", 1, "ABCDE"},       {"AB DE,FGHIJK", 0, ""}, {"ABCDE,FGHIJ,KLMNO", 2, "ABCDE"}};
  for (const Case& c : cases) {
    Cfg_CopyText(g_Settings.Lchip3Codes, sizeof g_Settings.Lchip3Codes, c.stored, std::strlen(c.stored));
    // Holds two codes of five characters, each with its zero byte. A malformed code takes no
    // place: for "ABCD,FGHIJ" the second code lands in the first row. A third code is ignored.
    char codes[2][6] = {};
    EXPECT_EQ(Cfg_GetLchip3Codes(codes), c.count) << c.stored;
    if (c.count) {
      EXPECT_STREQ(codes[0], c.first) << c.stored;
    }
  }
}
