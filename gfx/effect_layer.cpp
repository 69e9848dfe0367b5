/*
 * Plays a timed change from an old page to a new one, with the yes/no dialog faded over it, using
 * textured tiles and triangles. Starting a transition captures both pages into g_D3dFx;
 * D3dFx_Update then advances the counters, redraws the target back to front (new page, pieces of
 * the old one, dialog) and at the end flips the pages and frees the images. The layer's state
 * gates this: it stays nonzero until Update clears it, which waits for an open dialog. Images sit
 * in one array of owning pointers where null marks an empty entry, so freeing twice does nothing.
 */
#include "gfx/effect_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/window.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "ui/yes_no.h"

D3dEffectLayer g_D3dFx;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The device exists exactly while the display does.
bool DeviceReady() { return g_DisplayReady != 0; }

// Restarts the counter from zero with no delay; progress of a run still under way is lost.
void Arm(ProgressCounter& c, u32 period) {
  c.loops = 0;
  c.position = 0;
  c.period = period;
  c.delay = 0;
  c.delayPosition = 0;
  c.started = 1;
  c.active = 1;
}

void FreeImage(D3dEffectLayer* layer, int i) {
  if (!layer->images[i]) return;
  D3dFx_FreeTiledImage(layer->images[i]);
  delete layer->images[i];
  layer->images[i] = nullptr;
}

// A new image in entry i loaded from frame f of name; false when the entry could not be
// made (the load's own failures are in its status).
bool LoadImageInto(D3dEffectLayer* layer, int i, const char* name, int f) {
  // The entry must be empty on entry: its old pointer is overwritten here, not freed.
  TiledImage* image = new (std::nothrow) TiledImage{};
  if (!image) return false;
  layer->images[i] = D3dFx_LoadTiledImage(image, name, f);
  return true;
}

// The caller owns the result. It is null when the allocation fails, which the tiled drawing
// functions accept and skip.
TiledImage* Capture(const GfxSurface* s, int bpp) {
  TiledImage* image = new (std::nothrow) TiledImage{};
  if (image) D3dFx_CaptureSurface(image, s, bpp);
  return image;
}

// Puts a coordinate on the half-pixel grid: 10.0 and 10.7 both give 9.5.
inline float Snap(float c) { return std::trunc(c) - 0.5f; }

// The transition ends in the page record once: shown page = target page.
void EndTransitionOnce(D3dEffectLayer* layer) {
  // While a dialog keeps the layer alive, Update comes here on every call; without this flag the
  // pages would flip each time.
  if (layer->transitionEnded) return;
  g_Transition.active = 0;
  Trans_FlipPages();
  layer->transitionEnded = 1;
}

// Where the frame is drawn: slot 0 (made when missing), or the back buffer in exclusive
// full screen.
GfxSurface* RenderTarget() {
  if (g_FullScreenMode && g_ExclusiveFullScreen) return g_BackBuffer;
  i32 w = 0, h = 0;
  // Each side only grows: a slot wide enough but too low keeps its width and gets the screen's
  // height.
  if (!Gfx_GetSurfaceSize(SLOT_SCALED_FRAME, &w, &h) || w < SCREEN_WIDTH || h < SCREEN_HEIGHT)
    Gfx_CreateSurface(SLOT_SCALED_FRAME, std::max(w, (i32)SCREEN_WIDTH), std::max(h, (i32)SCREEN_HEIGHT));
  return Gfx_SlotSurface(SLOT_SCALED_FRAME);
}

// Tiles are stored row by row, so callers pass ty * tilesX + tx. Null also comes back for an entry
// whose texture D3dFx_ReleaseDeviceTextures has dropped.
const RasterTexture* Tile(const TiledImage* image, int index) {
  if (!image || !image->tiles || index < 0 || index >= image->tileCount) return nullptr;
  return image->tiles[index];
}

}  // namespace

// Overwrites the image pointers without freeing them, so a layer in use has to go through
// D3dFx_ReleaseAll first, as D3dFx_ResetLayer does.
void D3dFx_Construct(D3dEffectLayer* layer) {
  if (!layer) return;
  for (TiledImage*& image : layer->images) image = nullptr;
  layer->finished = 0;
  layer->kind = 0;
  layer->state = 0;
  layer->transition = ProgressCounter{};
  layer->dialogDirection = 0;
  layer->dialog = ProgressCounter{};
  layer->transitionEnded = 0;
}

void D3dFx_ResetLayer() {
  D3dFx_ReleaseAll(&g_D3dFx);
  D3dFx_Construct(&g_D3dFx);
}

void D3dFx_Destroy(D3dEffectLayer* layer) {
  if (!layer) return;
  D3dFx_FreeYesNoImages(layer);
  D3dFx_FreeTextures(layer);
}

int D3dFx_Running() { return g_D3dFx.state != 0 ? 1 : 0; }
int D3dFx_Idle() { return g_D3dFx.state == 0 ? 1 : 0; }

void D3dFx_StartTransition(int kind, u32 duration, GfxSurface* oldPage, GfxSurface* newPage, int bpp) {
  D3dEffectLayer& L = g_D3dFx;
  // A request during a running transition is dropped, not queued.
  if (L.state != 0) return;
  L.kind = kind;
  Arm(L.transition, duration);
  // Overrides the flag Arm has just set, so a zero period is never advanced or divided into;
  // Update then finishes on its first call.
  L.transition.active = duration != 0 ? 1 : 0;
  L.finished = 0;
  L.transitionEnded = 0;
  L.state = 2;
  FreeImage(&L, D3DFX_IMAGE_OLD_SCREEN);
  FreeImage(&L, D3DFX_IMAGE_NEW_SCREEN);
  L.images[D3DFX_IMAGE_OLD_SCREEN] = Capture(oldPage, bpp);
  L.images[D3DFX_IMAGE_NEW_SCREEN] = Capture(newPage, bpp);
}

void D3dFx_Update(u32 dt) {
  D3dEffectLayer& L = g_D3dFx;
  if (L.state == 0) return;
  // After a stall the counters move by at most D3DFX_MAX_DT, so the effect lasts longer instead of
  // jumping ahead.
  dt = std::min(dt, D3DFX_MAX_DT);
  if (L.dialog.active) Prog_Advance(&L.dialog, dt);
  if (L.transition.active) Prog_Advance(&L.transition, dt);
  // A transition of no length is over at once (its counter never runs).
  if (L.transition.period == 0 || L.transition.position >= L.transition.period) L.finished = 1;

  // Only the drawing depends on the device; the counters above and the ending below run
  // regardless, so a transition still completes without a display.
  if (DeviceReady()) {
    if (GfxSurface* target = RenderTarget()) {
      Gfx_FillSurface(target, 0);
      D3dFx_DrawTiledImage(target, L.images[D3DFX_IMAGE_NEW_SCREEN], 0, 0, 1.0f);
      // For other kinds the new page simply shows from the first frame until the duration is over.
      if (!L.finished && L.kind == D3DFX_KIND_BREAK)
        D3dFx_DrawTileTransition(target, L.images[D3DFX_IMAGE_OLD_SCREEN], Prog_Fraction(&L.transition));
      D3dFx_DrawYesNoDialog(target, &L);
    }
  }

  if (!L.finished) return;
  EndTransitionOnce(&L);
  if (g_YesNo.open) return;  // the layer keeps drawing the new page and the dialog
  L.finished = 0;
  L.state = 0;
  L.transitionEnded = 0;
  D3dFx_ReleaseAll(&L);
}

void D3dFx_DrawTiledImage(GfxSurface* target, const TiledImage* image, float x, float y, float alpha) {
  if (!image) return;
  for (int ty = 0; ty < image->tilesY; ++ty) {
    for (int tx = 0; tx < image->tilesX; ++tx) {
      // Neighbouring tiles compute their shared edge from the same value, so it snaps to the same
      // place and leaves no gap.
      const float l = Snap(x + (float)(TILE_SIZE * tx)), t = Snap(y + (float)(TILE_SIZE * ty));
      const float r = Snap(x + (float)(TILE_SIZE * tx + TILE_SIZE)), b = Snap(y + (float)(TILE_SIZE * ty + TILE_SIZE));
      const float corners[8] = {l, t, r, t, r, b, l, b};
      Raster_DrawSpriteQuad(target, Tile(image, ty * image->tilesX + tx), corners, alpha);
    }
  }
}

// Stretches the image's first tile over the whole screen; p is used only as opacity.
void D3dFx_DrawZoomFade(GfxSurface* target, const TiledImage* image, double p) {
  const RasterTexture* first = Tile(image, 0);
  if (!first) return;
  const float corners[8] = {
      0, 0, (float)SCREEN_WIDTH, 0, (float)SCREEN_WIDTH, (float)SCREEN_HEIGHT, 0, (float)SCREEN_HEIGHT};
  Raster_DrawSpriteQuad(target, first, corners, p);
}

void D3dFx_BuildTileVertices(const TiledImage* image, int tx, int ty, double p, RasterVertex out[D3DFX_TILE_VERTICES]) {
  const double cx = image->width / 2.0, cy = image->height / 2.0;
  // Half the diagonal, so d below is 0 at the image centre and 1 at its corners.
  const double radius = std::sqrt(cx * cx + cy * cy);
  const int piece = TILE_SIZE / 4;
  // Step 1: the pieces in place, two triangles each.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float px = (float)(TILE_SIZE * tx + piece * j), py = (float)(TILE_SIZE * ty + piece * i);
      const float u = 0.25f * (float)j, v = 0.25f * (float)i;
      const float pw = (float)piece;
      // Six vertices per piece: row 1, column 2 is piece 6 and fills vertices 36 to 41.
      RasterVertex* q = out + 6 * (4 * i + j);
      const RasterVertex tl{px, py, 0, 1, 0, 0, u, v}, tr{px + pw, py, 0, 1, 0, 0, u + 0.25f, v};
      const RasterVertex bl{px, py + pw, 0, 1, 0, 0, u, v + 0.25f};
      const RasterVertex br{px + pw, py + pw, 0, 1, 0, 0, u + 0.25f, v + 0.25f};
      q[0] = tl, q[1] = tr, q[2] = bl;
      q[3] = tr, q[4] = br, q[5] = bl;
    }
  }
  // Step 2: each triangle's progress from its distance to the centre, its fade and drift.
  double t[32];
  for (int k = 0; k < 32; ++k) {
    RasterVertex* tri = out + 3 * k;
    const double qx = tri[1].x, qy = tri[1].y;
    const double d = radius > 0 ? std::sqrt((qx - cx) * (qx - cx) + (qy - cy) * (qy - cy)) / radius : 0.0;
    // The break spreads outwards. At p = 0.5 a triangle at the centre has t = 0.5 while one at a
    // corner (d = 1) is only about to start; at p = 1 they reach 1 and 0.5.
    t[k] = std::max(0.0, p - d / 2);
    const double keep = std::clamp(1.0 - t[k], 0.0, 1.0);
    // Alpha goes in the top byte over white: keep = 0.5 gives 127, or 0x7FFFFFFF.
    const u32 diffuse = ((u32)(keep * 255.0) << 24) | 0xFFFFFFu;
    // Drift grows with the distance from the centre: with 4 tiles across and t = 0.25 a triangle
    // moves by its own horizontal distance, doubling it.
    const double mx = image->tilesX * t[k] * (qx - cx), my = image->tilesY * t[k] * (qy - cy);
    for (int n = 0; n < 3; ++n) {
      tri[n].diffuse = diffuse;
      tri[n].x = (float)(tri[n].x + mx);
      tri[n].y = (float)(tri[n].y + my);
    }
  }
  // Step 3: each half spins about its first corner and grows; the corners snap to the
  // pixel grid first.
  for (int k = 0; k < D3DFX_TILE_VERTICES; ++k) {
    const int first = 3 * (k / 3);
    const double tt = t[k / 3];
    const double px = out[first].x, py = out[first].y;
    const double sx = std::trunc(out[k].x) - 0.5, sy = std::trunc(out[k].y) - 0.5;
    // At t = 0 scale is 1 and angle 0, leaving just the snapped corner, on the same grid as
    // D3dFx_DrawTiledImage. At t = 0.5 the halves have made half a turn in opposite directions at
    // 1.125 times their size.
    const double s = 1 + tt / 4;
    const double a = (k % 6 < 3 ? -360.0 : 360.0) * tt * kPi / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    const double dx = sx - px, dy = sy - py;
    out[k].x = (float)(px + s * (dx * ca - dy * sa));
    out[k].y = (float)(py + s * (dx * sa + dy * ca));
  }
}

void D3dFx_DrawTileTransition(GfxSurface* target, const TiledImage* image, double p) {
  if (!image) return;
  RasterVertex v[D3DFX_TILE_VERTICES];
  for (int ty = 0; ty < image->tilesY; ++ty) {
    for (int tx = 0; tx < image->tilesX; ++tx) {
      D3dFx_BuildTileVertices(image, tx, ty, p, v);
      Raster_DrawTriangleList(target, Tile(image, ty * image->tilesX + tx), v, D3DFX_TILE_VERTICES);
    }
  }
}

int D3dFx_LoadYesNoImages(int kind, int noAnimation) {
  D3dEffectLayer& L = g_D3dFx;
  if (!DeviceReady()) return 0;
  if (!L.images[D3DFX_IMAGE_TDFILT] && !LoadImageInto(&L, D3DFX_IMAGE_TDFILT, "tdfilt.kal", 0)) return 0;
  char name[32];
  std::snprintf(name, sizeof name, "YesNo%d.kal", kind);
  for (int f = 0; f < 5; ++f) {
    // Frame 0 is the box, 1 and 2 the plain buttons, 3 and 4 the same buttons when selected.
    // Entries already filled are kept, not reloaded.
    const int i = D3DFX_IMAGE_YESNO_FIRST + f;
    if (!L.images[i] && !LoadImageInto(&L, i, name, f)) return 0;
    if (L.images[i]->status != TILE_STATUS_OK) return 0;
  }
  L.dialogDirection = 1;
  if (!noAnimation) Arm(L.dialog, D3DFX_DIALOG_OPEN_MS);
  return 1;
}

// The images must outlive this call: they fade from full opacity and are freed by
// D3dFx_DrawYesNoDialog once the counter has stopped.
void D3dFx_StartYesNoClose() {
  g_D3dFx.dialogDirection = -1;
  Arm(g_D3dFx.dialog, D3DFX_DIALOG_CLOSE_MS);
}

void D3dFx_DrawYesNoDialog(GfxSurface* target, D3dEffectLayer* layer) {
  TiledImage** im = layer->images;
  if (!im[D3DFX_IMAGE_YESNO_FIRST + 1] || !im[D3DFX_IMAGE_YESNO_FIRST + 2]) return;
  // An idle counter means fully shown, which also covers opening without animation. While closing
  // the fraction is reversed: 0.25 elapsed gives opacity 0.75.
  double p = 1;
  if (layer->dialog.active) {
    p = Prog_Fraction(&layer->dialog);
    if (layer->dialogDirection < 0) p = 1 - p;
  } else if (layer->dialogDirection < 0) {
    D3dFx_FreeYesNoImages(layer);  // the closing fade is over
    return;
  }
  D3dFx_DrawZoomFade(target, im[D3DFX_IMAGE_TDFILT], p);
  D3dFx_DrawTiledImage(target, im[D3DFX_IMAGE_YESNO_FIRST], (float)YESNO_BOX_X, (float)YESNO_BOX_Y, (float)p);
  for (int k = 0; k < 2; ++k) {
    // With answer 1, button 0 uses the plain entry FIRST + 1 and button 1 the selected entry FIRST
    // + 4.
    const TiledImage* button =
        im[(g_YesNo.answer == k ? D3DFX_IMAGE_YESNO_FIRST + 3 : D3DFX_IMAGE_YESNO_FIRST + 1) + k];
    if (!button) continue;
    D3dFx_DrawTiledImage(target, button, (float)(YESNO_BOX_X + button->frameX), (float)(YESNO_BOX_Y + button->frameY),
                         (float)p);
  }
}

void D3dFx_FreeYesNoImages(D3dEffectLayer* layer) {
  if (!layer) return;
  FreeImage(layer, D3DFX_IMAGE_TDFILT);
  for (int i = D3DFX_IMAGE_YESNO_FIRST; i < D3DFX_IMAGE_YESNO_FIRST + 5; ++i) FreeImage(layer, i);
}

int D3dFx_RestoreTextures() {
  if (!DeviceReady()) return 0;
  for (TiledImage* image : g_D3dFx.images)
    if (image) D3dFx_ReloadTiledImage(image);
  return 1;
}

// Drops just the textures; image records, tile arrays and status stay, so D3dFx_RestoreTextures
// still finds every image to reload.
void D3dFx_ReleaseDeviceTextures() {
  for (TiledImage* image : g_D3dFx.images) {
    if (!image || image->status != TILE_STATUS_OK || !image->tiles) continue;
    for (int i = 0; i < image->tileCount; ++i) {
      Raster_FreeTexture(image->tiles[i]);
      image->tiles[i] = nullptr;
    }
  }
}

void D3dFx_FreeTextures(D3dEffectLayer* layer) {
  if (!layer) return;
  for (int i = 0; i < D3DFX_IMAGE_COUNT; ++i) FreeImage(layer, i);
}

void D3dFx_ReleaseAll(D3dEffectLayer* layer) {
  D3dFx_FreeYesNoImages(layer);
  D3dFx_FreeTextures(layer);
}
