#include "app/settings.h"

#include <cstring>
#include <vector>

#include "app/display_settings.h"
#include "app/sys.h"
#include "platform/plat.h"
#include "script/machine.h"

// Process lifetime: zero at program start, filled by Cfg_Load, written back by Cfg_Save.
GameSettings g_Settings = {};
CfgPoint g_MessageWindowPos = {0, 0};

namespace {

struct SettingField {
  const char* name;
  size_t offset;
  u32 size;
  bool text;  // REG_SZ, else the raw little-endian bytes as REG_BINARY
};

#define NUM(f) {#f, offsetof(GameSettings, f), (u32)sizeof(GameSettings::f), false}
#define TXT(f) {#f, offsetof(GameSettings, f), (u32)sizeof(GameSettings::f), true}
const SettingField kFields[] = {
    NUM(InstallType), NUM(Volume), NUM(MsgSpeed), NUM(AutoMsg), NUM(MsgAlpha), NUM(SkipType),
    NUM(RButtonMode), NUM(SelSkip), NUM(SelAuto), NUM(UseDefaultFont), NUM(UseFilt),
    NUM(AutoSkip), NUM(DisplayMode), NUM(Mute), NUM(FontEdge), NUM(EffectSkip),
    NUM(DeactivePlay), NUM(DisablePan), NUM(VoiceSkip), NUM(CursorHide), NUM(SkipIcon),
    NUM(Dialog), NUM(DisableCursor), NUM(DisableQuick), NUM(SimpleWindow),
    {"D3D.Tex16", offsetof(GameSettings, D3D.Tex16), 4, false},
    {"D3D.DisableTnL", offsetof(GameSettings, D3D.DisableTnL), 4, false},
    NUM(WndPos), NUM(MsgPos), TXT(FontName), TXT(SpecialFontName), TXT(InstallDir),
    TXT(InstallSrc), NUM(SysVoice), TXT(Lchip3Codes),
};
#undef NUM
#undef TXT

// The order in which the values are read at start-up.
const char* const kLoadOrder[] = {
    "InstallType", "AutoSkip", "DisplayMode", "WndPos", "Volume", "Mute", "MsgPos", "MsgSpeed",
    "FontEdge", "EffectSkip", "FontName", "SpecialFontName", "InstallDir", "InstallSrc",
    "AutoMsg", "SkipType", "UseFilt", "RButtonMode", "DeactivePlay", "DisableCursor",
    "DisableQuick", "D3D.Tex16", "D3D.DisableTnL", "DisablePan", "MsgAlpha", "SelSkip",
    "SelAuto", "UseDefaultFont", "VoiceSkip", "CursorHide", "SkipIcon", "Dialog", "SysVoice",
    "SimpleWindow", "Lchip3Codes",
};

// The player's values, in the order they are written back. The install values, MsgPos and
// the two D3D switches are never written by the game.
const char* const kSaveOrder[] = {
    "AutoSkip", "DisplayMode", "WndPos", "Volume", "Mute", "MsgSpeed", "FontEdge",
    "EffectSkip", "FontName", "SpecialFontName", "AutoMsg", "SkipType", "UseFilt",
    "RButtonMode", "DeactivePlay", "DisableCursor", "DisableQuick", "DisablePan",
    "UseDefaultFont", "MsgAlpha", "SelSkip", "SelAuto", "VoiceSkip", "CursorHide", "SkipIcon",
    "Dialog", "SysVoice", "SimpleWindow",
};

// The values a fresh install writes: those the restore-defaults list sets, and the face
// for special text.
const char* const kFirstRunValues[] = {
    "DisplayMode", "EffectSkip", "CursorHide", "RButtonMode", "MsgSpeed", "AutoMsg",
    "SkipType", "SysVoice", "UseDefaultFont", "FontName", "SpecialFontName", "SelSkip",
    "SelAuto", "MsgAlpha", "DeactivePlay", "DisablePan", "Mute", "Volume", "VoiceSkip",
    "SkipIcon", "Dialog", "DisableCursor", "DisableQuick",
};

const SettingField* FindField(const char* name) {
  for (const SettingField& f : kFields)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// The text a string field holds, for writing with its zero byte.
std::vector<u8> FieldText(const char* field, u32 size) {
  size_t n = strnlen(field, size ? size - 1 : 0);
  std::vector<u8> v(field, field + n);
  v.push_back(0);
  return v;
}

// A window whose client area is the game picture, centred on the display monitor.
void CentreWindow(const DisplaySettings& ds, CfgPoint* pos) {
  DispSize outer;
  Disp_OuterWindowSize(SCREEN_WIDTH, SCREEN_HEIGHT, &outer);
  MonitorList monitors;
  Disp_EnumMonitors(&monitors);
  DispRect r = {0, 0, 0, 0};
  // An adapter that no longer exists falls back to the first monitor, as the start-up
  // dialog does; with no monitor at all the corner is (0, 0).
  if (!Disp_GetMonitorRect(&monitors, ds.Adapter, &r) && !Disp_GetMonitorRect(&monitors, 0, &r)) {
    pos->x = pos->y = 0;
    return;
  }
  i32 w = r.right - r.left, h = r.bottom - r.top;
  pos->x = r.left + w / 2 - outer.Width / 2;
  pos->y = r.top + h / 2 - outer.Height / 2;
}

}  // namespace

void Cfg_CopyText(char* dst, size_t dstSize, const char* src, size_t srcLen) {
  if (!dst || dstSize == 0) return;
  size_t n = 0;
  while (src && n < srcLen && src[n]) {
    size_t step = 1;
    if (Plat_IsSjisLead((u8)src[n])) {
      // A lead byte without its trail byte is dropped: readers step two bytes at a time.
      if (n + 1 >= srcLen || !src[n + 1]) break;
      step = 2;
    }
    if (n + step > dstSize - 1) break;
    n += step;
  }
  if (n) std::memmove(dst, src, n);
  dst[n] = 0;
}

int Cfg_ReadSetting(PlatRegKey key, GameSettings* s, const char* name) {
  const SettingField* f = FindField(name);
  if (!f) return 0;
  char* field = (char*)s + f->offset;
  if (!f->text) {
    // At most the field's size, whatever the type; a shorter value fills the first bytes.
    u32 size = f->size;
    return Plat_RegQueryValue(key, name, nullptr, field, &size) == 1;
  }
  u32 size = 0;
  if (Plat_RegQueryValue(key, name, nullptr, nullptr, &size) != 1) return 0;
  std::vector<char> buf(size);
  if (size && Plat_RegQueryValue(key, name, nullptr, buf.data(), &size) != 1) return 0;
  // A name longer than the field is cut where a character ends, never left unterminated.
  Cfg_CopyText(field, f->size, buf.data(), size);
  return 1;
}

int Cfg_WriteSetting(PlatRegKey key, const GameSettings& s, const char* name) {
  const SettingField* f = FindField(name);
  if (!f) return 0;
  const char* field = (const char*)&s + f->offset;
  if (f->text) {
    std::vector<u8> v = FieldText(field, f->size);
    return Plat_RegSetValue(key, name, PLAT_REG_SZ, v.data(), (u32)v.size());
  }
  return Plat_RegSetValue(key, name, PLAT_REG_BINARY, field, f->size);
}

std::string Cfg_InstallFolder(int useInstallDir) {
  const char* field = useInstallDir ? g_Settings.InstallDir : g_Settings.InstallSrc;
  static_assert(sizeof g_Settings.InstallDir == sizeof g_Settings.InstallSrc);
  return std::string(field, strnlen(field, sizeof g_Settings.InstallDir));
}

std::string Cfg_BuildKeyPath(const char* subPath) {
  return std::string("software\\") + (subPath ? subPath : "");
}

int Cfg_OpenKey(PlatRegKey* out, const char* subPath) {
  std::string path = Cfg_BuildKeyPath(subPath);
  if (Plat_RegOpenKey(path.c_str(), out) == 1) return 1;
  return Plat_RegCreateKey(path.c_str(), out);
}

int Cfg_CloseKey(PlatRegKey* key) {
  int ok = Plat_RegCloseKey(*key);
  *key = 0;
  return ok;
}

int Cfg_Load() {
  PlatRegKey key = 0;
  if (Plat_RegOpenKey(Cfg_BuildKeyPath(CFG_KEY_NAME).c_str(), &key) != 1) return 0;
  bool havePos = false;
  for (const char* name : kLoadOrder) {
    int ok = Cfg_ReadSetting(key, &g_Settings, name);
    if (std::strcmp(name, "WndPos") == 0) havePos = ok != 0;
  }
  DisplaySettings ds;
  Disp_LoadSettings(&ds);
  if (!havePos) CentreWindow(ds, &g_Settings.WndPos);
  g_Settings.JoyPad = ds.JoyPad;
  Cfg_CloseKey(&key);
  // A stored position further out than a window wholly off the screen means nothing and
  // would overflow the drawing code's sums: it is held to that range on both sides.
  CfgPoint& pos = g_Settings.MsgPos;
  pos.x = pos.x < -MSG_WINDOW_WIDTH ? -MSG_WINDOW_WIDTH : pos.x > SCREEN_WIDTH ? SCREEN_WIDTH : pos.x;
  pos.y = pos.y < -MSG_WINDOW_HEIGHT ? -MSG_WINDOW_HEIGHT : pos.y > SCREEN_HEIGHT ? SCREEN_HEIGHT : pos.y;
  g_MessageWindowPos = g_Settings.MsgPos;
  return 1;
}

int Cfg_Save() {
  PlatRegKey key = 0;
  if (Plat_RegOpenKey(Cfg_BuildKeyPath(CFG_KEY_NAME).c_str(), &key) != 1) return 1;
  for (const char* name : kSaveOrder) Cfg_WriteSetting(key, g_Settings, name);
  Cfg_CloseKey(&key);
  return 1;
}

int Cfg_EffectiveMsgSpeed() { return g_InputLocked ? 2 : g_Settings.MsgSpeed; }

void Cfg_GetMessageWindowPos(CfgPoint* out) {
  *out = g_Settings.MsgPos;
  // Compared without adding, so that no stored position can overflow.
  if (out->x > SCREEN_WIDTH - MSG_WINDOW_WIDTH) out->x = SCREEN_WIDTH - MSG_WINDOW_WIDTH;
  if (out->y > SCREEN_HEIGHT - MSG_WINDOW_HEIGHT) out->y = SCREEN_HEIGHT - MSG_WINDOW_HEIGHT;
}

const char* Cfg_GetFontFace(int special) {
  if (special) return g_Settings.SpecialFontName;
  if (g_Settings.UseDefaultFont) return g_Settings.FontName;
  return Sys_LoadString(1);
}

void Cfg_SetFirstRunValues(GameSettings* s) {
  s->DisplayMode = 0;
  s->EffectSkip = 0;
  s->CursorHide = 0;
  s->RButtonMode = 0;
  s->MsgSpeed = 3;
  s->AutoMsg = 7;
  s->SkipType = 1;
  s->SysVoice = 100;
  s->UseDefaultFont = 0;
  const char* face = Sys_LoadString(1);
  Cfg_CopyText(s->FontName, sizeof s->FontName, face, std::strlen(face));
  s->SelSkip = 0;
  s->SelAuto = 0;
  s->MsgAlpha = 9;
  s->DeactivePlay = 1;
  s->DisablePan = 0;
  for (int c = 0; c <= 12; ++c) {
    s->Mute[c] = 0;
    s->Volume[c] = 1000;
  }
  for (int c = 18; c <= 21; ++c) s->Mute[c] = 0;
  s->Volume[18] = 1000;
  s->Volume[19] = 700;
  s->Volume[20] = 1000;
  s->Volume[21] = 1000;
  s->VoiceSkip = 1;
  s->SkipIcon = 1;
  s->Dialog = 1;
  s->DisableCursor = 0;
  s->DisableQuick = 0;
}

void Cfg_WriteFirstRunValues(PlatRegKey key) {
  GameSettings s = {};
  Cfg_SetFirstRunValues(&s);
  std::memcpy(s.SpecialFontName, s.FontName, sizeof s.SpecialFontName);
  for (const char* name : kFirstRunValues) Cfg_WriteSetting(key, s, name);
}

void Cfg_DeleteValues(PlatRegKey key) {
  for (const SettingField& f : kFields) Plat_RegDeleteValue(key, f.name);
}

int Cfg_GetLchip3Codes(char out[2][6]) {
  const char* p = g_Settings.Lchip3Codes;
  size_t len = strnlen(p, sizeof g_Settings.Lchip3Codes);
  int count = 0;
  size_t start = 0;
  while (start <= len && count < 2) {
    size_t end = start;
    while (end < len && p[end] != ',') ++end;
    bool ok = end - start == 5;
    for (size_t i = start; ok && i < end; ++i) ok = (u8)p[i] > 0x20 && (u8)p[i] < 0x7F;
    if (ok) {
      std::memcpy(out[count], p + start, 5);
      out[count][5] = 0;
      ++count;
    }
    start = end + 1;
  }
  return count;
}
