// The backlog screen: the keys and pad while it is open (its state and drawing are still in
// ui/ui_standins.h).
#pragma once

struct UiKeyFrame;

void Backlog_OnKeys(const UiKeyFrame& f);

// The next row of the backlog view (the cursor 8 + row) whose entry has a voice and
// differs from the current row's entry or voice part; the cursor unchanged when none.
// Nothing with no display lines. Exposed for tests.
int Ui_BacklogNextVoiceCursor(int cursor);
