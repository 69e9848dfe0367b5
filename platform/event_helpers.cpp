/*
 * Trims message text to its buffer, measures converted prefixes, and reduces repeated focus
 * notifications to changes of one flag.
 */
#include "platform/event_helpers.h"

#include <cstring>

void PlatMsg_SetText(PlatMsg* m, const std::string& sjis) {
  const size_t room = sizeof m->text - 1;
  size_t n = 0;
  while (n < sjis.size()) {
    size_t step = Plat_IsSjisLead((u8)sjis[n]) && n + 1 < sjis.size() ? 2 : 1;
    // A pair that does not fit is left out whole: with room 5, three double-byte characters keep 4
    // bytes.
    if (n + step > room) break;
    n += step;
  }
  // Zeroing the whole buffer first supplies the terminator, since n stays within room.
  std::memset(m->text, 0, sizeof m->text);
  std::memcpy(m->text, sjis.data(), n);
}

int Plat_SjisLengthOfUtf8Prefix(const std::string& utf8, int codePoints) {
  if (codePoints <= 0) return 0;
  size_t i = 0;
  int seen = 0;
  while (i < utf8.size() && seen < codePoints) {
    ++i;
    while (i < utf8.size() && ((u8)utf8[i] & 0xC0) == 0x80) ++i;  // continuation bytes
    ++seen;
  }
  // For two full-width kana i stops at 6 and the result is 4.
  return (int)Plat_Utf8ToSjis(utf8.substr(0, i)).size();
}

int PlatFocusTracker::Gained(bool minimised, bool byClick, u32* wParam) {
  // A repeat leaves *wParam unwritten, so the result must be tested first.
  if (focused) return 0;
  focused = 1;
  *wParam = (byClick ? PLAT_WA_CLICKACTIVE : PLAT_WA_ACTIVE) | (minimised ? 1u << 16 : 0u);
  return 1;
}

int PlatFocusTracker::Lost(bool minimised, u32* wParam) {
  if (!focused) return 0;
  focused = 0;
  *wParam = PLAT_WA_INACTIVE | (minimised ? 1u << 16 : 0u);
  return 1;
}
