/*
 * Holds the single weather record in static storage, zeroed before use.
 */
#include "gfx/weather_state.h"

WeatherState g_Weather;

void Weather_ResetState() { g_Weather = {}; }
