/*
 * Checks how window messages become the input of a frame: held, pressed and released words for
 * keys and pad, and movement, buttons and wheel for the mouse. Messages are gathered by
 * Inp_HandleMessage and turned into one frame's state by Inp_CollectFrameInput, so events must be
 * delivered before the collection. Later tests cover the pointer's centring, hiding and gliding
 * and the key repeat records. The engine keeps this state in globals, which the fixture clears
 * before each test.
 */
#include <gtest/gtest.h>

#include "app/input.h"
#include "app/input_devices.h"
#include "app/window.h"
#include "game_settings.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "test_support.h"

namespace {

// Scancodes as USB keyboards number them, not Windows virtual key codes.
constexpr u32 kReturn = 40, kKeypadEnter = 88, kUp = 82, kLeftCtrl = 224;

PlatMsg Key(u32 scancode, bool down) { return Plat_MakeMsg(PMSG_KEY, scancode, down); }
// wParam is unsigned, so a negative dx travels as its wrapped 32-bit value; dy goes into lParam,
// which takes negative numbers directly.
PlatMsg Move(int dx, int dy) { return Plat_MakeMsg(PMSG_MOUSEMOVE, (u32)dx, dy); }
PlatMsg PadButton(u32 b, bool down) { return Plat_MakeMsg(PMSG_PADBUTTON, b, down); }
PlatMsg PadAxis(u32 a, int v) { return Plat_MakeMsg(PMSG_PADAXIS, a, v); }

class Input : public ::testing::Test {
 protected:
  // Run again for each case of PadBits, so it must leave nothing held. Zeroed settings also mean
  // JoyPad 0, the pad switched off; pad tests have to set the mode afterwards.
  void SetUp() override {
    Test_ResetEngine();
    g_Settings = {};
    g_KeyInput = {};
    g_PadInput = {};
    g_MouseInput = {};
    g_Cursor = {};
    g_MouseMode = 1;
    g_ClientSize = {1280, 720};
    Inp_Init(0);
    Inp_StartTimer();
  }
  // Delivers the events (through the platform, as the window would) and runs the collection.
  void Frame(std::initializer_list<PlatMsg> events = {}) { Frame(std::vector<PlatMsg>(events)); }
  void Frame(const std::vector<PlatMsg>& events) {
    for (const PlatMsg& m : events) {
      // No message loop runs here, so each event is given both to the platform, which keeps its
      // own device state, and to the handler.
      PlatHeadless_InjectEvent(m);
      Inp_HandleMessage(m);
    }
    Inp_CollectFrameInput(&g_KeyInput, &g_PadInput);
  }
};

TEST_F(Input, KeyWordsOverFrames) {
  struct Step {
    std::vector<PlatMsg> events;
    // pressed and released are the changes of held from one frame to the next. A tap within one
    // frame therefore gives held and pressed first, and its release only in the following frame.
    u32 held, pressed, released;
  };
  // Bit 4 stands for Enter. Return and keypad Enter share it, so letting go of one while the other
  // goes down leaves held set and reports no change.
  const u32 ret = 1u << 4;
  std::vector<Step> steps = {
      {{Key(kReturn, true), Key(kReturn, false)}, ret, ret, 0},  // a tap between frames is seen once
      {{}, 0, 0, ret},
      {{Key(kReturn, true)}, ret, ret, 0},                       // held three frames
      {{}, ret, 0, 0},
      {{}, ret, 0, 0},
      {{Key(kReturn, false)}, 0, 0, ret},
      {{Key(kKeypadEnter, true)}, ret, ret, 0},                  // keypad Enter is the same bit
      {{Key(kReturn, true), Key(kKeypadEnter, false)}, ret, 0, 0},
      {{Key(kReturn, false), Key(kUp, true)}, 1, 1, ret},
  };
  int i = 0;
  for (const Step& s : steps) {
    // Only the handler gets these events, so the words must come from the messages alone.
    for (const PlatMsg& m : s.events) Inp_HandleMessage(m);
    Inp_CollectFrameInput(&g_KeyInput, &g_PadInput);
    EXPECT_EQ(g_KeyInput.held, s.held) << "frame " << i;
    EXPECT_EQ(g_KeyInput.pressed, s.pressed) << "frame " << i;
    EXPECT_EQ(g_KeyInput.released, s.released) << "frame " << i;
    ++i;
  }
}

TEST_F(Input, MouseMovementIsSummedOncePerFrame) {
  Frame({Move(2, 1), Move(3, -4)});
  EXPECT_EQ(g_MouseInput.dx, 5);
  EXPECT_EQ(g_MouseInput.dy, -3);
  // A frame without events has to clear the sums, or the last movement would be applied again.
  Frame();
  EXPECT_EQ(g_MouseInput.dx, 0);
  EXPECT_EQ(g_MouseInput.dy, 0);
  PlatMsg wheel;
  wheel.kind = PMSG_MOUSEWHEEL;
  wheel.lParam = -2;
  Frame({wheel});
  // Two notches towards the user, at the usual 120 units a notch.
  EXPECT_EQ(g_MouseInput.wheel, -240);
}

TEST_F(Input, MouseModeThresholds) {
  struct Case {
    int dx;
    u32 keyPressed;
    // Mode 1 means the mouse is in use. A movement of 3 in either direction switches to it and 2
    // does not; a key press switches back, unless the mouse moved in the same frame, as in the
    // last case.
    u32 modeBefore, modeAfter;
  } cases[] = {{2, 0, 0, 0}, {3, 0, 0, 1}, {-3, 0, 0, 1}, {0, 1, 1, 0}, {5, 1, 1, 1}};
  for (const Case& c : cases) {
    g_MouseMode = c.modeBefore;
    g_MouseInput = {};
    g_MouseInput.dx = c.dx;
    InputSnapshot keys = {}, pad = {};
    keys.pressed = c.keyPressed;
    int skip = 0;
    Inp_UpdateMouse(&keys, &pad, 0, &skip);
    EXPECT_EQ(g_MouseMode, c.modeAfter) << c.dx << " " << c.keyPressed;
  }
}

TEST_F(Input, SkipHeldFromCtrlOrPad) {
  Frame({Key(kLeftCtrl, true)});
  int skip = 0;
  Inp_UpdateMouse(&g_KeyInput, &g_PadInput, 0, &skip);
  EXPECT_EQ(skip, 1);
}

TEST_F(Input, InactiveFrameReleasesMouseOnceAndMovesNothing) {
  Frame({Plat_MakeMsg(PMSG_MOUSEBUTTON, 0, 1), Move(10, 0)});
  EXPECT_EQ(g_MouseInput.held, 1);
  // The first call turns the held button into a single release and drops the 10 units of movement.
  // The second finds nothing held, so the release is not repeated on each inactive frame.
  Inp_ReleaseAllForInactiveFrame();
  EXPECT_EQ(g_MouseInput.held, 0);
  EXPECT_EQ(g_MouseInput.released, 1);
  EXPECT_EQ(g_MouseInput.pressed, 0);
  EXPECT_EQ(g_MouseInput.dx, 0);
  Inp_ReleaseAllForInactiveFrame();
  EXPECT_EQ(g_MouseInput.released, 0);
}

TEST_F(Input, PadBits) {
  struct Case {
    i32 mode;
    std::vector<PlatMsg> events;
    // Directions fill the low four bits: up 1, down 2, left 4, right 8, whether they come from the
    // d-pad or the stick. The triggers give bits 12 and 13.
    u32 held;
  } cases[] = {
      {1, {PadButton(0, true)}, 1u << 4},                        // A is button 0
      {1, {PadButton(11, true), PadButton(14, true)}, 1 | 8},    // d-pad up+right: a diagonal
      {1, {PadButton(12, true), PadButton(13, true)}, 2 | 4},    // down+left
      {1, {PadAxis(4, 32767)}, 1u << 12},                        // mode 1: left trigger on the Z axis
      {1, {PadAxis(5, 32767)}, 1u << 13},
      {2, {PadAxis(4, 32767)}, 1u << 12},                        // mode 2: button 10
      {2, {PadAxis(1, -32767)}, 1},                              // stick up
      {2, {PadAxis(1, -15000)}, 0},                              // inside the dead zone
      {2, {PadButton(9, true), PadButton(7, true)}, (1u << 8) | (1u << 14)},  // left shoulder, left stick
      {0, {PadButton(0, true)}, 0},                              // pad switched off
  };
  for (const Case& c : cases) {
    // Buttons stay down until a release arrives, so without a fresh start each case would add its
    // bits to the next.
    SetUp();
    g_Settings.JoyPad = c.mode;
    Frame(c.events);
    EXPECT_EQ(g_PadInput.held, c.held) << "mode " << c.mode << " first event " << c.events[0].wParam;
  }
}

TEST_F(Input, PadXAxisRestingNegativeIsIgnoredUntilZero) {
  g_Settings.JoyPad = 2;
  Frame({PadAxis(0, -32767)});
  // Marks the X axis as resting at a negative value, as if the stick reported left without being
  // touched. The mask 0xC below picks out left and right.
  g_PadXRestedNegative = 1;
  Frame({PadAxis(0, -32767)});
  EXPECT_EQ(g_PadInput.held & 0xC, 0u);
  // The d-pad's left and right work meanwhile.
  Frame({PadButton(14, true)});
  EXPECT_EQ(g_PadInput.held & 0xC, 8u);
  Frame({PadButton(14, false), PadButton(13, true)});
  EXPECT_EQ(g_PadInput.held & 0xC, 4u);
  Frame({PadButton(13, false)});
  EXPECT_EQ(g_PadInput.held & 0xC, 0u);
  // One reading of 0 ends the suspicion, after which the same negative value counts as left again.
  Frame({PadAxis(0, 0)});
  Frame({PadAxis(0, -32767)});
  EXPECT_EQ(g_PadInput.held & 0xC, 4u);
}

TEST_F(Input, ExclusiveFullScreenActivationCentresThePointer) {
  // A 1024 x 768 screen showing the picture cut at the sides: the client centre is the
  // picture's centre.
  ASSERT_EQ(Gfx_CreateViewport(FIT_MODE_SIDE_CUT, 1024, 768, 2048, 2048), 1);
  g_ClientSize = {1024, 768};
  g_FullScreenMode = g_ExclusiveFullScreen = 1;
  Plat_SetCursorPos(-30, 900);
  g_Cursor.gameX = g_Cursor.gameY = -1;
  Wnd_Proc(Plat_MakeMsg(PMSG_ACTIVATE, PLAT_WA_ACTIVE, 0));
  EXPECT_EQ(g_Cursor.clientX, 512);
  EXPECT_EQ(g_Cursor.clientY, 384);
  EXPECT_NEAR(g_Cursor.gameX, 640, 1);
  EXPECT_NEAR(g_Cursor.gameY, 360, 1);
  int x = 0, y = 0;
  Plat_GetCursorPos(&x, &y);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 384);
  // These globals would otherwise put later tests into full screen.
  g_FullScreenMode = g_ExclusiveFullScreen = 0;
  Gfx_DestroyViewport();
}

TEST_F(Input, CursorHidesAfterItsIdleTime) {
  struct Case {
    i32 setting;
    // The limit itself still shows the pointer: with setting 0 it is visible at 5000 ms and gone
    // at 5001. Setting 2 keeps it even after 1000 seconds.
    u32 restMs;
    u32 shown;
  } cases[] = {{0, 5000, 1}, {0, 5001, 0}, {1, 30000, 1}, {1, 30001, 0}, {2, 1000000, 1}};
  for (const Case& c : cases) {
    g_Settings.CursorHide = c.setting;
    g_Cursor = {};
    g_Cursor.shown = 1;
    // Equal current and last positions mean that the pointer has not moved, so the rest time
    // counts.
    g_Cursor.clientX = g_Cursor.lastX = 100;
    g_Cursor.clientY = g_Cursor.lastY = 100;
    Inp_UpdateCursorVisibility(c.restMs, 0);
    EXPECT_EQ(g_Cursor.shown, c.shown) << c.setting << " " << c.restMs;
  }
  g_Cursor.clientX = 101;  // a move shows it again
  g_Cursor.shown = 0;
  Inp_UpdateCursorVisibility(15, 0);
  EXPECT_EQ(g_Cursor.shown, 1u);
}

TEST_F(Input, CursorGlideAtHalfTimeAndAtTheEnd) {
  g_Settings.Dialog = 1;
  g_Cursor.clientX = 100;
  g_Cursor.clientY = 100;
  PlatHeadless_SetTime(1000);
  // From (100, 100) at time 1000, the halfway point at 1125 is (314, 282); the y distance of 365
  // halves to 182 in whole numbers.
  Inp_StartCursorGlide(528, 465, 250);
  Inp_StepCursorGlide(1125, g_MainWindow);
  EXPECT_EQ(g_Cursor.clientX, 100 + (528 - 100) / 2);
  EXPECT_EQ(g_Cursor.clientY, 100 + (465 - 100) / 2);
  EXPECT_EQ(g_Cursor.glideActive, 1u);
  Inp_StepCursorGlide(1250, g_MainWindow);
  EXPECT_EQ(g_Cursor.clientX, 528);
  EXPECT_EQ(g_Cursor.glideActive, 0u);
  // With the pointer's movement disabled, a glide must not even start.
  g_Settings.DisableCursor = 1;
  Inp_StartCursorGlide(0, 0, 250);
  EXPECT_EQ(g_Cursor.glideActive, 0u);
}

TEST_F(Input, KeyRepeatRecordsFollowPressAndRelease) {
  InputSnapshot keys = {}, pad = {};
  keys.pressed = keys.held = 1;  // Up
  pad.pressed = pad.held = 1u << 13;
  Inp_TrackKeyRepeat(&keys, &pad, 700);
  EXPECT_EQ(g_KeyRepeat[0].held, 1u);
  EXPECT_EQ(g_KeyRepeat[0].pressTime, 700u);
  // Keys and pad buttons share one table of records: bit 0 of the keys is record 0, bit 13 of the
  // pad is record 15.
  EXPECT_EQ(g_KeyRepeat[15].held, 1u);
  keys = {};
  keys.released = 1;
  Inp_TrackKeyRepeat(&keys, &pad, 715);
  EXPECT_EQ(g_KeyRepeat[0].held, 0u);
}

}  // namespace
