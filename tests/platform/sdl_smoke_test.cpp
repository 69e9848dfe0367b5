/*
 * Takes one SDL window through text input, presenting, a resize and its destruction in a single
 * test, as the steps share that window and its order of states.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "plat_test_util.h"
#include "platform/plat.h"

namespace {

// Runs the SDL back-end on SDL's display-less video driver; skipped where there is none.
TEST(PlatSdl, WindowAndPresentOnTheDummyDriver) {
  // Has to be set before Plat_Init, because SDL picks its driver when its video part starts.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!Plat_Init(PLAT_BACKEND_SDL)) {
    unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << "SDL's dummy video driver is not available";
  }
  ASSERT_TRUE(Plat_CreateWindow(GAME_TITLE_SJIS, PLAT_POS_CENTRED, PLAT_POS_CENTRED, 320, 180, 0, 7));
  EXPECT_TRUE(Plat_WindowExists());
  int w, h;
  Plat_GetClientSize(&w, &h);
  // Packs both sizes into one number: 320 by 180 gives 320180.
  EXPECT_EQ(w * 1000 + h, 320180);
  EXPECT_FALSE(Plat_TextInputActive());
  Plat_StartTextInput();
  EXPECT_TRUE(Plat_TextInputActive());
  Plat_StopTextInput();
  EXPECT_FALSE(Plat_TextInputActive());

  // 272 bytes a row for 256 bytes of pixels; the later calls use rows without padding.
  const int pitch = 64 * 4 + 16;  // rows with padding
  std::vector<u8> pixels((size_t)pitch * 36, 0x80);
  EXPECT_TRUE(Plat_PresentXrgb(pixels.data(), 64, 36, pitch, PlatRect{0, 0, 320, 180}, 1));
  EXPECT_TRUE(Plat_PresentXrgb(pixels.data(), 64, 36, 64 * 4, PlatRect{40, 0, 240, 180}, 0));
  Plat_SetVsync(1);
  EXPECT_TRUE(Plat_PresentXrgb(pixels.data(), 32, 18, 32 * 4, PlatRect{0, 0, 320, 180}, 1));
  Plat_SetCursorShape(PLAT_CURSOR_HAND);
  DrainMessages();

  u8 keys[PLAT_KEY_COUNT];
  Plat_GetKeyboardState(keys);
  int held = 0;
  for (u8 k : keys) held += k;
  EXPECT_EQ(held, 0);

  ASSERT_TRUE(Plat_SetWindowMode(PLAT_WINDOWED, PLAT_POS_CENTRED, PLAT_POS_CENTRED, 400, 240, 0));
  DrainMessages();
  Plat_GetClientSize(&w, &h);
  EXPECT_EQ(w * 1000 + h, 400240);

  Plat_DestroyWindow();
  EXPECT_FALSE(Plat_WindowExists());
  // With no window left, presenting must report failure and not crash.
  EXPECT_FALSE(Plat_PresentXrgb(pixels.data(), 64, 36, 64 * 4, PlatRect{0, 0, 320, 180}, 1));
  Plat_Shutdown();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
