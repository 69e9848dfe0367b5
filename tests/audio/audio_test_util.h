// Helpers for the sound tests: real Ogg Vorbis members made at test time by the engine's
// own encoder (a soft tone of a given length, or noise whose every frame can be traced back
// to its place in the stream, so loops and drains are checked sample by sample), archives
// of members, the sound device on the headless clock with the capture of what it played,
// and a Goertzel filter.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/sound_stream.h"
#include "test_support.h"
#include "types.h"

// An Ogg Vorbis member of exactly frames frames: a soft 440 Hz tone. comments are
// "TAG=value" words separated by spaces (LOOPSTART=1000 LOOPLENGTH=44100).
std::vector<u8> Test_OggMember(u32 frames, int channels, int rate, const std::string& comments = "");

// A stereo 44.1 kHz Ogg Vorbis member of pseudo-random noise, with what it decodes to. The
// decoder is deterministic and its seeks are sample exact, and the mixer passes a lone
// stream at full volume unchanged, so every frame captured can be traced back to the
// stream frame it plays.
class TracedSound {
 public:
  explicit TracedSound(u32 frames, const std::string& comments = "");
  const std::vector<u8>& Member() const { return member_; }
  i64 Frames() const { return (i64)(pcm_.size() / 2); }
  // Whether captured frame f (of interleaved stereo) is stream frame index.
  bool Is(const std::vector<i16>& cap, size_t f, i64 index) const;
  // The stream frame captured frame f plays, judged by the frames that follow it (as many
  // as both hold, up to 32); -1 for silence or for what the stream does not hold.
  i64 Locate(const std::vector<i16>& cap, size_t f) const;

 private:
  std::vector<u8> member_;
  std::vector<i16> pcm_;
  std::unordered_multimap<u32, u32> byFrame_;
};

// Writes an archive of members (name, bytes) into the working directory.
void Test_WriteArchive(const std::string& archive, const std::vector<std::pair<std::string, std::vector<u8>>>& members);

// The engine on the headless back-end with a temporary game folder as working directory,
// the sound system started, every volume at 1000, and the capture running.
class SoundFixture {
 public:
  SoundFixture();
  ~SoundFixture();
  // Moves the virtual clock (the output is pulled every millisecond).
  void Advance(u32 ms);
  const std::vector<i16>& Captured() const;
  TempGameDir dir;
};

// Relative power of a frequency in a span of a mono signal (Goertzel), 0..~1 for a
// full-scale sine.
double Test_Goertzel(const std::vector<float>& x, size_t from, size_t count, double freq, double rate);
// The left channel (or the mean of both) of interleaved stereo 16-bit samples.
std::vector<float> Test_Mono(const std::vector<i16>& stereo);
// Runs a shell command; 0 on success.
int Test_Shell(const std::string& cmd);
bool Test_HaveTool(const char* tool);

// Writes an MPEG-1 system stream made by ffmpeg: width x height, 25 frames a second for
// seconds, frame n a flat grey of luma 16 + 4n (Test_MovieFrameIndex reads n back), with a
// 440 Hz MP2 sound track when withSound. extraArgs replace the video codec and container
// (for files that are not MPEG-1). 0 on success.
int Test_MakeMovie(const std::string& path, int width, int height, double seconds, bool withSound,
                   const std::string& extraArgs = "-c:v mpeg1video -q:v 2 -g 12 -f mpeg");
// The frame number a grey pixel of such a movie shows.
int Test_MovieFrameIndex(u8 r, u8 g, u8 b);
