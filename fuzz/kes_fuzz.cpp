// Compiled script bodies: the command walk the machine does with Kes_CommandSize (every
// command must lie inside the body), the choice lists inside it, and the disassembler,
// whose text must assemble back to exactly the same body and trailer words.
//
// Input: a plain (unrotated) body. The trailer words are taken from its first eight
// bytes so that the .trailer line is exercised too; they do not change the body.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "script/kes_assembler.h"
#include "script/kes_disassembler.h"
#include "script/kes_format.h"
#include "script/opcode_table.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 0xFFFFFF) return 0;
  std::vector<u8> body(data, data + size);  // an exact block
  const u32 n = (u32)size;

  for (u32 pos = 0; pos < n;) {
    const u32 s = Kes_CommandSize(body.data(), n, pos);
    if (s == 0) {
      ++pos;
      continue;
    }
    FUZZ_CHECK((u64)pos + s <= n);
    pos += s;
  }
  for (int count = -1; count <= 6; ++count) {
    const u32 s = Kes_ChoiceListSize(body.data(), n, 0, count);
    FUZZ_CHECK(s <= n);
  }

  FuzzBytes in{data, size};
  const u32 trailerA = in.Take(4), trailerB = in.Take(4);
  const std::string text = Kes_Disassemble(body.data(), n, trailerA, trailerB);
  std::vector<u8> again;
  std::string error;
  u32 a = 1, b = 1;
  if (!Kes_Assemble(text, &again, &error, &a, &b)) {
    std::fprintf(stderr, "%s\n--- text ---\n%s\n", error.c_str(), text.c_str());
    Fuzz_Fail("the disassembly does not assemble", __FILE__, __LINE__);
  }
  if (again != body) {
    std::fprintf(stderr, "--- text ---\n%s\n", text.c_str());
    Fuzz_Fail("the disassembly assembles to other bytes", __FILE__, __LINE__);
  }
  FUZZ_CHECK(a == trailerA && b == trailerB);

  // The file form: rotated body and trailer words, and back.
  const std::vector<u8> file = Kes_BuildFile(body, trailerA, trailerB);
  std::vector<u8> parsed;
  FUZZ_CHECK(Kes_ParseFile(file, &parsed, &a, &b) && parsed == body && a == trailerA && b == trailerB);
  return 0;
}
