// What the sound commands, voice pan and voice replay need of subsystems that are not
// built yet: the message history, the backlog, the layers, the animation planes and the
// player's name. Each has the least body in audio_standins.cpp; the subsystems that own
// these Parts take them over, and callers keep the names.
#pragma once
#include "types.h"

// ---- message history (text) ---------------------------------------------------------------
// One voice reference of a history entry, as the history stores it.
struct ReplayVoice {
  u32 present;
  i32 a;         // the pan the voice command was given
  i32 b;         // its last numeric operand (the character)
  char name[20];
  u32 kind;
};

// The voices of one history entry: its own pair and those of its appended parts.
struct ReplayEntryView {
  ReplayVoice voice;
  ReplayVoice secondVoice;
  i32 appendCount;  // 0..2
  struct {
    i32 startLine;
    ReplayVoice voice;
    ReplayVoice secondVoice;
  } appends[2];
};

// Built with the message history (text/message_history.cpp): records into the history,
// and the voices of its newest entry (0 when there is none).
void Backlog_Record(int kind, int a1, int a2, int a3, const char* name);
int Backlog_GetNewestEntry(ReplayEntryView* out);
// With the backlog open: the entry and line number of the display line under the
// pointer; 0 when that line belongs to no message.
int Backlog_GetHoveredEntry(ReplayEntryView* out, int* lineInEntry);

// ---- layers (graphics) --------------------------------------------------------------------
// What the picture-following pan reads of a layer.
struct VoiceLayerView {
  u32 shown;
  char name[16];     // image stem
  i32 sourceLeft;
  i32 sourceRight;
  i32 destLeft;
};
// Layer 0..6; 0 and an empty view when the layer does not exist.
int Scene_GetLayerView(int layer, VoiceLayerView* out);
// The views the stand-in reports (tests fill them).
extern VoiceLayerView g_StandInLayerViews[7];

// ---- animation planes (graphics) ----------------------------------------------------------
#include "gfx/anim_plane.h"
// Object of a plane that moves a mouth: started (stopAtEnd 0, playing 1, start time now),
// or told to end at its last cell.
void Anim_StartLipSync(int plane, int object, u32 now);
void Anim_SetStopAtEnd(int plane, int object);

// ---- name entry (text) --------------------------------------------------------------------
// 1 while the player's name is the game's default name.
int Name_IsDefault();
