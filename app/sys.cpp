#include "app/sys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "platform/plat.h"

namespace {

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
      std::memcpy(g_ResourceStrings[i], s.data(), std::min(s.size(), (size_t)RESOURCE_STRING_SIZE - 1));
    }
    g_ResourceStringsLoaded = true;
  }
  if (id < 1 || id > RESOURCE_STRING_COUNT) return "";
  return g_ResourceStrings[id - 1];
}

void Sys_FormatBoxText(char out[MESSAGE_BOX_BUFFER], const char* format, va_list ap) {
  // Room for the text, then "\r\n" and the terminator.
  constexpr size_t kTextMax = MESSAGE_BOX_BUFFER - 3;
  char full[4096];
  int n = std::vsnprintf(full, sizeof full, format ? format : "", ap);
  size_t len = n < 0 ? 0 : std::min((size_t)n, sizeof full - 1);
  if (len > kTextMax) {
    // Cut where a character ends: never between a lead byte and its trail byte.
    size_t cut = 0;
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
  if (sjis.empty() || sjis.size() >= (size_t)SAVE_FOLDER_SIZE) return false;
  std::memcpy(g_SaveFolder, sjis.c_str(), sjis.size() + 1);
  return true;
}
// Makes each folder of the path in turn; 1 when the last one exists.
int MakeFolders(const std::string& sjis, size_t from) {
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
}  // namespace

void Sys_InitSaveFolder() {
  std::snprintf(g_SaveTag, sizeof g_SaveTag, "%sSave-%s", GAME_TITLE_SJIS, GAME_BRAND);
  std::string base = Plat_GetEnvUtf8("XDG_DATA_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = Plat_GetHomeFolderUtf8();
    base = home.empty() ? "" : home + "/.local/share";
  }
  if (!base.empty()) {
    std::string folder = Plat_JoinPath(Plat_JoinPath(Plat_NativeToSjis(base), GAME_BRAND), GAME_TITLE_SJIS);
    if (SetFolder(folder) && MakeFolders(folder, 1)) return;
  }
  // No data folder at all: beside the game, as the oldest systems kept saves.
  std::string install(g_Settings.InstallDir, strnlen(g_Settings.InstallDir, sizeof g_Settings.InstallDir));
  std::string fallback = Plat_JoinPath(install.empty() ? Plat_GetWorkingDirectory() : install, "savedata");
  if (SetFolder(fallback)) MakeFolders(fallback, 1);
  else g_SaveFolder[0] = 0;
}

void Sys_Srand(u32 seed) { g_RandState = seed; }

int Sys_Rand() {
  g_RandState = g_RandState * 214013u + 2531011u;
  return (int)((g_RandState >> 16) & 0x7FFF);
}
