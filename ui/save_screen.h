// The save/load screen: the keys and pad while it is open (its state and drawing are still in
// ui/ui_standins.h).
#pragma once

struct UiKeyFrame;

void SaveUi_OnKeys(const UiKeyFrame& f);
