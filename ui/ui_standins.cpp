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

// name entry
ImeObject* g_Ime;
int Ime_InputActive() { return g_Ime && g_Ime->active; }
void Ime_DrawField() {}

// effect layer

// scene extras
void (*Caption_Free)(int) = [](int) {};

// overlays
TextObject* g_TextObject;
void TextObj_AdvanceScroll(int) {}
int TextObj_Draw(const GfxRect*, const GfxRect*, const GfxRect*) { return 0; }
int (*Caption_Draw)(int, u32) = [](int, u32) { return 0; };

// screen drawing

void Ui_ResetScreenStandIns() {
  SaveUi_ResetState();
  g_Ime = nullptr;
  g_TextObject = nullptr;
}
