// The choice command: fills the choice block from the script and puts the menu up.
#pragma once

void Scr_RegisterChoiceCommands();
