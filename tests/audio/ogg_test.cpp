/*
 * Encodes known tones with sox and oggenc, packs them into archives, plays them through the sound
 * slots and measures what the headless device captured. The tests start a sound, advance the
 * virtual clock past the moments of interest, mix the capture down to mono and look for a
 * frequency at a given time. Times are counted from the first audible sample, so a delay before
 * playback begins does not shift the measurements. The last test uses installed sound files
 * instead and checks only how long they are heard.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_test_util.h"
#include "audio/sound_device.h"
#include "platform/audio.h"
#include "platform/plat.h"

namespace {

std::vector<u8> ReadBytes(const std::string& path) {
  // A file that cannot be opened yields an empty vector, not an error.
  std::ifstream f(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

size_t FirstSound(const std::vector<float>& m) {
  for (size_t i = 0; i < m.size(); ++i)
    if (std::fabs(m[i]) > 1e-3) return i;
  // A silent capture returns the size, one past the last index, which callers can tell from a real
  // position.
  return m.size();
}

size_t LastSound(const std::vector<float>& m) {
  // The test comes before the decrement, so the unsigned index stops cleanly at 0 and an empty
  // vector skips the loop. Silence also gives 0.
  for (size_t i = m.size(); i-- > 0;)
    if (std::fabs(m[i]) > 1e-3) return i;
  return 0;
}

class OggTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Test_HaveTool("sox") || !Test_HaveTool("oggenc")) GTEST_SKIP() << "sox and oggenc are needed";
  }
  std::string Path(const std::string& name) { return fx.dir.path() + "/" + name; }
  // Built before SetUp runs, so the temporary folder and the sound device exist even for a test
  // that is then skipped.
  SoundFixture fx;
};

// Three one-second tones; the loop covers the second. Looping for ever, the third tone
// never sounds; played once, it does.
TEST_F(OggTest, EndlessLoopNeverReachesTheToneAfterIt) {
  // The loop tags count samples: starting at 44100 and lasting 44100, they cover exactly the
  // second from 1.0 to 2.0, the 880 Hz tone.
  std::string cmd = "cd '" + fx.dir.path() +
                    "' && sox -n -r 44100 -c 2 -b 16 a.wav synth 1 sine 440 gain -6 && "
                    "sox -n -r 44100 -c 2 -b 16 b.wav synth 1 sine 880 gain -6 && "
                    "sox -n -r 44100 -c 2 -b 16 c.wav synth 1 sine 1320 gain -6 && sox a.wav b.wav c.wav -b 16 t.wav && "
                    "oggenc -Q -q 5 -c LOOPSTART=44100 -c LOOPLENGTH=44100 -o tones.ogg t.wav";
  ASSERT_EQ(Test_Shell(cmd), 0);
  Test_WriteArchive("bgm.arc", {{"tones.ogg", ReadBytes(Path("tones.ogg"))}});
  // -1 loops for ever and 0 plays the file once.
  for (int loops : {-1, 0}) {
    SCOPED_TRACE(loops);
    PlatHeadless_StartAudioCapture();
    ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), 20, "bgm.arc", "tones.ogg", 1000, loops, 0, 0, "", 0, 0, 0));
    fx.Advance(6000);
    std::vector<float> m = Test_Mono(fx.Captured());
    size_t f0 = FirstSound(m);
    ASSERT_LT(f0, 44100u);
    const double R = 44100;
    // The window of 8820 samples is 0.2 s and holds 88, 176 or 264 whole cycles of the three
    // tones, so one tone hardly leaks into the measurement of another.
    auto at = [&](double sec, double freq) { return Test_Goertzel(m, f0 + (size_t)(sec * R), 8820, freq, R); };
    EXPECT_GT(at(0.4, 440), 0.05);
    EXPECT_GT(at(1.4, 880), 0.05);
    EXPECT_LT(at(1.4, 440), 0.001);
    if (loops < 0) {
      // Quarter-second steps also place windows across the loop seam, such as 2.85 to 3.05 s. The
      // loop holds 880 whole cycles, so the tone continues there in phase.
      for (double t = 2.1; t < 5.5; t += 0.25) {
        EXPECT_GT(at(t, 880), 0.05) << t;
        EXPECT_LT(at(t, 1320), 0.001) << t;
      }
      EXPECT_TRUE(Snd_IsSlotPlaying(Snd_Device(), 20));
    } else {
      EXPECT_GT(at(2.4, 1320), 0.05);
      // Played once, the file ends after three seconds, so at 4.0 s there must be silence.
      EXPECT_LT(at(4.0, 880), 1e-6);
      EXPECT_FALSE(Snd_IsSlotPlaying(Snd_Device(), 20));
    }
    Snd_StopSlot(Snd_Device(), 20);
  }
}

TEST_F(OggTest, MonoAt22050PlaysAtItsPitchAndLength) {
  std::string cmd = "cd '" + fx.dir.path() +
                    "' && sox -n -r 22050 -c 1 -b 16 m.wav synth 2 sine 440 gain -6 && oggenc -Q -o mono.ogg m.wav";
  ASSERT_EQ(Test_Shell(cmd), 0);
  Test_WriteArchive("se.arc", {{"mono.ogg", ReadBytes(Path("mono.ogg"))}});
  ASSERT_TRUE(Snd_PlaySeOrVoice(0, "mono.ogg", 0, 1000, 0, 0, 0, 0, 0, 0));
  fx.Advance(3000);
  std::vector<float> m = Test_Mono(fx.Captured());
  size_t f0 = FirstSound(m), f1 = LastSound(m);
  EXPECT_NEAR((double)(f1 - f0), 2.0 * 44100, 0.01 * 44100);
  // Half a second is measured, starting half a second in. Playing the samples at 44100 Hz without
  // resampling would move the tone to 880 Hz and halve its length; the checks at 220 and 880 rule
  // out an octave error either way.
  EXPECT_GT(Test_Goertzel(m, f0 + 22050, 22050, 440, 44100), 0.1);
  EXPECT_LT(Test_Goertzel(m, f0 + 22050, 22050, 220, 44100), 0.001);
  EXPECT_LT(Test_Goertzel(m, f0 + 22050, 22050, 880, 44100), 0.001);
  // Both sides carry the mono signal.
  const std::vector<i16>& c = fx.Captured();
  EXPECT_EQ(c[2 * (f0 + 1000)], c[2 * (f0 + 1000) + 1]);
  EXPECT_FALSE(Snd_IsSlotPlaying(Snd_Device(), 0));
}

// The desktop's own sound theme, packed into an archive: every file starts, is heard for
// its length and stops by itself.
TEST_F(OggTest, DesktopSoundThemePlaysThroughTheArchive) {
  const std::string folder = "/usr/share/sounds/freedesktop/stereo";
  DIR* d = opendir(folder.c_str());
  if (!d) GTEST_SKIP() << "sound-theme-freedesktop is not installed";
  std::vector<std::string> files;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".oga") == 0) files.push_back(n);
  }
  closedir(d);
  // readdir promises no order; sorting keeps the numbered archive names tied to the same files on
  // every run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  std::vector<std::pair<std::string, std::vector<u8>>> members;
  for (size_t i = 0; i < files.size(); ++i)
    members.push_back({"fd" + std::to_string(i) + ".ogg", ReadBytes(folder + "/" + files[i])});
  Test_WriteArchive("se.arc", members);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    PlatHeadless_StartAudioCapture();
    ASSERT_TRUE(Snd_PlaySeOrVoice(1, members[i].first.c_str(), 0, 1000, 0, 0, 0, 0, 0, 0));
    SoundStream* s = Snd_SlotStream(Snd_Device(), 1);
    double bytes = SndStream_GetLengthBytes(s);
    ASSERT_GT(bytes, 0);
    // Bytes become frames by dividing by channels times two bytes a sample, then seconds by the
    // rate: 176400 bytes of stereo at 44100 Hz last one second.
    double seconds = bytes / (s->info.channels * 2) / s->info.rate;
    // The extra second gives the stream time to reach its end and stop without a call to stop it.
    fx.Advance((u32)(seconds * 1000) + 1000);
    EXPECT_EQ(s->state.load(), SND_STATE_STOPPED);
    std::vector<float> m = Test_Mono(fx.Captured());
    size_t f0 = FirstSound(m), f1 = LastSound(m);
    ASSERT_LT(f0, f1);
    // Some of them end in silence; none is heard for longer than it lasts.
    EXPECT_LE((f1 - f0) / 44100.0, seconds + 0.05);
  }
}

}  // namespace
