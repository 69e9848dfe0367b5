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
#include "types.h"
#include "ui/key_dispatch.h"

// Sounds by name, for readable expectations.
std::string UiSoundName(int sound);

// Fixture pictures for the screens: a 24-bit frame of one grey shade placed at (x, y), an
// 8-bit frame of one value over the same area, and the KEL bytes of frames.
KelWriterFrame Test_GreyFrame(u32 w, u32 h, u8 shade, u32 x = 0, u32 y = 0);
KelWriterFrame Test_MaskOf(const KelWriterFrame& of, u8 value);
std::vector<u8> Test_KelBytes(u16 depth, const std::vector<KelWriterFrame>& frames);
// The yes/no dialog of every kind (a box with its two buttons in both looks) and its id
// map, appended as archive members.
void Test_AddYesNoPictures(std::vector<std::pair<std::string, std::vector<u8>>>* files);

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

  std::unique_ptr<SoundFixture> sound_;
  InputSnapshot keys_{};
  InputSnapshot pad_{};
};
