// What a game save holds of the movie: the state word (g_MovieState) and the stream time
// to resume from (g_MovieSavedTime, which a load fills and the reopen seeks to) live with
// the movie player; the name of the open movie lives here. Without an open stream the
// position written is 0. Main thread only.
#pragma once
#include "types.h"

constexpr int MOVIE_NAME_SIZE = 13;

// ---- game state (saved; zeroed by the game reset) -------------------------------------
extern char g_MovieName[MOVIE_NAME_SIZE];
// The current position of the open movie stream; 0 when none is open.
u64 Movie_CurrentPosition();
void Movie_ResetRecord();
