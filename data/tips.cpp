// The glossary store. See tips.h.
#include "data/tips.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/settings.h"
#include "platform/plat.h"

// Turns the bytes of a glossary file into heap arrays, answers title and page lookups from them,
// and builds such bytes for tools. Loading checks the table sizes against the input before it
// allocates, then fills a local store that replaces the caller's only once complete. Lookups go
// from category and index to an entry id, then to an offset in the string block, and pages are
// reached by stepping over strings. Returned texts point into the store, so they last only until
// it is cleared, reloaded or destroyed.
TipsData* g_Tips = nullptr;

namespace {

// Works byte by byte because the tables follow the strings and may start at an odd offset.
u32 ReadU32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// Needs a zeroed or previously loaded store, since it frees whatever the pointers hold. Clearing
// twice is harmless.
void Clear(TipsData* tips) {
  for (u32*& ids : tips->ids) {
    std::free(ids);
    ids = nullptr;
  }
  std::free(tips->strings);
  std::memset(tips, 0, sizeof *tips);
}

// The start of the entry's text, or null when the id or its offset is outside the store.
const char* EntryText(const TipsData* tips, int category, int index, u32* outId) {
  if (!tips || category < 0 || category >= TIPS_CATEGORY_COUNT || !tips->ids[category]) return nullptr;
  if (index < 0 || (u32)index >= tips->count[category]) return nullptr;
  u32 id = tips->ids[category][index];
  // Loading accepts ids and offsets unchecked, so a bad one is turned down here, at lookup.
  if (id >= TIPS_ENTRY_COUNT || tips->textOffset[id] >= tips->stringSize) return nullptr;
  *outId = id;
  return tips->strings + tips->textOffset[id];
}

// The string after s, or null when s is the block's last one. The block always ends with
// a NUL of ours, so strlen stops inside it.
const char* NextString(const TipsData* tips, const char* s) {
  const char* next = s + std::strlen(s) + 1;
  // With the block "A\0B\0" (size 4), the string at 0 leads to 2, and the one at 2 leads to 4, the
  // end, so null.
  return next < tips->strings + tips->stringSize ? next : nullptr;
}

void PutU32(std::vector<u8>* out, u32 v) {
  for (int i = 0; i < 4; ++i) out->push_back((u8)(v >> (8 * i)));
}

}  // namespace

int Tips_LoadBytes(TipsData* tips, const u8* data, size_t size) {
  if (!tips) return 0;
  Clear(tips);
  if (!data || size < 4) return 0;
  u64 end = size - 4;  // the tables end where the trailing L begins
  u32 L = ReadU32(data + end);
  if (L > end) return 0;
  u64 at = L;
  u32 count[TIPS_CATEGORY_COUNT];
  u64 idsAt[TIPS_CATEGORY_COUNT];
  for (int c = 0; c < TIPS_CATEGORY_COUNT; ++c) {
    // at never passes end, so this subtraction cannot wrap, whereas a sum might hide an overrun.
    if (end - at < 4) return 0;
    count[c] = ReadU32(data + at);
    at += 4;
    // Widened first: a count of 0x40000001 times 4 would wrap to 4 in 32 bits and pass.
    if ((u64)count[c] * 4 > end - at) return 0;
    idsAt[c] = at;
    at += (u64)count[c] * 4;
  }
  if (end - at < (u64)TIPS_ENTRY_COUNT * 8) return 0;

  TipsData t = {};
  t.strings = (char*)std::malloc((size_t)L + 1);
  bool ok = t.strings != nullptr;
  for (int c = 0; ok && c < TIPS_CATEGORY_COUNT; ++c) {
    // Skipping empty lists avoids malloc(0), which may return null and look like a failure.
    if (count[c] == 0) continue;
    t.ids[c] = (u32*)std::malloc((size_t)count[c] * 4);
    if (!t.ids[c]) ok = false;
  }
  if (!ok) {
    Clear(&t);
    return 0;
  }
  std::memcpy(t.strings, data, L);
  t.strings[L] = 0;
  t.stringSize = L;
  for (int c = 0; c < TIPS_CATEGORY_COUNT; ++c) {
    t.count[c] = count[c];
    for (u32 i = 0; i < count[c]; ++i) t.ids[c][i] = ReadU32(data + idsAt[c] + 4 * (u64)i);
  }
  for (int id = 0; id < TIPS_ENTRY_COUNT; ++id) {
    t.textOffset[id] = ReadU32(data + at + 4 * (u64)id);
    // All 257 offsets precede the page counts, so id 1 has its offset at +4 and its count at
    // +1032.
    t.pageCount[id] = ReadU32(data + at + 4 * (u64)(TIPS_ENTRY_COUNT + id));
  }
  *tips = t;
  return 1;
}

void Tips_Load(TipsData* tips) {
  if (!tips) return;
  Clear(tips);
  std::string path = Plat_JoinPath(Cfg_InstallFolder(1), "tips.dat");
  std::vector<u8> bytes;
  if (!Plat_ReadWholeFile(path.c_str(), &bytes, TIPS_MAX_FILE_SIZE)) return;
  Tips_LoadBytes(tips, bytes.data(), bytes.size());
}

const char* Tips_GetTitle(int category, int index) {
  u32 id;
  return EntryText(g_Tips, category, index, &id);
}

const char* Tips_GetPageText(int category, int index, int page) {
  u32 id;
  const char* s = EntryText(g_Tips, category, index, &id);
  // A non-null s also proves g_Tips is set.
  if (!s || page < 0 || (u32)page >= g_Tips->pageCount[id]) return nullptr;
  // Page 0 takes one step, past the title; page 2 takes three. The null test stops a page count
  // larger than the strings present.
  for (int i = 0; s && i <= page; ++i) s = NextString(g_Tips, s);
  return s;
}

int Tips_FindId(u32 id, int* outCategory, int* outIndex) {
  int category = -1, index = -1;
  // The category test ends the outer loop after a hit, as break leaves only the inner one.
  for (int c = 0; g_Tips && c < TIPS_CATEGORY_COUNT && category < 0; ++c) {
    if (!g_Tips->ids[c]) continue;
    for (u32 i = 0; i < g_Tips->count[c]; ++i) {
      if (g_Tips->ids[c][i] == id) {
        category = c;
        index = (int)i;
        break;
      }
    }
  }
  if (outCategory) *outCategory = category;
  if (outIndex) *outIndex = index;
  return category >= 0;
}

void Tips_Destroy(TipsData* tips) {
  if (!tips) return;
  Clear(tips);
  delete tips;
}

int Tips_BuildBytes(const std::vector<TipsEntry>& entries, const std::vector<std::vector<u32>>& categories,
                    std::vector<u8>* out, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return 0;
  };
  if (!out) return fail("no output");
  if (categories.size() > (size_t)TIPS_CATEGORY_COUNT) return fail("more than 10 categories");
  // Ids without an entry keep page count 0, so page lookups give null for them.
  u32 textOffset[TIPS_ENTRY_COUNT] = {};
  u32 pageCount[TIPS_ENTRY_COUNT] = {};
  bool seen[TIPS_ENTRY_COUNT] = {};
  std::vector<u8> strings;
  auto addString = [&](const std::string& s) {
    // An inner NUL would split the text in two and shift every later page.
    if (s.find('\0') != std::string::npos) return false;
    strings.insert(strings.end(), s.begin(), s.end());
    strings.push_back(0);
    return true;
  };
  for (const TipsEntry& e : entries) {
    if (e.id >= (u32)TIPS_ENTRY_COUNT) return fail("entry id " + std::to_string(e.id) + " over 256");
    if (seen[e.id]) return fail("entry id " + std::to_string(e.id) + " given twice");
    seen[e.id] = true;
    // Taken before the title is appended, so it marks the title's first byte.
    textOffset[e.id] = (u32)strings.size();
    pageCount[e.id] = (u32)e.pages.size();
    if (!addString(e.title)) return fail("a NUL inside the title of entry " + std::to_string(e.id));
    for (const std::string& p : e.pages)
      if (!addString(p)) return fail("a NUL inside a page of entry " + std::to_string(e.id));
  }
  // Offsets were narrowed to 32 bits above; as they only grow, checking the final size covers them
  // all.
  if (strings.size() > 0xFFFFFFFFu - 16 * 1024) return fail("texts over 4 GiB");
  out->assign(strings.begin(), strings.end());
  for (int c = 0; c < TIPS_CATEGORY_COUNT; ++c) {
    const std::vector<u32> none;
    // Categories not supplied are written with count 0, because the loader always reads ten.
    const std::vector<u32>& ids = (size_t)c < categories.size() ? categories[c] : none;
    PutU32(out, (u32)ids.size());
    for (u32 id : ids) PutU32(out, id);
  }
  for (u32 v : textOffset) PutU32(out, v);
  for (u32 v : pageCount) PutU32(out, v);
  // Goes last because the loader starts from the final four bytes.
  PutU32(out, (u32)strings.size());
  return 1;
}
