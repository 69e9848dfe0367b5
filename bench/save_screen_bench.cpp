// Opening the save screen over a scene with twelve saves on its page: SaveUi_Open (its
// pictures and masks, the twelve thumbnails read and decoded, the scene's own thumbnail,
// the dates, the composition) and the first frame the renderer then draws. The reference,
// measured in the same run, reads and decodes the same twelve thumbnails alone; the table
// at the end gives the ratio.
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
#include "bench/scene_setup.h"
#include "data/arc_writer.h"
#include "data/kel_writer.h"
#include "gfx/device.h"
#include "gfx/renderer.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/game_save.h"
#include "script/loader.h"
#include "script/save_blocks.h"
#include "script/save_slots.h"
#include "script/save_thumbnail.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"

namespace {

// Builds one picture at a given place with a repeating byte pattern. The step follows the byte
// index, not the pixel, so values run from shade to shade + 18 in threes: shade 40 gives 40, 43,
// up to 58, then 40 again. The cast would wrap a shade above 237.
KelWriterFrame Frame(u32 w, u32 h, u32 x, u32 y, u8 shade, int bytesPerPixel) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.pixels.resize((size_t)w * h * bytesPerPixel);
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = (u8)(shade + (i % 7) * 3);
  return f;
}

// Pictures of the size and placement the screen expects, with opaque masks and an id map.
bool WritePictures() {
  // Each picture set becomes one archive member in memory, and the archive is written only once
  // all three have been built. It goes to the platform's working directory, so that must be set
  // before this runs.
  std::vector<ArcWriterMember> members;
  auto add = [&](const std::string& name, u16 depth, const std::vector<KelWriterFrame>& frames) {
    ArcWriterMember m;
    m.name = name;
    std::string error;
    if (!KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &m.data, &error)) return false;
    members.push_back(std::move(m));
    return true;
  };
  std::vector<KelWriterFrame> rgb{Frame(1280, 720, 0, 0, 40, 3)}, masks;
  // Frames 1 to 16 come in pairs sharing one position, since (r - 1) / 2 drops the odd step: r = 1
  // and 2 land at x = 96, r = 3 and 4 at 236, r = 15 and 16 at 1076. Only the shade differs within
  // a pair. Frame order matters, with the background as frame 0.
  for (int r = 1; r <= 16; ++r) rgb.push_back(Frame(120, 32, 96 + 140 * ((r - 1) / 2), 650, (u8)(10 * r), 3));
  for (int r = 0; r < 2; ++r) rgb.push_back(Frame(786, 404, 320, 224, (u8)(170 + r * 20), 3));
  for (int r = 0; r < 2; ++r) rgb.push_back(Frame(130, 330, 150, 224, (u8)(90 + r * 20), 3));
  for (const KelWriterFrame& f : rgb) {
    // The copy keeps size and placement, so mask n lines up with picture n. Its pixels are then
    // replaced, because a mask holds one byte per pixel instead of three.
    KelWriterFrame m = f;
    m.pixels.assign((size_t)f.width * f.height, 220);
    masks.push_back(m);
  }
  KelWriterFrame ids = Frame(1280, 720, 0, 0, 0, 1);
  // Frame leaves its pattern of 0 to 18 even at shade 0, which would read as ids, so the whole map
  // is cleared to 0.
  std::memset(ids.pixels.data(), 0, ids.pixels.size());
  std::string error;
  return add("save.kel", 24, rgb) && add("save.msk", 8, masks) && add("saveip.msk", 8, {ids}) &&
         ArcWriter_WriteFile(Plat_GetWorkingDirectory() + "/CHIP+.ARC", members, &error);
}

// A script to save from and twelve saves with thumbnails on page 0.
bool WriteSaves() {
  FILE* f = std::fopen("story.kes", "wb");
  if (!f) return false;
  std::vector<u8> file(4096 + 8, 0);
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  // The script stays loaded after this returns, and main unloads it once the benchmarks are done.
  if (!Scr_LoadScript("story")) return false;
  for (int slot = 1; slot <= 12; ++slot) {
    g_ThumbBuffer = (u8*)std::malloc(SAVE_THUMB_BYTES);
    if (!g_ThumbBuffer) return false;
    // Mixing in the slot number gives each save a different picture: byte 0 is 1 for slot 1 and 2
    // for slot 2. The shifted index changes the pattern every 128 bytes.
    for (u32 i = 0; i < SAVE_THUMB_BYTES; ++i) g_ThumbBuffer[i] = (u8)((i * 13 + slot) ^ (i >> 7));
    g_ThumbCaptured = 1;
    const int written = Save_WriteSlot(slot);
    // The flag and the pointer are reset before the result is tested, so a failed write neither
    // leaks the buffer nor leaves the globals pointing at freed memory.
    g_ThumbCaptured = 0;
    std::free(g_ThumbBuffer);
    g_ThumbBuffer = nullptr;
    if (!written) return false;
  }
  return true;
}

// One iteration is one opening plus one rendered frame. Closing the screen is needed before the
// next opening but is kept off the clock.
void BM_OpenToFirstFrame(benchmark::State& st) {
  for (auto _ : st) {
    // The twelve saves lie on page 0, so the page is set again before each opening.
    g_SaveScreen.page = 0;
    if (!SaveUi_Open(0, 1)) st.SkipWithError("the screen did not open");
    Scene_RenderFrame(15, Plat_TimeMs());
    st.PauseTiming();
    SaveUi_Close(0);
    // Ends any transition still marked active, so that it cannot carry over into the next
    // iteration's frame.
    g_Transition.active = 0;
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations());
}

// An iteration covers all twelve slots, so one item here is a whole page and compares directly
// with one opening of the screen.
void BM_DecodeTwelveThumbnails(benchmark::State& st) {
  std::vector<u8> planes;
  u32 w = 0, h = 0;
  for (auto _ : st) {
    for (int slot = 1; slot <= 12; ++slot)
      if (!Save_ReadThumbnail(slot, &planes, &w, &h)) st.SkipWithError("no thumbnail");
    benchmark::DoNotOptimize(planes.data());
  }
  st.SetItemsProcessed(st.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  char regPath[] = "/tmp/save-screen-bench-reg-XXXXXX";
  const int fd = mkstemp(regPath);
  if (fd >= 0) close(fd);
  // The registry path goes into the environment before the platform starts, keeping this run's
  // settings in a temporary file.
  setenv("ENGINE_REGISTRY_FILE", regPath, 1);
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_CreateWindow("bench", 0, 0, 1280, 720, 0, 0);
  g_GfxDisplayConfig = GfxDisplayConfig{0, 1280, 720, 32, 0};
  char dir[] = "/tmp/save-screen-bench-XXXXXX";
  // Both the picture archive and the saves are written under this directory, so it must be in
  // place before the set-up calls below.
  if (!mkdtemp(dir) || !Plat_SetWorkingDirectory(dir)) return 1;
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", dir);
  std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
  g_Settings.InstallType = 1;
  bool ok = Gfx_InitWindowed(WINDOW_HANDLE, 0) != 0;
  for (int slot : {SLOT_SCALED_FRAME, SLOT_SCREEN}) ok = ok && Gfx_CreateSurface(slot, 1280, 720);
  if (!ok || !bench_scene::BuildScene() || !WritePictures() || !WriteSaves()) {
    std::fprintf(stderr, "set-up failed\n");
    return 1;
  }

  benchmark::RegisterBenchmark("save_screen/open_to_first_frame", BM_OpenToFirstFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("reference/decode_12_thumbnails", BM_DecodeTwelveThumbnails)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // UseRealTime adds "/real_time" to the registered names, so the lookup adds it too. A benchmark
  // left out by a command-line filter yields 0, and the table is then not printed.
  auto rate = [&](const char* name) {
    const std::string n = std::string(name) + "/real_time";
    return reporter.rate.count(n) ? reporter.rate[n] : 0.0;
  };
  const double open = rate("save_screen/open_to_first_frame"), decode = rate("reference/decode_12_thumbnails");
  std::printf("\n%-34s %10s %14s\n", "", "ms", "x the decode");
  if (open > 0 && decode > 0) {
    // Rates are per second, so the ratio of times is the inverse ratio of rates. At 50 openings
    // and 200 decodes a second, that is 20 ms against 5 ms, or 4.00.
    std::printf("%-34s %10.2f %14.2f\n", "open to the first frame", 1e3 / open, decode / open);
    std::printf("%-34s %10.2f %14.2f\n", "twelve thumbnails decoded", 1e3 / decode, 1.0);
  }

  Scr_UnloadScript();
  // rmdir removes only an empty directory, so the saves and the other files written there have to
  // go first.
  for (int slot = 1; slot <= 12; ++slot) std::remove(Plat_FindPathUtf8(Save_SlotPath(slot, 0).c_str()).c_str());
  for (const char* f : {"story.kes", "CHIP+.ARC", "save000"}) std::remove((std::string(dir) + "/" + f).c_str());
  rmdir(dir);
  std::remove(regPath);
  return 0;
}
