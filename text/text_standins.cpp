// Least bodies for the stand-ins listed in text_standins.h: no reveal timer; a message
// window that keeps the style's choice pictures in g_MsgStyle (filled by whoever loads
// them), opens at once and draws nothing of its own.
#include "text/text_standins.h"

#include <cstdio>

#include "app/settings.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/ui_standins.h"

std::vector<std::string> g_TextStandInCalls;

namespace {
template <typename... A>
void Log(const char* fmt, A... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, args...);
  g_TextStandInCalls.emplace_back(buf);
}
}  // namespace

void Msg_StopCharWaitTimer() {}

MsgWindowStyle g_MsgStyle;
u8* g_MsgTextAlpha;

u8* Msg_ChoiceMask(int which) { return which >= 0 && which < 3 ? g_MsgStyle.choiceMask[which] : nullptr; }
u8* Msg_ChoiceTextAlpha() { return g_MsgStyle.choiceTextAlpha; }

void Msg_OpenWindow() {
  Log("Msg_OpenWindow");
  g_MsgWindowShown = 1;
}

void Msg_GetWindowPos(i32* x, i32* y) {
  CfgPoint p{};
  Cfg_GetMessageWindowPos(&p);
  *x = p.x > 0 ? p.x : 0;
  *y = p.y > 0 ? p.y : 0;
}

int Msg_ComposeWindowFrame(int dstSlot) {
  Log("Msg_ComposeWindowFrame(%d)", dstSlot);
  return 0;
}

void Msg_DrawSpeakerName(const char* name, int colour, u32 fontChoice) {
  Log("Msg_DrawSpeakerName(%s,%d,%u)", name, colour, fontChoice);
}

void Msg_DrawTextRange(const MsgTextView& view, MsgLineCursor*, u32 from, u32 to, int addToFade, int finishAll) {
  Log("Msg_DrawTextRange(%s,%u,%u,%d,%d)", view.text, from, to, addToFade, finishAll);
}
