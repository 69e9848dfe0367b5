// Stand-ins: what the text pipeline calls of subsystems that are not built yet, under the
// names those subsystems will give them. Least bodies live in text/text_standins.cpp; each
// goes when its subsystem lands (the callers keep the names).
//
//   message reveal .. Msg_StopCharWaitTimer
//   choices ......... Choice_EnabledCount, Choice_HistoryCount, Choice_HistoryEntry
#pragma once
#include "types.h"

// the per-character wait timer of the reveal: active flag, position and period cleared
void Msg_StopCharWaitTimer();

// choices: enabled entries of the menu
int Choice_EnabledCount();

// The choice menu as the history records it: the number of choices, and choice i's text
// with its enabled flag.
int Choice_HistoryCount();
const char* Choice_HistoryEntry(int i, u32* enabled);
