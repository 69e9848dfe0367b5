// Script commands of the game saves: the quick save and the quick load.
#pragma once

void Scr_RegisterSaveCommands();
