// anm-make: writes an animation timetable (.anm) from a small text description, and
// prints one back through the engine's own parser.
//
//   anm-make OUT.anm IN.txt     writes OUT.anm (120,413 bytes) from IN.txt
//   anm-make info IN.anm        prints the name and every animation that has cells
//
// The text form (tools/ANM_MAKE.md): "name STEM" once, then "anim N [loop]" starts
// animation N (0..99) and each "cell FRAME MS [PERCENT]" appends a cell to it. Blank lines
// and lines starting with # are skipped. Paths are native UTF-8 paths. Exit status 0 on
// success, 1 when the description is refused or the output cannot be written (nothing
// is written then), 2 on bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/anim_plane.h"
#include "tools/tool_files.h"


namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: anm-make OUT.anm IN.txt\n"
               "       anm-make info IN.anm\n");
  return 2;
}

struct Cell {
  u32 frame, ms, percent;
};
struct Animation {
  bool present = false;
  u32 loop = 0;
  std::vector<Cell> cells;
};
struct Description {
  std::string name;
  Animation anims[ANIM_OBJECT_COUNT];
};

const auto ParseU32 = Tool_ParseU32;

bool Fail(const std::string& file, int line, const std::string& what) { return Tool_Fail("anm-make", file, line, what); }

bool ReadDescription(const std::string& path, Description* d) {
  std::ifstream in(path);
  if (!in) return Fail(path, 0, "cannot read");
  int lineNo = 0;
  Animation* cur = nullptr;
  std::string word;
  std::vector<std::string> args;
  while (Tool_NextStatement(in, &lineNo, &word, &args)) {
    if (word == "name") {
      if (args.size() != 1) return Fail(path, lineNo, "name takes one stem");
      if (args[0].size() >= (size_t)ANIM_NAME_SIZE) return Fail(path, lineNo, "name longer than 12 bytes");
      d->name = args[0];
    } else if (word == "anim") {
      u32 n = 0;
      if (args.empty() || args.size() > 2 || !ParseU32(args[0], &n) || n >= (u32)ANIM_OBJECT_COUNT)
        return Fail(path, lineNo, "anim N [loop] with N 0..99");
      if (args.size() == 2 && args[1] != "loop") return Fail(path, lineNo, "anim N [loop]");
      cur = &d->anims[n];
      if (cur->present) return Fail(path, lineNo, "animation given twice");
      cur->present = true;
      cur->loop = args.size() == 2 ? 1 : 0;
    } else if (word == "cell") {
      if (!cur) return Fail(path, lineNo, "cell before any anim");
      Cell c{0, 0, 0};
      if (args.size() < 2 || args.size() > 3 || !ParseU32(args[0], &c.frame) || !ParseU32(args[1], &c.ms) ||
          (args.size() == 3 && !ParseU32(args[2], &c.percent)))
        return Fail(path, lineNo, "cell FRAME MS [PERCENT]");
      if (c.frame == ANM_CELL_END) return Fail(path, lineNo, "frame 0xFFFFFFFF is the end marker");
      if (cur->cells.size() >= (size_t)ANIM_CELL_COUNT) return Fail(path, lineNo, "more than 100 cells");
      cur->cells.push_back(c);
    } else {
      return Fail(path, lineNo, "unknown line: " + word);
    }
  }
  if (d->name.empty()) return Fail(path, lineNo, "no name line");
  return true;
}

void PutU32(std::vector<u8>& out, u32 v) {
  for (int i = 0; i < 4; ++i) out.push_back((u8)(v >> (8 * i)));
}

// Field by field: the name in 13 bytes, then each animation's loop word and 100 triples;
// a list shorter than 100 cells is closed by the end marker, and the rest is zero.
std::vector<u8> Encode(const Description& d) {
  std::vector<u8> out(ANIM_NAME_SIZE, 0);
  std::memcpy(out.data(), d.name.data(), d.name.size());
  for (const Animation& a : d.anims) {
    PutU32(out, a.loop);
    for (int i = 0; i < ANIM_CELL_COUNT; ++i) {
      Cell c{0, 0, 0};
      if ((size_t)i < a.cells.size()) c = a.cells[i];
      else if ((size_t)i == a.cells.size()) c.frame = ANM_CELL_END;
      PutU32(out, c.frame);
      PutU32(out, c.ms);
      PutU32(out, c.percent);
    }
  }
  return out;
}

int Info(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static AnimPlane plane;
  if (!in.eof() && !in.good()) return std::fprintf(stderr, "anm-make: cannot read %s\n", path.c_str()), 1;
  if (!Anim_ParseAnm(bytes.data(), bytes.size(), &plane)) {
    std::fprintf(stderr, "anm-make: %s: %zu bytes, not an .anm file (%zu)\n", path.c_str(), bytes.size(),
                 ANM_FILE_SIZE);
    return 1;
  }
  std::printf("name %s\n", plane.name);
  for (int a = 0; a < ANIM_OBJECT_COUNT; ++a) {
    const AnmAnimation& an = plane.anim[a];
    u32 n = plane.obj[a].frameCount;
    if (n == 0 && !an.loop) continue;
    std::printf("anim %d%s\n", a, an.loop ? " loop" : "");
    for (u32 i = 0; i < n; ++i) std::printf("cell %u %u %u\n", an.cell[i], an.durationMs[i], an.percent[i]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::string a = argv[1], b = argv[2];
  if (a == "info") return Info(b);
  static Description d;
  if (!ReadDescription(b, &d)) return 1;
  std::vector<u8> bytes = Encode(d);
  if (bytes.size() != ANM_FILE_SIZE) return std::fprintf(stderr, "anm-make: internal size error\n"), 1;
  if (!Tool_WriteFileReplacing(a, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "anm-make: cannot write %s\n", a.c_str());
    return 1;
  }
  return 0;
}
