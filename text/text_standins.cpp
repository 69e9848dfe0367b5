// Least bodies for the stand-ins listed in text_standins.h: nothing unlocked yet, no
// voice muted or playing, no sound device, no fonts, no choice menu.
#include "text/text_standins.h"

#include <cstring>


void Msg_StopCharWaitTimer() {}

int Voice_IsMuted(int, int) { return 0; }
int Voice_CharacterOfFile(const char*) { return 0; }
i32 g_VoiceChannelMap[8] = {0, 2, 1, 3, 4, 6, 5, 7};
u32 g_VoiceBank;

SoundStream* Snd_GetSlotStream(int) { return nullptr; }
double SndStream_GetLengthBytes(SoundStream*) { return 0.0; }

int Font_Create(FontHandle* font, int, int, int, const char*) {
  if (font) *font = 0;
  return 0;
}
int Font_ReadTextMetrics(FontHandle, int, TextMetrics* out) {
  if (out) std::memset(out, 0, sizeof *out);
  return 0;
}
void Font_Delete(FontHandle) {}
int Glyph_GetTextMetrics(int, int, const char*, TextMetrics*) { return 0; }

int Choice_EnabledCount() { return 0; }
