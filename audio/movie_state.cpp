/*
 * Stores a movie name of up to twelve bytes, zeroed on reset.
 */
#include "audio/movie_state.h"

#include <cstring>

char g_MovieName[MOVIE_NAME_SIZE];

void Movie_ResetRecord() { std::memset(g_MovieName, 0, sizeof g_MovieName); }
