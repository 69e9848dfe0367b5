// The script commands that play and stop movies.
#pragma once

void Scr_RegisterMovieCommands();
// Reopens the movie a loaded save names (state 3 or 4) at its saved position. 1 when there
// was none to open or it plays again.
int Scr_ReopenSavedMovie();
