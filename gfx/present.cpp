/*
 * Moves the finished picture into slot 0 or the back buffer and from there to the window.
 * Gfx_FinishFrame does the first step and records in g_PresentSource which of the two holds the
 * picture; Gfx_Present reads that record, so a frame has to be finished before it is presented.
 * The software scaling fills both surfaces. Both ways to the window end in PresentRect, which
 * hands the platform 32-bit pixels whatever the screen depth.
 */
#include "gfx/present.h"

#include <algorithm>
#include <vector>

#include "app/display_settings.h"
#include "app/window.h"
#include "gfx/blit.h"
#include "gfx/device.h"
#include "gfx/effects.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "gfx/viewport.h"
#include "platform/plat.h"

u32 g_PresentSource = GFX_PRESENT_SCALED;

namespace {

constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

// The setting last handed to the platform; -1 differs from both 0 and 1, so the first present
// applies either.
i32 g_VsyncApplied = -1;
// Conversion buffer for screens that are not 32 bits deep.
std::vector<u32> g_Xrgb;

void CopyRect(int dst, int src, const GfxRect& srcRect, const GfxRect& dstRect) {
  BltListEntry list[2] = {{dst, src, &srcRect, &dstRect, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

bool Empty(const GfxRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Shows rect of a surface scaled onto dest; 16- and 24-bit pixels are widened first.
int PresentRect(const GfxSurface* s, GfxRect rect, const PlatRect& dest, int linear) {
  // The cut keeps the reads below inside the surface's pixels; dest is not adjusted with it.
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, s->width);
  rect.bottom = std::min(rect.bottom, s->height);
  if (Empty(rect)) return 0;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int bpp = Gfx_BytesPerPixel(s->bpp);
  const u8* first = s->pixels + (size_t)rect.top * s->pitch + (size_t)rect.left * bpp;
  if (s->bpp == 32) return Plat_PresentXrgb(first, w, h, s->pitch, dest, linear);
  // Rows are packed without padding, hence the pitch of w * 4 below. The vector keeps its capacity
  // between frames, so a steady size does not allocate again.
  g_Xrgb.resize((size_t)w * h);
  for (int y = 0; y < h; ++y) {
    const u8* p = first + (size_t)y * s->pitch;
    u32* out = g_Xrgb.data() + (size_t)y * w;
    for (int x = 0; x < w; ++x, p += bpp) {
      u8 r = 0, g = 0, b = 0;
      Gfx_UnpackPixel(s->bpp, p, &r, &g, &b);
      out[x] = ((u32)r << 16) | ((u32)g << 8) | b;
    }
  }
  return Plat_PresentXrgb(g_Xrgb.data(), w, h, w * 4, dest, linear);
}

// Slot 0 must hold the whole picture for the scaled path.
void EnsureScaleSource() {
  i32 w = 0, h = 0;
  if (Gfx_GetSurfaceSize(SLOT_SCALED_FRAME, &w, &h) && w >= SCREEN_WIDTH && h >= SCREEN_HEIGHT) return;
  // A side that is already large enough keeps its size: a slot of 1920x600 is asked for again as
  // 1920x720.
  Gfx_CreateSurface(SLOT_SCALED_FRAME, std::max(w, (i32)SCREEN_WIDTH), std::max(h, (i32)SCREEN_HEIGHT));
}

}  // namespace

int Gfx_Present(u32 window) {
  if (!g_DisplayReady || !g_BackBuffer || !window || !Plat_WindowExists()) return 0;
  if ((i32)g_VSyncWait != g_VsyncApplied) {
    Plat_SetVsync(g_VSyncWait ? 1 : 0);
    g_VsyncApplied = (i32)g_VSyncWait;
  }
  if (g_PresentSource == GFX_PRESENT_BACKBUFFER) {
    const GfxSurface* bb = g_BackBuffer;
    return PresentRect(bb, GfxRect{0, 0, bb->width, bb->height}, PlatRect{0, 0, bb->width, bb->height}, 0);
  }
  const GfxSurface* frame = Gfx_SlotSurface(SLOT_SCALED_FRAME);
  if (!frame) return 0;
  // Without a viewport the whole picture is shown at its own size from the origin.
  GfxRect source = kScreenRect;
  GfxRect dest = kScreenRect;
  if (g_Viewport) {
    source = g_Viewport->sourceRect;
    dest = Gfx_ViewportDestRect(*g_Viewport);
  }
  return PresentRect(frame, source, PlatRect{dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top}, 1);
}

int Gfx_ClearAndPresent(u32 window) {
  if (!g_BackBuffer) return 0;
  Gfx_FillSlot(BLT_TARGET_BACKBUFFER, 0);
  // Without this the present could still show the old picture in slot 0 instead of the black. The
  // choice holds until Gfx_FinishFrame makes the next one.
  g_PresentSource = GFX_PRESENT_BACKBUFFER;
  return Gfx_Present(window);
}

GfxRect Gfx_ScaleIntoBackBuffer() {
  const GfxRect none = {0, 0, 0, 0};
  if (!g_Viewport || !g_BackBuffer) return none;
  if (!Gfx_CreateSurface(SLOT_SCALED_FRAME, g_DisplayWidth, g_DisplayHeight)) return none;
  const DisplayViewport& v = *g_Viewport;
  // Corners 0 and 2 of the quad are opposite ones. The size is added to the truncated corner: x
  // from 10.5 to 100.5 gives left 10 and right 10 + 90 = 100.
  const i32 left = (i32)v.quad[0][0], top = (i32)v.quad[0][1];
  const GfxRect d = {left, top, (i32)(left + (v.quad[2][0] - v.quad[0][0])),
                     (i32)(top + (v.quad[2][1] - v.quad[0][1]))};
  // Cleared before the tests below, so that an empty destination leaves black and not the last
  // picture, and the area around c is black too.
  Gfx_FillSlot(BLT_TARGET_BACKBUFFER, 0);
  if (Empty(d)) return none;
  // The unscaled picture in a client smaller than itself lies partly outside slot 0: only
  // the part inside is drawn, from the matching part of the source.
  GfxRect c = {std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, g_DisplayWidth),
               std::min(d.bottom, g_DisplayHeight)};
  if (Empty(c)) return none;
  const GfxRect& s = v.sourceRect;
  // Source pixels per destination pixel. A 1280 wide source unscaled on d from -140 to 1140 in a
  // client 1000 wide has kx 1: c runs from 0 to 1000, so 140 columns are cut off each side and src
  // runs from 140 to 1140.
  const double kx = (double)(s.right - s.left) / (d.right - d.left);
  const double ky = (double)(s.bottom - s.top) / (d.bottom - d.top);
  GfxRect src = {s.left + (i32)((c.left - d.left) * kx), s.top + (i32)((c.top - d.top) * ky),
                 s.right - (i32)((d.right - c.right) * kx), s.bottom - (i32)((d.bottom - c.bottom) * ky)};
  if (Empty(src)) return none;
  Fx_StretchBlend(src, Gfx_SlotSurface(SLOT_SCALED_FRAME), Gfx_SlotSurface(SLOT_SCREEN), c, nullptr, nullptr, 0, 0);
  CopyRect(BLT_TARGET_BACKBUFFER, SLOT_SCALED_FRAME, c, c);
  return c;
}

void Gfx_FinishFrame(int d3dRendered) {
  const bool exclusive = g_FullScreenMode && g_ExclusiveFullScreen;
  if (d3dRendered) {
    g_PresentSource = exclusive ? GFX_PRESENT_BACKBUFFER : GFX_PRESENT_SCALED;
    return;
  }
  if (exclusive) {
    CopyRect(BLT_TARGET_BACKBUFFER, SLOT_SCREEN, kScreenRect, kScreenRect);
    g_PresentSource = GFX_PRESENT_BACKBUFFER;
    return;
  }
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  if (g_ScreenBpp == 32 && ds.UseCV) {
    if (g_DisplayWidth == SCREEN_WIDTH && g_DisplayHeight == SCREEN_HEIGHT) {
      // The sizes agree, so a plain copy replaces the scaling.
      CopyRect(BLT_TARGET_BACKBUFFER, SLOT_SCREEN, kScreenRect, kScreenRect);
    } else {
      Gfx_ScaleIntoBackBuffer();
    }
    g_PresentSource = GFX_PRESENT_BACKBUFFER;
    return;
  }
  // Has to come before the copy, which needs room for the whole picture in slot 0.
  EnsureScaleSource();
  CopyRect(SLOT_SCALED_FRAME, SLOT_SCREEN, kScreenRect, kScreenRect);
  g_PresentSource = GFX_PRESENT_SCALED;
}
