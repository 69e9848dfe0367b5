/*
 * Makes the inputs of the sound tests and measures what comes out. Samples are computed, encoded
 * once per process and kept as member bytes, which Test_WriteArchive puts where the engine looks
 * for them. SoundFixture then runs the engine on a virtual clock and captures its output, which is
 * traced back to stream frames by TracedSound or measured by mixing to mono and filtering for one
 * frequency. Movies are made by running ffmpeg, with the frame number coded in the brightness.
 */
#include "audio/audio_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "app/frame_loop.h"
#include "app/settings.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "data/arc_writer.h"
#include "gfx/layers.h"
#include "platform/audio.h"
#include "platform/plat.h"

namespace {

// Splits at white space, so a tag value cannot hold a space; an empty text gives no comments at
// all.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Encodes once per process: several tests play the same member many times.
const std::vector<u8>& Encoded(const std::string& key, const std::vector<i16>& pcm, int channels, int rate,
                               const std::string& comments) {
  // A hit is decided by the key without looking at the samples, so the key must name everything
  // that shapes them. References handed out stay valid because a map does not move its entries
  // when it grows.
  static std::map<std::string, std::vector<u8>> cache;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::vector<u8> out;
  if (!Plat_OggEncode(pcm, channels, rate, 0.0f, Words(comments), &out)) ADD_FAILURE() << "no Ogg Vorbis for " << key;
  return cache.emplace(key, std::move(out)).first->second;
}

// The casts through u16 stop a negative left sample from spreading its sign into the right half:
// (-1, 2) gives 0x0002FFFF. The key is 0 exactly when both samples are 0.
u32 FrameKey(i16 left, i16 right) { return (u32)(u16)left | (u32)(u16)right << 16; }

}  // namespace

std::vector<u8> Test_OggMember(u32 frames, int channels, int rate, const std::string& comments) {
  const std::string key =
      "tone " + std::to_string(frames) + " " + std::to_string(channels) + " " + std::to_string(rate) + " " + comments;
  std::vector<i16> pcm((size_t)frames * (size_t)channels);
  // Every channel gets the same value, with a peak of 6000 out of 32767. At 44,100 Hz one period
  // is about 100 frames.
  for (u32 f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      pcm[(size_t)f * channels + c] = (i16)std::lround(6000 * std::sin(2 * M_PI * 440 * f / rate));
  return Encoded(key, pcm, channels, rate, comments);
}

TracedSound::TracedSound(u32 frames, const std::string& comments) {
  std::vector<i16> noise((size_t)frames * 2);
  u32 seed = 12345;
  for (i16& v : noise) {
    // The fixed seed and the 32-bit wrap give the same noise on every run. Fifteen bits less
    // 0x4000 give samples from -16384 to 16383.
    seed = seed * 1103515245u + 12345u;
    v = (i16)((i32)(seed >> 16 & 0x7FFF) - 0x4000);
  }
  member_ = Encoded("noise " + std::to_string(frames) + " " + comments, noise, 2, 44100, comments);
  // What the stream decodes, read through the stream's own callbacks.
  FILE* file = fmemopen(member_.data(), member_.size(), "rb");
  // The decoder reads through src, and the file reads the bytes of member_ in place, so both must
  // stay put until the decoder is closed.
  OggMemberSource src{0, (u32)member_.size(), file};
  PlatOggDecoder* d =
      file ? Plat_OggOpen(&src, PlatOggIo{SndStream_OggRead, SndStream_OggSeek, SndStream_OggTell}) : nullptr;
  // After a failure pcm_ stays empty: Frames() is 0, Is() is false and Locate() gives -1 for
  // everything.
  if (!d) {
    if (file) std::fclose(file);
    ADD_FAILURE() << "the noise does not decode";
    return;
  }
  std::vector<u8> buf(8192);
  for (;;) {
    int changed = 0;
    // The count is in bytes, not samples: a full buffer of 8192 is 2048 stereo frames. Zero is the
    // end of the stream; a negative value is a break in the data, after which reading goes on.
    long n = Plat_OggRead(d, buf.data(), (int)buf.size(), &changed);
    if (n == 0) break;
    if (n < 0) continue;
    pcm_.insert(pcm_.end(), (const i16*)buf.data(), (const i16*)(buf.data() + n));
  }
  Plat_OggClose(d);
  std::fclose(file);
  EXPECT_EQ(Frames(), (i64)frames) << "the encoder keeps the length";
  for (u32 i = 0; i < (u32)Frames(); ++i) {
    // Two frames of noise can hold the same pair of samples, hence a multimap with every place
    // kept. Silent frames are left out, as they would match any silence.
    const u32 key = FrameKey(pcm_[2 * i], pcm_[2 * i + 1]);
    if (key != 0) byFrame_.emplace(key, i);
  }
}

// The bounds are tested before either array is read, so an index or frame outside its range is
// simply no match.
bool TracedSound::Is(const std::vector<i16>& cap, size_t f, i64 index) const {
  return index >= 0 && index < Frames() && 2 * f + 1 < cap.size() && cap[2 * f] == pcm_[2 * index] &&
         cap[2 * f + 1] == pcm_[2 * index + 1];
}

i64 TracedSound::Locate(const std::vector<i16>& cap, size_t f) const {
  if (2 * f + 1 >= cap.size()) return -1;
  const u32 key = FrameKey(cap[2 * f], cap[2 * f + 1]);
  if (key == 0) return -1;
  const i64 capFrames = (i64)(cap.size() / 2);
  // A candidate counts if all the frames compared agree, and the longest comparison wins. With 5
  // stream frames left, 5 matches are enough, but another place matching for 32 beats it. A frame
  // shortly before a loop jump gives -1 unless the stream itself ends at the jump.
  i64 best = -1, bestLength = 0;
  auto range = byFrame_.equal_range(key);
  for (auto it = range.first; it != range.second; ++it) {
    const i64 i = it->second;
    const i64 length = std::min<i64>({32, Frames() - i, capFrames - (i64)f});
    // Starts at 1 because the key has already matched the first frame.
    i64 k = 1;
    while (k < length && Is(cap, f + (size_t)k, i + k)) ++k;
    if (k == length && length > bestLength) best = i, bestLength = length;
  }
  return best;
}

void Test_WriteArchive(const std::string& archive, const std::vector<std::pair<std::string, std::vector<u8>>>& members) {
  std::vector<ArcWriterMember> ms;
  for (const auto& m : members) {
    ArcWriterMember w;
    w.name = m.first;
    w.data = m.second;
    ms.push_back(w);
  }
  std::string error;
  ArcWriter_WriteFile(Plat_GetWorkingDirectory() + "/" + archive, ms, &error);
  // Tests write the same archive name more than once, so what was cached about the old file must
  // go.
  Plat_InvalidateFileCache();
}

// The folder member is built before this body runs. Settings and volumes are set before the sound
// system starts, and the capture begins last, so it holds nothing from the setup.
SoundFixture::SoundFixture() {
  Test_ResetEngine();
  PlatHeadless_SetTime(1000);
  g_Settings = GameSettings{};
  g_Settings.InstallType = 2;
  for (int i = 0; i < CFG_CHANNEL_GROUPS; ++i) g_Settings.Volume[i] = 1000;
  Snd_ResetGameState();
  Voice_ResetLines();
  g_VoiceBank = 0;
  Voice_FreePanTable();
  for (auto& l : g_VoicePrefixLists) l.clear();
  Scene_ResetLayers();
  Snd_StartUp(1, 0);
  PlatHeadless_StartAudioCapture();
}

// The folder is destroyed after this body, so the sound system shuts down while its files still
// exist.
SoundFixture::~SoundFixture() {
  Snd_ShutDown();
  PlatHeadless_StopAudioCapture();
  Voice_FreePanTable();
}

void SoundFixture::Advance(u32 ms) { PlatHeadless_AdvanceTime(ms); }
const std::vector<i16>& SoundFixture::Captured() const { return PlatHeadless_CapturedAudio(); }

double Test_Goertzel(const std::vector<float>& x, size_t from, size_t count, double freq, double rate) {
  // A span running past the end is shortened, and one that starts past it counts as empty and
  // gives 0.
  if (from + count > x.size()) count = from < x.size() ? x.size() - from : 0;
  if (count == 0) return 0;
  double w = 2 * M_PI * freq / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < count; ++i) {
    double s = x[from + i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  // A sine of amplitude A sums to about A * count / 2, so this scaling returns A squared whatever
  // the length of the span.
  return 4 * power / ((double)count * count);
}

std::vector<float> Test_Mono(const std::vector<i16>& stereo) {
  std::vector<float> m(stereo.size() / 2);
  // 65536 is 2 for the mean of the channels times 32768 for full scale: 16384 in both gives 0.5.
  for (size_t i = 0; i < m.size(); ++i) m[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0f;
  return m;
}

int Test_Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

bool Test_HaveTool(const char* tool) { return Test_Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }

int Test_MakeMovie(const std::string& path, int width, int height, double seconds, bool withSound,
                   const std::string& extraArgs) {
  char video[256], sound[160];
  // Chroma 128 keeps the picture grey. Up to frame 54 the luma, 16 + 4 * 54 = 232, stays within
  // the video range's top of 235.
  std::snprintf(video, sizeof video,
                "-f lavfi -i \"nullsrc=s=%dx%d:r=25:d=%g,format=yuv420p,geq=lum='16+4*N':cb=128:cr=128\"", width,
                height, seconds);
  std::snprintf(sound, sizeof sound, "-f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=%g\" -c:a mp2",
                seconds);
  return Test_Shell("ffmpeg -nostdin -loglevel error -y " + std::string(video) + " " + (withSound ? sound : "") + " " +
                    extraArgs + " '" + path + "'");
}

int Test_MovieFrameIndex(u8 r, u8 g, u8 b) {
  const double y = ((r + g + b) / 3.0) * 219.0 / 255.0;  // back to luma above 16
  // Frame 10 has luma 56, shown as grey 47; 47 * 219 / 255 is 40.4, and a quarter of that rounds
  // to 10. The step of 4 absorbs small coding errors.
  return (int)std::lround(y / 4.0);
}
