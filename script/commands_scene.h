// The script commands of the background, the character layers and the layer pictures.
#pragma once

void Scr_RegisterSceneCommands();
// A layer that showed an animation plane goes back to still images; true when it did.
bool Scr_DropLayerPlane(int layer);
