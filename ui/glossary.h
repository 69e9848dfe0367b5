// The keyword glossary's two windows, the list and the page: the keys and pad while one is
// open (their state and drawing are still in ui/ui_standins.h).
#pragma once

#include "types.h"

struct UiKeyFrame;

void Kw_OnPageKeys(const UiKeyFrame& f);
void Kw_OnListKeys(const UiKeyFrame& f);
// The action of a button of the page (1 close, 2 title, 3 quit, 4 back to the list, 5 and
// 6 the page before and after) or of the list (1 close, 2 title, 3 quit, 4 and 5 scroll,
// 6..15 a category, 16..26 an entry), for the keys' decide and the mouse's click; the
// questions are asked with nothing highlighted and the pointer glides onto the dialog.
void Kw_PageAct(u32 focus);
void Kw_ListAct(u32 focus);
