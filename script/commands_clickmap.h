// Script commands of the click-map: loading it, polling its result and current region,
// freeing it.
#pragma once

void Scr_RegisterClickMapCommands();
