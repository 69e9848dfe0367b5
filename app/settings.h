// The game settings record, read from the registry store at start-up.
// (Only the installation fields so far; the full record follows with the settings code.)
#pragma once
#include "types.h"

struct GameSettings {
  i32 InstallType;
  char InstallDir[260];
  char InstallSrc[260];
  i32 AutoMsg;
  i32 DeactivePlay;
};

extern GameSettings g_Settings;
