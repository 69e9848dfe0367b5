/*
 * Drives the headless back-end, where the clock, window, input, picture and message boxes exist
 * only in memory. A test injects events or calls the platform functions, then takes the queued
 * messages with DrainMessages and compares their kinds, and reads the resulting state through the
 * same queries the engine uses. The fixture starts the back-end before each test and shuts it down
 * afterwards. Most tests open a window first, through a helper that also empties the queue. The
 * last test runs with no back-end at all.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plat_test_util.h"
#include "platform/plat.h"

namespace {

PlatMsg Msg(u32 kind, u32 w = 0, i32 l = 0, i32 x = 0, i32 y = 0) { return Plat_MakeMsg(kind, w, l, x, y); }

class PlatHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Plat_Init(PLAT_BACKEND_HEADLESS));
    // The record of boxes and the observer are reset by hand, so that no test sees what an earlier
    // one left.
    PlatHeadless_ClearBoxes();
    PlatHeadless_SetBoxObserver(nullptr);
  }
  void OpenWindow() {
    ASSERT_TRUE(Plat_CreateWindow(GAME_TITLE_SJIS, 10, 20, 1280, 720, PLAT_WINDOWED, 0));
    // Creating a window queues its activation and paint messages. They are taken out here so that
    // a test sees only what it causes itself.
    DrainMessages();
  }
  void TearDown() override { Plat_Shutdown(); }
};

TEST_F(PlatHeadless, ClockMovesOnlyWhenToldAndWraps) {
  // The clock starts 16 ms before its 32-bit wrap. Sleeping 0x20 carries it over to 0x10, and the
  // unsigned difference is still 0x20.
  PlatHeadless_SetTime(0xFFFFFFF0u);
  ASSERT_TRUE(Plat_Init(PLAT_BACKEND_HEADLESS));  // a restart keeps the clock
  u32 start = Plat_TimeMs();
  EXPECT_EQ(start, 0xFFFFFFF0u);
  DrainMessages();
  EXPECT_EQ(Plat_TimeMs(), start);
  Plat_Sleep(0x20);
  EXPECT_EQ(Plat_TimeMs(), 0x10u);
  EXPECT_EQ(Plat_TimeMs() - start, 0x20u);
  PlatHeadless_AdvanceTime(5);
  EXPECT_EQ(Plat_TimeMs(), 0x15u);
}

TEST_F(PlatHeadless, QueueKeepsOrderAndStartsEmpty) {
  Plat_PostMessage(Msg(PMSG_USER, 1));
  Plat_PostMessage(Msg(PMSG_USER, 2));
  // Quitting waits its turn behind the two posted messages, and the exit code travels in wParam.
  Plat_PostQuitMessage(7);
  std::vector<PlatMsg> got = DrainMessages();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(got[1].wParam, 2u);
  EXPECT_EQ(got[2].kind, (u32)PMSG_QUIT);
  EXPECT_EQ(got[2].wParam, 7u);
  PlatMsg m;
  EXPECT_FALSE(Plat_PeekMessage(&m));

  Plat_PostMessage(Msg(PMSG_USER));
  // Starting the back-end again throws away what was still queued, unlike the clock, which goes
  // on.
  ASSERT_TRUE(Plat_Init(PLAT_BACKEND_HEADLESS));
  EXPECT_FALSE(Plat_PeekMessage(&m));
}

TEST_F(PlatHeadless, WindowLifeAsTheEngineSeesIt) {
  ASSERT_TRUE(Plat_CreateWindow(GAME_TITLE_SJIS, 10, 20, 1280, 720, PLAT_WINDOWED, 0));
  // A new window is activated and painted, as under a window manager.
  std::vector<PlatMsg> got = DrainMessages();
  EXPECT_EQ(Kinds(got), (std::vector<u32>{PMSG_ACTIVATEAPP, PMSG_ACTIVATE, PMSG_PAINT}));
  EXPECT_EQ(got[1].wParam, PLAT_WA_ACTIVE);
  int w, h, x, y;
  Plat_GetClientSize(&w, &h);
  Plat_GetWindowPos(&x, &y);
  EXPECT_EQ(std::vector<int>({w, h, x, y}), std::vector<int>({1280, 720, 10, 20}));
  EXPECT_FALSE(Plat_TextInputActive());  // stopped once the window exists
  EXPECT_EQ(Plat_WindowMode(), PLAT_WINDOWED);

  ASSERT_TRUE(Plat_SetWindowMode(PLAT_FULLSCREEN_DESKTOP, 10, 20, 1920, 1080, 0));
  got = DrainMessages();
  ASSERT_EQ(Kinds(got), (std::vector<u32>{PMSG_MOVE, PMSG_SIZE}));
  // The window goes to 0, 0 and not to the 10, 20 it was asked for, because this mode covers the
  // desktop.
  EXPECT_EQ(std::vector<int>({got[0].x, got[0].y, got[1].x, got[1].y}), std::vector<int>({0, 0, 1920, 1080}));
  EXPECT_EQ(Plat_WindowMode(), PLAT_FULLSCREEN_DESKTOP);
  ASSERT_TRUE(Plat_SetWindowMode(7, 0, 0, 1920, 1080, 0));  // any other non-zero: desktop
  // The window is already in this mode at this size, so nothing moves and no message is sent.
  EXPECT_TRUE(DrainMessages().empty());
  EXPECT_EQ(Plat_WindowMode(), PLAT_FULLSCREEN_DESKTOP);

  Plat_DestroyWindow();
  EXPECT_FALSE(Plat_WindowExists());
  Plat_GetClientSize(&w, &h);
  // With no window, both sizes read as zero and are not left at their last values.
  EXPECT_EQ(w + h, 0);
  EXPECT_FALSE(Plat_SetWindowMode(PLAT_WINDOWED, 0, 0, 640, 480, 0));
  // A width of zero is refused.
  EXPECT_FALSE(Plat_CreateWindow("", 0, 0, 0, 720, 0, 0));
}

TEST_F(PlatHeadless, InjectedInputDrivesTheStateQueries) {
  OpenWindow();
  u8 keys[PLAT_KEY_COUNT];
  PlatHeadless_InjectEvent(Msg(PMSG_KEY, 40, 1));  // Return down
  PlatHeadless_InjectEvent(Msg(PMSG_KEY, 999, 1));  // no such key: dropped
  Plat_GetKeyboardState(keys);
  EXPECT_EQ(keys[40], 1);
  PlatHeadless_InjectEvent(Msg(PMSG_KEY, 40, 0));
  Plat_GetKeyboardState(keys);
  EXPECT_EQ(keys[40], 0);

  PlatHeadless_InjectEvent(Msg(PMSG_MOUSEMOVE, 0, 0, 100, 50));
  PlatHeadless_InjectEvent(Msg(PMSG_MOUSEMOVE, 0, 0, 103, 45));
  PlatHeadless_InjectEvent(Msg(PMSG_MOUSEBUTTON, 1, 1, 103, 45));
  int x, y;
  Plat_GetCursorPos(&x, &y);
  // Packs both coordinates into one number: 103 and 45 make 103045.
  EXPECT_EQ(x * 1000 + y, 103045);
  // Buttons are a bit mask, so button 1 is bit 1, which has the value 2.
  EXPECT_EQ(Plat_GetMouseButtons(), 2u);
  PlatHeadless_InjectEvent(Msg(PMSG_MOUSEBUTTON, 1, 0, 103, 45));
  EXPECT_EQ(Plat_GetMouseButtons(), 0u);

  PlatPadState pad;
  Plat_GetPadState(&pad);
  EXPECT_FALSE(pad.connected);
  // Input from a pad is enough to mark it connected; no PMSG_PADADDED came before.
  PlatHeadless_InjectEvent(Msg(PMSG_PADBUTTON, 3, 1));
  PlatHeadless_InjectEvent(Msg(PMSG_PADAXIS, 1, 40000));  // beyond SDL's range: clamped
  PlatHeadless_InjectEvent(Msg(PMSG_PADAXIS, 9, 100));    // no such axis: dropped
  Plat_GetPadState(&pad);
  EXPECT_TRUE(pad.connected);
  EXPECT_EQ(pad.buttons, 1u << 3);
  EXPECT_EQ(pad.axes[1], 32767);

  std::vector<PlatMsg> got = DrainMessages();
  // Ten events went in and eight come out, as the unknown key and the unknown axis never reach the
  // queue.
  ASSERT_EQ(Kinds(got), (std::vector<u32>{PMSG_KEY, PMSG_KEY, PMSG_MOUSEMOVE, PMSG_MOUSEMOVE, PMSG_MOUSEBUTTON,
                                          PMSG_MOUSEBUTTON, PMSG_PADBUTTON, PMSG_PADAXIS}));
  // From 100, 50 to 103, 45 is 3 across and -5 down. wParam is unsigned, hence the cast.
  EXPECT_EQ((i32)got[3].wParam, 3);  // movement since the last move, as SDL reports it
  EXPECT_EQ(got[3].lParam, -5);
  // The message carries the clamped value as well, so it agrees with the pad state.
  EXPECT_EQ(got[7].lParam, 32767);

  PlatHeadless_InjectEvent(Msg(PMSG_PADREMOVED, 0));
  Plat_GetPadState(&pad);
  EXPECT_FALSE(pad.connected);
  EXPECT_EQ(pad.buttons, 0u);
}

TEST_F(PlatHeadless, DeactivationReleasesHeldKeysFirst) {
  OpenWindow();
  PlatHeadless_InjectEvent(Msg(PMSG_KEY, 224, 1));  // left Ctrl
  PlatHeadless_InjectEvent(Msg(PMSG_KEY, 4, 1));    // A
  DrainMessages();
  PlatHeadless_InjectEvent(Msg(PMSG_ACTIVATE, PLAT_WA_INACTIVE | (1u << 16)));
  std::vector<PlatMsg> got = DrainMessages();
  // The releases must come before the deactivation, or a key held while the focus goes would stay
  // down for the engine. The application message follows the window's here and precedes it on
  // activation.
  ASSERT_EQ(Kinds(got), (std::vector<u32>{PMSG_KEY, PMSG_KEY, PMSG_ACTIVATE, PMSG_ACTIVATEAPP}));
  // The keys are released by rising code, 4 before 224, though Ctrl was pressed first: 4 * 1000 +
  // 224 is 4224.
  EXPECT_EQ(got[0].wParam * 1000 + got[1].wParam, 4224u);
  EXPECT_EQ(got[0].lParam + got[1].lParam, 0);
  EXPECT_EQ(got[3].wParam, 0u);
  u8 keys[PLAT_KEY_COUNT];
  Plat_GetKeyboardState(keys);
  EXPECT_EQ(keys[4] + keys[224], 0);
  EXPECT_TRUE(Plat_WindowMinimised());

  PlatHeadless_InjectEvent(Msg(PMSG_ACTIVATE, PLAT_WA_CLICKACTIVE));
  EXPECT_EQ(Kinds(DrainMessages()), (std::vector<u32>{PMSG_ACTIVATEAPP, PMSG_ACTIVATE}));
  // Activation without the flag in bit 16 also ends the minimised state.
  EXPECT_FALSE(Plat_WindowMinimised());
}

// Minimising takes the focus as a window system does: the held keys come up first, then the
// deactivation with the minimised flag; a second request changes nothing.
TEST_F(PlatHeadless, MinimisingTakesTheFocusWithIt) {
  OpenWindow();
  PlatHeadless_InjectEvent(Msg(PMSG_ACTIVATE, PLAT_WA_ACTIVE));
  PlatHeadless_InjectEvent(Msg(PMSG_KEY, 224, 1));  // left Ctrl
  DrainMessages();
  Plat_MinimiseWindow();
  std::vector<PlatMsg> got = DrainMessages();
  ASSERT_EQ(Kinds(got), (std::vector<u32>{PMSG_KEY, PMSG_ACTIVATE, PMSG_ACTIVATEAPP}));
  EXPECT_EQ(got[0].lParam, 0);
  EXPECT_EQ(got[1].wParam, PLAT_WA_INACTIVE | (1u << 16));
  EXPECT_TRUE(Plat_WindowMinimised());
  Plat_MinimiseWindow();
  // The window has already lost the focus and has no key held, so there is nothing left to report.
  EXPECT_TRUE(DrainMessages().empty());

  PlatHeadless_InjectEvent(Msg(PMSG_ACTIVATE, PLAT_WA_ACTIVE));
  DrainMessages();
  EXPECT_FALSE(Plat_WindowMinimised());
}

TEST_F(PlatHeadless, TextArrivesOnlyWhileTextInputRuns) {
  OpenWindow();
  PlatMsg t = Msg(PMSG_TEXTINPUT);
  std::strcpy(t.text, "\x82\xA0");  // あ
  // Text injected before text input starts is dropped and does not wait in the queue, which is why
  // it is injected again below.
  PlatHeadless_InjectEvent(t);
  EXPECT_TRUE(DrainMessages().empty());

  Plat_StartTextInput();
  Plat_SetTextInputRect(0, 680, 1280, 40);
  EXPECT_EQ(PlatHeadless_TextInputRect().y, 680);
  PlatHeadless_InjectEvent(t);
  PlatMsg e = Msg(PMSG_TEXTEDIT, 0, 0, 2, 2);
  std::strcpy(e.text, "\x82\xA9\x82\xC8");  // かな
  PlatHeadless_InjectEvent(e);
  std::vector<PlatMsg> got = DrainMessages();
  ASSERT_EQ(Kinds(got), (std::vector<u32>{PMSG_TEXTINPUT, PMSG_TEXTEDIT}));
  EXPECT_STREQ(got[0].text, "\x82\xA0");
  // The event went in with a wParam of 0. The back-end fills in the length of the text in bytes,
  // two kana of two bytes each.
  EXPECT_EQ(got[1].wParam, 4u);
  std::string comp;
  int cursor, sel;
  Plat_GetTextComposition(&comp, &cursor, &sel);
  EXPECT_EQ(comp, "\x82\xA9\x82\xC8");
  // Cursor and selection length are both 2, packed as 2 * 10 + 2.
  EXPECT_EQ(cursor * 10 + sel, 22);

  Plat_StopTextInput();
  Plat_GetTextComposition(&comp, &cursor, &sel);
  // Stopping discards the unfinished composition, so the next input does not begin with old text.
  EXPECT_TRUE(comp.empty());
}

TEST_F(PlatHeadless, KeepsTheLastPresentedPicture) {
  // 3x2 pixels in rows of 16 bytes: the padding must not reach the picture.
  std::vector<u8> src(16 * 2, 0xEE);
  // Fills the 12 pixel bytes of each row with a running count, 0 to 11 and then 12 to 23. The
  // bytes from 12 to 15 stay 0xEE and would break the count if they were copied.
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 12; ++i) src[(size_t)(y * 16 + i)] = (u8)(y * 12 + i);
  PlatRect dest{0, 0, 1280, 720};
  EXPECT_FALSE(Plat_PresentXrgb(src.data(), 3, 2, 16, dest, 1));  // no window yet
  OpenWindow();
  ASSERT_TRUE(Plat_PresentXrgb(src.data(), 3, 2, 16, dest, 1));
  EXPECT_FALSE(Plat_PresentXrgb(nullptr, 3, 2, 16, dest, 1));
  EXPECT_FALSE(Plat_PresentXrgb(src.data(), 3, 2, 11, dest, 1));  // pitch below a row
  EXPECT_FALSE(Plat_PresentXrgb(src.data(), 0, 2, 16, dest, 1));
  EXPECT_FALSE(Plat_PresentXrgb(src.data(), 3, -1, 16, dest, 1));
  // The refused calls neither count nor touch the kept picture.
  EXPECT_EQ(PlatHeadless_PresentCount(), 1u);
  std::vector<u8> pic;
  int w, h;
  ASSERT_TRUE(PlatHeadless_LastPicture(&pic, &w, &h));
  EXPECT_EQ(w * 10 + h, 32);
  // 3 by 2 pixels at 4 bytes each, packed with no padding.
  ASSERT_EQ(pic.size(), 24u);
  for (size_t i = 0; i < pic.size(); ++i) EXPECT_EQ(pic[i], (u8)i) << i;
}

// Global because Observe is a plain function and has no object to keep its results in.
std::vector<std::string> g_Observed;
void Observe(const PlatRecordedBox& b) { g_Observed.push_back(b.captionUtf8 + ": " + b.textUtf8); }

TEST_F(PlatHeadless, BoxesAreRecordedAndAnswered) {
  g_Observed.clear();
  PlatHeadless_SetBoxObserver(Observe);
  EXPECT_EQ(Plat_MessageBox("\x95\x5C", GAME_TITLE_SJIS, MB_ICONERROR), IDOK);
  // With the headless back-end running, each question is answered with yes or OK, so a test does
  // not wait for a player.
  EXPECT_EQ(Plat_MessageBox("q", "c", MB_YESNO), IDYES);
  EXPECT_EQ(Plat_MessageBox("q", "c", MB_OKCANCEL), IDOK);
  ASSERT_EQ(PlatHeadless_Boxes().size(), 3u);
  EXPECT_EQ(PlatHeadless_Boxes()[0].flags, MB_ICONERROR);
  // The box was given in Shift-JIS and is recorded in UTF-8.
  EXPECT_EQ(g_Observed.front(), "ほろもにかぬて: 表");
  PlatHeadless_SetBoxObserver(nullptr);
}

TEST_F(PlatHeadless, WhatThePlayerWouldSeeOrFeel) {
  OpenWindow();
  // The literal is split because a hex escape takes every hex digit that follows, and a, b and c
  // are hex digits.
  EXPECT_TRUE(Plat_SetClipboardText("\x82\xA0" "abc"));
  EXPECT_EQ(PlatHeadless_ClipboardUtf8(), "あabc");

  Plat_ShowCursor(0);
  Plat_SetCursorShape(PLAT_CURSOR_HAND);
  // Hidden counts as 0, so the sum equals the shape alone. Hiding the cursor does not stop its
  // shape from being set.
  EXPECT_EQ(PlatHeadless_CursorShown() * 10 + PlatHeadless_CursorShape(), PLAT_CURSOR_HAND);
  Plat_SetCursorShape(5);  // unknown shapes are the arrow
  EXPECT_EQ(PlatHeadless_CursorShape(), PLAT_CURSOR_ARROW);
  Plat_SetVsync(1);
  EXPECT_EQ(PlatHeadless_Vsync(), 1);

  int strength;
  u32 ms;
  EXPECT_FALSE(Plat_PadRumble(500, 100));  // no pad
  PlatHeadless_InjectEvent(Msg(PMSG_PADADDED, 0));
  EXPECT_TRUE(Plat_PadRumble(1500, 250));
  PlatHeadless_LastRumble(&strength, &ms);
  // The strength is kept between 0 and 1000: 1500 becomes 1000, and the -3 below becomes 0.
  EXPECT_EQ(strength, 1000);
  EXPECT_EQ(ms, 250u);
  EXPECT_TRUE(Plat_PadRumble(-3, 0));
  PlatHeadless_LastRumble(&strength, &ms);
  EXPECT_EQ(strength, 0);
}

TEST(PlatSystem, OsVersionNamesTheSystem) {
  std::string v = Plat_GetOsVersionString();
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(v.rfind("Linux ", 0), 0u) << v;
}

}  // namespace

namespace {

// Before any back-end runs nobody can answer: the box goes to stderr and the answer is the
// cautious one.
TEST(PlatBoxes, UnshownBoxesGetTheCautiousAnswer) {
  // Tests before this one in the same process have run a back-end, so it is shut down here
  // whatever the order.
  Plat_Shutdown();
  PlatHeadless_ClearBoxes();
  // The same box is answered IDYES while the headless back-end runs. One that offers only OK gets
  // IDOK either way.
  EXPECT_EQ(Plat_MessageBox("q", "c", MB_YESNO), IDNO);
  EXPECT_EQ(Plat_MessageBox("q", "c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(Plat_MessageBox("q", "c", MB_ICONERROR), IDOK);
  EXPECT_EQ(PlatHeadless_Boxes().size(), 3u);  // still recorded
}

}  // namespace
