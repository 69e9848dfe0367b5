#include "app/engine.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/display_settings.h"
#include "app/game_reset.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "audio/sound_device.h"
#include "audio/speaker_mixer.h"
#include "audio/voice.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/tips.h"
#include "gfx/anim_plane.h"
#include "gfx/device.h"
#include "gfx/effect_anim.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "gfx/viewport.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/save_slots.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script_vars.h"
#include "text/caption.h"
#include "text/choice.h"
#include "text/font_list.h"
#include "text/glyph_cache.h"
#include "text/msg_window.h"
#include "ui/save_screen.h"
#include "text/name_entry.h"
#include "text/text_object.h"
#include "ui/ui_services.h"

u32 g_EngineMade = 0;
u32 g_EngineStarted = 0;

namespace {

// The fixed surface slots of the scene, the message window, the faces and the screens.
int CreateFixedSlots() {
  struct SlotSize {
    int slot;
    i32 width, height;
  };
  static const SlotSize kSlots[] = {
      {SLOT_SCREEN, 1280, 720},       {SLOT_MESSAGE_WINDOW, 1048, 166}, {SLOT_MESSAGE_TEXT, 1048, 166},
      {SLOT_MESSAGE_FRAME, 1048, 166}, {SLOT_PAGE_A, 1280, 720},        {SLOT_PAGE_B, 1280, 720},
      {SLOT_FACE_A, 280, 325},         {SLOT_FACE_B, 280, 325},         {SLOT_CHOICE_WINDOW, 852, 380},
      {SLOT_CHOICE_TEXT, 852, 380},    {SLOT_LAYER_WORK_FIRST, 1280, 720}, {SLOT_LAYER_ZOOM_FIRST, 1280, 720},
      {SLOT_NOVEL_PAGE, 1280, 720},    {SLOT_NOVEL_GLYPHS, 1280, 720},  {SLOT_NOVEL_BACK, 1280, 720},
      {SLOT_MENU_SNAPSHOT, 1280, 720}, {SLOT_LAYER_FADE, 1280, 720},    {SLOT_NAME_DISPLAY, 202, 45},
  };
  for (const SlotSize& s : kSlots)
    if (!Gfx_CreateSurface(s.slot, s.width, s.height)) return 0;
  return 1;
}

}  // namespace

int App_InitEngine(u32, const char* startPath, int startFromSave) {
  // The install folder is the working directory from here on: every loose file and
  // archive is found there. Without it nothing can start, and the player is told why.
  if (g_Settings.InstallDir[0] && !Plat_SetWorkingDirectory(g_Settings.InstallDir)) {
    Sys_MessageBoxF(g_MainWindow, MB_ICONERROR, GAME_TITLE_SJIS, "data folder not found\n%s", g_Settings.InstallDir);
    return -1;
  }
  g_EngineMade = 1;
  Sys_InitSaveFolder();
  char codes[2][6];
  Cfg_GetLchip3Codes(codes);
  Arc_SetCharacterCodes(codes[0], codes[1]);
  // Slots refill themselves through the image loaders after the display is rebuilt.
  Img_InstallReloadHooks();

  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  // Slot 0 is the scaling source of the windowed display; it must hold the whole picture.
  // It is never larger than the renderer can take as one picture.
  const i32 maxSide = Plat_MaxTextureSide();
  ds.BackBuffer.Width = std::clamp<i32>(ds.BackBuffer.Width, SCREEN_WIDTH, std::max<i32>(maxSide, SCREEN_WIDTH));
  ds.BackBuffer.Height = std::clamp<i32>(ds.BackBuffer.Height, SCREEN_HEIGHT, std::max<i32>(maxSide, SCREEN_HEIGHT));
  if (!g_ExclusiveFullScreen && !Gfx_CreateSurface(SLOT_SCALED_FRAME, ds.BackBuffer.Width, ds.BackBuffer.Height))
    return 0;
  if (!CreateFixedSlots()) return 0;

  // Persistent data from the system save, then the game state blocks.
  Save_ClearSystemData();
  Save_ReadSystemSave();
  Game_ResetState();
  // The system images: the weather sprites and their masks, the built-in rule mask, the
  // noise and chat-frame pictures. A game without any of them cannot start.
  if (!Weather_LoadSheets()) return 0;
  if (!Trans_LoadBuiltInMask()) return 0;
  if (!Scene_LoadSystemImages()) return 0;
  // The fog and fairy objects; what is missing leaves its effect undrawn.
  Fog_Create();
  Fairy_Create();
  EffAnim_CreateManager();
  // The script's text object, the input method and the name field's pictures (a game
  // without them draws the field without its pictures).
  TextObj_CreateObject();
  Ime_Create();
  if (!Name_LoadImages()) std::fprintf(stderr, "name entry: the field's pictures are missing\n");

  // The glyph cache with the two message fonts, and the list of installed faces.
  Glyph_RegisterMessageFonts(Cfg_GetFontFace(0));
  Font_EnumerateFaces();
  // The message window: its layers, the click-wait icon and the style of variable 978.
  if (!Msg_InitWindow() || !g_ClickWaitMask) return 0;
  // Game content of the voices: the pan table and the character codes.
  Voice_CreatePanTable();
  Voice_LoadPrefixLists();
  // Where the picture goes in the window: the client area the window really got (the
  // stored size, unless that was unusable and the window fell back to another).
  DispSize client = ds.FullScreen ? ds.Size_Full : ds.Size_Window;
  if (g_ClientSize.width > 0 && g_ClientSize.height > 0) client = {g_ClientSize.width, g_ClientSize.height};
  Gfx_CreateViewport((u32)ds.KeepAspectRatio, client.Width, client.Height, ds.BackBuffer.Width, ds.BackBuffer.Height);
  // The speakers' master volume of the config screen.
  Mixer_CreateSpeakerMixer(g_MainWindow);

  // The glossary's entries; without tips.dat its categories are empty.
  if (!g_Tips) g_Tips = new TipsData{};
  Tips_Load(g_Tips);

  // Save presence for the save screen.
  SaveUi_ResetState();
  if (!SaveUi_LoadNewMark()) return 0;

  if (startFromSave) {
    if (!App_StartFromSave(startPath)) return 0;
  } else if (!Scr_LoadScript(startPath)) {
    return 0;
  }
  g_EngineStarted = 1;
  return 1;
}

int App_StartFromSave(const char* startPath) {
  // The file title names the save: "save012.<tag>" is slot 12, "asave3..." auto-save 3,
  // in any folder and any case.
  const char* title = startPath;
  for (const char* p = startPath; *p; ++p) {
    if (Plat_IsSjisLead((u8)*p) && p[1]) {
      ++p;
      continue;
    }
    if (*p == '/' || *p == '\\') title = p + 1;
  }
  char stem[257] = {};
  std::snprintf(stem, sizeof stem, "%s", title);
  if (char* dot = std::strchr(stem, '.')) *dot = 0;
  int number = 0;
  if (strncasecmp(stem, "save", 4) == 0 && std::sscanf(stem + 4, "%d", &number) == 1) return Save_LoadSlot(number, 0);
  if (strncasecmp(stem, "asave", 5) == 0 && std::sscanf(stem + 5, "%d", &number) == 1) return Save_LoadSlot(number, 1);
  return 0;
}

void App_ShutdownEngine() {
  // Runs once for each start: a second call (a close after a fatal path already shut down)
  // finds nothing left to do.
  if (!g_EngineMade) return;
  g_EngineMade = 0;
  // Only an engine that started writes what it holds: after a failed start the system save
  // in memory may be empty, and the player's read flags must not be lost over it.
  if (g_EngineStarted) {
    g_EngineStarted = 0;
    Save_WriteSystemSave();
    // The fit mode and the screen mode are kept for the next start.
    DisplaySettings ds;
    Disp_LoadSettings(&ds);
    ds.KeepAspectRatio = g_Viewport ? (i32)g_Viewport->fitMode : 0;
    ds.FullScreen = (i32)g_FullScreenMode;
    Disp_SaveSettings(&ds);
  }
  Msg_ShutdownWindow();
  Font_ListFree();
  Gfx_DestroyViewport();
  Mixer_DestroySpeakerMixer();
  Glyph_FreeCache(&g_GlyphCache);
  Scr_UnloadScript();
  Voice_FreePanTable();
  Scene_ResetLayers();
  Scene_ResetMotionState();
  Scene_FreeSystemImages();
  EffAnim_DestroyManager();
  Fairy_Destroy();
  Fog_Destroy();
  Weather_Reset();
  Weather_FreeSheets();
  Trans_FreeMask();
  Trans_FreeBuiltInMask();
  Tips_Destroy(g_Tips);
  g_Tips = nullptr;
  Ime_Destroy();
  Name_FreeImages();
  Caption_ResetAll();
  TextObj_DestroyObject();
}
