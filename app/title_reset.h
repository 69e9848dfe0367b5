// Back to the title: the running game ends (sounds fade, the movie stops, every picture,
// mask and effect of the game is freed), the game's state blocks are cleared and the title
// script starts over a fade into the empty scene. Variables 0..999 and the scene number
// stay as they were; the title script sets what it needs.
//
// Everything freed here has its pointer cleared in the same step, so that a second reset or
// a later save finds nothing stale.
//
// Main thread only.
#pragma once

// screenWasOpen: the save/load screen or the backlog was open when the player confirmed;
// the message window is then hidden without its closing animation. 1 when the title script
// was loaded; 0 when it could not be (everything is freed all the same, and the caller
// reports "title.kes" and closes the game).
int Game_ResetToTitle(int screenWasOpen);
