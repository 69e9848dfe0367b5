// The keyword glossary's two windows, the list and the page: the keys and pad while one is
// open (their state and drawing are still in ui/ui_standins.h).
#pragma once

struct UiKeyFrame;

void Kw_OnPageKeys(const UiKeyFrame& f);
void Kw_OnListKeys(const UiKeyFrame& f);
