// The key dispatch driven frame by frame: held words per frame in, stand-in calls, state
// and the interface sounds really started on the sound device out.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/input.h"
#include "audio/audio_test_util.h"
#include "audio/system_sound.h"
#include "data/kel_writer.h"
#include "gfx/gfx_test_display.h"
#include "types.h"
#include "ui/key_dispatch.h"
// A 32-bit display with the screen and both scene pages (slots 1, 9 and 10) made and named
// in the transition, as the screens draw into them; null when it could not be made.
std::unique_ptr<GfxTestDisplay> UiTestScreenDisplay();

// Fixture pictures of the screens: a flat frame of one grey placed at (x, y), a mask of
// one value over a frame, the KEL bytes of frames (24 or 8 bits).
KelWriterFrame UiTestRgb(u32 w, u32 h, u8 shade, u32 x = 0, u32 y = 0);
KelWriterFrame UiTestMask(const KelWriterFrame& of, u8 value);
std::vector<u8> UiTestKel(u16 depth, const std::vector<KelWriterFrame>& frames);
// The yes/no dialog's pictures of kinds 1..7 (a box with its two buttons in both looks, an
// empty id mask), added to an archive's members.
void UiTestAddDialogPictures(std::vector<std::pair<std::string, std::vector<u8>>>* files);

// A script of one byte running under the name "story", as a game save needs one; the
// test unloads it (Scr_UnloadScript).
void UiTestRunScript();

// Sounds by name, for readable expectations.
std::string UiSoundName(int sound);

class UiDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame of the main loop's input part: the snapshots built from the held words, the
  // dispatch, the game timers (which age the key-repeat records), 15 ms. Returns the
  // interface sounds started in the frame.
  std::vector<std::string> Frame(u32 keysHeld, u32 padHeld = 0, i32 axisX = 0, i32 axisY = 0);
  // Stand-in calls made since the last look.
  std::vector<std::string> Calls();
  // A message on display that has finished revealing and waits for its click.
  void ShowWaitingMessage();
  // One input step with the pointer over game point (x, y) mapped through the current
  // viewport into the window, the left button pressed or not.
  static void PointAt(i32 x, i32 y, bool press);
  // Steps the running transition (a screen's wipe) to its end, a frame each step.
  void Settle();

  std::unique_ptr<SoundFixture> sound_;
  InputSnapshot keys_{};
  InputSnapshot pad_{};
};
