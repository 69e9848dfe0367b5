/*
 * Checks the reading, choosing and writing of .ARC archives against real files in a temporary
 * folder. Archives come from two sources: the engine's own writer for well-formed ones, and a
 * byte-level builder for the damaged or wrongly sorted tables the writer would not produce. The
 * fixture moves into a fresh game folder, and its helpers drop the platform's file cache after
 * writing, so a lookup that follows sees the new files. Most checks pass through one lookup helper
 * that opens a member, reads it to its end and compares the byte count with the reported size. The
 * last test runs the packing tool as a separate process and reads its output back through the same
 * lookup.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "data/arc.h"
#include "data/arc_writer.h"
#include "platform/plat.h"

namespace fs = std::filesystem;

namespace {

// "あい" and "漢" in CP932.
const std::string kSjisAi = "\x82\xa0\x82\xa2";
// Both lead bytes are negative as signed chars: 0x82 is -126 and 0x8A is -118. In signed order
// these names therefore sort before ASCII ones, with kSjisAi ahead of kSjisKan.
const std::string kSjisKan = "\x8a\xbf";

// Leaves sourcePath empty, so the member's content is the bytes held in data.
ArcWriterMember Member(const std::string& name, const std::string& data) {
  ArcWriterMember m;
  m.name = name;
  m.data.assign(data.begin(), data.end());
  return m;
}

// Hand-made archives: tables in the order given, names written into their fields as
// they stand (a 13-byte name fills its field with no NUL), members after the tables.
struct RawMember {
  // The stem alone; the extension comes from the RawType that holds the member.
  std::string name;
  std::string data;
};
// One type record and its entry table. Nothing here sorts the members, so a test that expects a
// hit must list them in the order the search needs.
struct RawType {
  std::string ext;
  std::vector<RawMember> members;
};

// Lowest byte first, whatever the host's byte order: 28 is written as 1C 00 00 00.
void PutU32(std::vector<u8>* out, u32 v) {
  for (int i = 0; i < 4; ++i) out->push_back((u8)(v >> (8 * i)));
}
// Pads a short string with zeros and cuts a long one at width. A string of exactly width bytes
// gets no terminator.
void PutField(std::vector<u8>* out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out->push_back(i < s.size() ? (u8)s[i] : 0);
}
// Overwrites four bytes in place without growing the vector, so at + 4 must not exceed its size.
void SetU32(std::vector<u8>* b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = (u8)(v >> (8 * i));
}

// Layout: a 4-byte type count, 12-byte type records (extension 4, entry count 4, table offset 4),
// 21-byte entries (name 13, size 4, member offset 4), then the member bytes. Offsets count from
// the start of the archive. With types of 5 and 1 entries, the tables start at 28 and 28 + 105 =
// 133, and the data at 28 + 126 = 154.
std::vector<u8> RawArchive(const std::vector<RawType>& types) {
  size_t entries = 0;
  for (const RawType& t : types) entries += t.members.size();
  u32 table = 4 + 12 * (u32)types.size();
  // Must be taken before the loop below, which moves table on past each type's entries.
  u32 data = table + 21 * (u32)entries;
  std::vector<u8> out;
  PutU32(&out, (u32)types.size());
  for (const RawType& t : types) {
    PutField(&out, t.ext, 4);
    PutU32(&out, (u32)t.members.size());
    PutU32(&out, table);
    table += 21 * (u32)t.members.size();
  }
  std::string payload;
  for (const RawType& t : types) {
    for (const RawMember& m : t.members) {
      PutField(&out, m.name, 13);
      PutU32(&out, (u32)m.data.size());
      // The payload's length before this member is appended is the member's distance from data, so
      // the offset has to be written before the append.
      PutU32(&out, data + (u32)payload.size());
      payload += m.data;
    }
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Reads until fread returns nothing, so for a member stream the result also shows where the stream
// ends. It starts at the current position and leaves the stream open.
std::string ReadRest(FILE* f) {
  std::string s;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// Each test runs in a fresh install folder "game" inside a temporary root, which is
// also the working directory, as it is for the engine.
class ArcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "arc_test_XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so tmpl holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    game_ = root_ / "game";
    fs::create_directory(game_);
    // Saved before the move, because TearDown has to leave the temporary folder before removing
    // it.
    oldCwd_ = fs::current_path();
    fs::current_path(game_);
    Plat_InvalidateFileCache();
    savedSettings_ = g_Settings;
    g_Settings = GameSettings{};
  }
  void TearDown() override {
    g_Settings = savedSettings_;
    // The codes are set without any object to hold them, so those from the image archive test
    // would otherwise reach later tests in this process.
    Arc_SetCharacterCodes(nullptr, nullptr);
    fs::current_path(oldCwd_);
    fs::remove_all(root_);
    Plat_InvalidateFileCache();
  }

  void WriteBytes(const fs::path& path, const std::vector<u8>& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // cache is dropped and anyone opens the file.
    std::ofstream(path, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    Plat_InvalidateFileCache();
  }
  void WriteText(const fs::path& path, const std::string& s) { WriteBytes(path, std::vector<u8>(s.begin(), s.end())); }
  // Fails the test with the writer's message if the members are refused, so use it only for lists
  // the writer accepts.
  void WriteArchive(const fs::path& path, const std::vector<ArcWriterMember>& members) {
    fs::create_directories(path.parent_path());
    std::string error;
    ASSERT_TRUE(ArcWriter_WriteFile(path.string(), members, &error)) << error;
    Plat_InvalidateFileCache();
  }

  // The member's bytes through the lookup in the working directory, or "<none>".
  std::string Lookup(const char* archive, const char* name) {
    ArcEntryStream s;
    Arc_OpenEntryInDir(archive, &s, name, nullptr);
    if (!s.file) return "<none>";
    std::string data = ReadRest(s.file);
    // Each successful lookup also checks that the stream yields exactly the size the archive
    // reported, neither short nor running into the next member.
    EXPECT_EQ(data.size(), s.size) << name;
    Arc_CloseEntryStream(&s);
    return data;
  }

  fs::path root_, game_, oldCwd_;
  GameSettings savedSettings_;
};

// Only the ASCII letters of the wanted name need folding to explain the '_' case: 0x5F lies above
// 'A' but below 'a', so folding to lower case would turn the result round.
TEST(ArcCompareKeys, OrdersAsciiCaseBlindWithHighBytesFirst) {
  struct Case {
    std::string key, wanted;
    int sign;
  } cases[] = {
      {"A.KEL", "a.kel", 0},   {"BG01.kel", "BG01.KEL", 0}, {"A", "B", -1},
      {"\x82", "A", -1},       {"\x82\xa0", "\x82\xa0", 0}, {"AB", "A", 1},
      {"A", "AB", -1},         {"A\x82", "A", -1},  // a high byte against the wanted name's end
      {"_", "a", 1},           // 'a' becomes 'A' (0x41), which is below '_' (0x5F)
  };
  for (const Case& c : cases) {
    int r = Arc_CompareKeys(c.key, c.wanted);
    // Reduces the result to -1, 0 or 1, since only its sign is compared.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.key << " vs " << c.wanted;
  }
}

TEST_F(ArcTest, FindsMembersByNameAsTable) {
  std::vector<ArcWriterMember> members = {
      Member("BG01.kel", "bg01"), Member("ev02.KEL", "ev02"), Member(kSjisAi + ".kel", "ai"),
      Member(kSjisKan + "x.kel", "kan"), Member("zz.ogg", "zz"), Member("a.png", "png"),
  };
  // Brings the "kel" table to 24 entries, so the search has to take several steps. The order is by
  // text, not number: m10 to m19 lie between m1 and m2.
  for (int i = 0; i < 20; ++i) members.push_back(Member("m" + std::to_string(i) + ".kel", "m" + std::to_string(i)));
  WriteArchive(game_ / "DATA.ARC", members);

  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"bg01.kel", "bg01"},     {"BG01.KEL", "bg01"},  {"Bg01.kEl", "bg01"},  {"ev02.kel", "ev02"},
      {"m7.kel", "m7"},         {"M19.KEL", "m19"},    {"zz.OGG", "zz"},      {"a.png", "png"},
      {"bg01", "<none>"},       // no dot: no type has an empty extension
      {"bg01.kel.sub", "<none>"},  // looks for the type "kel.sub"
      {"bg03.kel", "<none>"},   {"bg0.kel", "<none>"},  {"bg011.kel", "<none>"}, {"bg01.wav", "<none>"},
      {"", "<none>"},           {".kel", "<none>"},
  };
  // The file on disk is DATA.ARC, so these lookups also need the archive's own name to match
  // without regard to case. "bg0.kel" and "bg011.kel" show that a stem must match in full, not as
  // a prefix in either direction.
  for (const Case& c : cases) EXPECT_EQ(Lookup("data.arc", c.name), c.expected) << c.name;
  // Names with bytes of 0x80 and above are found in a table the writer sorted.
  EXPECT_EQ(Lookup("DATA.ARC", (kSjisAi + ".kel").c_str()), "ai");
  EXPECT_EQ(Lookup("DATA.ARC", (kSjisKan + "x.KEL").c_str()), "kan");
  EXPECT_EQ(Lookup("MISSING.ARC", "bg01.kel"), "<none>");
}

TEST_F(ArcTest, HighByteNamesNeedTheSignedOrder) {
  // Sorted as unsigned bytes, the CP932 name sits last and the search passes it by.
  std::vector<RawType> unsignedOrder = {{"kel", {{"A", "a"}, {"B", "b"}, {kSjisAi, "ai"}}}};
  // The wanted lead byte is -126 as a signed char, below 'A' (65) and 'B' (66). A comparison with
  // either sends the search towards the front, away from index 2, where the name sits.
  WriteBytes(game_ / "U.ARC", RawArchive(unsignedOrder));
  EXPECT_EQ(Lookup("U.ARC", (kSjisAi + ".kel").c_str()), "<none>");
  std::vector<RawType> signedOrder = {{"kel", {{kSjisAi, "ai"}, {"A", "a"}, {"B", "b"}}}};
  WriteBytes(game_ / "S.ARC", RawArchive(signedOrder));
  EXPECT_EQ(Lookup("S.ARC", (kSjisAi + ".kel").c_str()), "ai");
  EXPECT_EQ(Lookup("S.ARC", "b.kel"), "b");
}

TEST_F(ArcTest, TypeRecordsAsTable) {
  // Two records match "kel": only the first is searched.
  WriteBytes(game_ / "TWO.ARC", RawArchive({{"kel", {{"A", "first"}}}, {"KEL", {{"B", "second"}}}}));
  EXPECT_EQ(Lookup("TWO.ARC", "a.kel"), "first");
  EXPECT_EQ(Lookup("TWO.ARC", "b.kel"), "<none>");
  // A type with no entries, and a type with an empty extension.
  WriteBytes(game_ / "EMPTY.ARC", RawArchive({{"kel", {}}, {"", {{"foo", "foo"}}}, {"ogg", {{"s", "s"}}}}));
  EXPECT_EQ(Lookup("EMPTY.ARC", "a.kel"), "<none>");
  // The member "foo" is really there under the empty extension, yet a name without a dot does not
  // reach it.
  EXPECT_EQ(Lookup("EMPTY.ARC", "foo"), "<none>");
  // The two odd records before it do not stop the scan from reaching "ogg".
  EXPECT_EQ(Lookup("EMPTY.ARC", "s.ogg"), "s");
  // An archive without any type.
  WriteBytes(game_ / "NONE.ARC", RawArchive({}));
  // This archive is just the four bytes of a zero type count.
  EXPECT_EQ(Lookup("NONE.ARC", "a.kel"), "<none>");
}

TEST_F(ArcTest, UnterminatedFieldsAreReadWithinTheirWidth) {
  // A 13-byte name and a 4-byte extension fill their fields with no NUL; the name must not
  // run on into the size field, nor the extension into the entry count.
  WriteBytes(game_ / "FULL.ARC", RawArchive({
                                     {"kel", {{"AAA", "aaa"}, {"ABCDEFGHIJKLM", "thirteen"}, {"ZZZ", "zzz"}}},
                                     {"abcd", {{"x", "four"}}},
                                 }));
  EXPECT_EQ(Lookup("FULL.ARC", "abcdefghijklm.kel"), "thirteen");
  // The twelve-letter prefix must not match the thirteen-letter name, even though that name has no
  // NUL to mark its end.
  EXPECT_EQ(Lookup("FULL.ARC", "ABCDEFGHIJKL.kel"), "<none>");
  EXPECT_EQ(Lookup("FULL.ARC", "zzz.kel"), "zzz");
  EXPECT_EQ(Lookup("FULL.ARC", "x.abcd"), "four");
  // Likewise for extensions: "abc" is not taken for the unterminated "abcd".
  EXPECT_EQ(Lookup("FULL.ARC", "x.abc"), "<none>");
}

TEST_F(ArcTest, DamagedTablesFailTheLookupAsTable) {
  // Type "kel" (5 entries) then type "ogg" (1 entry); tables start at 4 + 2 * 12 = 28.
  const std::vector<u8> good = RawArchive({
      {"kel", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}},
      {"ogg", {{"s", "snd"}}},
  });
  // Used to aim the damage at single fields. Entry c is at 28 + 2 * 21 = 70, with its size at 83
  // and its offset at 87. In the type record for "kel", which starts at 4, the entry count is at 8
  // and the table offset at 12. A cut at 28 + 63 = 91 keeps c's entry whole but loses its data,
  // which begins at 154.
  const size_t table = 28, entry = 21;
  struct Case {
    const char* what;
    std::function<void(std::vector<u8>*)> damage;
    const char* name;
    const char* expected;
  } cases[] = {
      {"intact", [](std::vector<u8>*) {}, "e.kel", "5"},
      {"cut inside the count", [](std::vector<u8>* b) { b->resize(2); }, "c.kel", "<none>"},
      {"cut inside the type table", [](std::vector<u8>* b) { b->resize(10); }, "c.kel", "<none>"},
      {"type count far beyond the records, type present",
       [](std::vector<u8>* b) { SetU32(b, 0, 0xFFFFFFFF); }, "c.kel", "3"},
      {"type count far beyond the records, type absent",
       [](std::vector<u8>* b) { SetU32(b, 0, 0xFFFFFFFF); }, "x.wav", "<none>"},
      {"entry count huge", [](std::vector<u8>* b) { SetU32(b, 4 + 4, 0xFFFFFFFF); }, "c.kel", "<none>"},
      {"entry count 2^31", [](std::vector<u8>* b) { SetU32(b, 4 + 4, 0x80000000); }, "a.kel", "<none>"},
      {"table offset past the end", [](std::vector<u8>* b) { SetU32(b, 4 + 8, 0xFFFFFF00); }, "c.kel", "<none>"},
      {"cut inside the entry table (probe d)",
       [&](std::vector<u8>* b) { b->resize(table + entry * 3 + 5); }, "d.kel", "<none>"},
      {"cut inside the entry table, earlier probe still whole",
       [&](std::vector<u8>* b) { b->resize(table + entry * 3); }, "c.kel", "<none>"},  // member bytes gone
      {"member offset past the end",
       [&](std::vector<u8>* b) { SetU32(b, table + entry * 2 + 17, 0xFFFFFFF0); }, "c.kel", "<none>"},
      {"member size past the end",
       [&](std::vector<u8>* b) { SetU32(b, table + entry * 2 + 13, 0x7FFFFFFF); }, "c.kel", "<none>"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so one case's damage does not carry into the next.
    std::vector<u8> bytes = good;
    c.damage(&bytes);
    WriteBytes(game_ / "BAD.ARC", bytes);
    EXPECT_EQ(Lookup("BAD.ARC", c.name), c.expected) << c.what;
    // A value no member here has, to show whether a failed open writes to size.
    u32 size = 12345;
    // The same bytes go through the second way of opening a member, which must refuse what the
    // lookup refused.
    FILE* f = Arc_OpenEntryAtPath("BAD.ARC", c.name, &size);
    if (std::string(c.expected) == "<none>") {
      EXPECT_EQ(f, nullptr) << c.what;
      EXPECT_EQ(size, 12345u) << c.what << ": size left as it was";
    }
    // fclose must not be given a null pointer.
    if (f) std::fclose(f);
  }
}

TEST_F(ArcTest, ReadsStopAtTheMemberEnd) {
  // a.bin is followed by B's, so a read running past its four bytes would show at once.
  WriteArchive(game_ / "M.ARC", {Member("a.bin", "AAAA"), Member("b.bin", "BBBBBB"), Member("c.bin", "")});
  u32 size = 0;
  FILE* f = Arc_OpenEntryAtPath("M.ARC", "a.bin", &size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(size, 4u);
  // Positions count from the member's start, not the archive's.
  EXPECT_EQ(std::ftell(f), 0);
  char buf[64];
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
  EXPECT_EQ(std::string(buf, 4), "AAAA");
  EXPECT_TRUE(std::feof(f));
  EXPECT_EQ(std::fgetc(f), EOF);
  // Seeking stays inside the member: the end is the member's end.
  ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(std::ftell(f), 4);
  // From the end at 4, three back is position 1, which leaves three bytes to read.
  ASSERT_EQ(std::fseek(f, -3, SEEK_END), 0);
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
  ASSERT_EQ(std::fseek(f, 1, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), 'A');
  EXPECT_EQ(std::ftell(f), 2);
  EXPECT_NE(std::fseek(f, -1, SEEK_SET), 0);
  // The position is 2 here, so ten back would be -8. Seeks to before the member's start fail,
  // whichever origin they use.
  EXPECT_NE(std::fseek(f, -10, SEEK_CUR), 0);
  // A seek past the end succeeds, as with an ordinary file, but the read after it returns nothing.
  ASSERT_EQ(std::fseek(f, 100, SEEK_SET), 0);
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 0u);
  std::fclose(f);

  // The last member ends at the end of the archive; an empty member reads nothing.
  ArcEntryStream s;
  Arc_OpenEntryInDir("M.ARC", &s, "b.bin", nullptr);
  ASSERT_NE(s.file, nullptr);
  EXPECT_EQ(ReadRest(s.file), "BBBBBB");
  Arc_CloseEntryStream(&s);
  // Closing clears the pointer in the caller's struct.
  EXPECT_EQ(s.file, nullptr);
  EXPECT_EQ(Lookup("M.ARC", "c.bin"), "");
}

TEST_F(ArcTest, OpenEntryChoosesTheInstallFolder) {
  WriteArchive(game_ / "inst" / "TAM.ARC", {Member("start.kes", "from install dir")});
  WriteArchive(game_ / "src" / "TAM.ARC", {Member("start.kes", "from source dir")});
  WriteArchive(game_ / "tam.arc", {Member("start.kes", "from working dir")});
  std::strcpy(g_Settings.InstallDir, "inst");
  // One folder is given with a trailing slash and the other without; both must join to the
  // archive's name.
  std::strcpy(g_Settings.InstallSrc, "src/");
  auto read = [](int useInstallDir, const char* name = "START.KES") {
    u32 size = 777;
    FILE* f = Arc_OpenEntry("TAM.ARC", name, &size, useInstallDir);
    if (!f) return std::string("<none> ") + std::to_string(size);
    std::string s = ReadRest(f);
    std::fclose(f);
    EXPECT_EQ(s.size(), size);
    return s;
  };
  EXPECT_EQ(read(1), "from install dir");
  EXPECT_EQ(read(0), "from source dir");
  EXPECT_EQ(read(1, "other.kes"), "<none> 777");
  // An empty folder is the working directory, not the root; the archive name's case is free.
  g_Settings.InstallDir[0] = '\0';
  EXPECT_EQ(read(1), "from working dir");
  // A folder field with no NUL is read within its width.
  std::memset(g_Settings.InstallDir, 'x', sizeof g_Settings.InstallDir);
  // No folder of that name exists, so the open fails cleanly instead of reading into the fields
  // that follow.
  EXPECT_EQ(read(1), "<none> 777");
}

TEST_F(ArcTest, OpenEntryInDirFoldersAndLooseFiles) {
  WriteArchive(game_ / "snd" / "voice.arc", {Member("v001.ogg", "voice")});
  WriteArchive(game_ / "voice.arc", {Member("v001.ogg", "here")});
  WriteText(game_ / "loose.kel", "loose bytes");
  WriteText(game_ / "sub" / "inner.kel", "inner");
  // This file exists, so the null results for the paths that lead to it come from refusing the
  // path, not from a missing file.
  WriteText(root_ / "outside.kel", "outside");
  fs::create_directory(game_ / "afolder.kel");
  Plat_InvalidateFileCache();
  // Must outlive the table below, which keeps only its c_str() pointer.
  const std::string outsideAbsolute = (root_ / "outside.kel").string();

  struct Case {
    const char* archive;
    const char* name;
    const char* dir;
    const char* expected;
    // Loose files are expected to report 0 even though they hold bytes, so a size of 0 alone does
    // not mean failure; the file pointer tells.
    u32 size;
  } cases[] = {
      {"VOICE.ARC", "v001.ogg", "snd", "voice", 5},
      {"VOICE.ARC", "v001.ogg", "snd/", "voice", 5},
      {"VOICE.ARC", "v001.ogg", "snd\\", "voice", 5},
      {"VOICE.ARC", "v001.ogg", nullptr, "here", 4},
      {"VOICE.ARC", "v001.ogg", "", "here", 4},
      {"VOICE.ARC", "v002.ogg", "snd", nullptr, 0},
      {nullptr, "LOOSE.KEL", "snd", "loose bytes", 0},  // the folder is not used for loose files
      {nullptr, "sub\\inner.kel", nullptr, "inner", 0},
      {nullptr, "missing.kel", nullptr, nullptr, 0},
      {nullptr, "afolder.kel", nullptr, nullptr, 0},
      {nullptr, "../outside.kel", nullptr, nullptr, 0},
      {nullptr, "sub\\..\\..\\outside.kel", nullptr, nullptr, 0},
      {nullptr, "..", nullptr, nullptr, 0},
      {nullptr, outsideAbsolute.c_str(), nullptr, nullptr, 0},
      {nullptr, "", nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Starts with a size no case expects, so the call has to set it on failure too.
    ArcEntryStream s = {99, nullptr};
    ASSERT_EQ(Arc_OpenEntryInDir(c.archive, &s, c.name, c.dir), &s);
    std::string where = std::string(c.archive ? c.archive : "(loose)") + " " + c.name;
    EXPECT_EQ(s.size, c.size) << where;
    if (!c.expected) {
      EXPECT_EQ(s.file, nullptr) << where;
    } else {
      EXPECT_EQ(s.file ? ReadRest(s.file) : "<none>", c.expected) << where;
    }
    // Also reached with a null file, after the cases that found nothing.
    Arc_CloseEntryStream(&s);
  }
}

TEST_F(ArcTest, ImageArchiveRuleAsTable) {
  WriteArchive(game_ / "CHIP+.ARC", {Member("pat.png", "p"), Member("over.kel", "o"), Member("x.msk", "m")});
  // A name that begins with one of these codes, in either case, and ends in 'l' goes to LCHIP3.
  // "ekoa1l" differs from the first code at its fifth letter and falls back to LCHIP2, the choice
  // for other names from 'e' to 'l'. In "b.kel" one letter serves as both first and last.
  Arc_SetCharacterCodes("EKOAA", "emibb");
  struct Case {
    const char* name;
    const char* archive;
  } cases[] = {
      {"pat.kel", "CHIP+.ARC"},  // its PNG replacement is in the patch archive
      {"PAT.KEL", "CHIP+.ARC"},     {"over.kel", "CHIP+.ARC"},     {"x.msk", "CHIP+.ARC"},
      {"pat.msk", "CHIP.ARC"},      {"foo.msk", "CHIP.ARC"},       {"bg01.kel", "CHIP.ARC"},
      {"bxxxb.kel", "LCHIP.ARC"},   {"BxxxB.KEL", "LCHIP.ARC"},    {"b.kel", "LCHIP.ARC"},
      {"exxxl.kel", "LCHIP2.ARC"},  {"EXXXL.Kel", "LCHIP2.ARC"},   {"el.kel", "LCHIP2.ARC"},
      {"ekoaa01l.kel", "LCHIP3.ARC"}, {"EMIBBl.kel", "LCHIP3.ARC"}, {"ekoa1l.kel", "LCHIP2.ARC"},
      {"exxx.kel", "CHIP.ARC"},     {"exxxl.png", "CHIP.ARC"},     {"xxxl.kel", "CHIP.ARC"},
      {".kel", "CHIP.ARC"},         {"bg01", "CHIP.ARC"},          {"", "CHIP.ARC"},
      {"b.x.kel", "CHIP.ARC"},  // the extension is "x.kel"
  };
  for (const Case& c : cases) EXPECT_STREQ(Arc_SelectImageArchive(c.name), c.archive) << c.name;
  // Without the patch archive the letters decide.
  fs::remove(game_ / "CHIP+.ARC");
  // The archive was removed directly, not through a helper, so the cache has to be dropped here.
  Plat_InvalidateFileCache();
  EXPECT_STREQ(Arc_SelectImageArchive("pat.kel"), "CHIP.ARC");
  EXPECT_STREQ(Arc_SelectImageArchive("x.msk"), "CHIP.ARC");
}

TEST_F(ArcTest, PlaneArchiveRuleAsTable) {
  // The patch archive wins only for what it holds: "A2xZ.msk" goes there, while "A2xZ.kel" has no
  // PNG or member of its own in it and follows the letters. For A2 and H2, a fourth byte above 'G'
  // turns the 2 into a 3; lower-case 'a' and 'h' keep just their first letter.
  WriteArchive(game_ / "CHIP+.ARC", {Member("pat.png", "p"), Member("A2xZ.msk", "m")});
  struct Case {
    const char* name;
    const char* archive;
  } cases[] = {
      {"A2xA.kel", "Chip_A2.arc"}, {"A2xG.kel", "Chip_A2.arc"}, {"A2xH.kel", "Chip_A3.arc"},
      {"A2xZ.kel", "Chip_A3.arc"}, {"A2x\x82\xa0.kel", "Chip_A2.arc"},  // signed: 0x82 is below 'G'
      {"A2x", "Chip_A2.arc"},      {"A2", "Chip_A2.arc"},  // a missing fourth byte counts as 0
      {"H2xA.kel", "Chip_H2.arc"}, {"H2xZ.kel", "Chip_H3.arc"}, {"a2xA.kel", "Chip_a.arc"},
      {"h2xZ.kel", "Chip_h.arc"},  {"Zfoo.kel", "Chip_Z.arc"},  {"A", "Chip_A.arc"},
      {"pat.kel", "CHIP+.ARC"},    {"A2xZ.msk", "CHIP+.ARC"},  {"A2xZ.MSK", "CHIP+.ARC"},
  };
  for (const Case& c : cases) {
    // Four guard bytes follow the promised buffer size. They must still be '#' after the call,
    // which shows that the result and its NUL fit in ARC_PLANE_NAME_BUFFER.
    char out[ARC_PLANE_NAME_BUFFER + 4];
    std::memset(out, '#', sizeof out);
    Arc_SelectPlaneArchive(c.name, out);
    EXPECT_STREQ(out, c.archive) << c.name;
    EXPECT_EQ(std::string(out + ARC_PLANE_NAME_BUFFER, 4), "####") << c.name;
  }
}

TEST_F(ArcTest, WriterRoundTrip) {
  std::vector<ArcWriterMember> members = {
      Member("zeta.KEL", "z"),       Member("Alpha.kel", "alpha"), Member(kSjisAi + ".kel", "ai"),
      Member("song.ogg", "ogg data"), Member("b.kel", ""),          Member("abcdefghijkl.kel", "twelve"),
  };
  std::string bin;
  // Since 7 is odd, the low byte runs through all 256 values before repeating, so NULs, line ends
  // and high bytes must survive the trip.
  for (int i = 0; i < 3000; ++i) bin += (char)(i * 7);
  members.push_back(Member("big.BIN", bin));
  WriteText(root_ / "src.dat", "from a file");
  ArcWriterMember fromFile;
  fromFile.name = "file.dat";
  // A member can name a file instead of carrying bytes; data stays empty here.
  fromFile.sourcePath = (root_ / "src.dat").string();
  members.push_back(fromFile);
  WriteArchive(game_ / "RT.ARC", members);

  // Types grouped case-blind; each table sorted by key, high bytes first.
  FILE* f = std::fopen((game_ / "RT.ARC").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<ArcIndexEntry> index;
  std::string error;
  ASSERT_TRUE(ArcWriter_ReadIndex(f, &index, &error)) << error;
  std::fclose(f);
  std::vector<std::string> names;
  for (const ArcIndexEntry& e : index) names.push_back(e.name);
  // The stems keep their case, but a type has one extension field, so its members share one
  // spelling. Here that is "KEL", as in zeta.KEL, the first given, and "Alpha.kel" is listed as
  // "Alpha.KEL".
  EXPECT_EQ(names, (std::vector<std::string>{"big.BIN", "file.dat", kSjisAi + ".KEL", "abcdefghijkl.KEL",
                                             "Alpha.KEL", "b.KEL", "zeta.KEL", "song.ogg"}));

  for (const ArcWriterMember& m : members) {
    std::string expected = m.sourcePath.empty() ? std::string(m.data.begin(), m.data.end()) : "from a file";
    // The names are looked up as they were first given, so those whose extension changed case must
    // still be found.
    EXPECT_EQ(Lookup("RT.ARC", m.name.c_str()), expected) << m.name;
  }
  // The in-memory build gives the same bytes as the file.
  std::vector<u8> bytes, onDisk;
  ASSERT_TRUE(ArcWriter_BuildBytes(members, &bytes, &error)) << error;
  ASSERT_TRUE(Plat_ReadWholeFile("RT.ARC", &onDisk, 1 << 20));
  EXPECT_EQ(bytes, onDisk);
}

TEST_F(ArcTest, WriterRefusesBadNamesAsTable) {
  // The writer is stricter than the reader: a stem has at most 12 bytes and an extension at most
  // 3, which leaves a NUL in the 13-byte and 4-byte fields. The limit counts bytes, not
  // characters, so six two-byte characters fit and seven do not.
  struct Case {
    std::vector<std::string> names;
    bool ok;
  } cases[] = {
      {{"abcdefghijkl.kel"}, true},
      {{"abcdefghijklm.kel"}, false},
      {{"\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0.kel"}, true},          // 12 bytes
      {{"\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0.kel"}, false},  // 14 bytes
      {{"noext"}, false},
      {{"a."}, false},
      {{".kel"}, false},
      {{"a.kelx"}, false},
      {{"A.kel", "a.KEL"}, false},  // one key, twice
      {{"A.kel", "a.msk"}, true},
  };
  for (const Case& c : cases) {
    std::vector<ArcWriterMember> members;
    for (const std::string& n : c.names) members.push_back(Member(n, "x"));
    std::vector<u8> out;
    std::string error;
    EXPECT_EQ(ArcWriter_BuildBytes(members, &out, &error) == 1, c.ok) << c.names[0] << ": " << error;
    if (!c.ok) {
      // A refusal must also say why.
      EXPECT_FALSE(error.empty()) << c.names[0];
    }
  }
}

// The tool end to end: names from UTF-8 base names, refusals, listing.
TEST_F(ArcTest, ArcPackToolPacksListsAndRefuses) {
  // The folder is a macro set by the build. If the tool is not there, the test is skipped, not
  // failed.
  std::string tool = std::string(ENGINE_BIN_DIR) + "/arc-pack";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "arc-pack not built";
  WriteText(root_ / "in" / "あい.kel", "ai");
  WriteText(root_ / "in" / "bg01.kel", "bg");
  // A stem of 17 bytes, over the writer's limit of 12.
  WriteText(root_ / "in" / "far_too_long_name.kel", "long");
  // Returns the tool's exit status, or -1 if it could not be started or did not exit normally. The
  // child inherits the working directory, so OUT.ARC lands in the game folder.
  auto run = [&](const std::string& args, std::string* out) {
    std::string cmd = "'" + tool + "' " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    // The output is read to its end even when nobody wants it, so that the tool is not cut off by
    // a closed pipe while still writing.
    if (out) *out = ReadRest(p);
    else ReadRest(p);
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  std::string in = (root_ / "in").string();
  EXPECT_EQ(run("OUT.ARC '" + in + "/bg01.kel' '" + in + "/far_too_long_name.kel'", nullptr), 1);
  // One bad name refuses the whole list: the valid bg01.kel beside it does not leave a partial
  // archive behind.
  EXPECT_FALSE(fs::exists(game_ / "OUT.ARC"));
  EXPECT_EQ(run("OUT.ARC '" + in + "/bg01.kel' '" + in + "/あい.kel'", nullptr), 0);
  // Another process wrote the archive, so no helper has dropped the cache.
  Plat_InvalidateFileCache();
  EXPECT_EQ(Lookup("OUT.ARC", (kSjisAi + ".kel").c_str()), "ai");
  EXPECT_EQ(Lookup("OUT.ARC", "BG01.KEL"), "bg");
  std::string listing;
  EXPECT_EQ(run("--list OUT.ARC", &listing), 0);
  // The names come back in UTF-8, each with a tab and its size in bytes. The Japanese name leads
  // because its CP932 bytes sort first.
  EXPECT_EQ(listing, "あい.kel\t2\nbg01.kel\t2\n");
  EXPECT_EQ(run("--list '" + in + "/bg01.kel'", nullptr), 1);
  // Wrong usage has a status of its own, 2, apart from the 1 for refused input.
  EXPECT_EQ(run("", nullptr), 2);
}

}  // namespace
