#include "script/commands_choice.h"

#include <cstring>
#include <string>

#include "app/input.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/msg_window.h"
#include "text/sjis.h"

namespace {

const char* NovelModeText() {
  static const std::string s =
      Plat_Utf8ToSjis("ノベルモードでは選択肢は使用しないでください\n暫定的に処理を継続します");
  return s.c_str();
}

// Copies a NUL-terminated operand into a field, cut on a character boundary when it is
// longer than the field holds.
template <size_t N>
void CopyBounded(char (&dst)[N], const char* src) {
  std::memset(dst, 0, N);
  const int n = Text_SjisFitBytes(src, (int)N - 1);
  std::memcpy(dst, src, (size_t)n);
}

// Reads the entries into *out; the command's size (checked by the machine against the
// body) already covers every entry. 0 when an entry's jump leaves the body.
int ParseEntries(const ScrCommand& c, int count, ChoiceBlock* out) {
  u32 p = 3;
  for (int k = 0; k < count; ++k) {
    ChoiceRecord& r = out->records[k];
    r.id = Scr_U16(c, p);
    p += 2;
    const char* text = Scr_Str(c, p);
    CopyBounded(r.text, text);
    p += (u32)std::strlen(text) + 1;
    const u8 condKind = Scr_U8(c, p);
    const i16 condOperand = Scr_I16(c, p + 1);
    const u16 condition = condKind == 0 ? (u16)condOperand : Scr_GetVar(condOperand);
    r.enabled = condition != 0;
    if (r.enabled) ++out->enabledCount;
    r.action = Scr_U8(c, p + 3);
    p += 4;
    switch (r.action) {
      case CHOICE_ACTION_VAR: {
        r.subOp = Scr_U8(c, p);
        r.varIndex = Scr_I16(c, p + 1);
        const u8 fromVar = Scr_U8(c, p + 3);
        const u16 operand = Scr_U16(c, p + 4);
        // A value from a variable is taken now, as the menu goes up.
        r.operand = fromVar ? Scr_GetVar((i16)operand) : operand;
        p += 7;
        break;
      }
      case CHOICE_ACTION_JUMP:
        r.jumpOffset = Scr_U32(c, p);
        if (r.jumpOffset >= g_Script.bodySize) return 0;
        p += 5;
        break;
      case CHOICE_ACTION_SCRIPT: {
        const char* name = Scr_Str(c, p);
        CopyBounded(r.scriptName, name);
        p += (u32)std::strlen(name) + 1;
        break;
      }
      default: break;  // no further bytes
    }
  }
  return 1;
}

ScrResult CmdChoice(const ScrCommand& c) {
  Scr_Advance(c);
  const int count = Scr_I8(c, 1);
  // The block holds five; the machine has stepped over every entry whatever the count.
  if (count < 1 || count > CHOICE_MAX) {
    Scr_ReportBadOperand(c, "choice count outside 1..5");
    return SCR_CONTINUE;
  }
  ChoiceBlock block{};
  if (!ParseEntries(c, count, &block)) {
    Scr_ReportBadOperand(c, "choice jump outside the script body");
    return SCR_CONTINUE;
  }
  block.active = 1;
  block.count = (u32)count;
  block.redraw = 1;
  block.questionRedraw = 1;
  g_ChoiceBlock = block;

  if (g_NovelMode) {
    Sys_MessageBoxF(g_MainWindow, 0, Sys_LoadString(17), "%s", NovelModeText());
    g_NovelPageLines = 0;
    g_NovelPageEntries = 0;
  }
  if (g_ChoiceBlock.enabledCount == 0) {
    g_ChoiceBlock.active = 0;
    return SCR_CONTINUE;
  }
  if (g_Settings.SelAuto) g_AutoMode.on = 0;
  g_SkipAfterChoice = (g_Settings.SelSkip == 0 && (g_SkipMode || g_ReadSkip)) ? 1 : 0;
  g_ReadSkip = 0;
  g_SkipMode = 0;
  g_MsgWindowAnimating = 0;
  Inp_StartCursorGlide(640, Choice_ListTop() + 100, 350);
  Choice_StartFadeIn();
  return SCR_YIELD;
}

}  // namespace

void Scr_RegisterChoiceCommands() { Scr_RegisterCommand(OP_CHOICE, CmdChoice); }
