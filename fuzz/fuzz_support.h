// Shared pieces of the fuzz targets: a private working folder that stands for the game's
// install folder (the readers that take names open files there), file writers, and a
// check that stops the run when a property of a parser does not hold.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "data/arc_writer.h"
#include "types.h"

// Aborts with a message, so libFuzzer keeps the input that did it.
#define FUZZ_CHECK(cond)                                   \
  do {                                                     \
    if (!(cond)) Fuzz_Fail(#cond, __FILE__, __LINE__);     \
  } while (0)
[[noreturn]] void Fuzz_Fail(const char* what, const char* file, int line);

// Makes (once) a fresh folder under $TMPDIR, makes it the install folder
// (g_Settings.InstallDir and InstallSrc, InstallType 1), and removes it at exit.
// Returns its path.
const std::string& Fuzz_WorkDir();

// While it lives, the working folder is the working directory (loose files are opened
// from there). libFuzzer itself reads its corpus and writes what it finds relative to the
// directory it started in, so a target enters the folder only for the length of one run.
class FuzzInWorkDir {
 public:
  FuzzInWorkDir();
  ~FuzzInWorkDir();
  FuzzInWorkDir(const FuzzInWorkDir&) = delete;
  FuzzInWorkDir& operator=(const FuzzInWorkDir&) = delete;

 private:
  int oldCwd_;
};

// Writes bytes to name inside the working folder, replacing what was there.
void Fuzz_WriteFile(const char* name, const u8* data, size_t size);
// Writes an archive of the given members inside the working folder.
void Fuzz_WriteArchive(const char* name, const std::vector<ArcWriterMember>& members);

// A little-endian reader over the fuzz input for harnesses that take a few parameters
// before the bytes they hand on; reads past the end give 0.
struct FuzzBytes {
  const u8* data;
  size_t size;
  size_t pos = 0;
  u32 Take(int bytes) {
    u32 v = 0;
    for (int k = 0; k < bytes; ++k, ++pos)
      if (pos < size) v |= (u32)data[pos] << (8 * k);
    return v;
  }
  const u8* Rest() const { return data + (pos < size ? pos : size); }
  size_t RestSize() const { return pos < size ? size - pos : 0; }
};
