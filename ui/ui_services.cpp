#include "ui/ui_services.h"

#include "app/window.h"
#include "platform/plat.h"

void Ui_Quit(u32) {
  g_QuitConfirmed = 1;
  PlatMsg m;
  m.kind = PMSG_CLOSE;
  Plat_PostMessage(m);
}
