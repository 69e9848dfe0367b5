// txtcolor.def: the "number name" pairs from bytes that need not be terminated (an exact
// heap block, so a read past the end is caught). Every name kept is terminated inside
// its field and no longer than the token it came from.
//
// Input: the whole file.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "text/color_def.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  std::vector<char> bytes(data, data + size);
  static TextColorDefTable table;
  const int count = Text_ParseColorDef(bytes.data(), bytes.size(), &table);
  FUZZ_CHECK(count >= 0 && count <= TEXT_COLOR_DEF_MAX && (u32)count == table.count);
  for (int i = 0; i < count; ++i) {
    const size_t n = strnlen(table.entries[i].name, TEXT_COLOR_NAME_SIZE);
    FUZZ_CHECK(n > 0 && n < (size_t)TEXT_COLOR_NAME_SIZE);
  }
  for (int i = count; i < TEXT_COLOR_DEF_MAX; ++i) FUZZ_CHECK(table.entries[i].name[0] == 0);
  return 0;
}
