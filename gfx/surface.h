// The surface slots: 2,048 numbered pixel buffers in the screen's format, each with a
// source colour key, a size record and the record from which its picture is reloaded.
// Slot numbers are the image handles of the whole engine; only Gfx_ code writes these
// tables.
#pragma once
#include "gfx/gfx_types.h"
#include "surface_slots.h"
#include "types.h"

constexpr int BLT_TARGET_BACKBUFFER = -1;

// Largest surface we make: one side, and the whole area. Bigger requests come only from
// damaged data.
constexpr i32 GFX_MAX_SURFACE_SIDE = 16384;
constexpr i64 GFX_MAX_SURFACE_PIXELS = 32 * 1024 * 1024;

// One pixel buffer. Rows are `pitch` bytes apart; pixels are in the format given by the
// masks (the screen's format when the surface was made).
struct GfxSurface {
  u8* pixels;
  i32 width, height, pitch;
  i32 bpp;
  u32 rMask, gMask, bMask;
  u32 colorKey;  // source colour key (low = high value)
};

struct SurfaceSlotInfo {
  u32 used;  // 1 while the slot holds a surface made by Gfx_CreateSurface
  u32 width, height;
};

struct SurfaceSlotSource {
  u32 hasAddedFrames;  // further frames were written by Gfx_UploadFrameAt
  u32 frameIndex;
  u32 width, height;   // size of the uploaded picture
  u32 loadOption;      // the loader's option (colour tone), passed back on reload
  u32 frameMask;       // added frames, as given to Gfx_UploadFrameAt
  char archiveName[260];  // empty for a loose file
  char imageName[260];    // empty: nothing to reload
};

// ---- the slot table (lives for the process; surfaces for one display) ---------------
extern GfxSurface* g_SurfaceTable[SURFACE_SLOT_COUNT];
extern SurfaceSlotInfo g_SurfaceSlotInfo[SURFACE_SLOT_COUNT];
extern SurfaceSlotSource g_SurfaceSlotSource[SURFACE_SLOT_COUNT];

inline bool Gfx_SlotInRange(int slot) { return slot >= 0 && slot < SURFACE_SLOT_COUNT; }

// The slot's surface; -1 gives the back buffer. Null for an empty slot or a number out of
// range. The buffer belongs to the slot table.
GfxSurface* Gfx_SlotSurface(int slot);

// A free-standing surface in the screen format (temporaries of the effects); the caller
// frees it with Gfx_FreeSurface. Null for sizes <= 0, too large, or no memory.
GfxSurface* Gfx_NewSurface(i32 width, i32 height);
void Gfx_FreeSurface(GfxSurface* s);

// Makes the slot a surface of width x height: 1, or 0 without a display, for a slot out of
// range, a size <= 0 or too large, or no memory (the slot is then empty). A slot that
// already has exactly that size is kept as it is.
int Gfx_CreateSurface(int slot, i32 width, i32 height);
// Frees the slot's surface; the slot becomes unused and not reloadable.
void Gfx_ReleaseSurface(int slot);

// Writes a decoded picture (planes blue, green, red of width x height bytes each) at (0,0)
// of an existing slot, sets the colour key to the top-left pixel and the reload record.
// 1, or 0 for an empty slot, a slot smaller than the picture or a size <= 0.
int Gfx_UploadImage(const u8* planes, int slot, i32 width, i32 height, u32 frameIndex,
                    const char* archiveName, const char* imageName, u32 loadOption);
// Writes a further frame at (x, y) of an existing slot; with greenKey set, pure green
// pixels are left unwritten. 0 for an empty slot or a frame that does not lie inside it.
int Gfx_UploadFrameAt(const u8* planes, int slot, i32 width, i32 height, i32 x, i32 y,
                      u32 frameMask, u32 greenKey);

// Fills with a COLORREF (0x00BBGGRR).
void Gfx_FillSurface(GfxSurface* surface, u32 colorref);
void Gfx_FillSlot(int slot, u32 colorref);  // slot or -1; an empty slot is left alone
// Fills the rectangle (clipped to the slot) with pixel value 0.
void Gfx_ClearSlotRect(int slot, const GfxRect& rect);
// Fills a rectangle, clipped to the surface, with a packed pixel value.
void Gfx_FillRectPixel(GfxSurface* surface, const GfxRect& rect, u32 pixel);

// Size of the slot's surface: 1, or 0 for an empty slot.
int Gfx_GetSurfaceSize(int slot, i32* width, i32* height);

// A drawing context on a slot: the slot's pixels for the text and line renderers. Taken
// with Gfx_GetSlotDC and given back with Gfx_ReleaseSlotDC.
struct GfxSlotDC {
  int slot;
  u8* pixels;
  i32 width, height, pitch, bpp;
};
int Gfx_GetSlotDC(int slot, GfxSlotDC* out);  // slot or -1; 0 for an empty slot
void Gfx_ReleaseSlotDC(int slot, GfxSlotDC* dc);

// ---- reloading ----------------------------------------------------------------------
// The image loaders refill a slot from its reload record through these; they create or
// keep the slot and upload with Gfx_UploadImage / Gfx_UploadFrameAt. Set by the image code.
struct GfxReloadHooks {
  int (*loadToSurface)(int slot, u32 frameIndex, const char* archiveName, const char* imageName,
                       u32 loadOption);
  int (*loadFramesToSurface)(int slot, u32 frameMask, const char* archiveName,
                             const char* imageName, u32 loadOption);
};
extern GfxReloadHooks g_GfxReloadHooks;

// Refills one slot from its reload record: nothing for an empty image name, the frames
// with their mask after added frames, else the single frame. 1, or 0 when the loader
// failed or is not there.
int Gfx_ReloadSlot(int slot);
