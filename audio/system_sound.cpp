/*
 * Maps a sound number to a file of se.arc and an effect slot, and plays it with the volume and
 * mute kept at settings index 20.
 */
#include "audio/system_sound.h"

#include "app/frame_loop.h"
#include "audio/sound_device.h"
#include "game_settings.h"

namespace {
struct SystemSound {
  const char* file;
  int slot;
};
// Indexed by UiSound, so the order must match. Decide, cancel and quick load share slot 5 and cut
// each other off.
const SystemSound kSounds[] = {
    {"sysse01.ogg", 6}, {"sysse02.ogg", 5}, {"sysse03.ogg", 5}, {"sysse04.ogg", 7}, {"sysse05.ogg", 5},
};
}  // namespace

void Ui_PlaySystemSound(int sound) {
  if (sound < 0 || sound >= (int)(sizeof kSounds / sizeof kSounds[0])) return;
  SoundDevice* d = Snd_Device();
  if (g_Settings.Mute[20] || !d || !g_WindowActive) return;
  const SystemSound& s = kSounds[sound];
  Snd_PlayOnSlot(d, s.slot, "se.arc", s.file, g_Settings.Volume[20], 0, 0, 0, Snd_SeFolder(), 0, 0, 0);
}
