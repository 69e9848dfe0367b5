// tbl-make: writes a click-map table (.tbl) from a small text description, and prints one
// back through the engine's own parser.
//
//   tbl-make OUT.tbl IN.txt     writes OUT.tbl (1,437 bytes) from IN.txt
//   tbl-make info IN.tbl        prints IN.tbl in the text form
//
// The text form (tools/TBL_MAKE.md): "mask BASE" once, "header N" at most once, "region ID
// VAR" ties region ID (1..255) to script variable VAR, "row R ID..." fills grid row R
// (0..24) from column 0 with up to 16 region ids. Blank lines and lines starting with # are
// skipped. Exit status 0 on success, 1 when the description is refused or the output
// cannot be written (nothing is written then), 2 on bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_files.h"
#include "ui/click_map.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tbl-make OUT.tbl IN.txt\n"
               "       tbl-make info IN.tbl\n");
  return 2;
}

const auto ParseU32 = Tool_ParseU32;

bool Fail(const std::string& file, int line, const std::string& what) { return Tool_Fail("tbl-make", file, line, what); }

bool ReadDescription(const std::string& path, ClickMapTable* t) {
  std::ifstream in(path);
  if (!in) return Fail(path, 0, "cannot read");
  bool haveMask = false, haveHeader = false;
  bool regionSeen[256] = {};
  bool rowSeen[25] = {};
  int lineNo = 0;
  std::string word;
  std::vector<std::string> args;
  while (Tool_NextStatement(in, &lineNo, &word, &args)) {
    if (word == "mask") {
      if (haveMask || args.size() != 1) return Fail(path, lineNo, "one mask line with one base name");
      if (args[0].size() >= (size_t)CLICKMAP_BASE_NAME_SIZE)
        return Fail(path, lineNo, "mask base name longer than 12 bytes");
      std::memcpy(t->baseName, args[0].data(), args[0].size());
      haveMask = true;
    } else if (word == "header") {
      if (haveHeader || args.size() != 1 || !ParseU32(args[0], &t->header))
        return Fail(path, lineNo, "one header line with one number");
      haveHeader = true;
    } else if (word == "region") {
      u32 id = 0, var = 0;
      if (args.size() != 2 || !ParseU32(args[0], &id) || !ParseU32(args[1], &var) || id < 1 || id > 255)
        return Fail(path, lineNo, "region ID VAR with ID 1..255");
      if (var >= CLICKMAP_VAR_LIMIT) return Fail(path, lineNo, "a region's variable must be below 1000");
      if (regionSeen[id]) return Fail(path, lineNo, "region given twice");
      regionSeen[id] = true;
      t->regionVar[id - 1] = var;
    } else if (word == "row") {
      u32 r = 0;
      if (args.empty() || !ParseU32(args[0], &r) || r > 24) return Fail(path, lineNo, "row R ID... with R 0..24");
      if (args.size() > 17) return Fail(path, lineNo, "more than 16 cells in a row");
      if (rowSeen[r]) return Fail(path, lineNo, "row given twice");
      rowSeen[r] = true;
      for (size_t c = 1; c < args.size(); ++c) {
        u32 id = 0;
        if (!ParseU32(args[c], &id) || id > 255) return Fail(path, lineNo, "a cell holds a region id 0..255");
        t->grid[r][c - 1] = (u8)id;
      }
    } else {
      return Fail(path, lineNo, "unknown line: " + word);
    }
  }
  if (!haveMask) return Fail(path, lineNo, "no mask line");
  return true;
}

void PutU32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back((u8)(v >> (8 * i)));
}

// Field by field, in file order.
std::vector<u8> Encode(const ClickMapTable& t) {
  std::vector<u8> out;
  PutU32(out, t.header);
  out.insert(out.end(), t.baseName, t.baseName + CLICKMAP_BASE_NAME_SIZE);
  for (u32 v : t.regionVar) PutU32(out, v);
  out.insert(out.end(), &t.grid[0][0], &t.grid[0][0] + sizeof t.grid);
  return out;
}

int Info(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::fprintf(stderr, "tbl-make: cannot read %s\n", path.c_str()), 1;
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ClickMapTable t{};
  if (!ClickMap_ParseTable(bytes.data(), bytes.size(), &t)) {
    std::fprintf(stderr, "tbl-make: %s: %zu bytes, not a .tbl file (%zu bytes, a terminated mask name)\n", path.c_str(),
                 bytes.size(), CLICKMAP_TBL_SIZE);
    return 1;
  }
  std::printf("mask %s\n", t.baseName);
  std::printf("header %u\n", t.header);
  // Variable 0 is every unnamed region's default, so those lines are left out.
  for (int r = 1; r <= 255; ++r)
    if (t.regionVar[r - 1]) std::printf("region %d %u\n", r, t.regionVar[r - 1]);
  for (int row = 0; row < 25; ++row) {
    int last = -1;
    for (int c = 0; c < 16; ++c)
      if (t.grid[row][c]) last = c;
    if (last < 0) continue;
    std::printf("row %d", row);
    for (int c = 0; c <= last; ++c) std::printf(" %u", t.grid[row][c]);
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::string a = argv[1], b = argv[2];
  if (a == "info") return Info(b);
  ClickMapTable t{};
  if (!ReadDescription(b, &t)) return 1;
  std::vector<u8> bytes = Encode(t);
  if (bytes.size() != CLICKMAP_TBL_SIZE) return std::fprintf(stderr, "tbl-make: internal size error\n"), 1;
  if (!Tool_WriteFileReplacing(a, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "tbl-make: cannot write %s\n", a.c_str());
    return 1;
  }
  return 0;
}
