#include "gfx/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/settings.h"
#include "app/sys.h"
#include "data/arc.h"
#include "data/fil.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/anim_plane.h"
#include "gfx/blit.h"
#include "gfx/effects.h"
#include "gfx/fog.h"
#include "gfx/motion.h"
#include "gfx/overlays.h"
#include "gfx/row_split.h"
#include "gfx/scene_parts.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/vars.h"
#include "text/glyph_render.h"
#include "text/msg_window.h"
#include "text/name_entry.h"

u8 g_NameDisplayAlpha[NAME_DISPLAY_WIDTH * NAME_DISPLAY_HEIGHT];

using namespace scene_parts;

namespace {

constexpr GfxRect kScreenRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr GfxSize kScreenSize{SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr u32 kWhite = 0x00FFFFFF;
constexpr u32 kBlack = 0;
constexpr int kOrder[CHARACTER_LAYER_COUNT] = {6, 5, 4, 3, 2, 1};

bool GroupActive(const LayerMotionGroup& g) { return g.running && !g.waiting; }

int TargetPage() { return (int)(i32)g_Transition.targetPage; }

u32 KeyFlag(const KelFrameRecord* r) { return r->aux ? BLT_SRCCOLORKEY : 0; }

void CopyWholeSlot(int dst, int src) {
  g_List.Add(dst, src, kScreenRect, kScreenRect, 0);
  g_List.Run();
}

// Step 1 of composition: the background's scroll window cut to the image. The record
// keeps the window the script gave: cutting it in place would leave the picture shifted
// (and the strip black) once the window scrolls back inside the image.
struct ClippedWindow {
  GfxRect src, dst;
  bool covers;
};

ClippedWindow ClipBackgroundWindow(const LayerRecord& bg, i32 w, i32 h) {
  ClippedWindow c{bg.sourceRect, bg.destRect, true};
  if (c.src.left < 0) {
    c.dst.left = -c.src.left;
    c.src.left = 0;
    c.covers = false;
  }
  if (c.src.top < 0) {
    c.dst.top = -c.src.top;
    c.src.top = 0;
    c.covers = false;
  }
  if (c.src.right > w) {
    c.dst.right = w - c.src.right + SCREEN_WIDTH;
    c.src.right = w;
    c.covers = false;
  }
  if (c.src.bottom > h) {
    c.dst.bottom = h - c.src.bottom + SCREEN_HEIGHT;
    c.src.bottom = h;
    c.covers = false;
  }
  if (c.src.left >= w || c.src.top >= h) c.covers = false;
  return c;
}

// The background and the cells of plane 0 into T.
void DrawBackground(int T, const ClippedWindow& win) {
  const LayerRecord& bg = g_Layers[0];
  if (!win.covers) Gfx_FillSlot(T, bg.fadeKind == -2 ? kWhite : kBlack);
  g_List.Add(T, SLOT_PLANE_FIRST, win.src, win.dst, 0);
  for (int o = 0; o < ANIM_OBJECT_COUNT; ++o) {
    int slot = 0;
    const KelFrameRecord* rec = nullptr;
    if (!Anim_ObjectCell(0, o, &slot, &rec)) continue;
    // Cells are placed against the window the script gave, so they stay on their picture
    // when the window is cut at the top or left.
    const i32 x = (i32)rec->x - bg.sourceRect.left;
    const i32 y = (i32)rec->y - bg.sourceRect.top;
    const GfxRect land{x, y, x + (i32)rec->width, y + (i32)rec->height};
    const double fraction = g_AnimPlanes[0].obj[o].fraction;
    if (fraction == 1.0) {
      g_List.Add(T, slot, GfxRect{0, 0, (i32)rec->width, (i32)rec->height}, land, KeyFlag(rec));
      continue;
    }
    g_List.Run();
    double a = fraction * 255.0;
    Blt_Blend(GfxSize{(i32)rec->width, (i32)rec->height}, GfxPoint{0, 0}, T, T, slot, GfxPoint{x, y}, GfxPoint{x, y},
              a > 0.0 ? (i32)std::min(a, 255.0) : 0, nullptr, rec->aux ? BLEND_KEYED : 0);
  }
  g_List.Run();
}

// Step 4: the background's own fade from slot 2015.
void FadeBackground(int T, u32 now) {
  const LayerRecord& bg = g_Layers[0];
  const LayerMotionGroup& m = g_LayerMotionGroup;
  const LayerMotionGroup& z = g_LayerZoomGroup;
  if (!GroupActive(m) || !bg.motionActive || bg.fadeKind == 0 || bg.fadeDuration == 0) return;
  // The zoom's own fade takes over while both groups fade the background.
  if (z.running && bg.zoomAnimActive && bg.zoomFadeKind != 0) return;
  const u32 e = now - m.startTime;
  if (e <= bg.delay) return;
  i32 a = FadeAlpha((double)(e - bg.delay), (double)bg.fadeDuration);
  if (bg.fadeKind < 0) a = 255 - a;
  Blt_Blend(kScreenSize, GfxPoint{0, 0}, T, SLOT_LAYER_FADE, T, GfxPoint{0, 0}, GfxPoint{0, 0}, a, nullptr, 0);
}

// Step 5: the ".mos" companion lightens the page toward white by its values.
void BlendCompanion(int T, const ClippedWindow& win) {
  const Stem stem = LayerStem(0);
  char name[32];
  std::snprintf(name, sizeof name, "%.*s.mos", stem.len, stem.s);
  u8* raw = nullptr;
  u8* bits = nullptr;
  u32 w = 0, h = 0;
  if (!Img_LoadMask(Arc_SelectImageArchive(name), name, 1, &raw, &bits, &w, &h)) return;
  if (Gfx_CreateSurface(SLOT_TRANS_TEMP_A, (i32)w, (i32)h)) {
    Gfx_FillSlot(SLOT_TRANS_TEMP_A, kWhite);
    // The companion is read at the window's place in it, and only as far as it reaches: a
    // companion smaller than the window leaves the rest of the page alone.
    const i32 sx = win.src.left, sy = win.src.top;
    const i32 cw = std::min(Width(win.src), (i32)w - sx);
    const i32 ch = std::min(Height(win.src), (i32)h - sy);
    if (sx >= 0 && sy >= 0 && cw > 0 && ch > 0)
      Blt_Blend(GfxSize{cw, ch}, GfxPoint{sx, sy}, T, T, SLOT_TRANS_TEMP_A, GfxPoint{win.dst.left, win.dst.top},
                GfxPoint{win.dst.left, win.dst.top}, 0, bits, BLEND_MASK_ALPHA, (size_t)w * h);
    Gfx_ReleaseSurface(SLOT_TRANS_TEMP_A);
  }
  std::free(raw);
}

// Step 6: the composed background scaled through the zoom window, and the weather mask with it.
void DrawZoomedBackground(int page, u32 now, int withCompanion, const ClippedWindow& win) {
  LayerRecord& bg = g_Layers[0];
  if (bg.rezoom) {
    i32 ww = 0, wh = 0;
    Gfx_GetSurfaceSize(SLOT_LAYER_WORK_FIRST, &ww, &wh);
    GfxRect r{bg.zoomSourceRect.left - bg.sourceRect.left, bg.zoomSourceRect.top - bg.sourceRect.top,
              bg.zoomSourceRect.right - bg.sourceRect.left, bg.zoomSourceRect.bottom - bg.sourceRect.top};
    r.left = std::clamp(r.left, 0, ww);
    r.right = std::clamp(r.right, 0, ww);
    r.top = std::clamp(r.top, 0, wh);
    r.bottom = std::clamp(r.bottom, 0, wh);
    Fx_StretchSlot(g_Settings.UseFilt, nullptr, SLOT_LAYER_ZOOM_FIRST, SLOT_LAYER_WORK_FIRST, bg.zoomDestRect, r,
                   nullptr);
    if (!withCompanion) bg.rezoom = 0;
    if (g_FilBuffers.pixels && g_FilMask.width && g_FilMask.height) {
      if (!g_FilBuffers.screenRaw)
        g_FilBuffers.screenPixels = Img_AllocAligned(SCREEN_MASK_SIZE, &g_FilBuffers.screenRaw);
      if (g_FilBuffers.screenPixels)
        Scene_ScaleMaskToScreen(bg.zoomSourceRect, g_FilBuffers.pixels, g_FilBuffers.screenPixels,
                                g_FilMask.bytesPerRow, g_FilMask.width, g_FilMask.height);
    }
  }
  if (!bg.shown) return;
  const LayerMotionGroup& z = g_LayerZoomGroup;
  const u32 e = now - z.startTime;
  if (GroupActive(z) && bg.zoomAnimActive && bg.zoomFadeKind != 0 && bg.zoomFadeDuration != 0 && e > bg.zoomAnimDelay) {
    i32 a = FadeAlpha((double)(e - bg.zoomAnimDelay), (double)bg.zoomFadeDuration);
    if (bg.zoomFadeKind < 0) a = 255 - a;
    Blt_Blend(kScreenSize, GfxPoint{0, 0}, page, SLOT_LAYER_FADE, SLOT_LAYER_ZOOM_FIRST, GfxPoint{0, 0}, GfxPoint{0, 0},
              a, nullptr, 0);
  } else {
    g_List.Add(page, SLOT_LAYER_ZOOM_FIRST, win.dst, win.dst, 0);
    g_List.Run();
  }
}

// Step 8: the player's name on a "nameset" background.
void DrawNameDisplay(int page) {
  if (std::strncmp(g_Layers[0].name, "nameset", 7) != 0) return;
  i32 w = 0, h = 0;
  if (!Gfx_GetSurfaceSize(SLOT_NAME_DISPLAY, &w, &h) || w != NAME_DISPLAY_WIDTH || h != NAME_DISPLAY_HEIGHT) {
    if (!Gfx_CreateSurface(SLOT_NAME_DISPLAY, NAME_DISPLAY_WIDTH, NAME_DISPLAY_HEIGHT)) return;
  }
  Gfx_FillSlot(SLOT_NAME_DISPLAY, kBlack);
  std::memset(g_NameDisplayAlpha, 0, sizeof g_NameDisplayAlpha);
  // Colour 0 at (15, 2): 40-pixel glyphs inside the 45 rows.
  Text_DrawToSurface(SLOT_NAME_DISPLAY, 0, 15, 2, 20, 40, Cfg_GetFontFace(0), g_PlayerName, g_NameDisplayAlpha, nullptr,
                     0, 0);
  Blt_Blend(GfxSize{NAME_DISPLAY_WIDTH, NAME_DISPLAY_HEIGHT}, GfxPoint{0, 0}, page, page, SLOT_NAME_DISPLAY,
            GfxPoint{NAME_DISPLAY_X, NAME_DISPLAY_Y}, GfxPoint{NAME_DISPLAY_X, NAME_DISPLAY_Y}, 0, g_NameDisplayAlpha,
            BLEND_MASK_ALPHA);
}

void DrawLayersSideBySide(int page, u32 now);

// Steps 10 and 11: the character layers, one by one or as one cross-fade.
void DrawCharacterLayers(int page, u32 now) {
  int classes[CHARACTER_LAYER_COUNT];
  if (!Scene_CheckGroupFade(now, kOrder, classes)) {
    DrawLayersSideBySide(page, now);
    return;
  }
  if (!Gfx_CreateSurface(SLOT_TRANS_TEMP_A, SCREEN_WIDTH, SCREEN_HEIGHT)) {
    for (int L : kOrder) Scene_DrawLayer(page, L - 1, now, 0);
    return;
  }
  CopyWholeSlot(SLOT_TRANS_TEMP_A, page);
  for (int i = 0; i < CHARACTER_LAYER_COUNT; ++i)
    if (classes[i] != 1) Scene_DrawLayer(page, kOrder[i] - 1, now, 1);
  for (int i = 0; i < CHARACTER_LAYER_COUNT; ++i)
    if (classes[i] != -1) Scene_DrawLayer(SLOT_TRANS_TEMP_A, kOrder[i] - 1, now, 1);
  // One alpha for the whole group, timed by the first fading layer in draw order.
  const LayerRecord* timing = nullptr;
  for (int i = 0; i < CHARACTER_LAYER_COUNT && !timing; ++i)
    if (classes[i] != 0) timing = &g_Layers[kOrder[i]];
  if (timing && timing->fadeDuration != 0) {
    const double part = (double)(now - g_LayerMotionGroup.startTime) - (double)timing->delay;
    const i32 a = FadeAlpha(part, (double)timing->fadeDuration);
    Blt_Blend(kScreenSize, GfxPoint{0, 0}, page, page, SLOT_TRANS_TEMP_A, GfxPoint{0, 0}, GfxPoint{0, 0}, a, nullptr,
              0);
  }
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_A);
}

// Step 12.
void DrawLayerPictures(int page) {
  for (int i = 0; i < LAYER_PICTURE_COUNT; ++i) {
    const LayerRecord& L = g_Layers[i + 1];
    const LayerPicture& p = g_LayerPictures[i];
    const u8* mask = g_LayerPictureBuffers[i].mask;
    if (!L.shown || !p.shown || !mask) continue;
    const GfxPoint at{L.destRect.left + p.x, L.destRect.top + p.y};
    Blt_Blend(GfxSize{p.width, p.height}, GfxPoint{0, 0}, page, page, SLOT_LAYER_PICTURE_FIRST + i, at, at, 0, mask,
              BLEND_MASK_ALPHA, (size_t)std::max(p.width, 0) * (size_t)std::max(p.height, 0));
  }
}

// Step 15, value 7: the noise picture in two bands that roll with a random start row.
void DrawRollingNoise(int page, const GfxRect& bgSource) {
  const i32 y0 = Sys_Rand() % SCREEN_HEIGHT;
  const i32 width = bgSource.right;
  i32 first = std::max(0, std::min(bgSource.bottom, SCREEN_HEIGHT - y0));
  Blt_Blend(GfxSize{width, first}, GfxPoint{0, y0}, page, page, SLOT_NOISE_PICTURE, GfxPoint{0, 0}, GfxPoint{0, 0}, 64,
            nullptr, 0);
  const i32 second = SCREEN_HEIGHT - first;
  if (second > 0)
    Blt_Blend(GfxSize{width, second}, GfxPoint{0, 0}, page, page, SLOT_NOISE_PICTURE, GfxPoint{0, first},
              GfxPoint{0, first}, 64, nullptr, 0);
}

void DrawSceneEffect(int page, const GfxRect& bgSource) {
  GfxRect r = kScreenRect;
  switch (Scr_GetVar(VAR_SCENE_EFFECT)) {
    case 1:
      Fx_InvertRect(&r, page);
      break;
    case 2:
      Fx_ColourTone(page, &r, 0);
      break;
    case 3:
      Fx_ColourTone(page, &r, 1);
      break;
    case 6:
      Fx_ColourTone(page, &r, 2);
      break;
    case 4:
      Fx_TranslucentBox(r, 2, page, 0, 0, 0);
      break;
    case 5: {
      // Levels are 4 bits; higher bits of the variables are not part of them.
      const int base = VAR_SCENE_EFFECT_PARAMS;
      Fx_TranslucentBox(r, Scr_GetVar(base) & 15, page, Scr_GetVar(base + 1) & 15, Scr_GetVar(base + 2) & 15,
                        Scr_GetVar(base + 3) & 15);
      break;
    }
    case 7:
      DrawRollingNoise(page, bgSource);
      break;
    default:
      break;
  }
}

// Step 16: variable 984 above 1000 zooms the whole page about (985, 986).
void DrawScreenZoom(int page) {
  const u16 v = Scr_GetVar(VAR_SCENE_EFFECT_PARAMS + 4);
  if (v <= 1000) return;
  const double z = v * 0.001;
  const i32 w = (i32)std::floor(SCREEN_WIDTH / z + 0.5);
  const i32 h = (i32)std::floor(SCREEN_HEIGHT / z + 0.5);
  i32 left = Scr_GetVarSigned(VAR_SCENE_EFFECT_PARAMS + 5) - (w >> 1);
  i32 top = Scr_GetVarSigned(VAR_SCENE_EFFECT_PARAMS + 6) - (h >> 1);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (left + w > SCREEN_WIDTH) left = SCREEN_WIDTH - w;
  if (top + h > SCREEN_HEIGHT) top = SCREEN_HEIGHT - h;
  if (!Gfx_CreateSurface(SLOT_SCREEN_FX, SCREEN_WIDTH, SCREEN_HEIGHT)) return;
  CopyWholeSlot(SLOT_SCREEN_FX, page);
  Fx_StretchSlot(g_Settings.UseFilt, nullptr, page, SLOT_SCREEN_FX, kScreenRect, GfxRect{left, top, left + w, top + h},
                 nullptr);
  Gfx_ReleaseSurface(SLOT_SCREEN_FX);
}

// Step 17: a blurred, slightly enlarged copy over the page.
void DrawGlow(int page) {
  if (Scr_GetVar(VAR_SCENE_EFFECT) != 6) return;
  if (!Gfx_CreateSurface(SLOT_SCREEN_FX, SCREEN_WIDTH, SCREEN_HEIGHT)) return;
  const GfxRect inner{10, 10, SCREEN_WIDTH - 10, SCREEN_HEIGHT - 10};
  BltListEntry list[2] = {{SLOT_SCREEN_FX, page, &inner, &kScreenRect, 0}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_StretchBltList(list);
  Fx_Blur(SLOT_SCREEN_FX, nullptr, 1);
  Blt_Blend(kScreenSize, GfxPoint{0, 0}, page, page, SLOT_SCREEN_FX, GfxPoint{0, 0}, GfxPoint{0, 0}, 128, nullptr, 0);
  Gfx_ReleaseSurface(SLOT_SCREEN_FX);
}

// The alpha of a layer's own fade, or -1 when it has none now.
i32 LayerFadeLevel(const LayerRecord& L, u32 now) {
  const LayerMotionGroup& m = g_LayerMotionGroup;
  if (!GroupActive(m) || !L.motionActive || L.fadeKind == 0 || L.fadeDuration == 0) return -1;
  const u32 e = now - m.startTime;
  if (e <= L.delay) return -1;
  i32 a = FadeAlpha((double)(e - L.delay), (double)L.fadeDuration);
  return L.fadeKind < 0 ? 255 - a : a;
}

// Effect 18: the noise picture tiled over the work surface.
void TileNoise(int W, const GfxRect& source) {
  const i32 y0 = Sys_Rand() % SCREEN_HEIGHT;
  i32 rowTop = 0, prevH = 0;
  for (int row = 0; rowTop < source.bottom; ++row) {
    const i32 h = row == 0 ? std::min({source.bottom, SCREEN_HEIGHT - y0, SCREEN_HEIGHT})
                           : std::min(SCREEN_HEIGHT, source.bottom - prevH);
    if (h <= 0) break;
    const i32 noiseY = row == 0 ? y0 : 0;
    i32 x = 0, prevW = 0;
    for (int col = 0; x < source.right; ++col) {
      const i32 w = col == 0 ? std::min(source.right, SCREEN_WIDTH) : std::min(SCREEN_WIDTH, source.right - prevW);
      if (w <= 0) break;
      Blt_Blend(GfxSize{w, h}, GfxPoint{0, noiseY}, W, W, SLOT_NOISE_PICTURE, GfxPoint{x, rowTop}, GfxPoint{x, rowTop},
                64, nullptr, 0);
      x += w;
      prevW = w;
    }
    rowTop += h;
    prevH = h;
  }
}

// The layer's pictures composed into its work surface through list, with the noise over
// them.
void AddLayerWork(int p, BltList& list) {
  const int L = p + 1;
  const LayerRecord& r = g_Layers[L];
  const int W = SLOT_LAYER_WORK_FIRST + L;
  list.Add(W, PLANE_SLOT_BASE[p], r.sourceRect, r.sourceRect, 0);
  for (int o = 0; o < ANIM_OBJECT_COUNT; ++o) {
    int slot = 0;
    const KelFrameRecord* rec = nullptr;
    if (!Anim_ObjectCell(L, o, &slot, &rec)) continue;
    const i32 x = (i32)rec->x, y = (i32)rec->y;
    list.Add(W, slot, GfxRect{0, 0, (i32)rec->width, (i32)rec->height},
             GfxRect{x, y, x + (i32)rec->width, y + (i32)rec->height}, KeyFlag(rec));
  }
}
void ComposeLayerWork(int p, BltList& list) {
  AddLayerWork(p, list);
  list.Run();
  const LayerRecord& r = g_Layers[p + 1];
  if (r.effect == LAYER_EFFECT_NOISE) TileNoise(SLOT_LAYER_WORK_FIRST + p + 1, r.sourceRect);
}

// The zoom surface (w x h) and its mask made again for a rezoom; true when both are there
// to be drawn into. A mask of the same size is kept (zooms redraw every frame), to be
// cleared as a new one would be: here, or by the caller when *clear is given.
bool MakeZoomSurface(int L, i32 w, i32 h, bool* clear = nullptr) {
  LayerBuffers& buf = g_LayerBuffers[L];
  const bool keep = buf.zoomMask && buf.zoomMaskWidth == (u32)w && buf.zoomMaskHeight == (u32)h;
  if (clear) *clear = keep;
  if (keep && !clear)
    std::memset(buf.zoomMask, 0, (size_t)w * h);
  else if (!keep)
    Scene_FreeZoomMask(L);
  if (w <= 0 || h <= 0 || !Gfx_CreateSurface(SLOT_LAYER_ZOOM_FIRST + L, w, h)) {
    if (keep && clear) std::memset(buf.zoomMask, 0, (size_t)w * h);  // nothing will be drawn into it
    return false;
  }
  if (!keep) buf.zoomMask = Img_AllocAligned((size_t)w * h, &buf.zoomMaskRaw);
  if (!buf.zoomMask) return false;
  buf.zoomMaskWidth = (u32)w;
  buf.zoomMaskHeight = (u32)h;
  return true;
}

// The arguments of a turned layer's rotation into its w x h zoom surface.
struct LayerTurn {
  GfxRect out;
  double dcx, dcy;
};
LayerTurn TurnOf(const LayerRecord& r, i32 w, i32 h) {
  // The rotated offsets place the scaled, unturned picture's corner in the zoom surface;
  // the rotation maps the source centre onto the destination point it is given, so that
  // point is the scaled picture's centre.
  GfxRect scaled;
  Scene_ScaleRect(r.destRect, &scaled, r.zoomX, r.zoomY);
  return LayerTurn{GfxRect{0, 0, w, h}, r.rotatedOffsetX + Width(scaled) / 2.0,
                   r.rotatedOffsetY + Height(scaled) / 2.0};
}

// The work surface drawn into the zoom surface, scaled or turned.
void WarpLayer(int L, i32 w, i32 h) {
  const LayerRecord& r = g_Layers[L];
  LayerBuffers& buf = g_LayerBuffers[L];
  const int Z = SLOT_LAYER_ZOOM_FIRST + L, W = SLOT_LAYER_WORK_FIRST + L;
  const LayerTurn t = TurnOf(r, w, h);
  if (r.rotation == 0.0)
    Fx_StretchSlot(g_Settings.UseFilt, buf.mask, Z, W, t.out, r.zoomSourceRect, buf.zoomMask);
  else
    Fx_RotateZoom(t.out, Z, W, buf.zoomMask, buf.mask, g_Settings.UseFilt, r.zoomX, r.rotation, t.dcx, t.dcy, r.pivotX,
                  r.pivotY);
}

// The part of the zoom surface to blend: false when it is missing or not the size it
// was made for (it is used only at that size).
bool ZoomBlendSize(int L, i32 w, i32 h, GfxSize* size) {
  const LayerBuffers& buf = g_LayerBuffers[L];
  i32 zw = 0, zh = 0;
  if (!buf.zoomMask || !Gfx_GetSurfaceSize(SLOT_LAYER_ZOOM_FIRST + L, &zw, &zh) || (u32)zw != buf.zoomMaskWidth ||
      (u32)zh != buf.zoomMaskHeight)
    return false;
  *size = GfxSize{std::min(w, zw), std::min(h, zh)};
  return true;
}

// Rows [first, end) of the zoom surface's part of size blended onto the page.
void BlendZoomRows(int page, const LayerRecord& r, int L, GfxSize size, u32 mode, i32 first, i32 end) {
  first = std::max(first, 0);
  end = std::min(end, size.h);
  if (first >= end) return;
  const GfxPoint at{r.zoomDestRect.left, r.zoomDestRect.top + first};
  Blt_Blend(GfxSize{size.w, end - first}, GfxPoint{0, first}, page, page, SLOT_LAYER_ZOOM_FIRST + L, at, at, 0,
            g_LayerBuffers[L].zoomMask, mode);
}

u32 LayerBlendMode(const LayerRecord& r) { return r.additive ? (BLEND_MASK_ALPHA | BLEND_ADD) : BLEND_MASK_ALPHA; }

// Zoomed layers drawn side by side over the worker threads. First, split by rows of the
// work surfaces, each layer's pictures are composed into its work surface and the part of
// it its turn reads is copied with the mask, while the rows are still in the cache. Then
// the stretches (a layer to a thread), and last the turns and the blends split by rows of
// the page, the layers blended in their order within each row, so the page gets the bytes
// of drawing them one after another (Scene_DrawLayer). A layer with noise, its own fade or
// anything else is drawn on its own at its place, after what came before it; so the
// random numbers are drawn in the same order too. Library calls made inside the passes run
// on their own thread: OpenCV does not split a loop within a split loop.
struct SideBySideLayer {
  int L;
  bool rezoom, clear, warp, blend;
  GfxSize size;
  i64 workRows;  // of its work surface
};
FxWarpPlan g_WarpPlans[CHARACTER_LAYER_COUNT];
BltList g_WorkLists[CHARACTER_LAYER_COUNT];
// A plan's copy of its source beyond this is given back after the frame.
constexpr size_t KEEP_PLAN_BYTES = (size_t)8 << 20;

void PrepareSideBySide(SideBySideLayer* parts, int n) {
  // The lists and the turns' geometry, here; no pixel is read.
  i64 rows = 0, pixels = 0;
  for (int i = 0; i < n; ++i) {
    SideBySideLayer& part = parts[i];
    const LayerRecord& r = g_Layers[part.L];
    BltList& list = g_WorkLists[i];
    list.n = 0;
    AddLayerWork(part.L - 1, list);
    i32 ww = 0, wh = 0;
    Gfx_GetSurfaceSize(SLOT_LAYER_WORK_FIRST + part.L, &ww, &wh);
    part.workRows = std::max(wh, 0);
    rows += part.workRows;
    pixels += (i64)std::max(ww, 0) * part.workRows;
    if (!part.rezoom) continue;
    const i32 w = Width(r.zoomDestRect), h = Height(r.zoomDestRect);
    const LayerTurn t = TurnOf(r, w, h);
    LayerBuffers& buf = g_LayerBuffers[part.L];
    part.warp = r.rotation != 0.0 && Fx_PrepareRotateZoom(&g_WarpPlans[i], t.out, SLOT_LAYER_ZOOM_FIRST + part.L,
                                                          SLOT_LAYER_WORK_FIRST + part.L, buf.zoomMask, buf.mask,
                                                          r.zoomX, r.rotation, t.dcx, t.dcy, r.pivotX, r.pivotY);
    // A turn writes every byte of its visible part, the whole zoom surface when it lies on it.
    const FxWarpPlan& plan = g_WarpPlans[i];
    if (part.warp && plan.x0 == 0 && plan.y0 == 0 && plan.x1 == w && plan.y1 == h) part.clear = false;
  }
  bool byRows = true, after = false;  // after: a mask to clear or a stretch to draw
  for (int i = 0; i < n; ++i) {
    after |= parts[i].rezoom && (parts[i].clear || !parts[i].warp);
    // No rows: only whether the list's rows can be drawn apart.
    if (!Gfx_BltFastListRows(g_WorkLists[i].Ended(), 0, 0)) byRows = false;
  }
  if (byRows) {
    Gfx_ForRows(rows, pixels, [&](i64 a, i64 b) {
      i64 base = 0;
      for (int i = 0; i < n && base < b; base += parts[i].workRows, ++i) {
        const i64 r0 = std::max(a - base, (i64)0), r1 = std::min(b - base, parts[i].workRows);
        // A few rows at a time, copied on while still in the nearest cache.
        constexpr i64 CHUNK = 8;
        for (i64 c0 = r0; c0 < r1; c0 += CHUNK) {
          const i64 c1 = std::min(c0 + CHUNK, r1);
          Gfx_BltFastListRows(g_WorkLists[i].e, c0, c1);
          if (parts[i].warp) Fx_FillRotateZoomSource(g_WarpPlans[i], c0, c1);
        }
      }
    });
  } else {
    for (int i = 0; i < n; ++i) {
      g_WorkLists[i].Run();
      if (parts[i].warp) Fx_FillRotateZoomSource(g_WarpPlans[i], 0, parts[i].workRows);
    }
  }
  if (after)
    Gfx_ForRows(n, n * ROW_SPLIT_PIXELS, [&](i64 a, i64 b) {
      for (i64 i = a; i < b; ++i) {
        const SideBySideLayer& part = parts[i];
        if (!part.rezoom) continue;
        const LayerRecord& r = g_Layers[part.L];
        const i32 w = Width(r.zoomDestRect), h = Height(r.zoomDestRect);
        if (part.clear) std::memset(g_LayerBuffers[part.L].zoomMask, 0, (size_t)w * h);
        if (!part.warp) WarpLayer(part.L, w, h);
      }
    });
}

void DrawSideBySide(int page, const SideBySideLayer* parts, int n) {
  i64 top = 0, bottom = 0, pixels = 0;
  for (int i = 0; i < n; ++i) {
    const LayerRecord& r = g_Layers[parts[i].L];
    const i64 t = r.zoomDestRect.top, b = t + std::max<i64>(parts[i].size.h, Height(r.zoomDestRect));
    top = i ? std::min(top, t) : t;
    bottom = i ? std::max(bottom, b) : b;
    pixels += (i64)std::max(Width(r.zoomDestRect), 0) * (b - t);
  }
  if (bottom > top)
    Gfx_ForRows(bottom - top, pixels, [&](i64 a, i64 b) {
      for (int i = 0; i < n; ++i) {
        const SideBySideLayer& part = parts[i];
        const LayerRecord& r = g_Layers[part.L];
        const i64 z0 = top + a - r.zoomDestRect.top, z1 = top + b - r.zoomDestRect.top;
        if (part.warp) Fx_RunRotateZoomRows(g_WarpPlans[i], z0, z1);
        if (part.blend) BlendZoomRows(page, r, part.L, part.size, LayerBlendMode(r), (i32)z0, (i32)z1);
      }
    });
  for (int i = 0; i < n; ++i) {
    if (g_WarpPlans[i].merged.size() > KEEP_PLAN_BYTES) std::vector<u8>().swap(g_WarpPlans[i].merged);
    Overlay_DrawImage(page, parts[i].L - 1);
  }
}

void DrawLayersSideBySide(int page, u32 now) {
  SideBySideLayer parts[CHARACTER_LAYER_COUNT];
  int n = 0;
  const auto flush = [&] {
    PrepareSideBySide(parts, n);
    DrawSideBySide(page, parts, n);
    n = 0;
  };
  for (int L : kOrder) {
    LayerRecord& r = g_Layers[L];
    const int p = L - 1;
    if (!r.shown) continue;
    if (!r.zoomed || !r.zoomValid || r.effect == LAYER_EFFECT_NOISE || r.effect == LAYER_EFFECT_FRAME_NOISE ||
        LayerFadeLevel(r, now) >= 0) {
      flush();
      Scene_DrawLayer(page, p, now, 0);
      continue;
    }
    // The zoom surfaces are made here, on this thread; what goes into them is not.
    SideBySideLayer& part = parts[n++];
    part = SideBySideLayer{L, false, false, false, false, GfxSize{0, 0}, 0};
    const i32 w = Width(r.zoomDestRect), h = Height(r.zoomDestRect);
    if (r.rezoom) {
      r.rezoom = 0;
      part.rezoom = MakeZoomSurface(L, w, h, &part.clear);
    }
    part.blend = ZoomBlendSize(L, w, h, &part.size);
    // The overlay drawn over this layer must come before the layers above it.
    const PlaneOverlay& o = g_PlaneOverlay;
    if (o.shown && o.position == p) flush();
  }
  flush();
}

}  // namespace

void Scene_DrawCharacterLayers(int page, u32 now) { DrawCharacterLayers(page, now); }

GfxRect* Scene_LayerSourceRect(int layer) { return Scene_LayerInRange(layer) ? &g_Layers[layer].sourceRect : nullptr; }

void Scene_Compose(int withCompanion) {
  const int page = TargetPage();
  LayerRecord& bg = g_Layers[0];
  const int T = bg.zoomed ? SLOT_LAYER_WORK_FIRST : page;
  const u32 now = Plat_TimeMs();

  i32 bw = 0, bh = 0;
  Gfx_GetSurfaceSize(SLOT_PLANE_FIRST, &bw, &bh);
  const ClippedWindow win = ClipBackgroundWindow(bg, bw, bh);
  if (bg.shown) {
    DrawBackground(T, win);
  } else {
    Gfx_FillSlot(page, bg.fillColour);
  }
  FadeBackground(T, now);
  if (withCompanion) {
    BlendCompanion(T, win);
    if (bg.zoomed) bg.rezoom = 1;
  }
  if (bg.zoomed) DrawZoomedBackground(page, now, withCompanion, win);
  if (g_Fog && Scr_GetVar(VAR_FOG_HIDDEN) == 0) Fog_Draw(page);
  DrawNameDisplay(page);
  Overlay_DrawImage(page, -1);
  DrawCharacterLayers(page, Plat_TimeMs());
  DrawLayerPictures(page);
  Scene_DrawInsetPanel(page, now);
  Face_RequestRedraw();
  DrawSceneEffect(page, bg.shown ? win.src : bg.sourceRect);
  DrawScreenZoom(page);
  DrawGlow(page);
}

int Scene_CheckGroupFade(u32 now, const int order[6], int out[6]) {
  const LayerMotionGroup& m = g_LayerMotionGroup;
  bool any = false;
  for (int i = 0; i < CHARACTER_LAYER_COUNT; ++i) out[i] = 0;
  for (int i = 0; i < CHARACTER_LAYER_COUNT; ++i) {
    const int L = order[i];
    if (L < 1 || L > CHARACTER_LAYER_COUNT) continue;
    const LayerRecord& r = g_Layers[L];
    if (!r.shown || !GroupActive(m) || !r.motionActive || r.fadeKind == 0 || now - m.startTime <= r.delay ||
        r.fadeDuration == 0)
      continue;
    out[i] = (r.dx == 0 && r.dy == 0) ? r.fadeKind : 2;
    if (out[i] > 1) return 0;
    any = true;
  }
  return any ? 1 : 0;
}

void Scene_DrawLayer(int page, int p, u32 now, int inGroupFade) {
  if (p < 0 || p >= CHARACTER_LAYER_COUNT) return;
  const int L = p + 1;
  LayerRecord& r = g_Layers[L];
  LayerBuffers& buf = g_LayerBuffers[L];
  if (!r.shown) return;
  const int W = SLOT_LAYER_WORK_FIRST + L;
  ComposeLayerWork(p, g_List);

  const i32 fade = inGroupFade ? -1 : LayerFadeLevel(r, now);
  const u32 mode = LayerBlendMode(r);
  if (r.zoomed) {
    if (r.zoomValid) {
      const i32 w = Width(r.zoomDestRect), h = Height(r.zoomDestRect);
      if (r.rezoom) {
        r.rezoom = 0;
        if (MakeZoomSurface(L, w, h)) WarpLayer(L, w, h);
      }
      GfxSize size;
      if (ZoomBlendSize(L, w, h, &size)) {
        MaskSaveRecord saved{};
        if (fade >= 0)
          Blt_SaveAndScaleMask(GfxRect{0, 0, size.w, size.h}, &saved, fade, buf.zoomMask, buf.zoomMaskWidth);
        BlendZoomRows(page, r, L, size, mode, 0, size.h);
        if (fade >= 0) Blt_RestoreMask(&saved);
      }
    }
    Overlay_DrawImage(page, p);
    return;
  }

  const GfxPoint at{r.destRect.left, r.destRect.top};
  const GfxPoint from{r.sourceRect.left, r.sourceRect.top};
  const GfxSize size{Width(r.sourceRect), Height(r.sourceRect)};
  if ((r.effect == LAYER_EFFECT_FRAME_NOISE || r.effect == LAYER_EFFECT_FRAME) && g_ChatFrameMask) {
    const GfxPoint frameAt{at.x - 28, at.y - 40};
    Blt_Blend(GfxSize{CHAT_FRAME_WIDTH, CHAT_FRAME_HEIGHT}, from, page, page, SLOT_CHAT_FRAME, frameAt, frameAt, 0,
              g_ChatFrameMask, BLEND_MASK_ALPHA);
  }
  if (buf.mask) {
    MaskSaveRecord saved{};
    if (fade >= 0) Blt_SaveAndScaleMask(r.sourceRect, &saved, fade, buf.mask, buf.maskWidth);
    Blt_Blend(size, from, page, page, W, at, at, 0, buf.mask, mode, (size_t)buf.maskWidth * buf.maskHeight);
    if (fade >= 0) Blt_RestoreMask(&saved);
  }
  if (r.effect == LAYER_EFFECT_FRAME_NOISE)
    Blt_Blend(GfxSize{220, 220}, GfxPoint{0, Sys_Rand() % 356}, page, page, SLOT_NOISE_PICTURE, at, at, 64, nullptr, 0);
  Overlay_DrawImage(page, p);
}

void Scene_ScaleMaskToScreen(const GfxRect& rect, const u8* sourceBits, u8* screenBits, u32 stride, u32 sourceWidth,
                             u32 sourceHeight) {
  const i64 w = (i64)rect.right - rect.left, h = (i64)rect.bottom - rect.top;
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const i64 sy = (i64)((double)y * (double)h * (1.0 / 720.0)) + rect.top;
    const bool rowIn = sy >= 0 && sy < (i64)sourceHeight;
    const u8* srow = rowIn ? sourceBits + (size_t)sy * stride : nullptr;
    u8* drow = screenBits + (size_t)y * SCREEN_MASK_STRIDE;
    std::memset(drow, 0, SCREEN_MASK_STRIDE);
    if (!rowIn) continue;
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      i64 num = (i64)x * w;
      i64 q = num / SCREEN_WIDTH;
      if (num % SCREEN_WIDTH != 0 && num < 0) --q;  // floor
      const i64 sx = rect.left + q;
      if (sx < 0 || sx >= (i64)sourceWidth || (u64)sx / 8 >= stride) continue;
      if (srow[sx >> 3] & (0x80 >> (sx & 7))) drow[x >> 3] |= (u8)(0x80 >> (x & 7));
    }
  }
}

MaskSaveRecord* Scene_ReleaseMaskSave(MaskSaveRecord* record) {
  if (!record) return nullptr;
  Blt_RestoreMask(record);
  delete record;
  return record;
}
