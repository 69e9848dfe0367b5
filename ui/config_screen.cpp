// The config screen: opening and closing, its pages, the hit test, the option groups and
// the keyboard grid, the keys and pad while it is open, the mixer's change, and the script
// command that opens it.
#include "ui/config_screen.h"

#include <cstdio>
#include <cstdlib>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/overlays.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "ui/config_parts.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/nav_grid.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"

using namespace ui_keys;

// ---- game state: zeroed with the game (ConfigUi_ResetState) ------------------------------
ConfigScreenState g_ConfigScreen;
u32& g_ConfigNoClose = g_ConfigScreen.noClose;
// ---- what the open screen holds; empty while closed --------------------------------------
ConfigScreenBuffers g_ConfigBuffers;

namespace {

const ConfigOptionGroup kGroups[] = {
    {0, 1, 2, {0, 1}},           // screen: window, full screen
    {0, 3, 4, {0, 1, 2, 3}},     // fit mode
    {0, 7, 3, {0, 1, 2}},        // EffectSkip
    {0, 10, 2, {1, 0}},          // Dialog
    {0, 12, 2, {0, 1}},          // DisableCursor
    {0, 14, 2, {1, 0}},          // DeactivePlay
    {0, 16, 3, {0, 1, 2}},       // CursorHide
    {0, 19, 3, {0, 1, 2}},       // RButtonMode
    {1, 1, 5, {0, 1, 2, 3, 4}},  // MsgSpeed
    {1, 7, 2, {1, 0}},           // SkipType
    {1, 10, 2, {1, 0}},          // SelSkip
    {1, 12, 2, {1, 0}},          // SelAuto
    {2, 4, 2, {0, 1}},           // VoiceSkip
    {2, 7, 2, {0, 1}},           // DisablePan
};

NavGrid MakeGrid(int page) {
  NavGrid g{};
  const u8 top[5] = {0, 0, 107, 108, 109};
  for (int c = 0; c < 5; ++c) g.cells[0][c] = top[c];
  int tab = 0;
  for (int t = 101; t <= 103; ++t)
    if (t != 101 + page) g.cells[1][tab++] = (u8)t;
  g.cells[1][2] = 104, g.cells[1][3] = 105, g.cells[1][4] = 106;
  auto row = [&](int r, std::initializer_list<int> ids) {
    int c = 0;
    for (int id : ids) g.cells[r][c++] = (u8)id;
  };
  if (page == 0) {
    row(2, {1, 2});
    row(3, {3, 4, 5, 6});
    row(4, {7, 8, 9, 10, 11});
    row(5, {12, 13, 14, 15});
    row(6, {16, 17, 18});
    row(7, {19, 20, 21});
  } else if (page == 1) {
    row(2, {1, 2, 3, 4, 5});
    row(3, {6, 6, 6, 6, 6});
    row(4, {7, 8, 0, 9, 9});
    row(5, {10, 11, 12, 13});
  } else {
    row(2, {1, 2});
    row(3, {3, 4, 5});
    row(4, {6, 7, 8});
    row(5, {9});
    for (int c = 0; c < 12; ++c) g.cells[6][c] = (u8)(10 + c);
  }
  return g;
}
const NavGrid kGrids[3] = {MakeGrid(0), MakeGrid(1), MakeGrid(2)};

int PageIndex() {
  const int p = g_ConfigScreen.page;
  return p >= 0 && p <= 2 ? p : 0;
}

int UsableForNav(int id, void*) {
  const ConfigScreenState& s = g_ConfigScreen;
  if (id == 0 || id == s.focus) return 0;
  if (id == 108 && s.noClose) return 0;
  return ConfigUi_IsOptionOff(id);
}

int Move(NavDirection d) {
  ConfigScreenState& s = g_ConfigScreen;
  NavCell cell{(u32)s.gridColumn, (u32)s.gridRow};
  const int id = Ui_NavMove(kGrids[PageIndex()], &cell, s.focus, d, NAV_ORDER_STANDARD, UsableForNav, nullptr);
  s.gridColumn = (i32)cell.column;
  s.gridRow = (i32)cell.row;
  return id;
}

void FreeIdMask() {
  std::free(g_ConfigBuffers.idMaskRaw);
  g_ConfigBuffers.idMaskRaw = g_ConfigBuffers.idMask = nullptr;
}

// The page's id mask, 1280 x 720 and 8 bits deep; anything else is refused.
bool LoadIdMask(int page) {
  FreeIdMask();
  char name[32];
  std::snprintf(name, sizeof name, "cfg_p%dm.msk", page);
  ConfigScreenBuffers& b = g_ConfigBuffers;
  if (Img_LoadMaskOfSize(Arc_SelectImageArchive(name), name, 1, SCREEN_WIDTH, SCREEN_HEIGHT, 0, &b.idMaskRaw,
                         &b.idMask))
    return true;
  b.idMaskRaw = b.idMask = nullptr;
  return false;
}

constexpr const char* kBackdropMask = "cfgbg.msk";

bool LoadPictures() {
  ConfigScreenBuffers& b = g_ConfigBuffers;
  const char* image = "cfgbg.kel";
  const char* mask = kBackdropMask;
  // The drawing reads records 0..68; more frames than the table would run past slot 1023.
  if (!Ui_LoadScreenFrames(image, CONFIG_FRAME_MIN, CONFIG_FRAME_MAX, b.frames, &b.frameCount)) return false;
  // The knobs are drawn through their masks again while the screen is open: the pre-blend
  // hands them over rather than their being read a second time.
  return Ui_LoadScreenMasks(b.frames, b.frameCount, mask, 0, 255, b.maskRaw, b.mask) != 0;
}

void FreePictures() {
  for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++slot)
    Gfx_ReleaseSurface(slot);
  ConfigScreenBuffers& b = g_ConfigBuffers;
  for (u8* raw : b.maskRaw) std::free(raw);
  std::free(b.idMaskRaw);
  b = ConfigScreenBuffers{};
}

int OpenScreen(int page, int limited) {
  ConfigScreenState& s = g_ConfigScreen;
  if (page < 1 || page > 3) page = 1;
  if (s.open) FreePictures();
  Gfx_CreateSurface(SLOT_TRANS_TEMP_B, SCREEN_WIDTH, SCREEN_HEIGHT);
  Gfx_CopyScreenSlot(SLOT_TRANS_TEMP_B, SLOT_SCREEN);
  Ui_PauseGameClock();
  Ui_RedrawScene(0, 0);
  if (!LoadPictures() || !LoadIdMask(page)) {
    // Nothing of the screen stays: the picture it covered comes back, its copy is let go,
    // the clock runs on and the game returns to its scene.
    Gfx_CopyScreenSlot(SLOT_SCREEN, SLOT_TRANS_TEMP_B);
    Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
    ConfigUi_Close(300);
    Ui_ResumeGameClock(0);
    Ui_ReturnToScene();
    return 0;
  }
  g_SkipMode = 0;
  s.page = page - 1;
  s.focus = 0;
  s.dragging = 0;
  s.gridColumn = s.gridRow = 0;
  s.open = 1;
  s.noClose = limited != 0;
  ConfigUi_DrawNow(1);
  Gfx_CopyScreenSlot((int)g_Transition.shownPage, SLOT_TRANS_TEMP_B);
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
  Trans_Start(142, 300);
  Overlay_ArmFrameFade(300);
  return 1;
}

ScrResult CmdOpenConfig(const ScrCommand& c) {
  Scr_Advance(c);
  ConfigUi_Open(1, 1);
  return SCR_YIELD;
}

}  // namespace

int ConfigUi_Open(int page, int limited) { return OpenScreen(page, limited); }

// ---- opening, closing, pages ----------------------------------------------------------------

void ConfigUi_Close(u32 returning) {
  FreePictures();
  g_ConfigScreen.open = 0;
  g_ConfigScreen.dragging = 0;
  if (returning == 0) Ui_ResumeGameClock(0);
  // The window's opacity or text speed may have changed under it.
  Msg_RebuildTextImage(0);
}

void ConfigUi_RestoreAfterDeviceLoss() {
  const ConfigScreenBuffers& b = g_ConfigBuffers;
  if (!g_ConfigScreen.open) return;
  // The frames came back as loaded, before their blend over the scene; the knobs' and
  // the page's masks are plain memory and stayed.
  Ui_RedrawScene(0, 0);
  Ui_LoadScreenMasks(b.frames, b.frameCount, kBackdropMask, 0, 255);
  g_ConfigScreen.redraw = 1;
  g_UiRedraw = 1;
}

int ConfigUi_LoadPage(int page) {
  ConfigScreenState& s = g_ConfigScreen;
  Sound(UI_SOUND_DECIDE);
  if (page < 1 || page > 3) page = 3;
  if (!LoadIdMask(page)) {
    ConfigUi_Close(300);
    Ui_ReturnToScene();
    return 0;
  }
  s.page = page - 1;
  s.focus = 0;
  s.dragging = 0;
  s.gridColumn = s.gridRow = 0;
  ConfigUi_DrawNow(1);
  Trans_Start(142, 300);
  return 1;
}

void ConfigUi_ResetState() {
  if (g_ConfigScreen.open || g_ConfigBuffers.frameCount) FreePictures();
  g_ConfigScreen = ConfigScreenState{};
}

// ---- controls -------------------------------------------------------------------------------

const ConfigOptionGroup* ConfigUi_GroupOf(int page, int id) {
  for (const ConfigOptionGroup& g : kGroups)
    if (g.page == page && id >= g.first && id < g.first + g.count) return &g;
  return nullptr;
}

i32 ConfigUi_GroupValue(const ConfigOptionGroup& g) {
  const GameSettings& s = g_Settings;
  const bool locked = g_InputLocked != 0;
  switch (g.page * 100 + g.first) {
    case 1:
      return s.DisplayMode != 0 ? 1 : 0;
    case 3:
      return g_Viewport ? (i32)g_Viewport->fitMode : -1;
    case 7:
      return locked ? 0 : s.EffectSkip;
    case 10:
      return s.Dialog;
    case 12:
      return s.DisableCursor;
    case 14:
      return locked ? 0 : s.DeactivePlay;
    case 16:
      return s.CursorHide;
    case 19:
      return s.RButtonMode;
    case 101:
      return Cfg_EffectiveMsgSpeed();
    case 107:
      return s.SkipType;
    case 110:
      return s.SelSkip;
    case 112:
      return s.SelAuto;
    case 204:
      return s.VoiceSkip;
    case 207:
      return s.DisablePan;
    default:
      return -1;
  }
}

int ConfigUi_IsOptionOff(int id) {
  if (id == 104 && UiLimitedVar()) return 0;
  if (id == 105 && (!g_SaveScreen.anySaveExists || g_SaveForbidden)) return 0;
  const ConfigOptionGroup* g = ConfigUi_GroupOf(PageIndex(), id);
  if (!g) return 1;
  return ConfigUi_GroupValue(*g) == g->values[id - g->first] ? 0 : 1;
}

int ConfigUi_HitTest(i32 x, i32 y) {
  const ConfigScreenState& s = g_ConfigScreen;
  if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return -1;
  if (s.dragging) return s.focus;
  const u8* ids = g_ConfigBuffers.idMask;
  if (!ids) return 0;
  const int id = ids[(size_t)y * SCREEN_WIDTH + (size_t)x];
  if (id == 108 && s.noClose) return 0;
  if (id == 104 && UiLimitedVar()) return 0;
  if (id == 105 && (!g_SaveScreen.anySaveExists || g_SaveForbidden)) return 0;
  return id;
}

int ConfigUi_NavFirst() {
  ConfigScreenState& s = g_ConfigScreen;
  NavCell cell{};
  const int id = Ui_NavFirst(kGrids[PageIndex()], &cell, UsableForNav, nullptr);
  s.gridColumn = (i32)cell.column;
  s.gridRow = (i32)cell.row;
  return id;
}
void ConfigUi_FocusInRow(int id) {
  ConfigScreenState& s = g_ConfigScreen;
  s.focus = id;
  if (s.gridRow < 0 || s.gridRow >= NAV_ROWS) return;
  for (int c = 0; c < NAV_COLUMNS; ++c)
    if (kGrids[PageIndex()].cells[s.gridRow][c] == id) {
      s.gridColumn = c;
      return;
    }
}

int ConfigUi_NavUp() { return Move(NAV_UP); }
int ConfigUi_NavLeft() { return Move(NAV_LEFT); }
int ConfigUi_NavDown() { return Move(NAV_DOWN); }
int ConfigUi_NavRight() { return Move(NAV_RIGHT); }

// ---- the mixer's change --------------------------------------------------------------------

void ConfigUi_OnMixerChange() {
  // The master slider is on page 3. A frame other events asked for stays asked for.
  if (g_ConfigScreen.open && g_ConfigScreen.page == 2) {
    g_ConfigScreen.redraw = 1;
    g_ForceFrame = 1;
  }
}

// ---- keys and pad --------------------------------------------------------------------------

void ConfigUi_OnKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  if (!f.mouseMode) {
    auto nav = [&](bool fresh, int (*fn)()) {
      if (!fresh) return;
      int id = fn();
      if (id != g_ConfigScreen.focus) {
        g_ConfigScreen.focus = id;
        g_ConfigScreen.redraw = 1;
        Sound(UI_SOUND_MOVE);
      }
    };
    nav(f.FreshUp(), ConfigUi_NavUp);
    nav(f.FreshLeft(), ConfigUi_NavLeft);
    nav(f.FreshDown(), ConfigUi_NavDown);
    nav(f.FreshRight(), ConfigUi_NavRight);
  }
  if (f.Decide()) ConfigUi_OnAction(1, 0, 0, f.window);
  if (f.CancelPlus() && g_ConfigScreen.open) {
    Sound(UI_SOUND_CANCEL);
    ConfigUi_Close(300);
    Ui_ReturnToScene();
  }
}

// ---- the script -----------------------------------------------------------------------------

void Scr_RegisterConfigCommands() { Scr_RegisterCommand(OP_OPEN_CONFIG, CmdOpenConfig); }
