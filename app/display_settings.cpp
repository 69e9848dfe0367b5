#include "app/display_settings.h"

#include <cstring>

#include "app/settings.h"
#include "app/window.h"
#include "platform/plat.h"
#include "platform/registry.h"

namespace {

struct DispField {
  const char* name;
  size_t offset;
};

#define F(f) {#f, offsetof(DisplaySettings, f)}
// The order of reading and writing.
const DispField kFields[] = {
    F(Adapter),        F(DisplayMode_Window), F(Size_Full.Width),   F(Size_Full.Height),
    F(Size_Window.Width), F(Size_Window.Height), F(FullScreen),     F(BackBuffer.Width),
    F(BackBuffer.Height), F(KeepAspectRatio),  F(VSync),            F(UnDivideTexture),
    F(DisableDialog),  F(UseCV),              F(JoyPad),
};
#undef F

// Only a 4-byte double word counts; anything else reads as 0.
bool ReadDword(PlatRegKey key, const char* name, i32* out) {
  u32 type = 0, size = 4;
  i32 v = 0;
  if (Plat_RegQueryValue(key, name, &type, &v, &size) != 1 || type != PLAT_REG_DWORD || size != 4) {
    *out = 0;
    return false;
  }
  *out = v;
  return true;
}

constexpr i32 Gcd(i32 a, i32 b) {
  while (b) {
    i32 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The aspect unit of the game picture (16 x 9), scaled so that its width is 32.
constexpr i32 kUnitW = SCREEN_WIDTH / Gcd(SCREEN_WIDTH, SCREEN_HEIGHT);
constexpr i32 kUnitH = SCREEN_HEIGHT / Gcd(SCREEN_WIDTH, SCREEN_HEIGHT);
constexpr i32 kStepW = 32, kStepH = kUnitH * (kStepW / kUnitW);
static_assert(kStepW % kUnitW == 0 && kStepH == 18, "window steps keep the picture's aspect");

const MonitorRecord* Record(const MonitorList* list, int i) {
  if (!list || i < 0 || (u32)i >= list->count || (size_t)i >= list->records.size()) return nullptr;
  return &list->records[(size_t)i];
}

// The largest side of a back buffer: twice what the installer and the start-up dialog
// store, and within what any renderer makes.
constexpr i32 kMaxBackBufferSide = 4096;

i32 Within(i32 v, i32 hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// Sizes that no screen has (a damaged or hand-edited store) are brought down to what the
// monitors and the renderer can make, so that start-up does not fail on them. 0 stays 0:
// it means "not set" to every reader.
void ClampSizes(DisplaySettings* ds) {
  MonitorList monitors;
  Disp_EnumMonitors(&monitors);
  i32 maxW = SCREEN_WIDTH, maxH = SCREEN_HEIGHT;
  for (const MonitorRecord& m : monitors.records) {
    if (m.size.right > maxW) maxW = m.size.right;
    if (m.size.bottom > maxH) maxH = m.size.bottom;
  }
  DispRect full = {0, 0, maxW, maxH};
  if (!Disp_GetMonitorSize(&monitors, ds->Adapter, &full)) Disp_GetMonitorSize(&monitors, 0, &full);
  ds->Size_Window = {Within(ds->Size_Window.Width, maxW), Within(ds->Size_Window.Height, maxH)};
  ds->Size_Full = {Within(ds->Size_Full.Width, full.right > 0 ? full.right : maxW),
                   Within(ds->Size_Full.Height, full.bottom > 0 ? full.bottom : maxH)};
  ds->BackBuffer = {Within(ds->BackBuffer.Width, kMaxBackBufferSide),
                    Within(ds->BackBuffer.Height, kMaxBackBufferSide)};
}

}  // namespace

int Disp_LoadSettings(DisplaySettings* out) {
  *out = DisplaySettings{};
  PlatRegKey key = 0;
  if (!Cfg_OpenKey(&key, CFG_DISP_KEY_NAME)) return 0;
  for (const DispField& f : kFields) {
    ReadDword(key, f.name, (i32*)((char*)out + f.offset));
    if (g_ExclusiveFullScreen && std::strcmp(f.name, "Size_Window.Height") == 0) {
      out->Size_Full = {SCREEN_WIDTH, SCREEN_HEIGHT};
      out->Size_Window = {SCREEN_WIDTH, SCREEN_HEIGHT};
    }
  }
  if (g_ExclusiveFullScreen) out->JoyPad = 0;
  ClampSizes(out);
  i32 adapter = 0;
  int saved = ReadDword(key, "Adapter", &adapter) ? 1 : 0;
  Cfg_CloseKey(&key);
  return saved;
}

void Disp_SaveSettings(const DisplaySettings* s) {
  PlatRegKey key = 0;
  if (!Cfg_OpenKey(&key, CFG_DISP_KEY_NAME)) return;
  for (const DispField& f : kFields)
    Plat_RegSetValue(key, f.name, PLAT_REG_DWORD, (const char*)s + f.offset, 4);
  Cfg_CloseKey(&key);
}

void Disp_WindowSizeForStep(int p, DispSize* out) {
  if (p < 0) p = 0;
  if (p > DISP_MAX_WINDOW_STEP) p = DISP_MAX_WINDOW_STEP;
  out->Width = SCREEN_WIDTH + kStepW * p;
  out->Height = SCREEN_HEIGHT + kStepH * p;
}

int Disp_WindowStepCount(int availWidth, int availHeight) {
  if (availWidth < SCREEN_WIDTH + kStepW || availHeight < SCREEN_HEIGHT + kStepH) return 1;
  int byWidth = (availWidth - SCREEN_WIDTH) / kStepW;
  int byHeight = (availHeight - SCREEN_HEIGHT) / kStepH;
  int steps = byWidth < byHeight ? byWidth : byHeight;
  if (steps > DISP_MAX_WINDOW_STEP) steps = DISP_MAX_WINDOW_STEP;
  return 1 + steps;
}

void Disp_OuterWindowSize(int clientWidth, int clientHeight, DispSize* out) {
  out->Width = clientWidth;
  out->Height = clientHeight;
}

void Disp_EnumMonitors(MonitorList* out) {
  out->count = 0;
  out->records.clear();
  std::vector<PlatDisplayInfo> displays;
  Plat_GetDisplays(&displays);
  for (const PlatDisplayInfo& d : displays) {
    MonitorRecord r = {};
    r.size = {0, 0, d.bounds.w, d.bounds.h};
    r.workSize = {0, 0, d.usable.w, d.usable.h};
    r.desktop = {d.bounds.x, d.bounds.y, d.bounds.x + d.bounds.w, d.bounds.y + d.bounds.h};
    Cfg_CopyText(r.deviceString, sizeof r.deviceString, d.name.c_str(), d.name.size());
    out->records.push_back(r);
    ++out->count;
  }
}

int Disp_GetMonitorSize(const MonitorList* list, int i, DispRect* out) {
  const MonitorRecord* r = Record(list, i);
  if (r) *out = r->size;
  return r != nullptr;
}

int Disp_GetMonitorWorkSize(const MonitorList* list, int i, DispRect* out) {
  const MonitorRecord* r = Record(list, i);
  if (r) *out = r->workSize;
  return r != nullptr;
}

int Disp_GetMonitorRect(const MonitorList* list, int i, DispRect* out) {
  const MonitorRecord* r = Record(list, i);
  if (r) *out = r->desktop;
  return r != nullptr;
}
