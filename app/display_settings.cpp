/*
 * Loads, limits and saves the display settings, and feeds the start-up dialog from the same stored
 * values. Disp_LoadSettings and Disp_SaveSettings walk one field table, and loading ends with a
 * pass that fits the sizes to the monitors found at that moment. The dialog goes through open, run
 * and close: opening fills g_DialogMonitors and copies the settings into the control state, two
 * hooks refresh the labels while it runs, and closing turns the controls back into settings.
 * Closing relies on the list and the flag that opening set, so it does nothing without a preceding
 * open.
 */
#include "app/display_settings.h"

#include <cstring>

#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "app/winmain.h"
#include "platform/plat.h"
#include "platform/registry.h"

namespace {

// One stored value. The offset counts bytes from the start of DisplaySettings, so the table may be
// ordered differently from the struct: JoyPad is last here but not there.
struct DispField {
  const char* name;
  size_t offset;
};

// The stored name is the spelling of the field itself, so renaming a field also renames its stored
// value, and settings saved under the old name then read as 0.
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
  // size is passed as the 4 bytes v can hold and checked again after the call. A failed read has
  // already put 0 in *out, so a caller may ignore the result.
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
  // Euclid's method: 1280 and 720 leave 560, then 160, then 80, then 0, so the result is 80. With
  // b = 0 it returns a unchanged.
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
// Dividing 1280 x 720 by 80 gives the unit 16 x 9; 32 / 16 doubles it, so one step adds 32 x 18.
constexpr i32 kStepW = 32, kStepH = kUnitH * (kStepW / kUnitW);
static_assert(kStepW % kUnitW == 0 && kStepH == 18, "window steps keep the picture's aspect");

const MonitorRecord* Record(const MonitorList* list, int i) {
  // count and records are separate public members, so the index is tested against both. The
  // pointer returned leads into the vector and holds only until the list changes.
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
  // A monitor that was unplugged since: monitor 0 stands in, for full screen and centring.
  if (ds->Adapter < 0 || (u32)ds->Adapter >= monitors.count) ds->Adapter = 0;
  // The limits start at the game picture, so a 1280 x 720 window is allowed even on a smaller
  // monitor. Width and height grow separately: monitors of 1920 x 1080 and 1200 x 1920 give 1920 x
  // 1920.
  i32 maxW = SCREEN_WIDTH, maxH = SCREEN_HEIGHT;
  for (const MonitorRecord& m : monitors.records) {
    if (m.size.right > maxW) maxW = m.size.right;
    if (m.size.bottom > maxH) maxH = m.size.bottom;
  }
  // full keeps the overall limits when both lookups fail, as they do with an empty monitor list,
  // because a failed lookup leaves its output alone.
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
    // Size_Window.Height is the last of the four size values in kFields, so the override lands
    // after all of them are read. A size entry placed later in the table would overwrite it with
    // the stored value.
    if (g_ExclusiveFullScreen && std::strcmp(f.name, "Size_Window.Height") == 0) {
      out->Size_Full = {SCREEN_WIDTH, SCREEN_HEIGHT};
      out->Size_Window = {SCREEN_WIDTH, SCREEN_HEIGHT};
    }
  }
  if (g_ExclusiveFullScreen) out->JoyPad = 0;
  ClampSizes(out);
  // Adapter is read a second time because the loop drops its results and ClampSizes may have
  // changed the field. What counts is that the value exists: a stored 0 still returns 1.
  i32 adapter = 0;
  int saved = ReadDword(key, "Adapter", &adapter) ? 1 : 0;
  Cfg_CloseKey(&key);
  return saved;
}

// Values are written as given, without limits; those are applied on the next load, against the
// monitors connected then.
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
  // Step 20 gives 1280 + 640 by 720 + 360, which is 1920 x 1080.
  out->Width = SCREEN_WIDTH + kStepW * p;
  out->Height = SCREEN_HEIGHT + kStepH * p;
}

int Disp_WindowStepCount(int availWidth, int availHeight) {
  // Position 0 exists even when the game picture itself does not fit, and leaving here keeps the
  // divisions below from seeing a negative difference. For 1920 x 1040 the width allows 20 steps
  // and the height 320 / 18 = 17, so the slider has 18 positions.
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
    // right and bottom are one past the last pixel: a monitor 1280 wide at x = 1920 spans 1920 to
    // 3200.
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

// ---- the start-up dialog ---------------------------------------------------------------

namespace {

// The dialog's own monitor list, from its opening to its closing.
MonitorList g_DialogMonitors;
// Set by opening and cleared by closing, so a second close returns before it can save again from
// an emptied monitor list.
bool g_DialogOpen = false;

std::string Sjis(const char* utf8) { return Plat_Utf8ToSjis(utf8); }

// Greatest common divisor by repeated subtraction, as the size label has always done.
i32 GcdBySubtraction(i32 a, i32 b) {
  // Without this test a zero side would never shrink the other one, and the loop would not end.
  if (a <= 0 || b <= 0) return 0;
  while (a != b) {
    if (a > b)
      a -= b;
    else
      b -= a;
  }
  return a;
}

std::string RatioLine(const char* head, i32 w, i32 h) {
  std::string s = Sjis(head) + std::to_string(w) + " x " + std::to_string(h);
  const i32 g = Gcd(w, h);
  // The line break comes only with the ratio. A size of 0 x 0 gets neither, which is why
  // UpdateResolutionLabels checks the last character before it appends.
  if (w > 0 && h > 0 && g > 0) s += " (" + std::to_string(w / g) + " : " + std::to_string(h / g) + ")\n";
  return s;
}

void UpdateSizeLabel(PlatSetupDialogState* st) {
  DispSize size;
  Disp_WindowSizeForStep(st->sliderPos, &size);
  st->sizeLabel = std::to_string(size.Width) + " x " + std::to_string(size.Height) + Sjis(" ピクセル");
  const i32 g = GcdBySubtraction(size.Width, size.Height);
  if (size.Width == 0 || size.Height == 0 || g == 0)
    st->aspectLabel = std::to_string(size.Width) + " : " + std::to_string(size.Height);
  else
    st->aspectLabel = std::to_string(size.Width / g) + " : " + std::to_string(size.Height / g);
}

void UpdateResolutionLabels(PlatSetupDialogState* st) {
  // With no monitor selected (-1) the lookups fail and these zeros remain. The free area is then 0
  // x 0, the step count 1, and sliderMax becomes 0.
  DispRect work = {0, 0, 0, 0}, desk = {0, 0, 0, 0}, size = {0, 0, 0, 0};
  Disp_GetMonitorWorkSize(&g_DialogMonitors, st->monitor, &work);
  Disp_GetMonitorRect(&g_DialogMonitors, st->monitor, &desk);
  Disp_GetMonitorSize(&g_DialogMonitors, st->monitor, &size);
  // The client area a framed window can have on this monitor's work area.
  DispSize outer;
  Disp_OuterWindowSize(SCREEN_WIDTH, SCREEN_HEIGHT, &outer);
  const int availW = work.right - (outer.Width - SCREEN_WIDTH);
  const int availH = work.bottom - (outer.Height - SCREEN_HEIGHT);
  st->sliderMax = Disp_WindowStepCount(availW, availH) - 1;
  st->sliderPos = 0;
  st->resolutionLabel = RatioLine("画面解像度 : ", size.right, size.bottom);
  if (st->resolutionLabel.back() != '\n') st->resolutionLabel += '\n';
  st->resolutionLabel += RatioLine("内部解像度 : ", SCREEN_WIDTH, SCREEN_HEIGHT);
  st->resolutionLabel += Sjis("スクリーン座標 : ") + std::to_string(desk.left) + " , " + std::to_string(desk.top) +
                         " - " + std::to_string(desk.right) + " , " + std::to_string(desk.bottom);
}

void OnMonitorChanged(PlatSetupDialogState* st) {
  // This must come first: it sets sliderPos back to 0 for the new monitor, and the size label is
  // built from sliderPos.
  UpdateResolutionLabels(st);
  UpdateSizeLabel(st);
}

void OnSliderMoved(PlatSetupDialogState* st) {
  if (st->sliderPos < 0) st->sliderPos = 0;
  if (st->sliderPos > st->sliderMax) st->sliderPos = st->sliderMax;
  UpdateSizeLabel(st);
}

// The first power of two from 512 up that holds the game picture both ways.
constexpr i32 BackBufferSide() {
  // For 1280 x 720 the side doubles from 512 to 1024 to 2048.
  i32 side = 512;
  while (side < SCREEN_WIDTH || side < SCREEN_HEIGHT) side *= 2;
  return side;
}

}  // namespace

void Disp_OpenSetupDialog(PlatSetupDialog* d) {
  *d = PlatSetupDialog{};
  d->title = Sjis("起動設定");
  d->staticTexts = {Sjis("画面モード"), Sjis("フルスクリーン時に使用するデバイス"), Sjis("ウィンドウサイズ"),
                    Sjis("アスペクト比が異なる場合の拡大処理"), Sjis("ゲームコントローラ")};
  d->okText = "OK";
  d->cancelText = Sjis("キャンセル");
  d->safeModeText = Sjis("セーフモード");
  d->fullScreenText = Sjis("フルスクリーン");
  d->windowText = Sjis("ウィンドウモード");
  d->vsyncText = Sjis("VSYNC待ちする(主モニタのみ有効)");
  d->useCvText = Sjis("ソフトウェアで全画面へ拡大(32bitColorのみ)");
  d->disableDialogText = Sjis("このダイアログを次回起動時に表示しない");
  // The position in this list is the KeepAspectRatio value that gets stored, and padModes maps to
  // JoyPad the same way, so reordering the texts changes what saved settings mean.
  d->fitModes = {Sjis("フル"), Sjis("レターボックス"), Sjis("サイドカット"), Sjis("補正なし")};
  d->padModes = {Sjis("使用しない"), Sjis("キーアサイン１ - [Xbox 360 Controller for Windows用]"),
                 Sjis("キーアサイン２ - [X360cデフォルト設定用]"),
                 Sjis("キーアサイン２ - [X360cデフォルト設定用 - 振動あり]")};
  d->onMonitorChanged = OnMonitorChanged;
  d->onSliderMoved = OnSliderMoved;

  Disp_EnumMonitors(&g_DialogMonitors);
  g_DialogOpen = true;
  for (const MonitorRecord& m : g_DialogMonitors.records) d->monitors.push_back(m.deviceString);
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  PlatSetupDialogState& st = d->state;
  // A monitor that is gone: the first one, and the smallest window.
  int step = ds.DisplayMode_Window;
  if (ds.Adapter < 0 || (u32)ds.Adapter >= g_DialogMonitors.count) {
    ds.Adapter = 0;
    step = 0;
  }
  st.monitor = g_DialogMonitors.count ? ds.Adapter : -1;
  // Needed before the slider is placed, since it works out sliderMax and zeroes sliderPos.
  UpdateResolutionLabels(&st);
  // A stored mode outside the list shows as no selection (-1), and closing then keeps the loaded
  // value.
  st.fitMode = ds.KeepAspectRatio >= 0 && ds.KeepAspectRatio < (i32)d->fitModes.size() ? ds.KeepAspectRatio : -1;
  st.padMode = ds.JoyPad >= 0 && ds.JoyPad < (i32)d->padModes.size() ? ds.JoyPad : -1;
  // The stored step may come from a larger monitor: step 30 with sliderMax 17 opens at 17.
  st.sliderPos = step < 0 ? 0 : step > st.sliderMax ? st.sliderMax : step;
  st.fullScreen = ds.FullScreen != 0;
  st.vsync = ds.VSync != 0;
  st.disableDialog = ds.DisableDialog != 0;
  st.useCv = ds.UseCV != 0;
  UpdateSizeLabel(&st);
}

void Disp_CloseSetupDialog(const PlatSetupDialog* d) {
  if (!g_DialogOpen) return;
  const PlatSetupDialogState& st = d->state;
  DisplaySettings before;
  // Loaded again as the base for the controls that have no selection.
  Disp_LoadSettings(&before);
  DisplaySettings ds = before;
  ds.Adapter = st.monitor >= 0 ? st.monitor : 0;
  ds.FullScreen = st.fullScreen ? 1 : 0;
  ds.DisplayMode_Window = st.sliderPos < 0 ? 0 : st.sliderPos;
  ds.KeepAspectRatio = st.fitMode >= 0 ? st.fitMode : before.KeepAspectRatio;
  // No selection keeps the stored pad mode: a mode the list does not show is not lost.
  ds.JoyPad = st.padMode >= 0 ? st.padMode : before.JoyPad;
  ds.UnDivideTexture = 0;
  ds.VSync = st.vsync ? 1 : 0;
  ds.DisableDialog = st.disableDialog ? 1 : 0;
  ds.UseCV = st.useCv ? 1 : 0;
  DispRect size = {0, 0, 0, 0};
  // Without a monitor the size stays 0 x 0, which readers take as not set.
  Disp_GetMonitorSize(&g_DialogMonitors, ds.Adapter, &size);
  ds.Size_Full = {size.right, size.bottom};
  Disp_WindowSizeForStep(ds.DisplayMode_Window, &ds.Size_Window);
  ds.BackBuffer = {BackBufferSide(), BackBufferSide()};
  Disp_SaveSettings(&ds);
  // Released only after the size lookup above has used it.
  g_DialogMonitors = MonitorList();
  g_DialogOpen = false;
}

int Disp_RunSetupDialog() {
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  if (ds.DisableDialog && !g_CmdShowSetup) return 0;
  PlatSetupDialog d;
  Disp_OpenSetupDialog(&d);
  const int r = Plat_RunSetupDialog(&d);
  // A dialog that cannot be shown changes nothing: the game starts as stored.
  if (r == PLAT_DIALOG_UNAVAILABLE) {
    // The list and flag are cleared by hand here because Disp_CloseSetupDialog would also save.
    g_DialogMonitors = MonitorList();
    g_DialogOpen = false;
    return 0;
  }
  // Stays set for the rest of the run, so later loads, including the one in Disp_CloseSetupDialog,
  // give the fixed sizes. The sizes saved there still come from the monitor and the slider.
  if (r == PLAT_DIALOG_SAFE_MODE) g_ExclusiveFullScreen = 1;
  // Every way of closing stores the controls, Cancel included.
  Disp_CloseSetupDialog(&d);
  return r == PLAT_DIALOG_CANCEL ? -1 : 0;
}
