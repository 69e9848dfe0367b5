// mat-make: writes an effect-animation definition (.mat) from a small text description,
// and prints one back through the engine's own parser.
//
//   mat-make OUT.mat IN.txt     writes OUT.mat (820 bytes) from IN.txt
//   mat-make info IN.mat        prints IN.mat in the text form
//
// The text form (tools/MAT_MAKE.md): "loops N", "blend MODE", "fade-in 0|1", "end 0|1|2"
// (each at most once, 0 when left out) and one "step FRAME MS" line per step, 1..100 of
// them. Blank lines and lines starting with # are skipped. A description the engine would
// refuse is refused here. Exit status 0 on success, 1 when the description is refused or
// the output cannot be written (nothing is written then), 2 on bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/effect_anim.h"
#include "tools/tool_files.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: mat-make OUT.mat IN.txt\n"
               "       mat-make info IN.mat\n");
  return 2;
}

bool ParseI64(const std::string& s, long long lo, long long hi, long long* out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Fail(const std::string& file, int line, const std::string& what) { return Tool_Fail("mat-make", file, line, what); }

bool ReadDescription(const std::string& path, EffAnimMat* m) {
  std::ifstream in(path);
  if (!in) return Fail(path, 0, "cannot read");
  *m = EffAnimMat{};
  std::set<std::string> seen;
  int lineNo = 0;
  std::string word;
  std::vector<std::string> args;
  while (Tool_NextStatement(in, &lineNo, &word, &args)) {
    long long a = 0, b = 0;
    if (word == "step") {
      if (args.size() != 2 || !ParseI64(args[0], 0, EFFANIM_MAX_FRAMES - 1, &a) ||
          !ParseI64(args[1], 0, 0xFFFFFFFFll, &b))
        return Fail(path, lineNo, "step FRAME MS, with FRAME 0..29");
      if (m->stepCount >= EFFANIM_MAX_STEPS) return Fail(path, lineNo, "more than 100 steps");
      m->frameOfStep[m->stepCount] = (i32)a;
      m->stepMs[m->stepCount] = (u32)b;
      ++m->stepCount;
      continue;
    }
    i32* field = word == "loops"     ? &m->loops
                 : word == "blend"   ? &m->blendMode
                 : word == "fade-in" ? &m->fadeIn
                 : word == "end"     ? &m->endMode
                                     : nullptr;
    if (!field) return Fail(path, lineNo, "unknown line: " + word);
    if (!seen.insert(word).second) return Fail(path, lineNo, word + " given twice");
    if (args.size() != 1 || !ParseI64(args[0], INT32_MIN, INT32_MAX, &a))
      return Fail(path, lineNo, word + " takes one 32-bit number");
    *field = (i32)a;
  }
  std::vector<u8> bytes(EFFANIM_MAT_SIZE);
  std::memcpy(bytes.data(), m, EFFANIM_MAT_SIZE);
  EffAnimMat check;
  const char* why = nullptr;
  if (!EffAnim_ParseMat(bytes.data(), bytes.size(), &check, &why)) return Fail(path, lineNo, why);
  return true;
}

int Info(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::fprintf(stderr, "mat-make: cannot read %s\n", path.c_str()), 1;
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EffAnimMat m;
  const char* why = nullptr;
  if (!EffAnim_ParseMat(bytes.data(), bytes.size(), &m, &why)) {
    std::fprintf(stderr, "mat-make: %s: not a usable .mat file: %s\n", path.c_str(), why);
    return 1;
  }
  std::printf("loops %d\nblend %d\nfade-in %d\nend %d\n", m.loops, m.blendMode, m.fadeIn, m.endMode);
  for (int i = 0; i < m.stepCount; ++i) std::printf("step %d %u\n", m.frameOfStep[i], m.stepMs[i]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string a = argv[1], b = argv[2];
  if (a == "info") return Info(b);
  EffAnimMat m;
  if (!ReadDescription(b, &m)) return 1;
  if (!Tool_WriteFileReplacing(a, &m, sizeof m)) {
    std::fprintf(stderr, "mat-make: cannot write %s\n", a.c_str());
    return 1;
  }
  return 0;
}
