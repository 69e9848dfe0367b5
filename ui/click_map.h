// The click-map: clickable regions that the script lays over its own picture. A table
// "<name>.tbl" names the region mask "<base>.msk" (an 8-bit picture, one region id a
// pixel, laid over the screen from (0, 0)), ties each region id 1..255 to the script
// variable that makes it live (non-zero), and gives the keys a 25 x 16 grid of region ids.
// The click-map draws nothing; the input handlers write the current region and a one-frame
// result into g_ClickMap (ui/click_map_state.h), which the script polls.
//
// The .tbl file (1,437 bytes, little-endian): u32 header word; char[13] base name,
// NUL-terminated; u32[255] variable index of regions 1..255; u8[25][16] the grid.
//
// Main thread only.
#pragma once
#include <cstddef>

#include "types.h"

struct UiKeyFrame;

constexpr size_t CLICKMAP_TBL_SIZE = 1437;
constexpr int CLICKMAP_BASE_NAME_SIZE = 13;
constexpr int CLICKMAP_NAME_MAX = 13;  // characters of a script's click-map name (".tbl" follows)
// Region variables index the current game's variables only.
constexpr u32 CLICKMAP_VAR_LIMIT = 1000;

// A .tbl file read into its fields.
struct ClickMapTable {
  u32 header;
  char baseName[CLICKMAP_BASE_NAME_SIZE];
  u32 regionVar[255];
  u8 grid[25][16];
};
// Parses a .tbl file; 0 for a size other than CLICKMAP_TBL_SIZE or a base name without
// its NUL inside its 13 bytes.
int ClickMap_ParseTable(const u8* bytes, size_t size, ClickMapTable* out);

// Loads "<name>.tbl" (tblName, at most 17 bytes) from archive (an archive file name, or
// null or empty for a loose file in the install folder) and its mask from the image
// archive chosen for the mask's name. An open click-map is replaced. A missing or bad
// table, a mask that is missing or not 8 bits deep: 0, and nothing is open. Over a closed
// click-map the result, current id and grid position are kept (a save's values).
int ClickMap_Load(const char* tblName, const char* archive);
// Frees the mask and zeroes the whole state.
void ClickMap_Free();

// The live region id at game point (x, y); 0 outside the mask, on id 0, on a region whose
// variable is 0 or not a game variable.
i16 ClickMap_HitTest(i32 x, i32 y);
// 1 when region id r is live.
int ClickMap_IsLive(int r);
// The keys over the grid; each returns the new current id (the caller stores it).
i16 ClickMap_NavFirst();
i16 ClickMap_NavUp();
i16 ClickMap_NavLeft();
i16 ClickMap_NavDown();
i16 ClickMap_NavRight();
// A frame without a mouse button: the result back to 0.
void ClickMap_ClearClick();

// After a game save was read over the state: the grid cell brought inside the grid and an
// open click-map loaded again from its stored name. 1, or 0 when it could not be loaded.
int ClickMap_ReloadAfterLoad();

// The keys and pad while a click-map is open.
void ClickMap_OnKeys(const UiKeyFrame& f);
