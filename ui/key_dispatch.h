// The keyboard and pad interface: once per frame, a few keys that act in every state, then
// one cascade of modes in a fixed priority order (the yes/no dialog, the logo script, the
// input lock, the shortcut bar, the save/load, config, glossary and backlog screens, screen
// effects, layer motions, transitions, view mode, the click-map, choices, and last the
// reading state); the first mode that applies takes the frame. Each screen's keys are in
// the screen's own file (ui/yes_no.cpp, ui/shortcut_bar.cpp ...). Main thread only.
#pragma once
#include "types.h"

struct InputSnapshot;

// Key bits of the key snapshot.
constexpr u32 UI_KEY_UP = 1u << 0, UI_KEY_DOWN = 1u << 1, UI_KEY_LEFT = 1u << 2, UI_KEY_RIGHT = 1u << 3;
constexpr u32 UI_KEY_RETURN = 1u << 4, UI_KEY_SPACE = 1u << 5;
constexpr u32 UI_KEY_LCTRL = 1u << 6, UI_KEY_RCTRL = 1u << 7, UI_KEY_CTRL = UI_KEY_LCTRL | UI_KEY_RCTRL;
constexpr u32 UI_KEY_TAB = 1u << 8, UI_KEY_ESC = 1u << 9;
constexpr u32 UI_KEY_F1 = 1u << 10, UI_KEY_F2 = 1u << 11, UI_KEY_F3 = 1u << 12, UI_KEY_F4 = 1u << 13;
constexpr u32 UI_KEY_F6 = 1u << 15, UI_KEY_F7 = 1u << 16, UI_KEY_F8 = 1u << 17, UI_KEY_F9 = 1u << 18;
constexpr u32 UI_KEY_F10 = 1u << 19, UI_KEY_F12 = 1u << 21;
constexpr u32 UI_KEY_HOME = 1u << 24, UI_KEY_END = 1u << 25, UI_KEY_PGUP = 1u << 26, UI_KEY_PGDN = 1u << 27;
// Pad bits: 0..3 the directions, then bit 4 + n for button n up to button 7, 12 and 13
// buttons 10 and 11 (or the Z axis), 14 and 15 buttons 8 and 9.
constexpr u32 UiPadBit(int bit) { return 1u << bit; }

// What the handlers of one frame read: the two snapshots and the derived presses.
struct UiKeyFrame {
  const InputSnapshot* keys;
  const InputSnapshot* pad;
  u32 window;
  u32 now;
  int mouseMode;  // g_MouseMode as the handler was entered

  bool KeyPressed(u32 mask) const;
  bool KeyReleased(u32 mask) const;
  bool KeyHeld(u32 mask) const;
  bool PadPressed(int bit) const;
  bool PadReleased(int bit) const;
  bool PadHeld(int bit) const;
  // A direction acts on the frame it goes down and, after more than 500 ms of holding, on
  // every frame: the key or pad bit is held and its repeat record is not marked.
  bool FreshUp() const;
  bool FreshDown() const;
  bool FreshLeft() const;
  bool FreshRight() const;
  bool FreshPad(int bit) const;  // pad bits 8, 9, 12, 13
  bool Decide() const;      // Return or pad 4
  bool Cancel() const;      // Space or pad 5
  bool CancelPlus() const;  // cancel or pad 7
};

// The whole keyboard and pad interface of one frame; every path ends with
// Inp_TrackKeyRepeat.
void Ui_OnKeysAndPad(u32 window, u32 now, const InputSnapshot* keys, const InputSnapshot* pad);
