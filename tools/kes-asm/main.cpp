// kes-asm IN.txt OUT.kes: assembles the text form of a script into a .kes file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/kes_assembler.h"
#include "script/kes_format.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: kes-asm IN.txt OUT.kes\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "kes-asm: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    fprintf(stderr, "kes-asm: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<u8> body;
  std::string error;
  u32 trailerA = 0, trailerB = 0;
  if (!Kes_Assemble(src, &body, &error, &trailerA, &trailerB)) {
    fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<u8> file = Kes_BuildFile(body, trailerA, trailerB);
  // Written beside the target and renamed, so a failed run never leaves half a script.
  std::string tmp = std::string(argv[2]) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write((const char*)file.data(), (std::streamsize)file.size());
    out.close();
    if (!out) {
      fprintf(stderr, "kes-asm: cannot write %s\n", tmp.c_str());
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), argv[2]) != 0) {
    fprintf(stderr, "kes-asm: cannot write %s\n", argv[2]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
