// The frame renderer: one finished picture in SLOT_SCREEN per frame. The scene is
// composed into the target page only when something changed; otherwise the shown page is
// copied into slot 1 again and only the time-driven layers, the text and the screens are
// drawn over it. Main thread only; called by the frame loop after the script machine.
#pragma once
#include "types.h"

// Frame steps handed to stepped effects: trunc(dt / 15), at least 1, at most 8.
int Scene_FrameSteps(u32 dt);
// The same without the cap.
int Scene_FrameRawSteps(u32 dt);

// dt: milliseconds since the previous frame; now: the clock of this frame.
void Scene_RenderFrame(u32 dt, u32 now);
