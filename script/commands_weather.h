// The script's atmosphere commands: weather and its .fil mask, fog, and the fairy trail.
#pragma once

void Scr_RegisterWeatherCommands();

// The weather command's work on g_Weather: kind 0 turns it off; a new kind clears the
// particles (not between kinds 3, 4 and 5) and, with spawn set, places the first ones; a
// level above 1 becomes level 1 with that many particles per spawn. Kinds above 16 are
// refused by the command before this.
void Scr_SetWeather(int kind, int level, int spawn);
