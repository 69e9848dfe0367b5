// The config screen: the keys and pad while it is open (its state and drawing are still in
// ui/ui_standins.h).
#pragma once

struct UiKeyFrame;

void ConfigUi_OnKeys(const UiKeyFrame& f);
