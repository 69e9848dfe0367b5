// A registry file the store has written must mean the same when it is read again: the
// same keys and values, and the same text when written once more. The cases are files
// the parser fuzzer found where that did not hold.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/registry.h"

namespace {

using ValueKey = std::tuple<std::string, std::string, u32, std::vector<u8>>;

std::vector<ValueKey> Values(const PlatRegDocument& doc) {
  std::vector<ValueKey> out;
  for (const PlatRegSection& s : doc.sections)
    for (const PlatRegEntry& e : s.entries)
      if (e.isValue) out.emplace_back(s.name, e.name, e.type, e.data);
  return out;
}

const PlatRegEntry* Find(const PlatRegDocument& doc, const std::string& section, const std::string& name) {
  for (const PlatRegSection& s : doc.sections)
    if (s.name == section)
      for (const PlatRegEntry& e : s.entries)
        if (e.isValue && e.name == name) return &e;
  return nullptr;
}

struct RereadCase {
  const char* what;
  std::string text;
};

TEST(RegReread, WrittenFilesMeanTheSameWhenReadAgain) {
  const std::string a = "[HKEY_CURRENT_USER\\a]";
  const RereadCase cases[] = {
      {"CR CR LF line ends", "REGEDIT4\r\r\n" + a + "\r\r\n\"V\"=dword:00000001\r\r\n"},
      {"a value cut short at the end of the file",
       "REGEDIT4\n" + a + "\n\"Old\"=dword:00000001\n\"Old\"=hex:01,\\"},
      {"a value cut short at the end of a section",
       "REGEDIT4\n" + a + "\n\"Old\"=dword:00000001\n\"Old\"=hex:01,\\\n[HKEY_CURRENT_USER\\b]\n"},
      {"a key named twice, the first part ending in a cut value",
       "REGEDIT4\n" + a + "\n\"V\"=hex:01,\\\n[HKEY_CURRENT_USER\\b]\n" + a + "\n02\n"},
      {"a repeated value after a cut one", "REGEDIT4\n" + a + "\n\"D\"=dword:1\n\"V\"=hex:01,\\\n\"D\"=dword:2\n03\n"},
      {"a blank line between a cut value and hex digits", "REGEDIT4\n" + a + "\n\"V\"=hex:01,\\\n\n02\n"},
  };
  for (const RereadCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlatRegDocument first, second;
    if (!Plat_RegParse(c.text.data(), c.text.size(), &first)) {
      ADD_FAILURE() << "not read as a REGEDIT4 file";
      continue;
    }
    const std::string written = Plat_RegFormat(first);
    EXPECT_EQ(Plat_RegParse(written.data(), written.size(), &second), 1);
    EXPECT_EQ(Plat_RegFormat(second), written);
    EXPECT_EQ(Values(second), Values(first));
  }
}

TEST(RegReread, CutValuesAndDoubledLineEndsAreReadAsTheyLook) {
  // The key of a CR CR LF file is there, and a value cut short never replaces a whole one.
  const std::string crcr = "REGEDIT4\r\r\n[HKEY_CURRENT_USER\\a]\r\r\n\"V\"=dword:00000001\r\r\n";
  PlatRegDocument doc;
  ASSERT_EQ(Plat_RegParse(crcr.data(), crcr.size(), &doc), 1);
  const PlatRegEntry* v = Find(doc, "HKEY_CURRENT_USER\\a", "V");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, PLAT_REG_DWORD);

  const std::string cut = "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"Old\"=dword:00000007\n\"Old\"=hex:01,\\";
  ASSERT_EQ(Plat_RegParse(cut.data(), cut.size(), &doc), 1);
  const std::string written = Plat_RegFormat(doc);
  ASSERT_EQ(Plat_RegParse(written.data(), written.size(), &doc), 1);
  const PlatRegEntry* old = Find(doc, "HKEY_CURRENT_USER\\a", "Old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->type, PLAT_REG_DWORD);
  EXPECT_EQ(old->data, (std::vector<u8>{7, 0, 0, 0}));
  EXPECT_NE(written.find("\"Old\"=hex:01,\\\n"), std::string::npos);  // the cut line is kept as it was
}

}  // namespace
