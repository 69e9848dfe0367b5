/*
 * Checks the program's string table, message box text, random generator and command line parser by
 * calling each directly and comparing with fixed values. Box text is read back in two ways: from
 * the boxes the headless platform records, and from the buffer that Sys_FormatBoxText fills. The
 * engine is reset before the first box, so the last recorded box is the one the test raised.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/sys.h"
#include "app/winmain.h"
#include "platform/plat.h"
#include "test_support.h"

namespace {

int Box(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = Sys_MessageBoxV(0, MB_ICONERROR, "cap", format, ap);
  va_end(ap);
  return r;
}

TEST(Sys, ResourceStrings) {
  EXPECT_EQ(Plat_SjisToUtf8(Sys_LoadString(15)), "ファイル[%s]がオープンできません");
  EXPECT_EQ(Plat_SjisToUtf8(Sys_LoadString(11)), "レジストリエラーです");
  EXPECT_EQ(Plat_SjisToUtf8(Sys_LoadString(1)), "ＭＳ ゴシック");
  // Ids 0 and 18 have no text and must give an empty string, not null, so a caller can format the
  // result unchecked.
  EXPECT_STREQ(Sys_LoadString(0), "");
  EXPECT_STREQ(Sys_LoadString(18), "");
}

TEST(Sys, MessageBoxTextIsBoundedOnCharacterBoundaries) {
  Test_ResetEngine();
  Sys_MessageBoxF(0, MB_ICONERROR, "cap", Sys_LoadString(15), "bg.kel");
  EXPECT_EQ(Test_Boxes().back(), "cap: ファイル[bg.kel]がオープンできません");
  EXPECT_EQ(PlatHeadless_Boxes().back().textUtf8.substr(PlatHeadless_Boxes().back().textUtf8.size() - 2), "\r\n");

  // 252 ASCII bytes then a double-byte character: it cannot fit in 253, so it is dropped whole.
  std::string longText(252, 'a');
  longText += Plat_Utf8ToSjis("あいう");
  char out[MESSAGE_BOX_BUFFER];
  auto format = [&](const char* f, ...) {
    va_list ap;
    va_start(ap, f);
    Sys_FormatBoxText(out, f, ap);
    va_end(ap);
  };
  format("%s", longText.c_str());
  EXPECT_EQ(std::strlen(out), 254u);
  EXPECT_EQ(std::string(out + 250), "aa\r\n");
  std::string huge(5000, 'x');
  // Room for 253 text bytes plus CR LF gives 255, however long the input is.
  format("%s", huge.c_str());
  EXPECT_EQ(std::strlen(out), 255u);
  EXPECT_EQ(Box("%d", 3), IDOK);
}

TEST(Sys, RandIsTheClassicGenerator) {
  Sys_Srand(1);
  EXPECT_EQ(Sys_Rand(), 41);
  EXPECT_EQ(Sys_Rand(), 18467);
  EXPECT_EQ(Sys_Rand(), 6334);
  for (int i = 0; i < 1000; ++i) {
    int r = Sys_Rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

TEST(CommandLine, OptionsAndStartPath) {
  struct Case {
    const char* line;
    int result;
    const char* path;
    int fromSave;
  } cases[] = {
      {"", 0, "START", 0},
      {"/s /w", 0, "START", 0},
      {"/x", 0, "START", 0},
      {"/", -1, "", 0},
      {"/ ", -1, "", 0},
      {"/l", -1, "", 0},
      {"/lsave01.dat", 0, "save01.dat", 1},
      {"/lsave 01.dat", 0, "save", 1},
      {"/l\"my saves/a, b.dat\" /s", 0, "my saves/a, b.dat", 1},
  };
  for (const Case& c : cases) {
    char path[START_PATH_SIZE] = {};
    int fromSave = 0;
    EXPECT_EQ(App_ParseCommandLine(c.line, path, &fromSave), c.result) << c.line;
    // A refused line is judged by its result alone; path and fromSave in those rows are not
    // compared.
    if (c.result == 0) {
      EXPECT_STREQ(path, c.path) << c.line;
      EXPECT_EQ(fromSave, c.fromSave) << c.line;
    }
  }
  // A value longer than the start path is refused, not cut to name another file.
  std::string longValue = "/l" + std::string(400, 'a');
  char path[START_PATH_SIZE] = {};
  int fromSave = 0;
  EXPECT_EQ(App_ParseCommandLine(longValue.c_str(), path, &fromSave), -1);
}

}  // namespace
