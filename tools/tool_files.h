// Shared by the data tools: writing an output file so that a failed write keeps an old one.
#pragma once
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "types.h"

// Written beside the target ("<path>.tmp") and renamed over it; false when a write, the
// close or the rename fails (the temporary file is then removed).
inline bool Tool_WriteFileReplacing(const std::string& path, const void* data, size_t size) {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, path, ec);
  if (!ok || ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// A description's fault, "TOOL: FILE:LINE: WHAT" on stderr; always false, for the caller's
// return.
inline bool Tool_Fail(const char* tool, const std::string& file, int line, const std::string& what) {
  std::fprintf(stderr, "%s: %s:%d: %s\n", tool, file.c_str(), line, what.c_str());
  return false;
}

// A number of a text description: decimal, or hexadecimal with 0x; no sign, at most
// 0xFFFFFFFF.
inline bool Tool_ParseU32(const std::string& s, u32* out) {
  if (s.empty() || s[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (errno || *end || v > 0xFFFFFFFFull) return false;
  *out = (u32)v;
  return true;
}

// The next statement of a text description: its first word and the words after it. Blank
// lines and lines starting with # are passed over; *lineNo counts every line read (a CR
// before the line end is dropped). false at the end of the input.
inline bool Tool_NextStatement(std::istream& in, int* lineNo, std::string* word, std::vector<std::string>* args) {
  std::string text;
  while (std::getline(in, text)) {
    ++*lineNo;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream ls(text);
    if (!(ls >> *word) || (*word)[0] == '#') continue;
    args->clear();
    for (std::string a; ls >> a;) args->push_back(a);
    return true;
  }
  return false;
}
