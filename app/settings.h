// The game settings record, read from the registry store at start-up and written back at
// exit. Every subsystem reads g_Settings directly; the config screen changes it.
#pragma once
#include <cstddef>
#include <string>

#include "platform/registry.h"
#include "types.h"

// Channel groups of Volume and Mute: 0..11 and 18 voices, 19 music, 20 sound effects and
// interface sounds, 21 movies; the others are only kept.
constexpr int CFG_CHANNEL_GROUPS = 22;
constexpr int CFG_FONT_NAME_SIZE = 1024;
constexpr int CFG_PATH_SIZE = 260;
constexpr int CFG_LCHIP3_SIZE = 16;

// The message window that the window position keeps on screen.
constexpr int MSG_WINDOW_WIDTH = 1048;
constexpr int MSG_WINDOW_HEIGHT = 166;

// The settings key below HKEY_CURRENT_USER\software\, and the display settings' suffix.
#define CFG_KEY_NAME GAME_BRAND "\\" GAME_CLASS_NAME
#define CFG_DISP_KEY_NAME CFG_KEY_NAME "_Disp"

struct CfgPoint {
  i32 x;
  i32 y;
};

// Registry value names are the field names ("D3D.Tex16" for D3D.Tex16). Comments say
// which values Cfg_Save writes back.
struct GameSettings {
  i32 InstallType;                     // not saved: which folder data files come from
  i32 Volume[CFG_CHANNEL_GROUPS];      // saved: 0..1000 per channel group
  i32 MsgSpeed;                        // saved: text reveal speed level
  i32 AutoMsg;                         // saved: auto-advance speed level
  i32 MsgAlpha;                        // saved: message-window opacity level
  i32 SkipType;                        // saved: skip stops at unread text
  i32 RButtonMode;                     // saved: what the right button does
  i32 SelSkip;                         // saved: skipping stays off after a choice
  i32 SelAuto;                         // saved: a choice ends auto mode
  i32 UseDefaultFont;                  // saved: text uses FontName, else the default face
  i32 UseFilt;                         // saved: smoothing when pictures are scaled
  i32 AutoSkip;                        // saved: read messages are skipped by themselves
  i32 DisplayMode;                     // saved: 1 full screen, 0 window
  i32 Mute[CFG_CHANNEL_GROUPS];        // saved: non-zero mutes the group
  i32 FontEdge;                        // saved: text has an outline
  i32 JoyPad;                          // not saved: copied from the display settings
  i32 EffectSkip;                      // saved
  i32 DeactivePlay;                    // saved: run and sound while inactive
  i32 DisablePan;                      // saved
  i32 VoiceSkip;                       // saved: the voice plays on when the text moves on
  i32 CursorHide;                      // saved: 0 after 5 s, 1 after 30 s, 2+ never
  i32 SkipIcon;                        // saved, otherwise unused
  i32 Dialog;                          // saved: questions use the yes/no dialog
  i32 DisableCursor;                   // saved: no pointer glide to the dialog
  i32 DisableQuick;                    // saved: quick save and load keys off
  i32 SimpleWindow;                    // saved, otherwise unused
  struct {
    i32 Tex16;                         // not saved: 16-bit effect textures
    i32 DisableTnL;                    // not saved: skip the T&L device
  } D3D;
  CfgPoint WndPos;                     // saved: outer top-left corner of the window
  CfgPoint MsgPos;                     // not saved: message-window position
  char FontName[CFG_FONT_NAME_SIZE];           // saved
  char SpecialFontName[CFG_FONT_NAME_SIZE];    // saved
  char InstallDir[CFG_PATH_SIZE];      // not saved: install folder, the working directory
  char InstallSrc[CFG_PATH_SIZE];      // not saved: second source folder of data files
  i32 SysVoice;                        // saved: read by the script's status command
  // Ours, written by install-game: the two five-character character codes of the
  // LCHIP3.ARC rule, "ABCDE,FGHIJ" (empty when the game has none).
  char Lchip3Codes[CFG_LCHIP3_SIZE];   // not saved
};
static_assert(sizeof(GameSettings::Volume) == 88, "the volume value holds 22 integers");

extern GameSettings g_Settings;
// The working copy of MsgPos that the message window moves at run time.
extern CfgPoint g_MessageWindowPos;

// Reads every value of the settings key into g_Settings (a missing value leaves its field
// as it was). 0 when the key does not exist: start-up then ends with the registry error.
int Cfg_Load();
// Writes the player's values back; nothing when the key is gone. Always 1.
int Cfg_Save();

// "software\" + subPath.
std::string Cfg_BuildKeyPath(const char* subPath);
// Opens HKEY_CURRENT_USER\software\subPath, creating it when missing; *out is 0 when both
// fail. 1 when open.
int Cfg_OpenKey(PlatRegKey* out, const char* subPath);
// Closes and clears *out; 0 when the store could not be written.
int Cfg_CloseKey(PlatRegKey* key);

// The text speed in force: 2 while the script holds the input lock, else MsgSpeed.
int Cfg_EffectiveMsgSpeed();
// MsgPos moved left or up just enough to keep the message window inside the screen.
void Cfg_GetMessageWindowPos(CfgPoint* out);
// The face for text: SpecialFontName for special text; else FontName when UseDefaultFont
// is set; else the default face (Shift-JIS).
const char* Cfg_GetFontFace(int special);

// One value of the settings key by its name, read into or written from a record as
// Cfg_Load and Cfg_Save do it. 1 done; 0 missing, unknown name or too large.
int Cfg_ReadSetting(PlatRegKey key, GameSettings* s, const char* name);
int Cfg_WriteSetting(PlatRegKey key, const GameSettings& s, const char* name);
// The player values of the config screen's restore-defaults list, set in a record
// (DisplayMode 0; Volume and Mute 13..17 untouched). The screen's own side effects
// (screen mode, sound system, fonts) are the caller's.
void Cfg_SetFirstRunValues(GameSettings* s);
// What a fresh install starts with: the restore-defaults values and the default face as
// SpecialFontName, written into an open key.
void Cfg_WriteFirstRunValues(PlatRegKey key);
// Removes every value the game knows from an open key (others stay).
void Cfg_DeleteValues(PlatRegKey key);

// The LCHIP3 character codes of Lchip3Codes: each entry of exactly five printable bytes
// (no space or comma) in order, at most two; returns how many.
int Cfg_GetLchip3Codes(char out[2][6]);

// Copies text (up to its zero byte or srcLen) into a field of dstSize bytes: at most
// dstSize - 1 bytes, never half a double-byte character, always terminated.
void Cfg_CopyText(char* dst, size_t dstSize, const char* src, size_t srcLen);
