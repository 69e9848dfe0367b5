// Runs the real engine on the headless back-end for a number of 15 ms frames on the
// virtual clock, with input from a file, and reports what a player would have seen.
//
//   headless-run --frames N [--input FILE] [--vars FILE] [--wav FILE] [-- ENGINE-ARGS]
//
// --wav writes everything the run played, 44,100 Hz stereo 16-bit, from start to end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/window.h"
#include "app/winmain.h"
#include "platform/audio.h"
#include "platform/plat.h"
#include "script/vars.h"
#include "tools/headless-run/input_script.h"
#include "ui/ui_services.h"

namespace {

u32 g_Frames = 0;
std::map<u32, std::vector<PlatMsg>> g_Events;
bool g_CloseSent = false;

void PrintBox(const PlatRecordedBox& b) {
  std::string text = b.textUtf8;
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  std::printf("box: %s: %s\n", b.captionUtf8.c_str(), out.c_str());
  std::fflush(stdout);
}

void Deliver(u32 frame) {
  auto it = g_Events.find(frame);
  if (it == g_Events.end()) return;
  for (const PlatMsg& m : it->second) PlatHeadless_InjectEvent(m);
}

// After pass k the events of frame k + 1 are delivered; after the last frame the engine is
// asked to close as if the player had confirmed quitting.
void PassHook(u32 passes) {
  if (passes >= g_Frames) {
    if (!g_CloseSent) {
      g_CloseSent = true;
      Ui_Quit(g_MainWindow);
    }
    return;
  }
  Deliver(passes + 1);
}

int Usage() {
  std::fprintf(stderr,
               "usage: headless-run --frames N [--input FILE] [--vars FILE] [--wav FILE] [-- ENGINE-ARGS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string inputFile, varsFile, wavFile;
  std::vector<std::string> engineArgs = {"engine"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--frames") {
      const char* v = next();
      if (!v) return Usage();
      g_Frames = (u32)std::strtoul(v, nullptr, 10);
    } else if (a == "--input") {
      const char* v = next();
      if (!v) return Usage();
      inputFile = v;
    } else if (a == "--vars") {
      const char* v = next();
      if (!v) return Usage();
      varsFile = v;
    } else if (a == "--wav") {
      const char* v = next();
      if (!v) return Usage();
      wavFile = v;
    } else if (a == "--") {
      for (++i; i < argc; ++i) engineArgs.push_back(argv[i]);
    } else {
      return Usage();
    }
  }
  if (g_Frames == 0) return Usage();

  if (!inputFile.empty()) {
    std::ifstream in(inputFile);
    if (!in) {
      std::fprintf(stderr, "headless-run: cannot read %s\n", inputFile.c_str());
      return 2;
    }
    std::string error;
    if (!HeadlessInput_Parse(in, &g_Events, &error)) {
      std::fprintf(stderr, "headless-run: %s: %s\n", inputFile.c_str(), error.c_str());
      return 2;
    }
  }

  PlatHeadless_SetBoxObserver(PrintBox);
  g_AppPassHook = [](u32 passes) {
    if (passes == 0) Deliver(1);
    else PassHook(passes);
  };

  std::vector<char*> args;
  for (std::string& s : engineArgs) args.push_back(s.data());
  if (!wavFile.empty()) PlatHeadless_StartAudioCapture();
  int code = App_Main((int)args.size(), args.data(), PLAT_BACKEND_HEADLESS);
  if (!wavFile.empty()) {
    PlatHeadless_StopAudioCapture();
    if (!Plat_WriteWav(wavFile.c_str(), PlatHeadless_CapturedAudio())) {
      std::fprintf(stderr, "headless-run: cannot write %s\n", wavFile.c_str());
      return 2;
    }
  }

  if (!varsFile.empty()) {
    FILE* f = std::fopen(varsFile.c_str(), "w");
    if (!f) {
      std::fprintf(stderr, "headless-run: cannot write %s\n", varsFile.c_str());
      return 2;
    }
    for (int i = 0; i < VAR_SPACE_SIZE; ++i) {
      u16 v = Scr_GetVar(i);
      if (v) std::fprintf(f, "%d=%u\n", i, (unsigned)v);
    }
    std::fclose(f);
  }
  return code;
}
