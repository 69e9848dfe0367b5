// Helpers for the sound tests: a ramp decoder whose every frame names its own index (so
// loops and drains can be checked sample by sample), archives of members, the sound device
// on the headless clock with the capture of what it played, and a Goertzel filter.
#pragma once
#include <string>
#include <vector>

#include "audio/sound_stream.h"
#include "test_support.h"
#include "types.h"

// The ramp decoder reads members of the text form
//   RAMP frames=N channels=C rate=R [LOOPSTART=S] [LOOPLENGTH=L] [failseek=1]
// and decodes frame i as left = 1 + i % 16384, right = 1 + i / 16384 (mono: left only).
const SndDecoderOps* Test_RampDecoder();
std::vector<u8> Test_RampMember(u32 frames, int channels, int rate, const std::string& extra = "");
// The frame index a captured stereo frame holds, -1 for silence (or what no ramp makes).
i64 Test_RampIndex(i16 left, i16 right);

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
