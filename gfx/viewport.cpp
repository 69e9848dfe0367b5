/*
 * Places the game picture in the window's client area and converts points between the two.
 * Creating, resizing or cycling the mode ends in Gfx_UpdateViewport, which derives the corner quad
 * and the source crop from the client size and fit mode. The conversions and the destination
 * rectangle read only those derived values and the stored size, so a change to either input needs
 * that update before they are used. Without a viewport, points pass through unchanged.
 */
#include "gfx/viewport.h"

#include <cmath>
#include <new>

DisplayViewport* g_Viewport = nullptr;

namespace {

constexpr double kGameW = SCREEN_WIDTH, kGameH = SCREEN_HEIGHT;

// Corners run clockwise from the top left, so quad[0] is the top left and quad[2] the bottom
// right; the code that reads the quad relies on this order.
void SetCorners(DisplayViewport* v, double left, double top, double right, double bottom) {
  const double xs[4] = {left, right, right, left};
  const double ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    v->quad[i][0] = (float)xs[i];
    v->quad[i][1] = (float)ys[i];
  }
}

// The scales of the window-to-game mapping, uniform in side-cut mode.
void Scales(const DisplayViewport& v, double* sx, double* sy) {
  const float* tl = v.quad[0];
  const float* br = v.quad[2];
  *sx = (double)(i32)(br[0] - tl[0]) / kGameW;
  *sy = (double)(i32)(br[1] - tl[1]) / kGameH;
  // Side-cut stretches a cropped source over the whole client, so the cropped axis would give too
  // small a scale. The uncropped axis holds the true one: at 1024 x 768 the sides are cut and 768
  // / 720 serves both.
  if (v.fitMode == FIT_MODE_SIDE_CUT) {
    if (v.sourceRect.left != 0) *sx = *sy;
    else *sy = *sx;
  }
}

// A scale of 0 (a degenerate quad) would divide by zero; such a viewport maps as 1:1.
double NonZero(double s) { return s != 0.0 ? s : 1.0; }

}  // namespace

int Gfx_CreateViewport(u32 fitMode, i32 clientWidth, i32 clientHeight, i32 backBufferWidth,
                       i32 backBufferHeight) {
  Gfx_DestroyViewport();
  g_Viewport = new (std::nothrow) DisplayViewport{};
  if (!g_Viewport) return 0;
  // Only the four modes exist; a stored value outside them fits the picture fully.
  g_Viewport->fitMode = fitMode <= FIT_MODE_NONE ? fitMode : FIT_MODE_FULL;
  g_Viewport->clientWidth = clientWidth;
  g_Viewport->clientHeight = clientHeight;
  g_Viewport->backBufferWidth = backBufferWidth;
  g_Viewport->backBufferHeight = backBufferHeight;
  // Until a real client size arrives the picture is shown unscaled.
  SetCorners(g_Viewport, -0.5, -0.5, kGameW - 0.5, kGameH - 0.5);
  g_Viewport->sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  Gfx_UpdateViewport(g_Viewport);
  return 1;
}

void Gfx_DestroyViewport() {
  delete g_Viewport;
  g_Viewport = nullptr;
}

int Gfx_ViewportExists() { return g_Viewport != nullptr; }

void Gfx_UpdateViewport(DisplayViewport* v) {
  if (!v) return;
  const i32 cw = v->clientWidth, ch = v->clientHeight;
  // A minimised window reports no client area; the last fit stays.
  if (cw <= 0 || ch <= 0) return;
  for (auto& corner : v->quad)
    for (float& c : corner) c = 0.0f;

  // Centred at game size; a client smaller than the picture gives negative offsets, so the edges
  // fall outside it.
  if (v->fitMode == FIT_MODE_NONE) {
    const double dx = (cw - kGameW) * 0.5, dy = (ch - kGameH) * 0.5;
    SetCorners(v, dx, dy, dx + kGameW, dy + kGameH);
  } else {
    const bool letterbox = v->fitMode == FIT_MODE_LETTERBOX;
    // Outside letterbox mode h equals ch, so the first branch below always runs and the quad fills
    // the client. In letterbox mode 1600 x 1000 gives h = 900 and bars of 50 above and below; a
    // client too low for h gets bars at the sides instead.
    const double h = letterbox ? cw / 16.0 * 9.0 : (double)ch;
    if (ch >= h) {
      const double top = letterbox ? (ch - h) * 0.5 : 0.0;
      SetCorners(v, 0.0, top, cw, top + h);
    } else {
      const double w = ch / 9.0 * 16.0, left = (cw - w) * 0.5;
      SetCorners(v, left, 0.0, left + w, ch);
    }
  }
  // The offset shrinks as the client grows: 0.5 at a width of 1280, 0.25 at 2560.
  // Gfx_ViewportDestRect adds the same amounts back, so the two formulas must stay equal.
  const double shiftX = 0.5 * kGameW / cw, shiftY = 0.5 * kGameH / ch;
  for (auto& corner : v->quad) {
    corner[0] = (float)(corner[0] - shiftX);
    corner[1] = (float)(corner[1] - shiftY);
  }

  v->sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  if (v->fitMode == FIT_MODE_SIDE_CUT) {
    // t is the client width that would match the game's shape at this height. At 1024 x 768 t is
    // about 1365, so 160 columns go from each side and 160..1120 remain; at 1600 x 720 it is 72
    // rows from top and bottom.
    const double t = ch / kGameH * kGameW;
    if (cw < t) {
      const i32 crop = (i32)(0.5 * (kGameW - cw * kGameH / ch));
      v->sourceRect.left = crop;
      v->sourceRect.right = SCREEN_WIDTH - crop;
    } else if (cw > t) {
      const i32 crop = (i32)(0.5 * (kGameH - ch * kGameW / cw));
      v->sourceRect.top = crop;
      v->sourceRect.bottom = SCREEN_HEIGHT - crop;
    }
  }
}

void Gfx_CycleFitMode() {
  DisplayViewport* v = g_Viewport;
  if (!v) return;
  // At exactly the game's size every mode gives the same picture, so there is nothing to cycle.
  if (v->clientWidth == SCREEN_WIDTH && v->clientHeight == SCREEN_HEIGHT) return;
  // On a 16:9 client the three scaling modes coincide, so the key step is only between unscaled
  // and full. Other shapes go through all four modes, the mask wrapping the last to 0.
  if (v->clientHeight != 0 && (double)v->clientWidth / v->clientHeight == 1.7777777777777777)
    v->fitMode = v->fitMode != FIT_MODE_NONE ? FIT_MODE_NONE : FIT_MODE_FULL;
  else
    v->fitMode = (v->fitMode + 1) & 3;
  Gfx_UpdateViewport(v);
}

void Gfx_OnClientResize(i32 width, i32 height) {
  if (!g_Viewport) return;
  // A zero size (minimised) is not stored, so that the restore finds the old one.
  if (width <= 0 || height <= 0) return;
  g_Viewport->clientWidth = width;
  g_Viewport->clientHeight = height;
  Gfx_UpdateViewport(g_Viewport);
}

void Gfx_MapMouseToGame(GfxPoint* p) {
  if (!g_Viewport || !p) return;
  // The coordinates go in by value, so writing the results over the same point is fine.
  Gfx_WindowToGame(p->x, p->y, &p->x, &p->y);
}

void Gfx_WindowToGame(i32 x, i32 y, i32* gameX, i32* gameY) {
  if (!g_Viewport) {
    *gameX = x;
    *gameY = y;
    return;
  }
  const DisplayViewport& v = *g_Viewport;
  double sx, sy;
  Scales(v, &sx, &sy);
  // Side-cut at 1024 x 768, x = 512: the quad starts at -0.625, so 512.625 / 1.0667 - 0.5
  // truncates to 480, and the crop of 160 makes 640. Results are not clamped; a point over a bar
  // can land outside the game's area.
  i32 gx = (i32)((x - (double)v.quad[0][0]) / NonZero(sx) - 0.5);
  i32 gy = (i32)((y - (double)v.quad[0][1]) / NonZero(sy) - 0.5);
  if (v.fitMode == FIT_MODE_SIDE_CUT) {
    if (v.sourceRect.left != 0) gx += v.sourceRect.left;
    else gy += v.sourceRect.top;
  }
  *gameX = gx;
  *gameY = gy;
}

void Gfx_GameToWindow(i32 gameX, i32 gameY, i32* x, i32* y) {
  if (!g_Viewport) {
    *x = gameX;
    *y = gameY;
    return;
  }
  const DisplayViewport& v = *g_Viewport;
  double sx, sy;
  Scales(v, &sx, &sy);
  // The crop is in game pixels, so it comes off before scaling, the reverse of Gfx_WindowToGame.
  // Truncation can cost a pixel on a round trip: 640 in the example there returns as 511, not 512.
  if (v.fitMode == FIT_MODE_SIDE_CUT) {
    if (v.sourceRect.left != 0) gameX -= v.sourceRect.left;
    else gameY -= v.sourceRect.top;
  }
  *x = (i32)(gameX * sx + v.quad[0][0]);
  *y = (i32)(gameY * sy + v.quad[0][1]);
}

GfxRect Gfx_ViewportDestRect(const DisplayViewport& v) {
  // Also keeps the divisions below from a zero client size.
  if (v.clientWidth <= 0 || v.clientHeight <= 0) return {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  const double shiftX = 0.5 * kGameW / v.clientWidth, shiftY = 0.5 * kGameH / v.clientHeight;
  // Rounds to nearest for negative corners too, which an unscaled picture larger than the client
  // has; a plain cast would pull those towards zero.
  auto px = [](double c) { return (i32)std::floor(c + 0.5); };
  return {px(v.quad[0][0] + shiftX), px(v.quad[0][1] + shiftY), px(v.quad[2][0] + shiftX),
          px(v.quad[2][1] + shiftY)};
}
