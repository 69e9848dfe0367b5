// The click-map: loading its table and mask, the hit test, the keys' grid, the reload
// after a game save, and the keys and pad while it is open.
#include "ui/click_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "gfx/transition.h"
#include "script/vars.h"
#include "ui/click_map_state.h"
#include "ui/key_dispatch.h"
#include "ui/key_parts.h"
#include "ui/nav_grid.h"

using namespace ui_keys;

// Grid() fills a NavGrid by a raw byte copy of the state's grid, so both types need the same size;
// a change to either one stops the build here.
static_assert(sizeof(ClickMapTable::grid) == sizeof(NavGrid));

namespace {

// The open click-map's mask (the state's pointer fields are placeholders).
u8* g_MaskRaw;
// Points at the pixels that Img_LoadMask gave along with g_MaskRaw. Only g_MaskRaw is passed to
// free, so the two are set and cleared together; a null g_Mask makes every hit test return 0.
u8* g_Mask;

// Built byte by byte because the fields are not aligned: the region variables start at offset 4 +
// 13 = 17.
u32 U32At(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

// The table's bytes, from the archive or a loose file; one byte more than a whole table
// tells an oversized file.
bool ReadTable(const char* tblName, const char* archive, u8* buf, size_t capacity, size_t* got) {
  FILE* f = nullptr;
  if (archive && *archive) {
    u32 size = 0;
    f = Arc_OpenEntry(archive, tblName, &size, g_Settings.InstallType != 0);
  } else {
    ArcEntryStream s;
    Arc_OpenEntryInDir(nullptr, &s, tblName, nullptr);
    f = s.file;
  }
  if (!f) return false;
  *got = std::fread(buf, 1, capacity, f);
  // A short read is not an error here; ClickMap_ParseTable rejects it by its size. The error flag
  // has to be read before fclose ends the stream.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

NavGrid Grid() {
  NavGrid g;
  std::memcpy(g.cells, g_ClickMap.grid, sizeof g.cells);
  return g;
}

int Live(int id, void*) { return ClickMap_IsLive(id); }

// Stores the new grid position but only returns the id; the caller writes currentId, which the
// next move starts from.
i16 Move(NavDirection d) {
  ClickMapState& s = g_ClickMap;
  NavCell cell{s.gridColumn, s.gridRow};
  const int id = Ui_NavMove(Grid(), &cell, s.currentId, d, NAV_ORDER_CLICKMAP, Live, nullptr);
  s.gridColumn = cell.column;
  s.gridRow = cell.row;
  return (i16)id;
}

}  // namespace

int ClickMap_ParseTable(const u8* bytes, size_t size, ClickMapTable* out) {
  // The exact size, 4 + 13 + 255 * 4 + 25 * 16 = 1437, lets the reads below go without bounds
  // checks.
  if (!bytes || !out || size != CLICKMAP_TBL_SIZE) return 0;
  const u8* p = bytes;
  out->header = U32At(p);
  p += 4;
  std::memcpy(out->baseName, p, CLICKMAP_BASE_NAME_SIZE);
  // Load prints this name with %s, so it must end inside its field. On this failure out is already
  // partly filled and must not be used.
  if (!std::memchr(out->baseName, 0, CLICKMAP_BASE_NAME_SIZE)) return 0;
  p += CLICKMAP_BASE_NAME_SIZE;
  for (u32& v : out->regionVar) {
    v = U32At(p);
    p += 4;
  }
  std::memcpy(out->grid, p, sizeof out->grid);
  return 1;
}

int ClickMap_Load(const char* tblName, const char* archive) {
  ClickMapState& s = g_ClickMap;
  // Closing first means that a failure further down leaves nothing open.
  if (s.open) ClickMap_Free();
  // The state's name field holds "<name>.tbl" and its NUL.
  if (!tblName || !*tblName || std::strlen(tblName) >= sizeof s.name) return 0;
  u8 bytes[CLICKMAP_TBL_SIZE + 1];
  size_t got = 0;
  ClickMapTable t{};
  if (!ReadTable(tblName, archive, bytes, sizeof bytes, &got) || !ClickMap_ParseTable(bytes, got, &t)) return 0;

  // The mask's size and its pixels come from the one archive that holds it.
  char maskName[CLICKMAP_BASE_NAME_SIZE + 4];
  // The longest base name has 12 characters; with ".msk" and the NUL that makes 17, exactly the
  // buffer.
  std::snprintf(maskName, sizeof maskName, "%s.msk", t.baseName);
  u8* raw = nullptr;
  u8* pixels = nullptr;
  u32 w = 0, h = 0;
  if (!Img_LoadMask(Arc_SelectImageArchive(maskName), maskName, 1, &raw, &pixels, &w, &h)) return 0;

  // The record is written only once table and mask are both loaded. tblName must not point into
  // s.name, which is cleared before the copy.
  std::memset(s.name, 0, sizeof s.name);
  std::memcpy(s.name, tblName, std::strlen(tblName));
  s.header = t.header;
  std::memcpy(s.regionVar, t.regionVar, sizeof s.regionVar);
  std::memcpy(s.grid, t.grid, sizeof s.grid);
  s.maskWidth = w;
  s.maskHeight = h;
  s.maskBlock = s.mask = 0;
  g_MaskRaw = raw;
  g_Mask = pixels;
  s.open = 1;
  return 1;
}

void ClickMap_Free() {
  std::free(g_MaskRaw);
  g_MaskRaw = g_Mask = nullptr;
  std::memset(&g_ClickMap, 0, sizeof g_ClickMap);
}

int ClickMap_IsLive(int r) {
  if (r < 1 || r > 255) return 0;
  // Region ids count from 1 and the array from 0: region 255 reads regionVar[254].
  const u32 var = g_ClickMap.regionVar[r - 1];
  return var < CLICKMAP_VAR_LIMIT && Scr_GetVarSigned((int)var) != 0;
}

i16 ClickMap_HitTest(i32 x, i32 y) {
  const ClickMapState& s = g_ClickMap;
  // The signs are tested before the casts, since a negative coordinate would turn into a huge
  // unsigned one.
  if (!g_Mask || x < 0 || y < 0 || (u32)x >= s.maskWidth || (u32)y >= s.maskHeight) return 0;
  // The mask is stored row by row: with a width of 800, point (5, 2) reads byte 1605.
  const int r = g_Mask[(size_t)y * s.maskWidth + (size_t)x];
  return ClickMap_IsLive(r) ? (i16)r : 0;
}

i16 ClickMap_NavFirst() {
  ClickMapState& s = g_ClickMap;
  NavCell cell{};
  const int id = Ui_NavFirst(Grid(), &cell, Live, nullptr);
  s.gridColumn = cell.column;
  s.gridRow = cell.row;
  return (i16)id;
}
i16 ClickMap_NavUp() { return Move(NAV_UP); }
i16 ClickMap_NavLeft() { return Move(NAV_LEFT); }
i16 ClickMap_NavDown() { return Move(NAV_DOWN); }
i16 ClickMap_NavRight() { return Move(NAV_RIGHT); }

void ClickMap_ClearClick() {
  if (g_ClickMap.open) g_ClickMap.result = 0;
}

int ClickMap_ReloadAfterLoad() {
  ClickMapState& s = g_ClickMap;
  // The save replaced the record, but the mask pointers live outside it and still own the old
  // mask.
  std::free(g_MaskRaw);
  g_MaskRaw = g_Mask = nullptr;
  s.maskBlock = s.mask = 0;
  // A damaged save may hold any cell; the keys start from the nearest one in the grid.
  if (s.gridColumn >= (u32)NAV_COLUMNS) s.gridColumn = NAV_COLUMNS - 1;
  if (s.gridRow >= (u32)NAV_ROWS) s.gridRow = NAV_ROWS - 1;
  if (!s.open) return 1;
  // Marked closed so that ClickMap_Load does not call ClickMap_Free, which would wipe the result,
  // current id and grid position from the save. It also stays closed if the load fails.
  s.open = 0;
  char name[sizeof s.name];
  // A local copy, because ClickMap_Load clears s.name before it copies the name in; the last byte
  // is forced to NUL in case the saved name has none.
  std::memcpy(name, s.name, sizeof name);
  name[sizeof name - 1] = 0;
  return ClickMap_Load(name, Arc_SelectImageArchive(name));
}

// ---- 14: the click-map -----------------------------------------------------------------
void ClickMap_OnKeys(const UiKeyFrame& f) {
  // Each move is stored before the next test, so two directions in one frame make two moves, the
  // second from where the first ended.
  if (f.FreshUp()) g_ClickMap.currentId = ClickMap_NavUp();
  if (f.FreshLeft()) g_ClickMap.currentId = ClickMap_NavLeft();
  if (f.FreshDown()) g_ClickMap.currentId = ClickMap_NavDown();
  if (f.FreshRight()) g_ClickMap.currentId = ClickMap_NavRight();
  if (f.PadPressed(8)) g_ClickMap.result = 2;
  if (f.PadPressed(9)) g_ClickMap.result = 3;
  if (f.PadPressed(12)) g_ClickMap.result = 4;
  if (f.PadPressed(13)) g_ClickMap.result = 5;
  // Later lines win: decide replaces a pad button's result, and cancel replaces decide.
  if (f.Decide()) g_ClickMap.result = 1;
  if (f.Cancel()) g_ClickMap.result = -1;
  const u32 padButtons = UiPadBit(4) | UiPadBit(5) | UiPadBit(8) | UiPadBit(9) | UiPadBit(12) | UiPadBit(13);
  if (!f.KeyPressed(UI_KEY_RETURN | UI_KEY_SPACE) && !(f.pad->pressed & padButtons)) g_ClickMap.result = 0;
}
