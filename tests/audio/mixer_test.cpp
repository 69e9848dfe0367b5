/*
 * Drives the software mixer by hand and checks its results sample by sample. A typical test
 * creates a buffer, writes 16-bit samples through the locked pointers, starts it and pulls
 * interleaved stereo frames with SndMix_Render. Sizes and cursors count bytes in the buffer's own
 * format, while a render length counts output frames, so the expected cursors come from converting
 * one into the other. SndMix_Render takes no buffer argument and mixes whatever is playing, so the
 * tests release their buffers before the next one renders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "audio/sound_stream.h"

namespace {

TEST(SoundLevels, VolumeAndPanTables) {
  // The values follow 2000 * log10(v / 1000), cut towards zero: 500 gives -602, and 999 gives
  // -0.87, hence 0 and not -1. At 0 and below there is no finite logarithm, so the floor of -10000
  // applies.
  const std::pair<i32, i32> volume[] = {{-5, -10000}, {0, -10000}, {1, -6000}, {500, -602},
                                        {999, 0},     {1000, 0},   {2000, 0},  {100, -2000}};
  for (auto [v, db] : volume) EXPECT_EQ(Snd_VolumeToDb(v), db) << v;
  // The same curve applied to what is left of the far side: -500 leaves 0.5, so -602, and -999
  // leaves 0.001, so -6000. The sign tells the side.
  const std::pair<i32, i32> pan[] = {{-1500, -10000}, {-1000, -10000}, {-500, -602}, {-1, 0},     {0, 0},
                                     {1, 0},          {500, 602},      {1000, 10000}, {1500, 10000}, {-999, -6000}};
  for (auto [p, ds] : pan) EXPECT_EQ(Snd_PanToDsPan(p), ds) << p;
}

// A mono 44.1 kHz buffer holding a ramp, mixed in pieces: the cursor moves by exactly what
// was mixed, the samples come out unchanged on both sides, and a stop keeps the cursor.
TEST(SoundMixer, CursorAdvancesByWhatWasMixedAndStopKeepsIt) {
  SndBuffer* b = SndBuf_Create(1, 44100, 2000);
  ASSERT_NE(b, nullptr);
  void *p1, *p2;
  u32 n1, n2;
  ASSERT_TRUE(SndBuf_Lock(b, 0, 2000, &p1, &n1, &p2, &n2));
  for (int i = 0; i < 1000; ++i) ((i16*)p1)[i] = (i16)(i * 10);
  SndBuf_Unlock(b, p1, n1, p2, n2);
  std::vector<i16> out(2 * 300);
  SndMix_Render(out.data(), 300);
  EXPECT_EQ(SndBuf_GetPlayCursor(b), 0u) << "a buffer that does not play does not move";
  ASSERT_TRUE(SndBuf_Play(b, 1));
  // 300 mono frames of two bytes each put the cursor at 600, and the last of them, frame 299,
  // holds 299 * 10 = 2990.
  SndMix_Render(out.data(), 300);
  EXPECT_EQ(SndBuf_GetPlayCursor(b), 600u);
  EXPECT_EQ(out[2 * 299], 2990);
  EXPECT_EQ(out[2 * 299 + 1], 2990);
  SndBuf_Stop(b);
  SndMix_Render(out.data(), 300);
  EXPECT_EQ(SndBuf_GetPlayCursor(b), 600u);
  EXPECT_EQ(out[0], 0);
  SndBuf_Play(b, 1);
  SndMix_Render(out.data(), 1);
  EXPECT_EQ(out[0], 3000) << "playing again resumes where it stopped";
  // Looping: frames 301..999, then 0 and 1 again.
  std::vector<i16> more(2 * 701);
  // The cursor stands at frame 301, so 699 frames reach the end and index 698 is frame 999. The
  // two frames after the wrap leave the cursor at byte 4.
  SndMix_Render(more.data(), 701);
  EXPECT_EQ(SndBuf_GetPlayCursor(b), 4u);
  EXPECT_EQ(more[2 * 698], 9990);
  EXPECT_EQ(more[2 * 699], 0);
  EXPECT_EQ(more[2 * 700], 10);
  SndBuf_Release(b);
}

TEST(SoundMixer, LockGivesTwoPartsWhenTheSpanWraps) {
  SndBuffer* b = SndBuf_Create(2, 44100, 4000);
  ASSERT_NE(b, nullptr);
  void *p1, *p2;
  u32 n1, n2;
  // Only 1000 of the 4000 bytes lie beyond offset 3000, so the other 600 come from the start of
  // the buffer.
  ASSERT_TRUE(SndBuf_Lock(b, 3000, 1600, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(n2, 600u);
  EXPECT_EQ((u8*)p1 - (u8*)p2, 3000);
  ASSERT_TRUE(SndBuf_Lock(b, 0, 4000, &p1, &n1, &p2, &n2));
  EXPECT_EQ(n1, 4000u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_FALSE(SndBuf_Lock(b, 4000, 4, &p1, &n1, &p2, &n2));
  EXPECT_FALSE(SndBuf_Lock(b, 0, 4004, &p1, &n1, &p2, &n2));
  EXPECT_EQ(SndBuf_Create(2, 44100, 4002), nullptr) << "not a whole number of frames";
  EXPECT_EQ(SndBuf_Create(3, 44100, 6000), nullptr);
  SndBuf_Release(b);
}

// A one-shot 22,050 Hz buffer: half a frame per output frame, interpolated, and it stops
// at its end with the cursor back at 0.
TEST(SoundMixer, ResamplesAndStopsOneShotsAtTheEnd) {
  SndBuffer* b = SndBuf_Create(1, 22050, 200);
  ASSERT_NE(b, nullptr);
  void *p1, *p2;
  u32 n1, n2;
  SndBuf_Lock(b, 0, 200, &p1, &n1, &p2, &n2);
  for (int i = 0; i < 100; ++i) ((i16*)p1)[i] = (i16)(i * 100);
  SndBuf_Play(b, 0);
  std::vector<i16> out(2 * 100);
  // 100 output frames use up 50 source frames, or 100 bytes. Output 10 falls on source frame 5
  // (500), output 11 on 5.5, midway between 500 and 600.
  SndMix_Render(out.data(), 100);
  EXPECT_EQ(SndBuf_GetPlayCursor(b), 100u);
  EXPECT_EQ(out[2 * 10], 500);
  EXPECT_EQ(out[2 * 11], 550);
  std::vector<i16> tail(2 * 150);
  // The 50 source frames left fill 100 output frames; the remaining 50 must be silent.
  SndMix_Render(tail.data(), 150);
  EXPECT_FALSE(SndBuf_IsPlaying(b));
  EXPECT_EQ(SndBuf_GetPlayCursor(b), 0u);
  EXPECT_EQ(tail[2 * 149], 0);
  SndBuf_Release(b);
}

// Volume in hundredths of a decibel, pan as attenuation of the other side, float sums
// clipped at full scale.
TEST(SoundMixer, VolumePanAndClipping) {
  SndBuffer* a = SndBuf_Create(1, 44100, 200);
  SndBuffer* c = SndBuf_Create(1, 44100, 200);
  ASSERT_TRUE(a && c);
  void *p1, *p2;
  u32 n1, n2;
  SndBuf_Lock(a, 0, 200, &p1, &n1, &p2, &n2);
  for (int i = 0; i < 100; ++i) ((i16*)p1)[i] = 20000;
  SndBuf_Lock(c, 0, 200, &p1, &n1, &p2, &n2);
  for (int i = 0; i < 100; ++i) ((i16*)p1)[i] = 20000;
  SndBuf_SetVolume(a, -602);   // half
  SndBuf_SetPan(a, 602);       // left halved again
  SndBuf_Play(a, 1);
  std::vector<i16> out(2 * 10);
  SndMix_Render(out.data(), 10);
  EXPECT_NEAR(out[0], 5000, 5);
  EXPECT_NEAR(out[1], 10000, 10);
  SndBuf_SetVolume(a, 0);
  SndBuf_SetPan(a, 0);
  SndBuf_Play(c, 1);
  // Both buffers are now at full volume and centred, so each side sums to 40000 and is held at
  // 32767 instead of wrapping to a negative sample.
  SndMix_Render(out.data(), 10);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
  SndBuf_SetVolume(a, -10000);
  SndBuf_SetVolume(c, -20000);
  EXPECT_EQ(SndBuf_GetVolume(c), -10000);
  SndMix_Render(out.data(), 10);
  EXPECT_EQ(out[0], 0);
  SndBuf_Release(a);
  SndBuf_Release(c);
}

TEST(SoundMixer, ReverbOnlyWhileStoppedAndOnlyKnownPresets) {
  SndBuffer* b = SndBuf_Create(2, 44100, 4000);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(SndBuf_SetReverb(b, 11));
  EXPECT_EQ(SndBuf_GetReverb(b), 11);
  EXPECT_FALSE(SndBuf_SetReverb(b, 30));
  SndBuf_Play(b, 1);
  EXPECT_FALSE(SndBuf_SetReverb(b, 3));
  SndBuf_Release(b);
}

}  // namespace
