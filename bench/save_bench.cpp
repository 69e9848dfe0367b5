// Cost of a full game save: writing one (the file built from the state records with its
// thumbnail, written through the temporary file with its sync and rename) and loading it
// back (read whole, staged and checked, the game reset, committed, the scene recomposed).
// The references, measured in the same run, write and read the same number of bytes with
// plain stdio (the write once without and once with an fsync); the table at the end gives
// the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "bench/rate_reporter.h"
#include "gfx/device.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/save_blocks.h"
#include "script/save_slots.h"
#include "script/save_thumbnail.h"
#include "text/message_history.h"

namespace {

std::string g_Dir;
size_t g_FileBytes = 0;

void BM_WriteSave(benchmark::State& st) {
  std::vector<u8> bytes;
  const std::string path = Save_SlotPath(1, 0);
  for (auto _ : st) {
    if (!Save_BuildFile(Plat_TimeMs(), Plat_TimeMs(), &bytes) ||
        !Plat_WriteFileAtomic(path.c_str(), bytes.data(), bytes.size()))
      st.SkipWithError("write failed");
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_LoadSave(benchmark::State& st) {
  for (auto _ : st)
    if (!Save_LoadSlot(1, 0)) st.SkipWithError("load failed");
  st.SetItemsProcessed(st.iterations());
}

void PlainWrite(benchmark::State& st, bool sync) {
  std::vector<u8> bytes(g_FileBytes, 0x5A);
  const std::string path = g_Dir + "/plain.bin";
  for (auto _ : st) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) st.SkipWithError("write failed");
    if (f && sync) {
      std::fflush(f);
      fsync(fileno(f));
    }
    if (f) std::fclose(f);
  }
  st.SetItemsProcessed(st.iterations());
}
void BM_PlainWrite(benchmark::State& st) { PlainWrite(st, false); }
void BM_PlainWriteSync(benchmark::State& st) { PlainWrite(st, true); }

void BM_PlainRead(benchmark::State& st) {
  std::vector<u8> bytes(g_FileBytes);
  const std::string path = g_Dir + "/plain.bin";
  for (auto _ : st) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) st.SkipWithError("read failed");
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(bytes.data());
  }
  st.SetItemsProcessed(st.iterations());
}

// A script to save from, a full history and a captured thumbnail.
bool SetUpGame() {
  // Never run, only read back by each load: any bytes and the 8-byte trailer serve.
  FILE* f = std::fopen("story.kes", "wb");
  if (!f) return false;
  std::vector<u8> file(4096 + 8, 0);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  if (!Scr_LoadScript("story")) return false;
  g_MessageHistory.count = HISTORY_ENTRY_COUNT;
  for (int i = 0; i < HISTORY_ENTRY_COUNT; ++i)
    std::snprintf(g_MessageHistory.entries[i].text, sizeof g_MessageHistory.entries[i].text, "history line %d", i);
  g_ThumbBuffer = (u8*)std::malloc(SAVE_THUMB_BYTES);
  if (!g_ThumbBuffer) return false;
  for (u32 i = 0; i < SAVE_THUMB_BYTES; ++i) g_ThumbBuffer[i] = (u8)((i * 13) ^ (i >> 7));
  g_ThumbCaptured = 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  char dir[] = "/tmp/save-bench-XXXXXX";
  if (!mkdtemp(dir) || !Plat_SetWorkingDirectory(dir)) return 1;
  g_Dir = dir;
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", dir);
  std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
  g_Settings.InstallType = 1;
  bool ok = Gfx_InitWindowed(WINDOW_HANDLE, 0) != 0;
  for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B, SLOT_LAYER_FADE})
    ok = ok && Gfx_CreateSurface(slot, 1280, 720);
  std::vector<u8> bytes;
  if (!ok || !SetUpGame() || !Save_BuildFile(Plat_TimeMs(), Plat_TimeMs(), &bytes) || !Save_WriteSlot(1)) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }
  g_FileBytes = bytes.size();

  benchmark::RegisterBenchmark("save/write", BM_WriteSave)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("save/load", BM_LoadSave)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("reference/fwrite", BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("reference/fwrite+fsync", BM_PlainWriteSync)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("reference/fread", BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto rate = [&](const char* name) {
    const std::string n = std::string(name) + "/real_time";
    return reporter.rate.count(n) ? reporter.rate[n] : 0.0;
  };
  const double w = rate("save/write"), l = rate("save/load");
  const double fw = rate("reference/fwrite"), fs = rate("reference/fwrite+fsync"), fr = rate("reference/fread");
  std::printf("\nfile of %zu bytes (thumbnail and every block)\n", g_FileBytes);
  std::printf("%-12s %10s %18s %18s\n", "", "ms", "x plain stdio", "x stdio + fsync");
  if (w > 0 && fw > 0 && fs > 0) std::printf("%-12s %10.2f %18.2f %18.2f\n", "write", 1e3 / w, fw / w, fs / w);
  if (l > 0 && fr > 0) std::printf("%-12s %10.2f %18.2f %18s\n", "load", 1e3 / l, fr / l, "");

  Scr_UnloadScript();
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
  for (const char* f : {"story.kes", "plain.bin", "save000"}) std::remove((g_Dir + "/" + f).c_str());
  std::remove(Plat_FindPathUtf8(Save_SlotPath(1, 0).c_str()).c_str());
  rmdir(dir);
  return 0;
}
