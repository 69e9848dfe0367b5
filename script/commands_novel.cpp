#include "script/commands_novel.h"

#include <cstring>

#include "gfx/surface.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "surface_slots.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "text/novel_state.h"

namespace {

constexpr u32 kTransitionSize = 7;  // the transition command's bytes

// Whether the command that ends right before this one is a transition. The peek stays
// inside the body: a command at its very start has nothing before it.
bool FollowsTransition(const ScrCommand& c) {
  return c.offset >= kTransitionSize && g_Script.body && g_Script.body[c.offset - kTransitionSize] == OP_TRANSITION;
}

// The opcode of the command after this one; 0 at the end of the body.
u8 NextOpcode(const ScrCommand& c) {
  const u64 next = (u64)c.offset + c.size;
  return g_Script.body && next < g_Script.bodySize ? g_Script.body[next] : 0;
}

ScrResult CmdNovelMode(const ScrCommand& c) {
  const i8 mode = Scr_I8(c, 1);
  g_NovelModeByte = (u8)mode;
  g_NovelMessageCount = g_NovelPageLines = g_NovelPageEntries = g_NovelLinesCounted = 0;
  g_NovelMode = mode != 0;
  if (g_NovelMode) {
    if (Gfx_SlotSurface(SLOT_NOVEL_GLYPHS)) Gfx_FillSlot(SLOT_NOVEL_GLYPHS, 0);
    if (u8* alpha = Novel_PageAlpha()) std::memset(alpha, 0, (size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
  }
  Scr_Advance(c);
  if (FollowsTransition(c)) {
    // The transition has just shown the new page: no window is to close.
    g_NovelPageWait = 0;
    return SCR_CONTINUE;
  }
  g_MsgShown = 0;
  g_NovelPageWait = 1;
  Msg_RequestTextRedraw();
  Msg_CloseWindow(0);
  const u8 next = NextOpcode(c);
  return next == OP_MESSAGE || next == OP_MESSAGE_NAMED || next == OP_TRANSITION ? SCR_YIELD : SCR_CONTINUE;
}

ScrResult CmdNovelNewPage(const ScrCommand& c) {
  Novel_NewPage();
  g_NovelMessageCount = 0;
  Scr_Advance(c);
  return SCR_CONTINUE;
}

}  // namespace

void Scr_RegisterNovelCommands() {
  Scr_RegisterCommand(OP_NOVEL_MODE, CmdNovelMode);
  Scr_RegisterCommand(OP_NOVEL_NEW_PAGE, CmdNovelNewPage);
}
