/*
 * Gives the platform tests a scratch folder to work in and short ways to read the message queue.
 * Files are written, read and listed through the standard library and not the platform layer, so a
 * fault there cannot hide itself.
 */
#include "plat_test_util.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

ScratchDir::ScratchDir() {
  // A writable array, since mkdtemp puts the real name in place of the X's.
  char tmpl[] = "/tmp/plat-test-XXXXXX";
  const char* d = mkdtemp(tmpl);
  path_ = d ? d : "/tmp";
  Plat_InvalidateFileCache();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Gives the owner full rights on the folder again, as removal needs them.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
  Plat_InvalidateFileCache();
}

void ScratchDir::Write(const std::string& relUtf8, const std::string& content) const {
  std::filesystem::path p = Utf8(relUtf8);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string ScratchDir::Read(const std::string& relUtf8) const {
  std::ifstream in(Utf8(relUtf8), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> ScratchDir::List(const std::string& relUtf8) const {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an empty list and no exception.
  for (const auto& e : std::filesystem::directory_iterator(relUtf8.empty() ? path_ : Utf8(relUtf8), ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Stops at 10000 messages, so a queue that keeps refilling cannot hang the test.
std::vector<PlatMsg> DrainMessages() {
  std::vector<PlatMsg> out;
  PlatMsg m;
  while (out.size() < 10000 && Plat_PeekMessage(&m)) out.push_back(m);
  return out;
}

std::vector<u32> Kinds(const std::vector<PlatMsg>& msgs) {
  std::vector<u32> k;
  for (const PlatMsg& m : msgs) k.push_back(m.kind);
  return k;
}
