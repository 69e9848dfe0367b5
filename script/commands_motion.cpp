/*
 * Arms motions and zoom animations in the layer records, starts them as groups, and zooms layers
 * or places the camera at once. An arming command only fills its layer's record and lets the
 * script continue, so several layers can be prepared before one group start passes the shared
 * timing to Scene_StartLayerGroups and yields. The immediate zooms map the new geometry and raise
 * rezoom instead. The zoom centre is shared state: CmdBgZoom sets both the current centre and its
 * target, CmdZoomCentre only the target, and CmdLayerZoomAnim records the current centre as its
 * start.
 */
#include "script/commands_motion.h"

#include <string>

#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "gfx/blit.h"
#include "gfx/layers.h"
#include "gfx/motion.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/msg_window.h"

namespace {

ScrResult Continue(const ScrCommand &c) {
  Scr_Advance(c);
  return SCR_CONTINUE;
}

const char *NoShrinkText() {
  static const std::string s = Plat_Utf8ToSjis("BG面の縮小はできません。１倍に変更します");
  return s.c_str();
}
// The text is passed as an argument to %s, so it is not itself read as a format.
void ShowNoShrinkBox() { Sys_MessageBoxF(g_MainWindow, 0, Sys_LoadString(17), "%s", NoShrinkText()); }

// ---- arming
// ---------------------------------------------------------------------------

// The layer code's ranges: 0..100 move, 101..200 shake, 201..210 move with fade
// direction -1, 211..255 move with +1; the layer is the code less the range's
// base. Only 0..6 name a layer.
struct MotionTarget {
  // Can lie outside 0..6, since code 50 gives 50; check it with Scene_LayerInRange before indexing
  // g_Layers.
  int layer;
  u32 shake;
  i32 fadeDirection;
};
// Layer 3 is 3 for a move, 103 for a shake, 203 and 213 for the two fade directions. The
// background can only get the plain move, because each higher base belongs to the range below it:
// 100, 200 and 210 decode to layers 100, 100 and 10, which the caller refuses.
MotionTarget DecodeLayerCode(u8 code) {
  if (code <= 100) return {code, 0, 0};
  if (code <= 200) return {code - 100, 1, 0};
  if (code <= 210) return {code - 200, 0, -1};
  return {code - 210, 0, 1};
}

ScrResult CmdLayerMotion(const ScrCommand &c) {
  const u8 code = Scr_U8(c, 1);
  const MotionTarget t = DecodeLayerCode(code);
  if (!Scene_LayerInRange(t.layer)) return Scr_RefuseOperand(c, "layer motion code names no layer 0..6");
  LayerRecord &r = g_Layers[t.layer];
  r.motionActive = 1;
  r.shake = t.shake;
  r.fadeDirection = t.fadeDirection;
  r.dx = (i16)Scr_U16(c, 2);
  r.dy = (i16)Scr_U16(c, 4);
  r.duration = Scr_U32(c, 6);
  r.fadeKind = Scr_I16(c, 10);
  r.fadeDuration = Scr_U32(c, 12);
  r.delay = Scr_U32(c, 16);
  // The background moves by shifting the part of its picture that is read, the other layers by
  // shifting their place on the screen.
  r.startRect = t.layer == 0 ? r.sourceRect : r.destRect;
  // A zero duration disarms the motion, but the rest of the record has been overwritten by then.
  if (r.duration == 0) r.motionActive = 0;
  // Code 0 is the background's only valid code. Arming it also shows the background, while the
  // other layers keep their shown flag.
  if (code == 0) r.shown = 1;
  return Continue(c);
}

ScrResult CmdLayerZoomAnim(const ScrCommand &c) {
  const int L = Scr_I8(c, 1);
  const i16 zx = Scr_I16(c, 2), zy = Scr_I16(c, 4);
  if (!Scene_LayerInRange(L)) return Scr_RefuseOperand(c, "layer out of range 0..6");
  if (zx <= 0 || zy <= 0) return Scr_RefuseOperand(c, "zoom target not above 0 %");
  // Zoom operands are percentages and the rotation below is in tenths: 150 gives 1.5 and a delta
  // of 450 gives 45.0.
  double tx = zx * 0.01, ty = zy * 0.01;
  // The background is never shown smaller than its screen, by an animation
  // either.
  if (L == 0 && (tx < 1.0 || ty < 1.0)) {
    ShowNoShrinkBox();
    tx = ty = 1.0;
  }
  LayerRecord &r = g_Layers[L];
  r.zoomAnimActive = 1;
  // The animation starts from the zoom, rotation and centre in force when it is armed, not when
  // its group starts.
  r.zoomAnimStartX = r.zoomX;
  r.zoomAnimStartY = r.zoomY;
  r.zoomAnimTargetX = tx;
  r.zoomAnimTargetY = ty;
  r.zoomAnimStartRotation = r.rotation;
  r.rotationDirection = Scr_I8(c, 6);
  r.rotationDelta = Scr_I16(c, 7) * 0.1;
  r.zoomAnimDuration = Scr_U32(c, 9);
  r.zoomAnimCentreStartX = g_ZoomCentre.x;
  r.zoomAnimCentreStartY = g_ZoomCentre.y;
  r.zoomFadeKind = Scr_I16(c, 13);
  r.zoomFadeDuration = Scr_U32(c, 15);
  r.zoomAnimDelay = Scr_U32(c, 19);
  if (L == 0) r.shown = 1;
  if (r.zoomAnimDuration == 0) r.zoomAnimActive = 0;
  return Continue(c);
}

// ---- group start
// ----------------------------------------------------------------------

ScrResult StartGroups(const ScrCommand &c, int groups) {
  const u8 mayContinue = Scr_U8(c, 1);
  const i8 easing = Scr_I8(c, 2);
  const i8 hurryMode = Scr_I8(c, 3);
  const u32 delay = Scr_U32(c, 4);
  Scr_Advance(c);
  // The bit mask lets one call start both groups with the same delay and the same c.now.
  Scene_StartLayerGroups(groups, mayContinue, easing, hurryMode, delay, c.now);
  if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(0);
  return SCR_YIELD;
}

ScrResult CmdMotionGroupStart(const ScrCommand &c) { return StartGroups(c, MOTION_GROUP_BIT); }
ScrResult CmdZoomGroupStart(const ScrCommand &c) { return StartGroups(c, ZOOM_GROUP_BIT); }
ScrResult CmdGroupsStart(const ScrCommand &c) { return StartGroups(c, MOTION_GROUP_BIT | ZOOM_GROUP_BIT); }

// ---- zoom at once and the camera
// ------------------------------------------------------

ScrResult CmdLayerZoom(const ScrCommand &c) {
  const int i = Scr_I8(c, 1);
  const i16 zx = Scr_I16(c, 2), zy = Scr_I16(c, 4), rot = Scr_I16(c, 6);
  if (i < 0 || i >= CHARACTER_LAYER_COUNT) return Scr_RefuseOperand(c, "layer out of range 0..5");
  if (zx <= 0 || zy <= 0) return Scr_RefuseOperand(c, "zoom not above 0 %");
  // Scripts count character layers from 0, but record 0 is the background. Scene_MapLayerZoom
  // takes the script's number, Scene_UnzoomLayer the record's.
  const int n = i + 1;
  LayerRecord &r = g_Layers[n];
  const double x = zx * 0.01, y = zy * 0.01, rotation = rot * 0.1;
  Scene_MapLayerZoom(i, x, y, rotation);
  // Operands of 100, 100 and 0 mean no zoom at all, so the layer goes back to its plain picture
  // instead of a scaled copy at 1.0.
  if (r.zoomValid && (x != 1.0 || y != 1.0 || rotation != 0.0)) {
    r.zoomed = 1;
    r.rezoom = 1;
    r.zoomX = x;
    r.zoomY = y;
    r.rotation = rotation;
  } else {
    Scene_UnzoomLayer(n);
  }
  return Continue(c);
}

ScrResult CmdBgZoom(const ScrCommand &c) {
  double x = Scr_I16(c, 1) * 0.01, y = Scr_I16(c, 3) * 0.01;
  const i32 cx = Scr_I16(c, 5), cy = Scr_I16(c, 7);
  if (x < 1.0 || y < 1.0) {
    ShowNoShrinkBox();
    x = y = 1.0;
  }
  LayerRecord &bg = g_Layers[0];
  g_ZoomCentre = {cx, cy};
  Scene_MapBackgroundZoom(x, y, cx, cy);
  if (bg.zoomValid && (x != 1.0 || y != 1.0)) {
    bg.zoomX = x;
    bg.zoomY = y;
    bg.zoomed = 1;
    bg.rezoom = 1;
  } else {
    // At full size the requested centre is dropped for the default one. Operands of 80 and 150 end
    // here too, since both were raised to 1.0.
    bg.zoomed = 0;
    bg.zoomX = bg.zoomY = 1.0;
    g_ZoomCentre = {640, 360};
  }
  bg.rotation = 0.0;
  // The target must follow the centre, or a target left by CmdZoomCentre would still differ from
  // it.
  g_ZoomCentreTarget = g_ZoomCentre;
  return Continue(c);
}

ScrResult CmdCameraCentre(const ScrCommand &c) {
  g_CameraCentre = {Scr_I16(c, 1), Scr_I16(c, 3)};
  for (int p = 0; p < CHARACTER_LAYER_COUNT; ++p) {
    LayerRecord &r = g_Layers[p + 1];
    // Only layers that are both shown and zoomed are mapped again around the new camera centre;
    // the background is not touched.
    if (!r.shown || !r.zoomed) continue;
    Scene_MapLayerZoom(p, r.zoomX, r.zoomY, r.rotation);
    r.rezoom = 1;
  }
  return Continue(c);
}

ScrResult CmdSetCameraMode(const ScrCommand &c) {
  // The operand is sign-extended before the cast, so -1 is stored as 0xFFFFFFFF and not as 255.
  g_CameraMode = (u32)(i32)Scr_I8(c, 1);
  return Continue(c);
}

ScrResult CmdZoomCentre(const ScrCommand &c) {
  g_ZoomCentreTarget = {Scr_I16(c, 1), Scr_I16(c, 3)};
  return Continue(c);
}

}  // namespace

// Only the group state is cleared; the motionActive and zoomAnimActive flags of the layers stay as
// they were armed.
void Scr_ClearGroupsForSkip() {
  g_LayerMotionGroup.running = 0;
  g_LayerMotionGroup.delay = 0;
  g_LayerZoomGroup.running = 0;
  g_LayerZoomGroup.waiting = 0;
}

void Scr_RegisterMotionCommands() {
  Scr_RegisterCommand(OP_LAYER_MOTION, CmdLayerMotion);
  Scr_RegisterCommand(OP_LAYER_ZOOM_ANIM, CmdLayerZoomAnim);
  Scr_RegisterCommand(OP_MOTION_GROUP_START, CmdMotionGroupStart);
  Scr_RegisterCommand(OP_ZOOM_GROUP_START, CmdZoomGroupStart);
  Scr_RegisterCommand(OP_GROUPS_START, CmdGroupsStart);
  Scr_RegisterCommand(OP_LAYER_ZOOM, CmdLayerZoom);
  Scr_RegisterCommand(OP_BG_ZOOM, CmdBgZoom);
  Scr_RegisterCommand(OP_CAMERA_CENTRE, CmdCameraCentre);
  Scr_RegisterCommand(OP_SET_CAMERA_MODE, CmdSetCameraMode);
  Scr_RegisterCommand(OP_ZOOM_CENTRE, CmdZoomCentre);
}
