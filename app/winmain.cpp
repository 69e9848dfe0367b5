#include "app/winmain.h"

int App_Main(int, char**, PlatBackendKind backend) {
  if (!Plat_Init(backend)) return 0;
  Plat_Shutdown();
  return 0;
}
