/*
 * Draws three kinds of overlay: a masked picture on a chosen plane, a screen frame that fades in
 * or out, and green crosshair markers. The picture and the frame each pair a surface slot with a
 * mask, and the two are loaded and freed together. A frame change runs in steps: selecting leaves
 * it pending, arming starts its counter, and each draw advances that counter until the change is
 * done. Markers have no picture; they are stroked straight into the screen slot from their
 * records, and a glide is timed by a counter that callers can fetch.
 */
#include "gfx/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/arc.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/mask_ops.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"

ScreenFrameOverlay g_ScreenFrame;
// Indexed by frame number. The null entries load no file: 0 is no frame, and 1 is the letterbox,
// whose bars are cleared rectangles.
const char* const SCREEN_FRAME_NAMES[SCREEN_FRAME_COUNT] = {nullptr, nullptr, "sepfrm", "tvfrm"};

namespace {

constexpr i32 W = 1280;
constexpr i32 H = 720;

// The overlay's mask buffer (the record's two mask words are placeholders).
u8* g_OverlayMaskRaw = nullptr;
u8* g_OverlayMask = nullptr;

void FreeOverlayMask() {
  std::free(g_OverlayMaskRaw);
  g_OverlayMaskRaw = g_OverlayMask = nullptr;
  g_PlaneOverlay.maskBlock = g_PlaneOverlay.mask = 0;
}

void FreeFrameMask() {
  ScreenFrameOverlay& f = g_ScreenFrame;
  std::free(f.maskRaw);
  f.maskRaw = f.mask = nullptr;
  f.maskWidth = f.maskHeight = 0;
}

// The period is cleared too, since Overlay_DrawFrame takes a period of 0 as no timed fade and then
// uses full alpha.
void StopCounter(ProgressCounter& c) { c.active = c.position = c.period = 0; }

// The letterbox bars and the open border of "tvfrm".
constexpr GfxRect kBars[2] = {{0, 0, W, 87}, {0, 633, W, H}};
// The four pieces do not overlap, so no pixel is blended twice, and they leave (18, 38) to (782,
// 528) open.
constexpr GfxRect kTvBorder[4] = {{0, 0, W, 38}, {0, 528, W, H}, {0, 38, 18, 528}, {782, 38, W, 528}};

// The frame picture through its mask over rect of slot 1, the mask scaled by alpha / 256
// for the blend while a change fades.
void BlendFramePicture(const GfxRect& rect, bool fading, i32 alpha) {
  ScreenFrameOverlay& f = g_ScreenFrame;
  if (!f.mask) return;
  MaskSaveRecord saved{};
  // The scaling changes the mask itself, so it is undone after the blend; otherwise the next draw
  // would scale an already faded mask.
  if (fading) Blt_SaveAndScaleMask(rect, &saved, alpha, f.mask, (u32)f.maskWidth);
  Blt_Blend(GfxSize{rect.right - rect.left, rect.bottom - rect.top}, GfxPoint{rect.left, rect.top}, SLOT_SCREEN,
            SLOT_SCREEN, SLOT_SCREEN_FRAME, GfxPoint{rect.left, rect.top}, GfxPoint{rect.left, rect.top}, 0, f.mask,
            BLEND_MASK_ALPHA);
  if (fading) Blt_RestoreMask(&saved);
}

// ---- the line canvas -----------------------------------------------------------------
// Lines and hollow circles with a pen two pixels wide, as the marker needs them.
struct Canvas {
  GfxSlotDC dc;
  u32 pixel;
  int bytes;
  void Dot(i32 x, i32 y) {
    // A two-pixel pen covers the point and the pixels before it on each axis.
    for (i32 yy = y - 1; yy <= y; ++yy)
      for (i32 xx = x - 1; xx <= x; ++xx)
        if (xx >= 0 && yy >= 0 && xx < dc.width && yy < dc.height)
          Gfx_StorePixel(dc.bpp, dc.pixels + (size_t)yy * dc.pitch + (size_t)xx * bytes, pixel);
  }
  // From (x0, y0) up to, not including, (x1, y1).
  void Line(i32 x0, i32 y0, i32 x1, i32 y1) {
    // Bresenham's line with dy kept negative, so one loop serves every direction; 64 bits keep the
    // differences from overflowing. From (0, 0) to (2, 1): dx 2, dy -1, err 1; the first pass
    // steps both axes, the second only x, so (0, 0) and (1, 1) are drawn.
    const i64 dx = std::abs((i64)x1 - x0), dy = -std::abs((i64)y1 - y0);
    const i32 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    i64 err = dx + dy;
    // Nothing off the picture is drawn: a far end is walked only as long as it can matter.
    for (i64 n = 0; n < 8192 && !(x0 == x1 && y0 == y1); ++n) {
      Dot(x0, y0);
      const i64 e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // The circle inscribed in (left, top, right, bottom).
  void Ellipse(i32 left, i32 top, i32 right, i32 bottom) {
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double r = std::min(right - left, bottom - top) / 2.0;
    if (r <= 0) return;
    // Eight points per pixel of radius put neighbours about 0.79 pixel apart (2 pi / 8), so the
    // ring has no gaps; radius 110 takes 880 points.
    const i32 n = std::max(8, (i32)(r * 8));
    for (i32 i = 0; i < n; ++i) {
      const double t = 2.0 * 3.14159265358979323846 * i / n;
      Dot((i32)std::lround(cx + r * std::cos(t)), (i32)std::lround(cy + r * std::sin(t)));
    }
  }
};

}  // namespace

// ---- plane overlay -------------------------------------------------------------------

int Overlay_LoadImage(int position, const char* name) {
  // The old overlay goes before the arguments are checked, so a null name or a bad position also
  // removes it.
  Overlay_FreeImage();
  if (!name || position < -1 || position > 6) return 0;
  char cut[PLANE_OVERLAY_NAME_SIZE];
  std::snprintf(cut, sizeof cut, "%s", name);
  char kel[PLANE_OVERLAY_NAME_SIZE + 8], msk[PLANE_OVERLAY_NAME_SIZE + 8];
  std::snprintf(kel, sizeof kel, "%s.kel", cut);
  std::snprintf(msk, sizeof msk, "%s.msk", cut);
  char archive[ARC_PLANE_NAME_BUFFER];
  Arc_SelectPlaneArchive(kel, archive);
  KelFrameRecord record{};
  u32 depth = 0;
  if (!Img_LoadToSurfaceWithRect(SLOT_PLANE_OVERLAY, 1, archive, kel, &record, &depth)) return 0;
  i32 w = 0, h = 0;
  Gfx_GetSurfaceSize(SLOT_PLANE_OVERLAY, &w, &h);
  // The mask is read with the picture's rows: one of another size does not fit them.
  Arc_SelectPlaneArchive(msk, archive);
  // Overlay_DrawImage blends a full 1280 x 720 from the top left corner, so a smaller picture is
  // refused. The picture is already in its slot here, hence the release on failure.
  if (w < W || h < H || !Img_LoadMaskOfSize(archive, msk, 1, (u32)w, (u32)h, 0, &g_OverlayMaskRaw, &g_OverlayMask)) {
    Overlay_FreeImage();
    return 0;
  }
  g_PlaneOverlay.position = position;
  g_PlaneOverlay.shown = 1;
  std::memset(g_PlaneOverlay.name, 0, sizeof g_PlaneOverlay.name);
  std::memcpy(g_PlaneOverlay.name, cut, sizeof cut);
  return 1;
}

void Overlay_FreeImage() {
  if (Gfx_SlotSurface(SLOT_PLANE_OVERLAY)) Gfx_ReleaseSurface(SLOT_PLANE_OVERLAY);
  g_PlaneOverlay.shown = 0;
  FreeOverlayMask();
}

void Overlay_DrawImage(int page, int p) {
  PlaneOverlay& o = g_PlaneOverlay;
  if (!o.shown) return;
  // Position 6 is rewritten to -1 in the record at the first draw, whatever p is; from then on the
  // overlay belongs to the pass with p -1.
  if (o.position == 6) o.position = -1;
  if (p != o.position || !g_OverlayMask) return;
  Blt_Blend(GfxSize{W, H}, GfxPoint{0, 0}, page, page, SLOT_PLANE_OVERLAY, GfxPoint{0, 0}, GfxPoint{0, 0}, 0,
            g_OverlayMask, BLEND_MASK_ALPHA);
}

// ---- screen frame --------------------------------------------------------------------

int Overlay_SelectFrame(int n) {
  ScreenFrameOverlay& f = g_ScreenFrame;
  // Stopped before the comparison, so selecting the current frame again also cancels its running
  // fade and shows it at once.
  StopCounter(f.fade);
  if (n == f.current) {
    f.fadePending = 0;
    return 1;
  }
  f.previous = f.current;
  // Stays 0 until everything is loaded, so a failed load leaves no frame selected.
  f.current = 0;
  // Frame 0 fades the shown frame out: its picture and mask stay for that.
  if (n != 0) {
    Gfx_ReleaseSurface(SLOT_SCREEN_FRAME);
    FreeFrameMask();
    // Only the frames that exist: the variable can hold any number.
    if (n < 0 || n >= SCREEN_FRAME_COUNT) return 0;
    if (n > 1) {
      char kel[32], msk[32];
      std::snprintf(kel, sizeof kel, "%s.kel", SCREEN_FRAME_NAMES[n]);
      std::snprintf(msk, sizeof msk, "%s.msk", SCREEN_FRAME_NAMES[n]);
      if (!Img_LoadToSurface(SLOT_SCREEN_FRAME, 1, Arc_SelectImageArchive(kel), kel, 0)) return 0;
      i32 w = 0, h = 0;
      Gfx_GetSurfaceSize(SLOT_SCREEN_FRAME, &w, &h);
      if (!Img_LoadMaskOfSize(Arc_SelectImageArchive(msk), msk, 1, (u32)w, (u32)h, 0, &f.maskRaw, &f.mask)) {
        Gfx_ReleaseSurface(SLOT_SCREEN_FRAME);
        return 0;
      }
      f.maskWidth = w;
      f.maskHeight = h;
    } else if (!Gfx_CreateSurface(SLOT_SCREEN_FRAME, W, H)) {
      return 0;
    }
  }
  f.current = n;
  f.fadePending = 1;
  // -1 makes Overlay_DrawFrame invert the alpha for a fade-out.
  f.direction = n != 0 ? 1 : -1;
  return 1;
}

int Overlay_DrawFrame(u32 dt) {
  ScreenFrameOverlay& f = g_ScreenFrame;
  // Frame 0 without a running counter ends the change here, so a fade-out has to be armed before
  // the next draw or the old frame just vanishes.
  if (f.current == 0 && !f.fade.active) {
    f.fadePending = 0;
    return 0;
  }
  Prog_Advance(&f.fade, dt);
  i32 alpha = 255;
  // At 50 of 200 ms this gives 63; a fade-out turns it into 192.
  if (f.fadePending && f.fade.active && f.fade.period) alpha = (i32)((double)f.fade.position / f.fade.period * 255.0);
  if (f.direction < 0) alpha = 255 - alpha;
  // During a fade-out current is already 0, so the frame still to be drawn is the previous one.
  const i32 frame = f.current == 0 && f.fade.active ? f.previous : f.current;
  const bool fading = f.fadePending != 0;
  if (frame == 1) {
    for (const GfxRect& bar : kBars) {
      if (fading) {
        // A direct clear cannot be partly transparent, so while fading the bar is cleared in the
        // frame's slot and blended from there.
        Gfx_ClearSlotRect(SLOT_SCREEN_FRAME, bar);
        Blt_Blend(GfxSize{bar.right - bar.left, bar.bottom - bar.top}, GfxPoint{bar.left, bar.top}, SLOT_SCREEN,
                  SLOT_SCREEN, SLOT_SCREEN_FRAME, GfxPoint{bar.left, bar.top}, GfxPoint{bar.left, bar.top}, alpha,
                  nullptr, 0);
      } else {
        Gfx_ClearSlotRect(SLOT_SCREEN, bar);
      }
    }
  } else if (frame == 2) {
    BlendFramePicture(GfxRect{0, 0, W, H}, fading, alpha);
  } else if (frame == 3) {
    for (const GfxRect& r : kTvBorder) BlendFramePicture(r, fading, alpha);
  }
  if (!f.fadePending) return 0;
  // The draw that reaches the period still returns 1, so the final step is reported too; later
  // draws return 0. With no period set, the change stays pending.
  if (f.fade.position >= f.fade.period && f.fade.period) f.fadePending = 0;
  return 1;
}

void Overlay_ArmFrameFade(u32 periodMs) {
  ScreenFrameOverlay& f = g_ScreenFrame;
  // A fade already running is not restarted.
  if ((f.current == 0 && !f.fadePending) || f.fade.active) return;
  f.fade = {};
  f.fade.period = periodMs;
  f.fade.started = 1;
  // With a period of 0 the counter stays stopped: a frame going out is gone at the next draw, one
  // coming in is drawn at full strength.
  f.fade.active = periodMs != 0;
}

void Overlay_SetFrameFadePeriod(u32 periodMs) {
  ScreenFrameOverlay& f = g_ScreenFrame;
  // The position is kept, so the fade jumps: 50 ms into 200 is a quarter, but half once the period
  // is 100.
  if ((f.current != 0 || f.fadePending) && f.fade.active) f.fade.period = periodMs;
}

void Overlay_ResetFrame() {
  Gfx_ReleaseSurface(SLOT_SCREEN_FRAME);
  // Must come before the record is zeroed, because the record holds the only pointer to the mask
  // block.
  FreeFrameMask();
  g_ScreenFrame = {};
}

// ---- reticle markers -----------------------------------------------------------------

int Overlay_DrawReticle(int marker) {
  if (marker < 0 || marker >= RETICLE_MARKER_COUNT) return 0;
  // A copy, so the clamping below does not alter the stored points.
  ReticleMarker m = g_ReticleMarkers[marker];
  if (!m.shown) return 0;
  // Far off the picture is as good as anywhere off it, and keeps the arithmetic in range.
  for (i32* v : {&m.x, &m.y, &m.prevX, &m.prevY}) *v = std::clamp(*v, -100000, 100000);
  Canvas cv{};
  if (!Gfx_GetSlotDC(SLOT_SCREEN, &cv.dc)) return 1;
  cv.pixel = Gfx_PackRgb(0, 225, 0);
  cv.bytes = Gfx_BytesPerPixel(cv.dc.bpp);
  const bool gliding = m.move.active != 0;
  const double f = gliding ? Prog_Fraction(&m.move) : 0.0;
  i32 X = m.x, Y = m.y;
  if (gliding) {
    // From 100 to 300 at fraction 0.25 the line stands at 150.
    X = (i32)(((double)m.x - m.prevX) * f + m.prevX);
    Y = (i32)(((double)m.y - m.prevY) * f + m.prevY);
  }
  // An unsupported pixel depth skips the strokes but still reaches the release of the DC.
  if (cv.bytes) {
    cv.Line(0, Y, W, Y);
    cv.Line(X, 0, X, H);
    if (m.ringShown) {
      // The ring stays centred on the target while the lines glide to it, shrinking from 220 to
      // 110; halfway it is 165.
      const double r = gliding ? std::trunc(220 - 110 * f) : 110;
      const i32 ri = (i32)r;
      cv.Ellipse(m.x - ri, m.y - ri, m.x + ri, m.y + ri);
      if (!gliding) {
        // Once settled, a second ring of radius 117.7 and four diagonal ticks are added, each tick
        // running from 126.5 inwards to 93.5.
        const double k = 1.07 * r;
        cv.Ellipse((i32)(m.x - k), (i32)(m.y - k), (i32)(m.x + k), (i32)(m.y + k));
        for (double deg : {45.0, 135.0, 225.0, 315.0}) {
          const double t = deg * 3.14159265358979323846 / 180.0;
          cv.Line((i32)(m.x + 1.15 * r * std::sin(t)), (i32)(m.y + 1.15 * r * std::cos(t)),
                  (i32)(m.x + 0.85 * r * std::sin(t)), (i32)(m.y + 0.85 * r * std::cos(t)));
        }
      }
    }
  }
  Gfx_ReleaseSlotDC(SLOT_SCREEN, &cv.dc);
  return 1;
}

ProgressCounter* Overlay_ReticleCounter(int marker) {
  // Points into the marker's own record, so advancing it moves the glide; null for a number out of
  // range.
  return marker >= 0 && marker < RETICLE_MARKER_COUNT ? &g_ReticleMarkers[marker].move : nullptr;
}

void Overlay_SetReticle(int marker, GfxPoint point) {
  if (marker < 0 || marker >= RETICLE_MARKER_COUNT) return;
  ReticleMarker& m = g_ReticleMarkers[marker];
  // The counter is left alone, so a glide under way goes on towards the new point.
  m.shown = 1;
  m.x = point.x;
  m.y = point.y;
}

void Overlay_MoveReticle(int marker, GfxPoint point) {
  if (marker < 0 || marker >= RETICLE_MARKER_COUNT) return;
  ReticleMarker& m = g_ReticleMarkers[marker];
  // The glide starts from the last target, even if an earlier glide had not arrived there yet.
  m.prevX = m.x;
  m.prevY = m.y;
  m.x = point.x;
  m.y = point.y;
  m.move = ProgressCounter{0, 1, 0, 200, 1, 0, 0};
}

void Overlay_ShowReticle(int marker, GfxPoint point) {
  if (marker < 0 || marker >= RETICLE_MARKER_COUNT) return;
  Overlay_MoveReticle(marker, point);
  // Only the ring is switched on; the marker is drawn only if shown is already set, as
  // Overlay_SetReticle does.
  g_ReticleMarkers[marker].ringShown = 1;
}

void Overlay_HideReticle(int marker) {
  if (marker < 0 || marker >= RETICLE_MARKER_COUNT) return;
  ReticleMarker& m = g_ReticleMarkers[marker];
  // The point is kept, so a later move starts from it.
  m.shown = m.ringShown = 0;
  StopCounter(m.move);
}
