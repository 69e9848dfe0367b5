// The shortcut bar: opening and closing, the actions, its drawing, the hit test and the
// keyboard grid (its keys and pad are in shortcut_keys.cpp).
#include "ui/shortcut_bar.h"

#include <cstdlib>
#include <cstring>

#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/overlays.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "script/commands_system.h"
#include "script/system_save.h"
#include "script/vars.h"
#include "ui/config_screen.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/save_screen.h"
#include "ui/nav_grid.h"
#include "ui/yes_no.h"

using namespace ui_keys;

ShortcutBarState g_ShortcutBar;
u32 g_ShortcutOpen, g_ShortcutAction;

namespace {

constexpr const char* kImage = "shortcut.kel";
constexpr const char* kMasks = "shortcut.msk";
constexpr const char* kIds = "shortip.msk";
constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
static_assert(SHORTCUT_FRAME_MAX == SLOT_SCREEN_IMAGE_COUNT);

// Frames of the open bar in slots 923..; 0 while closed.
int g_ShortcutFrameCount;

// Close and title above save and load; the config pages left of them.
NavGrid MakeGrid() {
  NavGrid g{};
  g.cells[0][3] = 6;
  g.cells[0][4] = 7;
  for (int c = 0; c < 5; ++c) g.cells[1][c] = (u8)(c + 1);
  return g;
}
const NavGrid kGrid = MakeGrid();

int Usable(int id, void*) { return Shortcut_IsEnabled(id); }

int Move(NavDirection d) {
  ShortcutBarState& s = g_ShortcutBar;
  NavCell cell{(u32)s.gridColumn, (u32)s.gridRow};
  const int id = Ui_NavMove(kGrid, &cell, s.focus, d, NAV_ORDER_STANDARD, Usable, nullptr);
  s.gridColumn = (i32)cell.column;
  s.gridRow = (i32)cell.row;
  return id;
}

// Everything the open bar holds: its frames' slots and the id mask.
void ReleaseBar() {
  ShortcutBarState& s = g_ShortcutBar;
  std::free(s.idMaskBlock);
  s.idMaskBlock = s.idMask = nullptr;
  for (int f = 1; f <= g_ShortcutFrameCount; ++f) Gfx_ReleaseSurface(SLOT_SCREEN_IMAGE_FIRST - 1 + f);
  g_ShortcutFrameCount = 0;
  g_ShortcutOpen = 0;
}

bool LoadPictures() {
  ShortcutBarState& s = g_ShortcutBar;
  const char* archive = Arc_SelectImageArchive(kImage);
  const u32 count = Kel_GetFrameCount(archive, kImage);
  // The records and slots end at 101 frames.
  if (count == 0 || count > (u32)SHORTCUT_FRAME_MAX) return false;
  std::memset(s.frameRecords, 0, sizeof s.frameRecords);
  g_ShortcutFrameCount = (int)count;
  for (u32 f = 1; f <= count; ++f) {
    u32 depth = 0;
    if (!Img_LoadToSurfaceWithRect(SLOT_SCREEN_IMAGE_FIRST - 1 + (int)f, (int)f, archive, kImage,
                                   &s.frameRecords[f - 1], &depth))
      return false;
  }
  if (!Ui_LoadScreenMasks(s.frameRecords, (int)count, kMasks, 0, 255)) return false;
  // The hit test indexes the mask as the screen's pixels: any other size is refused.
  return Img_LoadMaskOfSize(Arc_SelectImageArchive(kIds), kIds, 1, SCREEN_WIDTH, SCREEN_HEIGHT, 0, &s.idMaskBlock,
                            &s.idMask) != 0;
}

}  // namespace

int Shortcut_Open() {
  ShortcutBarState& s = g_ShortcutBar;
  if (g_ShortcutOpen) ReleaseBar();
  Gfx_CreateSurface(SLOT_TRANS_TEMP_B, SCREEN_WIDTH, SCREEN_HEIGHT);
  Gfx_CopyScreenSlot(SLOT_TRANS_TEMP_B, SLOT_SCREEN);
  Ui_PauseGameClock();
  Ui_RedrawScene(0, 0);
  if (!LoadPictures()) {
    // Nothing of the bar stays: the picture it covered comes back and the clock runs on.
    ReleaseBar();
    Gfx_CopyScreenSlot(SLOT_SCREEN, SLOT_TRANS_TEMP_B);
    Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
    Ui_ResumeGameClock(0);
    Ui_ReturnToScene();
    return 0;
  }
  g_ShortcutOpen = 1;
  g_UiRedraw = 1;
  s.focus = 0;
  s.gridColumn = s.gridRow = 0;
  Shortcut_Draw();
  // The wipe runs from the picture before the opening to the bar.
  Gfx_CopyScreenSlot((int)g_Transition.shownPage, SLOT_TRANS_TEMP_B);
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
  Trans_Start(142, 300);
  Overlay_ArmFrameFade(300);
  return 1;
}

namespace {

// A screen the bar hands over to that could not open leaves nothing on the screen: back
// to the scene, whose return resumes the clock.
void ReturnUnlessOpened(int opened) {
  if (!opened && !g_SceneReturnPending && !Ui_ConfigOpen() && !Ui_SaveLoadOpen()) Ui_ReturnToScene();
}

}  // namespace

void Shortcut_RunAction(int closeOnly, int cancel) {
  if (!closeOnly) Sound(g_ShortcutAction == 0 && cancel ? UI_SOUND_CANCEL : UI_SOUND_DECIDE);
  ReleaseBar();
  if (closeOnly) return;
  // Without any save the load button's action (which the pad can ask for) is config page 3.
  if (!g_SaveScreen.anySaveExists && g_ShortcutAction == 5) g_ShortcutAction = 3;
  const int limited = UiLimitedVar() ? 1 : 0;
  switch (g_ShortcutAction) {
    case 0:
      Ui_ReturnToScene();
      break;
    case 1:
    case 2:
    case 3:
      ReturnUnlessOpened(ConfigUi_Open((int)g_ShortcutAction, limited));
      break;
    case 4:
    case 5:
      g_UiLimitedMode = (u32)limited;
      ReturnUnlessOpened(SaveUi_Open(g_ShortcutAction == 5 ? 1 : 0, 1));
      break;
    default:
      break;
  }
}

// Record r (w, h, x, y) copies (0, 0)-(w, h) of its slot to (x, y).
void Shortcut_Draw() {
  const ShortcutBarState& s = g_ShortcutBar;
  if (!g_ShortcutOpen) return;
  const int target = (int)g_Transition.targetPage;
  GfxRect rects[2 * 8];  // pairs 1..7: the buttons
  BltListEntry list[9];
  int n = 0;
  auto add = [&](int record) {
    const KelFrameRecord& r = s.frameRecords[record];
    GfxRect& src = rects[2 * n];
    GfxRect& dst = rects[2 * n + 1];
    src = {0, 0, (i32)r.width, (i32)r.height};
    dst = {(i32)r.x, (i32)r.y, (i32)(r.x + r.width), (i32)(r.y + r.height)};
    list[n++] = {target, SLOT_SCREEN_IMAGE_FIRST + record, &src, &dst, 0};
  };
  list[n++] = {target, SLOT_SCREEN_IMAGE_FIRST, &kScreenRect, &kScreenRect, 0};
  const bool limitedVar = UiLimitedVar();
  const bool readVar = Scr_GetVar(VAR_READ_SWITCH) != 0;
  const bool anySave = g_SaveScreen.anySaveExists != 0;
  for (int b = 0; b < 7; ++b) {
    const int id = b + 1;
    int record = s.focus == id ? 2 * b + 2 : 2 * b + 1;
    // Variable 995 only changes the look of save and load: they still work.
    if (id == 4 && (limitedVar || readVar || g_SaveForbidden)) record = 18;
    if (id == 5 && (!anySave || g_SaveForbidden || readVar)) record = 19;
    if (id == 6 && limitedVar) record = 20;
    add(record);
  }
  list[n] = {BLT_LIST_END, 0, nullptr, nullptr, 0};
  Gfx_BltFastList(list);
}

int Shortcut_IsEnabled(int id) {
  if (UiLimitedVar() && (id == 4 || id == 6)) return 0;
  if (!g_SaveScreen.anySaveExists && id == 5) return 0;
  if (g_SaveForbidden && (id == 4 || id == 5)) return 0;
  return 1;
}

int Shortcut_HitTest(i32 x, i32 y) {
  if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return -1;
  const u8* mask = g_ShortcutBar.idMask;
  if (!mask) return 0;
  const int id = mask[(size_t)y * SCREEN_WIDTH + (size_t)x];
  return Shortcut_IsEnabled(id) ? id : 0;
}

int Shortcut_NavFirst() {
  ShortcutBarState& s = g_ShortcutBar;
  NavCell cell{};
  const int id = Ui_NavFirst(kGrid, &cell, Usable, nullptr);
  s.gridColumn = (i32)cell.column;
  s.gridRow = (i32)cell.row;
  return id;
}
int Shortcut_NavUp() { return Move(NAV_UP); }
int Shortcut_NavLeft() { return Move(NAV_LEFT); }
int Shortcut_NavDown() { return Move(NAV_DOWN); }
int Shortcut_NavRight() { return Move(NAV_RIGHT); }

void Shortcut_RestoreAfterDeviceLoss() {
  if (!g_ShortcutOpen) return;
  Ui_RedrawScene(0, 0);
  Ui_LoadScreenMasks(g_ShortcutBar.frameRecords, g_ShortcutFrameCount, kMasks, 0, 255);
  g_UiRedraw = 1;
}

void Shortcut_ResetState() {
  ReleaseBar();
  std::memset(&g_ShortcutBar, 0, sizeof g_ShortcutBar);
  g_ShortcutAction = 0;
}
