// Least bodies for what the key dispatch, the shared services and the frame renderer call
// of subsystems that are not built yet. The list, by owner, is at the top of
// ui/ui_standins.h.
#include "ui/click_map_state.h"
#include "ui/ui_standins.h"
#include "ui/save_screen.h"

#include <cstdlib>
#include <cstring>

#include "app/window.h"
#include "script/vars.h"
#include "ui/ui_services.h"

// mouse entry points of the screens

// effect layer

// screen drawing

void Ui_ResetScreenStandIns() {
  SaveUi_ResetState();
}
