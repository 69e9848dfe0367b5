// Internal to the key handlers of ui/ (the dispatch and the screens' files): the small steps
// they share.
#pragma once
#include "app/input.h"
#include "audio/system_sound.h"
#include "script/vars.h"
#include "ui/ui_services.h"

namespace ui_keys {

inline void Sound(int s) { Ui_PlaySystemSound(s); }

inline bool UiLimitedVar() { return Scr_GetVar(VAR_UI_LIMITED) != 0; }

// Glide of a question asked from a screen by the keys: over to the dialog's buttons.
inline void GlideToQuestion() { Inp_StartCursorGlide(528, 465, 250); }

}  // namespace ui_keys
