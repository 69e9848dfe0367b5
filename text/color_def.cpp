/*
 * Turns a text of number and name pairs into a fixed table. The loader reads the whole file into
 * memory, from the working folder or the archive, and the parser runs over that buffer with two
 * token readers that move one shared cursor forward. The global table is cleared before loading
 * starts, so an early return leaves it empty.
 */
#include "text/color_def.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "data/arc.h"
#include "platform/plat.h"
#include "text/sjis.h"

TextColorDefTable g_TextColorDefs;

namespace {

constexpr long COLOR_DEF_MAX_BYTES = 1 << 20;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "%d": white space, a sign, digits; the value held to the 32-bit range.
bool ReadNumber(const char*& p, const char* end, i32* out) {
  while (p < end && IsSpace(*p)) ++p;
  const char* q = p;
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q >= end || *q < '0' || *q > '9') return false;
  i64 v = 0;
  // Digits past the 32-bit range are still consumed but no longer added, so v cannot overflow: for
  // 99999999999 it stops at 9999999999 and the result is 2147483647.
  for (; q < end && *q >= '0' && *q <= '9'; ++q)
    if (v < 0x80000000LL) v = v * 10 + (*q - '0');
  if (negative) v = -v;
  *out = v > 0x7FFFFFFF ? 0x7FFFFFFF : (v < -0x7FFFFFFFLL - 1 ? (i32)(-0x7FFFFFFFLL - 1) : (i32)v);
  p = q;
  return true;
}

// "%s": white space, then the bytes up to the next white space.
bool ReadName(const char*& p, const char* end, char (&name)[TEXT_COLOR_NAME_SIZE]) {
  while (p < end && IsSpace(*p)) ++p;
  const char* start = p;
  while (p < end && *p && !IsSpace(*p)) ++p;
  if (p == start) return false;
  // Keep whole characters of the token, at most 71 bytes.
  const int tokenLen = (int)(p - start);
  // p already stands after the whole token, so the cut-off part is not parsed as the next number.
  // Of 36 two-byte characters 35 are kept, 70 bytes, since 72 would leave no room for the
  // terminator.
  int keep = 0;
  while (keep < tokenLen) {
    const bool pair = keep + 1 < tokenLen && Text_IsSjisLeadByte((u8)start[keep]) &&
                      Text_IsSjisTrail((u8)start[keep + 1]);
    const int step = pair ? 2 : 1;
    if (keep + step > TEXT_COLOR_NAME_SIZE - 1) break;
    keep += step;
  }
  std::memset(name, 0, sizeof name);
  std::memcpy(name, start, (size_t)keep);
  return true;
}

}  // namespace

int Text_ParseColorDef(const char* data, size_t size, TextColorDefTable* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!data) return 0;
  const char* p = data;
  const char* end = data + strnlen(data, size);
  while (out->count < (u32)TEXT_COLOR_DEF_MAX) {
    TextColorDef& e = out->entries[out->count];
    if (!ReadNumber(p, end, &e.number) || !ReadName(p, end, e.name)) {
      // The number may already have been written when the name is missing; clearing keeps the
      // entries from count on at zero.
      e = TextColorDef{};
      break;
    }
    ++out->count;
  }
  return (int)out->count;
}

int Text_LoadColorDef() {
  std::memset(&g_TextColorDefs, 0, sizeof g_TextColorDefs);
  static const char NAME[] = "txtcolor.def";
  FILE* f = nullptr;
  long size = -1;
  // A loose file that exists but cannot be opened ends the load; the archive is not tried.
  if (Plat_FileExists(NAME)) {
    f = Plat_OpenFile(NAME, "rb");
    if (f && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (f && std::fseek(f, 0, SEEK_SET) != 0) size = -1;
  } else {
    u32 memberSize = 0;
    f = Arc_OpenEntry("TAM.ARC", NAME, &memberSize, 1);
    size = (long)memberSize;
  }
  if (!f) return 0;
  if (size < 0 || size > COLOR_DEF_MAX_BYTES) {
    std::fclose(f);
    return 0;
  }
  std::vector<char> buffer((size_t)size + 1, 0);
  const size_t got = size > 0 ? std::fread(buffer.data(), 1, (size_t)size, f) : 0;
  std::fclose(f);
  if (got != (size_t)size) return 0;
  Text_ParseColorDef(buffer.data(), (size_t)size, &g_TextColorDefs);
  return 1;
}
