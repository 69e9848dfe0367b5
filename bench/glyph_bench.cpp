// Cost of drawing a full three-line message with the real font back-end (IPAGothic):
// at 100 % from the glyph cache, at 150 % rendered glyph by glyph (no record of the
// engine's glyph cache holds that size: the glyphs come from the font back-end, which
// keeps a bounded store of what FreeType rendered), each with and without the outline.
// Prints the time per message (the median of five repetitions) and its share of the
// 15 ms frame after Google Benchmark's own report.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "text/font.h"
#include "text/glyph_cache.h"
#include "text/glyph_render.h"
#include "text/sjis.h"

namespace {

constexpr int kTextW = 1280, kTextH = 200;
std::vector<u8> g_Alpha((size_t)kTextW* kTextH);
std::string g_Face;

// Three lines of a full message box: 70 half-width cells each at 100 % (35 full-width
// characters), 46 at 150 % (23).
std::vector<std::string> MessageLines(int charsPerLine) {
  const std::string source = Plat_Utf8ToSjis(
      "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
      "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
      "聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。");
  std::vector<std::string> lines;
  size_t pos = 0;
  for (int l = 0; l < 3; ++l) {
    const size_t n = (size_t)Text_SjisAdvanceChars(source.c_str() + pos, charsPerLine);
    lines.push_back(source.substr(pos, n));
    pos += n;
  }
  return lines;
}

struct Case {
  const char* name;
  int cell, height;
  int edge;
};

void BM_Message(benchmark::State& st, Case c) {
  g_Settings.FontEdge = c.edge;
  const int chars = c.cell == 11 ? 35 : 23;
  const std::vector<std::string> lines = MessageLines(chars);
  auto draw = [&]() {
    std::memset(g_Alpha.data(), 0, g_Alpha.size());
    int y = 0;
    for (const std::string& line : lines) {
      Text_DrawToSurface(SLOT_MESSAGE_TEXT, 15, 0, y, c.cell, c.height, g_Face.c_str(), line.c_str(), g_Alpha.data(),
                         nullptr, 0, 0);
      y += c.height + 9;
    }
  };
  draw();  // fills the cache where a record exists
  for (auto _ : st) {
    draw();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 3 * chars);  // glyphs
}

// Keeps each run's time per message for the table at the end.
class FrameReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nsPerMessage;
  void ReportRuns(const std::vector<Run>& runs) override {
    // A single run, or the median of repetitions.
    for (const Run& r : runs) {
      const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0 && r.repetitions <= 1;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (single || median)
        nsPerMessage[r.run_name.function_name] = r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  if (!Gfx_InitWindowed(WINDOW_HANDLE, 0) || !Gfx_CreateSurface(SLOT_MESSAGE_TEXT, kTextW, kTextH)) {
    std::fprintf(stderr, "display initialisation failed\n");
    return 1;
  }
  g_Face = Plat_Utf8ToSjis("ＭＳ ゴシック");
  Glyph_RegisterMessageFonts(g_Face.c_str());

  const Case cases[] = {{"message/100%/cached", 11, 22, 0},
                        {"message/100%/cached/edge", 11, 22, 1},
                        {"message/150%/uncached", 16, 33, 0},
                        {"message/150%/uncached/edge", 16, 33, 1}};
  for (const Case& c : cases) benchmark::RegisterBenchmark(c.name, BM_Message, c)->Unit(benchmark::kMicrosecond)->Repetitions(5);

  benchmark::Initialize(&argc, argv);
  FrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-30s %14s %14s\n", "three-line message", "us/message", "% of 15 ms");
  for (const Case& c : cases) {
    auto it = reporter.nsPerMessage.find(c.name);
    if (it == reporter.nsPerMessage.end()) continue;
    std::printf("%-30s %14.1f %14.2f\n", c.name, it->second / 1e3, it->second / 15e6 * 100.0);
  }
  Glyph_FreeCache(&g_GlyphCache);
  return 0;
}
