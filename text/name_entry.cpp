#include "text/name_entry.h"

#include <cstring>
#include <string>

#include "platform/plat.h"

char g_PlayerName[NAME_SLOT_SIZE];

const char* Name_DefaultName() {
  // One full-width character, as the game ships it.
  static const std::string name = Plat_Utf8ToSjis("名");
  return name.c_str();
}

void Name_SetDefault() {
  std::memset(g_PlayerName, 0, sizeof g_PlayerName);
  std::strncpy(g_PlayerName, Name_DefaultName(), NAME_SLOT_SIZE - 1);
}

int Name_IsDefault() {
  const char* def = Name_DefaultName();
  const size_t defLen = std::strlen(def);
  const size_t nameLen = strnlen(g_PlayerName, NAME_SLOT_SIZE - 1);
  return nameLen == defLen && std::memcmp(g_PlayerName, def, defLen) == 0;
}

void Name_Substitute(char* text, size_t capacity) {
  if (!text || capacity == 0) return;
  const char* def = Name_DefaultName();
  const size_t defLen = std::strlen(def);
  const size_t nameLen = strnlen(g_PlayerName, NAME_SLOT_SIZE - 1);
  if (defLen == 0 || Name_IsDefault()) return;
  std::string out;
  size_t len = strnlen(text, capacity - 1);
  size_t i = 0;
  while (i < len) {
    if (i + defLen <= len && std::memcmp(text + i, def, defLen) == 0) {
      out.append(g_PlayerName, nameLen);
      i += defLen;
      continue;
    }
    const u8 c = (u8)text[i];
    const size_t step = Plat_IsSjisLead(c) && i + 1 < len ? 2 : 1;
    out.append(text + i, step);
    i += step;
  }
  // Cut to the buffer on a character boundary.
  size_t keep = 0;
  while (keep < out.size()) {
    const size_t step = Plat_IsSjisLead((u8)out[keep]) && keep + 1 < out.size() ? 2 : 1;
    if (keep + step > capacity - 1) break;
    keep += step;
  }
  std::memcpy(text, out.data(), keep);
  text[keep] = 0;
}
