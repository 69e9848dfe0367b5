// The inset panel's commands: load, show, frame, content scroll with fade,
// frame move.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "audio/movie.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/motion.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "script/commands_motion.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/msg_window.h"

namespace {

// Counts the terminating zero, so a stem must be strictly shorter than this to fit the name field.
constexpr size_t kNameSize = sizeof(InsetPanel::name);

// Converted once; the static string keeps the returned pointer valid. The result is itself a
// format whose %s takes the script name.
const char *BadFrameText() {
  static const std::string s = Plat_Utf8ToSjis("[%s]小コマのフレームサイズが不正です");
  return s.c_str();
}

ScrResult CmdInsetLoad(const ScrCommand &c) {
  // Bit 0 takes x from a variable and bit 1 takes y: with 3 both operands are variable numbers,
  // with 0 both are signed literals.
  const u8 fromVar = Scr_U8(c, 9);
  const i32 x = (fromVar & 1) ? Scr_GetVarSigned(Scr_U16(c, 1)) : Scr_I16(c, 1);
  const i32 y = (fromVar & 2) ? Scr_GetVarSigned(Scr_U16(c, 3)) : Scr_I16(c, 3);
  const u32 frames = Scr_U32(c, 5);
  const char *stem = Scr_Str(c, 10);
  if (!stem[0] || std::strlen(stem) >= kNameSize)
    return Scr_RefuseOperand(c, "inset name empty or longer than 15 bytes");
  Scr_Advance(c);

  // The longest stem has kNameSize - 1 bytes, so four for the extension and one for the terminator
  // fill the buffer exactly.
  char kel[kNameSize + 4], msk[kNameSize + 4];
  std::snprintf(kel, sizeof kel, "%s.kel", stem);
  std::snprintf(msk, sizeof msk, "%s.msk", stem);
  InsetPanel &ip = g_InsetPanel;
  const char *archive = Arc_SelectImageArchive(kel);
  KelFrameRecord info{};
  u32 depth = 0;
  // The size is read even when the picture is kept, because the rectangles below are reset on each
  // load.
  if (!Kel_ReadFrameInfo(archive, kel, &info, &depth, 1, 0) || !Img_SizeOk(info.width, info.height))
    return Scr_FatalStop(2, kel);
  const i32 w = (i32)info.width, h = (i32)info.height;
  ip.imageRect = ip.frameRect = {0, 0, w, h};
  ip.contentRect = {x, y, x + w, y + h};
  // A movie played in the panel released its picture: the same name then loads again.
  if (strncasecmp(ip.name, stem, kNameSize) != 0 || ip.frame != frames || !Gfx_SlotSurface(SLOT_INSET_PANEL)) {
    Scene_FreeInsetPanelMask();
    ip.frame = frames;
    // The memcpy leaves out the terminator; the cleared field supplies it.
    std::memset(ip.name, 0, sizeof ip.name);
    std::memcpy(ip.name, stem, std::strlen(stem));
    ip.info = info;
    if (!Img_LoadFramesToSurface(SLOT_INSET_PANEL, frames, archive, kel, 0)) return Scr_FatalStop(2, kel);
    Scene_LoadInsetPanelMask(msk, info.width, info.height);
  }
  ip.active = 1;
  ip.scrollActive = 0;
  return SCR_CONTINUE;
}

ScrResult CmdInsetShow(const ScrCommand &c) {
  Scr_Advance(c);
  g_InsetPanel.active = Scr_U8(c, 1) != 0;
  // State 4 is a movie playing in this panel. It ends whichever way the operand goes, so showing
  // the panel stops it too.
  if (g_MovieState == 4) {
    g_MovieState = 0;
    Movie_Stop();
    Scene_FreeInsetPanelMask();
    Gfx_ReleaseSurface(SLOT_INSET_PANEL);
  }
  return SCR_CONTINUE;
}

// The frame is a part of the picture, and the content rectangle keeps its corner but takes the
// frame's size. With a 400 by 300 picture, the operands 100, 50, 200, 100 give the frame {100, 50,
// 300, 150}; with x at 250 the right edge is 450, so a box appears and the panel goes inactive
// while the script runs on.
ScrResult CmdInsetFrame(const ScrCommand &c) {
  const i32 x = Scr_I16(c, 1), y = Scr_I16(c, 3), w = Scr_I16(c, 5), h = Scr_I16(c, 7);
  if (w < 0 || h < 0) return Scr_RefuseOperand(c, "inset frame size below 0");
  Scr_Advance(c);
  InsetPanel &ip = g_InsetPanel;
  ip.frameRect = {x, y, x + w, y + h};
  ip.contentRect.right = ip.contentRect.left + w;
  ip.contentRect.bottom = ip.contentRect.top + h;
  if (x + w > ip.imageRect.right || y + h > ip.imageRect.bottom) {
    Sys_MessageBoxF(g_MainWindow, 0, Sys_LoadString(17), BadFrameText(), g_Script.name);
    ip.active = 0;
  }
  return SCR_CONTINUE;
}

// Arms a scroll from the present content position; the operands are distances, not a target as in
// CmdInsetMove.
ScrResult CmdInsetScroll(const ScrCommand &c) {
  Scr_Advance(c);
  InsetPanel &ip = g_InsetPanel;
  ip.scrollStartX = ip.contentRect.left;
  ip.scrollStartY = ip.contentRect.top;
  ip.scrollDx = Scr_I16(c, 1);
  ip.scrollDy = Scr_I16(c, 3);
  ip.scrollDuration = Scr_U32(c, 5);
  ip.scrollEasing = Scr_I8(c, 9);
  const u8 skipMode = Scr_U8(c, 10);
  ip.fadeKind = Scr_I16(c, 11);
  ip.fadeDuration = Scr_U32(c, 13);
  ip.scrollStartTime = c.now;
  ip.scrollActive = ip.scrollDuration != 0;
  // A shortened scroll still runs, so that a duration cut to 0 ends at its last
  // position.
  // Any EffectSkip setting skips effects; only setting 1 shortens to a third.
  const bool effectsSkipped = g_Settings.EffectSkip != 0 && !g_InputLocked;
  // With EffectSkip 1, unlocked input and skipMode 0, a duration of 900 becomes 300. Skip mode or
  // read skip alone leaves such a scroll at full length, while skipMode 2 cuts it to 0 under any
  // of the three conditions.
  if (g_SkipMode || g_ReadSkip || effectsSkipped) {
    if (skipMode == 0 && effectsSkipped && g_Settings.EffectSkip == 1)
      ip.scrollDuration /= 3;
    else if (skipMode == 2)
      ip.scrollDuration = 0;
  }
  if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(0);
  return SCR_YIELD;
}

// The operands are a target corner, stored as a distance from the present one: a frame at left 100
// sent to 40 gets -60. A duration of 0 arms nothing. The message window closes here without asking
// VAR_KEEP_WINDOW.
ScrResult CmdInsetMove(const ScrCommand &c) {
  Scr_Advance(c);
  InsetPanel &ip = g_InsetPanel;
  ip.frameMoveStartX = ip.frameRect.left;
  ip.frameMoveStartY = ip.frameRect.top;
  ip.frameMoveDx = Scr_I16(c, 1) - ip.frameRect.left;
  ip.frameMoveDy = Scr_I16(c, 3) - ip.frameRect.top;
  ip.frameMoveDuration = Scr_U32(c, 5);
  ip.frameMoveStartTime = c.now;
  ip.frameMoveActive = ip.frameMoveDuration != 0;
  Msg_CloseWindow(0);
  return SCR_YIELD;
}

}  // namespace

void Scr_RegisterInsetCommands() {
  Scr_RegisterCommand(OP_INSET_LOAD, CmdInsetLoad);
  Scr_RegisterCommand(OP_INSET_SHOW, CmdInsetShow);
  Scr_RegisterCommand(OP_INSET_FRAME, CmdInsetFrame);
  Scr_RegisterCommand(OP_INSET_SCROLL, CmdInsetScroll);
  Scr_RegisterCommand(OP_INSET_MOVE, CmdInsetMove);
}
