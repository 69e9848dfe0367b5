#include "app/input_devices.h"

#include <cstdlib>
#include <cstring>

#include "game_settings.h"
#include "platform/plat.h"

InputAccumulator g_InputAccum;
u32 g_SwapMouseButtons;
u32 g_PadXRestedNegative;
u32 g_PadOpen;

namespace {

// What is held right now; every event changes it and is then folded into the write half.
struct DeviceState {
  u8 keys[INPUT_KEY_COUNT];
  u8 mouse[INPUT_MOUSE_BUTTONS];
  i32 rawAxes[8];     // SDL axis order: left x, left y, right x, right y, left trigger, right trigger
  u32 padButtons;     // SDL button bits
  u32 padInstance;    // the pad the game reads
};
DeviceState g_Dev;

struct KeyMap {
  u16 scancode;
  u8 dik;
};
// USB HID scancodes (as SDL numbers them) to DirectInput key numbers.
const KeyMap kKeyMap[] = {
    {41, 1},    {30, 2},    {31, 3},    {32, 4},    {33, 5},    {34, 6},    {35, 7},    {36, 8},
    {37, 9},    {38, 10},   {39, 11},   {45, 12},   {46, 13},   {42, 14},   {43, 15},   {20, 16},
    {26, 17},   {8, 18},    {21, 19},   {23, 20},   {28, 21},   {24, 22},   {12, 23},   {18, 24},
    {19, 25},   {47, 26},   {48, 27},   {40, 28},   {224, 29},  {4, 30},    {22, 31},   {7, 32},
    {9, 33},    {10, 34},   {11, 35},   {13, 36},   {14, 37},   {15, 38},   {51, 39},   {52, 40},
    {53, 41},   {225, 42},  {49, 43},   {29, 44},   {27, 45},   {6, 46},    {25, 47},   {5, 48},
    {17, 49},   {16, 50},   {54, 51},   {55, 52},   {56, 53},   {229, 54},  {85, 55},   {226, 56},
    {44, 57},   {57, 58},   {58, 59},   {59, 60},   {60, 61},   {61, 62},   {62, 63},   {63, 64},
    {64, 65},   {65, 66},   {66, 67},   {67, 68},   {83, 69},   {71, 70},   {95, 71},   {96, 72},
    {97, 73},   {86, 74},   {92, 75},   {93, 76},   {94, 77},   {87, 78},   {89, 79},   {90, 80},
    {91, 81},   {98, 82},   {99, 83},   {68, 87},   {69, 88},   {88, 156},  {228, 157}, {84, 181},
    {70, 183},  {230, 184}, {72, 197},  {74, 199},  {82, 200},  {75, 201},  {80, 203},  {79, 205},
    {77, 207},  {81, 208},  {78, 209},  {73, 210},  {76, 211},  {227, 219}, {231, 220}, {101, 221},
};

u8 g_KeyTable[512];
bool g_KeyTableReady = false;

void BuildKeyTable() {
  for (const KeyMap& k : kKeyMap) g_KeyTable[k.scancode] = k.dik;
  g_KeyTableReady = true;
}

// Sticks: -1000..1000 with a dead zone of 60 % of the travel, as the pads were set up.
i32 ScaleAxis(i32 raw) {
  i32 v = raw < -32767 ? -32767 : raw;
  i32 mag = std::abs(v);
  const i32 dead = 32767 * 6 / 10;
  if (mag <= dead) return 0;
  i32 scaled = (i32)((i64)(mag - dead) * 1000 / (32767 - dead));
  return v < 0 ? -scaled : scaled;
}

// The triggers share the Z axis the way such pads reported them: left positive, right negative.
i32 TriggerAxis(i32 left, i32 right) {
  i32 z = (i32)(((i64)left - right) * 1000 / 32767);
  return std::abs(z) <= 600 ? 0 : z;
}

constexpr u32 kTriggerThreshold = 16384;

// SDL game-controller buttons to the pad's button numbers the game reads: 0 A, 1 B, 2 X,
// 3 Y, 4 and 5 the shoulders, 6 back, 7 start, 8 and 9 the stick clicks; the triggers are
// buttons 10 and 11 (and the Z axis).
InputPadState PadStateNow() {
  InputPadState s = {};
  s.pov = 0xFFFFFFFFu;
  if (!g_PadOpen) return s;
  s.lX = ScaleAxis(g_Dev.rawAxes[0]);
  s.lY = ScaleAxis(g_Dev.rawAxes[1]);
  s.lRx = ScaleAxis(g_Dev.rawAxes[2]);
  s.lRy = ScaleAxis(g_Dev.rawAxes[3]);
  s.lZ = TriggerAxis(g_Dev.rawAxes[4], g_Dev.rawAxes[5]);
  static const int kButtons[10] = {0, 1, 2, 3, 9, 10, 4, 6, 7, 8};  // SDL numbers for 0..9
  for (int i = 0; i < 10; ++i) s.buttons[i] = (g_Dev.padButtons >> kButtons[i]) & 1 ? 0x80 : 0;
  s.buttons[10] = (u32)g_Dev.rawAxes[4] >= kTriggerThreshold ? 0x80 : 0;
  s.buttons[11] = (u32)g_Dev.rawAxes[5] >= kTriggerThreshold ? 0x80 : 0;
  bool up = g_Dev.padButtons >> 11 & 1, down = g_Dev.padButtons >> 12 & 1;
  bool left = g_Dev.padButtons >> 13 & 1, right = g_Dev.padButtons >> 14 & 1;
  int vx = right - left, vy = down - up;
  static const u32 kPov[3][3] = {{31500, 0, 4500}, {27000, 0xFFFFFFFFu, 9000}, {22500, 18000, 13500}};
  s.pov = kPov[vy + 1][vx + 1];
  return s;
}

// One look at the devices, folded into the half being filled.
void Poll() {
  u32 h = g_InputAccum.writeHalf;
  for (int i = 0; i < INPUT_KEY_COUNT; ++i) g_InputAccum.keys[h][i] |= g_Dev.keys[i];
  for (int i = 0; i < INPUT_MOUSE_BUTTONS; ++i) g_InputAccum.mouse[h][i] |= g_Dev.mouse[i];
  if (g_PadOpen && g_Settings.JoyPad != 0) {
    InputPadState now = PadStateNow();
    InputPadState& acc = g_InputAccum.pad[h];
    u8 buttons[INPUT_PAD_BUTTONS];
    for (int i = 0; i < INPUT_PAD_BUTTONS; ++i) buttons[i] = acc.buttons[i] | now.buttons[i];
    acc = now;
    std::memcpy(acc.buttons, buttons, sizeof buttons);
    g_InputAccum.padDirections[h] |= Inp_PadDirections(now);
    InputPadState pov = {};
    pov.pov = now.pov;
    g_InputAccum.povDirections[h] |= Inp_PadDirections(pov);
  }
}

void ZeroHalf(u32 h) {
  g_InputAccum.dx[h] = g_InputAccum.dy[h] = g_InputAccum.dz[h] = 0;
  std::memset(g_InputAccum.keys[h], 0, sizeof g_InputAccum.keys[h]);
  std::memset(g_InputAccum.mouse[h], 0, sizeof g_InputAccum.mouse[h]);
  g_InputAccum.pad[h] = {};
  g_InputAccum.pad[h].pov = 0xFFFFFFFFu;
  g_InputAccum.padDirections[h] = 0;
  g_InputAccum.povDirections[h] = 0;
}

void RefreshPad() {
  PlatPadState pad;
  Plat_GetPadState(&pad);
  g_PadOpen = pad.connected ? 1 : 0;
}

}  // namespace

u8 Inp_KeyNumberForScancode(u32 scancode) {
  if (!g_KeyTableReady) BuildKeyTable();
  return scancode < 512 ? g_KeyTable[scancode] : 0;
}

u32 Inp_PadDirections(const InputPadState& s) {
  u32 bits = 0;
  bool povUp = s.pov == 0 || s.pov == 4500 || s.pov == 31500;
  bool povDown = s.pov == 13500 || s.pov == 18000 || s.pov == 22500;
  bool povLeft = s.pov == 27000 || s.pov == 22500 || s.pov == 31500;
  bool povRight = s.pov == 9000 || s.pov == 4500 || s.pov == 13500;
  if (s.lY < 0 || povUp) bits |= 1;
  if (s.lY > 0 || povDown) bits |= 2;
  if (s.lX < 0 || povLeft) bits |= 4;
  if (s.lX > 0 || povRight) bits |= 8;
  return bits;
}

int Inp_Init(int forceFeedback) {
  std::memset(&g_Dev, 0, sizeof g_Dev);
  g_SwapMouseButtons = 0;
  PlatPadState pad;
  Plat_GetPadState(&pad);
  g_PadOpen = pad.connected ? 1 : 0;
  // Vibration was asked for: without a pad that can rumble the input devices fail.
  if (forceFeedback && (!g_PadOpen || !Plat_PadRumble(0, 0))) return 0;
  if (g_PadOpen) {
    g_Dev.padButtons = pad.buttons;
    for (int i = 0; i < 6 && i < PLAT_PAD_AXIS_COUNT; ++i) g_Dev.rawAxes[i] = pad.axes[i];
    g_PadXRestedNegative = ScaleAxis(g_Dev.rawAxes[0]) < 0 ? 1 : 0;
  }
  return 1;
}

void Inp_Shutdown() {
  g_InputAccum.running = 0;
  g_PadOpen = 0;
}

void Inp_StartTimer() {
  std::memset(&g_InputAccum, 0, sizeof g_InputAccum);
  ZeroHalf(0);
  ZeroHalf(1);
  g_InputAccum.running = 1;
}

void Inp_ClearAccumulators() {
  ZeroHalf(0);
  ZeroHalf(1);
  g_InputAccum.swapRequest = 1;
}

u32 Inp_TakeFilledHalf() {
  // A last look, so that what is still held counts in this frame.
  Poll();
  u32 h = g_InputAccum.writeHalf;
  g_InputAccum.writeHalf = h ^ 1;
  g_InputAccum.swapRequest = 0;
  ZeroHalf(h ^ 1);
  return h;
}

void Inp_HandleMessage(const PlatMsg& m) {
  u32 h = g_InputAccum.writeHalf;
  switch (m.kind) {
    case PMSG_KEY: {
      u8 dik = Inp_KeyNumberForScancode(m.wParam);
      if (dik) g_Dev.keys[dik] = m.lParam ? 0x80 : 0;
      break;
    }
    case PMSG_MOUSEMOVE:
      g_InputAccum.dx[h] += (i32)m.wParam;
      g_InputAccum.dy[h] += m.lParam;
      break;
    case PMSG_MOUSEWHEEL: g_InputAccum.dz[h] += m.lParam * 120; break;
    case PMSG_MOUSEBUTTON:
      if (m.wParam < INPUT_MOUSE_BUTTONS) g_Dev.mouse[m.wParam] = m.lParam ? 0x80 : 0;
      break;
    case PMSG_PADBUTTON:
      if (!g_PadOpen) RefreshPad();
      if (m.wParam < 32) {
        if (m.lParam) g_Dev.padButtons |= 1u << m.wParam;
        else g_Dev.padButtons &= ~(1u << m.wParam);
      }
      break;
    case PMSG_PADAXIS:
      if (!g_PadOpen) RefreshPad();
      if (m.wParam < 6) g_Dev.rawAxes[m.wParam] = m.lParam;
      break;
    case PMSG_PADADDED: RefreshPad(); break;
    case PMSG_PADREMOVED: {
      RefreshPad();
      if (!g_PadOpen) {
        g_Dev.padButtons = 0;
        std::memset(g_Dev.rawAxes, 0, sizeof g_Dev.rawAxes);
      }
      break;
    }
    default: return;
  }
  Poll();
}
