/*
 * Holds the effect animations' save record and zeroes it on request.
 */
#include "gfx/effect_anim_state.h"

EffAnimSaveRecord g_EffAnimRecord;

void EffAnim_ResetRecord() { g_EffAnimRecord = {}; }
