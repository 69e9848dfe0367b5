// Per-frame input: the snapshots of include/input_snapshot.h, filled once per frame from
// what the platform delivered between frames, key repeat, mouse mode and the cursor.
#pragma once
#include "app/input_devices.h"
#include "input_snapshot.h"
#include "types.h"

struct KeyRepeatRecord {
  u32 held;
  u32 pressTime;
};
constexpr int KEY_REPEAT_COUNT = 16;

struct CursorState {
  u32 shown;
  i32 clientX, clientY;
  i32 gameX, gameY;
  i32 lastX, lastY;
  u32 idleMs;
  u32 glideActive;
  i32 glideFromX, glideFromY;
  i32 glideToX, glideToY;
  u32 glideStart, glideDuration;
};

extern CursorState g_Cursor;
extern KeyRepeatRecord g_KeyRepeat[KEY_REPEAT_COUNT];

extern u32 g_MouseMode;  // 1 the mouse drives the interface, 0 keys or pad were used last

// The DirectInput key number behind each key bit (bit 4 also from keypad Enter).
extern const u8 KEY_BIT_SCANCODES[28];

// Builds the frame's key and pad snapshots and the mouse snapshot from the input gathered
// since the previous frame. 1.
int Inp_CollectFrameInput(InputSnapshot* keys, InputSnapshot* pad);
void Inp_TrackKeyRepeat(const InputSnapshot* keys, const InputSnapshot* pad, u32 now);
void Inp_StartCursorGlide(int gameX, int gameY, u32 durationMs);
void Inp_GlideCursorBack();
void Inp_StepCursorGlide(u32 now, u32 window);
// On frames that do not run, everything held counts as released once.
void Inp_ReleaseAllForInactiveFrame();
// Mouse mode, dispatch of keys, pad and mouse to the interface; returns whether the mouse
// was active this frame and reports whether a skip key is held.
int Inp_UpdateMouse(InputSnapshot* keys, InputSnapshot* pad, u32 now, int* skipHeld);
void Inp_UpdateCursorVisibility(u32 elapsed, int mouseActive);
