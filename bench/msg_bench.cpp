// Cost of the message window drawing per frame while the scene behind the window changes
// every frame (the window frame recomposed over the scene, the whole text layer blended
// onto it, copied to the screen), for a revealed three-line message with the real font.
// The reference, measured in the same run, is a memcpy of the window's bytes (1048 x 166
// pixels at 32 bits); the table at the end gives the time per frame and the ratio.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "data/arc_writer.h"
#include "data/kel_writer.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "text/font.h"
#include "text/glyph_cache.h"
#include "text/kinsoku.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"

namespace {

// 1048 x 166 pixels at 4 bytes each is 695,872 bytes, the amount BM_MemcpyWindow copies per
// iteration.
constexpr size_t kWindowBytes = (size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT * 4;

// Builds a picture filled with one byte value. planes is the number of bytes per pixel and has to
// agree with the depth later given to Kel: 3 with 24, 1 with 8.
KelWriterFrame Frame(u32 w, u32 h, u32 planes, u8 v, u32 x = 0, u32 y = 0) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.pixels.assign((size_t)w * h * planes, v);
  return f;
}

std::vector<u8> Kel(u16 depth, const std::vector<KelWriterFrame>& frames) {
  std::vector<u8> out;
  std::string error;
  if (!KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &out, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  return out;
}

// Window style 0 in CHIP+.ARC of the working directory.
bool WriteStyle() {
  // pics and masks grow in step, so both hold 34 frames and each picture frame has a mask of the
  // same size and position. Frame 0 covers the whole window.
  std::vector<KelWriterFrame> pics{Frame(1048, 166, 3, 90)}, masks{Frame(1048, 166, 1, 200)};
  // The 33 small frames lie in ten columns 44 pixels apart: frame 1 is at x = 560, frame 10 at
  // 956, and frame 11 is back at 560. The rightmost ends at 996 and the lowest row at 156, inside
  // the 1048 x 166 window.
  for (u32 f = 1; f < 34; ++f) {
    pics.push_back(Frame(40, 20, 3, 150, 560 + 44 * ((f - 1) % 10), 136));
    masks.push_back(Frame(40, 20, 1, 255, 560 + 44 * ((f - 1) % 10), 136));
  }
  std::vector<ArcWriterMember> files;
  auto add = [&](const std::string& name, std::vector<u8> bytes) {
    ArcWriterMember m;
    m.name = name;
    m.data = std::move(bytes);
    files.push_back(m);
  };
  add("WinBase0.kel", Kel(24, pics));
  add("WinBase0.msk", Kel(8, masks));
  add("Winip0.msk", Kel(8, {Frame(1048, 166, 1, 0)}));
  for (int k = 0; k < 3; ++k) {
    add("SelWnd0" + std::to_string(k) + ".kel", Kel(24, {Frame(852, 61, 3, 70)}));
    add("SelWnd0" + std::to_string(k) + ".msk", Kel(8, {Frame(852, 61, 1, 180)}));
  }
  std::vector<u8> arc;
  std::string error;
  if (!ArcWriter_BuildBytes(files, &arc, &error)) return false;
  FILE* f = std::fopen("CHIP+.ARC", "wb");
  if (!f) return false;
  const bool ok = std::fwrite(arc.data(), 1, arc.size(), f) == arc.size();
  std::fclose(f);
  // The archive was written with plain stdio, so the platform's file cache is dropped before
  // Msg_InitWindow runs.
  Plat_InvalidateFileCache();
  return ok;
}

// Clears the message state before filling it, then draws until g_MsgRevealDone is set, so that the
// caller times a fully revealed message and none of the reveal. The library may call a benchmark
// function several times with different iteration counts; each call starts from this same state.
void ShowRevealedMessage() {
  MessageState& ms = g_MessageState;
  Text_ClearMessageState();
  ms.motionStartPos = -1;
  ms.charSize = 100;
  ms.noVisibleChar = 1;
  ms.textColour = 15;
  // The literals here are UTF-8, so the text and the speaker's name are both converted to
  // Shift-JIS before they go into the message state.
  const std::string text = Plat_Utf8ToSjis(
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
      "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。%K");
  std::memcpy(ms.text, text.data(), text.size());
  std::strcpy(ms.speakerName, Plat_Utf8ToSjis("吾輩").c_str());
  ms.hasName = 1;
  Text_PrepareMessage(ms.text, 15, 0, 0);
  g_MsgShown = 1;
  g_MsgWaitClick = 1;
  g_Settings.MsgSpeed = 4;
  g_Settings.EffectSkip = 1;
  Msg_OpenWindow();
  while (!g_MsgRevealDone) Msg_DrawWindow(1, 0, 15);
}

void BM_DrawWindowSceneChanging(benchmark::State& st) {
  ShowRevealedMessage();
  // Used as a grey level: 0x20 gives the pixel 0x202020. Masking to 8 bits wraps it to black after
  // 255 and keeps one channel from carrying into the next.
  u32 shade = 0;
  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  const GfxRect behind{wx, wy, wx + MSG_WINDOW_WIDTH, wy + MSG_WINDOW_HEIGHT};
  // The fill that stands in for the renderer is inside the timed loop, so the reported time
  // includes it as well as the window drawing.
  for (auto _ : st) {
    // The renderer drew a new scene behind the window and marked it changed.
    Gfx_FillRectPixel(Gfx_SlotSurface(SLOT_SCREEN), behind, (shade++ & 0xFF) * 0x010101);
    g_MsgSceneChanged = 1;
    Msg_DrawWindow(1, 0, 15);
    benchmark::ClobberMemory();
  }
}

void BM_MemcpyWindow(benchmark::State& st) {
  std::vector<u8> a(kWindowBytes, 1), b(kWindowBytes);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), kWindowBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// Prints the usual console report and also keeps each benchmark's time per iteration in
// nanoseconds, keyed by run name, for the table main prints at the end.
class FrameReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0;
      const bool mean = r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean";
      // The adjusted time is in the benchmark's own unit, so it is brought to nanoseconds: 12.5 us
      // becomes 12.5 * 1e9 / 1e6 = 12,500. With repetitions, the mean is reported after the single
      // runs and replaces their value.
      if (single || mean) ns[r.run_name.str()] = r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  // mkdtemp writes the generated name over the X characters, so this must be a writable array. The
  // directory becomes current before WriteStyle, which uses a relative path.
  char dir[] = "/tmp/msg-bench-XXXXXX";
  if (!mkdtemp(dir) || !Plat_SetWorkingDirectory(dir)) return 1;
  g_Settings.InstallType = 1;
  g_Settings.MsgPos = CfgPoint{116, 540};
  g_Settings.MsgAlpha = 9;
  g_FontClearType = 1;
  // The conditions run left to right and stop at the first failure: the style archive has to exist
  // before Msg_InitWindow is called.
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0) || !Gfx_CreateSurface(SLOT_SCREEN, 1280, 720) || !WriteStyle() ||
      !Msg_InitWindow()) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }
  Glyph_RegisterMessageFonts(Cfg_GetFontFace(0));

  benchmark::RegisterBenchmark("window/scene-changing", BM_DrawWindowSceneChanging)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("reference/memcpy-window", BM_MemcpyWindow)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // A command-line filter can leave either benchmark out; the table is printed only when both have
  // a time.
  const auto w = reporter.ns.find("window/scene-changing"), m = reporter.ns.find("reference/memcpy-window");
  if (w != reporter.ns.end() && m != reporter.ns.end() && m->second > 0) {
    std::printf("\n%-28s %12s %12s %14s\n", "", "us/frame", "% of 15 ms", "x memcpy");
    // A time of 300,000 ns prints as 300.0 us and 2.00 % of the 15 ms frame.
    std::printf("%-28s %12.1f %12.2f %14.1f\n", "Msg_DrawWindow, new scene", w->second / 1e3, w->second / 15e6 * 100.0,
                w->second / m->second);
  }
  Msg_ShutdownWindow();
  Glyph_FreeCache(&g_GlyphCache);
  // rmdir removes only an empty directory, so the archive goes first.
  std::remove("CHIP+.ARC");
  rmdir(dir);
  return 0;
}
