// Script commands of the backlog: opening it and clearing the message history.
#pragma once

void Scr_RegisterBacklogCommands();
