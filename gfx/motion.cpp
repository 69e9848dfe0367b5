#include "gfx/motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "app/sys.h"
#include "audio/voice.h"
#include "gfx/layers.h"
#include "gfx/surface.h"
#include "platform/plat.h"

namespace {

constexpr u32 kBlack = 0;
constexpr u32 kWhite = 0x00FFFFFF;
constexpr u32 kHurriedDuration = 100;

i32 Width(const GfxRect &r) { return r.right - r.left; }
i32 Height(const GfxRect &r) { return r.bottom - r.top; }
bool SameRect(const GfxRect &a, const GfxRect &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
GfxRect Offset(const GfxRect &r, i32 dx, i32 dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Progress of an animation that has run `part` of its `whole` ms, eased.
double EasedProgress(i32 easing, u32 part, u32 whole) {
  return Scene_Ease(easing, whole ? (double)part / (double)whole : 1.0);
}

// A fade-out ends with the layer gone: hidden, its fill black (-1) or white,
// its name cleared.
void EndFadeOut(LayerRecord &r, i32 fadeKind) {
  r.shown = 0;
  r.fillColour = fadeKind == -1 ? kBlack : kWhite;
  r.name[0] = 0;
}

// The shake offset for an amplitude: -(m / 2) .. m - m / 2 about the start. The
// magnitude is used: an operand read from a u16 may come in as a negative
// value, and % (m + 1) must never be % 0. An amplitude of 0 does not shake that
// axis (and draws no random number).
i32 ShakeOffset(i16 amplitude) {
  const i32 m = std::abs((i32)amplitude);
  if (m == 0) return 0;
  return Sys_Rand() % (m + 1) - (m >> 1);
}

// Maps a zoomed layer again after it moved; rezoom when the new mapping needs a
// new zoom surface (another source part without rotation, another size with
// rotation).
void RemapMovedLayer(int L) {
  LayerRecord &r = g_Layers[L];
  const GfxRect oldSource = r.zoomSourceRect;
  const GfxRect oldDest = r.zoomDestRect;
  if (L == 0)
    Scene_MapBackgroundZoom(r.zoomX, r.zoomY, g_ZoomCentre.x, g_ZoomCentre.y);
  else
    Scene_MapLayerZoom(L - 1, r.zoomX, r.zoomY, r.rotation);
  if (!r.zoomValid) return;
  const bool changed = r.rotation == 0.0
                           ? !SameRect(oldSource, r.zoomSourceRect)
                           : (Width(oldDest) != Width(r.zoomDestRect) || Height(oldDest) != Height(r.zoomDestRect));
  if (changed) r.rezoom = 1;
}

// The group's delay has passed: waiting ends and the elapsed time counts from
// the end of the delay. Returns false while the delay runs.
bool PassDelay(LayerMotionGroup &g, u32 now, u32 *e, bool (*reveal)(const LayerRecord &)) {
  *e = now - g.startTime;
  if (!g.waiting) return true;
  if (*e < g.delay) return false;
  g.waiting = 0;
  for (LayerRecord &r : g_Layers)
    if (!r.shown && reveal(r)) r.shown = 1;
  *e -= g.delay;
  g.startTime = now - *e;
  return true;
}

bool HasMotion(const LayerRecord &r) { return r.motionActive != 0; }
bool IsZoomed(const LayerRecord &r) { return r.zoomed != 0; }

void StepMotion(int L, u32 e, i32 easing) {
  LayerRecord &r = g_Layers[L];
  GfxRect &moved = L == 0 ? r.sourceRect : r.destRect;
  if ((u64)e >= (u64)r.delay + r.duration) {
    // A shake ends where it started; the background's shake too (moving its
    // window by the amplitude at the end would leave the view displaced).
    moved = r.shake ? r.startRect : Offset(r.startRect, r.dx, r.dy);
    if (r.fadeKind < 0) EndFadeOut(r, r.fadeKind);
    r.motionActive = 0;
    return;
  }
  if (r.shake) {
    moved = r.startRect;
    const i32 ox = ShakeOffset(r.dx);
    moved.left += ox;
    moved.right += ox;
    const i32 oy = ShakeOffset(r.dy);
    moved.top += oy;
    moved.bottom += oy;
    return;
  }
  const double t = EasedProgress(easing, e - r.delay, r.duration);
  moved = Offset(r.startRect, (i32)(r.dx * t), (i32)(r.dy * t));
}

// Rotation tenths that are whole turns leave the picture as it was.
bool IdentityZoom(const LayerRecord &r) {
  return r.zoomX == 1.0 && r.zoomY == 1.0 && (i64)std::trunc(r.rotation * 10.0) % 3600 == 0;
}

void StepZoom(int L, u32 e, i32 easing) {
  LayerRecord &r = g_Layers[L];
  if ((u64)e >= (u64)r.zoomAnimDelay + r.zoomAnimDuration) {
    r.zoomX = r.zoomAnimTargetX;
    r.zoomY = r.zoomAnimTargetY;
    if (r.zoomFadeKind < 0) EndFadeOut(r, r.zoomFadeKind);
    r.zoomAnimActive = 0;
    if (L == 0) {
      g_ZoomCentre = g_ZoomCentreTarget;
    } else if (r.rotationDelta != 0.0) {
      r.rotation = r.zoomAnimStartRotation + (r.rotationDirection ? r.rotationDelta : -r.rotationDelta);
    }
    return;
  }
  const double t = EasedProgress(easing, e - r.zoomAnimDelay, r.zoomAnimDuration);
  r.zoomX = r.zoomAnimStartX + (r.zoomAnimTargetX - r.zoomAnimStartX) * t;
  r.zoomY = r.zoomAnimStartY + (r.zoomAnimTargetY - r.zoomAnimStartY) * t;
  if (L == 0) {
    // While the scale changes the centre moves evenly on the screen, not in the
    // picture.
    auto centre = [t](i32 start, i32 target, double zoomStart, double zoomTarget, double zoom) {
      const double d = (double)(target - start) * t;
      if (zoomStart != zoomTarget && target != start && zoom != 0.0) return (i32)(start + d * zoomTarget / zoom);
      return (i32)(start + d);
    };
    g_ZoomCentre.x = centre(r.zoomAnimCentreStartX, g_ZoomCentreTarget.x, r.zoomAnimStartX, r.zoomAnimTargetX, r.zoomX);
    g_ZoomCentre.y = centre(r.zoomAnimCentreStartY, g_ZoomCentreTarget.y, r.zoomAnimStartY, r.zoomAnimTargetY, r.zoomY);
  } else if (r.rotationDelta != 0.0) {
    const double turn = t * r.rotationDelta;
    r.rotation = r.zoomAnimStartRotation + (r.rotationDirection ? turn : -turn);
  }
}

// After a zoom step: an identity zoom leaves the zoomed state, any other is
// mapped again.
void SettleZoom(int L) {
  LayerRecord &r = g_Layers[L];
  if (IdentityZoom(r)) {
    r.zoomed = 0;
    if (L > 0) {
      Scene_FreeZoomMask(L);
      Gfx_ReleaseSurface(SLOT_LAYER_ZOOM_FIRST + L);
    }
    return;
  }
  r.zoomed = 1;
  if (L == 0)
    Scene_MapBackgroundZoom(r.zoomX, r.zoomY, g_ZoomCentre.x, g_ZoomCentre.y);
  else
    Scene_MapLayerZoom(L - 1, r.zoomX, r.zoomY, r.rotation);
  if (r.zoomValid) r.rezoom = 1;
}

}  // namespace

double Scene_Ease(i32 easing, double t) {
  if (easing == 1) return 1.0 - (1.0 - t) * (1.0 - t);
  if (easing == 2) return t * t;
  return t;
}

int Scene_StepLayerMotions() {
  LayerMotionGroup &g = g_LayerMotionGroup;
  u32 e = 0;
  if (!PassDelay(g, Plat_TimeMs(), &e, HasMotion)) return 0;
  bool anyActive = false;
  for (int L = 0; L < LAYER_COUNT; ++L) {
    LayerRecord &r = g_Layers[L];
    if (r.motionActive) {
      if (e < r.delay) {
        anyActive = true;
        continue;
      }
      StepMotion(L, e, (i32)g.easing);
      anyActive |= r.motionActive != 0;
    }
    if (r.zoomed) RemapMovedLayer(L);
  }
  Voice_ReapplyPan();
  if (!anyActive) g.running = 0;
  return 1;
}

int Scene_StepLayerZooms() {
  LayerMotionGroup &g = g_LayerZoomGroup;
  u32 e = 0;
  if (!PassDelay(g, Plat_TimeMs(), &e, IsZoomed)) return 0;
  bool anyActive = false;
  for (int L = 0; L < LAYER_COUNT; ++L) {
    LayerRecord &r = g_Layers[L];
    if (!r.shown) r.zoomAnimActive = 0;
    if (!r.zoomAnimActive) continue;
    if (e < r.zoomAnimDelay) {
      anyActive = true;
      continue;
    }
    StepZoom(L, e, (i32)g.easing);
    SettleZoom(L);
    anyActive |= r.zoomAnimActive != 0;
  }
  if (!anyActive) g.running = 0;
  return 1;
}

void Scene_HurryLayerMotions(int groups, int mode) {
  if (mode != 0 && mode != 2) return;
  // The motion group's and the zoom group's layer fields, hurried alike.
  struct Fields {
    int bit;
    LayerMotionGroup *group;
    u32 LayerRecord::*active;
    u32 LayerRecord::*delay;
    u32 LayerRecord::*duration;
  };
  const Fields kinds[2] = {
      {MOTION_GROUP_BIT, &g_LayerMotionGroup, &LayerRecord::motionActive, &LayerRecord::delay, &LayerRecord::duration},
      {ZOOM_GROUP_BIT, &g_LayerZoomGroup, &LayerRecord::zoomAnimActive, &LayerRecord::zoomAnimDelay,
       &LayerRecord::zoomAnimDuration},
  };
  for (const Fields &f : kinds) {
    if (!(groups & f.bit)) continue;
    if (mode == 0) {
      f.group->delay /= 3;
      for (LayerRecord &r : g_Layers) {
        r.*f.delay /= 3;
        r.*f.duration /= 3;
      }
      continue;
    }
    // The wait ends without showing what the delay would have shown: the motions of
    // layers still hidden are cancelled. Fade durations stay: a fade stops with its motion.
    f.group->waiting = 0;
    for (LayerRecord &r : g_Layers) {
      if (!r.shown) r.*f.active = 0;
      r.*f.delay = 0;
      r.*f.duration = kHurriedDuration;
    }
  }
}

void Scene_HurryLayerAnimations() {
  for (LayerRecord &r : g_Layers) {
    r.delay = r.duration = 0;
    r.zoomAnimDelay = r.zoomAnimDuration = 0;
  }
}

void Scene_ScaleRect(const GfxRect &s, GfxRect *d, double sx, double sy) {
  d->left = (i32)std::floor(s.left * sx + 0.5);
  d->top = (i32)std::floor(s.top * sy + 0.5);
  d->right = (i32)std::floor(s.right * sx + 0.5);
  d->bottom = (i32)std::floor(s.bottom * sy + 0.5);
}

void Scene_MapBackgroundZoom(double zoomX, double zoomY, i32 cx, i32 cy) {
  LayerRecord &bg = g_Layers[0];
  const GfxRect &src = bg.sourceRect;
  GfxRect s{};
  Scene_ScaleRect(src, &s, zoomX, zoomY);
  if (Width(s) == 0 || Height(s) == 0) {
    bg.zoomValid = 0;
    return;
  }
  const i32 w = (i32)((double)SCREEN_WIDTH / Width(s) * Width(src));
  const i32 h = (i32)((double)SCREEN_HEIGHT / Height(s) * Height(src));
  GfxRect z{src.left - (w >> 1) + cx, src.top - (h >> 1) + cy, 0, 0};
  z.right = z.left + w;
  z.bottom = z.top + h;
  if (Width(z) <= 0 || Height(z) <= 0) {
    bg.zoomValid = 0;
    return;
  }
  if (z.left < 0) z = {0, z.top, w, z.bottom};
  if (z.top < 0) z = {z.left, 0, z.right, h};
  i32 iw = 0, ih = 0;
  if (Gfx_GetSurfaceSize(SLOT_PLANE_FIRST, &iw, &ih)) {
    if (z.right > iw) z = Offset(z, iw - z.right, 0);
    if (z.bottom > ih) z = Offset(z, 0, ih - z.bottom);
  }
  bg.zoomSourceRect = z;
  bg.zoomDestRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  bg.zoomValid = 1;
}

void Scene_MapLayerZoom(int p, double zoomX, double zoomY, double rotation) {
  if (p < 0 || p >= CHARACTER_LAYER_COUNT) return;
  LayerRecord &r = g_Layers[p + 1];
  r.zoomSourceRect = r.sourceRect;
  GfxRect d{};
  Scene_ScaleRect(r.destRect, &d, zoomX, zoomY);
  const i32 w = Width(d), h = Height(d);

  i32 left, top;
  if (g_CameraMode == 1) {
    // About the camera centre: left = cam + zoom x (left - cam).
    const i32 ax = r.destRect.left - g_CameraCentre.x, ay = r.destRect.top - g_CameraCentre.y;
    left = r.destRect.left - (i32)(ax - zoomX * ax);
    top = r.destRect.top - (i32)(ay - zoomY * ay);
  } else {
    // About the horizontal centre, keeping the top edge.
    left = r.destRect.left + (Width(r.destRect) >> 1) - (w >> 1);
    top = r.destRect.top;
  }
  GfxRect dest{left, top, left + w, top + h};

  if (rotation != 0.0) {
    const double a = rotation * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    const double mx = (dest.left + dest.right) / 2.0, my = (dest.top + dest.bottom) / 2.0;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const auto &[x, y] : {std::pair<double, double>{(double)dest.left, (double)dest.top},
                               {(double)dest.right, (double)dest.top},
                               {(double)dest.right, (double)dest.bottom},
                               {(double)dest.left, (double)dest.bottom}}) {
      const double rx = mx + (x - mx) * c - (y - my) * s, ry = my + (x - mx) * s + (y - my) * c;
      minX = std::min(minX, rx);
      maxX = std::max(maxX, rx);
      minY = std::min(minY, ry);
      maxY = std::max(maxY, ry);
    }
    dest = {(i32)std::floor(minX + 0.5), (i32)std::floor(minY + 0.5), (i32)std::floor(maxX + 0.5),
            (i32)std::floor(maxY + 0.5)};
    r.rotatedOffsetX = (double)((Width(dest) - w) / 2);
    r.rotatedOffsetY = (double)((Height(dest) - h) / 2);
    r.pivotX = Width(r.zoomSourceRect) * 0.5;
    r.pivotY = Height(r.zoomSourceRect) * 0.5;
  }

  // A destination without area draws nothing: it may not keep an earlier valid
  // mapping.
  if (Width(dest) <= 0 || Height(dest) <= 0) {
    r.zoomValid = 0;
    return;
  }
  const GfxRect clipped{std::max(dest.left, 0), std::max(dest.top, 0), std::min(dest.right, (i32)SCREEN_WIDTH),
                        std::min(dest.bottom, (i32)SCREEN_HEIGHT)};
  if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) {
    r.zoomValid = 0;
    return;
  }
  if (rotation == 0.0) {
    GfxRect &s = r.zoomSourceRect;
    const double dw = Width(dest), dh = Height(dest), sw = Width(s), sh = Height(s);
    s.left += (i32)((clipped.left - dest.left) / dw * sw);
    s.top += (i32)((clipped.top - dest.top) / dh * sh);
    s.right -= (i32)((dest.right - clipped.right) / dw * sw);
    s.bottom -= (i32)((dest.bottom - clipped.bottom) / dh * sh);
  } else {
    if (dest.left < 0) r.rotatedOffsetX += dest.left;
    if (dest.top < 0) r.rotatedOffsetY += dest.top;
  }
  r.zoomDestRect = clipped;
  r.zoomValid = 1;
}

void Scene_UnzoomLayer(int layer) {
  if (layer < 1 || layer >= LAYER_COUNT) return;
  LayerRecord &r = g_Layers[layer];
  r.zoomed = 0;
  Scene_FreeZoomMask(layer);
  Gfx_ReleaseSurface(SLOT_LAYER_ZOOM_FIRST + layer);
  r.zoomX = r.zoomY = 1.0;
  r.rotation = 0.0;
}

// ---- inset panel
// --------------------------------------------------------------------

int Scene_InsetPanelStepping() {
  const InsetPanel &ip = g_InsetPanel;
  return ip.active && (ip.frameMoveActive || ip.scrollActive);
}

void Scene_StepInsetPanel() {
  InsetPanel &ip = g_InsetPanel;
  if (!ip.active) return;
  const u32 now = Plat_TimeMs();
  if (ip.frameMoveActive) {
    const u32 elapsed = now - ip.frameMoveStartTime;
    const double t = ip.frameMoveDuration ? std::min(1.0, (double)elapsed / ip.frameMoveDuration) : 1.0;
    const i32 w = Width(ip.contentRect), h = Height(ip.contentRect);
    ip.frameRect.left = (i32)(ip.frameMoveDx * t) + ip.frameMoveStartX;
    ip.frameRect.top = (i32)(ip.frameMoveDy * t) + ip.frameMoveStartY;
    ip.frameRect.right = ip.frameRect.left + w;
    ip.frameRect.bottom = ip.frameRect.top + h;
    if (elapsed >= ip.frameMoveDuration) ip.frameMoveActive = 0;
  }
  if (ip.scrollActive) {
    const u32 elapsed = now - ip.scrollStartTime;
    const double t = ip.scrollDuration ? std::min(1.0, (double)elapsed / ip.scrollDuration) : 1.0;
    const double eased = Scene_Ease(ip.scrollEasing, t);
    const i32 w = Width(ip.frameRect), h = Height(ip.frameRect);
    // The shown part stays inside the image: a scroll past its edge stops at
    // the edge instead of showing what lies beyond the picture.
    const i32 maxLeft = std::max(0, ip.imageRect.right - w), maxTop = std::max(0, ip.imageRect.bottom - h);
    ip.contentRect.left = std::clamp((i32)(ip.scrollDx * eased) + ip.scrollStartX, 0, maxLeft);
    ip.contentRect.top = std::clamp((i32)(ip.scrollDy * eased) + ip.scrollStartY, 0, maxTop);
    ip.contentRect.right = ip.contentRect.left + w;
    ip.contentRect.bottom = ip.contentRect.top + h;
    if (elapsed >= ip.scrollDuration) {
      ip.scrollActive = 0;
      if (ip.fadeKind == -1) ip.active = 0;
    }
  }
}

GfxRect Scene_InsetMovieRect() { return g_InsetPanel.imageRect; }

// ---- what the script machine asks
// -----------------------------------------------------

int Anim_GroupRunning() { return g_LayerMotionGroup.running || g_LayerZoomGroup.running; }
int Anim_MotionGroupBusy() { return g_LayerMotionGroup.running && !g_LayerMotionGroup.scriptMayContinue; }
int Anim_ZoomGroupBusy() { return g_LayerZoomGroup.running && !g_LayerZoomGroup.scriptMayContinue; }
// A hidden panel does not step, so its moves would hold the script for good.
int Anim_InsetMoving() { return Scene_InsetPanelStepping(); }

void Scene_ShiftMotionTimes(u32 d) {
  if (g_LayerMotionGroup.running) g_LayerMotionGroup.startTime += d;
  if (g_LayerZoomGroup.running) g_LayerZoomGroup.startTime += d;
  if (g_InsetPanel.frameMoveActive) g_InsetPanel.frameMoveStartTime += d;
  if (g_InsetPanel.scrollActive) g_InsetPanel.scrollStartTime += d;
}
