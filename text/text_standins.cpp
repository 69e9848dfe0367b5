// Least bodies for the stand-ins listed in text_standins.h: nothing unlocked yet, no
// voice muted or playing, no sound device, no fonts, no choice menu.
#include "text/text_standins.h"

#include <cstring>

#include "app/settings.h"
#include "app/sys.h"

namespace {

// GameSettings gains its player values with the settings code; until it has a field, the
// field reads as a zeroed registry value would.
template <class S>
i32 EffectSkipOf([[maybe_unused]] const S& s) {
  if constexpr (requires { s.EffectSkip; }) return s.EffectSkip;
  else return 0;
}
template <class S>
i32 MsgAlphaOf([[maybe_unused]] const S& s) {
  if constexpr (requires { s.MsgAlpha; }) return s.MsgAlpha;
  else return 0;
}

}  // namespace

const char* Cfg_GetFontFace(int) { return Sys_LoadString(1); }
i32 Text_EffectSkipSetting() { return EffectSkipOf(g_Settings); }
i32 Text_MsgAlphaSetting() { return MsgAlphaOf(g_Settings); }

u8 g_UnlockFlags[UNLOCK_FLAG_COUNT];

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
