// Headless back-end: no window system, a virtual clock that moves only when told, input
// injected by the caller, message boxes recorded instead of shown. Whatever the engine can
// observe (messages, their order, the state queries) matches the SDL back-end.
#include <cstdio>
#include <cstring>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/event_helpers.h"

namespace {

// Lives from Plat_Init to the next Plat_Init. The clock and the box observer survive a
// restart: tests and the runner set them before the engine starts.
struct HeadlessState {
  // Milliseconds. Sleep and PlatHeadless_AdvanceTime hand its address to the audio code, while
  // PlatHeadless_SetTime writes it directly.
  u32 now = 0;
  int windowOpen = 0;
  int mode = PLAT_WINDOWED;
  int minimised = 0;
  int focused = 0;
  int clientW = 0, clientH = 0;
  int winX = 0, winY = 0;
  int cursorX = 0, cursorY = 0;
  int cursorShown = 1;
  int cursorShape = PLAT_CURSOR_ARROW;
  // Indexed by the wParam of PMSG_KEY, 1 while held. Entry 0 stays 0, since an injected key 0 is
  // dropped.
  u8 keys[PLAT_KEY_COUNT] = {};
  // Bit n stands for button n, 0 to 4.
  u32 mouseButtons = 0;
  PlatPadState pad = {};
  int textInput = 0;
  PlatRect textRect = {0, 0, 0, 0};
  std::string composition;
  int compCursor = 0, compSelection = 0;
  std::vector<std::string> candidates;
  int candidateSelection = 0, candidatePageSize = 0;
  int vsync = 0;
  u32 presents = 0;
  int deviceLost = 0;  // the next present fails, as after a reset of the SDL renderer
  // Rows packed without padding, pictureW * 4 bytes each, whatever pitch the caller presented
  // with. Meaningful only once presents is above 0.
  std::vector<u8> picture;
  int pictureW = 0, pictureH = 0;
  std::string clipboard;
  int rumbleStrength = 0;
  u32 rumbleMs = 0;
  std::vector<PlatRecordedBox> boxes;
  void (*boxObserver)(const PlatRecordedBox&) = nullptr;
  std::vector<PlatDisplayInfo> displays;  // empty: the default display
};
HeadlessState g_H;

void Post(u32 kind, u32 w = 0) {
  PlatMsg m;
  m.kind = kind;
  m.wParam = w;
  Plat_PostMessage(m);
}

int Init() {
  // Assigning a fresh state resets every field not saved here: the recorded boxes, last picture,
  // clipboard and display list all go. A new field that must survive a restart has to be saved and
  // put back the same way.
  auto observer = g_H.boxObserver;
  u32 now = g_H.now;
  g_H = HeadlessState();
  g_H.boxObserver = observer;
  g_H.now = now;
  return 1;
}

void Shutdown() {
  // The other fields stay, so the recorded boxes, the clipboard and the last picture can still be
  // read until the next Init.
  g_H.windowOpen = 0;
  g_H.focused = 0;
}

u32 TimeMs() { return g_H.now; }
// The clock moves a millisecond at a time so that the audio output is pulled on it.
void Sleep(u32 ms) { PlatHeadlessAudio_Advance(&g_H.now, ms); }
void PumpEvents() {}

// What a window manager does for a new window or one brought forward: it gets the focus.
void GainFocus() {
  // A window that already has the focus posts nothing, so raising it twice announces it once.
  if (g_H.focused) return;
  g_H.focused = 1;
  Post(PMSG_ACTIVATEAPP, 1);
  Post(PMSG_ACTIVATE, PLAT_WA_ACTIVE);
}

int CreateWindow(const char*, int x, int y, int w, int h, int mode, int) {
  g_H.windowOpen = 1;
  g_H.mode = mode;
  g_H.minimised = 0;
  // Cleared so that GainFocus posts its pair of messages for this window even if the one before it
  // held the focus.
  g_H.focused = 0;
  g_H.clientW = w;
  g_H.clientH = h;
  // There is no desktop to centre on, and a full-screen window starts at its corner.
  g_H.winX = mode != PLAT_WINDOWED || x == PLAT_POS_CENTRED ? 0 : x;
  g_H.winY = mode != PLAT_WINDOWED || y == PLAT_POS_CENTRED ? 0 : y;
  g_H.textInput = 0;
  g_H.composition.clear();
  GainFocus();
  // Posted after the activation pair, so a new window queues PMSG_ACTIVATEAPP, PMSG_ACTIVATE,
  // PMSG_PAINT in that order.
  Post(PMSG_PAINT);
  return 1;
}

void DestroyWindow() {
  g_H.windowOpen = 0;
  g_H.focused = 0;
  g_H.minimised = 0;
  g_H.mode = PLAT_WINDOWED;
  // The keys are cleared without key-up messages, unlike a loss of focus, which goes through
  // ReleaseHeldKeys.
  std::memset(g_H.keys, 0, sizeof g_H.keys);
}

int WindowExists() { return g_H.windowOpen; }
int WindowMinimised() { return g_H.windowOpen && g_H.minimised; }

// Posts only what really changes, the move before the size. A window at 100,50 of 800x600 that
// goes full-screen at 1920x1080 posts PMSG_MOVE 0,0 and then PMSG_SIZE 1920,1080; the same call
// again posts nothing. The focus is left as it was.
int SetWindowMode(int mode, int x, int y, int w, int h, int) {
  if (!g_H.windowOpen) return 0;
  g_H.minimised = 0;
  g_H.mode = mode;
  int nx = mode != PLAT_WINDOWED || x == PLAT_POS_CENTRED ? 0 : x;
  int ny = mode != PLAT_WINDOWED || y == PLAT_POS_CENTRED ? 0 : y;
  // As the window system reports the change afterwards.
  if (nx != g_H.winX || ny != g_H.winY) {
    g_H.winX = nx;
    g_H.winY = ny;
    PlatMsg m;
    m.kind = PMSG_MOVE;
    m.x = nx;
    m.y = ny;
    Plat_PostMessage(m);
  }
  if (w != g_H.clientW || h != g_H.clientH) {
    g_H.clientW = w;
    g_H.clientH = h;
    PlatMsg m;
    m.kind = PMSG_SIZE;
    m.x = w;
    m.y = h;
    Plat_PostMessage(m);
  }
  return 1;
}

int WindowMode() { return g_H.windowOpen ? g_H.mode : PLAT_WINDOWED; }
// Losing the focus releases every held key first, as SDL does.
void ReleaseHeldKeys() {
  for (int sc = 0; sc < PLAT_KEY_COUNT; ++sc) {
    if (!g_H.keys[sc]) continue;
    // Cleared before its message is posted, so the state query already shows the key as up when
    // the message is handled.
    g_H.keys[sc] = 0;
    PlatMsg up;
    up.kind = PMSG_KEY;
    up.wParam = (u32)sc;
    up.lParam = 0;
    Plat_PostMessage(up);
  }
}

// As a window system does it: the window goes down and takes the focus with it.
void MinimiseWindow() {
  if (!g_H.windowOpen || g_H.minimised) return;
  g_H.minimised = 1;
  // A window without the focus goes down silently: its loss of focus has been announced already,
  // or it never had it.
  if (!g_H.focused) return;
  g_H.focused = 0;
  ReleaseHeldKeys();
  // The low word is the activation state and the high word is nonzero for a minimised window;
  // PlatHeadless_InjectEvent takes wParam apart in the same way. Losing the focus posts
  // PMSG_ACTIVATE before PMSG_ACTIVATEAPP, the reverse of GainFocus.
  Post(PMSG_ACTIVATE, PLAT_WA_INACTIVE | (1u << 16));
  Post(PMSG_ACTIVATEAPP, 0);
}

// Lifts the flag only: no message and no focus. RaiseWindow is the call that brings the focus
// back.
void RestoreWindow() { g_H.minimised = 0; }

void RaiseWindow() {
  if (!g_H.windowOpen) return;
  g_H.minimised = 0;
  GainFocus();
}

void GetClientSize(int* w, int* h) {
  *w = g_H.windowOpen ? g_H.clientW : 0;
  *h = g_H.windowOpen ? g_H.clientH : 0;
}

void GetWindowPos(int* x, int* y) {
  *x = g_H.windowOpen ? g_H.winX : 0;
  *y = g_H.windowOpen ? g_H.winY : 0;
}

void GetCursorPos(int* x, int* y) {
  *x = g_H.cursorX;
  *y = g_H.cursorY;
}

void SetCursorPos(int x, int y) {
  // A warp moves the pointer without a movement message, as SDL does for its own warps.
  g_H.cursorX = x;
  g_H.cursorY = y;
}

void ShowCursor(int show) { g_H.cursorShown = show; }
void SetCursorShape(int shape) { g_H.cursorShape = shape; }

int Present(const void* pixels, int width, int height, int pitch, const PlatRect&, int) {
  if (!g_H.windowOpen) return 0;
  // One failure per loss: the flag is used up here, the picture and the present count stay as they
  // were, and the following call can succeed.
  if (g_H.deviceLost) {
    g_H.deviceLost = 0;
    return 0;
  }
  size_t row = (size_t)width * 4;
  g_H.picture.resize(row * (size_t)height);
  const u8* src = (const u8*)pixels;
  // The source steps by pitch and the copy by row. At width 640 and pitch 2600 a row is 2560
  // bytes, so the last 40 bytes of each source row are left behind.
  for (int y = 0; y < height; ++y) std::memcpy(g_H.picture.data() + row * (size_t)y, src + (size_t)pitch * (size_t)y, row);
  g_H.pictureW = width;
  g_H.pictureH = height;
  ++g_H.presents;
  return 1;
}

void SetVsync(int on) { g_H.vsync = on; }

int MessageBox(const std::string& text, const std::string& caption, u32 flags) {
  PlatRecordedBox b{caption, text, flags};
  g_H.boxes.push_back(b);
  // The box is recorded before the observer runs, so the observer finds it in PlatHeadless_Boxes.
  // It is given the local copy, which stays valid even if it clears that list.
  if (g_H.boxObserver) g_H.boxObserver(b);
  // The low four bits select the set of buttons; the bits above them do not affect the answer.
  // Every set other than yes/no is answered with IDOK.
  if ((flags & 0xF) == MB_YESNO) return IDYES;
  return IDOK;
}

int SetClipboard(const std::string& text) {
  g_H.clipboard = text;
  return 1;
}

void GetKeyboardState(u8 out[PLAT_KEY_COUNT]) { std::memcpy(out, g_H.keys, PLAT_KEY_COUNT); }
u32 GetMouseButtons() { return g_H.mouseButtons; }
void GetPadState(PlatPadState* out) { *out = g_H.pad; }

int PadRumble(int strength, u32 ms) {
  // Without a pad the request is refused and the last recorded rumble stays.
  if (!g_H.pad.connected) return 0;
  g_H.rumbleStrength = strength;
  g_H.rumbleMs = ms;
  return 1;
}

void StartTextInput() { g_H.textInput = 1; }

// Drops the unfinished composition and the candidate list along with the mode, and posts no
// message about it. The input rectangle is kept.
void StopTextInput() {
  g_H.textInput = 0;
  g_H.composition.clear();
  g_H.compCursor = g_H.compSelection = 0;
  g_H.candidates.clear();
  g_H.candidateSelection = g_H.candidatePageSize = 0;
}

int TextInputActive() { return g_H.textInput; }
void SetTextInputRect(int x, int y, int w, int h) { g_H.textRect = PlatRect{x, y, w, h}; }

void GetTextComposition(std::string* sjis, int* cursor, int* selection) {
  *sjis = g_H.composition;
  *cursor = g_H.compCursor;
  *selection = g_H.compSelection;
}

// What a player's machine reports: a software renderer with the common texture limit.
void GetRendererInfo(PlatRendererInfo* out) {
  // With no window *out is left untouched, so the caller's initial values stand.
  if (!g_H.windowOpen) return;
  out->exists = 1;
  out->name = "headless";
  out->videoDriver = "headless";
  out->flags = 1 | 8;
  out->maxTextureWidth = out->maxTextureHeight = 16384;
}

// Survive Plat_Init, like the clock: tests set them before the engine starts.
int (*g_DialogReply)(PlatSetupDialog*) = nullptr;
// Kept outside HeadlessState, so it counts over all restarts.
u32 g_DialogCount = 0;
int g_InhibitAvailable = 1;

int RunSetupDialog(PlatSetupDialog* d) {
  ++g_DialogCount;
  // With no reply function set, the dialog is accepted at once and *d keeps the values it came
  // with.
  return g_DialogReply ? g_DialogReply(d) : PLAT_DIALOG_OK;
}

void HoldScreenSaver(int) {}

int InhibitSuspend() { return g_InhibitAvailable; }

void GetTextCandidates(std::vector<std::string>* sjis, int* selection, int* pageSize) {
  *sjis = g_H.candidates;
  *selection = g_H.candidateSelection;
  *pageSize = g_H.candidatePageSize;
}

int GetDisplays(std::vector<PlatDisplayInfo>* out) {
  // An empty list stands for one 1920x1080 display at the origin, so the result is at least 1.
  if (g_H.displays.empty()) {
    out->push_back(PlatDisplayInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, "Headless display"});
  } else {
    *out = g_H.displays;
  }
  return (int)out->size();
}

// Designated initialisers must follow the order in which PlatBackendOps declares its members, so a
// new operation goes at the matching place here.
const PlatBackendOps kOps = {
    .init = Init,
    .shutdown = Shutdown,
    .timeMs = TimeMs,
    .sleep = Sleep,
    .pumpEvents = PumpEvents,
    .createWindow = CreateWindow,
    .destroyWindow = DestroyWindow,
    .windowExists = WindowExists,
    .windowMinimised = WindowMinimised,
    .setWindowMode = SetWindowMode,
    .windowMode = WindowMode,
    .restoreWindow = RestoreWindow,
    .minimiseWindow = MinimiseWindow,
    .raiseWindow = RaiseWindow,
    .getClientSize = GetClientSize,
    .getWindowPos = GetWindowPos,
    .getCursorPos = GetCursorPos,
    .setCursorPos = SetCursorPos,
    .showCursor = ShowCursor,
    .setCursorShape = SetCursorShape,
    .present = Present,
    .setVsync = SetVsync,
    .messageBox = MessageBox,
    .setClipboard = SetClipboard,
    .getKeyboardState = GetKeyboardState,
    .getMouseButtons = GetMouseButtons,
    .getPadState = GetPadState,
    .padRumble = PadRumble,
    .startTextInput = StartTextInput,
    .stopTextInput = StopTextInput,
    .textInputActive = TextInputActive,
    .setTextInputRect = SetTextInputRect,
    .getTextComposition = GetTextComposition,
    .getTextCandidates = GetTextCandidates,
    .getDisplays = GetDisplays,
    .getRendererInfo = GetRendererInfo,
    .runSetupDialog = RunSetupDialog,
    .holdScreenSaver = HoldScreenSaver,
    .inhibitSuspend = InhibitSuspend,
};

void ConnectPad() {
  // A pad that is already connected keeps its buttons and axes. A new one starts with no button
  // down and its axes at 0.
  if (!g_H.pad.connected) g_H.pad = PlatPadState{1, 0, {}};
}

}  // namespace

const PlatBackendOps* PlatHeadless_Ops() { return &kOps; }

void PlatHeadless_SetDialogReply(int (*reply)(PlatSetupDialog* d)) { g_DialogReply = reply; }
u32 PlatHeadless_DialogCount() { return g_DialogCount; }
void PlatHeadless_SetSuspendInhibitAvailable(int available) { g_InhibitAvailable = available; }

void PlatHeadless_SetTime(u32 ms) {
  // Jumps straight to the given time, forwards or backwards, and tells the audio side the new
  // value. PlatHeadless_AdvanceTime passes through the time in between instead.
  g_H.now = ms;
  PlatHeadlessAudio_ClockSet(ms);
}
void PlatHeadless_AdvanceTime(u32 ms) { PlatHeadlessAudio_Advance(&g_H.now, ms); }
// A reference to the live list: later boxes show up in it, and PlatHeadless_ClearBoxes or the next
// Init empties it.
const std::vector<PlatRecordedBox>& PlatHeadless_Boxes() { return g_H.boxes; }
void PlatHeadless_ClearBoxes() { g_H.boxes.clear(); }
void PlatHeadless_SetBoxObserver(void (*fn)(const PlatRecordedBox&)) { g_H.boxObserver = fn; }

// Updates the state that the queries read and then posts the message, so both agree once the
// engine handles it. In the switch, break leads to the post at the end; an early return drops the
// event, except for PMSG_ACTIVATE, which posts its own messages.
void PlatHeadless_InjectEvent(const PlatMsg& in) {
  PlatMsg msg = in;
  switch (msg.kind) {
    case PMSG_KEY:
      if (msg.wParam == 0 || msg.wParam >= (u32)PLAT_KEY_COUNT) return;  // SDL has no such key
      g_H.keys[msg.wParam] = msg.lParam ? 1 : 0;
      break;
    case PMSG_MOUSEMOVE:
      // The movement is worked out before the cursor is updated, or it would come out as 0. From
      // 100,80 to 110,75 wParam becomes 10 and lParam -5; a move to the left wraps in the unsigned
      // wParam.
      msg.wParam = (u32)(msg.x - g_H.cursorX);
      msg.lParam = msg.y - g_H.cursorY;
      g_H.cursorX = msg.x;
      g_H.cursorY = msg.y;
      break;
    case PMSG_MOUSEBUTTON:
      if (msg.wParam > 4) return;
      if (msg.lParam) g_H.mouseButtons |= 1u << msg.wParam;
      else g_H.mouseButtons &= ~(1u << msg.wParam);
      g_H.cursorX = msg.x;
      g_H.cursorY = msg.y;
      break;
    case PMSG_PADADDED: ConnectPad(); break;
    case PMSG_PADREMOVED: g_H.pad = PlatPadState{}; break;
    case PMSG_PADBUTTON:
      // The buttons are bits of one 32-bit mask, and a shift by 32 or more is undefined.
      if (msg.wParam >= 32) return;
      // A button or axis event connects the pad by itself, so PMSG_PADADDED need not come first.
      ConnectPad();
      if (msg.lParam) g_H.pad.buttons |= 1u << msg.wParam;
      else g_H.pad.buttons &= ~(1u << msg.wParam);
      break;
    case PMSG_PADAXIS:
      if (msg.wParam >= (u32)PLAT_PAD_AXIS_COUNT) return;
      ConnectPad();
      // Limited to the signed 16-bit range in both the message and the stored axis: 40000 becomes
      // 32767.
      msg.lParam = msg.lParam < -32768 ? -32768 : msg.lParam > 32767 ? 32767 : msg.lParam;
      g_H.pad.axes[msg.wParam] = msg.lParam;
      break;
    case PMSG_ACTIVATE: {
      u32 state = msg.wParam & 0xFFFF;
      bool active = state == PLAT_WA_ACTIVE || state == PLAT_WA_CLICKACTIVE;
      g_H.minimised = (msg.wParam >> 16) != 0;
      g_H.focused = active;
      // Framed as the SDL back-end frames it.
      if (active) {
        Post(PMSG_ACTIVATEAPP, 1);
        Plat_PostMessage(msg);
      } else {
        // The key-up messages go out ahead of the deactivation, as in MinimiseWindow.
        ReleaseHeldKeys();
        Plat_PostMessage(msg);
        Post(PMSG_ACTIVATEAPP, 0);
      }
      // The message is already queued at its place in the sequence; reaching the post at the end
      // would send it twice.
      return;
    }
    case PMSG_SIZE:
      g_H.clientW = msg.x;
      g_H.clientH = msg.y;
      break;
    case PMSG_MOVE:
      g_H.winX = msg.x;
      g_H.winY = msg.y;
      break;
    case PMSG_TEXTINPUT:
      if (!g_H.textInput) return;
      // Ends the text within its array even if the caller filled it to the last byte; in the next
      // case the copy into composition relies on this.
      msg.text[sizeof msg.text - 1] = 0;
      break;
    case PMSG_TEXTEDIT:
      if (!g_H.textInput) return;
      msg.text[sizeof msg.text - 1] = 0;
      g_H.composition = msg.text;
      g_H.compCursor = msg.x;
      g_H.compSelection = msg.y;
      // wParam is raised to at least the byte length of the composition: 0 with a 6-byte text
      // becomes 6, while a larger value from the caller is kept.
      if (msg.wParam < g_H.composition.size()) msg.wParam = (u32)g_H.composition.size();
      break;
    default: break;
  }
  Plat_PostMessage(msg);
}

u32 PlatHeadless_PresentCount() { return g_H.presents; }

void PlatHeadless_LoseDevice() {
  g_H.deviceLost = 1;
  // The paint request prompts a redraw, whose first Present then fails because of the flag.
  Plat_PostMessage(Plat_MakeMsg(PMSG_PAINT));
}

int PlatHeadless_LastPicture(std::vector<u8>* xrgb, int* width, int* height) {
  // Goes by the present count, which Init resets, so a picture from before a restart is not
  // returned.
  if (!g_H.presents) {
    xrgb->clear();
    *width = *height = 0;
    return 0;
  }
  *xrgb = g_H.picture;
  *width = g_H.pictureW;
  *height = g_H.pictureH;
  return 1;
}

const std::string& PlatHeadless_ClipboardUtf8() { return g_H.clipboard; }
int PlatHeadless_CursorShown() { return g_H.cursorShown; }
int PlatHeadless_CursorShape() { return g_H.cursorShape; }
int PlatHeadless_Vsync() { return g_H.vsync; }
PlatRect PlatHeadless_TextInputRect() { return g_H.textRect; }

void PlatHeadless_InjectCandidates(const std::vector<std::string>& sjis, int selection, int pageSize) {
  if (!g_H.textInput) return;
  // Stored before the message is posted, so GetTextCandidates already returns the list when it is
  // handled. An empty list is posted too, with wParam 0.
  g_H.candidates = sjis;
  g_H.candidateSelection = selection;
  g_H.candidatePageSize = pageSize;
  PlatMsg m;
  m.kind = PMSG_TEXTCANDIDATES;
  m.wParam = (u32)sjis.size();
  Plat_PostMessage(m);
}

void PlatHeadless_LastRumble(int* strengthPermille, u32* ms) {
  *strengthPermille = g_H.rumbleStrength;
  *ms = g_H.rumbleMs;
}
// Init drops this list, so it has to be set after Plat_Init. An empty list brings back the default
// display.
void PlatHeadless_SetDisplays(const std::vector<PlatDisplayInfo>& displays) { g_H.displays = displays; }
