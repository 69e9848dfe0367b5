#include "script/commands_effanim.h"

#include "gfx/effect_anim.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "text/message_state.h"
#include "text/msg_window.h"

namespace {

ScrResult Continue(const ScrCommand& c) {
  Scr_Advance(c);
  return SCR_CONTINUE;
}

bool Skipping() { return g_SkipMode || g_ReadSkip; }
bool DefinitionIndex(int d) { return d >= 0 && d < EFFANIM_DEFINITION_COUNT; }
bool InstanceIndex(int i) { return i >= 0 && i < EFFANIM_INSTANCE_COUNT; }

// i8 definition, a reserved byte, name NUL. A definition that cannot be loaded stops the game.
ScrResult CmdCreate(const ScrCommand& c) {
  if (!g_EffAnim) return Continue(c);
  const int index = Scr_I8(c, 1);
  if (!DefinitionIndex(index)) return Scr_RefuseOperand(c, "effect animation definition outside 0..2");
  const char* name = Scr_Str(c, 3);
  if (!EffAnim_Create(index, name)) {
    EffAnim_Free(index);
    return Scr_FatalStop(2, name);
  }
  Msg_RequestTextRedraw();
  return Continue(c);
}

// i8 definition, pad.
ScrResult CmdFree(const ScrCommand& c) {
  if (!g_EffAnim) return Continue(c);
  const int index = Scr_I8(c, 1);
  if (!DefinitionIndex(index)) return Scr_RefuseOperand(c, "effect animation definition outside 0..2");
  EffAnim_Free(index);
  return Continue(c);
}

// i8 instance, i8 definition, i16 x, i16 y, u32 delay ms, u8 skip mode, pad. While skipping,
// mode 0 starts nothing and mode 2 shows the last step at once.
ScrResult CmdStart(const ScrCommand& c) {
  if (!g_EffAnim) return Continue(c);
  const int instance = Scr_I8(c, 1), index = Scr_I8(c, 2);
  if (!InstanceIndex(instance)) return Scr_RefuseOperand(c, "effect animation instance outside 0..15");
  if (!DefinitionIndex(index)) return Scr_RefuseOperand(c, "effect animation definition outside 0..2");
  const u8 mode = Scr_U8(c, 11);
  const bool skipping = Skipping();
  if (skipping && mode == 0) return Continue(c);
  EffAnim_Start(instance, index, Scr_I16(c, 3), Scr_I16(c, 5), Scr_U32(c, 7), skipping && mode == 2);
  return Continue(c);
}

// i8 instance, i8 fade, u32 fade ms, pad. While skipping the instance stops at once.
ScrResult CmdStop(const ScrCommand& c) {
  if (!g_EffAnim) return Continue(c);
  const int instance = Scr_I8(c, 1);
  if (!InstanceIndex(instance)) return Scr_RefuseOperand(c, "effect animation instance outside 0..15");
  EffAnim_Stop(instance, Scr_U32(c, 3), Skipping() ? 0 : Scr_I8(c, 2));
  return Continue(c);
}

}  // namespace

void Scr_RegisterEffAnimCommands() {
  Scr_RegisterCommand(OP_EFFANIM_CREATE, CmdCreate);
  Scr_RegisterCommand(OP_EFFANIM_FREE, CmdFree);
  Scr_RegisterCommand(OP_EFFANIM_START, CmdStart);
  Scr_RegisterCommand(OP_EFFANIM_STOP, CmdStop);
}
