// The ten message-window buttons' looks: each button has four state pictures (disabled,
// normal, hovered, lit), one of which is current; a change of state cross-fades the old
// picture out and the new one in over 150 ms. Once a frame, while the window or the
// choice menu is drawn, the per-frame rule works out every button's state from the
// pointer and the game and draws the buttons onto the screen (slot 1). The button objects
// themselves belong to the window style (text/msg_window.h). Main thread only.
#pragma once
#include "types.h"

struct HiliteButton;
struct HiliteStateEntry;

// Lights the quick-save button: set by a quick save made while a message or a choice is
// on display, cleared by a load, the reset to the title and the end of the quick-save
// sound.
extern u32 g_QuickSaveLit;

constexpr u32 HILITE_FADE_MS = 150;
constexpr int HILITE_STATE_DISABLED = 0, HILITE_STATE_NORMAL = 1, HILITE_STATE_HOVERED = 2, HILITE_STATE_LIT = 3;

// The level 0..255 at which an entry is drawn while its cross-fade runs; a cross-fade of
// period 0 is drawn at its base level.
int Hilite_EntryLevel(const HiliteStateEntry& e);
// Switches the button to state s (cross-fading unless skipping or effects are skipped)
// and draws it onto the screen.
void Hilite_SetState(HiliteButton* button, int s, int skipping, int effectsSkipped);
// The per-frame rule for all ten buttons (called after the window is composed).
void Hilite_UpdateMsgButtons();
// Every button's state at once, without cross-fades (the window opens, a load, the reset
// to the title, a click that opened a screen).
void Hilite_RefreshMsgButtonStates();
// Every cross-fade on by steps x 15 ms.
void Hilite_AdvanceMsgButtons(int steps);
