// The script's screen-effect commands: the screen effect and its stop, the screen pulse,
// the reticle markers, and the plane overlay.
#pragma once

void Scr_RegisterEffectCommands();
