// kes-dis IN.kes: prints the text form of a .kes file on stdout.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/kes_disassembler.h"
#include "script/kes_format.h"

// Exit status is 2 for bad usage and 1 for a failed read, parse or write; the text is built whole
// before output starts, so a refused script leaves stdout empty.
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: kes-dis IN.kes\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "kes-dis: cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    fprintf(stderr, "kes-dis: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<u8> body;
  u32 trailerA = 0, trailerB = 0;
  // The size limit keeps the u32 cast below exact: a body of 0x100000000 bytes would otherwise be
  // passed on as length 0.
  if (!Kes_ParseFile(file, &body, &trailerA, &trailerB) || body.size() > 0xFFFFFFFFu) {
    fprintf(stderr, "kes-dis: %s is not a script (shorter than its 8-byte trailer)\n", argv[1]);
    return 1;
  }
  std::string text = Kes_Disassemble(body.data(), (u32)body.size(), trailerA, trailerB);
  // fwrite may only fill the stdio buffer, so the flush makes a full disk show up while the exit
  // status can still report it.
  if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
    fprintf(stderr, "kes-dis: cannot write the output\n");
    return 1;
  }
  return 0;
}
