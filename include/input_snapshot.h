// The per-frame input records read by the whole game: the key and pad snapshots and the
// mouse snapshot of the frame. app/input.h builds them.
#pragma once
#include "types.h"

struct InputSnapshot {
  i32 axisX;     // pad only: right stick X, -1000..1000
  i32 axisY;     // pad only: right stick Y
  u32 held;      // one bit per button held in this frame
  u32 pressed;   // held now and not in the previous frame
  u32 released;  // held in the previous frame and not now
};

struct MouseInput {
  i32 dx, dy;  // pointer movement summed over the frame
  i32 wheel;   // wheel movement summed over the frame
  u16 held;    // bit 0 left, bit 1 right, bits 2..7 further buttons
  u16 pressed;
  u16 released;
};

extern InputSnapshot g_KeyInput;
extern InputSnapshot g_PadInput;
extern MouseInput g_MouseInput;
