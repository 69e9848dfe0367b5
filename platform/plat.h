// The platform layer: everything the engine needs of the operating system, behind one
// interface with two back-ends (SDL2 for players, headless for tests and the runner).
// Engine code includes this header and never an SDL header.
//
// All strings crossing this interface are Shift-JIS (CP932) bytes unless a name says
// Utf8. The layer converts at the edges.
#pragma once
#include <string>
#include <vector>

#include "types.h"

enum PlatBackendKind { PLAT_BACKEND_SDL = 0, PLAT_BACKEND_HEADLESS = 1 };

// ---- life ---------------------------------------------------------------------------
// Starts the chosen back-end (clock, event queue; SDL video/audio/game controller for
// SDL). Returns 1, or 0 when the back-end cannot start.
int Plat_Init(PlatBackendKind kind);
void Plat_Shutdown();
PlatBackendKind Plat_Backend();

// ---- clock --------------------------------------------------------------------------
// Milliseconds, wrapping at 2^32; take differences as unsigned. The headless clock moves
// only by Plat_Sleep and PlatHeadless_AdvanceTime.
u32 Plat_TimeMs();
void Plat_Sleep(u32 ms);

// ---- messages -----------------------------------------------------------------------
// One kind per window message the engine handles, plus the input events that the input
// layer accumulates between frames.
enum PlatMsgKind : u32 {
  PMSG_NONE = 0,
  PMSG_QUIT,            // wParam: exit code; ends the message loop
  PMSG_CLOSE,           // the player or the engine asks the window to close
  PMSG_DESTROY,         // the window is gone
  PMSG_ACTIVATE,        // wParam low 16: 0 inactive, 1 active, 2 click-active; high 16: minimised
  PMSG_ACTIVATEAPP,     // wParam: 1 the application became active
  PMSG_PAINT,           // the window needs its picture again
  PMSG_MOVE,            // x, y: the window's outer top-left corner
  PMSG_SIZE,            // x, y: new client size
  PMSG_ENTERMENULOOP,
  PMSG_EXITMENULOOP,
  PMSG_ENTERSIZEMOVE,
  PMSG_EXITSIZEMOVE,
  PMSG_WINDOWPOSCHANGING,
  PMSG_DISPLAYCHANGE,   // wParam: bits per pixel
  PMSG_COMMAND,         // wParam low 16: command id (accelerators)
  PMSG_SYSCOMMAND,      // wParam: SC_ value
  PMSG_POWERBROADCAST,  // wParam: PBT_ value
  PMSG_SETCURSOR,
  PMSG_KEY,             // wParam: USB HID scancode (SDL's numbering), lParam: 1 down, 0 up; x: repeat;
                        //   y: modifiers held (PLAT_MOD_*)
  PMSG_MOUSEMOVE,       // x, y: client coordinates
  PMSG_MOUSEBUTTON,     // wParam: 0 left, 1 right, 2 middle; lParam: 1 down, 0 up; x, y
  PMSG_MOUSEWHEEL,      // lParam: notches (positive away from the player)
  PMSG_PADBUTTON,       // wParam: game-controller button (SDL's numbering); lParam: 1 down, 0 up
  PMSG_PADAXIS,         // wParam: game-controller axis (SDL's numbering); lParam: -32768..32767
  PMSG_PADADDED,
  PMSG_PADREMOVED,
  PMSG_TEXTINPUT,       // text: Shift-JIS committed text
  PMSG_TEXTEDIT,        // text: Shift-JIS composition; x: cursor
  PMSG_USER,            // free for the engine's own posted messages
};

// System command and power values the window procedure compares against.
constexpr u32 PLAT_SC_KEYMENU = 0xF100;
constexpr u32 PLAT_SC_SCREENSAVE = 0xF140;
constexpr u32 PLAT_SC_MONITORPOWER = 0xF170;
constexpr u32 PLAT_PBT_APMQUERYSUSPEND = 0x0000;
constexpr u32 PLAT_PBT_APMQUERYSUSPENDFAILED = 0x0002;
constexpr i32 PLAT_MOD_SHIFT = 1;
constexpr i32 PLAT_MOD_CTRL = 2;
constexpr i32 PLAT_MOD_ALT = 4;
constexpr u32 PLAT_WA_INACTIVE = 0;
constexpr u32 PLAT_WA_ACTIVE = 1;
constexpr u32 PLAT_WA_CLICKACTIVE = 2;

struct PlatMsg {
  u32 kind = PMSG_NONE;
  u32 wParam = 0;
  i32 lParam = 0;
  i32 x = 0;
  i32 y = 0;
  char text[64] = {};
};

// Takes the next message, 1; 0 when the queue is empty. Never blocks. The SDL back-end
// first turns pending SDL events into messages.
int Plat_PeekMessage(PlatMsg* out);
// Appends a message to the queue (PostMessage).
void Plat_PostMessage(const PlatMsg& msg);
void Plat_PostQuitMessage(int exitCode);

// ---- window -------------------------------------------------------------------------
// One top-level window. Position is the outer top-left corner; PLAT_POS_CENTRED centres
// it on the given display. Returns 1 on success.
constexpr int PLAT_POS_CENTRED = -0x7FFF0000;
int Plat_CreateWindow(const char* titleSjis, int x, int y, int clientWidth, int clientHeight,
                      int fullScreen, int display);
void Plat_DestroyWindow();
int Plat_WindowExists();
int Plat_WindowMinimised();
// Client size and outer position of the window (0 when there is none).
void Plat_GetClientSize(int* width, int* height);
void Plat_GetWindowPos(int* x, int* y);
// Mouse position in client coordinates, and whether the pointer is inside the client area.
void Plat_GetCursorPos(int* x, int* y);
void Plat_SetCursorPos(int x, int y);
void Plat_ShowCursor(int show);

// Shows a 32-bit XRGB picture (bytes B, G, R, 0) scaled into the destination rectangle of
// the window's client area, black around it. Returns 1, 0 when presenting failed.
struct PlatRect {
  int x, y, w, h;
};
int Plat_PresentXrgb(const void* pixels, int width, int height, int pitch, const PlatRect& dest,
                     int linearFilter);
void Plat_SetVsync(int on);

// ---- displays -----------------------------------------------------------------------
// One monitor: its rectangle in desktop coordinates, its work area (without panels and
// docks) and the adapter's description (Shift-JIS).
struct PlatDisplayInfo {
  PlatRect bounds;
  PlatRect usable;
  std::string name;
};
// The monitors in the back-end's order (the first is the primary one); returns the count.
// Without a started back-end the headless list is given.
int Plat_GetDisplays(std::vector<PlatDisplayInfo>* out);

// ---- message boxes ------------------------------------------------------------------
// flags as MB_*; returns IDOK and the like. The headless back-end records the box and
// answers IDOK (IDYES for yes/no boxes).
int Plat_MessageBox(const char* textSjis, const char* captionSjis, u32 flags);

// ---- clipboard ----------------------------------------------------------------------
int Plat_SetClipboardText(const char* textSjis);

// ---- files --------------------------------------------------------------------------
// Paths inside the engine are Shift-JIS, may use '\' or '/', and are found
// case-insensitively one component at a time (one cached listing per folder). Relative
// paths are taken from the working directory.
std::string Plat_JoinPath(const std::string& a, const std::string& b);
// The UTF-8 path of an existing file or folder, found case-insensitively; "" when absent.
std::string Plat_FindPathUtf8(const char* pathSjis);
// For a file that may not exist yet: existing folders found case-insensitively, the last
// component converted as given. "" when a folder on the way is missing.
std::string Plat_NewPathUtf8(const char* pathSjis);
int Plat_FileExists(const char* pathSjis);      // a regular file
int Plat_DirectoryExists(const char* pathSjis); // a folder
// fopen on the resolved path; reading modes need an existing file.
FILE* Plat_OpenFile(const char* pathSjis, const char* mode);
int Plat_MakeDirectory(const char* pathSjis);   // 1 created or already there
int Plat_RemoveFile(const char* pathSjis);
// Writes the whole buffer to a temporary file beside the target, flushes it and renames it
// over the target. 1 on success; on failure the old file is left as it was.
int Plat_WriteFileAtomic(const char* pathSjis, const void* data, size_t size);
// Reads a whole file (at most maxSize bytes; larger files fail). 1 on success.
int Plat_ReadWholeFile(const char* pathSjis, std::vector<u8>* out, size_t maxSize);
// Sets and reads the working directory (the install folder).
int Plat_SetWorkingDirectory(const char* pathSjis);
std::string Plat_GetWorkingDirectory();
// Drops the cached folder listings (after the engine itself created or renamed files the
// cache is updated; this is for changes made by others).
void Plat_InvalidateFileCache();
// Environment variable as UTF-8 ("" when unset).
std::string Plat_GetEnvUtf8(const char* name);

// ---- Shift-JIS ----------------------------------------------------------------------
std::string Plat_SjisToUtf8(const std::string& sjis);
std::string Plat_Utf8ToSjis(const std::string& utf8);
// A lead byte of a CP932 double-byte character.
inline int Plat_IsSjisLead(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// ---- headless back-end control (tests and the headless runner) -----------------------
void PlatHeadless_SetTime(u32 ms);
void PlatHeadless_AdvanceTime(u32 ms);
struct PlatRecordedBox {
  std::string captionUtf8;
  std::string textUtf8;
  u32 flags;
};
const std::vector<PlatRecordedBox>& PlatHeadless_Boxes();
void PlatHeadless_ClearBoxes();
// Called for every box as it is shown (the runner prints it at once).
void PlatHeadless_SetBoxObserver(void (*fn)(const PlatRecordedBox&));
// Delivers an input or window event as the SDL back-end would deliver it.
void PlatHeadless_InjectEvent(const PlatMsg& msg);
// The last picture handed to Plat_PresentXrgb (for tests), and how many were presented.
u32 PlatHeadless_PresentCount();
// The monitors the headless back-end reports (names UTF-8 here); an empty list restores the
// default of one 1920x1080 display. Plat_Init restores the default too.
void PlatHeadless_SetDisplays(const std::vector<PlatDisplayInfo>& displays);

// ---- input names (the runner's input files use SDL's names) -------------------------
// -1 when the name is unknown.
int Plat_ScancodeFromName(const char* name);
int Plat_PadButtonFromName(const char* name);
int Plat_PadAxisFromName(const char* name);
