// The 3-D effect layer: whole frames drawn with the software rasteriser instead of the
// blitter, for the breaking-screen transition (type 47: the old page breaks into small
// triangles that spin, grow, drift outward and fade over the new one) and for the yes/no
// dialog opened while that runs (its pictures as tiled images, fading in over 600 ms and
// out over 320 ms). While the layer runs, the frame renderer hands it the whole frame.
// One layer lives for the process (g_D3dFx). Main thread only.
#pragma once
#include "gfx/progress.h"
#include "gfx/raster.h"
#include "gfx/tiled_texture.h"
#include "types.h"

struct GfxSurface;

constexpr int D3DFX_IMAGE_COUNT = 1024;
constexpr int D3DFX_IMAGE_OLD_SCREEN = 0;
constexpr int D3DFX_IMAGE_NEW_SCREEN = 1;
constexpr int D3DFX_IMAGE_YESNO_FIRST = 1018;  // body, yes, no, yes lit, no lit
constexpr int D3DFX_IMAGE_TDFILT = 1023;       // the filter laid over the screen behind the dialog
constexpr int D3DFX_KIND_BREAK = 47;
constexpr u32 D3DFX_MAX_DT = 90;
constexpr u32 D3DFX_DIALOG_OPEN_MS = 600;
constexpr u32 D3DFX_DIALOG_CLOSE_MS = 320;
// Vertices of one tile of the breaking screen: 4 x 4 pieces of two triangles.
constexpr int D3DFX_TILE_VERTICES = 96;

struct D3dEffectLayer {
  TiledImage* images[D3DFX_IMAGE_COUNT];  // owned; null = empty
  u32 finished;                           // the transition counter reached its end
  i32 kind;
  i32 state;  // 0 idle, 2 running
  ProgressCounter transition;
  i32 dialogDirection;  // +1 opening or open, -1 closing
  ProgressCounter dialog;
  // The transition has been ended in g_Transition (its pages swapped): that happens once,
  // however long a dialog keeps the layer running afterwards.
  u32 transitionEnded;
};
extern D3dEffectLayer g_D3dFx;

void D3dFx_Construct(D3dEffectLayer* layer);
// Back to idle with nothing held (part of the game reset: a new game state has no use for
// the pages of a transition that was running).
void D3dFx_ResetLayer();
// Frees the dialog's images, then every other.
void D3dFx_Destroy(D3dEffectLayer* layer);

// The layer runs (renders whole frames); idle is its opposite.
int D3dFx_Running();
int D3dFx_Idle();

// Starts the transition of kind from the old page to the new one (pixels at bpp bits);
// ignored while the layer runs. A duration of 0 ends it on the first frame.
void D3dFx_StartTransition(int kind, u32 duration, GfxSurface* oldPage, GfxSurface* newPage, int bpp);
// One frame: advances the counters by dt (at most 90 ms), renders into slot 0 (the back
// buffer in exclusive full screen) and ends the transition.
void D3dFx_Update(u32 dt);

// The 3-D dialog's pictures of a question kind; 1, or 0 without a display or when a
// picture failed. noAnimation shows it at full strength at once.
int D3dFx_LoadYesNoImages(int kind, int noAnimation);
void D3dFx_StartYesNoClose();
void D3dFx_FreeYesNoImages(D3dEffectLayer* layer);

// Across display changes: the tiles' textures released (images kept) and rebuilt.
int D3dFx_RestoreTextures();
void D3dFx_ReleaseDeviceTextures();
void D3dFx_FreeTextures(D3dEffectLayer* layer);
void D3dFx_ReleaseAll(D3dEffectLayer* layer);

// Drawing into target (the render target of the frame).
void D3dFx_DrawTiledImage(GfxSurface* target, const TiledImage* image, float x, float y, float alpha);
void D3dFx_DrawZoomFade(GfxSurface* target, const TiledImage* image, double p);
void D3dFx_DrawTileTransition(GfxSurface* target, const TiledImage* image, double p);
void D3dFx_DrawYesNoDialog(GfxSurface* target, D3dEffectLayer* layer);
// The 96 vertices of tile (tx, ty) of the breaking screen at progress p (0..1).
void D3dFx_BuildTileVertices(const TiledImage* image, int tx, int ty, double p, RasterVertex out[D3DFX_TILE_VERTICES]);
