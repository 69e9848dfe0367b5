#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "app/window.h"
#include "audio/audio_test_util.h"
#include "audio/mixer.h"
#include "audio/sound_device.h"
#include "data/arc.h"
#include "platform/audio.h"
#include "platform/plat.h"

namespace {

struct Segment {
  i64 first, end;  // frame indices [first, end)
  bool operator==(const Segment& o) const { return first == o.first && end == o.end; }
};

std::ostream& operator<<(std::ostream& os, const Segment& s) { return os << "[" << s.first << "," << s.end << ")"; }

// Runs of consecutive stream frames in what was heard, and where silence came between them.
struct Heard {
  std::vector<Segment> segments;
  int gaps = 0;        // silences between two runs
  size_t firstFrame = 0, lastFrame = 0;
};

Heard Analyse(const TracedSound& sound, const std::vector<i16>& cap) {
  Heard h;
  bool in = false, started = false, silenceSinceRun = false;
  i64 prev = -2;
  for (size_t f = 0; f < cap.size() / 2; ++f) {
    const bool next = in && sound.Is(cap, f, prev + 1);
    i64 idx = next ? prev + 1 : sound.Locate(cap, f);
    if (idx < 0) {
      if (in) silenceSinceRun = true;
      in = false;
      continue;
    }
    if (!started) h.firstFrame = f, started = true;
    h.lastFrame = f;
    if (next) {
      h.segments.back().end = idx + 1;
    } else {
      if (silenceSinceRun) ++h.gaps;
      silenceSinceRun = false;
      h.segments.push_back({idx, idx + 1});
    }
    in = true;
    prev = idx;
  }
  return h;
}

bool Silent(const std::vector<i16>& cap) {
  for (i16 v : cap)
    if (v != 0) return false;
  return true;
}

class StreamTest : public ::testing::Test {
 protected:
  SoundStream* Play(const std::vector<u8>& member, i32 loops, int slot = 30) {
    Test_WriteArchive("snd.arc", {{"ramp.ogg", member}});
    EXPECT_TRUE(Snd_PlayOnSlot(Snd_Device(), slot, "snd.arc", "ramp.ogg", 1000, loops, 0, 0, "", 0, 0, 0));
    return Snd_SlotStream(Snd_Device(), slot);
  }
  SoundFixture fx;
};

// LOOPSTART 1000, LOOPLENGTH 44100 and the loop counts, with the comments present, absent
// and invalid: every case heard sample for sample, without a gap.
TEST_F(StreamTest, LoopsAreSampleExact) {
  const i64 N = 60000, E = 45100;
  struct Case {
    const char* comments;
    i32 loops;
    std::vector<Segment> expect;  // the first segments
    bool endless;
  };
  const std::string valid = "LOOPSTART=1000 LOOPLENGTH=44100";
  const Case cases[] = {
      {"LOOPSTART=1000 LOOPLENGTH=44100", 0, {{0, N}}, false},
      {"LOOPSTART=1000 LOOPLENGTH=44100", 1, {{0, E}, {1000, N}}, false},
      {"LOOPSTART=1000 LOOPLENGTH=44100", 2, {{0, E}, {1000, E}, {1000, N}}, false},
      {"LOOPSTART=1000 LOOPLENGTH=44100", -1, {{0, E}, {1000, E}, {1000, E}, {1000, E}}, true},
      {"", 0, {{0, N}}, false},
      {"", 1, {{0, N}, {0, N}}, false},
      {"", 2, {{0, N}, {0, N}, {0, N}}, false},
      {"", -1, {{0, N}, {0, N}, {0, N}}, true},
      // Past the end, negative, or of no length: the whole stream loops.
      {"LOOPSTART=30000 LOOPLENGTH=44100", 1, {{0, N}, {0, N}}, false},
      {"LOOPSTART=-5 LOOPLENGTH=100", 1, {{0, N}, {0, N}}, false},
      {"LOOPSTART=1000 LOOPLENGTH=-3", -1, {{0, N}, {0, N}, {0, N}}, true},
      // A start alone loops the rest of the stream.
      {"LOOPSTART=50000", 1, {{0, N}, {50000, N}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.comments) + " loops " + std::to_string(c.loops));
    const TracedSound sound((u32)N, c.comments);
    PlatHeadless_StartAudioCapture();
    SoundStream* s = Play(sound.Member(), c.loops);
    ASSERT_NE(s, nullptr);
    fx.Advance(c.endless ? 4500 : (u32)(c.expect.size() * N / 44 + 1500));
    Heard h = Analyse(sound, fx.Captured());
    EXPECT_EQ(h.gaps, 0);
    ASSERT_GE(h.segments.size(), c.expect.size());
    for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(h.segments[i], c.expect[i]) << "segment " << i;
    if (c.endless) {
      EXPECT_TRUE(SndStream_IsPlaying(s));
      // The tone after the loop never sounds.
      for (const Segment& seg : h.segments) EXPECT_LE(seg.end, c.expect.back().end);
    } else {
      EXPECT_EQ(h.segments.size(), c.expect.size());
      EXPECT_EQ(s->state.load(), SND_STATE_STOPPED);
      EXPECT_TRUE(s->ended.load());
    }
    Snd_StopSlot(Snd_Device(), 30);
  }
}

// The position query names the place in the stream that sounds, also after jumps back:
// the decoder runs up to five seconds ahead, so it has often made every jump of a counted
// loop before the first is heard. bound: the furthest place (the looped part's end when
// the loop is endless).
TEST_F(StreamTest, PositionAfterLoopsIsThePlaceHeard) {
  const i64 N = 60000;
  struct Case {
    const char* comments;
    i32 loops;
    i64 bound;
    u32 ms;
  };
  const Case cases[] = {
      {"LOOPSTART=1000 LOOPLENGTH=44100", -1, 45100, 4500},
      {"LOOPSTART=1000 LOOPLENGTH=44100", 2, N, 4000},
      {"LOOPSTART=1000 LOOPLENGTH=44100", 1, N, 3000},
      {"", -1, N, 4500},
      {"", 2, N, 4500},
      {"LOOPSTART=50000", 3, N, 2500},
      // A loop shorter than a cycle of the stream wraps more than once between two looks.
      {"LOOPSTART=100 LOOPLENGTH=300", -1, 400, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.comments) + " loops " + std::to_string(c.loops));
    const TracedSound sound((u32)N, c.comments);
    PlatHeadless_StartAudioCapture();
    SoundStream* s = Play(sound.Member(), c.loops);
    ASSERT_NE(s, nullptr);
    int compared = 0;
    for (u32 t = 0; t < c.ms; t += 37) {
      fx.Advance(37);
      const double pos = SndStream_GetPositionSeconds(s) * 44100;
      EXPECT_LE(pos, (double)c.bound) << "at " << t << " ms: past the end";
      // Compared with the frame just heard, unless a jump or silence came within the last
      // 1,000 frames (the position is taken once per 16 ms cycle).
      const std::vector<i16>& cap = fx.Captured();
      const size_t frames = cap.size() / 2;
      if (frames < 1000) continue;
      const i64 first = sound.Locate(cap, frames - 1000);
      const i64 heard = first + 999;
      bool steady = first >= 0 && heard >= 1000;
      for (size_t k = 1; steady && k < 1000; ++k) steady = sound.Is(cap, frames - 1000 + k, first + (i64)k);
      if (!steady) continue;
      EXPECT_NEAR(pos, (double)heard, 1000) << "at " << t << " ms";
      ++compared;
    }
    if (c.bound > 1000) {
      EXPECT_GT(compared, (int)(c.ms / 37 / 2));
    }
    Snd_StopSlot(Snd_Device(), 30);
  }
}

// Sounds shorter than, as long as and longer than the five-second ring are heard once,
// whole, and then the stream stops itself soon after.
TEST_F(StreamTest, DrainEndsOnceEverythingWasHeard) {
  for (u32 frames : {44100u, 220500u, 300000u, 1u}) {
    SCOPED_TRACE(frames);
    const TracedSound sound(frames);
    PlatHeadless_StartAudioCapture();
    SoundStream* s = Play(sound.Member(), 0);
    ASSERT_NE(s, nullptr);
    u32 lengthMs = frames * 1000 / 44100;
    fx.Advance(lengthMs + 600);
    Heard h = Analyse(sound, fx.Captured());
    ASSERT_EQ(h.segments.size(), 1u);
    EXPECT_EQ(h.segments[0], (Segment{0, frames}));
    EXPECT_EQ(s->state.load(), SND_STATE_STOPPED);
    EXPECT_FALSE(SndStream_IsPlaying(s));
    EXPECT_EQ(h.lastFrame - h.firstFrame + 1, frames);
    Snd_StopSlot(Snd_Device(), 30);
  }
}

TEST_F(StreamTest, MonoAtAnotherRateAdvancesAtItsOwnPace) {
  PlatHeadless_StartAudioCapture();
  SoundStream* s = Play(Test_OggMember(22050, 1, 22050), 0);
  ASSERT_NE(s, nullptr);
  fx.Advance(500);
  EXPECT_NEAR(SndStream_GetPositionSeconds(s), 0.5, 0.02);
  EXPECT_DOUBLE_EQ(SndStream_GetLengthBytes(s), 22050.0 * 2);
  fx.Advance(1200);
  EXPECT_EQ(s->state.load(), SND_STATE_STOPPED);
}

// The archive cut short under a looping sound, once its data has all been decoded: the
// jump back cannot be made, so the sound ends where its data ended. The sound fills one
// decoded block exactly, so the end of its data (and the jump) comes one cycle later.
TEST_F(StreamTest, AFailedLoopSeekEndsTheSound) {
  const u32 frames = (SND_BLOCK_MIN + 3) / 4;
  const TracedSound sound(frames);
  PlatHeadless_StartAudioCapture();
  SoundStream* s = Play(sound.Member(), -1);
  ASSERT_NE(s, nullptr);
  fx.Advance(1);
  ASSERT_EQ(s->decodedBytes, frames * 4) << "all decoded in the first cycle";
  ASSERT_EQ(s->reachedEnd, 0u);
  ASSERT_EQ(truncate((fx.dir.path() + "/snd.arc").c_str(), 0), 0);
  fx.Advance(2000);
  Heard h = Analyse(sound, fx.Captured());
  ASSERT_EQ(h.segments.size(), 1u);
  EXPECT_EQ(h.segments[0], (Segment{0, frames}));
  EXPECT_EQ(s->state.load(), SND_STATE_STOPPED);
}

TEST_F(StreamTest, PausingHoldsTheSoundAndShiftsTheFade) {
  Test_WriteArchive("snd.arc", {{"ramp.ogg", Test_OggMember(44100 * 20, 2, 44100)}});
  ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), 30, "snd.arc", "ramp.ogg", 1000, 0, 1, 2000, "", 0, 0, 0));
  SoundStream* s = Snd_SlotStream(Snd_Device(), 30);
  fx.Advance(1000);
  EXPECT_NEAR(SndBuf_GetVolume(s->buffer), Snd_VolumeToDb(500), 30);
  SndStream_SetPaused(s, 1);
  u32 cursor = SndBuf_GetPlayCursor(s->buffer);
  size_t before = fx.Captured().size();
  fx.Advance(3000);
  EXPECT_EQ(SndBuf_GetPlayCursor(s->buffer), cursor) << "nothing plays while paused";
  for (size_t i = before; i < fx.Captured().size(); ++i) ASSERT_EQ(fx.Captured()[i], 0);
  SndStream_SetPaused(s, 0);
  fx.Advance(800);
  EXPECT_LT(SndBuf_GetVolume(s->buffer), -80) << "the fade is not over yet";
  fx.Advance(300);
  EXPECT_EQ(SndBuf_GetVolume(s->buffer), 0);
  EXPECT_EQ(s->fade.load(), 0);

  // A ramp while a fade runs sets the level at once, and the fade goes on from it.
  ASSERT_TRUE(SndStream_FadeOut(s, 1000));
  fx.Advance(500);
  SndStream_SetVolumeRamp(s, 400, 3000);
  fx.Advance(20);
  EXPECT_EQ(s->volume.load(), 400);
  EXPECT_FALSE(s->rampActive.load());
  fx.Advance(600);
  EXPECT_EQ(s->state.load(), SND_STATE_STOPPED);
}

TEST_F(StreamTest, FadesOfNoLengthAreNoFades) {
  Test_WriteArchive("snd.arc", {{"ramp.ogg", Test_OggMember(44100 * 3, 2, 44100)}});
  ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), 30, "snd.arc", "ramp.ogg", 1000, 0, 1, 0, "", 0, 0, 0));
  SoundStream* s = Snd_SlotStream(Snd_Device(), 30);
  fx.Advance(50);
  EXPECT_EQ(s->fade.load(), 0);
  EXPECT_EQ(SndBuf_GetVolume(s->buffer), 0);
  EXPECT_FALSE(SndStream_FadeOut(s, 0));
  // A timed volume ramp reaches its target.
  SndStream_SetVolumeRamp(s, 500, 400);
  fx.Advance(200);
  EXPECT_NEAR(SndBuf_GetVolume(s->buffer), Snd_VolumeToDb(750), 40);
  fx.Advance(250);
  EXPECT_EQ(SndBuf_GetVolume(s->buffer), Snd_VolumeToDb(500));
}

TEST_F(StreamTest, StartDelayAndStopBeforeTheStart) {
  const TracedSound sound(44100);
  Test_WriteArchive("snd.arc", {{"ramp.ogg", sound.Member()}});
  ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), 30, "snd.arc", "ramp.ogg", 1000, 0, 0, 0, "", 500, 0, 0));
  SoundStream* s = Snd_SlotStream(Snd_Device(), 30);
  fx.Advance(400);
  EXPECT_EQ(s->state.load(), SND_STATE_STARTING);
  EXPECT_TRUE(SndStream_IsPlaying(s));
  fx.Advance(200);
  EXPECT_NE(s->state.load(), SND_STATE_STARTING);
  EXPECT_TRUE(SndStream_IsPlaying(s));
  Heard h = Analyse(sound, fx.Captured());
  ASSERT_FALSE(h.segments.empty());
  EXPECT_NEAR((double)h.firstFrame, 500 * 44.1, 20 * 44.1) << "heard after the delay";
  ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), 31, "snd.arc", "ramp.ogg", 1000, 0, 0, 0, "", 5000, 0, 0));
  Snd_StopSlot(Snd_Device(), 31);  // destroyed while it waits
  EXPECT_EQ(Snd_SlotStream(Snd_Device(), 31), nullptr);
}

// Out of focus only a stream made for background play is heard: one still in its start
// delay, or opened while the window is inactive, stays silent until the focus returns.
TEST_F(StreamTest, OutOfFocusOnlyBackgroundStreamsAreHeard) {
  const TracedSound sound(441000);
  Test_WriteArchive("snd.arc", {{"ramp.ogg", sound.Member()}});
  SoundDevice* dev = Snd_Device();
  const u32 keep = dev->globalFocus;
  dev->globalFocus = 0;
  ASSERT_TRUE(Snd_PlayOnSlot(dev, 30, "snd.arc", "ramp.ogg", 1000, 0, 0, 0, "", 100, 0, 0));
  Wnd_Proc(Plat_MakeMsg(PMSG_ACTIVATE, PLAT_WA_INACTIVE, 0));
  ASSERT_TRUE(Snd_PlayOnSlot(dev, 31, "snd.arc", "ramp.ogg", 1000, 0, 0, 0, "", 0, 0, 0));
  fx.Advance(1000);
  EXPECT_TRUE(Silent(fx.Captured())) << "heard while out of focus";
  dev->globalFocus = 1;
  ASSERT_TRUE(Snd_PlayOnSlot(dev, 32, "snd.arc", "ramp.ogg", 1000, 0, 0, 0, "", 0, 0, 0));
  fx.Advance(200);
  EXPECT_FALSE(Analyse(sound, fx.Captured()).segments.empty()) << "a background stream is heard";
  Snd_StopSlot(dev, 32);
  const size_t before = fx.Captured().size();
  Wnd_Proc(Plat_MakeMsg(PMSG_ACTIVATE, PLAT_WA_ACTIVE, 0));
  fx.Advance(200);
  const std::vector<i16> after(fx.Captured().begin() + (long)before, fx.Captured().end());
  // Two streams at once: their sum is no frame of the sound, but it is heard.
  EXPECT_FALSE(Silent(after)) << "the focus brings the others back";
  Snd_StopSlot(dev, 30);
  Snd_StopSlot(dev, 31);
  dev->globalFocus = keep;
}

// What the decoder reads never leaves its member, and a member that is not Vorbis leaves
// a silent stream that does not count as playing.
TEST_F(StreamTest, CallbacksStayInsideTheMember) {
  Test_WriteArchive("two.arc", {{"a.ogg", std::vector<u8>(100, 0x41)}, {"b.ogg", std::vector<u8>(100, 0x42)}});
  ArcEntryStream m;
  Arc_OpenEntryInDir("two.arc", &m, "a.ogg", "");
  ASSERT_NE(m.file, nullptr);
  OggMemberSource src{0, m.size, m.file};
  u8 buf[64];
  ASSERT_EQ(SndStream_OggSeek(&src, 90, SEEK_SET), 0);
  EXPECT_EQ(SndStream_OggTell(&src), 90);
  std::memset(buf, 0x55, sizeof buf);
  EXPECT_EQ(SndStream_OggRead(buf, 1, 64, &src), 10u);
  EXPECT_EQ(buf[9], 0x41);
  EXPECT_EQ(buf[10], 0) << "zeros past the end";
  EXPECT_EQ(SndStream_OggRead(buf, 1, 64, &src), 0u);
  EXPECT_EQ(SndStream_OggSeek(&src, 101, SEEK_SET), -1);
  EXPECT_EQ(SndStream_OggSeek(&src, 1, SEEK_END), -1);
  EXPECT_EQ(SndStream_OggSeek(&src, -100, SEEK_END), 0);
  EXPECT_EQ(SndStream_OggTell(&src), 0);
  EXPECT_EQ(SndStream_OggSeek(&src, 0, 7), -1);
  Arc_CloseEntryStream(&m);

  ASSERT_TRUE(Snd_PlayOnSlot(Snd_Device(), 30, "two.arc", "a.ogg", 1000, 0, 0, 0, "", 0, 0, 0));
  SoundStream* s = Snd_SlotStream(Snd_Device(), 30);
  fx.Advance(100);
  EXPECT_EQ(s->state.load(), SND_STATE_FAILED);
  EXPECT_FALSE(SndStream_IsPlaying(s));
  EXPECT_EQ(SndStream_GetLengthBytes(s), 0.0);
  SndStream_SetPan(s, 500);
  fx.Advance(50);
  EXPECT_EQ(s->buffer, nullptr);
  EXPECT_FALSE(Snd_PlayOnSlot(Snd_Device(), 30, "two.arc", "missing.ogg", 1000, 0, 0, 0, "", 0, 0, 0));
  EXPECT_EQ(Snd_SlotStream(Snd_Device(), 30), nullptr);
  EXPECT_FALSE(Snd_PlayOnSlot(Snd_Device(), 128, "two.arc", "a.ogg", 1000, 0, 0, 0, "", 0, 0, 0));
  EXPECT_FALSE(Snd_PlayOnSlot(Snd_Device(), -1, "two.arc", "a.ogg", 1000, 0, 0, 0, "", 0, 0, 0));
}

}  // namespace
