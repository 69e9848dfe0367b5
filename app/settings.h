// The game settings record (include/game_settings.h) read from the registry store at
// start-up and written back at exit, and the helpers around it.
#pragma once
#include <cstddef>
#include <string>

#include "game_settings.h"
#include "platform/registry.h"
#include "types.h"

// The message window that the window position keeps on screen.
constexpr int MSG_WINDOW_WIDTH = 1048;
constexpr int MSG_WINDOW_HEIGHT = 166;

// The settings key below HKEY_CURRENT_USER\software\, and the display settings' suffix.
#define CFG_KEY_NAME GAME_BRAND "\\" GAME_CLASS_NAME
#define CFG_DISP_KEY_NAME CFG_KEY_NAME "_Disp"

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

// The install folder (useInstallDir 1: InstallDir) or the second source folder
// (InstallSrc), ending at the field's end when the field holds no NUL.
std::string Cfg_InstallFolder(int useInstallDir);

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
