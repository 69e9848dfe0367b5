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
