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
// Stops the back-end and gives up the single-instance lock.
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
  PMSG_QUIT,         // wParam: exit code; ends the message loop
  PMSG_CLOSE,        // the player or the engine asks the window to close (wParam below)
  PMSG_DESTROY,      // the window is gone
  PMSG_ACTIVATE,     // wParam low 16: 0 inactive, 1 active, 2 click-active; high 16: minimised
  PMSG_ACTIVATEAPP,  // wParam: 1 the application became active (comes before PMSG_ACTIVATE),
                     //   0 it became inactive (comes after it)
  PMSG_PAINT,        // the window needs its picture again
  PMSG_MOVE,         // x, y: the window's outer top-left corner
  PMSG_SIZE,         // x, y: new client size
  PMSG_ENTERMENULOOP,
  PMSG_EXITMENULOOP,
  PMSG_ENTERSIZEMOVE,
  PMSG_EXITSIZEMOVE,
  PMSG_WINDOWPOSCHANGING,
  PMSG_DISPLAYCHANGE,   // wParam: bits per pixel of the desktop; x, y: its size
  PMSG_COMMAND,         // wParam low 16: command id (accelerators)
  PMSG_SYSCOMMAND,      // wParam: SC_ value
  PMSG_POWERBROADCAST,  // wParam: PBT_ value
  PMSG_SETCURSOR,
  PMSG_KEY,             // wParam: USB HID scancode (SDL's numbering), lParam: 1 down, 0 up; x: repeat;
                        //   y: modifiers held (PLAT_MOD_*)
  PMSG_MOUSEMOVE,       // x, y: client coordinates; (i32)wParam, lParam: movement since the last move
  PMSG_MOUSEBUTTON,     // wParam: 0 left, 1 right, 2 middle, 3 and 4 the side buttons;
                        //   lParam: 1 down, 0 up; x, y
  PMSG_MOUSEWHEEL,      // lParam: notches (positive away from the player)
  PMSG_PADBUTTON,       // wParam: game-controller button (SDL's numbering); lParam: 1 down, 0 up
  PMSG_PADAXIS,         // wParam: game-controller axis (SDL's numbering); lParam: -32768..32767
                        //   (button and axis messages come from the pad the game reads only)
  PMSG_PADADDED,        // wParam: the controller's instance id
  PMSG_PADREMOVED,      // wParam: the controller's instance id
  PMSG_TEXTINPUT,       // text: Shift-JIS committed text (only while text input is started)
  PMSG_TEXTEDIT,        // text: Shift-JIS composition, cut to 63 bytes on a character boundary
                        //   (Plat_GetTextComposition has all of it); wParam: its whole length
                        //   in bytes; x: cursor, y: selection length, both in bytes
                        //   (the selection is the part the input method is converting)
  PMSG_TEXTCANDIDATES,  // wParam: candidates in the input method's list, 0 when it closed
                        //   (Plat_GetTextCandidates has them). Only where the back-end is
                        //   told the list: SDL 2 is not (the input method draws its own list
                        //   beside the text-input rectangle); the headless back-end is.
  PMSG_BRINGTOFRONT,    // a second copy of the program asked this one to come to the front;
                        //   the back-end has already restored and raised the window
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
constexpr i32 PLAT_MOD_CAPS = 8;  // Caps Lock is on
constexpr u32 PLAT_WA_INACTIVE = 0;
constexpr u32 PLAT_WA_ACTIVE = 1;
constexpr u32 PLAT_WA_CLICKACTIVE = 2;

// PMSG_CLOSE's wParam when the system asks the program to end (a termination signal): it
// ends without asking the player.
constexpr u32 PLAT_CLOSE_TERMINATE = 1;

struct PlatMsg {
  u32 kind = PMSG_NONE;
  u32 wParam = 0;
  i32 lParam = 0;
  i32 x = 0;
  i32 y = 0;
  char text[64] = {};
};

inline PlatMsg Plat_MakeMsg(u32 kind, u32 wParam = 0, i32 lParam = 0, i32 x = 0, i32 y = 0) {
  PlatMsg m;
  m.kind = kind;
  m.wParam = wParam;
  m.lParam = lParam;
  m.x = x;
  m.y = y;
  return m;
}

// Takes the next message, 1; 0 when the queue is empty. Never blocks. The SDL back-end
// first turns pending SDL events into messages.
int Plat_PeekMessage(PlatMsg* out);
// Appends a message to the queue (PostMessage).
void Plat_PostMessage(const PlatMsg& msg);
void Plat_PostQuitMessage(int exitCode);

// ---- window -------------------------------------------------------------------------
// One top-level window. Position is the outer top-left corner; PLAT_POS_CENTRED centres
// it on the given display. Returns 1 on success.
// fullScreen: PLAT_WINDOWED (0), PLAT_FULLSCREEN_DESKTOP (1, any other non-zero value
// too) or PLAT_FULLSCREEN_EXCLUSIVE. Full-screen windows ignore the position and cover
// the display; an exclusive one switches the display to the mode nearest the client size.
// A display number out of range means display 0. Text input is stopped once the window
// exists.
constexpr int PLAT_POS_CENTRED = -0x7FFF0000;
constexpr int PLAT_WINDOWED = 0;
constexpr int PLAT_FULLSCREEN_DESKTOP = 1;
constexpr int PLAT_FULLSCREEN_EXCLUSIVE = 2;
int Plat_CreateWindow(const char* titleSjis, int x, int y, int clientWidth, int clientHeight,
                      int fullScreen, int display);
void Plat_DestroyWindow();
int Plat_WindowExists();
int Plat_WindowMinimised();
// Switches the existing window between the modes above (F5), with the same arguments as
// Plat_CreateWindow. The picture, the cursor and text input are kept. 1 on success.
int Plat_SetWindowMode(int fullScreen, int x, int y, int clientWidth, int clientHeight, int display);
// The current mode (PLAT_WINDOWED ... ), PLAT_WINDOWED when there is no window.
int Plat_WindowMode();
// Un-minimises the window.
void Plat_RestoreWindow();
// Minimises the window; the focus goes with it (activation messages follow, the minimised
// flag set), as when the player minimises it.
void Plat_MinimiseWindow();
// Un-minimises the window, puts it above the others and asks for the input focus.
void Plat_RaiseWindow();
// Client size and outer position of the window (0 when there is none).
void Plat_GetClientSize(int* width, int* height);
void Plat_GetWindowPos(int* x, int* y);
// Mouse position in client coordinates; outside the client area (over the title bar, on
// another window) the values lie outside 0..width-1, 0..height-1.
void Plat_GetCursorPos(int* x, int* y);
void Plat_SetCursorPos(int x, int y);
void Plat_ShowCursor(int show);
constexpr int PLAT_CURSOR_ARROW = 0;
constexpr int PLAT_CURSOR_HAND = 1;
void Plat_SetCursorShape(int shape);

// Shows a 32-bit XRGB picture (bytes B, G, R, 0) scaled into the destination rectangle of
// the window's client area, black around it. Returns 1, 0 when presenting failed (no
// window, a lost device) or the picture is not usable (no pixels, a size of 0 or above
// 16384, a pitch below width * 4). linearFilter 0 scales to the nearest pixel.
// When the renderer's device or its render targets were reset, a PMSG_PAINT arrives and
// the first present after it fails once (the engine restores what was lost and draws a
// frame again); the present after that makes the window's texture anew.
struct PlatRect {
  int x, y, w, h;
};
int Plat_PresentXrgb(const void* pixels, int width, int height, int pitch, const PlatRect& dest,
                     int linearFilter);
void Plat_SetVsync(int on);

// ---- input state --------------------------------------------------------------------
// The state as of the last Plat_PeekMessage, the same that the messages so far describe.
// Keyboard: one byte per SDL scancode, 1 while held. Losing the focus releases every key
// (key-up messages come before the deactivation).
constexpr int PLAT_KEY_COUNT = 512;
void Plat_GetKeyboardState(u8 out[PLAT_KEY_COUNT]);
// Mouse buttons held: bit 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
u32 Plat_GetMouseButtons();
// The game pad is the first connected game controller still attached.
constexpr int PLAT_PAD_AXIS_COUNT = 6;  // left x, y, right x, y, left trigger, right trigger
struct PlatPadState {
  u32 connected;
  u32 buttons;                    // bit b: button b (SDL's numbering) held
  i32 axes[PLAT_PAD_AXIS_COUNT];  // raw: sticks -32768..32767, triggers 0..32767
};
void Plat_GetPadState(PlatPadState* out);
// Rumbles the game pad at strengthPermille (0..1000, clamped) for ms milliseconds; 0 stops
// it. 1 when the pad can rumble, 0 without a pad or without a motor.
int Plat_PadRumble(int strengthPermille, u32 ms);

// ---- text input (name entry and the input method) -----------------------------------
// While started, PMSG_TEXTINPUT and PMSG_TEXTEDIT arrive and the input method may open.
void Plat_StartTextInput();
void Plat_StopTextInput();
int Plat_TextInputActive();
// Where the composition is drawn, in client coordinates (the candidate list goes beside it).
void Plat_SetTextInputRect(int x, int y, int w, int h);
// The composition of the last PMSG_TEXTEDIT, whole: Shift-JIS text, cursor and selection
// length in bytes. Empty when there is none.
void Plat_GetTextComposition(std::string* sjis, int* cursor, int* selection);
// The candidate list of the last PMSG_TEXTCANDIDATES: Shift-JIS texts, the selected one and
// the number shown per page. Empty when there is none.
void Plat_GetTextCandidates(std::vector<std::string>* sjis, int* selection, int* pageSize);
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
// answers IDOK (IDYES for yes/no boxes). A box that cannot be shown (no display, no
// back-end yet) is written to stderr and answered IDOK, IDCANCEL or IDNO: the cautious
// answer where there is a choice.
int Plat_MessageBox(const char* textSjis, const char* captionSjis, u32 flags);

// ---- clipboard ----------------------------------------------------------------------
int Plat_SetClipboardText(const char* textSjis);

// ---- single instance ----------------------------------------------------------------
// 1 when this is the first running copy under that name: it then holds a lock file until
// Plat_ReleaseSingleInstance or Plat_Shutdown, in lockFolderSjis when that folder exists
// (the save folder: copies that share it are one copy, whatever their other folders),
// else in $XDG_RUNTIME_DIR or /tmp; and it listens on a socket in $XDG_RUNTIME_DIR (or
// /tmp). 0 when another copy holds it, which is then asked to come to the front (it
// receives PMSG_BRINGTOFRONT) when it can be reached. When the lock cannot be made at all
// the answer is 1: better a second copy than no game.
int Plat_AcquireSingleInstance(const char* name, const char* lockFolderSjis = nullptr);
void Plat_ReleaseSingleInstance();

// ---- system -------------------------------------------------------------------------
// "Linux 6.1.0-18-amd64 x86_64": system name, release and machine.
std::string Plat_GetOsVersionString();
// The kernel's release as numbers ("6.1.0-18" is 6 and 1); 0 and 0 when unknown.
void Plat_GetOsVersion(u32* major, u32* minor);
// What CPUID reports (x86; everything 0 elsewhere). vendor: EBX, EDX, ECX of leaf 0.
struct PlatCpuId {
  u32 hasCpuid;
  u32 maxLeaf;
  u32 maxExtLeaf;
  u32 vendor[3];
  u32 leaf1Edx;
  u32 ext1Edx;
};
void Plat_GetCpuId(PlatCpuId* out);
// The version of the toolkit of the start-up dialog (GTK): (major << 16) | minor, 0 when
// there is none.
u32 Plat_GetDialogToolkitVersion();
// 1 when a face that covers Japanese is installed.
int Plat_HasJapaneseFont();

// What the renderer of the window reports, for the device report. exists is 0 without a
// window. Vendor and device ids come from the first graphics card the kernel lists (0 when
// it lists none).
struct PlatRendererInfo {
  int exists = 0;
  std::string name;                               // the renderer ("opengl", "software", "headless" ...)
  std::string videoDriver;                        // the window system's driver ("x11", "wayland" ...)
  u32 flags = 0;                                  // bit 0 software, 1 accelerated, 2 vsync, 3 target textures
  int maxTextureWidth = 0, maxTextureHeight = 0;  // 0: no limit reported
  u32 textureFormats = 0;
  u32 vendorId = 0, deviceId = 0, subsystemId = 0, revision = 0;
  std::string driverModule;  // the kernel driver of that card ("i915", "amdgpu" ...)
};
void Plat_GetRendererInfo(PlatRendererInfo* out);
// The largest side of a picture the renderer takes (16384 when it reports none).
int Plat_MaxTextureSide();

// ---- power and screen saver -----------------------------------------------------------
// Asks the login manager to hold off sleep while the game runs (a "sleep" inhibitor in
// block mode over the system bus); why is the reason shown to the user. Without a system
// bus or a login manager there is none, and one line on stderr says so. 1 held.
int Plat_InhibitSuspend(const char* whoSjis, const char* whySjis);
void Plat_ReleaseSuspendInhibit();
int Plat_SuspendInhibited();
// Holds the screen saver and monitor power-off off while the game runs (1), or lets them be.
void Plat_HoldScreenSaver(int hold);
int Plat_ScreenSaverHeld();

// ---- the start-up dialog --------------------------------------------------------------
// The controls of the display-settings dialog, read and written by the engine's rules; the
// back-end shows them and calls the hooks when the player changes the monitor or moves the
// slider (the hooks update the labels and the slider range). Texts are Shift-JIS.
struct PlatSetupDialogState {
  int fullScreen = 0;  // the "full screen" radio button (else "window")
  int monitor = -1;    // selection of the monitor list, -1 none
  int sliderPos = 0, sliderMax = 0;
  std::string sizeLabel, aspectLabel, resolutionLabel;
  int fitMode = -1;                             // selection of the fit list, -1 none
  int padMode = -1;                             // selection of the pad list, -1 none
  int vsync = 0, useCv = 0, disableDialog = 0;  // the three check boxes
};
struct PlatSetupDialog {
  std::string title;
  std::vector<std::string> staticTexts;  // the plain labels, in the order of the layout
  std::string okText, cancelText, safeModeText;
  std::string fullScreenText, windowText, vsyncText, useCvText, disableDialogText;
  std::vector<std::string> monitors, fitModes, padModes;
  PlatSetupDialogState state;
  void (*onMonitorChanged)(PlatSetupDialogState*) = nullptr;
  void (*onSliderMoved)(PlatSetupDialogState*) = nullptr;
};
// How the dialog was closed.
constexpr int PLAT_DIALOG_CANCEL = 0;  // Cancel, Escape or the close box
constexpr int PLAT_DIALOG_OK = 1;
constexpr int PLAT_DIALOG_SAFE_MODE = 4;  // the hidden button (Ctrl+Shift+S in the dialog)
constexpr int PLAT_DIALOG_UNAVAILABLE = -1;
// Shows the dialog modally and leaves the controls' last state in d->state. The SDL
// back-end shows it with GTK; the headless one answers from the reply set by
// PlatHeadless_SetDialogReply (none: OK with nothing changed). PLAT_DIALOG_UNAVAILABLE when
// it cannot be shown (no display for GTK): one line on stderr, the state as given.
int Plat_RunSetupDialog(PlatSetupDialog* d);

// ---- files --------------------------------------------------------------------------
// Paths inside the engine are Shift-JIS, may use '\' or '/', and are found
// case-insensitively one component at a time (one cached listing per folder). Relative
// paths are taken from the working directory.
std::string Plat_JoinPath(const std::string& a, const std::string& b);
// The UTF-8 path of an existing file or folder, found case-insensitively; "" when absent.
std::string Plat_FindPathUtf8(const char* pathSjis);
// What Plat_FindPathUtf8 gives for each of several names (without separators) in one
// folder, from a single look at its listing: a scan of many slots that are mostly not
// there costs one lookup instead of one for each.
std::vector<std::string> Plat_FindPathsInFolderUtf8(const char* folderSjis, const std::vector<std::string>& namesSjis);
// For a file that may not exist yet: existing folders found case-insensitively, the last
// component converted as given. "" when a folder on the way is missing.
std::string Plat_NewPathUtf8(const char* pathSjis);
int Plat_FileExists(const char* pathSjis);      // a regular file
int Plat_DirectoryExists(const char* pathSjis); // a folder
// Why a file could not be opened: only PLAT_FILE_MISSING means nothing is there; anything
// else (no permission, an I/O error, a folder, a FIFO or a device) is PLAT_FILE_UNREADABLE.
constexpr int PLAT_FILE_MISSING = 1;
constexpr int PLAT_FILE_UNREADABLE = 2;
// fopen on the resolved path; reading modes need an existing regular file, which is
// opened without ever blocking (a FIFO in its place is unreadable, not waited for).
// whyNot, when given, says why a null was returned.
FILE* Plat_OpenFile(const char* pathSjis, const char* mode, int* whyNot = nullptr);
int Plat_MakeDirectory(const char* pathSjis);   // 1 created or already there
int Plat_RemoveFile(const char* pathSjis);
// Writes the whole buffer to a temporary file beside the target (named target.tmpPID-N),
// flushes it and renames it over the target. 1 on success; on failure the old file is left
// as it was.
int Plat_WriteFileAtomic(const char* pathSjis, const void* data, size_t size);
// Removes the temporary files of atomic writes in a folder that a killed writer left
// behind (those of running processes stay). Returns how many.
int Plat_RemoveStaleTemporaries(const char* folderSjis);
// Reads a whole file (at most maxSize bytes; larger files fail). 1 on success; whyNot as
// for Plat_OpenFile (a file too large or failing while read is unreadable).
int Plat_ReadWholeFile(const char* pathSjis, std::vector<u8>* out, size_t maxSize, int* whyNot = nullptr);
// Sets and reads the working directory (the install folder).
int Plat_SetWorkingDirectory(const char* pathSjis);
std::string Plat_GetWorkingDirectory();
// Drops the cached folder listings (after the engine itself created or renamed files the
// cache is updated; this is for changes made by others).
void Plat_InvalidateFileCache();
// Environment variable as UTF-8 ("" when unset).
std::string Plat_GetEnvUtf8(const char* name);
// The user's home folder, absolute: $HOME when it is an absolute path, else the user
// database's entry; "" when neither is known.
std::string Plat_GetHomeFolderUtf8();

// ---- Shift-JIS ----------------------------------------------------------------------
std::string Plat_SjisToUtf8(const std::string& sjis);
std::string Plat_Utf8ToSjis(const std::string& utf8);
// Names of the file system (folders of the user, the game folder, stored paths) as
// Shift-JIS and back, without loss: a character with no Shift-JIS spelling, a byte that is
// not UTF-8 and a '\' inside a name each travel as user-defined characters (lead byte
// 0xF0..0xF3, trail 0x80..0xBF, one per byte of the name) that the file layer turns back
// into those bytes. So any folder a user can have can be named inside the engine.
// keepBackslash leaves '\' as it is, for stored texts where it means what it does on
// Windows (the registry store's strings).
std::string Plat_NativeToSjis(const std::string& native, bool keepBackslash = false);
std::string Plat_SjisToNative(const std::string& sjis);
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
// Delivers an input or window event as the SDL back-end would deliver it: the state
// queries follow it (keys, mouse position and buttons, the pad, minimised, client size and
// position), a mouse move gets its movement filled in, a pad message connects the pad, an
// activation comes with PMSG_ACTIVATEAPP (before it; after a deactivation), a deactivation
// first releases the held keys with key-up messages, and text messages are dropped while
// text input is stopped. Keys, buttons and axes SDL cannot have are dropped.
void PlatHeadless_InjectEvent(const PlatMsg& msg);
// The last picture handed to Plat_PresentXrgb (for tests), and how many were presented.
u32 PlatHeadless_PresentCount();
// A reset of the display device as the SDL back-end reports one: PMSG_PAINT, then the next
// present fails once.
void PlatHeadless_LoseDevice();
// Copies the last presented picture, rows packed (width * 4 bytes, B G R 0). 0 when none.
int PlatHeadless_LastPicture(std::vector<u8>* xrgb, int* width, int* height);
// What the engine left behind where a player would see or feel it.
const std::string& PlatHeadless_ClipboardUtf8();
int PlatHeadless_CursorShown();
int PlatHeadless_CursorShape();
int PlatHeadless_Vsync();
PlatRect PlatHeadless_TextInputRect();
// The input method opens (a non-empty list) or closes (an empty one) its candidate list, as
// text input would report it: a PMSG_TEXTCANDIDATES follows. Dropped while text input is
// stopped.
void PlatHeadless_InjectCandidates(const std::vector<std::string>& sjis, int selection, int pageSize);
void PlatHeadless_LastRumble(int* strengthPermille, u32* ms);
// The monitors the headless back-end reports (names UTF-8 here); an empty list restores the
// default of one 1920x1080 display. Plat_Init restores the default too.
void PlatHeadless_SetDisplays(const std::vector<PlatDisplayInfo>& displays);
// The reply of the headless start-up dialog: the function plays the player on the controls
// (calling the dialog's hooks as the real one would) and returns how it closed it. Null
// restores the default (OK, nothing changed); Plat_Init keeps it. How many dialogs were shown.
void PlatHeadless_SetDialogReply(int (*reply)(PlatSetupDialog* d));
u32 PlatHeadless_DialogCount();
// Whether the suspend inhibitor is answered as held by the headless back-end (default 1).
void PlatHeadless_SetSuspendInhibitAvailable(int available);

// ---- input names (the runner's input files use SDL's names) -------------------------
// -1 when the name is unknown.
int Plat_ScancodeFromName(const char* name);
int Plat_PadButtonFromName(const char* name);
int Plat_PadAxisFromName(const char* name);
