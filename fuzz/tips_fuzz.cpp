// tips.dat: the store from bytes, then every title and page the lookups hand out (each
// must be a terminated string inside the store) and the id search.
//
// Input: the whole file.
#include <cstring>
#include <vector>

#include "data/tips.h"
#include "fuzz_support.h"

namespace {

constexpr u32 kMaxIndexes = 64;
constexpr int kMaxPages = 40;

bool InsideStore(const TipsData* t, const char* s) {
  return s >= t->strings && s + std::strlen(s) < t->strings + t->stringSize + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  std::vector<u8> bytes(data, data + size);  // an exact block
  TipsData* tips = new TipsData{};
  const int ok = Tips_LoadBytes(tips, bytes.data(), bytes.size());
  if (!ok) {
    for (int c = 0; c < TIPS_CATEGORY_COUNT; ++c) FUZZ_CHECK(tips->count[c] == 0 && tips->ids[c] == nullptr);
    FUZZ_CHECK(tips->strings == nullptr);
  }
  TipsData* old = g_Tips;
  g_Tips = tips;
  for (int c = -1; c <= TIPS_CATEGORY_COUNT; ++c) {
    const u32 count = c >= 0 && c < TIPS_CATEGORY_COUNT ? tips->count[c] : 1;
    for (u32 i = 0; i <= count && i < kMaxIndexes; ++i) {
      if (const char* title = Tips_GetTitle(c, (int)i)) FUZZ_CHECK(InsideStore(tips, title));
      for (int p = -1; p <= kMaxPages; ++p) {
        const char* page = Tips_GetPageText(c, (int)i, p);
        if (!page) continue;
        FUZZ_CHECK(InsideStore(tips, page));
      }
    }
  }
  for (u32 id : {0u, 1u, 256u, 257u, 0xFFFFFFFFu}) {
    int c = 0, i = 0;
    if (Tips_FindId(id, &c, &i)) FUZZ_CHECK(c >= 0 && c < TIPS_CATEGORY_COUNT && (u32)i < tips->count[c]);
    else FUZZ_CHECK(c == -1 && i == -1);
  }
  g_Tips = old;
  Tips_Destroy(tips);
  return 0;
}
