// Tiled images of the 3-D effect layer: one picture cut into a grid of 256 x 256 textures
// of the rasteriser, loaded from one frame of an image in "Chip_3D.arc" (the 3-D yes/no
// dialog's pictures) or captured from a surface (the two pages of the breaking-screen
// transition). Loaded images can be rebuilt after the display was re-created; captured
// ones cannot. A texture failure is fatal: the player is told and the program closes.
// Main thread only.
#pragma once
#include "gfx/raster.h"
#include "types.h"

struct GfxSurface;

constexpr int TILE_SIZE = RASTER_TEXTURE_SIZE;
// The largest picture made into tiles, each side: 8 x 8 tiles. The screen pages are
// 1280 x 720; a bigger size comes only from damaged data.
constexpr i32 TILED_IMAGE_MAX_SIDE = 2048;

enum TileStatus : i32 {
  TILE_STATUS_OK = 0,
  TILE_STATUS_CREATE_FAILED = 1,
  TILE_STATUS_OPEN_FAILED = 2,
  TILE_STATUS_NO_FORMAT = 3,
  TILE_STATUS_NO_SIZE = 4,
  TILE_STATUS_UNKNOWN = 5,
};
// The report's text of each status (UTF-8; %s in status 2 is the image name).
extern const char* const g_TileStatusText[6];

struct TiledImage {
  i32 status;  // TileStatus; 0 while usable
  i32 width, height;
  i32 tileCount;
  i32 tilesX, tilesY;
  RasterTexture** tiles;  // owned, tileCount entries, row-major; a null entry has no texture
  u32 captured;           // made from a surface
  i32 frameX, frameY;     // loaded images: the frame's placement
  i32 frameIndex;
  char archiveName[260];
  char imageName[260];
};

// Loads frame n (from 0) of name in "Chip_3D.arc". The outcome is in image->status; any
// failure has been reported (fatal).
TiledImage* D3dFx_LoadTiledImage(TiledImage* image, const char* name, int n);
// Captures the whole surface (pixels at bpp bits) as opaque tiles.
TiledImage* D3dFx_CaptureSurface(TiledImage* image, const GfxSurface* surface, int bpp);
// Gives textures back to tiles that lost theirs and decodes them again. 1 when done or
// nothing to do (a capture is not rebuilt), 0 on failure or for an unusable image.
int D3dFx_ReloadTiledImage(TiledImage* image);
// Frees every tile texture and the array; the object itself belongs to its owner.
void D3dFx_FreeTiledImage(TiledImage* image);
// The fatal report of the image's status: the box, then the program closes.
void D3dFx_ReportError(TiledImage* image, const char* name);
// The texture format the game setting asks for.
u32 D3dFx_TextureFormat();
