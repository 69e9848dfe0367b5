/*
 * Turns script commands into calls on the screen effect, the pulse, the reticle markers and the
 * plane overlay. Each handler decodes its operands by byte offset, acts at once and then steps
 * past the command, unless it refuses an operand or stops the game. Skipping, the player's effect
 * setting and the input lock decide whether an effect starts. A counted screen effect may yield to
 * hold the script; the other commands let it run on.
 */
#include "script/commands_effects.h"

#include "app/settings.h"
#include "app/window.h"
#include "gfx/overlays.h"
#include "gfx/screen_effects.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"

namespace {

ScrResult Continue(const ScrCommand& c) {
  Scr_Advance(c);
  return SCR_CONTINUE;
}

// The player's setting is ignored while input is locked, so effects still play then.
bool EffectsSkipped() { return g_Settings.EffectSkip != 0 && !g_InputLocked; }
bool Skipping() { return g_SkipMode || g_ReadSkip; }

// i8 kind, i8 repeats, i16 a, i16 b, i16 noWait, i16 c, i16 d, pad.
ScrResult CmdScreenEffect(const ScrCommand& c) {
  const i32 kind = Scr_I8(c, 1), repeats = Scr_I8(c, 2);
  if ((Skipping() || EffectsSkipped()) && repeats != -1) {
    // Only the endless effects start while skipping; a counted one would hold the skip.
    Fx_StopScreenEffect();
    Msg_RequestTextRedraw();
    return Continue(c);
  }
  const i32 noWait = Scr_I16(c, 7);
  if (!Fx_StartScreenEffect(kind, repeats, Scr_I16(c, 3), Scr_I16(c, 5), noWait, Scr_I16(c, 9), Scr_I16(c, 11)))
    return Scr_RefuseOperand(c, "screen effect kind outside 1..8");
  // Advancing before the yield makes the script resume at the next command instead of starting the
  // effect again.
  Scr_Advance(c);
  // Holds the script for a counted effect, or for kind 5 with repeats -2, unless noWait is set.
  // Repeats 3 with noWait 0 yields; repeats -1 goes straight on, as an endless effect has no end
  // to wait for.
  if ((repeats > 0 || (kind == 5 && repeats == -2)) && noWait == 0) {
    if (Scr_GetVar(VAR_KEEP_WINDOW) == 0) Msg_CloseWindow(0);
    return SCR_YIELD;
  }
  return SCR_CONTINUE;
}

ScrResult CmdScreenEffectStop(const ScrCommand& c) {
  Msg_RequestTextRedraw();
  Fx_StopScreenEffect();
  return Continue(c);
}

// u8 period (tenths of a second), u8 peak, u8 additive, u32 colour, pad.
void SetPulse(const ScrCommand& c) {
  // Leaves the active flag and the counter alone; the callers handle those.
  ScreenPulse& p = g_ScreenPulse;
  p.period = Scr_U8(c, 1);
  p.peak = Scr_U8(c, 2);
  p.additive = Scr_U8(c, 3) != 0;
  p.colour = Scr_U32(c, 4);
}

ScrResult CmdPulseStart(const ScrCommand& c) {
  ScreenPulse& p = g_ScreenPulse;
  // Skipped effects leave a stopped pulse stopped; a running one takes the new values.
  if (!EffectsSkipped()) p.active = 1;
  p.reserved = 0;
  p.currentAlpha = 0;
  SetPulse(c);
  // Must follow SetPulse, because the period passed here is the one just read from the command.
  Fx_ArmPulseCounter(p.period);
  return Continue(c);
}

ScrResult CmdPulseSet(const ScrCommand& c) {
  if (g_ScreenPulse.active) {
    SetPulse(c);
    // Tenths of a second become milliseconds: 15 gives 1500. A period of 0 stops the counter but
    // leaves the pulse active.
    const u32 period = g_ScreenPulse.period * 100;
    g_ScreenPulseCounter.period = period;
    if (period == 0) Fx_StopPulseCounter();
  }
  return Continue(c);
}

ScrResult CmdPulseStop(const ScrCommand& c) {
  g_ScreenPulse.active = 0;
  Msg_RebuildTextImage(1);
  Msg_RequestTextRedraw();
  Face_MarkUndrawn();
  Fx_StopPulseCounter();
  return Continue(c);
}

// i8 marker, i16 x, i16 y, pad; markers outside 0..5 are ignored.
GfxPoint ReticlePoint(const ScrCommand& c) { return GfxPoint{Scr_I16(c, 2), Scr_I16(c, 4)}; }

ScrResult CmdReticleSet(const ScrCommand& c) {
  Overlay_SetReticle(Scr_I8(c, 1), ReticlePoint(c));
  return Continue(c);
}

ScrResult CmdReticleMove(const ScrCommand& c) {
  Overlay_MoveReticle(Scr_I8(c, 1), ReticlePoint(c));
  return Continue(c);
}

ScrResult CmdReticleShow(const ScrCommand& c) {
  Overlay_ShowReticle(Scr_I8(c, 1), ReticlePoint(c));
  return Continue(c);
}

// Unlike the other marker commands, this reads no position, and it rebuilds the text image once
// the marker is hidden.
ScrResult CmdReticleHide(const ScrCommand& c) {
  Overlay_HideReticle(Scr_I8(c, 1));
  Msg_RebuildTextImage(1);
  Msg_RequestTextRedraw();
  return Continue(c);
}

// i8 layer, name NUL.
ScrResult CmdPlaneOverlayLoad(const ScrCommand& c) {
  const char* name = Scr_Str(c, 2);
  if (!Overlay_LoadImage(Scr_I8(c, 1), name)) return Scr_FatalStop(2, name);
  return Continue(c);
}

ScrResult CmdPlaneOverlayFree(const ScrCommand& c) {
  Overlay_FreeImage();
  return Continue(c);
}

}  // namespace

void Scr_RegisterEffectCommands() {
  Scr_RegisterCommand(OP_SCREEN_EFFECT, CmdScreenEffect);
  Scr_RegisterCommand(OP_SCREEN_EFFECT_STOP, CmdScreenEffectStop);
  Scr_RegisterCommand(OP_SCREEN_PULSE_START, CmdPulseStart);
  Scr_RegisterCommand(OP_SCREEN_PULSE_SET, CmdPulseSet);
  Scr_RegisterCommand(OP_SCREEN_PULSE_STOP, CmdPulseStop);
  Scr_RegisterCommand(OP_RETICLE_SET, CmdReticleSet);
  Scr_RegisterCommand(OP_RETICLE_MOVE, CmdReticleMove);
  Scr_RegisterCommand(OP_RETICLE_SHOW, CmdReticleShow);
  Scr_RegisterCommand(OP_RETICLE_HIDE, CmdReticleHide);
  Scr_RegisterCommand(OP_PLANE_OVERLAY_LOAD, CmdPlaneOverlayLoad);
  Scr_RegisterCommand(OP_PLANE_OVERLAY_FREE, CmdPlaneOverlayFree);
}
