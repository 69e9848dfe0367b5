// Voice lines: two lines that can speak at once, each in one of two kinds, on eight voice
// slots in two banks (a new voice fades out the current bank and takes the other), the
// per-character switches, and the pan that follows a character's picture through pan.dat.
// Main thread.
#pragma once
#include <string>
#include <vector>

#include "gfx/layer_queries.h"
#include "types.h"

constexpr int VOICE_CHARACTER_COUNT = 12;  // 0 (no character) and 1..11
constexpr int VOICE_PREFIX_LISTS = 11;
constexpr u32 VOICE_FADE_MS = 75;
constexpr i32 VOICE_PAN_FOLLOW = 101;
constexpr i32 VOICE_PAN_NONE = 9999;

extern const i32 g_VoiceChannelMap[8];
extern u32 g_VoiceBank;
extern i32 g_SampleVoiceCharacter;

struct VoiceLineState {
  i32 lipSyncPlane;
  i32 panOperand;
  i32 lipSyncObject;
  i32 character;
  u32 playing;
  u32 lipSyncLinked;
  u32 followsPicture;
  i32 pictureLayer;
  i32 faceX;
};
static_assert(sizeof(VoiceLineState) == 36, "VoiceLineState layout");
extern VoiceLineState g_VoiceLines[2];
// The slot each line's latest voice plays on (-1 none): the two lines share one bank, so
// a line's voice may sit in the bank the other line has just left.
extern i32 g_VoiceLineSlot[2];
// Zeroes both lines and forgets their slots (start-up, new game, load).
void Voice_ResetLines();

// pan.dat
struct PanRecord {
  i32 faceX;
  char picture[13];
  char voicePrefix[15];
};
static_assert(sizeof(PanRecord) == 32, "PanRecord is a file record");
struct PanTable {
  u32 count;
  std::vector<PanRecord> records;
};
extern PanTable* g_PanTable;

// Reads pan.dat of the install folder; a missing or bad file gives an empty table.
void Voice_LoadPanTable(PanTable* table);
// The table from the bytes of a pan.dat: the count must fit the data, names are cut at
// their field. 0 (and an empty table) for data too short for its count.
int Voice_ParsePanTable(const u8* data, size_t size, PanTable* table);
// Creates g_PanTable (engine start-up) and frees it (shutdown).
void Voice_CreatePanTable();
void Voice_FreePanTable();

// Character codes: the three-letter voice-file prefixes of characters 1..11, game content
// read from "voicechr.def" in the install folder (lines "N=ABC,DEF"; '#' or ';' comments).
extern std::vector<std::string> g_VoicePrefixLists[VOICE_PREFIX_LISTS];
void Voice_LoadPrefixLists();
int Voice_ParsePrefixLists(const std::string& text);

void Voice_FadeOut(int line);
int Voice_AnyPlaying();
i32 Voice_GetChannelVolume(int channel);
int Voice_IsMuted(int kind, int character);
int Voice_CharacterOfFile(const char* name);
void Voice_SetAllVolumes(i32 v);
int Voice_IsLatestEnabled();
// The pan of a layer view with a face position, -1000..1000.
i32 Voice_PanFromLayer(const VoiceLayerView& layer, i32 faceX);
// Character layers 1..6 in order: the pan of the first shown layer whose first pan record
// of its picture matches the voice name; VOICE_PAN_NONE when none does.
i32 Voice_PanFromPictures(const char* voiceName, const VoiceLayerView layers[7], i32* outFaceX, i32* outLayer);
// The pan a line applies now (DisablePan, the followed picture, or the operand).
i32 Voice_LinePan(int line);
void Voice_ReapplyPan();
// Sets the lip-sync object of each line whose voice has ended to stop at its last cell.
void Voice_StopLipSyncIfDone();
// The slot of kind and line in the current bank.
int Voice_SlotFor(int kind, int line);
