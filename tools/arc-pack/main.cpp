// arc-pack: builds an ARC archive from files, or lists one.
//
//   arc-pack OUT.ARC FILE...   members named after the files' base names
//   arc-pack --list IN.ARC     one line per member: name, a tab, its size in bytes
//
// Names on the command line are UTF-8; members store them as CP932. Exit status 0 on
// success, 1 when a file or name is refused (nothing is written then), 2 on bad usage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/arc_writer.h"
#include "platform/plat.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: arc-pack OUT.ARC FILE...\n"
               "       arc-pack --list IN.ARC\n");
  return 2;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int List(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "arc-pack: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::vector<ArcIndexEntry> entries;
  std::string error;
  int ok = ArcWriter_ReadIndex(f, &entries, &error);
  std::fclose(f);
  if (!ok) {
    std::fprintf(stderr, "arc-pack: %s: %s\n", path, error.c_str());
    return 1;
  }
  for (const ArcIndexEntry& e : entries)
    std::printf("%s\t%u\n", Plat_SjisToUtf8(e.name).c_str(), (unsigned)e.size);
  return 0;
}

int Pack(const char* outPath, int count, char** files) {
  std::vector<ArcWriterMember> members;
  int refused = 0;
  for (int i = 0; i < count; ++i) {
    std::string base = BaseName(files[i]);
    std::string sjis = Plat_Utf8ToSjis(base);
    std::string error;
    if (base.empty() || Plat_SjisToUtf8(sjis) != base) {
      std::fprintf(stderr, "arc-pack: %s: name cannot be stored in CP932\n", files[i]);
      ++refused;
      continue;
    }
    if (!ArcWriter_CheckName(sjis, &error)) {
      std::fprintf(stderr, "arc-pack: %s: %s\n", files[i], error.c_str());
      ++refused;
      continue;
    }
    ArcWriterMember m;
    m.name = sjis;
    m.sourcePath = files[i];
    members.push_back(std::move(m));
  }
  if (refused) return 1;
  std::string error;
  if (!ArcWriter_WriteFile(outPath, members, &error)) {
    std::fprintf(stderr, "arc-pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return List(argv[2]);
  if (argc < 2 || argv[1][0] == '-') return Usage();
  return Pack(argv[1], argc - 2, argv + 2);
}
