// Movie playback: MPEG-1 system streams (loose files in the game folder) decoded by the
// platform layer, their picture copied or scaled into a surface each frame and their sound
// played through the mixer. A movie fills the screen (states 1 and 2), or plays on in the
// background layer (3) or the inset panel (4) while the game goes on. Main thread only.
#pragma once
#include <string>

#include "types.h"

struct GfxRect;
struct GfxSurface;

// 0 none, 1 and 2 full screen (2: the player may skip it), 3 in the background layer, 4 in
// the inset panel; the mode operand of the command that started it.
extern u32 g_MovieState;
extern u32 g_MovieMode;
// Stream time (100 ns units) remembered by a pause, a suspend or a stop, and the one a
// loaded save asks the movie to resume at (the game save's movie position).
extern i64 g_MovieSavedTime;

// Opens the movie at pathSjis, or with reopen the path kept from the last open, seeking
// to g_MovieSavedTime. Only MPEG-1 video in an MPEG system stream is accepted. The sound
// track plays unless movies are muted or no sound output is open. 1 on success.
int Movie_Open(const char* pathSjis, int reopen);
// Makes the movie's frame surface and starts the clock. 1 on success.
int Movie_Start();
// Draws the frame of the moment into destRect of target: a plain copy when destRect has
// the movie's size, else scaled (filtered when UseFilt is on). 1 when the movie ended: a
// full-screen movie is stopped; a layer or panel movie starts again from 0 unless
// noRewind, and then stays at its last frame. Nothing with a null target.
int Movie_UpdateFrame(GfxSurface* target, const GfxRect& destRect, int noRewind);
// The window lost (Pause) or regained (Resume) the focus.
void Movie_Pause();
void Movie_Resume();
// Before the display changes: remembers the time and stops; Movie_Open(.., 1) resumes.
void Movie_Suspend();
// Stops and frees the stream and its frame surface, remembering the time. g_MovieState is
// the caller's.
void Movie_Stop();
// The game clock stops (StopStream gives the stream time; 0 without a stream) and runs
// on (SeekAndRun).
int Movie_StopStream(i64* outTime);
void Movie_SeekAndRun(i64 time);
// Whether a stream is open.
int Movie_IsOpen();
// The movie's picture size; 0 and 0 without a stream.
void Movie_GetSize(i32* width, i32* height);
// The player's volume of movies (0..1000) in hundredths of a decibel.
i32 Movie_VolumeToHundredthsDb(i32 volume);
// The path of a movie the script names: the file in the game's data folder. "" when the
// name is not a plain file name (a folder, a drive or a parent would leave that folder).
std::string Movie_PathFor(const char* name);
// Back to no movie (the game reset).
void Movie_Reset();
