// The registry store's REGEDIT4 parser. Two promises are checked: a document written
// out parses back to a document that writes out the same text, and every value, once
// changed (so written in the form of our own), reads back with the same type and bytes.
//
// Input: the whole file text.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/registry.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

const PlatRegEntry* FindValue(const PlatRegSection& s, const std::string& name) {
  for (const PlatRegEntry& e : s.entries)
    if (e.isValue && SameNoCase(e.name, name)) return &e;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  const std::vector<char> input(data, data + size);  // an exact block, no terminator
  PlatRegDocument doc;
  if (!Plat_RegParse(input.data(), input.size(), &doc)) return 0;

  const std::string first = Plat_RegFormat(doc);
  PlatRegDocument again;
  FUZZ_CHECK(Plat_RegParse(first.data(), first.size(), &again));
  const std::string second = Plat_RegFormat(again);
  if (second != first) {
    std::fprintf(stderr, "--- first ---\n");
    std::fwrite(first.data(), 1, first.size(), stderr);
    std::fprintf(stderr, "--- second ---\n");
    std::fwrite(second.data(), 1, second.size(), stderr);
    Fuzz_Fail("a written document does not write out the same again", __FILE__, __LINE__);
  }

  PlatRegDocument changed = doc;
  for (PlatRegSection& s : changed.sections)
    for (PlatRegEntry& e : s.entries)
      if (e.isValue) e.text.clear();
  const std::string written = Plat_RegFormat(changed);
  PlatRegDocument back;
  FUZZ_CHECK(Plat_RegParse(written.data(), written.size(), &back));
  FUZZ_CHECK(back.sections.size() == changed.sections.size());
  for (size_t i = 0; i < changed.sections.size(); ++i) {
    const PlatRegSection& s = changed.sections[i];
    FUZZ_CHECK(SameNoCase(back.sections[i].name, s.name));
    for (const PlatRegEntry& e : s.entries) {
      if (!e.isValue) continue;
      const PlatRegEntry* r = FindValue(back.sections[i], e.name);
      if (!r || r->type != e.type || r->data != e.data) {
        std::fprintf(stderr, "--- written ---\n");
        std::fwrite(written.data(), 1, written.size(), stderr);
        Fuzz_Fail("a changed value does not read back", __FILE__, __LINE__);
      }
    }
  }
  return 0;
}
