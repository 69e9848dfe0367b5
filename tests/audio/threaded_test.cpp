#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "audio/audio_test_util.h"
#include "audio/mixer.h"
#include "audio/sound_device.h"
#include "game_settings.h"
#include "platform/audio.h"
#include "platform/plat.h"
#include "platform/video.h"

namespace {

// SDL on its dummy drivers for each test; the drivers are named for the test alone.
class SoundThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!Plat_Init(PLAT_BACKEND_SDL)) GTEST_SKIP() << "SDL's dummy drivers are not available";
  }
  void TearDown() override {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
};

// The players' path: SDL's output (its dummy driver) pulling the mix on its own thread
// and every stream on a thread of its own. Waits only for progress, never for a time.
TEST_F(SoundThreads, StreamsRunOnTheirThreadsUnderSdl) {
  TempGameDir dir;
  g_Settings = GameSettings{};
  g_Settings.InstallType = 2;
  Test_WriteArchive("se.arc",
                    {{"a.ogg", Test_OggMember(44100 / 4, 2, 44100)}, {"b.ogg", Test_OggMember(44100 * 30, 2, 44100)}});
  if (!Snd_StartUp(1, 0)) {
    Plat_Shutdown();
    GTEST_SKIP() << "no SDL audio output";
  }
  EXPECT_FALSE(SndStream_Synchronous());
  ASSERT_TRUE(Snd_PlaySeOrVoice(0, "a.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
  ASSERT_TRUE(Snd_PlaySeOrVoice(1, "b.ogg", 0, 1000, -1, 0, 0, 0, 0, 3));
  SoundStream* shortOne = Snd_SlotStream(Snd_Device(), 0);
  SoundStream* longOne = Snd_SlotStream(Snd_Device(), 1);
  for (int i = 0; i < 2000 && shortOne->state.load() != SND_STATE_STOPPED; ++i) Plat_Sleep(5);
  EXPECT_EQ(shortOne->state.load(), SND_STATE_STOPPED) << "the short sound was heard to its end";
  EXPECT_TRUE(SndStream_IsPlaying(longOne));
  for (int i = 0; i < 2000 && longOne->playedBytes.load() == 0; ++i) Plat_Sleep(5);
  EXPECT_GT(longOne->playedBytes.load(), 0u);
  Snd_SetAllPaused(1);
  EXPECT_TRUE(longOne->paused.load());
  Snd_SetAllPaused(0);
  // Replacing and shutting down join the threads.
  ASSERT_TRUE(Snd_PlaySeOrVoice(1, "b.ogg", 0, 1000, -1, 0, 0, 0, 0, 0));
  Snd_ShutDown();
  EXPECT_EQ(SndMix_BufferCount(), 0);
  Plat_Shutdown();
}

// A movie under SDL: decoded ahead on its thread while SDL's output pulls its sound on
// another; the sound's clock moves the picture, a seek and the close happen while both run.
TEST_F(SoundThreads, MovieDecodesOnItsThreadWhileTheMixerPullsItsSound) {
  if (!Test_HaveTool("ffmpeg")) {
    Plat_Shutdown();
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  TempGameDir dir;
  g_Settings = GameSettings{};
  ASSERT_EQ(Test_MakeMovie(dir.path() + "/m.mpg", 160, 120, 3.0, true), 0);
  if (!Snd_StartUp(1, 0)) {
    Plat_Shutdown();
    GTEST_SKIP() << "no SDL audio output";
  }
  PlatVideoDecoder* d = Plat_VideoOpen("m.mpg", 1);
  ASSERT_NE(d, nullptr);
  PlatVideoInfo info;
  Plat_VideoGetInfo(d, &info);
  EXPECT_EQ(info.hasAudio, 1);
  SndBuffer* sound = SndBuf_CreatePull(
      [](void* user, i16* out, int frames) {
        return Plat_VideoReadAudio(static_cast<PlatVideoDecoder*>(user), out, frames);
      },
      d);
  ASSERT_NE(sound, nullptr);
  SndBuf_Play(sound, 1);
  Plat_VideoRun(d);
  std::vector<u8> pixels(160 * 120 * 4);
  const PlatVideoFormat xrgb{32, 0xFF0000, 0xFF00, 0xFF};
  int last = -1;
  for (int i = 0; i < 4000 && Plat_VideoPosition(d) < 5000000; ++i) {
    if (Plat_VideoFrame(d, xrgb, pixels.data(), 160 * 4) == PLAT_VIDEO_FRAME) {
      const u8* c = &pixels[(60 * 160 + 80) * 4];
      last = Test_MovieFrameIndex(c[2], c[1], c[0]);
    }
    Plat_Sleep(2);
  }
  EXPECT_GE(Plat_VideoPosition(d), 5000000) << "the sound's clock ran";
  EXPECT_GE(last, 8);
  ASSERT_EQ(Plat_VideoSeek(d, 0), 1);
  for (int i = 0; i < 200 && Plat_VideoPosition(d) < 1000000; ++i) Plat_Sleep(2);
  EXPECT_EQ(Plat_VideoFrame(d, xrgb, pixels.data(), 160 * 4), PLAT_VIDEO_FRAME);
  SndBuf_Release(sound);
  Plat_VideoClose(d);
  Snd_ShutDown();
  Plat_Shutdown();
}

}  // namespace
