/*
 * Holds the one global fog record and resets it to zeros.
 */
#include "gfx/fog_state.h"

FogSaveRecord g_FogRecord;

void Fog_ResetRecord() { g_FogRecord = {}; }
