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
