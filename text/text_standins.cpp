// Least bodies for the stand-ins listed in text_standins.h: nothing unlocked yet, no
// voice muted or playing, no sound device, no choice menu.
#include "text/text_standins.h"

void Msg_StopCharWaitTimer() {}

int Voice_IsMuted(int, int) { return 0; }
int Voice_CharacterOfFile(const char*) { return 0; }
i32 g_VoiceChannelMap[8] = {0, 2, 1, 3, 4, 6, 5, 7};
u32 g_VoiceBank;

SoundStream* Snd_GetSlotStream(int) { return nullptr; }
double SndStream_GetLengthBytes(SoundStream*) { return 0.0; }

int Choice_EnabledCount() { return 0; }
