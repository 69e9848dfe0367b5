// Stand-ins: what the text pipeline calls of subsystems that are not built yet, under the
// names those subsystems will give them. Least bodies live in text/text_standins.cpp; each
// goes when its subsystem lands (the callers keep the names).
//
//   message reveal .. Msg_StopCharWaitTimer
//   message window .. bodies for what text/msg_window.h and text/msg_draw.h declare and the
//                     choice menu calls: g_MsgStyle, g_MsgTextAlpha, Msg_ChoiceMask,
//                     Msg_ChoiceTextAlpha, Msg_OpenWindow, Msg_GetWindowPos,
//                     Msg_ComposeWindowFrame, Msg_DrawSpeakerName, Msg_DrawTextRange
#pragma once
#include <string>
#include <vector>

#include "types.h"

// the per-character wait timer of the reveal: active flag, position and period cleared
void Msg_StopCharWaitTimer();

// What the message-window stand-ins were asked to do, "Name(args)" in call order, for tests.
extern std::vector<std::string> g_TextStandInCalls;
