// SDL2 back-end: the real window, clock, events, game controllers, text input and message
// boxes. SDL is used from the main thread only.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/event_helpers.h"

namespace {

// Fills the kOps table, through which the program reaches SDL. PumpEvents empties SDL's queue and
// turns the events it handles into messages for Plat_PostMessage, while Present, the window calls
// and the input readers act on SDL directly. They share g_S, which holds the window, renderer,
// streaming texture, open pads and composition text. Init has to come first, and CreateWindow
// before Present has a renderer to draw with; Shutdown frees what g_S holds and puts it back to
// its starting values. A renderer reset reaches Present through the deviceLost flag.
struct SdlPad {
  SDL_GameController* controller;
  SDL_JoystickID id;
};

// Lives from Init to Shutdown.
struct SdlState {
  SDL_Window* window = nullptr;
  // Window events carry an id; those that do not match this one, such as leftovers of a destroyed
  // window, are dropped.
  Uint32 windowId = 0;
  SDL_Renderer* renderer = nullptr;
  // Made by Present when first needed, and null again after a renderer reset until the next
  // picture is drawn.
  SDL_Texture* texture = nullptr;
  // Size of the source picture, not of the window. Both are 0 whenever texture is null.
  int texW = 0, texH = 0;
  int deviceLost = 0;  // a renderer reset since the last present
  // Kept apart from the renderer so that it can be set before one exists; it also survives
  // DestroyWindow.
  int vsync = 0;
  int mode = PLAT_WINDOWED;
  PlatFocusTracker focus;
  // In the order they were opened; the first is the pad the game reads.
  std::vector<SdlPad> pads;
  // Slot 0 is the arrow and slot 1 the hand. Each is created on first use and freed in Shutdown.
  SDL_Cursor* cursors[2] = {nullptr, nullptr};
  int textInput = 0;
  std::string composition;
  // Measured in the Shift-JIS text, not in the UTF-8 that SDL delivers.
  int compCursor = 0, compSelection = 0;
};
SdlState g_S;

void Post(u32 kind, u32 w = 0, i32 l = 0, i32 x = 0, i32 y = 0) { Plat_PostMessage(Plat_MakeMsg(kind, w, l, x, y)); }

// ---- life -----------------------------------------------------------------------------

void ClosePads() {
  for (SdlPad& p : g_S.pads) SDL_GameControllerClose(p.controller);
  g_S.pads.clear();
}

void DestroyWindow();

int Init() {
  // Long compositions arrive whole instead of cut to 32 bytes.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // The click that activates the window is also a click, as DirectInput saw it.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Closing the window is a request the game answers with its own question; SDL must not
  // turn it into a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 0;
  }
  // Without a display SDL falls back to drivers that show nothing: the game would run
  // unseen at full speed, holding the single-copy lock. Only a user who asks for such a
  // driver gets one.
  const char* driver = SDL_GetCurrentVideoDriver();
  // An empty SDL_VIDEODRIVER counts as no choice. If SDL picks "dummy" by itself, Init fails; with
  // SDL_VIDEODRIVER=dummy the same driver is accepted.
  if ((!chosen || !*chosen) && driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr,
                 "no display: the game needs a graphical session (DISPLAY or WAYLAND_DISPLAY), "
                 "or SDL_VIDEODRIVER set to choose a driver\n");
    // SDL_Init has already succeeded here, so it is undone before failure is reported.
    SDL_Quit();
    return 0;
  }
  // No controllers is a normal case: the game runs with keyboard and mouse.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    std::fprintf(stderr, "SDL game controllers: %s\n", SDL_GetError());
  // On desktop systems SDL 2 switches text input on when video starts; it is stopped so that SDL
  // and the textInput flag agree.
  SDL_StopTextInput();
  g_S.textInput = 0;
  return 1;
}

void Shutdown() {
  // Window, pads and cursors are all released before SDL_Quit, because their handles belong to
  // subsystems that it shuts down.
  DestroyWindow();
  ClosePads();
  for (SDL_Cursor*& c : g_S.cursors) {
    if (c) SDL_FreeCursor(c);
    c = nullptr;
  }
  SDL_Quit();
  g_S = SdlState();
}

// The count wraps to 0 after 2^32 ms, about 49.7 days, so compare times by unsigned subtraction.
u32 TimeMs() { return SDL_GetTicks(); }
void Sleep(u32 ms) { SDL_Delay(ms); }

// ---- events ---------------------------------------------------------------------------

bool Minimised() { return g_S.window && (SDL_GetWindowFlags(g_S.window) & SDL_WINDOW_MINIMIZED); }

// The outer frame's left and top widths (0 where the window system does not tell).
void Borders(int* left, int* top) {
  *left = *top = 0;
  int t = 0, l = 0, b = 0, r = 0;
  // SDL fills these in the order top, left, bottom, right.
  if (g_S.window && SDL_GetWindowBordersSize(g_S.window, &t, &l, &b, &r) == 0) {
    *left = l;
    *top = t;
  }
}

// A focus that comes with a button held, or with a press still queued, came by a click.
bool ClickPending() {
  if (SDL_GetGlobalMouseState(nullptr, nullptr) != 0) return true;
  SDL_Event e;
  // SDL_PEEKEVENT leaves the press in the queue, so PumpEvents still delivers it as a click.
  return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN) > 0;
}

// The two directions mirror each other: PMSG_ACTIVATEAPP comes first when focus is gained and last
// when it is lost, so the PMSG_ACTIVATE messages lie between them.
void PostActivation(bool active, u32 wParam) {
  if (active) Post(PMSG_ACTIVATEAPP, 1);
  Post(PMSG_ACTIVATE, wParam);
  if (!active) Post(PMSG_ACTIVATEAPP, 0);
}

void FocusLost(bool minimised) {
  u32 w = 0;
  // Both a focus loss and a minimise event lead here. The tracker decides whether anything is
  // posted and supplies the wParam.
  if (g_S.focus.Lost(minimised, &w)) PostActivation(false, w);
}

// Returns the depth and fills in the size; when the mode cannot be read the size stays 0 x 0 and
// the depth is given as 32. For example, RGB565 has 2 bytes per pixel and gives 16, while XRGB8888
// has 24 colour bits in 4 bytes and gives 32.
int DesktopBitsPerPixel(int display, int* width, int* height) {
  SDL_DisplayMode m;
  *width = *height = 0;
  if (SDL_GetDesktopDisplayMode(display, &m) != 0) return 32;
  *width = m.w;
  *height = m.h;
  // 24-bit colour in 32-bit pixels is what Windows calls 32 bits per pixel.
  return SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : (int)SDL_BITSPERPIXEL(m.format);
}

void OnWindowEvent(const SDL_WindowEvent& e) {
  if (!g_S.window || e.windowID != g_S.windowId) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: Post(PMSG_CLOSE); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
      u32 w = 0;
      if (g_S.focus.Gained(Minimised(), ClickPending(), &w)) PostActivation(true, w);
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: FocusLost(Minimised()); break;
    // Some window managers minimise before they take the focus away, some never say so.
    case SDL_WINDOWEVENT_MINIMIZED: FocusLost(true); break;
    case SDL_WINDOWEVENT_EXPOSED: Post(PMSG_PAINT); break;
    case SDL_WINDOWEVENT_MOVED: {
      int l, t;
      Borders(&l, &t);
      // SDL reports the corner of the client area, but the message carries the outer corner. A
      // client area at (108, 130) with borders of 8 and 30 is sent as (100, 100).
      Post(PMSG_MOVE, 0, 0, e.data1 - l, e.data2 - t);
      break;
    }
    // SDL sends this event for sizes set by the program as well as by the user, whereas
    // SDL_WINDOWEVENT_RESIZED covers only outside changes.
    case SDL_WINDOWEVENT_SIZE_CHANGED: Post(PMSG_SIZE, 0, 0, e.data1, e.data2); break;
    default: break;
  }
}

// The pointer leads into g_S.pads, so it is good only until a pad is added or removed.
SdlPad* FindPad(SDL_JoystickID id) {
  for (SdlPad& p : g_S.pads)
    if (p.id == id) return &p;
  return nullptr;
}

// Pads other than the first stay open but their buttons and axes are ignored, so that one of them
// can take over when the first is unplugged.
bool IsGamePad(SDL_JoystickID id) { return !g_S.pads.empty() && g_S.pads.front().id == id; }

void OnPadAdded(int deviceIndex) {
  // An added event carries a device index, which shifts as devices come and go; the instance id
  // stays the same and is what the later events of this pad carry.
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || FindPad(id)) return;  // SDL reports pads present at start-up once more
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) return;
  g_S.pads.push_back({c, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))});
  Post(PMSG_PADADDED, (u32)g_S.pads.back().id);
}

void OnPadRemoved(SDL_JoystickID id) {
  for (size_t i = 0; i < g_S.pads.size(); ++i) {
    if (g_S.pads[i].id != id) continue;
    SDL_GameControllerClose(g_S.pads[i].controller);
    // Erasing keeps the order of the rest. With pads 3 and 5 open, removing 3 makes 5 the pad the
    // game reads.
    g_S.pads.erase(g_S.pads.begin() + (long)i);
    Post(PMSG_PADREMOVED, (u32)id);
    return;
  }
}

void OnComposition(const char* utf8, int start, int length) {
  std::string text = utf8 ? utf8 : "";
  // Stored as well as posted, because GetTextComposition reads it from here.
  g_S.composition = Plat_Utf8ToSjis(text);
  g_S.compCursor = Plat_SjisLengthOfUtf8Prefix(text, start);
  // A character may differ in length between the two encodings, so the selection is the difference
  // of two converted prefixes: if they come to 4 and 10, it is 6. A negative length counts as no
  // selection.
  g_S.compSelection = Plat_SjisLengthOfUtf8Prefix(text, start + (length > 0 ? length : 0)) - g_S.compCursor;
  PlatMsg m;
  m.kind = PMSG_TEXTEDIT;
  m.wParam = (u32)g_S.composition.size();
  m.x = g_S.compCursor;
  m.y = g_S.compSelection;
  PlatMsg_SetText(&m, g_S.composition);
  Plat_PostMessage(m);
}

// SDL numbers the middle button 2 and the right one 3, so the numbers have to be mapped. The
// results match the bit positions of GetMouseButtons; -1 marks a button that PumpEvents drops.
i32 MouseButtonIndex(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// Returns as soon as the queue is empty and does not wait for events. Messages are posted in the
// order in which SDL queued the events.
void PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: Post(PMSG_CLOSE, PLAT_CLOSE_TERMINATE); break;  // a signal: end without asking
      case SDL_WINDOWEVENT: OnWindowEvent(e.window); break;
      case SDL_DISPLAYEVENT: {
        // Without a window, or when its display cannot be found, the first display is described.
        int display = g_S.window ? SDL_GetWindowDisplayIndex(g_S.window) : 0;
        int w, h;
        int bpp = DesktopBitsPerPixel(display < 0 ? 0 : display, &w, &h);
        Post(PMSG_DISPLAYCHANGE, (u32)bpp, 0, w, h);
        break;
      }
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The texture's contents went with the device (or may have): it is made again, and
        // the next present reports the loss so that the engine restores and redraws.
        if (g_S.texture) SDL_DestroyTexture(g_S.texture);
        g_S.texture = nullptr;
        g_S.texW = g_S.texH = 0;
        g_S.deviceLost = 1;
        Post(PMSG_PAINT);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (!g_S.window) break;
        int sc = (int)e.key.keysym.scancode;
        // Only scancodes from 1 to PLAT_KEY_COUNT - 1 pass, which keeps them within the array that
        // GetKeyboardState fills.
        if (sc <= 0 || sc >= PLAT_KEY_COUNT) break;
        Uint16 mod = e.key.keysym.mod;
        // The scancode goes in w, pressed or released in l, the repeat flag in x and the modifiers
        // in y. Left and right keys of a modifier give the same flag.
        Post(PMSG_KEY, (u32)sc, e.type == SDL_KEYDOWN ? 1 : 0, e.key.repeat,
             ((mod & KMOD_SHIFT) ? PLAT_MOD_SHIFT : 0) | ((mod & KMOD_CTRL) ? PLAT_MOD_CTRL : 0) |
                 ((mod & KMOD_ALT) ? PLAT_MOD_ALT : 0) | ((mod & KMOD_CAPS) ? PLAT_MOD_CAPS : 0));
        break;
      }
      case SDL_MOUSEMOTION:
        // The relative motion travels in w and l, the position in x and y. As w is unsigned, a
        // move of -3 arrives as 0xFFFFFFFD and has to be cast back to a signed value.
        Post(PMSG_MOUSEMOVE, (u32)e.motion.xrel, e.motion.yrel, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        i32 b = MouseButtonIndex(e.button.button);
        if (b >= 0) Post(PMSG_MOUSEBUTTON, (u32)b, e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0, e.button.x, e.button.y);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so a y of -1 becomes 1 here. Purely
        // horizontal scrolling gives 0 and posts nothing.
        i32 notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (notches) Post(PMSG_MOUSEWHEEL, 0, notches);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: OnPadAdded(e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: OnPadRemoved(e.cdevice.which); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (IsGamePad(e.cbutton.which))
          Post(PMSG_PADBUTTON, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (IsGamePad(e.caxis.which)) Post(PMSG_PADAXIS, e.caxis.axis, e.caxis.value);
        break;
      case SDL_TEXTINPUT:
        // Text still queued when StopTextInput was called is ignored.
        if (g_S.textInput) {
          PlatMsg m;
          m.kind = PMSG_TEXTINPUT;
          PlatMsg_SetText(&m, Plat_Utf8ToSjis(e.text.text));
          Plat_PostMessage(m);
        }
        break;
      case SDL_TEXTEDITING:
        if (g_S.textInput) OnComposition(e.edit.text, e.edit.start, e.edit.length);
        break;
      case SDL_TEXTEDITING_EXT:
        if (g_S.textInput) OnComposition(e.editExt.text, e.editExt.start, e.editExt.length);
        // SDL allocates the text of this event and leaves it to the receiver to free. That happens
        // outside the test above, so ignored events do not leak it.
        SDL_free(e.editExt.text);
        break;
      default: break;
    }
  }
}

// ---- window ---------------------------------------------------------------------------

int ValidDisplay(int display) {
  int n = SDL_GetNumVideoDisplays();
  return display >= 0 && display < n ? display : 0;
}

// The exclusive mode may change the display's resolution; the desktop mode keeps it and covers the
// screen.
u32 ModeFlags(int mode) {
  if (mode == PLAT_FULLSCREEN_EXCLUSIVE) return SDL_WINDOW_FULLSCREEN;
  if (mode == PLAT_FULLSCREEN_DESKTOP) return SDL_WINDOW_FULLSCREEN_DESKTOP;
  return 0;
}

// SDL places the client area; the engine speaks of the outer corner.
void PlaceWindowed(int x, int y, int display) {
  if (x == PLAT_POS_CENTRED || y == PLAT_POS_CENTRED) {
    int c = (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display);
    SDL_SetWindowPosition(g_S.window, x == PLAT_POS_CENTRED ? c : x, y == PLAT_POS_CENTRED ? c : y);
    return;
  }
  int l, t;
  Borders(&l, &t);
  // The reverse of the sum done for PMSG_MOVE: an outer corner of (100, 100) with borders of 8 and
  // 30 puts the client area at (108, 130).
  SDL_SetWindowPosition(g_S.window, x + l, y + t);
}

void ClearToBlack() {
  SDL_SetRenderDrawColor(g_S.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_S.renderer);
  SDL_RenderPresent(g_S.renderer);
}

int CreateWindow(const char* title, int x, int y, int w, int h, int mode, int display) {
  // Any earlier window goes first, so at most one window, renderer and texture exist at a time.
  DestroyWindow();
  display = ValidDisplay(display);
  int c = (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display);
  // Full-screen windows land on their display through its centre.
  bool centredX = mode != PLAT_WINDOWED || x == PLAT_POS_CENTRED;
  bool centredY = mode != PLAT_WINDOWED || y == PLAT_POS_CENTRED;
  g_S.window = SDL_CreateWindow(title, centredX ? c : x, centredY ? c : y, w, h, SDL_WINDOW_SHOWN | ModeFlags(mode));
  if (!g_S.window) {
    std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
    return 0;
  }
  g_S.windowId = SDL_GetWindowID(g_S.window);
  // The border widths can only be asked of an existing window, so the exact placement follows the
  // creation.
  if (mode == PLAT_WINDOWED && !centredX && !centredY) PlaceWindowed(x, y, display);
  g_S.renderer = SDL_CreateRenderer(g_S.window, -1, g_S.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  // When no renderer can be had with the first choice, software drawing is tried before giving up.
  if (!g_S.renderer) g_S.renderer = SDL_CreateRenderer(g_S.window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_S.renderer) {
    std::fprintf(stderr, "SDL renderer: %s\n", SDL_GetError());
    // Also clears windowId and the window handle, so a failed call leaves no half-made window
    // behind.
    DestroyWindow();
    return 0;
  }
  g_S.mode = mode;
  g_S.focus = PlatFocusTracker();
  // The input method stays out of the way until name entry asks for it.
  SDL_StopTextInput();
  g_S.textInput = 0;
  // Shows a black window until the first picture is presented.
  ClearToBlack();
  return 1;
}

// Releases in the order texture, renderer, window, since each depends on the next. The null tests
// allow a call with nothing, or only part, created. Pads, cursors, vsync and the text input state
// are kept for the next window.
void DestroyWindow() {
  if (g_S.texture) SDL_DestroyTexture(g_S.texture);
  if (g_S.renderer) SDL_DestroyRenderer(g_S.renderer);
  if (g_S.window) SDL_DestroyWindow(g_S.window);
  g_S.texture = nullptr;
  g_S.renderer = nullptr;
  g_S.window = nullptr;
  g_S.windowId = 0;
  g_S.texW = g_S.texH = 0;
  g_S.deviceLost = 0;
  g_S.mode = PLAT_WINDOWED;
  g_S.focus = PlatFocusTracker();
}

int WindowExists() { return g_S.window != nullptr; }
int WindowMinimised() { return Minimised() ? 1 : 0; }

int SetWindowMode(int mode, int x, int y, int w, int h, int display) {
  if (!g_S.window) return 0;
  display = ValidDisplay(display);
  if (Minimised()) SDL_RestoreWindow(g_S.window);
  // Leave full screen first: size and position only apply to a plain window.
  if (SDL_SetWindowFullscreen(g_S.window, 0) != 0) return 0;
  SDL_SetWindowSize(g_S.window, w, h);
  if (mode == PLAT_WINDOWED) {
    PlaceWindowed(x, y, display);
  } else {
    int c = (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display);
    // SDL goes full screen on the display that holds the window, so the window is moved there
    // first.
    SDL_SetWindowPosition(g_S.window, c, c);
    if (mode == PLAT_FULLSCREEN_EXCLUSIVE) {
      // The zeros leave pixel format and refresh rate open. SDL looks for the closest mode at
      // least w x h in size; when there is none, the window's display mode is left as it was.
      SDL_DisplayMode want{0, w, h, 0, nullptr}, got;
      if (SDL_GetClosestDisplayMode(display, &want, &got)) SDL_SetWindowDisplayMode(g_S.window, &got);
    }
    if (SDL_SetWindowFullscreen(g_S.window, ModeFlags(mode)) != 0) {
      std::fprintf(stderr, "SDL full screen: %s\n", SDL_GetError());
      // Full screen was already left above, so a failure here leaves a plain window and the record
      // has to say so.
      g_S.mode = PLAT_WINDOWED;
      return 0;
    }
  }
  g_S.mode = mode;
  return 1;
}

int WindowMode() { return g_S.window ? g_S.mode : PLAT_WINDOWED; }

void MinimiseWindow() {
  if (g_S.window && !Minimised()) SDL_MinimizeWindow(g_S.window);
}

void RestoreWindow() {
  // Minimised is false when there is no window, so no separate test is needed.
  if (Minimised()) SDL_RestoreWindow(g_S.window);
}

void RaiseWindow() {
  if (!g_S.window) return;
  RestoreWindow();
  SDL_RaiseWindow(g_S.window);
}

void GetClientSize(int* w, int* h) {
  if (g_S.window) SDL_GetWindowSize(g_S.window, w, h);
}

void GetWindowPos(int* x, int* y) {
  if (!g_S.window) return;
  int l, t;
  // Turns the client corner into the outer one, as PMSG_MOVE does. Without a window the outputs
  // keep the caller's values.
  SDL_GetWindowPosition(g_S.window, x, y);
  Borders(&l, &t);
  *x -= l;
  *y -= t;
}

// Inside the window SDL knows the pointer exactly; outside it only the desktop position
// tells where it is relative to the client area.
void GetCursorPos(int* x, int* y) {
  if (!g_S.window) return;
  if (SDL_GetMouseFocus() == g_S.window) {
    SDL_GetMouseState(x, y);
    return;
  }
  int gx = 0, gy = 0, wx = 0, wy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  // The result may be negative: a pointer at (50, 300) with the client area at (100, 200) gives
  // (-50, 100).
  SDL_GetWindowPosition(g_S.window, &wx, &wy);
  *x = gx - wx;
  *y = gy - wy;
}

void SetCursorPos(int x, int y) {
  if (g_S.window) SDL_WarpMouseInWindow(g_S.window, x, y);
}

void ShowCursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SetCursorShape(int shape) {
  // A reference to the slot, so that the cursor created below is kept. Shapes other than the hand
  // use the arrow; if creation fails, the current cursor stays and the next call tries again.
  SDL_Cursor*& c = g_S.cursors[shape == PLAT_CURSOR_HAND ? 1 : 0];
  if (!c) c = SDL_CreateSystemCursor(shape == PLAT_CURSOR_HAND ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
  if (c) SDL_SetCursor(c);
}

// ---- picture --------------------------------------------------------------------------

int Present(const void* pixels, int width, int height, int pitch, const PlatRect& dest, int linear) {
  if (!g_S.renderer) return 0;
  // A loss is reported once: this call draws nothing and returns 0, and the next one makes the
  // texture anew.
  if (g_S.deviceLost) {
    g_S.deviceLost = 0;
    return 0;
  }
  // The texture is reused while the source size stays the same. The destination may change freely,
  // because SDL_RenderCopy does the scaling.
  if (!g_S.texture || g_S.texW != width || g_S.texH != height) {
    if (g_S.texture) SDL_DestroyTexture(g_S.texture);
    // Cleared before the new texture is made, so that a failure does not leave a size without a
    // texture.
    g_S.texW = g_S.texH = 0;
    g_S.texture =
        SDL_CreateTexture(g_S.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!g_S.texture) return 0;
    SDL_SetTextureBlendMode(g_S.texture, SDL_BLENDMODE_NONE);
    g_S.texW = width;
    g_S.texH = height;
  }
  SDL_SetTextureScaleMode(g_S.texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  // The pitch is the length of a source row in bytes; at 4 bytes per pixel, a width of 640 needs
  // at least 2560.
  if (SDL_UpdateTexture(g_S.texture, nullptr, pixels, pitch) != 0) return 0;
  // The clear paints whatever dest does not cover black. An empty dest therefore shows a black
  // frame and still returns 1.
  SDL_SetRenderDrawColor(g_S.renderer, 0, 0, 0, 255);
  if (SDL_RenderClear(g_S.renderer) != 0) return 0;
  if (dest.w > 0 && dest.h > 0) {
    SDL_Rect r{dest.x, dest.y, dest.w, dest.h};
    if (SDL_RenderCopy(g_S.renderer, g_S.texture, nullptr, &r) != 0) return 0;
  }
  SDL_RenderPresent(g_S.renderer);
  return 1;
}

void SetVsync(int on) {
  // Remembered for the next CreateWindow even when there is no renderer to change now.
  g_S.vsync = on;
  if (g_S.renderer) SDL_RenderSetVSync(g_S.renderer, on);
}

// ---- message boxes and clipboard ------------------------------------------------------

int MessageBox(const std::string& text, const std::string& caption, u32 flags) {
  // Bits 4 to 7 select the icon and bits 0 to 3 the buttons. With the Windows values, MB_YESNO |
  // MB_ICONWARNING is 0x34, which splits into 0x30 and 4.
  u32 icon = flags & 0xF0;
  u32 sdlFlags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
  u32 kind = flags & 0xF;
  // The game needs a Japanese system, where the buttons read so.
  SDL_MessageBoxButtonData buttons[2];
  int count = 1;
  // The answer when the box cannot be shown or is closed without a button. With two buttons it is
  // the declining one, IDNO or IDCANCEL.
  int fallback = IDOK;
  if (kind == MB_YESNO) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "\xE3\x81\xAF\xE3\x81\x84"};                // はい
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88"};     // いいえ
    count = 2;
    fallback = IDNO;
  } else if (kind == MB_OKCANCEL) {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL,
                  "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB"};  // キャンセル
    count = 2;
    fallback = IDCANCEL;
  } else {
    // All other button kinds get a single OK, which both Return and Escape press.
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
  }
  SDL_MessageBoxData data{sdlFlags, g_S.window, caption.c_str(), text.c_str(), count, buttons, nullptr};
  int id = -1;
  if (SDL_ShowMessageBox(&data, &id) != 0) {
    // No way to show it (no display): the text must not be lost all the same.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return fallback;
  }
  return id < 0 ? fallback : id;  // closed without a button
}

int SetClipboard(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0 ? 1 : 0; }

// ---- input state ----------------------------------------------------------------------

void GetKeyboardState(u8 out[PLAT_KEY_COUNT]) {
  int n = 0;
  const Uint8* keys = SDL_GetKeyboardState(&n);
  if (!keys) return;
  // The index is the scancode, as in PMSG_KEY. Entries past SDL's own count are left as the caller
  // set them.
  for (int i = 0; i < n && i < PLAT_KEY_COUNT; ++i) out[i] = keys[i] ? 1 : 0;
}

u32 GetMouseButtons() {
  Uint32 s = SDL_GetMouseState(nullptr, nullptr);
  u32 r = 0;
  // Bit n belongs to index n of MouseButtonIndex, so left and middle held together give 1 + 4 = 5.
  if (s & SDL_BUTTON_LMASK) r |= 1;
  if (s & SDL_BUTTON_RMASK) r |= 2;
  if (s & SDL_BUTTON_MMASK) r |= 4;
  if (s & SDL_BUTTON_X1MASK) r |= 8;
  if (s & SDL_BUTTON_X2MASK) r |= 16;
  return r;
}

void GetPadState(PlatPadState* out) {
  // Without a pad nothing is written. The button bits below are only ever added, so the caller has
  // to pass a cleared structure.
  if (g_S.pads.empty()) return;
  SDL_GameController* c = g_S.pads.front().controller;
  out->connected = 1;
  // Bit b is the button number that PMSG_PADBUTTON carries; the limit of 32 keeps the shift within
  // the width of 1u.
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 32; ++b)
    if (SDL_GameControllerGetButton(c, (SDL_GameControllerButton)b)) out->buttons |= 1u << b;
  for (int a = 0; a < PLAT_PAD_AXIS_COUNT && a < SDL_CONTROLLER_AXIS_MAX; ++a)
    out->axes[a] = SDL_GameControllerGetAxis(c, (SDL_GameControllerAxis)a);
}

int PadRumble(int strength, u32 ms) {
  if (g_S.pads.empty()) return 0;
  // Maps a strength of 0 to 1000 onto SDL's 16-bit range, rounding down: 500 gives 32767 and 1000
  // gives 65535. Both motors get the same value.
  Uint16 v = (Uint16)(strength * 65535 / 1000);
  return SDL_GameControllerRumble(g_S.pads.front().controller, v, v, ms) == 0 ? 1 : 0;
}

// ---- text input -----------------------------------------------------------------------

void StartTextInput() {
  SDL_StartTextInput();
  g_S.textInput = 1;
}

void StopTextInput() {
  SDL_StopTextInput();
  g_S.textInput = 0;
  // Dropped here so that GetTextComposition does not return unfinished text after input has ended.
  g_S.composition.clear();
  g_S.compCursor = g_S.compSelection = 0;
}

int TextInputActive() { return g_S.textInput; }

void SetTextInputRect(int x, int y, int w, int h) {
  SDL_Rect r{x, y, w, h};
  SDL_SetTextInputRect(&r);
}

void GetTextComposition(std::string* sjis, int* cursor, int* selection) {
  *sjis = g_S.composition;
  *cursor = g_S.compCursor;
  *selection = g_S.compSelection;
}

// SDL 2 does not hand out the input method's candidate list: the input method draws it
// itself, beside the rectangle of SDL_SetTextInputRect.
void GetTextCandidates(std::vector<std::string>*, int*, int*) {}

int GetDisplays(std::vector<PlatDisplayInfo>* out) {
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect b{}, u{};
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    // The usable area leaves out panels and docks; when it is unknown the full bounds serve
    // instead.
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    const char* name = SDL_GetDisplayName(i);
    out->push_back(PlatDisplayInfo{{b.x, b.y, b.w, b.h}, {u.x, u.y, u.w, u.h}, name ? name : ""});
  }
  // Entries are appended, so the count includes any that the list already held.
  return (int)out->size();
}

void GetRendererInfo(PlatRendererInfo* out) {
  SDL_RendererInfo info;
  // On failure nothing is written, and exists keeps the value the caller gave it.
  if (!g_S.renderer || SDL_GetRendererInfo(g_S.renderer, &info) != 0) return;
  out->exists = 1;
  out->name = info.name ? info.name : "";
  const char* driver = SDL_GetCurrentVideoDriver();
  out->videoDriver = driver ? driver : "";
  // The low four bits are SDL's renderer flags: software 1, accelerated 2, vsync 4 and
  // render-to-texture 8.
  out->flags = info.flags & 0xF;
  out->maxTextureWidth = info.max_texture_width;
  out->maxTextureHeight = info.max_texture_height;
  out->textureFormats = info.num_texture_formats;
  PlatSys_ReadGpuIds(out);
}

void HoldScreenSaver(int hold) {
  if (hold)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

int InhibitSuspend() { return -1; }

// Designated initialisers in C++ have to follow the order in which PlatBackendOps declares its
// members, so a new entry goes in its declared place. The setup dialog is the one entry served by
// GTK instead of SDL.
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
    .runSetupDialog = PlatGtk_RunSetupDialog,
    .holdScreenSaver = HoldScreenSaver,
    .inhibitSuspend = InhibitSuspend,
};

}  // namespace

// The table is a constant with static lifetime: callers may keep the pointer and must not free it.
const PlatBackendOps* PlatSdl_Ops() { return &kOps; }
