/*
 * Serves small start-up and runtime needs on top of the Plat_ layer: text, message boxes, the save
 * folder, hardware probes, aligned memory and random numbers. Resource strings are written in
 * UTF-8 and converted to Shift-JIS together on the first request, then served from a static table.
 * Both message-box entry points meet in one bounded formatter before the platform shows the box.
 * The save folder buffer must be set up by its init call before anything reads it, while the CPU
 * queries keep no state and ask the platform afresh each time. The random generator is a single
 * global state that every draw advances.
 */
#include "app/sys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "platform/plat.h"

namespace {

// The order is the id: an entry's id is its index plus one, so the suspend notice at index 11 is
// the id 12 that Wnd_Proc asks for. Inserting or removing an entry shifts the ids after it.
const char* const kResourceStringsUtf8[RESOURCE_STRING_COUNT] = {
    "ＭＳ ゴシック",
    "ＭＳ 明朝",
    "(予約)",
    "(予約)",
    "DirectX8以降を使用してください",
    "Plus!又はIE4以降をインストールしてください",
    "DirectDraw初期化に失敗しました",
    "DirectSound初期化に失敗しました",
    "DirectInput初期化に失敗しました",
    "アプリケーション初期化エラーです",
    "レジストリエラーです",
    "本ソフトはサスペンドに対応していません",
    "不明なエラーが発生しました",
    "メモリアロケーションエラー",
    "ファイル[%s]がオープンできません",
    "ドライバ又はハードウェアに互換性が無い為、動画が再生できません\n"
    "『トラブルシューティング』の動画が再生できないの項を参照してください。",
    "スクリプト実行エラー",
};

char g_ResourceStrings[RESOURCE_STRING_COUNT][RESOURCE_STRING_SIZE];
bool g_ResourceStringsLoaded = false;

u32 g_RandState = 1;

}  // namespace

const char* Sys_LoadString(int id) {
  if (!g_ResourceStringsLoaded) {
    for (int i = 0; i < RESOURCE_STRING_COUNT; ++i) {
      std::string s = Plat_Utf8ToSjis(kResourceStringsUtf8[i]);
      std::memset(g_ResourceStrings[i], 0, RESOURCE_STRING_SIZE);
      // At most RESOURCE_STRING_SIZE - 1 bytes are copied into the zeroed row, so its last byte
      // stays 0 as terminator.
      std::memcpy(g_ResourceStrings[i], s.data(), std::min(s.size(), (size_t)RESOURCE_STRING_SIZE - 1));
    }
    g_ResourceStringsLoaded = true;
  }
  // Ids start at 1, so 0 is refused here too and id - 1 stays inside the table. The returned
  // pointer is into static storage; callers must not free it.
  if (id < 1 || id > RESOURCE_STRING_COUNT) return "";
  return g_ResourceStrings[id - 1];
}

void Sys_FormatBoxText(char out[MESSAGE_BOX_BUFFER], const char* format, va_list ap) {
  // Room for the text, then "\r\n" and the terminator.
  constexpr size_t kTextMax = MESSAGE_BOX_BUFFER - 3;
  char full[4096];
  int n = std::vsnprintf(full, sizeof full, format ? format : "", ap);
  // vsnprintf returns the length it wanted, which can exceed the buffer, so it is capped at the
  // bytes really written. A negative result (a formatting error) gives an empty text.
  size_t len = n < 0 ? 0 : std::min((size_t)n, sizeof full - 1);
  if (len > kTextMax) {
    // Cut where a character ends: never between a lead byte and its trail byte.
    size_t cut = 0;
    // Walks from the start because a byte alone does not tell whether it is a trail byte. With 253
    // bytes of room, a lead byte at index 252 would need 254, so the loop stops and the cut stays
    // at 252.
    for (size_t i = 0; i < kTextMax;) {
      size_t step = Plat_IsSjisLead((u8)full[i]) && i + 1 < len ? 2 : 1;
      if (i + step > kTextMax) break;
      i += step;
      cut = i;
    }
    len = cut;
  }
  std::memcpy(out, full, len);
  out[len] = '\r';
  out[len + 1] = '\n';
  out[len + 2] = 0;
}

int Sys_MessageBoxV(u32, u32 flags, const char* caption, const char* format, va_list ap) {
  char text[MESSAGE_BOX_BUFFER];
  Sys_FormatBoxText(text, format, ap);
  return Plat_MessageBox(text, caption, flags);
}

int Sys_MessageBoxF(u32 owner, u32 flags, const char* caption, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = Sys_MessageBoxV(owner, flags, caption, format, ap);
  va_end(ap);
  return r;
}

char g_SaveFolder[SAVE_FOLDER_SIZE];
char g_SaveTag[256];

namespace {
bool SetFolder(const std::string& sjis) {
  // The size must leave room for the terminator, so 259 bytes is the longest path taken. A refused
  // path leaves g_SaveFolder as it was.
  if (sjis.empty() || sjis.size() >= (size_t)SAVE_FOLDER_SIZE) return false;
  std::memcpy(g_SaveFolder, sjis.c_str(), sjis.size() + 1);
  return true;
}
// Makes each folder of the path in turn; 1 when the last one exists.
int MakeFolders(const std::string& sjis, size_t from) {
  // The loop runs one past the last byte so that the full path is made as well as each parent.
  // Results of the single steps are ignored, since a parent may already exist; only the final
  // check decides.
  for (size_t i = from; i <= sjis.size(); ++i) {
    if (i < sjis.size() && Plat_IsSjisLead((u8)sjis[i])) {
      ++i;
      continue;
    }
    if (i == sjis.size() || sjis[i] == '/') {
      if (i > 0) Plat_MakeDirectory(sjis.substr(0, i).c_str());
    }
  }
  return Plat_DirectoryExists(sjis.c_str());
}
// brand/title below an absolute folder, made; false when it does not fit or cannot be made.
bool UseFolderBelow(const std::string& baseUtf8) {
  if (baseUtf8.empty() || baseUtf8[0] != '/') return false;
  std::string folder = Plat_JoinPath(Plat_JoinPath(Plat_NativeToSjis(baseUtf8), GAME_BRAND), GAME_TITLE_SJIS);
  // The start at 1 skips the leading '/', so no empty name is passed on. SetFolder comes first, so
  // g_SaveFolder is already filled when MakeFolders fails.
  return SetFolder(folder) && MakeFolders(folder, 1);
}
}  // namespace

void Sys_InitSaveFolder() {
  std::snprintf(g_SaveTag, sizeof g_SaveTag, "%sSave-%s", GAME_TITLE_SJIS, GAME_BRAND);
  const std::string home = Plat_GetHomeFolderUtf8();
  std::string base = Plat_GetEnvUtf8("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored like an unset one. Without a home folder the base is
  // empty, which UseFolderBelow refuses.
  if (base.empty() || base[0] != '/') base = home.empty() ? "" : home + "/.local/share";
  if (UseFolderBelow(base)) return;
  // The data folder cannot be made (read-only, a file in its place, a path too long): the
  // home folder itself.
  if (UseFolderBelow(home)) return;
  // A failed attempt may have left its path in the buffer, so it is emptied here.
  g_SaveFolder[0] = 0;
}

// ---- probes ------------------------------------------------------------------------------

u32 g_PlatformId = 0;

void Sys_ProbeDirectXVersion(u32* version, u32* platformId, u32* major, u32* minor) {
  Plat_GetOsVersion(major, minor);
  *platformId = 2;
  *version = 0x800;
}

u32 Sys_GetComctl32Version() { return Plat_GetDialogToolkitVersion(); }

void Sys_CpuFeaturesFrom(const PlatCpuId& id, SysCpuFeatures* out) {
  *out = SysCpuFeatures{};
  if (!id.hasCpuid) return;
  // A maximum leaf of 0 means leaf 1 cannot be read, so vendor and flags keep the zeros set above.
  // The 13th vendor byte also stays 0 and ends the string.
  if (id.maxLeaf) {
    std::memcpy(out->vendor, id.vendor, 12);
    out->fpu = id.leaf1Edx & 1;
    out->mmx = (id.leaf1Edx >> 23) & 1;
    out->sse = (id.leaf1Edx >> 25) & 1;
    out->sse2 = (id.leaf1Edx >> 26) & 1;
  }
  // The 3DNow! bits live in extended leaf 0x80000001, which counts only when the processor reports
  // that leaf.
  if (id.maxExtLeaf >= 0x80000001u) {
    out->amd3dNow = (id.ext1Edx >> 31) & 1;
    out->amd3dNowExt = (id.ext1Edx >> 30) & 1;
  }
}

SysCpuFeatures* Sys_ProbeCpuFeatures(SysCpuFeatures* out) {
  PlatCpuId id;
  Plat_GetCpuId(&id);
  Sys_CpuFeaturesFrom(id, out);
  return out;
}

namespace {
SysCpuFeatures Probe() {
  SysCpuFeatures f;
  Sys_ProbeCpuFeatures(&f);
  return f;
}
}  // namespace

int Sys_HasCpuid() {
  PlatCpuId id;
  Plat_GetCpuId(&id);
  return id.hasCpuid ? 1 : 0;
}

int Sys_GetCpuVendor(char* out) {
  PlatCpuId id;
  Plat_GetCpuId(&id);
  // On a return of 0 the caller's buffer is left untouched.
  if (!out || !id.hasCpuid || !id.maxLeaf) return 0;
  std::memcpy(out, id.vendor, 12);
  out[12] = 0;
  return 1;
}

int Sys_Has3DNow() { return (int)Probe().amd3dNow; }
int Sys_Has3DNowExt() { return (int)Probe().amd3dNowExt; }
int Sys_HasSse() { return (int)Probe().sse; }
int Sys_HasSse2() { return (int)Probe().sse2; }
int Sys_GetSimdFlags() {
  const SysCpuFeatures f = Probe();
  return (f.mmx ? 1 : 0) | (f.sse ? 2 : 0);
}

AlignedBuffer* Sys_AllocAligned16(AlignedBuffer* out, u32 size) {
  *out = AlignedBuffer{0, nullptr, nullptr};
  // The 15 spare bytes cover the largest possible shift to a boundary. Widening size first keeps
  // the sum from wrapping at 32 bits where size_t is wider.
  void* raw = std::malloc((size_t)size + 15);
  if (!raw) return out;
  // Adding 15 and clearing the low four bits rounds up: 0x1008 becomes 0x1017, then 0x1010. An
  // address already on a boundary stays.
  const uintptr_t a = ((uintptr_t)raw + 15) & ~(uintptr_t)15;
  *out = AlignedBuffer{size, raw, (void*)a};
  std::memset(out->aligned, 0, size);
  return out;
}

int Sys_AlignPointer8(void** raw, void** aligned) {
  const uintptr_t r = (uintptr_t)*raw;
  *aligned = (void*)((r & 7) == 0 ? r : (r & ~(uintptr_t)7) + 8);
  return 1;
}

void Sys_WriteDeviceInfo() {
  FILE* f = Plat_OpenFile("info.txt", "wt");
  if (!f) return;
  PlatRendererInfo r;
  Plat_GetRendererInfo(&r);
  if (r.exists) {
    // The device identifier block: the renderer stands where the DirectDraw driver stood.
    std::fprintf(f, "DEVICEIDENTIFIER %s\n", std::string(61, '-').c_str());
    std::fprintf(f, "Description      : %s (%s)\n", r.name.c_str(), r.videoDriver.c_str());
    std::fprintf(f, "Driver           : %s\n", r.driverModule.c_str());
    std::fprintf(f, "VendorId         : 0x%08x\n", r.vendorId);
    std::fprintf(f, "DeviceId         : 0x%08x\n", r.deviceId);
    std::fprintf(f, "SubSysId         : 0x%08x\n", r.subsystemId);
    std::fprintf(f, "Revision         : %d\n", (int)r.revision);
    // Packs both ids into one number: vendor 0x1234 and device 0x5678 print as 0x12345678.
    std::fprintf(f, "DeviceIdentifier : 0x%08x\n", (r.vendorId << 16) | (r.deviceId & 0xFFFF));
    std::fprintf(f, "WHQLLevel        : %d\n", 0);
    // The device capabilities block: what the renderer says it can do.
    std::fprintf(f, "D3DDEVICEDESC %s\n", std::string(64, '-').c_str());
    std::fprintf(f, "DevCaps          : 0x%08x\n", r.flags);
    std::fprintf(f, "RenderBitDepth   : 0x%08x\n", 32u);
    std::fprintf(f, "ZBufferBitDepth  : 0x%08x\n", 0u);
    std::fprintf(f, "AspectRatio      : %d\n", 0);
    std::fprintf(f, "MaxAnisotropy    : %d\n", 0);
    std::fprintf(f, "ExtentsAdjust    : %d\n", 0);
    std::fprintf(f, "TextureOpCaps    : 0x%08x\n", r.textureFormats);
    std::fprintf(f, "MinTextureSize   : %dx%d\n", 1, 1);
    std::fprintf(f, "MaxTextureSize   : %dx%d\n", r.maxTextureWidth, r.maxTextureHeight);
    // Bit 1 is tested first, so it wins when both bits are set; with neither set, no deviceGUID
    // line is written.
    if (r.flags & 2)
      std::fprintf(f, "deviceGUID       : HAL\n");
    else if (r.flags & 1)
      std::fprintf(f, "deviceGUID       : RGB\n");
  }
  // Video memory is not something the renderer reports.
  std::fprintf(f, "VRAM %s\n", std::string(73, '-').c_str());
  std::fprintf(f, "Total           : %u\n", 0u);
  std::fprintf(f, "Free            : %u\n", 0u);
  std::fclose(f);
}

void Sys_Srand(u32 seed) { g_RandState = seed; }

int Sys_Rand() {
  // The unsigned product wraps modulo 2^32, which the generator relies on. From state 1 the next
  // state is 2745024, whose bits 16 to 30 give 41. The low 16 bits are dropped because they repeat
  // with short periods.
  g_RandState = g_RandState * 214013u + 2531011u;
  return (int)((g_RandState >> 16) & 0x7FFF);
}
