/*
 * Checks the registry store at two levels: turning REGEDIT4 text into a PlatRegDocument and back,
 * and opening, querying, changing and closing keys backed by a file. The RegistryStore fixture
 * points the store at a fresh temporary folder, and its tests compare the file's exact bytes with
 * what the key calls should have left there. Changes reach the file when the key is closed, so a
 * test closes the key before it compares. Strings are UTF-8 in the file but Shift-JIS with a
 * closing zero in the value data, hence the conversions around the expected bytes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/plat.h"
#include "platform/registry.h"

namespace {

// Binary mode keeps CR LF and zero bytes as they are, so results can be compared byte for byte. A
// missing file gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Replaces the file without going through the store, as another program would. The folder must
// exist already.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

class RegistryStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/engine-registry-XXXXXX";
    // mkdtemp fills in the X's in place, so the template has to be a writable array and not a
    // literal.
    dir_ = mkdtemp(tmpl);
    // The cfg folder is not made here: a test that starts without a file also checks that the
    // store makes the folder when it first writes.
    path_ = dir_ + "/cfg/registry.reg";
    Plat_RegSetFilePath(path_);
  }
  void TearDown() override {
    // An empty path drops the override, so later tests get the location from the environment
    // again.
    Plat_RegSetFilePath("");
    std::filesystem::remove_all(dir_);
    Plat_InvalidateFileCache();
  }
  void Write(const std::string& text) {
    std::filesystem::create_directories(dir_ + "/cfg");
    WriteText(path_, text);
  }
  std::string dir_, path_;
};

// Matches the name with its exact case, unlike the store's own lookups, so a test can tell which
// spelling was kept. When nothing matches, the test fails but goes on with an empty entry.
PlatRegEntry Value(const PlatRegSection& s, const std::string& name) {
  for (const PlatRegEntry& e : s.entries)
    if (e.isValue && e.name == name) return e;
  ADD_FAILURE() << "no value " << name;
  return {};
}

std::vector<u8> B(std::initializer_list<int> v) { return std::vector<u8>(v.begin(), v.end()); }

}  // namespace

TEST(RegParse, ReadsEveryValueForm) {
  // Starts with a UTF-8 byte order mark and ends its lines with CR LF. A backslash at the end of a
  // hex line carries the list on to the next, indented line.
  std::string text =
      "\xEF\xBB\xBF"
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\software\\a]\r\n"
      "\"Str\"=\"C:\\\\x \\\"q\\\" ほろ\"\r\n"
      "\"Dw\"=dword:0000002a\r\n"
      "\"Long\"=hex:01,02,\\\r\n"
      "  03,04,\\\r\n"
      "    05\r\n"
      "\"Multi\"=hex(7):61,00,00,00\r\n"
      "\"Q\"=HEX(b):01,00,00,00,00,00,00,00\r\n"
      "@=\"default\"\r\n"
      "\"Empty\"=hex:\r\n"
      "\"Trailing\"=hex:0a,0b,\r\n";
  PlatRegDocument doc;
  ASSERT_EQ(Plat_RegParse(text.data(), text.size(), &doc), 1);
  ASSERT_EQ(doc.sections.size(), 1u);
  const PlatRegSection& s = doc.sections[0];
  EXPECT_EQ(s.name, "HKEY_CURRENT_USER\\software\\a");
  std::string sjis = Plat_Utf8ToSjis("C:\\x \"q\" ほろ");
  // The escapes are undone, the text becomes Shift-JIS and a closing zero is added that the file
  // does not show.
  std::vector<u8> str(sjis.begin(), sjis.end());
  str.push_back(0);
  EXPECT_EQ(Value(s, "Str").type, PLAT_REG_SZ);
  EXPECT_EQ(Value(s, "Str").data, str);
  EXPECT_EQ(Value(s, "Dw").type, PLAT_REG_DWORD);
  // The file writes a dword as a number and the data holds it low byte first: 0000002a is 42, so
  // 2a 00 00 00.
  EXPECT_EQ(Value(s, "Dw").data, B({42, 0, 0, 0}));
  EXPECT_EQ(Value(s, "Long").type, PLAT_REG_BINARY);
  EXPECT_EQ(Value(s, "Long").data, B({1, 2, 3, 4, 5}));
  EXPECT_EQ(Value(s, "Multi").type, PLAT_REG_MULTI_SZ);
  // The type in the parentheses is hexadecimal, so b is 11.
  EXPECT_EQ(Value(s, "Q").type, 11u);
  EXPECT_EQ(Value(s, "Q").data.size(), 8u);
  // The @ line is the key's default value, stored under an empty name.
  EXPECT_EQ(Value(s, "").data, B({'d', 'e', 'f', 'a', 'u', 'l', 't', 0}));
  EXPECT_TRUE(Value(s, "Empty").data.empty());
  EXPECT_EQ(Value(s, "Trailing").data, B({10, 11}));
  EXPECT_EQ(s.entries.size(), 8u);  // the continued value is one entry
}

TEST(RegParse, RefusesWhatIsNotARegedit4File) {
  // The length 11 keeps the zero byte at the front of the third case, which would otherwise end
  // the string at once. The last case has a well-formed key and value and is refused for its
  // missing header alone.
  const std::string cases[] = {
      "",
      "garbage\n[HKEY_CURRENT_USER\\software\\a]\n",
      std::string("\x00\xFF\x13REGEDIT4", 11),
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\x]\n",
      "[HKEY_CURRENT_USER\\software\\a]\n\"A\"=dword:1\n",
  };
  for (const std::string& c : cases) {
    PlatRegDocument doc;
    EXPECT_EQ(Plat_RegParse(c.data(), c.size(), &doc), 0) << c;
  }
}

TEST(RegParse, KeepsLinesItCannotReadAndMergesRepeats) {
  // Holds a deletion, an unclosed quote, digits that are not hex, a dword of nine digits, an
  // unknown type and plain text. None of them may count as a value, yet each must come out again
  // as it was.
  std::string text =
      "REGEDIT4\n"
      "; made by hand\n"
      "[HKEY_CURRENT_USER\\software\\a]\n"
      "\"A\"=dword:00000001\n"
      "; a comment\n"
      "\"Gone\"=-\n"
      "\"Open\"=\"no end\n"
      "\"BadHex\"=hex:zz,01\n"
      "\"Big\"=dword:123456789\n"
      "\"Odd\"=qword:1\n"
      "not a value at all\n"
      "[HKEY_CURRENT_USER\\software\\b]\n"
      "[hkey_current_user\\SOFTWARE\\A]\n"
      "\"a\"=dword:00000002\n"
      "\"B\"=hex:01\n";
  PlatRegDocument doc;
  ASSERT_EQ(Plat_RegParse(text.data(), text.size(), &doc), 1);
  ASSERT_EQ(doc.preamble, std::vector<std::string>{"; made by hand"});
  // Two and not three: the last header names the first key in another case, so its values join
  // that section.
  ASSERT_EQ(doc.sections.size(), 2u);
  const PlatRegSection& a = doc.sections[0];
  int values = 0;
  for (const PlatRegEntry& e : a.entries) values += e.isValue;
  EXPECT_EQ(values, 2);  // A, replaced by the later "a", and B
  EXPECT_EQ(Value(a, "a").data, B({2, 0, 0, 0}));
  std::string out = Plat_RegFormat(doc);
  for (const char* kept : {"; made by hand", "; a comment", "\"Gone\"=-", "\"Open\"=\"no end",
                           "\"BadHex\"=hex:zz,01", "\"Big\"=dword:123456789", "\"Odd\"=qword:1",
                           "not a value at all", "[HKEY_CURRENT_USER\\software\\b]"})
    EXPECT_NE(out.find(std::string(kept) + "\n"), std::string::npos) << kept;
}

TEST(RegFormat, WritesChangedValuesInRegeditForms) {
  PlatRegDocument doc;
  doc.sections.push_back({"HKEY_CURRENT_USER\\software\\a", {}});
  // Builds an entry from name, type and data, with no line from a file behind it, so the formatter
  // has to choose the form itself.
  auto add = [&](const std::string& name, u32 type, std::vector<u8> data) {
    PlatRegEntry e;
    e.isValue = true;
    e.name = name;
    e.type = type;
    e.data = std::move(data);
    doc.sections[0].entries.push_back(e);
  };
  std::string face = Plat_Utf8ToSjis("ＭＳ \"ゴ\\シック\"");
  std::vector<u8> faceBytes(face.begin(), face.end());
  faceBytes.push_back(0);
  add("Face", PLAT_REG_SZ, faceBytes);
  // A quoted string reads back with a closing zero, so data without one has to be written as
  // hex(1). So do a newline, which would break the line, and 81 20, which is no Shift-JIS
  // character and would not survive the way to UTF-8 and back.
  add("NoZero", PLAT_REG_SZ, B({'a', 'b'}));
  add("Newline", PLAT_REG_SZ, B({'a', '\n', 0}));
  add("BadSjis", PLAT_REG_SZ, B({0x81, 0x20, 0}));
  add("Dw", PLAT_REG_DWORD, B({0x78, 0x56, 0x34, 0x12}));
  // The dword form stands for four bytes; two bytes go out as hex(4) to keep their length.
  add("ShortDw", PLAT_REG_DWORD, B({1, 2}));
  add("Multi", PLAT_REG_MULTI_SZ, B({'x', 0, 0}));
  // At two digits and a comma per byte this is about 600 characters, so it must be spread over
  // continued lines to stay within the 80 bytes checked below.
  std::vector<u8> big(200);
  for (size_t i = 0; i < big.size(); ++i) big[i] = (u8)i;
  add("Big", PLAT_REG_BINARY, big);

  std::string out = Plat_RegFormat(doc);
  EXPECT_NE(out.find("\"Face\"=\"ＭＳ \\\"ゴ\\\\シック\\\"\"\n"), std::string::npos);
  EXPECT_NE(out.find("\"NoZero\"=hex(1):61,62\n"), std::string::npos);
  EXPECT_NE(out.find("\"Newline\"=hex(1):61,0a,00\n"), std::string::npos);
  EXPECT_NE(out.find("\"BadSjis\"=hex(1):81,20,00\n"), std::string::npos);
  EXPECT_NE(out.find("\"Dw\"=dword:12345678\n"), std::string::npos);
  EXPECT_NE(out.find("\"ShortDw\"=hex(4):01,02\n"), std::string::npos);
  EXPECT_NE(out.find("\"Multi\"=hex(7):78,00,00\n"), std::string::npos);
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l;

  // What was written reads back as the same values, and is then written the same again.
  PlatRegDocument back;
  ASSERT_EQ(Plat_RegParse(out.data(), out.size(), &back), 1);
  ASSERT_EQ(back.sections.size(), 1u);
  // Stops here on a mismatch, as the loop below uses one index for both lists.
  ASSERT_EQ(back.sections[0].entries.size(), doc.sections[0].entries.size());
  for (size_t i = 0; i < back.sections[0].entries.size(); ++i) {
    EXPECT_EQ(back.sections[0].entries[i].type, doc.sections[0].entries[i].type) << i;
    EXPECT_EQ(back.sections[0].entries[i].data, doc.sections[0].entries[i].data) << i;
  }
  EXPECT_EQ(Plat_RegFormat(back), out);
}

TEST_F(RegistryStore, MissingFileIsAnEmptyRegistry) {
  PlatRegKey k = 0;
  // 0 means that the key does not exist and leaves the handle at 0; a file that cannot be read as
  // a registry gives -1 instead.
  EXPECT_EQ(Plat_RegOpenKey("software\\a\\b", &k), 0);
  EXPECT_EQ(k, 0u);
  ASSERT_EQ(Plat_RegCreateKey("software\\a\\b", &k), 1);
  // The new key lives in memory until it is closed.
  EXPECT_FALSE(std::filesystem::exists(path_));
  EXPECT_EQ(Plat_RegCloseKey(k), 1);
  EXPECT_EQ(ReadText(path_), "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\a\\b]\n\n");
  // Case does not matter, and a parent of a key opens too.
  for (const char* p : {"SOFTWARE\\A\\B", "software\\a"}) {
    ASSERT_EQ(Plat_RegOpenKey(p, &k), 1) << p;
    Plat_RegCloseKey(k);
  }
  // A longer name that merely begins like an existing key is not that key.
  EXPECT_EQ(Plat_RegOpenKey("software\\a\\bc", &k), 0);
}

TEST_F(RegistryStore, FileThatIsNotOursIsLeftAlone) {
  const std::string junk = std::string("not a registry\0\xFF", 16) + "\n\"A\"=dword:1\n";
  Write(junk);
  PlatRegKey k = 0;
  // Creating is refused too, since closing a created key would write over a file that belongs to
  // something else.
  EXPECT_EQ(Plat_RegOpenKey("software\\a", &k), -1);
  EXPECT_EQ(Plat_RegCreateKey("software\\a", &k), 0);
  EXPECT_EQ(ReadText(path_), junk);
  // An empty file holds nothing and may be replaced.
  Write("\n \r\n");
  ASSERT_EQ(Plat_RegCreateKey("software\\a", &k), 1);
  EXPECT_EQ(Plat_RegCloseKey(k), 1);
  EXPECT_EQ(ReadText(path_), "REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\a]\n\n");
}

TEST_F(RegistryStore, QueriesFollowTheWindowsRules) {
  Write("REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\a]\n\"Pos\"=hex:01,02,03,04,05,06,07,08\n"
        "\"Face\"=\"ゴシック\"\n");
  PlatRegKey k = 0;
  ASSERT_EQ(Plat_RegOpenKey("software\\a", &k), 1);
  u8 buf[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // The size goes in as the room in the buffer and comes out as the length of the value. With room
  // for 4 of 8 bytes the query returns -1 and still reports 8.
  u32 type = 0, size = 4;
  EXPECT_EQ(Plat_RegQueryValue(k, "Pos", &type, buf, &size), -1);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buf[0], 0xEE);  // nothing copied
  size = 0;
  // Without a buffer the query asks for type and length, so a size of 0 is no error.
  EXPECT_EQ(Plat_RegQueryValue(k, "POS", &type, nullptr, &size), 1);
  EXPECT_EQ(type, PLAT_REG_BINARY);
  EXPECT_EQ(size, 8u);
  size = 8;
  EXPECT_EQ(Plat_RegQueryValue(k, "pos", nullptr, buf, &size), 1);
  EXPECT_EQ(buf[7], 8);
  EXPECT_EQ(Plat_RegQueryValue(k, "Missing", &type, buf, &size), 0);

  char face[32] = {};
  size = sizeof face;
  EXPECT_EQ(Plat_RegQueryValue(k, "Face", &type, face, &size), 1);
  EXPECT_EQ(type, PLAT_REG_SZ);
  EXPECT_EQ(std::string(face, size), Plat_Utf8ToSjis("ゴシック") + std::string(1, '\0'));

  std::string sjis = Plat_Utf8ToSjis("ほろもにかぬて");
  // The added 1 passes the closing zero. Without it the value would be written as hex(1) and the
  // quoted text looked for below would be missing.
  EXPECT_EQ(Plat_RegSetValue(k, "Title", PLAT_REG_SZ, sjis.c_str(), (u32)sjis.size() + 1), 1);
  EXPECT_EQ(Plat_RegCloseKey(k), 1);
  EXPECT_NE(ReadText(path_).find("\"Title\"=\"ほろもにかぬて\"\n"), std::string::npos);
  EXPECT_EQ(Plat_RegQueryValue(k, "Title", &type, face, &size), 0);  // closed
}

TEST_F(RegistryStore, RewritingKeepsEverythingElse) {
  const std::string original =
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\software\\other]\n"
      "\"X\"=\"y\"\n\n"
      "[HKEY_CURRENT_USER\\software\\a]\n"
      "\"Keep\"=hex(7):61,00,\\\n"
      "  62,00,00,00\n"
      "; the player's note\n"
      "\"Same\"=hex:01,00,00,00\n"
      "\"Change\"=hex:01,00,00,00\n"
      "\"Doomed\"=dword:00000001\n"
      "\"Unicode\"=\"é ok\"\n\n"
      "[HKEY_CURRENT_USER\\software\\a\\sub]\n"
      "@=\"sub\"\n\n";
  Write(original);
  PlatRegKey k = 0;
  ASSERT_EQ(Plat_RegOpenKey("software\\a", &k), 1);
  u32 one = 1, two = 2;
  // Sets the bytes the value already has, which must not mark the file as changed.
  Plat_RegSetValue(k, "Same", PLAT_REG_BINARY, &one, 4);
  EXPECT_EQ(Plat_RegCloseKey(k), 1);
  EXPECT_EQ(ReadText(path_), original);  // nothing changed, nothing rewritten

  ASSERT_EQ(Plat_RegOpenKey("software\\a", &k), 1);
  Plat_RegSetValue(k, "Change", PLAT_REG_BINARY, &two, 4);
  EXPECT_EQ(Plat_RegDeleteValue(k, "doomed"), 1);
  Plat_RegSetValue(k, "New", PLAT_REG_DWORD, &two, 4);
  EXPECT_EQ(Plat_RegCloseKey(k), 1);
  // Built by editing the original, so the other keys, the note and the oddly wrapped hex list must
  // survive byte for byte. The é is not in CP932: writing that line anew from its converted data
  // would lose it.
  std::string expected = original;
  expected.replace(expected.find("\"Change\"=hex:01"), 15, "\"Change\"=hex:02");
  expected.replace(expected.find("\"Doomed\"=dword:00000001\n"), 24, "");
  // A new value goes after the last line of its key, before the blank line that parts it from the
  // next.
  expected.insert(expected.find("\n\n[HKEY_CURRENT_USER\\software\\a\\sub]"), "\n\"New\"=dword:00000002");
  EXPECT_EQ(ReadText(path_), expected);
}

TEST_F(RegistryStore, ChangesByOthersAreSeenAndFailedWritesReported) {
  Write("REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\a]\n\"V\"=dword:00000001\n");
  PlatRegKey k = 0;
  u32 v = 0, size = 4;
  ASSERT_EQ(Plat_RegOpenKey("software\\a", &k), 1);
  Plat_RegQueryValue(k, "V", nullptr, &v, &size);
  Plat_RegCloseKey(k);
  EXPECT_EQ(v, 1u);
  Write("REGEDIT4\n\n[HKEY_CURRENT_USER\\software\\a]\n\"V\"=dword:00000007\n");
  ASSERT_EQ(Plat_RegOpenKey("software\\a", &k), 1);
  // The size still holds 4 from the first query, which is the room this one needs.
  Plat_RegQueryValue(k, "V", nullptr, &v, &size);
  EXPECT_EQ(v, 7u);
  Plat_RegSetValue(k, "W", PLAT_REG_DWORD, &v, 4);
  EXPECT_EQ(Plat_RegCloseKey(k), 1);

  // A store whose folder cannot be made: the write fails and says so.
  WriteText(dir_ + "/plain", "x");
  // A plain file stands where the folder would have to be. Creating the key still succeeds,
  // because the disk is not touched before the close.
  Plat_RegSetFilePath(dir_ + "/plain/registry.reg");
  ASSERT_EQ(Plat_RegCreateKey("software\\a", &k), 1);
  EXPECT_EQ(Plat_RegCloseKey(k), 0);
  ASSERT_EQ(Plat_RegOpenKey("software\\a", &k), 0);  // nothing of it was kept
}

TEST_F(RegistryStore, FileLocationFollowsTheEnvironment) {
  std::string savedEnv = Plat_GetEnvUtf8("ENGINE_REGISTRY_FILE");
  std::string savedXdg = Plat_GetEnvUtf8("XDG_CONFIG_HOME");
  std::string home = Plat_GetEnvUtf8("HOME");
  EXPECT_EQ(Plat_RegFilePath(), path_);
  // With the override gone, ENGINE_REGISTRY_FILE comes first, then an absolute XDG_CONFIG_HOME,
  // then .config under HOME. A relative XDG_CONFIG_HOME is passed over.
  Plat_RegSetFilePath("");
  setenv("ENGINE_REGISTRY_FILE", "/x/y.reg", 1);
  EXPECT_EQ(Plat_RegFilePath(), "/x/y.reg");
  unsetenv("ENGINE_REGISTRY_FILE");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(Plat_RegFilePath(), "/cfg/tamberly/registry.reg");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(Plat_RegFilePath(), home + "/.config/tamberly/registry.reg");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Plat_RegFilePath(), home + "/.config/tamberly/registry.reg");
  // An ASSERT added above would leave the test before this point, and later tests would see the
  // changed environment.
  if (!savedXdg.empty()) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  if (!savedEnv.empty()) setenv("ENGINE_REGISTRY_FILE", savedEnv.c_str(), 1);
}
