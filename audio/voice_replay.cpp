/*
 * Picks a stored pair of voices from a history entry and starts them on the current bank's slots.
 * Msg_PlayVoice fades first, then takes the hovered backlog entry or the newest one, has the pair
 * chosen, and plays it. Each started voice records its slot in g_VoiceLineSlot.
 */
#include "audio/voice_replay.h"

#include <cstring>

#include "app/settings.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "ui/ui_services.h"
#include "ui/backlog.h"

namespace {

// Returns 1 when a voice started, 0 when it was tried and not found, -1 when skipped.
int PlayOne(const ReplayVoice& v, int line) {
  if (!v.present) return -1;
  // The extra zero byte ends a name that fills its whole field.
  char name[sizeof v.name + 1] = {};
  std::memcpy(name, v.name, sizeof v.name);
  int kind = v.kind ? 1 : 0;
  if (Voice_IsMuted(kind, Voice_CharacterOfFile(name))) return -1;
  int channel = g_VoiceChannelMap[kind + 2 * line + 4 * (int)(g_VoiceBank & 1)];
  int slot = SND_SLOT_VOICE_FIRST + channel;
  i32 pan = g_Settings.DisablePan ? 0 : v.a;
  Snd_StopSlot(Snd_Device(), slot);
  // The stored b is the character operand, not an effect: a replay sounds as the voice
  // first did, dry.
  if (!Snd_PlayVoiceFile(slot, name, Voice_GetChannelVolume(channel), pan, 0)) return 0;
  g_VoiceLineSlot[line] = slot;
  return 1;
}

}  // namespace

void Msg_ChooseVoicePair(const ReplayEntryView& e, int lineInEntry, int newestAppend, ReplayVoice* first,
                         ReplayVoice* second) {
  *first = e.voice;
  *second = e.secondVoice;
  int count = e.appendCount < 0 ? 0 : (e.appendCount > 2 ? 2 : e.appendCount);
  if (lineInEntry >= 0) {
    for (int i = count - 1; i >= 0; --i) {
      if (e.appends[i].startLine <= lineInEntry) {
        *first = e.appends[i].voice;
        *second = e.appends[i].secondVoice;
        return;
      }
    }
    return;
  }
  if (newestAppend && count > 0) {
    *first = e.appends[count - 1].voice;
    *second = e.appends[count - 1].secondVoice;
  }
}

void Msg_PlayVoicePair(const ReplayVoice& first, const ReplayVoice& second) {
  if (PlayOne(first, 0) == 0) return;
  PlayOne(second, 1);
}

void Msg_PlayVoice(int newestAppend) {
  Voice_FadeOut(-1);
  ReplayEntryView e;
  ReplayVoice first, second;
  if (Ui_BacklogOpen()) {
    int line = 0;
    if (!Backlog_GetHoveredEntry(&e, &line)) return;
    // A negative line becomes 0, since -1 would select the newest-part branch.
    Msg_ChooseVoicePair(e, line < 0 ? 0 : line, 0, &first, &second);
  } else {
    if (!Backlog_GetNewestEntry(&e)) return;
    Msg_ChooseVoicePair(e, -1, newestAppend, &first, &second);
  }
  Msg_PlayVoicePair(first, second);
}
