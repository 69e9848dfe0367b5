// Input devices. Keyboard, mouse and pad events arrive between frames as platform
// messages; every event is folded into the half of the accumulator being filled, so a key
// pressed and released between two frames is still seen in one frame. Once per frame the
// main thread takes the filled half and the next events go to the other one.
#pragma once
#include "types.h"

constexpr int INPUT_KEY_COUNT = 256;
constexpr int INPUT_MOUSE_BUTTONS = 8;
constexpr int INPUT_PAD_BUTTONS = 32;

// Pad state in the units the game reads: axes -1000..1000 after the dead zone, the d-pad
// as a point-of-view angle in hundredths of a degree (0xFFFFFFFF centred).
struct InputPadState {
  i32 lX, lY, lZ, lRx, lRy;
  u32 pov;
  u8 buttons[INPUT_PAD_BUTTONS];
};

struct InputAccumulator {
  u32 swapRequest;
  u32 timerId;
  u32 running;
  i32 dx[2];
  i32 dy[2];
  i32 dz[2];
  u32 writeHalf;
  u8 keys[2][INPUT_KEY_COUNT];
  u8 mouse[2][INPUT_MOUSE_BUTTONS];
  // The pad: axes keep the last value of the half, buttons and the direction bits of every
  // event are combined.
  InputPadState pad[2];
  u32 padDirections[2];  // bits 0..3 up, down, left, right, from sticks and d-pad
  u32 povDirections[2];  // the same bits from the d-pad alone
};

extern InputAccumulator g_InputAccum;
extern u32 g_SwapMouseButtons;
extern u32 g_PadXRestedNegative;  // the X axis read below zero when the pad was opened
extern u32 g_PadOpen;

// DirectInput key numbers the game uses, by SDL scancode; 0 for keys the game has no
// number for.
u8 Inp_KeyNumberForScancode(u32 scancode);
constexpr u8 DIK_RETURN = 28, DIK_NUMPADENTER = 156;

int Inp_Init(int forceFeedback);
void Inp_Shutdown();
void Inp_StartTimer();
void Inp_ClearAccumulators();
// Takes the half filled since the previous call; the caller reads it (0 or 1).
u32 Inp_TakeFilledHalf();
struct PlatMsg;
void Inp_HandleMessage(const PlatMsg& msg);
// The direction bits (0..3) of a pad state.
u32 Inp_PadDirections(const InputPadState& s);
