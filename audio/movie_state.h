// What a game save holds of the movie: the state word lives with the frame loop's movie
// calls (g_MovieState); the name of the open movie and the stream position to resume from
// live here. Until movies play, no stream is open: the position written is 0 and a loaded
// save leaves its name and position here for the movie player. Main thread only.
#pragma once
#include "types.h"

constexpr int MOVIE_NAME_SIZE = 13;

// ---- game state (saved; zeroed by the game reset) -------------------------------------
extern char g_MovieName[MOVIE_NAME_SIZE];
// 100 ns units of the stream time a loaded save asks the movie to resume at.
extern u64 g_MovieResumePosition;
// The current position of the open movie stream; 0 when none is open.
u64 Movie_CurrentPosition();
void Movie_ResetRecord();
