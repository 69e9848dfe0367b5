// Movies made at test time with ffmpeg (MPEG-1 video, MP2 sound, frame n a grey of its own)
// played on the headless clock: the frame of each moment in each of the three places, the
// sound through the mixer, pause and resume, the end, and the files that are refused.
#include "audio/movie.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/audio_test_util.h"
#include "audio/movie_state.h"
#include "audio/sound_device.h"
#include "gfx/layers.h"
#include "gfx/motion.h"
#include "gfx/motion_state.h"
#include "platform/audio.h"
#include "platform/video.h"
#include "script/commands_movie.h"
#include "script/scene_script_fixture.h"
#include "text/message_state.h"

namespace {

// Runs movie commands through the script interpreter, then calls Movie_UpdateFrame directly at
// chosen clock times. The virtual clock moves only when a test moves it, so the expected frame is
// the elapsed milliseconds divided by 40, at 25 frames a second.
class Movies : public SceneScriptFixture {
 protected:
  void SetUp() override {
    if (!Test_HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    SceneScriptFixture::SetUp();
    g_Settings.InstallType = 2;
    std::strcpy(g_Settings.InstallDir, ".");
    // Full volume adds no attenuation, so the tone level measured in the sound test is that of the
    // movie itself.
    for (int i = 0; i < CFG_CHANNEL_GROUPS; ++i) g_Settings.Volume[i] = 1000;
  }
  void TearDown() override {
    // TearDown runs even after a skip in SetUp, when the base fixture was never set up and must
    // not be torn down.
    if (IsSkipped()) return;
    Movie_Reset();
    Snd_ShutDown();
    PlatHeadless_StopAudioCapture();
    SceneScriptFixture::TearDown();
  }
  // The assertion returns from this helper only, so after a failed encode the test goes on and
  // fails again at its own checks.
  void Make(const std::string& name, double seconds = 2.0, bool sound = false, int w = 160, int h = 120) {
    ASSERT_EQ(Test_MakeMovie(dir_.path() + "/" + name, w, h, seconds, sound), 0);
  }
  // The frame number the centre of a slot shows.
  static int FrameIn(int slot) {
    i32 w = 0, h = 0;
    Gfx_GetSurfaceSize(slot, &w, &h);
    // Reads the colour back into a frame number. The centre lies inside the picture at any scale,
    // and because the encoding is lossy the callers mostly allow a difference of one frame.
    const Rgb c = PixelAt(slot, w / 2, h / 2);
    return Test_MovieFrameIndex((u8)c.r, (u8)c.g, (u8)c.b);
  }
  // Builds the script bytes of a play command: the opcode, one byte of mode, then the name.
  // Nothing starts until Run executes them.
  Bytes Play(int mode, const std::string& name) {
    Bytes b;
    b.u8_(OP_MOVIE_PLAY).u8_((u8)mode).str(name);
    return b;
  }
  // Draws the current frame into the slot's surface, from which FrameIn then reads. The result is
  // 0 while the movie runs and 1 once it is at its end.
  int Update(int slot, const GfxRect& r, int noRewind = 0) {
    return Movie_UpdateFrame(Gfx_SlotSurface(slot), r, noRewind);
  }
};

const GfxRect kScreen{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

TEST_F(Movies, EachPlaceShowsTheFrameOfTheMoment) {
  Make("op.mpg");
  struct Case {
    int mode;
    u32 state;
    // The state is the mode plus one, and 0 means that no movie is on. States 1 and 2 cover the
    // screen and make the script wait; 3 and 4 let it continue.
    int slot;
  } cases[] = {{0, 1, SLOT_SCREEN}, {1, 2, SLOT_SCREEN}, {2, 3, SLOT_PLANE_FIRST}, {3, 4, SLOT_INSET_PANEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Movie_Reset();
    PlatHeadless_SetTime(100000);
    Scr_SetVar(VAR_MOVIE_PARAMS, 300);
    Scr_SetVar(VAR_MOVIE_PARAMS + 1, 200);
    // The panel takes the movie's own size, so Scene_InsetMovieRect gives a rectangle that needs
    // no scaling. The case with mode 3 runs last, and the checks after the loop read the panel it
    // leaves behind.
    g_InsetPanel.info.width = 160;
    g_InsetPanel.info.height = 120;
    Run(Play(c.mode, "op.mpg"));
    ASSERT_EQ(g_MovieState, c.state);
    EXPECT_EQ(WentOn(), c.state >= 3) << "a full-screen movie holds the script";
    const GfxRect r = c.state == 4 ? Scene_InsetMovieRect() : kScreen;
    // The moments stand for frames 0, 10, 25 and 38.
    for (u32 at : {0u, 400u, 1000u, 1520u}) {
      PlatHeadless_SetTime(100000 + at);
      ASSERT_EQ(Update(c.slot, r), 0) << at;
      EXPECT_NEAR(FrameIn(c.slot), (int)(at / 40), 1) << at << " ms";
    }
  }
  // The panel plays the movie at its own size, where the script's variables put it.
  EXPECT_EQ(g_InsetPanel.contentRect.left, 300);
  EXPECT_EQ(g_InsetPanel.contentRect.top, 200);
  i32 w = 0, h = 0;
  Gfx_GetSurfaceSize(SLOT_INSET_PANEL, &w, &h);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  EXPECT_STREQ(g_MovieName, "op.mpg");
}

TEST_F(Movies, FullScreenEndsLayerRewindsOrHolds) {
  Make("short.mpg", 0.5);
  Run(Play(0, "short.mpg"));
  // 700 ms is past the half second of film. The offset counts from 100000, where the fixture's
  // clock stands when the movie is started.
  PlatHeadless_SetTime(100000 + 700);
  EXPECT_EQ(Update(SLOT_SCREEN, kScreen), 1);
  EXPECT_FALSE(Movie_IsOpen()) << "a full-screen movie stops at its end";

  Movie_Reset();
  PlatHeadless_SetTime(200000);
  Run(Play(2, "short.mpg"));
  // 440 ms is frame 11, close to the end but still inside the film, so this picture can be
  // compared with the one held later.
  PlatHeadless_SetTime(200000 + 440);
  ASSERT_EQ(Update(SLOT_PLANE_FIRST, kScreen), 0);
  const int last = FrameIn(SLOT_PLANE_FIRST);
  EXPECT_GE(last, 10);
  PlatHeadless_SetTime(200000 + 700);
  // With noRewind set, each update past the end reports 1 again, the picture stays and the movie
  // remains open.
  EXPECT_EQ(Update(SLOT_PLANE_FIRST, kScreen, 1), 1);
  PlatHeadless_SetTime(200000 + 900);
  EXPECT_EQ(Update(SLOT_PLANE_FIRST, kScreen, 1), 1) << "it stays at its end";
  EXPECT_EQ(FrameIn(SLOT_PLANE_FIRST), last);
  EXPECT_TRUE(Movie_IsOpen());

  Movie_Reset();
  PlatHeadless_SetTime(300000);
  Run(Play(2, "short.mpg"));
  PlatHeadless_SetTime(300000 + 700);
  EXPECT_EQ(Update(SLOT_PLANE_FIRST, kScreen), 1);
  EXPECT_LE(FrameIn(SLOT_PLANE_FIRST), 1) << "without the hold it starts again";
  // The restarted film counts from the update that rewound it, at 700 ms, so 200 ms later frame 5
  // is due.
  PlatHeadless_SetTime(300000 + 900);
  EXPECT_EQ(Update(SLOT_PLANE_FIRST, kScreen), 0);
  EXPECT_NEAR(FrameIn(SLOT_PLANE_FIRST), 5, 1);
}

TEST_F(Movies, PauseHoldsTheMovieWhereItStood) {
  Make("op.mpg");
  Run(Play(2, "op.mpg"));
  PlatHeadless_SetTime(100000 + 480);
  Update(SLOT_PLANE_FIRST, kScreen);
  Movie_Pause();
  PlatHeadless_SetTime(100000 + 10480);  // ten seconds away from the window
  Movie_Resume();
  // The ten seconds of pause do not count: 480 ms before it and 200 ms after it make 680 ms, which
  // is frame 17.
  PlatHeadless_SetTime(100000 + 10480 + 200);
  ASSERT_EQ(Update(SLOT_PLANE_FIRST, kScreen), 0);
  EXPECT_NEAR(FrameIn(SLOT_PLANE_FIRST), 17, 1);
  // The game clock's stop and run give the same.
  i64 t = 0;
  // The position comes back in units of 100 ns, so 680 ms is about 6,800,000; dividing by 1e4
  // gives milliseconds.
  ASSERT_EQ(Movie_StopStream(&t), 1);
  EXPECT_NEAR((double)t / 1e4, 680.0, 1.0);
  PlatHeadless_SetTime(100000 + 30000);
  // Running on from 680 ms for another 120 ms gives 800 ms, frame 20, although the clock itself
  // has jumped far ahead.
  Movie_SeekAndRun(t);
  PlatHeadless_SetTime(100000 + 30000 + 120);
  Update(SLOT_PLANE_FIRST, kScreen);
  EXPECT_NEAR(FrameIn(SLOT_PLANE_FIRST), 20, 1);
}

TEST_F(Movies, SoundPlaysThroughTheMixerAndKeepsTheTime) {
  Make("voiced.mpg", 2.0, true);
  Snd_StartUp(1, 0);
  PlatHeadless_StartAudioCapture();
  Run(Play(2, "voiced.mpg"));
  ASSERT_TRUE(Movie_IsOpen());
  // Small steps let updates and sound output alternate as in a running game. 63 steps of 16 ms
  // make 1008 ms, hence frame 25.
  for (u32 t = 0; t < 1000; t += 16) {
    Update(SLOT_PLANE_FIRST, kScreen);
    PlatHeadless_AdvanceTime(16);
  }
  Update(SLOT_PLANE_FIRST, kScreen);
  EXPECT_NEAR(FrameIn(SLOT_PLANE_FIRST), 25, 2) << "the sound's clock runs with the virtual clock";
  const std::vector<float> mono = Test_Mono(PlatHeadless_CapturedAudio());
  ASSERT_GT(mono.size(), 44100u * 9 / 10);
  EXPECT_GT(Test_Goertzel(mono, 22050, 8192, 440.0, 44100.0), 0.003);  // ffmpeg's sine is at 1/8

  // Muted, the file opens without its sound and the picture runs on the clock alone.
  Movie_Reset();
  g_Settings.Mute[21] = 1;
  // Capture starts anew so that the tone of the first run cannot appear in the samples measured
  // below.
  PlatHeadless_StartAudioCapture();
  Run(Play(2, "voiced.mpg"));
  const u32 start = Plat_TimeMs();
  for (u32 t = 0; t < 500; t += 16) {
    Update(SLOT_PLANE_FIRST, kScreen);
    PlatHeadless_AdvanceTime(16);
  }
  Update(SLOT_PLANE_FIRST, kScreen);
  EXPECT_NEAR(FrameIn(SLOT_PLANE_FIRST), (int)((Plat_TimeMs() - start) / 40), 1);
  const std::vector<float> quiet = Test_Mono(PlatHeadless_CapturedAudio());
  EXPECT_LT(Test_Goertzel(quiet, 0, 8192, 440.0, 44100.0), 0.0001);
}

TEST_F(Movies, StopCommandEndsLayerAndPanelMovies) {
  Make("op.mpg");
  Run(Play(2, "op.mpg"));
  // The same stop command serves both places: it has to hide the layer in the first case and
  // deactivate the panel in the second.
  Run(Bytes().u8_(OP_MOVIE_STOP).u8_(0));
  EXPECT_EQ(g_MovieState, 0u);
  EXPECT_FALSE(Movie_IsOpen());
  EXPECT_EQ(g_Layers[0].shown, 0u);
  Run(Play(3, "op.mpg"));
  ASSERT_EQ(g_MovieState, 4u);
  Run(Bytes().u8_(OP_MOVIE_STOP).u8_(0));
  EXPECT_EQ(g_MovieState, 0u);
  EXPECT_EQ(g_InsetPanel.active, 0u);
}

TEST_F(Movies, BadFilesAndNamesAreRefused) {
  Make("op.mpg");
  // Three files that ffmpeg can write but the player must refuse: the wrong video codec, the wrong
  // container, and bare MPEG-1 video with no container around it.
  ASSERT_EQ(Test_MakeMovie(dir_.path() + "/mpeg2.mpg", 160, 120, 1, false, "-c:v mpeg2video -f mpeg"), 0);
  ASSERT_EQ(Test_MakeMovie(dir_.path() + "/mp4.mpg", 160, 120, 1, false, "-c:v mpeg4 -f mp4"), 0);
  ASSERT_EQ(Test_MakeMovie(dir_.path() + "/es.mpg", 160, 120, 1, false, "-c:v mpeg1video -f mpeg1video"), 0);
  {
    std::ifstream in(dir_.path() + "/op.mpg", std::ios::binary);
    std::vector<char> head(256);
    in.read(head.data(), (std::streamsize)head.size());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the player opens it.
    std::ofstream(dir_.path() + "/cut.mpg", std::ios::binary).write(head.data(), in.gcount());
  }
  dir_.WriteFile("junk.mpg", std::vector<u8>(5000, 0x47));
  dir_.WriteFile("empty.mpg", {});
  for (const char* name : {"mpeg2.mpg", "mp4.mpg", "es.mpg", "cut.mpg", "junk.mpg", "empty.mpg", "none.mpg",
                           "../op.mpg", "sub/op.mpg", "C:op.mpg", "longername.mpg"}) {
    SCOPED_TRACE(name);
    // Clearing first ties the single box counted below to this name. Its text says that the file
    // cannot be opened.
    PlatHeadless_ClearBoxes();
    Run(Play(2, name));
    EXPECT_EQ(g_MovieState, 0u);
    EXPECT_FALSE(Movie_IsOpen());
    ASSERT_EQ(Test_Boxes().size(), 1u);
    EXPECT_NE(Test_Boxes()[0].find("オープンできません"), std::string::npos) << Test_Boxes()[0];
  }
  // Cut in the middle, a movie plays what is there and then ends.
  {
    std::ifstream in(dir_.path() + "/op.mpg", std::ios::binary);
    std::vector<char> all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir_.path() + "/half.mpg", std::ios::binary).write(all.data(), (std::streamsize)all.size() / 2);
  }
  PlatHeadless_SetTime(500000);
  Run(Play(0, "half.mpg"));
  ASSERT_EQ(g_MovieState, 1u);
  int ended = 0, shown = 0;
  // Steps of one frame run past the full two seconds, so a movie that never reports its end leaves
  // ended at 0. The last picture is read only before the end, since a full-screen movie closes
  // there.
  for (u32 t = 0; t <= 2400 && !ended; t += 40) {
    PlatHeadless_SetTime(500000 + t);
    ended = Update(SLOT_SCREEN, kScreen);
    if (!ended) shown = FrameIn(SLOT_SCREEN);
  }
  EXPECT_EQ(ended, 1);
  EXPECT_GT(shown, 5);
  EXPECT_LT(shown, 45);
  // A mode outside 0..3 starts nothing and shows nothing.
  Movie_Reset();
  PlatHeadless_ClearBoxes();
  Run(Play(4, "op.mpg"));
  EXPECT_EQ(g_MovieState, 0u);
  EXPECT_TRUE(Test_Boxes().empty());
}

TEST_F(Movies, SaveKeepsTheLayerMovieAndItsPosition) {
  Make("op.mpg");
  Run(Play(2, "op.mpg"));
  PlatHeadless_SetTime(100000 + 800);
  Update(SLOT_PLANE_FIRST, kScreen);
  const u64 saved = Movie_CurrentPosition();
  EXPECT_NEAR((double)saved / 1e4, 800.0, 1.0);
  // What a load does: the game reset, then the saved state, name and position back.
  Movie_Reset();
  // 3 is the layer state that mode 2 produces. State, name and time must all be set before the
  // reopen call, which takes no arguments and works from these globals.
  g_MovieState = 3;
  std::strcpy(g_MovieName, "op.mpg");
  g_MovieSavedTime = (i64)saved;
  ASSERT_EQ(Scr_ReopenSavedMovie(), 1);
  EXPECT_EQ(g_MovieState, 3u);
  // The movie resumes at the saved 800 ms, so 200 ms more gives 1000 ms, frame 25.
  PlatHeadless_SetTime(Plat_TimeMs() + 200);
  ASSERT_EQ(Update(SLOT_PLANE_FIRST, kScreen), 0);
  EXPECT_NEAR(FrameIn(SLOT_PLANE_FIRST), 25, 1);
  // A file gone since the save drops the movie, not the load.
  Movie_Reset();
  g_MovieState = 4;
  std::strcpy(g_MovieName, "gone.mpg");
  EXPECT_EQ(Scr_ReopenSavedMovie(), 0);
  EXPECT_EQ(g_MovieState, 0u);
}

TEST(MovieVolume, HundredthsOfADecibelFromThePlayersVolume) {
  struct {
    i32 volume, db;
  } cases[] = {{0, -10000}, {1, -6000}, {10, -4000}, {100, -2000}, {500, -602}, {999, 0}, {1000, 0}};
  for (auto c : cases) EXPECT_EQ(Movie_VolumeToHundredthsDb(c.volume), c.db) << c.volume;
}

}  // namespace
