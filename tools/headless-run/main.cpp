// Runs the real engine on the headless back-end for a number of 15 ms frames on the
// virtual clock, with input from a file, and reports what a player would have seen.
//
//   headless-run --frames N [--input FILE] [--vars FILE] [--wav FILE] [--png FRAME:FILE]...
//                [--trace FILE] [-- ENGINE-ARGS]
//
// --wav writes everything the run played, 44,100 Hz stereo 16-bit, from start to end.
// --png (repeatable) writes the 1280x720 picture of the screen slot as it stands after
// frame FRAME (1..N) as an RGB PNG. --trace writes one line per frame with the reading
// state after it (see WriteTrace), so a test can follow what the player saw frame by frame.
// ENGINE-ARGS are the engine's own command line: "/lsave109.<tag>" (the value right after
// the option, quoted when it holds spaces) starts from that game save of the save folder
// and plays on from it.
// The exit status is the engine's: 1 when a fatal box ended the start-up or the game (the
// box is named on stderr), 2 for the runner's own failures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/frame_loop.h"
#include "gfx/transition.h"
#include "script/timers.h"
#include "text/choice.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "text/sjis.h"
#include "app/window.h"
#include "app/winmain.h"
#include "data/kel_png_io.h"
#include "gfx/pixel_format.h"
#include "gfx/effect_layer.h"
#include "gfx/surface.h"
#include "platform/audio.h"
#include "platform/plat.h"
#include "script/vars.h"
#include "tools/headless-run/input_script.h"
#include "ui/ui_services.h"

namespace {

u32 g_Frames = 0;
std::map<u32, std::vector<PlatMsg>> g_Events;
bool g_CloseSent = false;
std::multimap<u32, std::string> g_Pictures;  // frame -> PNG file
bool g_PictureFailed = false;
FILE* g_Trace = nullptr;

// One line of the reading state after a frame: the message (shown, waiting for its click,
// revealed bytes of its length, reveal done), the window hidden by the player, skip,
// read-skip, auto mode (on, armed), the choice (active, highlighted answer or 0), a
// running transition, the window active, and the first characters of the text.
void WriteTrace(u32 frame) {
  int lit = 0;
  const int n = g_ChoiceBlock.count < (u32)CHOICE_MAX ? (int)g_ChoiceBlock.count : CHOICE_MAX;
  for (int i = 0; i < n && !lit; ++i)
    if (g_ChoiceBlock.records[i].highlighted) lit = i + 1;
  std::string head(g_MsgText, (size_t)Text_SjisFitBytes(g_MsgText, 12));
  std::fprintf(g_Trace,
               "%u shown=%u wait=%u bytes=%u/%zu done=%u hidden=%u skip=%u readskip=%u auto=%u armed=%u "
               "choice=%u lit=%d trans=%u win=%u text=%s\n",
               frame, g_MsgShown, g_MsgWaitClick, g_MsgShownBytes, strnlen(g_MsgText, MSG_TEXT_SIZE),
               g_MsgRevealDone, g_MsgHiddenByUser, g_SkipMode, g_ReadSkip, g_AutoMode.on, g_AutoMode.armed,
               g_ChoiceBlock.active, lit, g_Transition.active, g_WindowActive, Plat_SjisToUtf8(head).c_str());
}

// The screen slot as an RGB picture; a frame without the slot writes nothing and fails.
// While the 3-D layer runs it draws the frame straight into slot 0, which is then the
// picture shown.
void WritePicture(const std::string& path) {
  const GfxSurface* s = Gfx_SlotSurface(D3dFx_Running() ? SLOT_SCALED_FRAME : SLOT_SCREEN);
  if (!s || s->width < SCREEN_WIDTH || s->height < SCREEN_HEIGHT) {
    std::fprintf(stderr, "headless-run: no picture for %s\n", path.c_str());
    g_PictureFailed = true;
    return;
  }
  KelPngImage img;
  img.width = SCREEN_WIDTH;
  img.height = SCREEN_HEIGHT;
  img.channels = 3;
  img.pixels.resize((size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 3);
  const int bytes = Gfx_BytesPerPixel(s->bpp);
  u8* out = img.pixels.data();
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const u8* p = s->pixels + (size_t)y * s->pitch;
    for (int x = 0; x < SCREEN_WIDTH; ++x, p += bytes, out += 3) Gfx_UnpackPixel(s->bpp, p, &out[0], &out[1], &out[2]);
  }
  std::string error;
  if (!KelPng_Write(path, img, &error)) {
    std::fprintf(stderr, "headless-run: %s\n", error.c_str());
    g_PictureFailed = true;
  }
}

void WritePicturesOf(u32 frame) {
  auto range = g_Pictures.equal_range(frame);
  for (auto it = range.first; it != range.second; ++it) WritePicture(it->second);
}

std::string g_LastBox;  // as printed, for the failure line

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
  g_LastBox = b.captionUtf8 + ": " + out;
}

void Deliver(u32 frame) {
  auto it = g_Events.find(frame);
  if (it == g_Events.end()) return;
  for (const PlatMsg& m : it->second) PlatHeadless_InjectEvent(m);
}

// After pass k the events of frame k + 1 are delivered; after the last frame the engine is
// asked to close as if the player had confirmed quitting.
void PassHook(u32 passes) {
  WritePicturesOf(passes);
  if (g_Trace && passes <= g_Frames) WriteTrace(passes);
  if (passes >= g_Frames) {
    if (!g_CloseSent) {
      g_CloseSent = true;
      Ui_Quit(g_MainWindow);
    }
    return;
  }
  Deliver(passes + 1);
}

// The engine changes into the game folder as it starts, so a relative output path is made
// absolute against the folder the runner was started in.
std::string Absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

int Usage() {
  std::fprintf(stderr,
               "usage: headless-run --frames N [--input FILE] [--vars FILE] [--wav FILE] [--png FRAME:FILE]... "
               "[--trace FILE] [-- ENGINE-ARGS]\n");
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
      varsFile = Absolute(v);
    } else if (a == "--wav") {
      const char* v = next();
      if (!v) return Usage();
      wavFile = Absolute(v);
    } else if (a == "--trace") {
      const char* v = next();
      if (!v) return Usage();
      g_Trace = std::fopen(v, "w");
      if (!g_Trace) {
        std::fprintf(stderr, "headless-run: cannot write %s\n", v);
        return 2;
      }
    } else if (a == "--png") {
      const char* v = next();
      if (!v) return Usage();
      char* end = nullptr;
      const unsigned long frame = std::strtoul(v, &end, 10);
      if (end == v || *end != ':' || !end[1] || frame == 0 || frame > 0xFFFFFFFFul) return Usage();
      g_Pictures.emplace((u32)frame, Absolute(end + 1));
    } else if (a == "--") {
      for (++i; i < argc; ++i) engineArgs.push_back(argv[i]);
    } else {
      return Usage();
    }
  }
  if (g_Frames == 0) return Usage();
  for (const auto& [frame, file] : g_Pictures) {
    if (frame > g_Frames) {
      std::fprintf(stderr, "headless-run: frame %u of %s is after the last frame %u\n", frame, file.c_str(), g_Frames);
      return 2;
    }
  }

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
  // Scripts and tests must be able to tell a run that a fatal box ended from a good one.
  if (code == APP_EXIT_FAILED)
    std::fprintf(stderr, "headless-run: the engine failed%s%s\n", g_LastBox.empty() ? "" : " after the box ",
                 g_LastBox.c_str());
  if (g_Trace) std::fclose(g_Trace);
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
  return g_PictureFailed ? 2 : code;
}
