// Least bodies for what sound needs of subsystems not built yet (see audio_standins.h):
//   backlog screen ... Backlog_GetHoveredEntry
//   layers ........... Scene_GetLayerView (reports g_StandInLayerViews)
//   name entry ....... Name_IsDefault
#include "audio/audio_standins.h"

#include <cstring>

VoiceLayerView g_StandInLayerViews[7];

int Backlog_GetHoveredEntry(ReplayEntryView*, int*) { return 0; }

int Scene_GetLayerView(int layer, VoiceLayerView* out) {
  std::memset(out, 0, sizeof *out);
  if (layer < 0 || layer > 6) return 0;
  *out = g_StandInLayerViews[layer];
  out->name[sizeof out->name - 1] = 0;
  return 1;
}

int Name_IsDefault() { return 1; }
