#include "app/engine.h"

#include <cstring>

#include "app/settings.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "app/sys.h"
#include "script/loader.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/font_list.h"
#include "text/glyph_cache.h"
#include "text/msg_window.h"
#include "ui/ui_services.h"

int App_InitEngine(u32, const char* startPath, int startFromSave) {
  // The install folder is the working directory from here on: every loose file and
  // archive is found there.
  if (g_Settings.InstallDir[0] && !Plat_SetWorkingDirectory(g_Settings.InstallDir)) return 0;
  Sys_InitSaveFolder();
  char codes[2][6];
  Cfg_GetLchip3Codes(codes);
  Arc_SetCharacterCodes(codes[0], codes[1]);
  // Slots refill themselves through the image loaders after the display is rebuilt.
  Img_InstallReloadHooks();

  // Persistent data from the system save, then the game state blocks.
  Scr_ClearAllVars();
  Save_ClearSystemData();
  Save_ReadSystemSave();
  g_ScriptTimer = {};
  g_Transition = {};
  g_Transition.shownPage = 9;
  g_Transition.targetPage = 10;
  std::memset(&g_ScriptCallStack, 0, sizeof g_ScriptCallStack);
  g_AutoMode = {};
  g_AutoWait = {};
  Choice_ResetState();
  Ui_ResetServices();

  // The glyph cache with the two message fonts, and the list of installed faces.
  Glyph_RegisterMessageFonts(Cfg_GetFontFace(0));
  Font_EnumerateFaces();
  // The message window: its layers, the click-wait icon and the style of variable 978.
  Msg_InitWindow();
  Snd_ResetGameState();
  Voice_ResetLines();
  // Game content of the voices: the pan table and the character codes.
  Voice_CreatePanTable();
  Voice_LoadPrefixLists();

  if (startFromSave) return 0;  // game saves cannot be loaded yet
  Scr_UnloadScript();
  std::memset(&g_Script, 0, sizeof g_Script);
  return Scr_LoadScript(startPath);
}

void App_ShutdownEngine() {
  Save_WriteSystemSave();
  Msg_ShutdownWindow();
  Font_ListFree();
  Glyph_FreeCache(&g_GlyphCache);
  Scr_UnloadScript();
  Voice_FreePanTable();
}
