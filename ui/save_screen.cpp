// The save/load screen: opening and closing, its pages and thumbnails, its drawing, the
// hit test, the keyboard grid and the buttons, and the keys and pad while it is open.
#include "ui/save_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/effects.h"
#include "gfx/overlays.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "script/game_save.h"
#include "script/save_slots.h"
#include "script/save_thumbnail.h"
#include "script/system_save.h"
#include "text/font.h"
#include "text/glyph_render.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "ui/config_screen.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/nav_grid.h"
#include "ui/shortcut_bar.h"
#include "ui/yes_no.h"

using namespace ui_keys;

SaveScreenState g_SaveScreen;
u32 g_SaveScreenMode[2];
u32 g_UiLimitedMode;

namespace {

// The frames of the mode's picture go to slots 923.. and stop below the thumbnails.
constexpr int kMaxFrames = SLOT_SAVE_THUMB_FIRST - SLOT_SCREEN_IMAGE_FIRST;
static_assert(kMaxFrames == 32);
constexpr int kFramesUsed = 21;  // records 0..20 are drawn
constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr size_t kScreenPixels = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT;

// What the open screen holds besides its state block; process lifetime, empty while closed.
struct SaveScreenBuffers {
  KelFrameRecord frames[kMaxFrames];
  int frameCount;
  u8* idMaskRaw;
  u8* idMask;
  u32 idMaskWidth, idMaskHeight;
  u8* textAlphaRaw;
  u8* textAlpha;
  char dates[12][64];
  char times[12][32];
};
SaveScreenBuffers g_SaveBuffers;

// The NEW badge's mask (process lifetime, beside SLOT_NEW_MARK).
u8* g_NewMaskRaw;
u8* g_NewMask;

// Rows 0..11 of the two grids; the rest of the 25 rows are empty.
NavGrid MakeGrid(int otherSwitch) {
  NavGrid g{};
  const u8 top[5] = {0, 36, 36, 37, 37};
  const u8 second[5] = {30, 31, 32, (u8)otherSwitch, 35};
  for (int c = 0; c < 5; ++c) {
    g.cells[0][c] = top[c];
    g.cells[1][c] = second[c];
  }
  for (int r = 2; r <= 10; ++r) {
    g.cells[r][0] = (u8)(20 + r - 2);
    for (int c = 1; c <= 4; ++c) g.cells[r][c] = (u8)(1 + 4 * ((r - 2) / 3) + c - 1);
  }
  g.cells[11][0] = 29;
  return g;
}
const NavGrid kSaveGrid = MakeGrid(34);
const NavGrid kLoadGrid = MakeGrid(33);

bool LockedClose() { return g_UiLimitedMode && UiLimitedVar(); }

int UsableForNav(int id, void*) {
  const SaveScreenState& s = g_SaveScreen;
  if (id == 0 || id == 20 + s.page) return 0;
  if (id == 34 && !s.anySaveExists) return 0;
  if (g_UiLimitedMode && (id == 33 || (id == 36 && UiLimitedVar()))) return 0;
  return 1;
}

int Move(NavDirection d) {
  SaveScreenState& s = g_SaveScreen;
  NavCell cell{(u32)s.gridColumn, (u32)s.gridRow};
  const int id =
      Ui_NavMove(s.mode ? kLoadGrid : kSaveGrid, &cell, s.cursor, d, NAV_ORDER_STANDARD, UsableForNav, nullptr);
  s.gridColumn = (i32)cell.column;
  s.gridRow = (i32)cell.row;
  return id;
}

// Position i's offset in the grid: 204 apart across, 138 down, the third row a pixel higher.
i32 CellX(int i) { return 204 * (i % 4); }
i32 CellY(int i) { return 138 * (i / 4) - (i / 4 == 2 ? 1 : 0); }

// The save slot shown at position i (0..11) of the current page; 999 for none.
int SlotAt(int i) {
  const SaveScreenState& s = g_SaveScreen;
  if (s.page >= 0 && s.page < 9) return 12 * s.page + i + 1;
  return s.quickList[i];
}

const char* MaskName(int mode) { return mode ? "load.msk" : "save.msk"; }

bool LoadPictures(int mode) {
  SaveScreenBuffers& b = g_SaveBuffers;
  const char* image = mode ? "load.kel" : "save.kel";
  const char* mask = MaskName(mode);
  const char* ids = mode ? "loadip.msk" : "saveip.msk";
  // The composition reads records 0..20; more than 32 frames would run into the thumbnails.
  if (!Ui_LoadScreenFrames(image, kFramesUsed, kMaxFrames, b.frames, &b.frameCount)) return false;
  if (!Ui_LoadScreenMasks(b.frames, b.frameCount, mask, 0, 255)) return false;
  if (!Img_LoadMask(Arc_SelectImageArchive(ids), ids, 1, &b.idMaskRaw, &b.idMask, &b.idMaskWidth, &b.idMaskHeight))
    return false;
  if (!Gfx_CreateSurface(SLOT_SAVE_DATES, SCREEN_WIDTH, SCREEN_HEIGHT)) return false;
  b.textAlpha = Img_AllocAligned(kScreenPixels, &b.textAlphaRaw);
  return b.textAlpha != nullptr;
}

void BuildQuickList() {
  const int n = Save_NewestQuickSlot();
  for (int j = 0; j < 12; ++j) {
    int s = n - j;
    if (s < QUICK_SAVE_FIRST_SLOT) s += 12;
    g_SaveScreen.quickList[j] = n >= QUICK_SAVE_FIRST_SLOT ? s : 999;
  }
}

void LoadPageThumbnails() {
  for (int i = 0; i < 12; ++i) SaveUi_LoadSlotThumbnail(SlotAt(i), i + 1);
}

void CaptureThumbnail() {
  if (g_ThumbCaptured) return;
  Msg_RebuildTextImage(1);
  Ui_RedrawScene(1, 1);
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
  g_ThumbCaptured = Fx_MakeThumbnail(&g_ThumbBuffer, (u32)g_Settings.UseFilt) ? 1 : 0;
  Ui_RedrawScene(0, 0);
}

void DropThumbnail() {
  g_ThumbCaptured = 0;
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
}

// The date and time of a slot's file as the screen shows them; dashes without a file or
// when its time cannot be turned into a local date.
void FormatDate(int slot, char* date, size_t dateSize, char* time, size_t timeSize) {
  i64 seconds = 0;
  struct tm local {};
  bool ok = slot >= SAVE_SLOT_FIRST && slot <= QUICK_SAVE_LAST_SLOT && Save_SlotTime(slot, 0, &seconds);
  const time_t when = (time_t)seconds;
  ok = ok && localtime_r(&when, &local) != nullptr;
  if (!ok) {
    std::snprintf(date, dateSize, "----/--/--");
    std::snprintf(time, timeSize, "--:--");
    return;
  }
  std::snprintf(date, dateSize, "%4d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::snprintf(time, timeSize, "%02d:%02d", local.tm_hour, local.tm_min);
}

void DrawDates() {
  SaveScreenBuffers& b = g_SaveBuffers;
  const SaveScreenState& s = g_SaveScreen;
  Gfx_FillSlot(SLOT_SAVE_DATES, 0);
  if (b.textAlpha) std::memset(b.textAlpha, 0, kScreenPixels);
  u8* alpha = g_FontClearType ? b.textAlpha : nullptr;
  const int colour = s.page == 9 && s.mode == 0 ? 0 : 2;
  const char* face = Cfg_GetFontFace(0);
  for (int i = 0; i < 12; ++i) {
    FormatDate(SlotAt(i), b.dates[i], sizeof b.dates[i], b.times[i], sizeof b.times[i]);
    const i32 x = 328 + CellX(i), y = 329 + CellY(i);
    Text_DrawToSurface(SLOT_SAVE_DATES, colour, x, y, 8, 16, face, b.dates[i], alpha, nullptr, 0, 0);
    Text_DrawToSurface(SLOT_SAVE_DATES, colour, x + 90, y, 8, 16, face, b.times[i], alpha, nullptr, 0, 0);
  }
}

// Record index of function button b (ids 30 + b) as drawn now.
int ButtonRecord(int b) {
  const SaveScreenState& s = g_SaveScreen;
  const int id = 30 + b;
  const bool lockedVar = g_UiLimitedMode && UiLimitedVar();
  if (id == 34 && (!s.anySaveExists || lockedVar)) return 15;
  if (id == 33 && lockedVar) return 15;
  if (id == 36 && UiLimitedVar()) return 16;
  const int missing = s.mode ? 4 : 3;
  const int record = b < missing ? 2 * b + 1 : 2 * b - 1;
  return record + (s.cursor == id ? 1 : 0);
}

}  // namespace

// ---- opening and closing ----------------------------------------------------------------

int SaveUi_Open(int mode, int resetCursor) {
  SaveScreenState& s = g_SaveScreen;
  mode = mode ? 1 : 0;
  if (resetCursor || s.cursor == (mode == 0 ? 33 : 34) || (s.cursor == 36 && UiLimitedVar())) s.cursor = 0;
  if (s.open) SaveUi_FreeTextures();
  Gfx_CreateSurface(SLOT_TRANS_TEMP_B, SCREEN_WIDTH, SCREEN_HEIGHT);
  Gfx_CopyScreenSlot(SLOT_TRANS_TEMP_B, SLOT_SCREEN);
  Ui_PauseGameClock();
  Ui_RedrawScene(0, 0);
  if (!LoadPictures(mode)) {
    // Nothing of the screen stays: the picture it covered comes back, the clock runs on
    // and the game returns to its scene.
    Gfx_CopyScreenSlot(SLOT_SCREEN, SLOT_TRANS_TEMP_B);
    Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
    SaveUi_Close(300);
    Ui_ResumeGameClock(0);
    Ui_ReturnToScene();
    return 0;
  }
  if (s.page < 0 || s.page > 9) s.page = 0;
  BuildQuickList();
  LoadPageThumbnails();
  if (mode == 0 || !g_UiLimitedMode) CaptureThumbnail();
  g_SkipMode = 0;
  s.newestSlot = Save_FindNewest(0, 0);
  s.mode = mode;
  s.open = 1;
  g_SaveScreenMode[0] = mode == 0;
  g_SaveScreenMode[1] = mode == 1;
  g_UiRecompose = 1;
  SaveUi_Compose();
  Gfx_CopyScreenSlot((int)g_Transition.shownPage, SLOT_TRANS_TEMP_B);
  Trans_Start(142, 300);
  Overlay_ArmFrameFade(300);
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
  return 1;
}

void SaveUi_FreeTextures() {
  for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++slot)
    Gfx_ReleaseSurface(slot);
  SaveScreenBuffers& b = g_SaveBuffers;
  std::free(b.idMaskRaw);
  std::free(b.textAlphaRaw);
  b = SaveScreenBuffers{};
  g_SaveScreen.open = 0;
}

void SaveUi_RestoreAfterDeviceLoss() {
  const SaveScreenBuffers& b = g_SaveBuffers;
  if (!g_SaveScreen.open) return;
  // The frames came back as loaded, before their blend over the scene behind them.
  Ui_RedrawScene(0, 0);
  Ui_LoadScreenMasks(b.frames, b.frameCount, MaskName(g_SaveScreen.mode), 0, 255);
  // The thumbnails came from the save files, which no slot reloads from: read them again.
  LoadPageThumbnails();
  g_UiRecompose = 1;
  g_UiRedraw = 1;
  SaveUi_Compose();
}

void SaveUi_Close(u32 returning) {
  SaveUi_FreeTextures();
  DropThumbnail();
  g_UiLimitedMode = 0;
  g_SaveScreenMode[0] = g_SaveScreenMode[1] = 0;
  if (returning == 0) Ui_ResumeGameClock(0);
}

void SaveUi_ResetState() {
  if (g_SaveScreen.open) SaveUi_FreeTextures();
  // What the screen shows of the files on disk is read again, as at start-up: a reset game
  // (a load, the title) still has its saves.
  SaveScreenState& s = g_SaveScreen;
  s = SaveScreenState{};
  const NewestSaves newest = Save_FindNewestSaves();
  s.newestSlot = newest.any;
  if (s.newestSlot > 0) s.page = (s.newestSlot - 1) / 12;
  s.quickSaveExists = newest.quick >= 0;
  // The newest was sought among every slot, quick ones included: only the auto-save is
  // left to look for.
  s.anySaveExists = s.newestSlot >= 0 || Save_SlotExists(1, 1);
  g_SaveScreenMode[0] = g_SaveScreenMode[1] = 0;
  g_UiLimitedMode = 0;
}

// ---- pages and thumbnails ---------------------------------------------------------------

void SaveUi_SetPage(int page, int byKey) {
  SaveScreenState& s = g_SaveScreen;
  if (page < 0 || page > 9) return;
  if (byKey && s.cursor >= 20 && s.cursor <= 29) {
    s.cursor = page == 9 ? 20 : 21 + page;
    s.gridColumn = 0;
    s.gridRow = s.cursor - 20 + 2;
  }
  s.page = page;
  LoadPageThumbnails();
  s.open = 1;
  g_UiRecompose = 1;
  SaveUi_Compose();
  Trans_Start(0, 0);
  Overlay_ArmFrameFade(0);
}

void SaveUi_LoadSlotThumbnail(int slot, int position) {
  if (position < 1 || position > SLOT_SAVE_THUMB_COUNT) return;
  const int target = SLOT_SAVE_THUMB_FIRST + position - 1;
  Gfx_ReleaseSurface(target);
  if (slot < SAVE_SLOT_FIRST || slot > QUICK_SAVE_LAST_SLOT) return;
  std::vector<u8> planes;
  u32 w = 0, h = 0;
  if (!Save_ReadThumbnail(slot, &planes, &w, &h)) return;
  if (Gfx_CreateSurface(target, (i32)w, (i32)h))
    Gfx_UploadImage(planes.data(), target, (i32)w, (i32)h, 0, nullptr, nullptr, 0);
}

int SaveUi_LoadNewMark() {
  std::free(g_NewMaskRaw);
  g_NewMaskRaw = g_NewMask = nullptr;
  const char* name = "new.kel";
  const char* mask = "new.msk";
  if (!Img_LoadToSurface(SLOT_NEW_MARK, 1, Arc_SelectImageArchive(name), name, 0)) return 0;
  i32 w = 0, h = 0;
  Gfx_GetSurfaceSize(SLOT_NEW_MARK, &w, &h);
  // A mask of another size than its picture is refused like a missing one.
  if (!Img_LoadMaskOfSize(Arc_SelectImageArchive(mask), mask, 1, (u32)w, (u32)h, 0, &g_NewMaskRaw, &g_NewMask)) {
    g_NewMaskRaw = g_NewMask = nullptr;
    return 0;
  }
  return 1;
}

// ---- drawing ----------------------------------------------------------------------------

void SaveUi_Compose() {
  const SaveScreenState& s = g_SaveScreen;
  const SaveScreenBuffers& b = g_SaveBuffers;
  if (b.frameCount < kFramesUsed) return;
  const int target = (int)g_Transition.targetPage;
  auto frameSlot = [](int record) { return SLOT_SCREEN_IMAGE_FIRST + record; };
  std::vector<BltListEntry> list;
  std::vector<GfxRect> rects;
  rects.reserve(2 * 32);
  auto add = [&](int record, const GfxRect& src, i32 x, i32 y) {
    rects.push_back(src);
    rects.push_back(GfxRect{x, y, x + (src.right - src.left), y + (src.bottom - src.top)});
    list.push_back({target, frameSlot(record), &rects[rects.size() - 2], &rects.back(), 0});
  };
  auto whole = [&](int record) {
    const KelFrameRecord& r = b.frames[record];
    add(record, GfxRect{0, 0, (i32)r.width, (i32)r.height}, (i32)r.x, (i32)r.y);
  };
  whole(0);
  for (int i = 0; i < 12; ++i) {
    const bool lit = s.cursor == i + 1 && !(s.page == 9 && s.mode == 0);
    const int record = lit ? 18 : 17;
    const KelFrameRecord& r = b.frames[record];
    add(record, GfxRect{CellX(i), CellY(i), CellX(i) + 174, CellY(i) + 128}, (i32)r.x + CellX(i), (i32)r.y + CellY(i));
  }
  for (int t = 0; t < 10; ++t) {
    const int record = t == s.page || s.cursor == 20 + t ? 20 : 19;
    const KelFrameRecord& r = b.frames[record];
    add(record, GfxRect{0, 35 * t, (i32)r.width, 35 * t + 15}, (i32)r.x, (i32)r.y + 35 * t);
  }
  for (int button = 0; button < 8; ++button) {
    if (30 + button == (s.mode ? 34 : 33)) continue;
    whole(ButtonRecord(button));
  }
  list.push_back({BLT_LIST_END, 0, nullptr, nullptr, 0});
  Gfx_BltFastList(list.data());

  if (g_UiRecompose) {
    DrawDates();
    g_UiRecompose = 0;
  }
  for (int i = 0; i < 12; ++i) {
    const GfxRect src{0, 0, 168, 93};  // the top of the thumbnail, under the frame
    const i32 x = 325 + CellX(i), y = 229 + CellY(i);
    Gfx_CopySlotRect(target, SLOT_SAVE_THUMB_FIRST + i, src, GfxRect{x, y, x + src.right, y + src.bottom});
  }
  if (s.newestSlot > 0 && (s.newestSlot - 1) / 12 == s.page && g_NewMask) {
    const int k = s.page == 9 ? 0 : (s.newestSlot - 1) % 12;
    i32 w = 0, h = 0;
    Gfx_GetSurfaceSize(SLOT_NEW_MARK, &w, &h);
    const GfxPoint at{462 + CellX(k), 333 + CellY(k)};
    Blt_Blend({w < 28 ? w : 28, h < 10 ? h : 10}, {0, 0}, target, target, SLOT_NEW_MARK, at, at, 0, g_NewMask,
              BLEND_MASK_ALPHA);
  }
  const GfxRect dateArea{325, 324, 1105, 626};
  if (g_FontClearType && b.textAlpha) {
    const GfxPoint at{dateArea.left, dateArea.top};
    Blt_Blend({dateArea.right - dateArea.left, dateArea.bottom - dateArea.top}, at, target, target, SLOT_SAVE_DATES, at,
              at, 0, b.textAlpha, BLEND_MASK_ALPHA);
  } else {
    Gfx_CopySlotRect(target, SLOT_SAVE_DATES, kScreenRect, kScreenRect, BLT_SRCCOLORKEY);
  }
}

const char* SaveUi_DateText(int position, int timePart) {
  if (position < 1 || position > 12) return "";
  return timePart ? g_SaveBuffers.times[position - 1] : g_SaveBuffers.dates[position - 1];
}

// ---- pointer and keyboard ---------------------------------------------------------------

int SaveUi_HitTest(int x, int y) {
  const SaveScreenBuffers& b = g_SaveBuffers;
  const SaveScreenState& s = g_SaveScreen;
  if (!b.idMask || x < 0 || y < 0 || (u32)x >= b.idMaskWidth || (u32)y >= b.idMaskHeight) return 0;
  const int id = b.idMask[(size_t)y * b.idMaskWidth + (size_t)x];
  if (id == 20 + s.page) return 0;
  if (id == 34 && !s.anySaveExists) return 0;
  if ((id == 33 || id == 36) && LockedClose()) return 0;
  return id;
}

int SaveUi_NavFirst() {
  SaveScreenState& s = g_SaveScreen;
  NavCell cell{};
  const int id = Ui_NavFirst(s.mode ? kLoadGrid : kSaveGrid, &cell, UsableForNav, nullptr);
  s.gridColumn = (i32)cell.column;
  s.gridRow = (i32)cell.row;
  return id;
}
int SaveUi_NavUp() { return Move(NAV_UP); }
int SaveUi_NavDown() { return Move(NAV_DOWN); }
int SaveUi_NavLeft() { return Move(NAV_LEFT); }
int SaveUi_NavRight() { return Move(NAV_RIGHT); }

// ---- the buttons --------------------------------------------------------------------------

int SaveUi_SaveIntoSlot(int position) {
  const SaveScreenState& s = g_SaveScreen;
  if (position < 1 || position > 12 || s.page < 0 || s.page > 8) return 0;
  const int slot = 12 * s.page + position;
  const int written = Save_WriteSlot(slot);
  SaveUi_LoadSlotThumbnail(slot, position);
  g_UiRecompose = g_UiRedraw = 1;
  SaveUi_Compose();
  Trans_Start(25, 300);
  return written;
}

namespace {

// A question asked from the screen: by mouse with nothing highlighted and the pointer
// gliding over to the dialog.
void Ask(u32* pending, int kind, int byMouse) {
  if (Ui_AskQuestion(pending, byMouse ? -1 : 0, kind) && byMouse) GlideToQuestion();
}

void DecideSlot(int k, int byMouse) {
  const SaveScreenState& s = g_SaveScreen;
  if (s.mode == 0) {
    if (s.page < 0 || s.page > 8) return;
    Sound(UI_SOUND_DECIDE);
    if (!Save_SlotExists(12 * s.page + k, 0))
      SaveUi_SaveIntoSlot(k);
    else
      Ask(&g_PendingOverwrite, 1, byMouse);
    return;
  }
  const int slot = s.page >= 0 && s.page < 9 ? 12 * s.page + k : (s.page == 9 ? s.quickList[k - 1] : 0);
  if (slot < SAVE_SLOT_FIRST || slot > QUICK_SAVE_LAST_SLOT || !Save_SlotExists(slot, 0)) return;
  Sound(UI_SOUND_DECIDE);
  g_PendingLoadSlot = slot;
  Ask(&g_PendingLoad, 5, byMouse);
}

}  // namespace

void SaveUi_Activate(int c, int byMouse) {
  const bool saving = g_SaveScreen.mode == 0;
  if (c >= 1 && c <= 12) {
    DecideSlot(c, byMouse);
  } else if (c >= 20 && c <= 29) {
    if (byMouse && c - 20 == g_SaveScreen.page) return;
    Sound(UI_SOUND_DECIDE);
    SaveUi_SetPage(c - 20, byMouse ? 0 : 1);
  } else if (c >= 30 && c <= 32) {
    Sound(UI_SOUND_DECIDE);
    SaveUi_Close(0);
    ConfigUi_Open(c - 29, UiLimitedVar() ? 1 : 0);
  } else if (c == 33) {
    if (!saving && !g_UiLimitedMode) {
      Sound(UI_SOUND_DECIDE);
      SaveUi_Open(0, 0);
    }
  } else if (c == 34) {
    if (saving && !g_UiLimitedMode) {
      Sound(UI_SOUND_DECIDE);
      SaveUi_Open(1, 0);
    }
  } else if (c == 35) {
    Sound(UI_SOUND_DECIDE);
    SaveUi_Close(0);
    Shortcut_Open();
  } else if (c == 36) {
    if (!LockedClose()) {
      Sound(UI_SOUND_DECIDE);
      SaveUi_Close(300);
      Ui_ReturnToScene();
    }
  } else if (c == 37) {
    Sound(UI_SOUND_DECIDE);
    if (LockedClose()) {
      SaveUi_Close(300);
      Scene_Compose(0);
      Trans_Start(142, 300);
    } else {
      Ask(&g_PendingTitle, 2, byMouse);
    }
  }
}

void SaveUi_OnKeys(const UiKeyFrame& f) {
  if (g_Transition.active) return;
  const i32 start = g_SaveScreen.cursor;
  if (!f.mouseMode) {
    auto nav = [&](bool fresh, int (*fn)()) {
      if (!fresh) return;
      int id = fn();
      if (id != g_SaveScreen.cursor) {
        g_SaveScreen.cursor = id;
        g_UiRedraw = 1;
      }
    };
    nav(f.FreshUp(), SaveUi_NavUp);
    nav(f.FreshDown(), SaveUi_NavDown);
    nav(f.FreshLeft(), SaveUi_NavLeft);
    nav(f.FreshRight(), SaveUi_NavRight);
  }
  if (g_SaveScreen.cursor != start) Sound(UI_SOUND_MOVE);
  if (f.FreshPad(8) || f.FreshPad(9)) {
    Sound(UI_SOUND_DECIDE);
    int page = g_SaveScreen.page;
    if (page < 0 || page > 9) page = 0;
    page = f.FreshPad(8) ? (page == 0 ? 9 : page - 1) : (page == 9 ? 0 : page + 1);
    SaveUi_SetPage(page, 1);
    return;
  }
  if (f.Decide()) SaveUi_Activate(g_SaveScreen.cursor, 0);
  if (f.CancelPlus() && g_SaveScreen.open) {
    Sound(UI_SOUND_CANCEL);
    SaveUi_Close(300);
    Ui_ReturnToScene();
  }
}
