/*
 * Puts an animation plane loaded from an .anm file on a layer and controls its objects.
 * CmdPlaneLoad frees the layer's old plane, loads the new one and places it; the object commands
 * then only set flags and times in g_AnimPlanes, which the animation code acts on later. A yield
 * or wait operand decides whether the script gives up its turn afterwards. Operands out of range
 * are reported and the command skipped, while a file that cannot be loaded stops the script.
 */
#include "script/commands_plane.h"

#include <cstdio>
#include <cstring>

#include "data/arc.h"
#include "gfx/anim_plane.h"
#include "gfx/layer_queries.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"

namespace {

// Advancing after the report keeps the script from meeting the same bad command again.
ScrResult Refuse(const ScrCommand& c, const char* what) {
  Scr_ReportBadOperand(c, what);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult YieldIf(u8 yield) { return yield ? SCR_YIELD : SCR_CONTINUE; }

// The plane and object operands at offsets 1 and 2 name an existing object.
bool ObjectOperands(const ScrCommand& c, int* p, int* o) {
  *p = Scr_I8(c, 1);
  *o = Scr_I8(c, 2);
  // Both outputs are written even when the check fails, so use them as indexes only after a true
  // result.
  return Anim_PlaneInRange(*p) && Anim_ObjectInRange(*o);
}

// ---- loading ----------------------------------------------------------------------------

ScrResult CmdPlaneLoad(const ScrCommand& c) {
  int layer = Scr_I8(c, 1);
  i32 x = Scr_I16(c, 2), y = Scr_I16(c, 4);
  u8 fromVar = Scr_U8(c, 6);
  const char* stem = Scr_Str(c, 7);
  if (!Anim_PlaneInRange(layer)) return Refuse(c, "plane out of range");
  // With its bit set, the operand is a variable number instead of a coordinate.
  if (fromVar & 1) x = Scr_GetVarSigned(x);
  if (fromVar & 2) y = Scr_GetVarSigned(y);
  // A member name holds at most 12 characters before ".anm"; a longer stem cannot be
  // found and takes the missing-file stop.
  char name[32] = {};
  size_t len = std::strlen(stem);
  // Five more bytes are needed for .anm and the terminator, so a stem of up to 27 bytes fits.
  bool fits = len + 5 <= sizeof name;
  if (fits) std::snprintf(name, sizeof name, "%s.anm", stem);
  Scr_Advance(c);

  AnimPlane& pl = g_AnimPlanes[layer];
  if (Scene_LayerAnimated(layer)) {
    Anim_FreePlane(layer, 0);
    Scene_SetLayerAnimated(layer, 0);
  }
  // Set after the free, which zeroes the record.
  pl.x = x;
  pl.y = y;
  pl.obj[0].frameCount = 0;
  Scene_SetLayerAnimated(layer, 1);

  char archive[ARC_PLANE_NAME_BUFFER] = {};
  if (fits) {
    // Plane 0 belongs to the background and is looked up in the image archives, the others in the
    // plane archives.
    if (layer == 0)
      std::snprintf(archive, sizeof archive, "%s", Arc_SelectImageArchive(name));
    else
      Arc_SelectPlaneArchive(name, archive);
  }
  // When the stem did not fit, name is still empty, so the stop reports the stem itself.
  if (!fits || !Anim_LoadAnmFile(name, archive, layer)) return Scr_FatalStop(2, fits ? name : stem);
  int stop = Scene_PlaceLoadedPlane(layer, x, y);
  if (stop) return Scr_FatalStop(stop, pl.name);
  return SCR_CONTINUE;
}

// ---- objects ----------------------------------------------------------------------------

ScrResult CmdObjectStart(const ScrCommand& c) {
  int p, o;
  if (!ObjectOperands(c, &p, &o)) return Refuse(c, "plane or object out of range");
  u8 yield = Scr_U8(c, 3);
  Scr_Advance(c);
  AnimObject& ob = g_AnimPlanes[p].obj[o];
  // Clears what an earlier CmdObjectEnd asked for, so the object does not stop at its next end.
  // The new start time applies even if it was already playing.
  ob.restarted = 0;
  ob.stopAtEnd = 0;
  ob.playing = 1;
  ob.startTime = c.now;
  return YieldIf(yield);
}

// Lets the object play to its end, unlike CmdObjectStop, which halts it at once. With a wait
// operand the script still yields once when the object is not playing, but scriptWait stays 0.
ScrResult CmdObjectEnd(const ScrCommand& c) {
  int p, o;
  if (!ObjectOperands(c, &p, &o)) return Refuse(c, "plane or object out of range");
  u8 wait = Scr_U8(c, 3);
  Scr_Advance(c);
  AnimObject& ob = g_AnimPlanes[p].obj[o];
  ob.stopAtEnd = 1;
  // Only a running object ever finishes; waiting for one that does not run would hold
  // the script for good.
  ob.scriptWait = (wait != 0 && ob.playing) ? 1 : 0;
  return YieldIf(wait);
}

ScrResult CmdObjectStop(const ScrCommand& c) {
  int p, o;
  if (!ObjectOperands(c, &p, &o)) return Refuse(c, "plane or object out of range");
  u8 yield = Scr_U8(c, 3);
  Scr_Advance(c);
  AnimObject& ob = g_AnimPlanes[p].obj[o];
  ob.playing = 0;
  ob.finished = 0;
  // Asks for a redraw because the stopped object may still be in the drawn plane.
  g_AnimPlanes[p].redraw = 1;
  return YieldIf(yield);
}

ScrResult CmdCellPos(const ScrCommand& c) {
  int p = Scr_I8(c, 1);
  int frame = Scr_I8(c, 2) + 1;  // cells count from the frame after the base picture
  u8 yield = Scr_U8(c, 3);
  i32 x = Scr_I16(c, 4), y = Scr_I16(c, 6);
  // An operand of -1 gives frame 0, the base picture, and is accepted; -2 and below are refused.
  if (!Anim_PlaneInRange(p) || frame < 0 || frame >= ANIM_PLANE_MAX_FRAMES)
    return Refuse(c, "plane or cell out of range");
  Scr_Advance(c);
  AnimPlane& pl = g_AnimPlanes[p];
  // A negative position keeps its bits in the unsigned field: -10 is stored as 0xFFFFFFF6.
  pl.frames[frame].x = (u32)x;
  pl.frames[frame].y = (u32)y;
  pl.redraw = 1;
  return YieldIf(yield);
}

}  // namespace

void Scr_RegisterPlaneCommands() {
  Scr_RegisterCommand(OP_PLANE_LOAD, CmdPlaneLoad);
  Scr_RegisterCommand(OP_PLANE_OBJECT_START, CmdObjectStart);
  Scr_RegisterCommand(OP_PLANE_OBJECT_END, CmdObjectEnd);
  Scr_RegisterCommand(OP_PLANE_OBJECT_STOP, CmdObjectStop);
  Scr_RegisterCommand(OP_PLANE_CELL_POS, CmdCellPos);
}
