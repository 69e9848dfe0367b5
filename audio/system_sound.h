// The interface sounds of the system screens. Main thread.
#pragma once
#include "types.h"

enum UiSound {
  UI_SOUND_MOVE = 0,
  UI_SOUND_DECIDE = 1,
  UI_SOUND_CANCEL = 2,
  UI_SOUND_QUICK_SAVE = 3,
  UI_SOUND_QUICK_LOAD = 4,
};

// Plays the sound on its effect slot (cutting what that slot still plays) when effects
// are not muted, the sound device exists and the game window is active.
void Ui_PlaySystemSound(int sound);
