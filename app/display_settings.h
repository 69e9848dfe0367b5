// Display settings (the "_Disp" key) and the monitor list. There is no global copy: every
// user reads the settings into a local record with Disp_LoadSettings.
#pragma once
#include <vector>

#include "platform/plat.h"
#include "types.h"

struct DispSize {
  i32 Width;
  i32 Height;
};

// Fifteen values, in this order, each a REG_DWORD named like its field
// ("Size_Full.Width" for Size_Full.Width).
struct DisplaySettings {
  i32 Adapter;             // monitor (MonitorList order) for full screen and centring
  i32 DisplayMode_Window;  // window-size step of the start-up dialog
  DispSize Size_Full;      // full-screen size: the monitor's
  DispSize Size_Window;    // window client size
  i32 FullScreen;          // 1 start in full screen
  DispSize BackBuffer;     // size of surface slot 0 (2048 x 2048 from the dialog)
  i32 KeepAspectRatio;     // fit mode: 0 stretch, 1 letterbox, 2 cut the sides, 3 none
  i32 JoyPad;              // pad mode 0..3
  i32 VSync;
  i32 UnDivideTexture;     // stored only
  i32 DisableDialog;       // do not show the start-up dialog
  i32 UseCV;               // scale to the full screen in software
};
static_assert(sizeof(DisplaySettings) == 60, "fifteen 32-bit values");

struct DispRect {
  i32 left, top, right, bottom;
};

struct MonitorRecord {
  DispRect size;            // {0, 0, width, height}
  DispRect workSize;        // {0, 0, work-area width, work-area height}
  DispRect desktop;         // the monitor in desktop coordinates
  char deviceString[128];   // the adapter's description (Shift-JIS)
};

// The caller owns it.
struct MonitorList {
  u32 count = 0;
  std::vector<MonitorRecord> records;
};

// Reads the "_Disp" key (created when missing) into *out; a value that is missing or not
// a 4-byte REG_DWORD reads as 0. While g_ExclusiveFullScreen is set both sizes read as
// 1280 x 720 and JoyPad as 0. Sizes no screen has are brought down to the largest monitor
// (the window), the Adapter's monitor (full screen) and 4096 (each side of the back
// buffer); negative sizes read as 0. 1 when the key holds an "Adapter" double word (the
// settings were saved before), else 0.
int Disp_LoadSettings(DisplaySettings* out);
// Writes all fifteen values as REG_DWORD (creating the key when missing).
void Disp_SaveSettings(const DisplaySettings* s);

// Window client size for step p of the window-size slider: (1280 + 32p) x (720 + 18p).
// p is held to 0..DISP_MAX_WINDOW_STEP.
constexpr int DISP_MAX_WINDOW_STEP = 4096;
void Disp_WindowSizeForStep(int p, DispSize* out);
// Positions of that slider when a client area of availWidth x availHeight is free: 1 plus
// the steps p >= 1 whose window fits.
int Disp_WindowStepCount(int availWidth, int availHeight);
// The outer size of a framed game window around a client area. The frame belongs to the
// window manager here and is not known before the window exists, so it is the client size.
void Disp_OuterWindowSize(int clientWidth, int clientHeight, DispSize* out);

// The monitors through the platform layer, first the primary one.
void Disp_EnumMonitors(MonitorList* out);
// 1 and the record's size, work size or desktop rectangle; 0 (out untouched) when i is not
// a monitor of the list.
int Disp_GetMonitorSize(const MonitorList* list, int i, DispRect* out);
int Disp_GetMonitorWorkSize(const MonitorList* list, int i, DispRect* out);
int Disp_GetMonitorRect(const MonitorList* list, int i, DispRect* out);

// ---- the start-up dialog ("起動設定") ---------------------------------------------------
// Shows the dialog unless the settings switch it off ("/s" shows it all the same); every
// way of closing it stores the controls. 0 go on, -1 the player cancelled. A dialog that
// cannot be shown (no display for it) changes nothing and the game goes on.
int Disp_RunSetupDialog();
// Its two halves: fills the controls from the stored settings and the monitors (the
// dialog's own list, kept until it closes), and stores them back when it closes. The hooks
// of the record update the labels and the slider as the player changes the monitor or
// moves the slider.
void Disp_OpenSetupDialog(PlatSetupDialog* d);
void Disp_CloseSetupDialog(const PlatSetupDialog* d);
