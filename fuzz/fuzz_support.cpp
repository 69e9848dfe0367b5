/*
 * Gives the process one temporary folder, made on first request, and points the engine's install
 * settings at it. The path stays in a global that later calls return and the exit handler removes.
 * The file and archive writers build full paths from it, so they work from any current directory,
 * while the guard object changes directory for one scope. A failed step in setup, entry or writing
 * aborts the process.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/settings.h"

void Fuzz_Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}

namespace {

std::string g_WorkDir;

void RemoveWorkDir() {
  std::error_code ec;
  if (!g_WorkDir.empty()) std::filesystem::remove_all(g_WorkDir, ec);
}

}  // namespace

const std::string& Fuzz_WorkDir() {
  if (!g_WorkDir.empty()) return g_WorkDir;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/engine-fuzz-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
  // pattern.
  buf.push_back(0);
  if (!mkdtemp(buf.data())) Fuzz_Fail("mkdtemp", __FILE__, __LINE__);
  g_WorkDir = std::filesystem::absolute(buf.data()).string();
  // With >= a path that exactly fills the field is refused too, since the copy also carries the
  // terminating zero.
  if (g_WorkDir.size() >= sizeof g_Settings.InstallDir) Fuzz_Fail("TMPDIR too long", __FILE__, __LINE__);
  std::memcpy(g_Settings.InstallDir, g_WorkDir.c_str(), g_WorkDir.size() + 1);
  std::memcpy(g_Settings.InstallSrc, g_WorkDir.c_str(), g_WorkDir.size() + 1);
  g_Settings.InstallType = 1;
  std::atexit(RemoveWorkDir);
  return g_WorkDir;
}

FuzzInWorkDir::FuzzInWorkDir() : oldCwd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (oldCwd_ < 0 || chdir(Fuzz_WorkDir().c_str()) != 0) Fuzz_Fail("enter the working folder", __FILE__, __LINE__);
}

FuzzInWorkDir::~FuzzInWorkDir() {
  if (fchdir(oldCwd_) != 0) Fuzz_Fail("leave the working folder", __FILE__, __LINE__);
  close(oldCwd_);
}

void Fuzz_WriteFile(const char* name, const u8* data, size_t size) {
  const std::string path = Fuzz_WorkDir() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) Fuzz_Fail("open for writing", __FILE__, __LINE__);
  // Empty input skips fwrite, as the data() of an empty vector may be null.
  if (size && std::fwrite(data, 1, size, f) != size) Fuzz_Fail("write", __FILE__, __LINE__);
  if (std::fclose(f) != 0) Fuzz_Fail("close", __FILE__, __LINE__);
}

void Fuzz_WriteArchive(const char* name, const std::vector<ArcWriterMember>& members) {
  std::vector<u8> bytes;
  std::string error;
  if (!ArcWriter_BuildBytes(members, &bytes, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    Fuzz_Fail("ArcWriter_BuildBytes", __FILE__, __LINE__);
  }
  Fuzz_WriteFile(name, bytes.data(), bytes.size());
}
