// Commands that compute with variables, jump, change scripts, use the script timer and
// lock the interface.
#pragma once

void Scr_RegisterFlowCommands();
