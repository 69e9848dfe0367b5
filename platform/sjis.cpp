// CP932 <-> UTF-8 through glibc's iconv. The only place the engine converts text.
#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "platform/plat.h"

namespace {

enum Direction { SJIS_TO_UTF8 = 0, UTF8_TO_SJIS = 1 };

std::mutex g_ConvertLock;
iconv_t g_Cd[2] = {(iconv_t)-1, (iconv_t)-1};

// The bytes one bad input character takes: a whole UTF-8 sequence when converting from
// UTF-8 (so that one unknown character becomes one '?'), one byte of CP932 (its next byte
// may start a good character).
size_t BadLength(Direction dir, const char* p, size_t left) {
  if (dir == SJIS_TO_UTF8) return 1;
  size_t n = 1;
  while (n < left && n < 4 && ((u8)p[n] & 0xC0) == 0x80) ++n;
  return n;
}

std::string Convert(Direction dir, const std::string& in) {
  std::lock_guard<std::mutex> guard(g_ConvertLock);
  iconv_t& cd = g_Cd[dir];
  if (cd == (iconv_t)-1) cd = iconv_open(dir == SJIS_TO_UTF8 ? "UTF-8" : "CP932", dir == SJIS_TO_UTF8 ? "CP932" : "UTF-8");
  if (cd == (iconv_t)-1) return in;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t used = 0;
  auto grow = [&]() { out.resize(out.size() * 2); };
  while (srcLeft > 0) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = (size_t)(dst - out.data());
    if (r != (size_t)-1) break;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // An invalid or cut character: a replacement keeps the rest of the text.
    if (used + 1 > out.size()) grow();
    out[used++] = '?';
    size_t skip = BadLength(dir, src, srcLeft);
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

bool IsAscii(const std::string& s) {
  for (char c : s)
    if ((u8)c >= 0x80) return false;
  return true;
}

}  // namespace

std::string Plat_SjisToUtf8(const std::string& sjis) {
  if (IsAscii(sjis)) return sjis;
  return Convert(SJIS_TO_UTF8, sjis);
}

std::string Plat_Utf8ToSjis(const std::string& utf8) {
  if (IsAscii(utf8)) return utf8;
  return Convert(UTF8_TO_SJIS, utf8);
}

namespace {

// The escape of one byte of a native name: a user-defined character no real name
// produces (those that would are escaped themselves).
void AppendEscape(std::string* out, u8 b) {
  *out += (char)(0xF0 + (b >> 6));
  *out += (char)(0x80 + (b & 0x3F));
}

bool IsEscape(u8 lead, u8 trail) { return lead >= 0xF0 && lead <= 0xF3 && trail >= 0x80 && trail <= 0xBF; }

// The length of the UTF-8 sequence at i, 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
  u8 c = (u8)s[i];
  size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (!len || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if (((u8)s[i + k] & 0xC0) != 0x80) return 0;
  return len;
}

// One character's Shift-JIS spelling when it has one that reads back as the same
// character.
bool SjisSpelling(const std::string& utf8, std::string* sjis) {
  {
    std::lock_guard<std::mutex> guard(g_ConvertLock);
    iconv_t& cd = g_Cd[UTF8_TO_SJIS];
    if (cd == (iconv_t)-1) cd = iconv_open("CP932", "UTF-8");
    if (cd == (iconv_t)-1) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size();
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == (size_t)-1 || srcLeft) return false;
    sjis->assign(buf, (size_t)(dst - buf));
  }
  if (sjis->empty() || (sjis->size() == 2 && IsEscape((u8)(*sjis)[0], (u8)(*sjis)[1]))) return false;
  return Convert(SJIS_TO_UTF8, *sjis) == utf8;
}

}  // namespace

std::string Plat_NativeToSjis(const std::string& native, bool keepBackslash) {
  if (IsAscii(native) && (keepBackslash || native.find('\\') == std::string::npos)) return native;
  std::string out;
  for (size_t i = 0; i < native.size();) {
    u8 c = (u8)native[i];
    if (c < 0x80) {
      if (c == '\\' && !keepBackslash)
        AppendEscape(&out, c);
      else
        out += (char)c;
      ++i;
      continue;
    }
    size_t len = Utf8Length(native, i);
    std::string sjis;
    if (len && SjisSpelling(native.substr(i, len), &sjis)) {
      out += sjis;
      i += len;
      continue;
    }
    for (size_t k = 0; k < (len ? len : 1); ++k) AppendEscape(&out, (u8)native[i + k]);
    i += len ? len : 1;
  }
  return out;
}

std::string Plat_SjisToNative(const std::string& sjis) {
  if (IsAscii(sjis)) return sjis;
  // Without a byte that may start an escape the whole name is one run (the save slots'
  // names, looked up a hundred at a time).
  bool mayEscape = false;
  for (char c : sjis) mayEscape = mayEscape || ((u8)c >= 0xF0 && (u8)c <= 0xF3);
  if (!mayEscape) return Plat_SjisToUtf8(sjis);
  std::string out, run;
  for (size_t i = 0; i < sjis.size();) {
    u8 c = (u8)sjis[i];
    if (i + 1 < sjis.size() && IsEscape(c, (u8)sjis[i + 1])) {
      if (!run.empty()) out += Plat_SjisToUtf8(run);
      run.clear();
      out += (char)(((c - 0xF0) << 6) | ((u8)sjis[i + 1] - 0x80));
      i += 2;
      continue;
    }
    size_t step = Plat_IsSjisLead(c) && i + 1 < sjis.size() ? 2 : 1;
    run.append(sjis, i, step);
    i += step;
  }
  if (!run.empty()) out += Plat_SjisToUtf8(run);
  return out;
}
