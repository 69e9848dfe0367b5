// Stand-ins: what the text pipeline calls of subsystems that are not built yet, under the
// names those subsystems will give them. Least bodies live in text/text_standins.cpp; each
// goes when its subsystem lands (the callers keep the names).
//
//   message reveal .. Msg_StopCharWaitTimer
//   voices .......... Voice_IsMuted, Voice_CharacterOfFile, g_VoiceChannelMap, g_VoiceBank
//   sound ........... Snd_GetSlotStream, SndStream_GetLengthBytes
//   choices ......... Choice_EnabledCount
#pragma once
#include "types.h"

// the per-character wait timer of the reveal: active flag, position and period cleared
void Msg_StopCharWaitTimer();

// voices
int Voice_IsMuted(int kind, int character);
int Voice_CharacterOfFile(const char* name);
extern i32 g_VoiceChannelMap[8];
extern u32 g_VoiceBank;

// sound: the stream on a sound slot, null when there is no device or no stream there
struct SoundStream;
SoundStream* Snd_GetSlotStream(int slot);
double SndStream_GetLengthBytes(SoundStream* stream);

// choices: enabled choices of g_ChoiceBlock
int Choice_EnabledCount();
