// Picture decoding on one full frame, 1280 x 720 at 24 bits (three planes, as a KEL
// frame holds them), drawn here the way game backgrounds look: smooth gradients, flat
// shapes, fine stripes and a band of noise.
//
//   LzssDecode     Kel_LzssDecode of the frame's packed planes
//   ZlibInflate    zlib's inflate of the same planes (level 6): the reference; the ratio
//                  of the two medians of five runs is printed after the run
//   KelDecodeTone  Kel_DecodeFrameRgb of the frame from an archive, with no tone (0) and
//                  with a gamma and offset tone (3), as a background load does
//   PngDecode      the engine's PNG path (Png_Decode and Png_SplitPlanes) on the same
//                  frame stored as PNG in the archive
//   PngReadLibpng  the same PNG read straight through libpng (the tools' reader)
//
// Run: build/bench/image_bench [--benchmark_filter=...] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/settings.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_png_io.h"
#include "data/png.h"
#include "data/kel_writer.h"

namespace {

constexpr u32 W = SCREEN_WIDTH;
constexpr u32 H = SCREEN_HEIGHT;
constexpr size_t PLANE = (size_t)W * H;
constexpr size_t FRAME = PLANE * 3;

// ---- the frame and its encodings, made once ------------------------------------------

struct Fixture {
  std::vector<u8> planes;  // blue, green, red
  std::vector<u8> lzss;
  std::vector<u8> zlib;
  std::string dir;         // holds BENCH.ARC (bg.kel, pic.png) and pic.png
  std::string pngPath;
};

void Paint(std::vector<u8>* planes) {
  planes->assign(FRAME, 0);
  u8* b = planes->data();
  u8* g = b + PLANE;
  u8* r = g + PLANE;
  u32 seed = 12345;
  for (u32 y = 0; y < H; ++y) {
    for (u32 x = 0; x < W; ++x) {
      const size_t i = (size_t)y * W + x;
      // Sky: a vertical gradient with a faint horizontal drift.
      int R = 60 + (int)(y * 120 / H) + (int)(x * 10 / W);
      int G = 110 + (int)(y * 90 / H);
      int B = 200 - (int)(y * 60 / H);
      // Buildings: flat blocks with window stripes.
      const u32 block = x / 160;
      const u32 top = 300 + (block * 37) % 180;
      if (y >= top) {
        R = 70 + (int)(block * 23) % 60;
        G = 65 + (int)(block * 17) % 50;
        B = 80 + (int)(block * 29) % 40;
        if ((x % 160) > 20 && (x % 160) < 140 && (y - top) % 40 < 18 && (x % 20) < 12) {
          R = 230;
          G = 210;
          B = 140;
        }
      }
      // A sun: a disc with a soft edge.
      const double d = std::hypot((double)x - 1000.0, (double)y - 140.0);
      if (d < 90) {
        const int k = d < 70 ? 255 : (int)(255 * (90 - d) / 20);
        R += (255 - R) * k / 255;
        G += (240 - G) * k / 255;
        B += (200 - B) * k / 255;
      }
      // Foliage along the bottom: noise, which no coder packs well.
      if (y >= 620) {
        seed = seed * 1103515245u + 12345u;
        const int n = (int)((seed >> 16) & 63) - 32;
        R = 40 + n;
        G = 100 + n + (int)((x * 7 + y * 3) % 23);
        B = 35 + n / 2;
      }
      b[i] = (u8)std::clamp(B, 0, 255);
      g[i] = (u8)std::clamp(G, 0, 255);
      r[i] = (u8)std::clamp(R, 0, 255);
    }
  }
}

void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "image_bench: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

std::vector<u8> ReadFile(const std::string& path) {
  std::vector<u8> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  u8 buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

Fixture* MakeFixture() {
  Fixture* fx = new Fixture;
  Paint(&fx->planes);
  Kel_LzssEncode(fx->planes.data(), fx->planes.size(), &fx->lzss);

  uLongf zlen = compressBound((uLong)FRAME);
  fx->zlib.resize(zlen);
  if (compress2(fx->zlib.data(), &zlen, fx->planes.data(), (uLong)FRAME, 6) != Z_OK) std::exit(1);
  fx->zlib.resize(zlen);

  char tmpl[] = "/tmp/image-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::exit(1);
  fx->dir = tmpl;

  KelWriterFrame frame;
  frame.width = W;
  frame.height = H;
  frame.pixels = fx->planes;
  std::vector<u8> kel;
  std::string error;
  if (!KelWriter_BuildBytes(KEL_MAGIC, 24, {frame}, &kel, &error)) {
    std::fprintf(stderr, "image_bench: %s\n", error.c_str());
    std::exit(1);
  }

  KelPngImage img;
  img.width = W;
  img.height = H;
  img.channels = 3;
  img.pixels.resize(FRAME);
  for (size_t i = 0; i < PLANE; ++i) {
    img.pixels[3 * i] = fx->planes[2 * PLANE + i];
    img.pixels[3 * i + 1] = fx->planes[PLANE + i];
    img.pixels[3 * i + 2] = fx->planes[i];
  }
  fx->pngPath = fx->dir + "/pic.png";
  if (!KelPng_Write(fx->pngPath, img, &error)) {
    std::fprintf(stderr, "image_bench: %s\n", error.c_str());
    std::exit(1);
  }

  std::vector<ArcWriterMember> members(2);
  members[0].name = "bg.kel";
  members[0].data = kel;
  members[1].name = "pic.png";
  members[1].data = ReadFile(fx->pngPath);
  std::vector<u8> arc;
  if (!ArcWriter_BuildBytes(members, &arc, &error)) {
    std::fprintf(stderr, "image_bench: %s\n", error.c_str());
    std::exit(1);
  }
  WriteFile(fx->dir + "/BENCH.ARC", arc);
  std::snprintf(g_Settings.InstallDir, sizeof g_Settings.InstallDir, "%s", fx->dir.c_str());
  std::snprintf(g_Settings.InstallSrc, sizeof g_Settings.InstallSrc, "%s", fx->dir.c_str());
  g_Settings.InstallType = 1;
  // The archive is found from the install folder or from the working directory.
  if (chdir(fx->dir.c_str()) != 0) std::exit(1);
  return fx;
}

Fixture* g_Fixture = nullptr;

Fixture& Fx() {
  if (!g_Fixture) g_Fixture = MakeFixture();
  return *g_Fixture;
}

// ---- benchmarks -------------------------------------------------------------------------

void LzssDecode(benchmark::State& state) {
  const Fixture& fx = Fx();
  std::vector<u8> out(FRAME);
  for (auto _ : state) {
    const size_t n = Kel_LzssDecode(fx.lzss.data(), fx.lzss.size(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  if (out != fx.planes) state.SkipWithError("LZSS decode gave other bytes");
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FRAME);
  state.counters["packed_%"] = 100.0 * (double)fx.lzss.size() / (double)FRAME;
}
BENCHMARK(LzssDecode)->Unit(benchmark::kMillisecond)->Repetitions(5);

void ZlibInflate(benchmark::State& state) {
  const Fixture& fx = Fx();
  std::vector<u8> out(FRAME);
  for (auto _ : state) {
    uLongf len = (uLongf)out.size();
    const int rc = uncompress(out.data(), &len, fx.zlib.data(), (uLong)fx.zlib.size());
    benchmark::DoNotOptimize(rc);
    benchmark::ClobberMemory();
  }
  if (out != fx.planes) state.SkipWithError("inflate gave other bytes");
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FRAME);
  state.counters["packed_%"] = 100.0 * (double)fx.zlib.size() / (double)FRAME;
}
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond)->Repetitions(5);

void KelDecodeTone(benchmark::State& state) {
  Fx();
  const int loadOption = (int)state.range(0);
  std::vector<u8> out(FRAME);
  for (auto _ : state) {
    KelFrameRecord rec;
    if (!Kel_DecodeFrameRgb("BENCH.ARC", "bg.kel", &rec, out.data(), out.size(), 1, loadOption)) {
      state.SkipWithError("Kel_DecodeFrameRgb failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FRAME);
}
BENCHMARK(KelDecodeTone)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

void PngDecode(benchmark::State& state) {
  Fx();
  std::vector<u8> out(FRAME);
  for (auto _ : state) {
    PngDecoder d;
    Png_Decode(&d, "BENCH.ARC", "pic.png", 0);
    if (d.status != PNG_DECODED || d.width != W || d.height != H) {
      Png_Close(&d);
      state.SkipWithError("Png_Decode found no PNG");
      break;
    }
    Png_SplitPlanes(&d, out.data());
    Png_Close(&d);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FRAME);
}
BENCHMARK(PngDecode)->Unit(benchmark::kMillisecond);

void PngReadLibpng(benchmark::State& state) {
  const Fixture& fx = Fx();
  for (auto _ : state) {
    KelPngImage img;
    std::string error;
    if (!KelPng_Read(fx.pngPath, &img, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(img.pixels.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)FRAME);
  state.counters["packed_%"] = 100.0 * (double)std::filesystem::file_size(fx.pngPath) / (double)FRAME;
}
BENCHMARK(PngReadLibpng)->Unit(benchmark::kMillisecond);

// Keeps the real time of each benchmark (the median when repeated) for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Iteration || median) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
  }
  const std::map<std::string, double>& times() const { return times_; }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times();
  auto lz = t.find("LzssDecode"), z = t.find("ZlibInflate");
  if (lz != t.end() && z != t.end() && z->second > 0)
    std::printf("LZSS decode takes %.2f times as long as zlib inflate on the same frame\n", lz->second / z->second);
  benchmark::Shutdown();
  std::error_code ec;
  if (g_Fixture) std::filesystem::remove_all(g_Fixture->dir, ec);
  return 0;
}
