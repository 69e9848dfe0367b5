// The keys of the reading state, the last step of the key cascade: the screens by function
// key, auto and skip modes, quick save and quick load, hiding the message window, skipping
// a movie, and advancing the text or executing the highlighted choice.
#pragma once
#include "types.h"

struct UiKeyFrame;

void Ui_ReadingStateKeys(const UiKeyFrame& frame);

// The decide of the reading state on a shown message: finishes the reveal (not in window
// mode 2 unless asked, never during a voice-timed reveal), or the glyph fade-ins, or ends
// the message (or its inner wait); ending it also clears the finish-reveal request when
// asked. 1 when the message was ended (the highlighted choice may then run), else 0.
int Ui_AdvanceText(int finishInWindowMode2, int endClearsFinishReveal);
// The script effects the script waits for are stopped and their waits cleared.
void Ui_StopWaitedEffects();
// The skippable full-screen movie ends on its current frame.
void Ui_SkipMovie();
// What every decide ends too: the script effects it waits for and the script's auto wait.
void Ui_EndDecideWaits();

// The quick save of the key and of the message-window button: the thumbnail of the scene,
// the next slot of the quick ring 109..120, and the quick-save sound when the save was
// written. 1 written, 0 not.
int Ui_QuickSave();
// The quick-load question of the newest quick save, asked over the reading state (the
// clock paused and the backdrop frozen when it opened). Nothing without a quick save.
// Returns whether the dialog opened.
int Ui_AskQuickLoad(i32 initialCursor);
