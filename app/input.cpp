/*
 * Turns the input gathered since the last frame into held, pressed and released bits for keys, pad
 * and mouse, and lets them drive the interface and the cursor. Inp_CollectFrameInput comes first,
 * because Inp_UpdateMouse and Inp_TrackKeyRepeat act on the edges it computes. Edges come from
 * comparing with the previous held word, so the same snapshots must be passed every frame.
 * Inp_UpdateMouse also advances a running glide, and its result tells Inp_UpdateCursorVisibility
 * whether to restart the idle count.
 */
#include "app/input.h"

#include <cstdlib>

#include "app/settings.h"
#include "app/window.h"
#include "app/winmain.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "text/msg_draw.h"
#include "ui/click_map.h"
#include "ui/key_dispatch.h"
#include "ui/mouse_dispatch.h"

InputSnapshot g_KeyInput;
InputSnapshot g_PadInput;
MouseInput g_MouseInput;
CursorState g_Cursor;
KeyRepeatRecord g_KeyRepeat[KEY_REPEAT_COUNT];
u32 g_MouseMode = 1;

// The index is the key bit: entries 6 and 7 are left and right Ctrl, the bits 0xC0 that
// Inp_UpdateMouse tests for skipping.
const u8 KEY_BIT_SCANCODES[28] = {200, 208, 203, 205, 28, 57, 29, 157, 15, 1,  59, 60, 61, 62,
                                  56,  64,  65,  66,  67, 68, 87, 88,  82, 79, 199, 207, 201, 209};

namespace {

// held ^ old leaves the bits that changed. With old 0011 and held 0110 that is 0101, so pressed is
// 0100 and released 0001.
void SetWord(InputSnapshot* s, u32 held) {
  u32 old = s->held;
  s->held = held;
  s->pressed = held & (held ^ old);
  s->released = old & (held ^ old);
}

bool Down(u8 b) { return (b & 0x80) != 0; }

// Tracked repeat records: arrows (key bits 0..3) in 0..3, pad directions in 8..11, then pad
// bits 8, 9, 12, 13.
struct Tracked {
  int record;
  int bit;
};
const Tracked kKeyTracked[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
const Tracked kPadTracked[] = {{8, 0}, {9, 1}, {10, 2}, {11, 3}, {12, 8}, {13, 9}, {14, 12}, {15, 13}};

void Track(const InputSnapshot* s, const Tracked* t, int n, u32 now) {
  for (int i = 0; i < n; ++i) {
    u32 bit = 1u << t[i].bit;
    KeyRepeatRecord& r = g_KeyRepeat[t[i].record];
    if (s->pressed & bit) r = {1, now};
    if (s->released & bit) r.held = 0;
  }
}

bool GlideAllowed() { return g_Settings.Dialog != 0 && g_Settings.DisableCursor == 0; }

// Stores the position itself, since Inp_UpdateMouse does not ask the platform for it during a
// glide.
void MoveSystemCursor(i32 x, i32 y) {
  g_Cursor.clientX = x;
  g_Cursor.clientY = y;
  Gfx_WindowToGame(x, y, &g_Cursor.gameX, &g_Cursor.gameY);
  Plat_SetCursorPos(x, y);
}

}  // namespace

int Inp_CollectFrameInput(InputSnapshot* keys, InputSnapshot* pad) {
  // Later events go to the other half, so this one stays unchanged until the next take zeroes it.
  u32 h = Inp_TakeFilledHalf();
  const u8* k = g_InputAccum.keys[h];

  // The top four bits have no key and are carried over, so they never show an edge here.
  u32 held = keys->held & 0xF0000000u;
  for (int bit = 0; bit < 28; ++bit)
    if (Down(k[KEY_BIT_SCANCODES[bit]])) held |= 1u << bit;
  // Pressing one Enter while the other is down gives no new press, as both share the bit.
  if (Down(k[DIK_NUMPADENTER])) held |= 1u << 4;
  SetWord(keys, held);

  const u8* m = g_InputAccum.mouse[h];
  g_MouseInput.dx = g_InputAccum.dx[h];
  g_MouseInput.dy = g_InputAccum.dy[h];
  g_MouseInput.wheel = g_CmdNoWheel ? 0 : g_InputAccum.dz[h];
  u16 buttons = 0;
  for (int i = 0; i < INPUT_MOUSE_BUTTONS; ++i)
    if (Down(m[i])) buttons |= (u16)(1u << i);
  // Swapped before the edges are taken, so everything later sees logical buttons: 01 becomes 10,
  // and bits 2 and up stay.
  if (g_SwapMouseButtons) buttons = (u16)((buttons & ~3u) | ((buttons & 1) << 1) | ((buttons >> 1) & 1));
  u16 oldButtons = g_MouseInput.held;
  g_MouseInput.held = buttons;
  g_MouseInput.pressed = (u16)(buttons & (buttons ^ oldButtons));
  g_MouseInput.released = (u16)(oldButtons & (buttons ^ oldButtons));

  if (!g_PadOpen || g_Settings.JoyPad == 0) {
    *pad = {};
    return 1;
  }
  const InputPadState& p = g_InputAccum.pad[h];
  pad->axisX = p.lRx;
  pad->axisY = p.lRy;
  u32 dirs = g_InputAccum.padDirections[h];
  // An X axis that rested below zero when the pad was opened is not a push until it has
  // once read exactly 0; the d-pad's left and right still are.
  if (g_PadXRestedNegative) {
    if (p.lX == 0) {
      g_PadXRestedNegative = 0;
    } else {
      // 0xC is left and right. Up and left from the stick (0101) with a centred d-pad leaves only
      // up (0001).
      dirs = (dirs & ~0xCu) | (g_InputAccum.povDirections[h] & 0xCu);
    }
  }
  u32 padHeld = (pad->held & 0xFFFF0000u) | dirs;
  for (int i = 0; i < 8; ++i)
    if (Down(p.buttons[i])) padHeld |= 1u << (4 + i);
  // On the shared Z axis two fully pulled triggers cancel to 0 and set neither bit; read as
  // buttons 10 and 11 they set both.
  if (g_Settings.JoyPad == 1) {
    if (p.lZ > 0) padHeld |= 1u << 12;
    if (p.lZ < 0) padHeld |= 1u << 13;
  } else {
    if (Down(p.buttons[10])) padHeld |= 1u << 12;
    if (Down(p.buttons[11])) padHeld |= 1u << 13;
  }
  if (Down(p.buttons[8])) padHeld |= 1u << 14;
  if (Down(p.buttons[9])) padHeld |= 1u << 15;
  SetWord(pad, padHeld);
  return 1;
}

void Inp_ReleaseAllForInactiveFrame() {
  // A second call in a row finds held already 0, so released becomes 0 as well.
  for (InputSnapshot* s : {&g_KeyInput, &g_PadInput}) SetWord(s, 0);
  // The mouse as the keys: a held button is released once, and nothing moves, so frames
  // that run in the background cannot replay a click.
  u16 held = g_MouseInput.held;
  g_MouseInput = {};
  g_MouseInput.released = held;
}

int Inp_UpdateMouse(InputSnapshot* keys, InputSnapshot* pad, u32 now, int* skipHeld) {
  int mouseActive = 0;
  if (keys->pressed || pad->pressed) {
    g_MouseMode = 0;
    g_Cursor.glideActive = 0;
  }
  // Tested after the keys, so the mouse wins when both are used in one frame. Movement of up to 2
  // units is ignored; 3 switches the mode.
  if (std::abs(g_MouseInput.dx) > 2 || std::abs(g_MouseInput.dy) > 2 || std::abs(g_MouseInput.wheel) > 2 ||
      g_MouseInput.pressed)
    g_MouseMode = 1;
  Ui_OnKeysAndPad(g_MainWindow, now, keys, pad);
  *skipHeld = (keys->held & 0xC0) || (pad->held & (1u << 13)) ? 1 : 0;
  if (g_MouseMode != 1) return mouseActive;
  // While the pointer glides, mouse moves and clicks are not dispatched.
  if (g_Cursor.glideActive) {
    Inp_StepCursorGlide(now, g_MainWindow);
    return mouseActive;
  }
  Plat_GetCursorPos(&g_Cursor.clientX, &g_Cursor.clientY);
  Gfx_WindowToGame(g_Cursor.clientX, g_Cursor.clientY, &g_Cursor.gameX, &g_Cursor.gameY);
  i32 gx = g_Cursor.gameX, gy = g_Cursor.gameY;
  if (gx < 0 || gx >= SCREEN_WIDTH || gy < 0 || gy >= SCREEN_HEIGHT) return mouseActive;
  Ui_OnMouseMove(gx, gy, g_MouseInput.wheel);
  // The left button counts as active for as long as it is held, the others only in the frame of
  // their press.
  if (g_MouseInput.held & 1) mouseActive = 1;
  if (g_MouseInput.pressed & 1) Ui_OnLeftClick(g_MainWindow, gx, gy);
  if (g_MouseInput.released & 1) Ui_OnLeftButtonUp();
  if (g_MouseInput.pressed & 2) {
    Ui_OnRightClick(g_MainWindow);
    mouseActive = 1;
  }
  if (g_MouseInput.pressed & 0xC) mouseActive = 1;
  // A click in the click map survives frames that press one of buttons 0..3 and is dropped in the
  // first without.
  if (!(g_MouseInput.pressed & 0xF)) ClickMap_ClearClick();
  return mouseActive;
}

void Inp_TrackKeyRepeat(const InputSnapshot* keys, const InputSnapshot* pad, u32 now) {
  Track(keys, kKeyTracked, 4, now);
  Track(pad, kPadTracked, 8, now);
}

void Inp_UpdateCursorVisibility(u32 elapsed, int mouseActive) {
  Text_UpdateLinkHover(g_Cursor.gameX, g_Cursor.gameY);
  bool inside = g_Cursor.clientX >= 0 && g_Cursor.clientX < g_ClientSize.width && g_Cursor.clientY >= 0 &&
                g_Cursor.clientY < g_ClientSize.height;
  if (inside && g_Cursor.clientX == g_Cursor.lastX && g_Cursor.clientY == g_Cursor.lastY && !mouseActive) {
    if (g_Cursor.shown) {
      g_Cursor.idleMs += elapsed;
      // Any CursorHide other than 0 or 1 gives limit 0, which means the cursor is not hidden for
      // idling.
      u32 limit = g_Settings.CursorHide == 0 ? 5000 : g_Settings.CursorHide == 1 ? 30000 : 0;
      if (limit && g_Cursor.idleMs > limit) {
        Plat_ShowCursor(0);
        g_Cursor.shown = 0;
      }
    }
  } else {
    g_Cursor.idleMs = 0;
    if (!g_Cursor.shown) {
      Plat_ShowCursor(1);
      g_Cursor.shown = 1;
    }
  }
  g_Cursor.lastX = g_Cursor.clientX;
  g_Cursor.lastY = g_Cursor.clientY;
}

void Inp_StartCursorGlide(int gameX, int gameY, u32 durationMs) {
  if (!GlideAllowed()) return;
  g_Cursor.shown = 1;
  Gfx_GameToWindow(gameX, gameY, &g_Cursor.glideToX, &g_Cursor.glideToY);
  g_Cursor.glideFromX = g_Cursor.clientX;
  g_Cursor.glideFromY = g_Cursor.clientY;
  g_Cursor.glideStart = Plat_TimeMs();
  g_Cursor.glideDuration = durationMs;
  g_Cursor.glideActive = 1;
}

void Inp_GlideCursorBack() {
  if (!GlideAllowed()) return;
  // Saved first, because the start point is overwritten below. The ends trade places, so another
  // call glides forth again.
  i32 backX = g_Cursor.glideFromX, backY = g_Cursor.glideFromY;
  g_Cursor.glideToX = backX;
  g_Cursor.glideToY = backY;
  g_Cursor.glideFromX = g_Cursor.clientX;
  g_Cursor.glideFromY = g_Cursor.clientY;
  g_Cursor.glideStart = Plat_TimeMs();
  g_Cursor.glideDuration = 250;
  g_Cursor.glideActive = 1;
}

void Inp_StepCursorGlide(u32 now, u32) {
  // Unsigned subtraction stays right when the millisecond counter wraps: start 0xFFFFFFF0 and now
  // 0x10 give 32.
  u32 t = now - g_Cursor.glideStart;
  // A duration of 0 also ends here, which keeps the division below from dividing by zero.
  if (t >= g_Cursor.glideDuration) {
    // Ends on its timer even where the platform refuses to move the pointer.
    MoveSystemCursor(g_Cursor.glideToX, g_Cursor.glideToY);
    g_Cursor.glideActive = 0;
    return;
  }
  double f = (double)t / (double)g_Cursor.glideDuration;
  // From 100 to 300 over 250 ms, t = 125 gives f = 0.5 and x = 200.
  i32 x = g_Cursor.glideFromX + (i32)((g_Cursor.glideToX - g_Cursor.glideFromX) * f);
  i32 y = g_Cursor.glideFromY + (i32)((g_Cursor.glideToY - g_Cursor.glideFromY) * f);
  MoveSystemCursor(x, y);
}
