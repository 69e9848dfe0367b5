// CP932 <-> UTF-8 through glibc's iconv. The only place the engine converts text.
#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "platform/plat.h"

namespace {

std::string Convert(const char* to, const char* from, const std::string& in) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return in;
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != (size_t)-1) break;
    if (errno == E2BIG) {
      size_t used = (size_t)(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // An invalid or cut byte: keep going with a replacement so that one bad byte in a
    // name does not lose the rest of it.
    if (dstLeft < 1) continue;
    *dst++ = '?';
    --dstLeft;
    ++src;
    --srcLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize((size_t)(dst - out.data()));
  iconv_close(cd);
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
  return Convert("UTF-8", "CP932", sjis);
}

std::string Plat_Utf8ToSjis(const std::string& utf8) {
  if (IsAscii(utf8)) return utf8;
  return Convert("CP932", "UTF-8", utf8);
}
