// demo-sounds: synthesises the demo game's music, effects, interface sounds and voices and
// encodes them as Ogg Vorbis, with the voice character codes beside them.
//
//   demo-sounds OUT-FOLDER
//
// Writes bgm01.ogg and bgm01.sub (music that loops between its LOOPSTART and LOOPLENGTH
// comments), se01.ogg, sysse01..05.ogg, dem001.ogg and dem002.ogg (voices of character 1,
// mono 22,050 Hz) and voicechr.def. Exit status 0, or 1 when a file cannot be written.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

i16 Clip(double v) {
  v *= 32767.0;
  return (i16)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

bool Encode(const std::string& dir, const char* name, const std::vector<i16>& pcm, int channels, int rate,
            const std::vector<std::string>& comments = {}) {
  std::vector<u8> ogg;
  if (!Plat_OggEncode(pcm, channels, rate, 0.4f, comments, &ogg) || !WriteFile(dir + "/" + name, ogg)) {
    std::fprintf(stderr, "demo-sounds: cannot write %s/%s\n", dir.c_str(), name);
    return false;
  }
  return true;
}

double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Four bars of two seconds: C, Am, F, G. The first bar is the intro; the loop is the rest.
std::vector<i16> Music(bool companion) {
  const int rate = 44100, bars = 4, barFrames = 2 * rate;
  const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
  std::vector<i16> out((size_t)bars * barFrames * 2);
  for (int bar = 0; bar < bars; ++bar) {
    for (int i = 0; i < barFrames; ++i) {
      double t = (double)i / rate;
      double l = 0, r = 0;
      if (!companion) {
        // A pad: the chord's three notes, slowly breathing.
        double env = 0.6 + 0.4 * std::sin(kPi * t / 2.0);
        for (int n = 0; n < 3; ++n) {
          double f = Note(chords[bar][n]);
          double s = std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
          l += s * env * (n == 2 ? 0.6 : 1.0);
          r += s * env * (n == 0 ? 0.6 : 1.0);
        }
        l *= 0.08;
        r *= 0.08;
      } else {
        // An arpeggio an octave up, eight notes a bar.
        int step = (int)(t * 4);
        double local = t - step / 4.0;
        double f = Note(chords[bar][step % 3] + 12);
        double env = std::exp(-local * 9.0) * std::min(1.0, local * 300.0);
        double s = std::sin(2 * kPi * f * t) * env * 0.25;
        l = s * (step % 2 ? 0.7 : 1.0);
        r = s * (step % 2 ? 1.0 : 0.7);
      }
      size_t k = ((size_t)bar * barFrames + (size_t)i) * 2;
      out[k] = Clip(l);
      out[k + 1] = Clip(r);
    }
  }
  return out;
}

std::vector<i16> Bell(double seconds, double f, double decay, double level) {
  const int rate = 44100;
  std::vector<i16> out((size_t)(seconds * rate) * 2);
  for (size_t i = 0; i < out.size() / 2; ++i) {
    double t = (double)i / rate;
    double env = std::exp(-t * decay) * std::min(1.0, t * 400);
    double s = (std::sin(2 * kPi * f * t) + 0.5 * std::sin(2 * kPi * f * 1.5 * t)) * env * level;
    out[2 * i] = out[2 * i + 1] = Clip(s);
  }
  return out;
}

// A voice-like murmur: a pulse of pitch f0 through two moving formants, in syllables.
std::vector<i16> Voice(double seconds, double f0, double vowelShift) {
  const int rate = 22050;
  std::vector<i16> out((size_t)(seconds * rate));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = (double)i / rate;
    double syllable = std::sin(kPi * std::fmod(t * 4.0, 1.0));
    double f1 = 500 + 250 * std::sin(2 * kPi * 1.3 * t + vowelShift);
    double f2 = 1500 + 600 * std::sin(2 * kPi * 0.9 * t + 2 * vowelShift);
    double pitch = f0 * (1.0 + 0.06 * std::sin(2 * kPi * 0.7 * t));
    double s = 0;
    for (int h = 1; h * pitch < 4000; ++h) {
      double fh = h * pitch;
      double g = 1.0 / (1.0 + std::pow((fh - f1) / 120.0, 2)) + 0.6 / (1.0 + std::pow((fh - f2) / 180.0, 2));
      s += g * std::sin(2 * kPi * fh * t) / h;
    }
    double fade = std::min(1.0, std::min(t, seconds - t) * 20);
    out[i] = Clip(s * syllable * fade * 0.35);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo-sounds OUT-FOLDER\n");
    return 2;
  }
  std::string dir = argv[1];
  const std::vector<std::string> loop = {"LOOPSTART=88200", "LOOPLENGTH=264600", "TITLE=demo theme"};
  bool ok = Encode(dir, "bgm01.ogg", Music(false), 2, 44100, loop) &&
            Encode(dir, "bgm01.sub", Music(true), 2, 44100, loop) &&
            Encode(dir, "se01.ogg", Bell(0.6, 1318.5, 7, 0.3), 2, 44100);
  const double ui[5] = {1760, 1318.5, 880, 2093, 1568};
  for (int i = 0; ok && i < 5; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "sysse%02d.ogg", i + 1);
    ok = Encode(dir, name, Bell(0.15, ui[i], 30, 0.25), 2, 44100);
  }
  ok = ok && Encode(dir, "dem001.ogg", Voice(1.6, 190, 0.0), 1, 22050) &&
       Encode(dir, "dem002.ogg", Voice(1.2, 210, 1.7), 1, 22050);
  std::string codes = "# voice-file prefixes of each character, game content\n1=dem\n";
  ok = ok && WriteFile(dir + "/voicechr.def", std::vector<u8>(codes.begin(), codes.end()));
  return ok ? 0 : 1;
}
