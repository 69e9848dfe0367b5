// Commands that load animation planes and start, end, stop and place their objects.
#pragma once

void Scr_RegisterPlaneCommands();
