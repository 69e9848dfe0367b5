// ARC archives: the index reader of the packer, and the lookup the engine opens members
// with. Every member found must be a window of exactly its size onto the archive's own
// bytes: reads, seeks and the end of file all stop at the member's end.
//
// Input: the whole archive.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/arc.h"
#include "data/arc_writer.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMaxLookups = 24;

void CheckMember(FILE* f, u32 size, const u8* data, size_t dataSize) {
  FUZZ_CHECK(std::fseek(f, 0, SEEK_END) == 0);
  FUZZ_CHECK(std::ftell(f) == (long)size);
  FUZZ_CHECK(std::fseek(f, 0, SEEK_SET) == 0);
  std::vector<u8> got(size + 16u);
  const size_t n = std::fread(got.data(), 1, got.size(), f);
  FUZZ_CHECK(n == size);
  // The window shows the archive's own bytes, so they are found in the input.
  FUZZ_CHECK(size <= dataSize);
  FUZZ_CHECK(size == 0 || memmem(data, dataSize, got.data(), size) != nullptr);
  // A seek past the end reads nothing; a seek before the start fails.
  FUZZ_CHECK(std::fseek(f, (long)size + 5, SEEK_SET) == 0);
  u8 b;
  FUZZ_CHECK(std::fread(&b, 1, 1, f) == 0);
  FUZZ_CHECK(std::fseek(f, -1, SEEK_SET) != 0);
  if (size > 0) {
    FUZZ_CHECK(std::fseek(f, -1, SEEK_END) == 0);
    FUZZ_CHECK(std::fread(&b, 1, 1, f) == 1 && b == got[size - 1]);
  }
}

void Lookup(const char* name, const u8* data, size_t size) {
  u32 memberSize = 0xDEADBEEF;
  FILE* f = Arc_OpenEntryAtPath("A.ARC", name, &memberSize);
  if (!f) {
    FUZZ_CHECK(memberSize == 0xDEADBEEF);
    return;
  }
  CheckMember(f, memberSize, data, size);
  std::fclose(f);
  ArcEntryStream s;
  Arc_OpenEntryInDir("A.ARC", &s, name, nullptr);
  FUZZ_CHECK(s.file != nullptr && s.size == memberSize);
  Arc_CloseEntryStream(&s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzInWorkDir here;
  Fuzz_WriteFile("A.ARC", data, size);

  std::vector<ArcIndexEntry> index;
  std::string error;
  FILE* a = std::fopen("A.ARC", "rb");
  FUZZ_CHECK(a != nullptr);
  const int listed = ArcWriter_ReadIndex(a, &index, &error);
  std::fclose(a);
  if (listed)
    for (const ArcIndexEntry& e : index) FUZZ_CHECK((u64)e.offset + e.size <= size);

  // Every listed name, then names no archive is likely to hold and odd keys.
  size_t looked = 0;
  for (const ArcIndexEntry& e : index) {
    if (looked++ >= kMaxLookups) break;
    Lookup(e.name.c_str(), data, size);
  }
  for (const char* name : {"start.kes", "BG01.KEL", "a.b", "noext", ".", "x.", "\x82\xa0.png", ""})
    Lookup(name, data, size);

  // Image archive selection probes CHIP+.ARC in the working folder; let it be this one.
  std::rename("A.ARC", "CHIP+.ARC");
  for (const ArcIndexEntry& e : index) {
    const char* chosen = Arc_SelectImageArchive(e.name.c_str());
    FUZZ_CHECK(chosen != nullptr);
    char plane[ARC_PLANE_NAME_BUFFER];
    Arc_SelectPlaneArchive(e.name.c_str(), plane);
    FUZZ_CHECK(std::memchr(plane, 0, sizeof plane) != nullptr);
    break;
  }
  std::remove("CHIP+.ARC");
  return 0;
}
