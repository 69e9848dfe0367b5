// Replaying the voice of a message from the history: the newest message's (the voice
// button, the replay key, scripts) or, with the backlog open, that of the clicked line.
// Main thread.
#pragma once
#include "text/message_history.h"

// The pair of voices that belongs to a line of an entry: lineInEntry -1 asks for the
// newest part (newestAppend: the last appended part's pair when there is one).
void Msg_ChooseVoicePair(const ReplayEntryView& entry, int lineInEntry, int newestAppend, ReplayVoice* first,
                         ReplayVoice* second);
// Plays a pair on the voice slots of the current bank: line 0 for the first, line 1 for
// the second; a switched-off voice is skipped, and when the first cannot be found the
// second is not tried.
void Msg_PlayVoicePair(const ReplayVoice& first, const ReplayVoice& second);
void Msg_PlayVoice(int newestAppend);
