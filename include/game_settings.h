// The game settings record (g_Settings): the registry settings in memory, read by every
// subsystem; the config screen changes it. app/settings.h reads and writes it.
#pragma once
#include "types.h"

// Channel groups of Volume and Mute: 0..11 and 18 voices, 19 music, 20 sound effects and
// interface sounds, 21 movies; the others are only kept.
constexpr int CFG_CHANNEL_GROUPS = 22;
constexpr int CFG_FONT_NAME_SIZE = 1024;
constexpr int CFG_PATH_SIZE = 260;
constexpr int CFG_LCHIP3_SIZE = 16;

struct CfgPoint {
  i32 x;
  i32 y;
};

// Registry value names are the field names ("D3D.Tex16" for D3D.Tex16). Comments say
// which values Cfg_Save writes back.
struct GameSettings {
  i32 InstallType;                 // not saved: which folder data files come from
  i32 Volume[CFG_CHANNEL_GROUPS];  // saved: 0..1000 per channel group
  i32 MsgSpeed;                    // saved: text reveal speed level
  i32 AutoMsg;                     // saved: auto-advance speed level
  i32 MsgAlpha;                    // saved: message-window opacity level
  i32 SkipType;                    // saved: skip stops at unread text
  i32 RButtonMode;                 // saved: what the right button does
  i32 SelSkip;                     // saved: skipping stays off after a choice
  i32 SelAuto;                     // saved: a choice ends auto mode
  i32 UseDefaultFont;              // saved: text uses FontName, else the default face
  i32 UseFilt;                     // saved: smoothing when pictures are scaled
  i32 AutoSkip;                    // saved: read messages are skipped by themselves
  i32 DisplayMode;                 // saved: 1 full screen, 0 window
  i32 Mute[CFG_CHANNEL_GROUPS];    // saved: non-zero mutes the group
  i32 FontEdge;                    // saved: text has an outline
  i32 JoyPad;                      // not saved: copied from the display settings
  i32 EffectSkip;                  // saved
  i32 DeactivePlay;                // saved: run and sound while inactive
  i32 DisablePan;                  // saved
  i32 VoiceSkip;                   // saved: the voice plays on when the text moves on
  i32 CursorHide;                  // saved: 0 after 5 s, 1 after 30 s, 2+ never
  i32 SkipIcon;                    // saved, otherwise unused
  i32 Dialog;                      // saved: questions use the yes/no dialog
  i32 DisableCursor;               // saved: no pointer glide to the dialog
  i32 DisableQuick;                // saved: quick save and load keys off
  i32 SimpleWindow;                // saved, otherwise unused
  struct {
    i32 Tex16;       // not saved: 16-bit effect textures
    i32 DisableTnL;  // not saved: skip the T&L device
  } D3D;
  CfgPoint WndPos;                           // saved: outer top-left corner of the window
  CfgPoint MsgPos;                           // not saved: message-window position
  char FontName[CFG_FONT_NAME_SIZE];         // saved
  char SpecialFontName[CFG_FONT_NAME_SIZE];  // saved
  char InstallDir[CFG_PATH_SIZE];            // not saved: install folder, the working directory
  char InstallSrc[CFG_PATH_SIZE];            // not saved: second source folder of data files
  i32 SysVoice;                              // saved: read by the script's status command
  // Ours, written by install-game: the two five-character character codes of the
  // LCHIP3.ARC rule, "ABCDE,FGHIJ" (empty when the game has none).
  char Lchip3Codes[CFG_LCHIP3_SIZE];  // not saved
};
static_assert(sizeof(GameSettings::Volume) == 88, "the volume value holds 22 integers");

extern GameSettings g_Settings;
