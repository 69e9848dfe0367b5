// Stand-ins: functions that the frame loop, the window procedure and the script machine
// call but whose subsystems are not built yet. Each has the least body its callers need
// (nothing running, nothing open). When a subsystem lands, its functions move out of this
// file into their own, and callers keep their names.
//
// Still here, by the subsystem that will replace them:
//   display ......... Gfx_RestoreLostSurfaces
#pragma once
#include "types.h"
