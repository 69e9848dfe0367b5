// Plays the input as the body of the start script: the engine is started once on the
// headless back-end with the demo game as its install folder (its pictures, window style,
// sounds and the other scripts the body may call; every frame after a picture's first, and
// the movie, made small), and every input then starts from a clean game state and runs a
// bounded number of frames of the frame loop on the virtual clock (and a bounded number of
// commands in each), the decide key pressed now and then so that waits and clicks end.
// Error boxes and quit requests are what a bad script may cause; a crash, a sanitizer
// report, a hang or a leak is a fault.
//
// Input: a plain (unrotated) body, written as START.kes in the install folder.
#include <unistd.h>

#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "app/display_settings.h"
#include "app/engine.h"
#include "app/frame_loop.h"
#include "app/game_reset.h"
#include "app/input.h"
#include "app/input_devices.h"
#include "app/settings.h"
#include "app/sys.h"
#include "app/window.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "data/kel.h"
#include "fuzz_support.h"
#include "gfx/anim_plane.h"
#include "gfx/device.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/present.h"
#include "gfx/renderer.h"
#include "gfx/row_split.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "script/kes_format.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "script_vars.h"
#include "text/choice.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/ui_services.h"

#if !defined(FUZZ_DEMO_GAME_DIR) || !defined(FUZZ_SMALL_ART_DIR)
#error "FUZZ_DEMO_GAME_DIR names the built demo game, FUZZ_SMALL_ART_DIR its small-framed pictures"
#endif

// A smaller quarantine for this target: its pictures are megabytes each and an input
// frees dozens, so the default quarter of a gigabyte held the freed pictures of many
// inputs, doubled the resident size and cost page faults on every run. Sixty-four
// megabytes still hold everything a few inputs free, which is as far back as a stale
// pointer kept over the reset would reach. Options given in ASAN_OPTIONS still win.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=64"; }

namespace {

namespace fs = std::filesystem;

void Die(const char* what) {
  std::fprintf(stderr, "script_run_fuzz: %s\n", what);
  std::abort();
}

// Frames per input, and how often the picture is composed: composing moves several whole
// pictures and would cost more than everything else of a frame together. Waits, timers and
// transitions are measured on the clock, so they end all the same on the frames between.
// (Composing on the last frame alone loses what is drawn in the frames of an input that
// quits before it: weather, text layout, effect animations.)
constexpr u32 kFrames = 12;
constexpr u32 kRenderEvery = 6;
constexpr u32 kDecideEvery = 2;  // frames between two presses of the decide key

// Handler calls one frame may make. The machine gives up on a script that never yields
// only after a hundred thousand commands, which for a loop over a picture load or a quick
// save is minutes of work for one input, and the fuzzer makes such loops out of any seed
// by changing a jump: beyond this many the input is stopped the way the machine stops it.
// The demo's scripts and the seeds stay far below it, and a budget of a hundred or of a
// hundred thousand reaches the same coverage over a grown corpus.
constexpr u32 kCommandsPerFrame = 200;
// Commands that save or load a game, open a system screen or play a movie cost tens of
// milliseconds each, a hundred times an ordinary one. Left to the frame budget, the fuzzer
// grows its corpus into loops of quick saves (each new count of a loop is new coverage)
// until most of the time goes to inputs that take a second or two (four quick saves under a
// screen ripple took most of one). Two in one input still reach their pairs (a save, then
// a load or a screen); beyond that the input is stopped as for the frame budget.
constexpr u32 kHeavyPerInput = 2;
ScrCommandFn g_Handlers[256];
u32 g_FrameCommands = 0;
u32 g_InputHeavy = 0;

bool Heavy(u8 opcode) {
  switch (opcode) {
    case OP_MOVIE_PLAY:
    case OP_OPEN_LOAD_SCREEN:
    case OP_OPEN_SAVE_SCREEN:
    case OP_OPEN_BACKLOG:
    case OP_OPEN_CONFIG:
    case OP_ASK_QUIT:
    case OP_LOAD_QUICK:
    case OP_QUICK_SAVE:
    case OP_NAME_ENTRY:
      return true;
    default:
      return false;
  }
}

// Whether the script went on to another command since the picture was last composed.
u32 g_LastOffset = ~0u;
bool g_MovedOn = false;

ScrResult Budgeted(const ScrCommand& c) {
  if (c.offset != g_LastOffset) g_MovedOn = true;
  g_LastOffset = c.offset;
  if (++g_FrameCommands > kCommandsPerFrame) return Scr_FatalStop(0, nullptr);
  if (Heavy(c.opcode) && ++g_InputHeavy > kHeavyPerInput) return Scr_FatalStop(0, nullptr);
  return g_Handlers[c.opcode](c);
}

void BudgetCommands() {
  Scr_RegisterAllCommands();
  for (int op = 0; op < 256; ++op)
    if (ScrCommandFn fn = Scr_CommandHandler((u8)op)) {
      g_Handlers[op] = fn;
      Scr_RegisterCommand((u8)op, Budgeted);
    }
}

// ---- decoded frames, once per process ---------------------------------------------------
// The game's archives do not change while the process runs, and the inputs load the same
// well-formed frames again and again: decoding a full-screen frame costs more than the rest
// of a typical input. The by-name decoders are wrapped at link time (fuzz/CMakeLists.txt),
// and a frame decoded from an archive is decoded once; a later call gets the same bytes and
// record, or the same refusal when its buffer is too small. Loose files and failures go to
// the decoder every time. The decoder is fuzzed on bytes of its own by kel_fuzz and lzss_fuzz.
struct DecodedKey {
  std::string archive, name;
  int frame, option, noPng;
  bool operator<(const DecodedKey& o) const {
    return std::tie(archive, name, frame, option, noPng) < std::tie(o.archive, o.name, o.frame, o.option, o.noPng);
  }
};
struct DecodedBytes {
  KelFrameRecord record;
  std::vector<u8> bytes;
};
std::mutex g_DecodedLock;  // the frame pool's threads may load pictures too
std::map<DecodedKey, DecodedBytes> g_Decoded;
size_t g_DecodedSize = 0;
constexpr size_t kDecodedBudget = (size_t)768 << 20;  // every picture of the demo, well under the RSS limit

// Returns the decoder's answer, from the store when the frame was decoded before.
template <typename Decode>
int Remembered(const char* archive, const char* name, KelFrameRecord* outRecord, u8* out, size_t capacity,
               size_t bytesPerPixel, bool exactSize, const DecodedKey& key, const Decode& decode) {
  if (!archive || !*archive || !name || !outRecord) return decode();
  std::lock_guard<std::mutex> hold(g_DecodedLock);
  auto it = g_Decoded.find(key);
  if (it == g_Decoded.end()) {
    if (!decode()) return 0;
    const size_t n = (size_t)outRecord->width * outRecord->height * bytesPerPixel;
    if (g_DecodedSize + n > kDecodedBudget) return 1;
    g_DecodedSize += n;
    g_Decoded.emplace(key, DecodedBytes{*outRecord, std::vector<u8>(out, out + n)});
    return 1;
  }
  const DecodedBytes& d = it->second;
  if (exactSize ? d.bytes.size() != capacity : d.bytes.size() > capacity) return 0;
  std::memcpy(out, d.bytes.data(), d.bytes.size());
  *outRecord = d.record;
  return 1;
}

}  // namespace

extern "C" {
int __real__Z18Kel_DecodeFrameRgbPKcS0_P14KelFrameRecordPhmiii(const char* archive, const char* name,
                                                                KelFrameRecord* outRecord, u8* outPlanes,
                                                                size_t capacity, int frame, int loadOption, int noPng);
int __real__Z23Kel_DecodeFrameToBufferPKcS0_P14KelFrameRecordPhmii(const char* archive, const char* name,
                                                                   KelFrameRecord* outRecord, u8* outBuffer,
                                                                   size_t capacity, int frame, int loadOption);

int __wrap__Z18Kel_DecodeFrameRgbPKcS0_P14KelFrameRecordPhmiii(const char* archive, const char* name,
                                                                KelFrameRecord* outRecord, u8* outPlanes,
                                                                size_t capacity, int frame, int loadOption, int noPng) {
  const DecodedKey key{archive ? archive : "", name ? name : "", frame, loadOption, noPng};
  return Remembered(archive, name, outRecord, outPlanes, capacity, 3, false, key,
                    [&] {
                      return __real__Z18Kel_DecodeFrameRgbPKcS0_P14KelFrameRecordPhmiii(
                          archive, name, outRecord, outPlanes, capacity, frame, loadOption, noPng);
                    });
}

int __wrap__Z23Kel_DecodeFrameToBufferPKcS0_P14KelFrameRecordPhmii(const char* archive, const char* name,
                                                                   KelFrameRecord* outRecord, u8* outBuffer,
                                                                   size_t capacity, int frame, int loadOption) {
  const DecodedKey key{archive ? archive : "", name ? name : "", frame, loadOption, -1};
  return Remembered(archive, name, outRecord, outBuffer, capacity, 1, true, key,
                    [&] {
                      return __real__Z23Kel_DecodeFrameToBufferPKcS0_P14KelFrameRecordPhmii(
                          archive, name, outRecord, outBuffer, capacity, frame, loadOption);
                    });
}
}  // extern "C"

// ---- picture memory, kept for the next picture of its size --------------------------------
// A surface of the screen's size is megabytes, which the sanitizer's allocator maps fresh
// on every allocation and unmaps when it leaves the quarantine: an input makes and frees
// dozens, and touching new pages each time cost a tenth of every run. calloc, realloc and
// free are wrapped at link time (fuzz/CMakeLists.txt): a large block the engine frees goes
// to a store and is handed out, zeroed, to the next request of the same size. In the store
// it is poisoned, so that a picture used after its free is still reported, and a second
// free of it stops the run. Blocks come from the real allocator at their exact size and
// keep its guards on either side.
namespace {
constexpr size_t kKeptMin = (size_t)256 << 10;
constexpr size_t kKeptBudget = (size_t)256 << 20;
// Never destroyed: the leak check at exit runs after the destructors, and would find the
// stored blocks unreferenced.
struct KeptBlocks {
  std::mutex lock;
  std::map<void*, size_t> stored;  // free, poisoned
  // Handed out, by disguised address: the leak check must not take this record for a
  // reference, or a block the engine leaks would go unreported.
  std::map<uintptr_t, size_t> out;
  size_t storedBytes = 0;
};
uintptr_t Disguised(const void* p) { return (uintptr_t)p ^ (uintptr_t)0xA5A5A5A5A5A5A5A5u; }
KeptBlocks& g_Kept = *new KeptBlocks;
// How many blocks, stored or out, start in each page bucket: a free of anything else goes
// to the allocator without taking the lock.
constexpr size_t kBuckets = 1 << 14;
std::atomic<u16> g_KeptBuckets[kBuckets];
std::atomic<u16>& Bucket(const void* p) { return g_KeptBuckets[((uintptr_t)p >> 12) % kBuckets]; }

// Takes p out of the record of blocks handed out; false when it is not one.
bool TakeOut(void* p, size_t* bytes) {
  auto it = g_Kept.out.find(Disguised(p));
  if (it == g_Kept.out.end()) return false;
  *bytes = it->second;
  g_Kept.out.erase(it);
  return true;
}
}  // namespace

extern "C" {
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t size);
void __real_free(void* p);

void* __wrap_calloc(size_t n, size_t size) {
  if (size == 0 || n < kKeptMin / size || n > SIZE_MAX / size) return __real_calloc(n, size);
  const size_t bytes = n * size;
  std::unique_lock<std::mutex> hold(g_Kept.lock);
  void* p = nullptr;
  for (auto it = g_Kept.stored.begin(); it != g_Kept.stored.end(); ++it)
    if (it->second == bytes) {
      p = it->first;
      g_Kept.stored.erase(it);
      g_Kept.storedBytes -= bytes;
      break;
    }
  if (p) {
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
    std::memset(p, 0, bytes);
  } else {
    hold.unlock();
    p = __real_calloc(n, size);
    if (!p) return nullptr;
    hold.lock();
    Bucket(p).fetch_add(1, std::memory_order_relaxed);
  }
  g_Kept.out.emplace(Disguised(p), bytes);
  return p;
}

void* __wrap_realloc(void* p, size_t size) {
  if (p && Bucket(p).load(std::memory_order_relaxed) != 0) {
    std::lock_guard<std::mutex> hold(g_Kept.lock);
    size_t bytes = 0;
    if (g_Kept.stored.count(p)) Die("a freed picture block was resized");
    if (TakeOut(p, &bytes)) Bucket(p).fetch_sub(1, std::memory_order_relaxed);  // the allocator's own again
  }
  return __real_realloc(p, size);
}

void __wrap_free(void* p) {
  if (!p || Bucket(p).load(std::memory_order_relaxed) == 0) return __real_free(p);
  std::unique_lock<std::mutex> hold(g_Kept.lock);
  if (g_Kept.stored.count(p)) Die("a picture block was freed twice");
  size_t bytes = 0;
  if (!TakeOut(p, &bytes)) {
    hold.unlock();
    return __real_free(p);
  }
  if (g_Kept.storedBytes + bytes > kKeptBudget) {
    Bucket(p).fetch_sub(1, std::memory_order_relaxed);
    hold.unlock();
    return __real_free(p);
  }
  ASAN_POISON_MEMORY_REGION(p, bytes);
  g_Kept.stored.emplace(p, bytes);
  g_Kept.storedBytes += bytes;
}
}  // extern "C"

namespace {

struct StartSlot {
  int slot;
  const GfxSurface* surface;
  i32 width, height;
};
// The slots the start-up made, with the surface each held; a script that frees or remakes
// one is undone before the next input.
std::vector<StartSlot> g_StartSlots;
int g_DecideKey = 0;

// The settings key the way install-game writes it, in a registry file of our own.
void InstallGame(const std::string& dir) {
  const std::string keyPath = Cfg_BuildKeyPath(CFG_KEY_NAME);
  PlatRegKey key = 0;
  if (Plat_RegOpenKey(keyPath.c_str(), &key) != 1 && !Plat_RegCreateKey(keyPath.c_str(), &key))
    Die("cannot make the settings key");
  Cfg_DeleteValues(key);
  Cfg_WriteFirstRunValues(key);
  GameSettings s = {};
  Cfg_CopyText(s.InstallDir, sizeof s.InstallDir, dir.c_str(), dir.size());
  Cfg_CopyText(s.InstallSrc, sizeof s.InstallSrc, dir.c_str(), dir.size());
  for (const char* name : {"InstallType", "InstallDir", "InstallSrc"}) Cfg_WriteSetting(key, s, name);
  Cfg_CloseKey(&key);
}

void WriteStart(const u8* body, size_t size) {
  const std::vector<u8> file = Kes_BuildFile(std::vector<u8>(body, body + size));
  Fuzz_WriteFile("START.kes", file.data(), file.size());
}

// The save folder and the files the start-up left in it. The saves an input writes are
// removed before the reset reads the folder again: every input starts from the same saves,
// and the folder does not fill up with slots that each reset would look at.
std::string g_SaveDir;
std::vector<std::string> g_StartSaves;
fs::file_time_type g_SaveDirTime;

void RecordSaveFolder() {
  g_SaveDir = Plat_FindPathUtf8(g_SaveFolder);
  if (g_SaveDir.empty()) Die("no save folder");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(g_SaveDir, ec)) g_StartSaves.push_back(e.path().filename().string());
  g_SaveDirTime = fs::last_write_time(g_SaveDir, ec);
}

void RemoveNewSaves() {
  std::error_code ec;
  if (fs::last_write_time(g_SaveDir, ec) == g_SaveDirTime) return;
  std::vector<fs::path> added;
  for (const auto& e : fs::directory_iterator(g_SaveDir, ec)) {
    const std::string name = e.path().filename().string();
    bool start = false;
    for (const std::string& s : g_StartSaves) start = start || s == name;
    if (!start) added.push_back(e.path());
  }
  for (const fs::path& p : added) fs::remove_all(p, ec);
  g_SaveDirTime = fs::last_write_time(g_SaveDir, ec);
}

void RecordStartSlots() {
  g_StartSlots.clear();
  for (int slot = 0; slot < SURFACE_SLOT_COUNT; ++slot)
    if (const GfxSurface* s = Gfx_SlotSurface(slot)) g_StartSlots.push_back({slot, s, s->width, s->height});
}

// What App_Main does up to the frame loop, once.
void StartEngine() {
  const std::string& dir = Fuzz_WorkDir();
  for (const char* sub : {"/private", "/private/data", "/private/config"}) fs::create_directories(dir + sub);
  setenv("ENGINE_REGISTRY_FILE", (dir + "/private/registry.reg").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/private/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/private/config").c_str(), 1);
  // The demo game, then its small-framed pictures and movie over their full-size ones.
  std::error_code ec;
  for (const char* from : {FUZZ_DEMO_GAME_DIR, FUZZ_SMALL_ART_DIR}) {
    for (const auto& e : fs::directory_iterator(from, ec))
      if (e.is_regular_file())
        fs::copy_file(e.path(), dir + "/" + e.path().filename().string(), fs::copy_options::overwrite_existing, ec);
    if (ec) Die("cannot copy the demo game");
  }
  if (!fs::exists(dir + "/TAM.ARC") || !fs::exists(dir + "/demo.mpg")) Die("the demo game is not complete");
  const u8 end = 0xFF;
  WriteStart(&end, 1);

  // One thread draws: the pool's helpers would compete with the other targets fuzz.sh runs
  // beside this one (one a core) and, under the sanitizers, split a loop for less than
  // handing it out costs; with one the bytes are the same and each run is alike.
  Gfx_SetWorkerThreads(1);
  App_ResetShellState();
  if (!Plat_Init(PLAT_BACKEND_HEADLESS)) Die("Plat_Init");
  InstallGame(dir);
  if (!Cfg_Load()) Die("Cfg_Load");
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  g_Settings.DisplayMode = 0;
  if (!Wnd_Create()) Die("Wnd_Create");
  if (!Inp_Init(0)) Die("Inp_Init");
  if (!Gfx_InitWindowed(g_MainWindow, 0)) Die("Gfx_InitWindowed");
  if (!Snd_StartUp(g_MainWindow, 0)) Die("Snd_StartUp");
  if (!App_InitEngine(g_MainWindow, "START", 0)) Die("App_InitEngine");
  BudgetCommands();
  RecordStartSlots();
  RecordSaveFolder();
  g_DecideKey = Plat_ScancodeFromName("Return");
  if (g_DecideKey < 0) Die("no Return key");
  // The loop's own start.
  std::memset(&g_MouseInput, 0, sizeof g_MouseInput);
  g_Cursor.shown = 1;
  Inp_StartTimer();
}

// Empties the message queue; false when the game asked to close or quit. The close is
// not handled: it would release the engine this process keeps for the next input.
bool Pump() {
  PlatMsg m;
  bool open = true;
  while (Plat_PeekMessage(&m)) {
    if (m.kind == PMSG_QUIT || m.kind == PMSG_CLOSE) {
      open = false;
      continue;
    }
    if (open) Wnd_Proc(m);
  }
  return open;
}

// Every stream the input started; none may outlive it (the process's exit would find
// them still open).
void StopSounds() {
  if (SoundDevice* d = Snd_Device())
    for (int slot = 0; slot < 128; ++slot) Snd_StopSlot(d, slot);
}

// The game state a new game starts from, the way the start-up leaves it.
void ResetGame() {
  Pump();
  PlatHeadless_ClearBoxes();
  StopSounds();
  RemoveNewSaves();
  // What the file layer learnt of the folders while the input ran is let go within its own
  // run (otherwise the next input would free it, and one that looked up more than the last
  // had would be run again for the leak check). What the reset itself looks up below is the
  // same every time, and is kept for the next input: the listings check themselves against
  // their folder's time.
  Plat_InvalidateFileCache();
  Game_ResetState();
  Save_ClearSystemData();
  // The pictures the input loaded into slots of its own are freed with it: a new game
  // would load its own over them, and an input whose allocations outlive it is run
  // again for the leak check (a picture-loading script would run twice).
  for (int slot = 0, next = 0; slot < SURFACE_SLOT_COUNT; ++slot) {
    const bool startSlot = next < (int)g_StartSlots.size() && g_StartSlots[next].slot == slot;
    if (startSlot) {
      ++next;
      continue;
    }
    if (Gfx_SlotSurface(slot)) Gfx_ReleaseSurface(slot);
  }
  // The pictures the start-up loaded live as long as the process: only when the input
  // freed or remade one of their slots are they loaded again (the message window's
  // pictures and style); a style the input switched to is switched back from its cache.
  bool remade = false;
  for (const StartSlot& s : g_StartSlots) {
    if (Gfx_SlotSurface(s.slot) == s.surface) continue;
    remade = true;
    if (!Gfx_CreateSurface(s.slot, s.width, s.height)) Die("cannot make a start-up slot again");
  }
  if (remade) {
    Msg_FreeWindowStyle();
    Msg_InitWindow();
    for (StartSlot& s : g_StartSlots) s.surface = Gfx_SlotSurface(s.slot);
  } else {
    Msg_LoadWindowStyle((int)Scr_GetVar(VAR_WINDOW_STYLE));
  }
}

void Key(bool down) {
  PlatMsg m;
  m.kind = PMSG_KEY;
  m.wParam = (u32)g_DecideKey;
  m.lParam = down ? 1 : 0;
  PlatHeadless_InjectEvent(m);
}

// The passes of the frame loop, on the virtual clock.
void PlayFrames() {
  u32 last = Plat_TimeMs();
  for (u32 frame = 0; frame < kFrames; ++frame) {
    if (frame % kDecideEvery == kDecideEvery - 1) Key(true);
    if (frame % kDecideEvery == 0 && frame) Key(false);
    if (!Pump()) break;
    const u32 now = Plat_TimeMs();
    if (g_StopFrames) break;
    if (g_WindowActive) {
      Inp_CollectFrameInput(&g_KeyInput, &g_PadInput);
    } else {
      Inp_ReleaseAllForInactiveFrame();
      Inp_ClearAccumulators();
    }
    int skipHeld = 0;
    const int mouseActive = Inp_UpdateMouse(&g_KeyInput, &g_PadInput, now, &skipHeld);
    Game_TickTimers(now - last, now);
    g_FrameCommands = 0;
    Scr_Run(now, skipHeld);
    const bool lastFrame = frame + 1 == kFrames;
    // The first composing always; a later one only when the script went on since. A script
    // still on its wait, or stopped, would only be drawn again one step further into the
    // same animations, which costs as much as all the rest of most inputs; runs of a few
    // minutes reached as much coverage as with composing every time.
    const bool compose = frame % kRenderEvery == kRenderEvery - 1 || lastFrame;
    if (!g_StopFrames && compose && (g_MovedOn || frame < kRenderEvery)) {
      Scene_RenderFrame(now - last, now);
      g_MovedOn = false;
    }
    Inp_UpdateCursorVisibility(now - last, mouseActive);
    if (lastFrame) Gfx_Present(g_MainWindow);
    last = now;
    Plat_Sleep(FRAME_PERIOD_MS);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 0x10000) return 0;
  static bool started = false;
  FuzzInWorkDir inDir;
  if (!started) {
    StartEngine();
    ResetGame();
    started = true;
  }
  WriteStart(data, size);
  g_InputHeavy = 0;
  g_LastOffset = ~0u;
  g_MovedOn = false;
  if (Scr_LoadScript("START")) PlayFrames();
  Key(false);
  // The game is reset as the input ends, not as the next begins: what the input loaded is
  // freed within its run, so libFuzzer, which runs an input again under the leak check
  // whenever its allocations and frees do not match, does so only for what the game kept.
  ResetGame();
  return 0;
}
