/*
 * Chooses the slots for voice lines, fades them, and works out their mute, volume and pan. A slot
 * follows from kind, line and a bank bit that Voice_FadeOut flips, so a new voice starts on other
 * slots while the old one fades. Two tables are loaded from files: prefix lists, which tie a voice
 * file name to a character, and pan records, which tie it to a picture on screen. The per-line
 * state in g_VoiceLines and g_VoiceLineSlot is what the pan, volume and lip-sync functions read.
 */
#include "audio/voice.h"

#include <cstring>
#include <new>
#include <sstream>
#include <strings.h>

#include "app/settings.h"
#include "gfx/anim_plane.h"
#include "text/choice.h"
#include "audio/sound_device.h"
#include "platform/plat.h"
#include "text/message_history.h"
#include "text/message_state.h"

// Indexed by kind + 2 * line + 4 * bank. Kind 0 lands on channels 0, 1, 4 and 5 and kind 1 on 2,
// 3, 6 and 7, the same split that Voice_GetChannelVolume uses; change both together.
const i32 g_VoiceChannelMap[8] = {0, 2, 1, 3, 4, 6, 5, 7};

// ---- game state: zeroed at start-up, by a new game and by a load ---------------------------
u32 g_VoiceBank = 0;
i32 g_SampleVoiceCharacter = 0;
VoiceLineState g_VoiceLines[2];
i32 g_VoiceLineSlot[2] = {-1, -1};

// ---- process lifetime: game content read at start-up ---------------------------------------
PanTable* g_PanTable = nullptr;
std::vector<std::string> g_VoicePrefixLists[VOICE_PREFIX_LISTS];

namespace {

constexpr size_t kPanDatMax = 1u << 20;

// An empty prefix matches nothing; otherwise a blank entry would claim every voice file.
bool StartsWithNoCase(const char* name, const char* prefix, size_t prefixLen) {
  if (prefixLen == 0) return false;
  return strnlen(name, prefixLen) == prefixLen && strncasecmp(name, prefix, prefixLen) == 0;
}

void FadeSlot(SoundDevice* d, int slot) {
  SoundStream* s = Snd_SlotStream(d, slot);
  if (!s || SndStream_IsFadingOut(s)) return;
  i32 st = s->state;
  if (st == SND_STATE_PLAYING || st == SND_STATE_DRAINING || st == SND_STATE_STARTING)
    SndStream_FadeOut(s, VOICE_FADE_MS);
}

// A voice slot plays when its stream plays and is not on its way out.
bool VoiceSlotSpeaking(SoundDevice* d, int slot) {
  SoundStream* s = Snd_SlotStream(d, slot);
  return s && SndStream_IsPlaying(s) && !SndStream_IsFadingOut(s);
}

}  // namespace

void Voice_ResetLines() {
  std::memset(g_VoiceLines, 0, sizeof g_VoiceLines);
  // Slot 0 would be a valid number, so "no slot" has to be -1 and cannot come from the memset.
  g_VoiceLineSlot[0] = g_VoiceLineSlot[1] = -1;
}

int Voice_SlotFor(int kind, int line) {
  int k = kind ? 1 : 0, l = line ? 1 : 0;
  return SND_SLOT_VOICE_FIRST + g_VoiceChannelMap[k + 2 * l + 4 * (int)(g_VoiceBank & 1)];
}

// ---- pan.dat ------------------------------------------------------------------------------

int Voice_ParsePanTable(const u8* data, size_t size, PanTable* table) {
  // Emptied first, so a refused file leaves a valid table with no records.
  table->count = 0;
  table->records.clear();
  if (!data || size < 4) return 0;
  u32 count = (u32)data[0] | ((u32)data[1] << 8) | ((u32)data[2] << 16) | ((u32)data[3] << 24);
  // The count must be what the file holds.
  if ((u64)count * sizeof(PanRecord) > size - 4) return 0;
  // The 64-bit size check above bounds this allocation and the copies below by the bytes really
  // present.
  table->records.resize(count);
  for (u32 i = 0; i < count; ++i) {
    PanRecord& r = table->records[i];
    std::memcpy(&r, data + 4 + (size_t)i * sizeof(PanRecord), sizeof(PanRecord));
    // The file's text fields may fill their arrays completely; the forced terminators let the
    // later strcasecmp and strlen calls stop inside the record.
    r.picture[sizeof r.picture - 1] = 0;
    r.voicePrefix[sizeof r.voicePrefix - 1] = 0;
  }
  table->count = count;
  return 1;
}

void Voice_LoadPanTable(PanTable* table) {
  table->count = 0;
  table->records.clear();
  std::string path = Plat_JoinPath(Cfg_InstallFolder(1), "pan.dat");
  std::vector<u8> bytes;
  // A failed read is silent and leaves the table empty; only a bad count prints a message.
  if (!Plat_ReadWholeFile(path.c_str(), &bytes, kPanDatMax)) return;
  if (!Voice_ParsePanTable(bytes.data(), bytes.size(), table))
    std::fprintf(stderr, "pan.dat: count does not match the file; no voice follows a picture\n");
}

void Voice_CreatePanTable() {
  Voice_FreePanTable();
  g_PanTable = new (std::nothrow) PanTable;
  if (g_PanTable) Voice_LoadPanTable(g_PanTable);
}

void Voice_FreePanTable() {
  delete g_PanTable;
  g_PanTable = nullptr;
}

// ---- character codes ----------------------------------------------------------------------

int Voice_ParsePrefixLists(const std::string& text) {
  for (auto& l : g_VoicePrefixLists) l.clear();
  std::istringstream in(text);
  std::string line;
  int lists = 0;
  // Each line has the form number=prefixes. For example "3=ab,cd ; note" loses the part from the
  // semicolon on and adds "ab" and "cd" to list index 2. A number that appears twice adds to the
  // same list.
  while (std::getline(in, line)) {
    size_t cut = line.find_first_of("#;");
    if (cut != std::string::npos) line.resize(cut);
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // atoi gives 0 for a key that is not a number, and the range check then skips the line.
    int c = std::atoi(line.substr(0, eq).c_str());
    if (c < 1 || c > VOICE_PREFIX_LISTS) continue;
    std::string rest = line.substr(eq + 1);
    for (char& ch : rest)
      if (ch == ',' || ch == '\t' || ch == '\r') ch = ' ';
    std::istringstream words(rest);
    std::string w;
    while (words >> w)
      if (w.size() <= 8) g_VoicePrefixLists[c - 1].push_back(w);
    ++lists;
  }
  return lists;
}

void Voice_LoadPrefixLists() {
  std::string path = Plat_JoinPath(Cfg_InstallFolder(1), "voicechr.def");
  std::vector<u8> bytes;
  if (!Plat_ReadWholeFile(path.c_str(), &bytes, 1u << 16)) {
    // The parser is not reached on this path, so old lists must be cleared here.
    for (auto& l : g_VoicePrefixLists) l.clear();
    return;
  }
  Voice_ParsePrefixLists(std::string(bytes.begin(), bytes.end()));
}

// ---- lines, banks, switches ---------------------------------------------------------------

void Voice_FadeOut(int line) {
  SoundDevice* d = Snd_Device();
  if (d) {
    if (line == -1) {
      // Every voice slot: a line's voice may sit in either bank.
      for (int slot = SND_SLOT_VOICE_FIRST; slot < SND_SLOT_VOICE_FIRST + 8; ++slot) FadeSlot(d, slot);
    } else if (line == 0 || line == 1) {
      // These two are the line's slots in the current bank. The recorded slot may be in the other
      // bank; if it is the same one, FadeSlot skips it once it is fading.
      FadeSlot(d, Voice_SlotFor(0, line));
      FadeSlot(d, Voice_SlotFor(1, line));
      if (g_VoiceLineSlot[line] >= 0) FadeSlot(d, g_VoiceLineSlot[line]);
    }
    FadeSlot(d, SND_SLOT_VOICE_SAMPLE);
  }
  g_VoiceBank ^= 1;
}

// Voices that are fading out do not count, and neither does the sample slot.
int Voice_AnyPlaying() {
  SoundDevice* d = Snd_Device();
  if (!d) return 0;
  for (int slot = SND_SLOT_VOICE_FIRST; slot < SND_SLOT_VOICE_FIRST + 8; ++slot)
    if (VoiceSlotSpeaking(d, slot)) return 1;
  return 0;
}

i32 Voice_GetChannelVolume(int channel) {
  switch (channel) {
    case 0: case 1: case 4: case 5: return g_Settings.Volume[0];
    case 2: case 3: case 6: case 7: return g_Settings.Volume[18];
    default: return 0;
  }
}

// Kind 0 has a switch per character, and a character outside the table counts as not muted. Kind 1
// shares the single switch at index 18.
int Voice_IsMuted(int kind, int character) {
  if (kind == 0) return character >= 0 && character < VOICE_CHARACTER_COUNT ? g_Settings.Mute[character] : 0;
  if (kind == 1) return g_Settings.Mute[18];
  return 0;
}

// Returns the list number starting at 1, with 0 for no match. Lists are tried in order, so when
// prefixes overlap the lowest-numbered list wins.
int Voice_CharacterOfFile(const char* name) {
  if (!name) return 0;
  for (int c = 0; c < VOICE_PREFIX_LISTS; ++c)
    for (const std::string& p : g_VoicePrefixLists[c])
      if (StartsWithNoCase(name, p.c_str(), p.size())) return c + 1;
  return 0;
}

void Voice_SetAllVolumes(i32 v) {
  SoundDevice* d = Snd_Device();
  for (int c = 0; c < VOICE_CHARACTER_COUNT; ++c) {
    g_Settings.Volume[c] = v;
    for (int line = 0; line < 2; ++line) {
      if (g_VoiceLines[line].character != c) continue;
      Snd_SetSlotVolumeRamp(d, SND_SLOT_VOICE_FIRST + g_VoiceChannelMap[2 * line], v, 0);
      Snd_SetSlotVolumeRamp(d, SND_SLOT_VOICE_FIRST + g_VoiceChannelMap[2 * line + 4], v, 0);
    }
    if (g_SampleVoiceCharacter == c) Snd_SetSlotVolumeRamp(d, SND_SLOT_VOICE_SAMPLE, v, 0);
  }
}

int Voice_IsLatestEnabled() {
  if (Choice_IsActive()) return 0;
  ReplayEntryView e;
  if (!Backlog_GetNewestEntry(&e) || !e.voice.present) return 0;
  // One byte longer than the stored name and zeroed, so the copy is terminated even when the name
  // fills its field.
  char name[sizeof e.voice.name + 1] = {};
  std::memcpy(name, e.voice.name, sizeof e.voice.name);
  int muted = e.voice.kind == 0 ? Voice_IsMuted(0, Voice_CharacterOfFile(name)) : g_Settings.Mute[18];
  if (muted) return 0;
  return g_MsgVoiceWaitActive ? 0 : 1;
}

// ---- pan ----------------------------------------------------------------------------------

i32 Voice_PanFromLayer(const VoiceLayerView& layer, i32 faceX) {
  // Example: a source 400 wide gives half = 200 and a divisor of 840; destLeft - faceX = 420 then
  // gives a pan of 500. Results are limited to -1000..1000.
  i32 half = (layer.sourceRight - layer.sourceLeft) / 2;
  double denom = (double)half + 640.0;
  if (denom == 0.0) return 0;
  double p = (double)(layer.destLeft - faceX) / denom * 1000.0;
  if (p > 1000.0) return 1000;
  if (p < -1000.0) return -1000;
  return (i32)p;
}

i32 Voice_PanFromPictures(const char* voiceName, const VoiceLayerView layers[7], i32* outFaceX, i32* outLayer) {
  if (!voiceName || !g_PanTable) return VOICE_PAN_NONE;
  // Layer 0 is not examined. The lowest shown layer whose picture and prefix both match decides,
  // and the out values are written only then.
  for (int l = 1; l <= 6; ++l) {
    const VoiceLayerView& v = layers[l];
    if (!v.shown) continue;
    char picture[sizeof v.name + 1] = {};
    std::memcpy(picture, v.name, sizeof v.name);
    for (const PanRecord& r : g_PanTable->records) {
      if (strcasecmp(r.picture, picture) != 0) continue;
      // Only the first record of a picture is tried.
      if (StartsWithNoCase(voiceName, r.voicePrefix, strlen(r.voicePrefix))) {
        if (outFaceX) *outFaceX = r.faceX;
        if (outLayer) *outLayer = l;
        return Voice_PanFromLayer(v, r.faceX);
      }
      break;
    }
  }
  return VOICE_PAN_NONE;
}

i32 Voice_LinePan(int line) {
  if (g_Settings.DisablePan) return 0;
  const VoiceLineState& v = g_VoiceLines[line ? 1 : 0];
  if (v.followsPicture) {
    VoiceLayerView view;
    // When the followed layer has no view, the voice goes to the centre.
    if (!Scene_GetLayerView(v.pictureLayer, &view)) return 0;
    return Voice_PanFromLayer(view, v.faceX);
  }
  if (v.panOperand == VOICE_PAN_FOLLOW) return 0;
  // Scales the operand to the stream's pan range: -50 becomes -500.
  return v.panOperand * 10;
}

void Voice_ReapplyPan() {
  SoundDevice* d = Snd_Device();
  if (!d) return;
  for (int line = 0; line < 2; ++line) {
    // The line's own slot, wherever its bank is now.
    int slots[2] = {g_VoiceLineSlot[line], -1};
    // With no recorded slot, both kinds in the current bank are tried instead.
    if (slots[0] < 0) {
      slots[0] = Voice_SlotFor(0, line);
      slots[1] = Voice_SlotFor(1, line);
    }
    bool any = false;
    for (int s : slots)
      if (s >= 0 && Snd_IsSlotPlaying(d, s)) any = true;
    if (!any) continue;
    i32 pan = Voice_LinePan(line);
    for (int s : slots)
      if (s >= 0 && Snd_IsSlotPlaying(d, s)) SndStream_SetPan(Snd_SlotStream(d, s), pan);
  }
}

void Voice_StopLipSyncIfDone() {
  for (VoiceLineState& v : g_VoiceLines) {
    if (!v.playing || !v.lipSyncLinked) continue;
    // Checks all voice slots, not just this line's, so one line's lips keep moving while the other
    // line still speaks. A voice that is fading out no longer holds them.
    if (Voice_AnyPlaying()) continue;
    Anim_SetStopAtEnd(v.lipSyncPlane, v.lipSyncObject);
  }
}
