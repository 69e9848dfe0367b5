#include "audio/audio_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

struct Ramp {
  i64 frames = 0;
  int channels = 2;
  int rate = 44100;
  std::string loopStart, loopLength;
  bool hasStart = false, hasLength = false, failSeek = false;
  i64 pos = 0;
};

void* RampOpen(OggMemberSource* src) {
  std::string text;
  char buf[256];
  size_t n;
  while ((n = SndStream_OggRead(buf, 1, sizeof buf, src)) > 0) text.append(buf, n);
  std::istringstream in(text);
  std::string word;
  if (!(in >> word) || word != "RAMP") return nullptr;
  Ramp* r = new Ramp;
  while (in >> word) {
    size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    std::string k = word.substr(0, eq), v = word.substr(eq + 1);
    if (k == "frames") r->frames = std::atoll(v.c_str());
    else if (k == "channels") r->channels = std::atoi(v.c_str());
    else if (k == "rate") r->rate = std::atoi(v.c_str());
    else if (k == "LOOPSTART") r->loopStart = v, r->hasStart = true;
    else if (k == "LOOPLENGTH") r->loopLength = v, r->hasLength = true;
    else if (k == "failseek") r->failSeek = v == "1";
  }
  return r;
}
void RampClose(void* d) { delete (Ramp*)d; }
void RampInfo(void* d, int* ch, int* rate) {
  *ch = ((Ramp*)d)->channels;
  *rate = ((Ramp*)d)->rate;
}
int RampComment(void* d, const char* tag, std::string* v) {
  Ramp* r = (Ramp*)d;
  if (std::strcmp(tag, "LOOPSTART") == 0 && r->hasStart) return *v = r->loopStart, 1;
  if (std::strcmp(tag, "LOOPLENGTH") == 0 && r->hasLength) return *v = r->loopLength, 1;
  return 0;
}
long RampRead(void* d, void* buffer, int bytes, int* changed) {
  Ramp* r = (Ramp*)d;
  *changed = 0;
  i64 frames = bytes / (2 * r->channels);
  if (frames > r->frames - r->pos) frames = r->frames - r->pos;
  i16* out = (i16*)buffer;
  for (i64 i = 0; i < frames; ++i) {
    i64 f = r->pos + i;
    out[i * r->channels] = (i16)(1 + f % 16384);
    if (r->channels == 2) out[i * 2 + 1] = (i16)(1 + f / 16384);
  }
  r->pos += frames;
  return (long)(frames * 2 * r->channels);
}
int RampSeek(void* d, i64 sample) {
  Ramp* r = (Ramp*)d;
  if (r->failSeek || sample < 0 || sample > r->frames) return -1;
  r->pos = sample;
  return 0;
}
i64 RampTotal(void* d) { return ((Ramp*)d)->frames; }

const SndDecoderOps kRamp = {RampOpen, RampClose, RampInfo, RampComment, RampRead, RampSeek, RampTotal};

}  // namespace

const SndDecoderOps* Test_RampDecoder() { return &kRamp; }

std::vector<u8> Test_RampMember(u32 frames, int channels, int rate, const std::string& extra) {
  std::string s = "RAMP frames=" + std::to_string(frames) + " channels=" + std::to_string(channels) +
                  " rate=" + std::to_string(rate) + " " + extra;
  return std::vector<u8>(s.begin(), s.end());
}

i64 Test_RampIndex(i16 left, i16 right) {
  if (left <= 0 || right <= 0) return -1;
  return (i64)(left - 1) + (i64)(right - 1) * 16384;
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
  Plat_InvalidateFileCache();
}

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

SoundFixture::~SoundFixture() {
  Snd_ShutDown();
  PlatHeadless_StopAudioCapture();
  SndStream_SetDecoderForTests(nullptr);
  Voice_FreePanTable();
}

void SoundFixture::Advance(u32 ms) { PlatHeadless_AdvanceTime(ms); }
const std::vector<i16>& SoundFixture::Captured() const { return PlatHeadless_CapturedAudio(); }

double Test_Goertzel(const std::vector<float>& x, size_t from, size_t count, double freq, double rate) {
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
  return 4 * power / ((double)count * count);
}

std::vector<float> Test_Mono(const std::vector<i16>& stereo) {
  std::vector<float> m(stereo.size() / 2);
  for (size_t i = 0; i < m.size(); ++i) m[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0f;
  return m;
}

int Test_Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

bool Test_HaveTool(const char* tool) { return Test_Shell(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0; }

int Test_MakeMovie(const std::string& path, int width, int height, double seconds, bool withSound,
                   const std::string& extraArgs) {
  char video[256], sound[160];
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
  return (int)std::lround(y / 4.0);
}
