// Key, button and axis names as SDL spells them; usable without starting SDL.
#include <SDL.h>

#include "platform/plat.h"

int Plat_ScancodeFromName(const char* name) {
  SDL_Scancode s = SDL_GetScancodeFromName(name);
  return s == SDL_SCANCODE_UNKNOWN ? -1 : (int)s;
}

int Plat_PadButtonFromName(const char* name) {
  SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
  return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : (int)b;
}

int Plat_PadAxisFromName(const char* name) {
  SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name);
  return a == SDL_CONTROLLER_AXIS_INVALID ? -1 : (int)a;
}
