// The script variable space: 3,000 unsigned 16-bit values. 0..999 belong to the current
// game (saved with it); 1000..2999 persist across games in the system save.
#pragma once
#include "types.h"

constexpr int SCRIPT_VAR_COUNT = 1000;
constexpr int PERSISTENT_VAR_COUNT = 2000;
constexpr int VAR_SPACE_SIZE = SCRIPT_VAR_COUNT + PERSISTENT_VAR_COUNT;

extern u16 g_ScriptVars[SCRIPT_VAR_COUNT];
extern u16 g_PersistentVars[PERSISTENT_VAR_COUNT];

// Indices the engine itself reads or writes.
enum : int {
  VAR_SAVE_EXISTS = 40,
  VAR_QUICK_SAVE_EXISTS = 41,
  VAR_VOICE_PLAYING = 698,
  VAR_MSG_REFRESH = 930,
  VAR_SYS_VOICE = 931,
  VAR_SYS_SOUND_PLAYING = 932,
  VAR_FROM_PATCH = 933,
  VAR_WEATHER_PARAMS = 940,        // 940..955
  VAR_MOTION_GROUP_RUNNING = 956,
  VAR_ZOOM_GROUP_RUNNING = 957,
  VAR_FAIRY_PARAMS = 960,          // 960..968
  VAR_MOVIE_PARAMS = 970,          // 970, 971
  VAR_WINDOW_ZOOM_STEPS = 972,
  VAR_FOG_HIDDEN = 975,
  VAR_MOVIE_NO_LOOP = 977,
  VAR_WINDOW_STYLE = 978,
  VAR_FONT_CHOICE = 979,
  VAR_SCENE_EFFECT_PARAMS = 980,   // 980..986
  VAR_WEATHER_TRANSITION_OFF = 987,
  VAR_WEATHER_IMAGE = 988,
  VAR_WEATHER_RATE = 989,
  VAR_SCREEN_FRAME = 991,
  VAR_QUIT_ASKS = 992,
  VAR_TIMED_MESSAGE = 993,
  VAR_UI_LIMITED = 994,
  VAR_READ_SWITCH = 995,
  VAR_KEEP_WINDOW = 996,
  VAR_SAVE_SCREEN_FULL = 997,
  VAR_SKIPPING = 998,
  VAR_SCENE_EFFECT = 999,
};

// Reads outside 0..2999 give 0; writes there are ignored.
u16 Scr_GetVar(int index);
void Scr_SetVar(int index, u16 value);
inline i16 Scr_GetVarSigned(int index) { return (i16)Scr_GetVar(index); }
inline bool Scr_IsVarIndex(int index) { return index >= 0 && index < VAR_SPACE_SIZE; }
// Zeroes all 3,000 (start-up, before the system save is read).
void Scr_ClearAllVars();
// Zeroes the current game's 0..999.
void Scr_ClearGameVars();
