// The script commands of the background, the character layers and the layer pictures.
#pragma once

void Scr_RegisterSceneCommands();
