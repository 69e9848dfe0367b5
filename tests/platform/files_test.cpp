/*
 * Runs the path and file functions on real files: lookup that ignores case, conversion of names to
 * and from Shift-JIS, whole-file reads, atomic writes and the removal of stale temporaries. The
 * fixture fills a scratch folder before each test; questions go in as Shift-JIS through dir.Sjis,
 * and answers are compared with the spelling on disk through dir.Utf8. Folder listings are
 * remembered between calls, so several tests change a folder after it was looked at. Tests that
 * alter the working directory, HOME or the file size limit put the old value back.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "plat_test_util.h"
#include "platform/plat.h"

namespace {

class PlatFiles : public ::testing::Test {
 protected:
  // Write makes the parent folders too, so Data begins with CHIP.ARC and Sub. The listings
  // expected further down count on exactly these two.
  void SetUp() override {
    dir.Write("Data/CHIP.ARC", "chip");
    dir.Write("Data/Sub/x.bin", "x");
  }
  ScratchDir dir;
};

TEST_F(PlatFiles, FindsFilesAndFoldersWhateverTheCase) {
  struct Case {
    const char* asked;  // relative to the scratch folder, as the engine may spell it
    const char* found;  // "" when absent
  };
  // Both separators, a "." step and doubled or trailing slashes lead to the same entry. The last
  // row goes through a file as if it were a folder, and finds nothing.
  const Case cases[] = {
      {"data/chip.arc", "Data/CHIP.ARC"},  {"DATA\\Chip.Arc", "Data/CHIP.ARC"},
      {"Data/CHIP.ARC", "Data/CHIP.ARC"},  {"data/./SUB\\X.BIN", "Data/Sub/x.bin"},
      {"data//sub/", "Data/Sub"},          {"data/none.arc", ""},
      {"nodir/chip.arc", ""},              {"data/chip.arc/x", ""},
  };
  for (const Case& c : cases) {
    std::string want = *c.found ? dir.Utf8(c.found) : "";
    EXPECT_EQ(Plat_FindPathUtf8(dir.Sjis(c.asked).c_str()), want) << c.asked;
  }
  EXPECT_TRUE(Plat_FileExists(dir.Sjis("data/chip.arc").c_str()));
  EXPECT_FALSE(Plat_DirectoryExists(dir.Sjis("data/chip.arc").c_str()));
  EXPECT_TRUE(Plat_DirectoryExists(dir.Sjis("DATA/SUB").c_str()));
  EXPECT_FALSE(Plat_FileExists(dir.Sjis("DATA/SUB").c_str()));

  // Relative names start at the working directory.
  std::string old = std::filesystem::current_path();
  ASSERT_TRUE(Plat_SetWorkingDirectory(Plat_Utf8ToSjis(dir.path()).c_str()));
  EXPECT_TRUE(Plat_FileExists("data\\CHIP.arc"));
  // A relative question gets a relative answer: only the case is corrected, and no working
  // directory is put in front.
  EXPECT_EQ(Plat_FindPathUtf8("DATA\\chip.arc"), "Data/CHIP.ARC");
  std::filesystem::current_path(old);
  // The line above changes directory without going through Plat_SetWorkingDirectory, so listings
  // remembered for relative names are dropped by hand.
  Plat_InvalidateFileCache();
}

TEST_F(PlatFiles, ManyNamesInOneFolderAreFoundAsOneByOne) {
  // The save002 files differ only in case, so "Save002.dat" could mean either. The test does not
  // say which one wins, only that the batch lookup and the single lookup choose alike.
  dir.Write("Data/save001.dat", "1");
  dir.Write("Data/SAVE002.DAT", "2");
  dir.Write("Data/save002.dat", "3");
  const std::vector<std::string> names = {"save001.dat", "SAVE001.DAT", "save002.dat", "Save002.dat",
                                          "save003.dat", "chip.arc",    "Sub",         ""};
  auto expectSameAsEach = [&](const char* when) {
    // Besides three real spellings, the list has a folder that does not exist and a file in a
    // folder's place. Even then the result must have one entry for each name.
    for (const char* folder : {"data", "Data", "DATA/sub", "nodir", "data/chip.arc"}) {
      const std::vector<std::string> found = Plat_FindPathsInFolderUtf8(dir.Sjis(folder).c_str(), names);
      ASSERT_EQ(found.size(), names.size());
      for (size_t i = 0; i < names.size(); ++i) {
        // An empty name must give an empty result, not the folder itself.
        const std::string each =
            names[i].empty() ? "" : Plat_FindPathUtf8(dir.Sjis(std::string(folder) + "/" + names[i]).c_str());
        EXPECT_EQ(found[i], each) << when << ": " << folder << "/" << names[i];
      }
    }
  };
  expectSameAsEach("first look");
  // A file made after the folder was listed is found all the same.
  dir.Write("Data/Save003.dat", "4");
  // The first look already asked for save003.dat and missed, so an answer taken from the old
  // listing would fail here.
  expectSameAsEach("after a new file");
  EXPECT_EQ(Plat_FindPathsInFolderUtf8(dir.Sjis("data").c_str(), {"SAVE003.DAT"})[0], dir.Utf8("Data/Save003.dat"));
}

TEST_F(PlatFiles, FoldsFullWidthGreekAndCyrillicLetters) {
  dir.Write("Ёлка", "1");
  dir.Write("ＡＢＣ/Ωmega.txt", "2");
  // No letter here matches its partner on disk byte for byte, so a fold of ASCII letters alone
  // would find neither file.
  EXPECT_EQ(Plat_FindPathUtf8(dir.Sjis("ａｂｃ/ωMEGA.TXT").c_str()), dir.Utf8("ＡＢＣ/Ωmega.txt"));
  EXPECT_EQ(Plat_FindPathUtf8(dir.Sjis("ёЛКА").c_str()), dir.Utf8("Ёлка"));
}

TEST_F(PlatFiles, ShiftJisNamesWithBackslashTrailBytes) {
  // 表 is 0x95 0x5C and ソ is 0x83 0x5C: their second byte is '\' and separates nothing.
  dir.Write("表/ソフト.dat", "sjis");
  ASSERT_EQ(Plat_Utf8ToSjis("表"), "\x95\x5C");
  // フ is 0x83 't' and ト is 0x83 'g': their second bytes look like small letters. Folding case byte
  // by byte would turn them into other characters.
  std::string asked = Plat_Utf8ToSjis(dir.path()) + "\\\x95\x5C\\\x83\x5C\x83t\x83g.DAT";
  EXPECT_EQ(Plat_FindPathUtf8(asked.c_str()), dir.Utf8("表/ソフト.dat"));
  std::vector<u8> bytes;
  ASSERT_TRUE(Plat_ReadWholeFile(asked.c_str(), &bytes, 100));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sjis");

  struct Join {
    const char* a;
    const char* b;
    const char* joined;
  };
  // A "/" goes in only when both sides have text and the left one does not already end in a
  // separator. An existing separator of either kind is kept as it is.
  const Join joins[] = {
      {"\x95\x5C", "a.txt", "\x95\x5C/a.txt"},  // a trail byte, not a separator
      {"dir\\", "a", "dir\\a"},
      {"dir/", "a", "dir/a"},
      {"\x95\x5C\\", "a", "\x95\x5C\\a"},
      {"", "a", "a"},
      {"a", "", "a"},
  };
  for (const Join& j : joins) EXPECT_EQ(Plat_JoinPath(j.a, j.b), j.joined) << j.a << " + " << j.b;
}

TEST_F(PlatFiles, NewPathsNeedTheirFolders) {
  // The folder takes its spelling from the disk, while the new last name stays as it was asked.
  EXPECT_EQ(Plat_NewPathUtf8(dir.Sjis("data/new.bin").c_str()), dir.Utf8("Data/new.bin"));
  // A name that exists in another case resolves to the existing file, so writing there replaces it
  // and makes no second file beside it.
  EXPECT_EQ(Plat_NewPathUtf8(dir.Sjis("data/chip.arc").c_str()), dir.Utf8("Data/CHIP.ARC"));
  // Only the last part of a path may be absent; a missing folder gives the empty string, and
  // nothing creates it on the way.
  EXPECT_EQ(Plat_NewPathUtf8(dir.Sjis("missing/new.bin").c_str()), "");
  EXPECT_EQ(Plat_OpenFile(dir.Sjis("missing/new.bin").c_str(), "wb"), nullptr);
  EXPECT_FALSE(Plat_WriteFileAtomic(dir.Sjis("missing/new.bin").c_str(), "x", 1));
  EXPECT_FALSE(Plat_MakeDirectory(dir.Sjis("missing/deeper").c_str()));
  EXPECT_TRUE(Plat_MakeDirectory(dir.Sjis("DATA/sub").c_str()));  // already there
  EXPECT_TRUE(Plat_MakeDirectory(dir.Sjis("data/Saves").c_str()));
  EXPECT_TRUE(Plat_DirectoryExists(dir.Sjis("data/saves").c_str()));
}

TEST_F(PlatFiles, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary) {
  dir.Write("Data/save001", "old contents, longer than the new");
  ASSERT_TRUE(Plat_WriteFileAtomic(dir.Sjis("data/SAVE001").c_str(), "new", 3));
  EXPECT_EQ(dir.Read("Data/save001"), "new");
  // The listing proves two things: no temporary is left, and the file kept its old name although
  // the write asked for SAVE001.
  EXPECT_EQ(dir.List("Data"), (std::vector<std::string>{"CHIP.ARC", "Sub", "save001"}));
  ASSERT_TRUE(Plat_WriteFileAtomic(dir.Sjis("data/empty").c_str(), "", 0));
  EXPECT_EQ(dir.Read("Data/empty"), "");
}

TEST_F(PlatFiles, FailedAtomicWriteLeavesTheOldFile) {
  dir.Write("Data/save001", "old");
  // A file size limit makes the write itself fail, whoever runs the test.
  std::string big(256 * 1024, 'n');
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write returns an error instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // The data is 262144 bytes, far above this 4096 byte limit, so it cannot be written whole. Only
  // the soft limit is lowered, which lets the old one be set again.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int ok = Plat_WriteFileAtomic(dir.Sjis("Data/save001").c_str(), big.data(), big.size());
  // The limit holds for the whole process, so it is lifted before any check can fail and print.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(dir.Read("Data/save001"), "old");
  // The half-written temporary must be gone as well.
  EXPECT_EQ(dir.List("Data"), (std::vector<std::string>{"CHIP.ARC", "Sub", "save001"}));

  // A folder in the file's place is not replaced either.
  EXPECT_FALSE(Plat_WriteFileAtomic(dir.Sjis("data/sub").c_str(), "x", 1));
  EXPECT_EQ(dir.List("Data/Sub"), (std::vector<std::string>{"x.bin"}));
}

TEST_F(PlatFiles, FoldersDoNotReadAsFiles) {
  EXPECT_EQ(Plat_OpenFile(dir.Sjis("data/sub").c_str(), "rb"), nullptr);
  // The vector starts with contents, so finding it empty shows that a failed read clears it.
  std::vector<u8> bytes{1, 2, 3};
  EXPECT_FALSE(Plat_ReadWholeFile(dir.Sjis("data/sub").c_str(), &bytes, 1000));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(PlatFiles, OnlyRegularFilesOpenForReadingAndNothingBlocks) {
  // A FIFO nobody writes to would hold open() for ever.
  ASSERT_EQ(mkfifo(dir.Utf8("Data/fifo").c_str(), 0600), 0);
  // The reason tells a name that is there but cannot be read as a file from one that is absent. A
  // missing folder counts as a missing file.
  int why = 0;
  EXPECT_EQ(Plat_OpenFile(dir.Sjis("data/FIFO").c_str(), "rb", &why), nullptr);
  EXPECT_EQ(why, PLAT_FILE_UNREADABLE);
  std::vector<u8> bytes;
  EXPECT_FALSE(Plat_ReadWholeFile(dir.Sjis("data/fifo").c_str(), &bytes, 100, &why));
  EXPECT_EQ(why, PLAT_FILE_UNREADABLE);
  EXPECT_EQ(Plat_OpenFile(dir.Sjis("data/sub").c_str(), "rb", &why), nullptr);
  EXPECT_EQ(why, PLAT_FILE_UNREADABLE);
  EXPECT_EQ(Plat_OpenFile(dir.Sjis("data/absent").c_str(), "rb", &why), nullptr);
  EXPECT_EQ(why, PLAT_FILE_MISSING);
  EXPECT_EQ(Plat_OpenFile(dir.Sjis("nodir/absent").c_str(), "rb", &why), nullptr);
  EXPECT_EQ(why, PLAT_FILE_MISSING);
  // What opens reads as a normal, blocking stream.
  FILE* f = Plat_OpenFile(dir.Sjis("data/chip.arc").c_str(), "rb", &why);
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
  std::fclose(f);
}

// A writer killed between writing its temporary file and renaming it leaves the file
// behind; the next start removes it, and nothing of a writer that still runs.
TEST_F(PlatFiles, StaleTemporariesOfDeadWritersAreRemoved) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child still holds its process number. After this call the
  // number belongs to no running process, unless the system hands it out again.
  waitpid(child, nullptr, 0);
  // A temporary is named after its target, then ".tmp", the writer's process number, "-" and a
  // counter.
  const std::string dead = std::to_string((long)child), alive = std::to_string((long)getpid());
  dir.Write("Data/save000.tmp" + dead + "-0", "torn");
  dir.Write("Data/save001.tmp" + dead + "-17", "torn");
  dir.Write("Data/save000.tmp" + alive + "-3", "being written");
  dir.Write("Data/notes.tmp", "not ours");
  dir.Write("Data/save000.tmp" + dead + "-x", "not ours either");
  // Only the two names with a dead writer and a numeric counter go. The folder is again asked for
  // in another case.
  EXPECT_EQ(Plat_RemoveStaleTemporaries(dir.Sjis("DATA").c_str()), 2);
  std::vector<std::string> left{"CHIP.ARC", "Sub", "notes.tmp", "save000.tmp" + dead + "-x",
                                "save000.tmp" + alive + "-3"};
  // List returns sorted names, and where the two process numbers fall in that order changes from
  // run to run.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(dir.List("Data"), left);
}

// Folders of any name, and names with a backslash, reach the file system unchanged.
TEST_F(PlatFiles, FolderNamesWithoutShiftJisSpellingRoundTrip) {
  // Among these are characters Shift-JIS lacks, bytes that are not valid UTF-8 and a backslash
  // that is part of the name.
  const std::string names[] = {"gämé", "emoji 😀", "back\\slash", "日本語とé", "\xFF\xFE raw", "\xEE\x80\x80 private",
                               "ｶﾀｶﾅ", "plain"};
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    std::string sjis = Plat_NativeToSjis(n);
    EXPECT_EQ(Plat_SjisToNative(sjis), n);
    // A backslash left in the converted name would be read as a separator and split the folder in
    // two.
    EXPECT_EQ(sjis.find('\\'), std::string::npos);
    dir.Write(n + "/f.txt", n);
    std::string path = Plat_NativeToSjis(dir.path()) + "/" + sjis + "/F.TXT";
    EXPECT_EQ(Plat_FindPathUtf8(path.c_str()), dir.Utf8(n + "/f.txt"));
    std::vector<u8> bytes;
    ASSERT_TRUE(Plat_ReadWholeFile(path.c_str(), &bytes, 100));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), n);
  }
  // What has a Shift-JIS spelling keeps it.
  EXPECT_EQ(Plat_NativeToSjis("/home/日本"), Plat_Utf8ToSjis("/home/日本"));
}

TEST(PlatHome, FromTheUserDatabaseWhenHomeIsUnset) {
  std::string saved = Plat_GetEnvUtf8("HOME");
  passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  unsetenv("HOME");
  EXPECT_EQ(Plat_GetHomeFolderUtf8(), pw->pw_dir);
  setenv("HOME", "relative/home", 1);
  // A HOME that is not an absolute path is passed over as if it were unset.
  EXPECT_EQ(Plat_GetHomeFolderUtf8(), pw->pw_dir);
  setenv("HOME", "/some/home", 1);
  EXPECT_EQ(Plat_GetHomeFolderUtf8(), "/some/home");
  setenv("HOME", saved.c_str(), 1);
}

TEST_F(PlatFiles, ReadWholeFileKeepsToItsLimit) {
  dir.Write("Data/hundred", std::string(100, 'h'));
  std::vector<u8> bytes;
  // The limit is inclusive: 100 bytes pass at 100. At 99 the read fails and returns nothing, not
  // the first 99 bytes.
  EXPECT_FALSE(Plat_ReadWholeFile(dir.Sjis("data/hundred").c_str(), &bytes, 99));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(Plat_ReadWholeFile(dir.Sjis("data/hundred").c_str(), &bytes, 100));
  EXPECT_EQ(bytes.size(), 100u);
  EXPECT_FALSE(Plat_ReadWholeFile(dir.Sjis("data/absent").c_str(), &bytes, 100));
}

TEST_F(PlatFiles, SeesFilesOthersMadeAfterTheFolderWasListed) {
  EXPECT_FALSE(Plat_FileExists(dir.Sjis("data/late.txt").c_str()));  // lists Data
  dir.Write("Data/LATE.TXT", "late");
  EXPECT_TRUE(Plat_FileExists(dir.Sjis("data/late.txt").c_str()));
  // And the engine's own removal is seen at once.
  EXPECT_TRUE(Plat_RemoveFile(dir.Sjis("data/late.txt").c_str()));
  EXPECT_FALSE(Plat_FileExists(dir.Sjis("data/late.txt").c_str()));
}

}  // namespace
