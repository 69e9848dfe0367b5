#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "plat_test_util.h"
#include "platform/plat.h"

namespace {

// Runs Plat_AcquireSingleInstance in a child process: a second copy of the program.
int AcquireInChild(const std::string& name, const std::string& lockFolderSjis = "") {
  pid_t pid = fork();
  if (pid == 0) _exit(Plat_AcquireSingleInstance(name.c_str(), lockFolderSjis.c_str()) == 1 ? 1 : 0);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int CountBringToFront(const std::vector<PlatMsg>& msgs) {
  int n = 0;
  for (const PlatMsg& m : msgs) n += m.kind == PMSG_BRINGTOFRONT;
  return n;
}

class PlatSingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    hadRuntime = old != nullptr;
    if (old) oldRuntime = old;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    name = "plat-test-" + std::to_string((long)getpid());
    ASSERT_TRUE(Plat_Init(PLAT_BACKEND_HEADLESS));
    ASSERT_TRUE(Plat_CreateWindow("t", 0, 0, 640, 360, 0, 0));
    DrainMessages();
  }
  void TearDown() override {
    Plat_Shutdown();
    if (hadRuntime) setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  ScratchDir runtime;
  std::string name;
  bool hadRuntime = false;
  std::string oldRuntime;
};

TEST_F(PlatSingleInstance, SecondCopyIsRefusedAndBringsTheFirstForward) {
  ASSERT_EQ(Plat_AcquireSingleInstance(name.c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(runtime.Utf8(name + ".lock")));

  // A minimised first copy is restored and activated when asked.
  PlatMsg m;
  m.kind = PMSG_ACTIVATE;
  m.wParam = PLAT_WA_INACTIVE | (1u << 16);
  PlatHeadless_InjectEvent(m);
  DrainMessages();
  ASSERT_TRUE(Plat_WindowMinimised());

  EXPECT_EQ(AcquireInChild(name), 0);  // another process
  EXPECT_EQ(Plat_AcquireSingleInstance(name.c_str()), 0);  // the same process, a new lock
  std::vector<PlatMsg> got = DrainMessages();
  EXPECT_EQ(CountBringToFront(got), 2);
  EXPECT_FALSE(Plat_WindowMinimised());
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front().kind, (u32)PMSG_BRINGTOFRONT);
  EXPECT_EQ(got.back().kind, (u32)PMSG_ACTIVATE);  // the window manager's answer to the raise
}

TEST_F(PlatSingleInstance, ReleaseAndShutdownLetTheNextCopyIn) {
  ASSERT_EQ(Plat_AcquireSingleInstance(name.c_str()), 1);
  Plat_ReleaseSingleInstance();
  EXPECT_FALSE(std::filesystem::exists(runtime.Utf8(name + ".sock")));
  EXPECT_EQ(AcquireInChild(name), 1);
  EXPECT_EQ(CountBringToFront(DrainMessages()), 0);

  ASSERT_EQ(Plat_AcquireSingleInstance(name.c_str()), 1);
  Plat_Shutdown();
  EXPECT_EQ(AcquireInChild(name), 1);
}

// Two copies that share a save folder are one copy, even when their runtime folders differ
// (another session, a sandbox): the lock lives with what they would both write.
TEST_F(PlatSingleInstance, TheLockGuardsTheSaveFolderWhateverTheRuntimeFolder) {
  ScratchDir saves, otherRuntime;
  const std::string folder = Plat_Utf8ToSjis(saves.path());
  ASSERT_EQ(Plat_AcquireSingleInstance(name.c_str(), folder.c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(saves.Utf8(name + ".lock")));
  EXPECT_TRUE(std::filesystem::exists(runtime.Utf8(name + ".sock")));
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_RUNTIME_DIR", otherRuntime.path().c_str(), 1);
    _exit(Plat_AcquireSingleInstance(name.c_str(), folder.c_str()) == 1 ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Another save folder is another game.
  ScratchDir otherSaves;
  EXPECT_EQ(AcquireInChild(name, Plat_Utf8ToSjis(otherSaves.path())), 1);
  Plat_ReleaseSingleInstance();
}

TEST_F(PlatSingleInstance, FallsBackToTmpAndKeepsNamesInside) {
  unsetenv("XDG_RUNTIME_DIR");
  std::string odd = name + "/../x y";  // not a path: it stays one file name
  ASSERT_EQ(Plat_AcquireSingleInstance(odd.c_str()), 1);
  std::string lock = "/tmp/" + name + "_.._x_y-" + std::to_string((unsigned long)getuid()) + ".lock";
  EXPECT_TRUE(std::filesystem::exists(lock)) << lock;
  EXPECT_EQ(AcquireInChild(odd), 0);
  Plat_ReleaseSingleInstance();
  std::filesystem::remove(lock);
}

}  // namespace
