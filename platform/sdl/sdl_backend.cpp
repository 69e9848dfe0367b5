// SDL2 back-end: the real window, clock, events and message boxes.
#include <SDL.h>

#include "platform/backend.h"

namespace {

struct SdlState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  int vsync = 0;
};
SdlState g_S;

int Init() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 0;
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  return 1;
}

void DestroyWindow();

void Shutdown() {
  DestroyWindow();
  SDL_Quit();
}

u32 TimeMs() { return SDL_GetTicks(); }
void Sleep(u32 ms) { SDL_Delay(ms); }

void Post(u32 kind, u32 w = 0, i32 l = 0, i32 x = 0, i32 y = 0) {
  PlatMsg m;
  m.kind = kind;
  m.wParam = w;
  m.lParam = l;
  m.x = x;
  m.y = y;
  Plat_PostMessage(m);
}

void PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        Post(PMSG_CLOSE);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Post(PMSG_CLOSE); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: Post(PMSG_ACTIVATE, PLAT_WA_ACTIVE); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: {
            u32 minimised = (SDL_GetWindowFlags(g_S.window) & SDL_WINDOW_MINIMIZED) ? 1u : 0u;
            Post(PMSG_ACTIVATE, PLAT_WA_INACTIVE | (minimised << 16));
            break;
          }
          case SDL_WINDOWEVENT_MINIMIZED: Post(PMSG_ACTIVATE, PLAT_WA_INACTIVE | (1u << 16)); break;
          case SDL_WINDOWEVENT_EXPOSED: Post(PMSG_PAINT); break;
          case SDL_WINDOWEVENT_MOVED: Post(PMSG_MOVE, 0, 0, e.window.data1, e.window.data2); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: Post(PMSG_SIZE, 0, 0, e.window.data1, e.window.data2); break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        Post(PMSG_KEY, (u32)e.key.keysym.scancode, e.type == SDL_KEYDOWN ? 1 : 0, e.key.repeat,
             ((e.key.keysym.mod & KMOD_SHIFT) ? PLAT_MOD_SHIFT : 0) |
                 ((e.key.keysym.mod & KMOD_CTRL) ? PLAT_MOD_CTRL : 0) |
                 ((e.key.keysym.mod & KMOD_ALT) ? PLAT_MOD_ALT : 0));
        break;
      case SDL_MOUSEMOTION: Post(PMSG_MOUSEMOVE, 0, 0, e.motion.x, e.motion.y); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        u32 b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        Post(PMSG_MOUSEBUTTON, b, e.type == SDL_MOUSEBUTTONDOWN ? 1 : 0, e.button.x, e.button.y);
        break;
      }
      case SDL_MOUSEWHEEL: Post(PMSG_MOUSEWHEEL, 0, e.wheel.y); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        Post(PMSG_PADBUTTON, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0);
        break;
      case SDL_CONTROLLERAXISMOTION: Post(PMSG_PADAXIS, e.caxis.axis, e.caxis.value); break;
      case SDL_CONTROLLERDEVICEADDED: Post(PMSG_PADADDED, (u32)e.cdevice.which); break;
      case SDL_CONTROLLERDEVICEREMOVED: Post(PMSG_PADREMOVED, (u32)e.cdevice.which); break;
      default: break;
    }
  }
}

int CreateWindow(const char* title, int x, int y, int w, int h, int fullScreen, int display) {
  DestroyWindow();
  int px = x == PLAT_POS_CENTRED ? (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display) : x;
  int py = y == PLAT_POS_CENTRED ? (int)SDL_WINDOWPOS_CENTERED_DISPLAY(display) : y;
  u32 flags = SDL_WINDOW_SHOWN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  g_S.window = SDL_CreateWindow(title, px, py, w, h, flags);
  if (!g_S.window) return 0;
  g_S.renderer = SDL_CreateRenderer(g_S.window, -1, g_S.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!g_S.renderer) g_S.renderer = SDL_CreateRenderer(g_S.window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_S.renderer) {
    DestroyWindow();
    return 0;
  }
  SDL_StopTextInput();
  SDL_SetRenderDrawColor(g_S.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_S.renderer);
  SDL_RenderPresent(g_S.renderer);
  return 1;
}

void DestroyWindow() {
  if (g_S.texture) SDL_DestroyTexture(g_S.texture);
  if (g_S.renderer) SDL_DestroyRenderer(g_S.renderer);
  if (g_S.window) SDL_DestroyWindow(g_S.window);
  g_S.texture = nullptr;
  g_S.renderer = nullptr;
  g_S.window = nullptr;
  g_S.texW = g_S.texH = 0;
}

int WindowExists() { return g_S.window != nullptr; }
int WindowMinimised() {
  return g_S.window && (SDL_GetWindowFlags(g_S.window) & SDL_WINDOW_MINIMIZED) ? 1 : 0;
}
void GetClientSize(int* w, int* h) {
  if (g_S.window) SDL_GetWindowSize(g_S.window, w, h);
}
void GetWindowPos(int* x, int* y) {
  if (g_S.window) SDL_GetWindowPosition(g_S.window, x, y);
}
void GetCursorPos(int* x, int* y) { SDL_GetMouseState(x, y); }
void SetCursorPos(int x, int y) {
  if (g_S.window) SDL_WarpMouseInWindow(g_S.window, x, y);
}
void ShowCursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

int Present(const void* pixels, int width, int height, int pitch, const PlatRect& dest, int linear) {
  if (!g_S.renderer) return 0;
  if (!g_S.texture || g_S.texW != width || g_S.texH != height) {
    if (g_S.texture) SDL_DestroyTexture(g_S.texture);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, linear ? "linear" : "nearest");
    g_S.texture = SDL_CreateTexture(g_S.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
    if (!g_S.texture) return 0;
    SDL_SetTextureBlendMode(g_S.texture, SDL_BLENDMODE_NONE);
    g_S.texW = width;
    g_S.texH = height;
  }
  if (pixels && SDL_UpdateTexture(g_S.texture, nullptr, pixels, pitch) != 0) return 0;
  SDL_SetRenderDrawColor(g_S.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_S.renderer);
  SDL_Rect r{dest.x, dest.y, dest.w, dest.h};
  if (SDL_RenderCopy(g_S.renderer, g_S.texture, nullptr, &r) != 0) return 0;
  SDL_RenderPresent(g_S.renderer);
  return 1;
}

void SetVsync(int on) {
  g_S.vsync = on;
#if SDL_VERSION_ATLEAST(2, 0, 18)
  if (g_S.renderer) SDL_RenderSetVSync(g_S.renderer, on);
#endif
}

int MessageBox(const std::string& text, const std::string& caption, u32 flags) {
  u32 icon = flags & 0xF0;
  u32 sdlFlags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
  u32 kind = flags & 0xF;
  if (kind == MB_YESNO || kind == MB_OKCANCEL) {
    SDL_MessageBoxButtonData buttons[2];
    bool yesno = kind == MB_YESNO;
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, yesno ? IDYES : IDOK, yesno ? "Yes" : "OK"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, yesno ? IDNO : IDCANCEL, yesno ? "No" : "Cancel"};
    SDL_MessageBoxData data{sdlFlags, g_S.window, caption.c_str(), text.c_str(), 2, buttons, nullptr};
    int id = 0;
    if (SDL_ShowMessageBox(&data, &id) != 0 || id < 0) return yesno ? IDNO : IDCANCEL;
    return id;
  }
  SDL_ShowSimpleMessageBox(sdlFlags, caption.c_str(), text.c_str(), g_S.window);
  return IDOK;
}

int SetClipboard(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

int GetDisplays(std::vector<PlatDisplayInfo>* out) {
  int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect b{}, u{};
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    const char* name = SDL_GetDisplayName(i);
    out->push_back(PlatDisplayInfo{{b.x, b.y, b.w, b.h}, {u.x, u.y, u.w, u.h}, name ? name : ""});
  }
  return (int)out->size();
}

const PlatBackendOps kOps = {Init,          Shutdown,     TimeMs,          Sleep,        PumpEvents,
                             CreateWindow,  DestroyWindow, WindowExists,   WindowMinimised,
                             GetClientSize, GetWindowPos, GetCursorPos,    SetCursorPos, ShowCursor,
                             Present,       SetVsync,     MessageBox,      SetClipboard,
                             GetDisplays};

}  // namespace

const PlatBackendOps* PlatSdl_Ops() { return &kOps; }
