/*
 * Loads, shows, places, filters and swaps the background, the character layers and the layer
 * pictures. Scripts number the characters from 0, and their records lie one higher because
 * g_Layers[0] is the background. A load compares the requested name with the one in the record,
 * for layers also the frame, filter and effect state, and keeps the surface when they agree; code
 * that changes a surface must therefore change what is compared. Bad operands are reported and
 * skipped, while missing files stop the script. Handlers mostly update records and surfaces, but
 * mode 2 of CmdBgShow copies to the screen slot's page list at once.
 */
#include "script/commands_scene.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/sys.h"
#include "app/window.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/anim_plane.h"
#include "gfx/blit.h"
#include "gfx/effects.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/caption.h"
#include "text/choice.h"
#include "text/msg_window.h"

namespace {

// Advances past the refused command, so the script goes on with the next one; call it before the
// record is changed.
ScrResult Refuse(const ScrCommand& c, const char* what) {
  Scr_ReportBadOperand(c, what);
  Scr_Advance(c);
  return SCR_CONTINUE;
}

ScrResult Continue(const ScrCommand& c) {
  Scr_Advance(c);
  return SCR_CONTINUE;
}

bool CharacterLayer(int i) { return i >= 0 && i < CHARACTER_LAYER_COUNT; }

// A stem that fits a name field with its extension added.
bool NameFits(const char* stem) { return stem[0] && std::strlen(stem) < (size_t)LAYER_NAME_SIZE; }

// Clearing the whole field first ends the name with a zero, and a stem that is too long is cut to
// LAYER_NAME_SIZE - 1 bytes.
void StoreName(char (&field)[LAYER_NAME_SIZE], const char* stem) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, stem, strnlen(stem, LAYER_NAME_SIZE - 1));
}

struct FileName {
  // Holds a stem of LAYER_NAME_SIZE - 1 bytes, a four-byte extension and the terminator exactly.
  char s[LAYER_NAME_SIZE + 4];
};
FileName WithExt(const char* stem, const char* ext) {
  FileName f{};
  // The precision limits the stem, so the extension is never the part that is cut off.
  std::snprintf(f.s, sizeof f.s, "%.*s%s", LAYER_NAME_SIZE - 1, stem, ext);
  return f;
}

// A coordinate: from the variable the operand names (signed) when its fromVar bit is
// set, else the literal, signed or not as the command reads it.
i32 Coordinate(u16 operand, u8 fromVar, int bit, bool literalSigned) {
  // With fromVar 2, bit 0 is clear and x is literal, while bit 1 is set and y comes from a
  // variable.
  if (fromVar & (1u << bit)) return Scr_GetVarSigned(operand);
  // The operand 0xFFF6 is -10 when read signed and 65526 when not.
  return literalSigned ? (i32)(i16)operand : (i32)operand;
}

// ---- background ---------------------------------------------------------------------

ScrResult CmdBgLoad(const ScrCommand& c) {
  const u8 fromVar = Scr_U8(c, 9);
  // The background's coordinates are offsets into its picture and are read unsigned; those of the
  // character layers are screen positions and are read signed.
  const i32 x = Coordinate(Scr_U16(c, 1), fromVar, 0, false);
  const i32 y = Coordinate(Scr_U16(c, 3), fromVar, 1, false);
  const u32 frames = Scr_U32(c, 5);
  const char* stem = Scr_Str(c, 10);
  if (!NameFits(stem)) return Refuse(c, "background name empty or longer than 15 bytes");
  LayerRecord& bg = g_Layers[0];
  // Dropping a plane forces a fresh load below, even when the old name still matches.
  const bool freed = Scr_DropLayerPlane(0);
  bg.sourceRect = {x, y, x + SCREEN_WIDTH, y + SCREEN_HEIGHT};
  bg.destRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  // A filtered picture does not count as the same one, so loading it again under its own name
  // brings back the unfiltered pixels.
  const bool same =
      !freed && strncasecmp(bg.name, stem, LAYER_NAME_SIZE) == 0 && bg.frame == frames && bg.filterStrength == 0;
  if (!same) {
    bg.frame = frames;
    StoreName(bg.name, stem);
    const FileName kel = WithExt(stem, ".kel");
    if (!Img_LoadFramesToSurface(SLOT_PLANE_FIRST, frames, Arc_SelectImageArchive(kel.s), kel.s, 0))
      return Scr_FatalStop(2, kel.s);
    bg.filterStrength = 0;
    bg.changed = 1;
    // The captions go only when the picture really changes; reloading the same one keeps them.
    Caption_Free(0);
    Caption_Free(1);
  }
  // Zoom, centre and rotation are reset even when the picture was kept, so each load shows the
  // background unzoomed.
  bg.zoomX = bg.zoomY = 1.0;
  g_ZoomCentre = g_ZoomCentreTarget = {640, 360};
  bg.rotation = 0.0;
  bg.shown = 1;
  bg.zoomed = 0;
  return Continue(c);
}

ScrResult CmdBgShow(const ScrCommand& c) {
  const u8 mode = Scr_U8(c, 1);
  // Mode 2 leaves the background's shown flag alone: it runs a blit between the transition's shown
  // page and the screen slot at once, and marks the message window and the choice fade as gone.
  // Any other value sets the flag, with 0 hiding the background.
  if (mode == 2) {
    const GfxRect all{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    const BltListEntry list[2] = {{(i32)g_Transition.shownPage, SLOT_SCREEN, &all, &all, 0},
                                  {BLT_LIST_END, 0, nullptr, nullptr, 0}};
    Gfx_BltFastList(list);
    g_MsgWindowAnimating = 0;
    g_MsgWindowShown = 0;
    g_ChoiceFade.active = 0;
  } else {
    g_Layers[0].fillColour = 0;
    g_Layers[0].shown = mode != 0;
  }
  return Continue(c);
}

ScrResult CmdBgScroll(const ScrCommand& c) {
  const u8 fromVar = Scr_U8(c, 5);
  const i32 x = Coordinate(Scr_U16(c, 1), fromVar, 0, false);
  const i32 y = Coordinate(Scr_U16(c, 3), fromVar, 1, false);
  LayerRecord& bg = g_Layers[0];
  bg.sourceRect = {x, y, x + SCREEN_WIDTH, y + SCREEN_HEIGHT};
  // A zoomed background has to be scaled again from the new source rectangle.
  if (bg.zoomed) bg.rezoom = 1;
  return Continue(c);
}

// ---- character layers -----------------------------------------------------------------

ScrResult CmdLayerLoad(const ScrCommand& c) {
  const int i = Scr_I8(c, 1);
  const u8 fromVar = Scr_U8(c, 10);
  const i32 x = Coordinate(Scr_U16(c, 2), fromVar, 0, true);
  const i32 y = Coordinate(Scr_U16(c, 4), fromVar, 1, true);
  const u32 frames = Scr_U32(c, 6);
  const bool noEffect = Scr_U8(c, 11) != 0;
  const char* stem = Scr_Str(c, 12);
  if (!CharacterLayer(i)) return Refuse(c, "layer out of range 0..5");
  if (!NameFits(stem)) return Refuse(c, "layer name empty or longer than 15 bytes");
  const int n = i + 1;
  LayerRecord& r = g_Layers[n];
  const bool freed = Scr_DropLayerPlane(n);
  // The command's own flag overrides the effect that CmdSetLayerEffect stored for this character.
  const i32 effect = noEffect ? 0 : g_LayerLoadEffect[i];
  // The effect is part of the comparison because picture and mask are both loaded through it; the
  // same name under another effect loads again.
  const bool same = !freed && strncasecmp(r.name, stem, LAYER_NAME_SIZE) == 0 && r.frame == frames &&
                    r.filterStrength == 0 && r.effect == effect;
  // The old mask goes before the record takes the new name, so it is never paired with the new
  // picture.
  if (!same) Scene_FreeLayerMask(n);

  const FileName kel = WithExt(stem, ".kel");
  const FileName msk = WithExt(stem, ".msk");
  char archive[ARC_PLANE_NAME_BUFFER];
  Arc_SelectPlaneArchive(kel.s, archive);
  KelFrameRecord info{};
  u32 depth = 0;
  // The header is read even for a kept picture, so a file that has gone missing stops the script
  // here as well.
  if (!Kel_ReadFrameInfo(archive, kel.s, &info, &depth, 1, 0) || !Img_SizeOk(info.width, info.height))
    return Scr_FatalStop(2, kel.s);
  if (!same) {
    r.frame = frames;
    StoreName(r.name, stem);
    if (!Img_LoadFramesToSurface(Scene_LayerImageSlot(n), frames, archive, kel.s, effect))
      return Scr_FatalStop(2, kel.s);
  }
  // The size of the frame the loader used: a PNG replacement whose header reads but whose
  // pixels do not leaves the KEL frame loaded at its own size.
  i32 w = (i32)info.width, h = (i32)info.height;
  Gfx_GetSurfaceSize(Scene_LayerImageSlot(n), &w, &h);
  r.destRect = {x, y, x + w, y + h};
  r.sourceRect = {0, 0, w, h};

  if (!same) {
    // The mask is read at the picture's size; one of any other size is refused like a
    // missing one, since every blend reads it with the picture's rows.
    char maskArchive[ARC_PLANE_NAME_BUFFER];
    Arc_SelectPlaneArchive(msk.s, maskArchive);
    LayerBuffers& b = g_LayerBuffers[n];
    if (!Img_LoadMaskOfSize(maskArchive, msk.s, 1, (u32)w, (u32)h, effect, &b.maskRaw, &b.mask))
      return Scr_FatalStop(2, msk.s);
    b.maskWidth = (u32)w;
    b.maskHeight = (u32)h;
    // The work surface must match the picture, so it is made again whenever the picture changes.
    if (!Gfx_CreateSurface(SLOT_LAYER_WORK_FIRST + n, w, h)) return Scr_FatalStop(1, nullptr);
    r.filterStrength = 0;
    r.changed = 1;
  }
  r.shown = 1;
  r.zoomed = 0;
  // The mask and surface of an earlier zoom are released even for a kept picture, since the layer
  // now starts unzoomed.
  Scene_FreeZoomMask(n);
  Gfx_ReleaseSurface(SLOT_LAYER_ZOOM_FIRST + n);
  r.zoomX = r.zoomY = 1.0;
  r.rotation = 0.0;
  // Stored for the comparison made by the next load.
  r.effect = effect;
  g_LayerAnimated[n] = 0;
  return Continue(c);
}

ScrResult CmdLayerShow(const ScrCommand& c) {
  const int i = Scr_I8(c, 1);
  if (!CharacterLayer(i)) return Refuse(c, "layer out of range 0..5");
  g_Layers[i + 1].shown = Scr_U8(c, 2) != 0;
  return Continue(c);
}

ScrResult CmdLayerFlag(const ScrCommand& c) {
  const int i = Scr_I8(c, 1);
  if (!CharacterLayer(i)) return Refuse(c, "layer out of range 0..5");
  g_Layers[i + 1].additive = Scr_U8(c, 2) != 0;
  return Continue(c);
}

ScrResult CmdSetLayerEffect(const ScrCommand& c) {
  const int i = Scr_I8(c, 1);
  if (!CharacterLayer(i)) return Refuse(c, "layer out of range 0..5");
  // Takes hold at this character's next load; the picture now shown stays as it is.
  g_LayerLoadEffect[i] = Scr_I8(c, 2);
  return Continue(c);
}

ScrResult CmdLayerPos(const ScrCommand& c) {
  const int i = Scr_I8(c, 1);
  const u8 fromVar = Scr_U8(c, 6);
  const i32 x = Coordinate(Scr_U16(c, 2), fromVar, 0, true);
  const i32 y = Coordinate(Scr_U16(c, 4), fromVar, 1, true);
  if (!CharacterLayer(i)) return Refuse(c, "layer out of range 0..5");
  const int n = i + 1;
  i32 w = 0, h = 0;
  // Only the corner comes from the script; the size is that of the loaded image, so the layer
  // returns to its unscaled size.
  Gfx_GetSurfaceSize(Scene_LayerImageSlot(n), &w, &h);
  LayerRecord& r = g_Layers[n];
  r.destRect = {x, y, x + w, y + h};
  // The scaled copy of a zoomed layer has to be made again for the new position.
  if (r.zoomed) r.rezoom = 1;
  return Continue(c);
}

// Converted once and held in a static string, so the pointer stays valid; its %d takes the layer
// number.
const char* FilterFailedText() {
  static const std::string s = Plat_Utf8ToSjis("[%d]プレーンのフィルタ適用に失敗しました");
  return s.c_str();
}

ScrResult CmdLayerFilter(const ScrCommand& c) {
  // Here 0 is the background and 1..6 are the characters, so the number indexes the records
  // directly, without the usual step of one.
  const int L = Scr_I8(c, 1);
  const int kind = Scr_I8(c, 2);
  const int strength = Scr_I8(c, 3);
  if (!Scene_LayerInRange(L)) return Refuse(c, "layer out of range 0..6");
  if (kind < 0 || kind >= FX_FILTER_KINDS) return Refuse(c, "filter kind out of range 0..1");
  if (strength <= 0) return Refuse(c, "filter strength not above 0");
  // A filter that fails shows a box, and the script then goes on.
  if (!Scene_ApplyLayerFilter(L, kind, strength, 0))
    Sys_MessageBoxF(g_MainWindow, MB_OK, Sys_LoadString(17), FilterFailedText(), L);
  return Continue(c);
}

ScrResult CmdLayerSwap(const ScrCommand& c) {
  const int a = Scr_I8(c, 1), b = Scr_I8(c, 2);
  if (!CharacterLayer(a) || !CharacterLayer(b)) return Refuse(c, "layer out of range 0..5");
  // Passes the script's own numbers without adding one; two equal numbers are passed on as well.
  Scene_SwapLayers(a, b);
  return Continue(c);
}

// ---- layer pictures -------------------------------------------------------------------

ScrResult CmdPictureLoad(const ScrCommand& c) {
  const int k = Scr_I8(c, 1);
  const i32 x = Scr_I16(c, 2), y = Scr_I16(c, 4);
  const char* stem = Scr_Str(c, 6);
  if (k < 0 || k >= LAYER_PICTURE_COUNT) return Refuse(c, "picture out of range 0..5");
  if (!NameFits(stem)) return Refuse(c, "picture name empty or longer than 15 bytes");
  LayerPicture& p = g_LayerPictures[k];
  // The position changes even when the picture is already loaded, so repeating a load with new
  // coordinates moves it.
  p.x = x;
  p.y = y;
  if (strncasecmp(p.name, stem, LAYER_NAME_SIZE) != 0) {
    Scene_FreePictureMask(k);
    // The name stays empty until both picture and mask are in, so a load that fails halfway cannot
    // pass for a finished one next time.
    p.name[0] = 0;
    const FileName kel = WithExt(stem, ".kel");
    const FileName msk = WithExt(stem, ".msk");
    KelFrameRecord info{};
    u32 depth = 0;
    if (!Img_LoadToSurfaceWithRect(SLOT_LAYER_PICTURE_FIRST + k, 1, Arc_SelectImageArchive(kel.s), kel.s, &info,
                                   &depth))
      return Scr_FatalStop(2, kel.s);
    i32 w = 0, h = 0;
    // The mask must have the size of the surface as loaded, so that size is read back before the
    // mask is requested.
    Gfx_GetSurfaceSize(SLOT_LAYER_PICTURE_FIRST + k, &w, &h);
    p.width = w;
    p.height = h;
    LayerPictureBuffers& b = g_LayerPictureBuffers[k];
    if (!Img_LoadMaskOfSize(Arc_SelectImageArchive(msk.s), msk.s, 1, (u32)w, (u32)h, 0, &b.maskRaw, &b.mask))
      return Scr_FatalStop(2, msk.s);
    StoreName(p.name, stem);
  }
  p.shown = 1;
  return Continue(c);
}

ScrResult CmdPictureShow(const ScrCommand& c) {
  const int k = Scr_I8(c, 1);
  if (k < 0 || k >= LAYER_PICTURE_COUNT) return Refuse(c, "picture out of range 0..5");
  g_LayerPictures[k].shown = Scr_U8(c, 2) != 0;
  return Continue(c);
}

}  // namespace

// A layer that showed an animation plane goes back to still images.
bool Scr_DropLayerPlane(int layer) {
  LayerRecord& r = g_Layers[layer];
  // The result tells the caller whether a plane was dropped; the background and layer loads use it
  // to force a reload, since the record's name says nothing about what the plane showed.
  if (!r.animated) return false;
  Anim_FreePlane(layer, 0);
  g_AnimPlanes[layer].obj[0].frameCount = 0;
  r.animated = 0;
  return true;
}

void Scr_RegisterSceneCommands() {
  Scr_RegisterCommand(OP_BG_LOAD, CmdBgLoad);
  Scr_RegisterCommand(OP_BG_SHOW, CmdBgShow);
  Scr_RegisterCommand(OP_BG_SCROLL, CmdBgScroll);
  Scr_RegisterCommand(OP_LAYER_LOAD, CmdLayerLoad);
  Scr_RegisterCommand(OP_LAYER_SHOW, CmdLayerShow);
  Scr_RegisterCommand(OP_LAYER_POS, CmdLayerPos);
  Scr_RegisterCommand(OP_LAYER_FLAG, CmdLayerFlag);
  Scr_RegisterCommand(OP_SET_LAYER_EFFECT, CmdSetLayerEffect);
  Scr_RegisterCommand(OP_LAYER_FILTER, CmdLayerFilter);
  Scr_RegisterCommand(OP_LAYER_SWAP, CmdLayerSwap);
  Scr_RegisterCommand(OP_PICTURE_LOAD, CmdPictureLoad);
  Scr_RegisterCommand(OP_PICTURE_SHOW, CmdPictureShow);
}
