// Faces through fontconfig, glyphs through FreeType. Faces are opened once per font file
// and kept for the process; each PlatFont is a size on a shared face.
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/plat.h"

// g++ and clang announce AddressSanitizer differently.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ASAN 1
#endif
#endif
#if defined(ENGINE_ASAN)
// fontconfig loses a few bytes while it parses its own configuration files, and the
// system's D-Bus library (which SDL loads for the desktop session) keeps what it
// allocated until the process ends; the leak checker of sanitizer builds is told so, and
// nothing else of ours is hidden.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
// A library unloaded before the exit leaves its leaks without a module name ("unknown
// module") that a suppression could match: SDL and the GL loaders unload theirs when SDL
// quits. Sanitizer builds keep every library loaded until the exit.
extern "C" int dlclose(void*) { return 0; }
#endif

struct PlatFont {
  struct FaceEntry* face;
  FT_Size size;
  i32 width, height, mono;
  PlatFontMetrics metrics;
  // The last glyph rendered, so that a size query followed by the bitmap renders once.
  u32 lastCodepoint;
  i32 lastResult;  // -2: nothing rendered yet
  PlatGlyphMetrics lastMetrics;
  std::vector<u8> lastBits;
};

struct FaceEntry {
  FT_Face face;
  std::string familyUtf8;
};

namespace {

FT_Library g_FtLibrary;
bool g_FtTried;
std::map<std::string, std::unique_ptr<FaceEntry>> g_FacesByFile;  // "path#index"
std::map<std::string, FaceEntry*> g_FacesByName;                  // requested name (Shift-JIS)

bool FtReady() {
  if (!g_FtTried) {
    g_FtTried = true;
    if (FT_Init_FreeType(&g_FtLibrary) != 0) g_FtLibrary = nullptr;
  }
  return g_FtLibrary != nullptr;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

const char* const kGothic = "IPAGothic";
const char* const kMincho = "IPAMincho";

// The fixed aliases of the faces the game names; null for any other name.
const char* AliasOf(const std::string& utf8) {
  if (utf8.empty() || utf8 == "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF" ||
      SameName(utf8, "MS Gothic"))
    return kGothic;
  if (utf8 == "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D" || SameName(utf8, "MS Mincho")) return kMincho;
  return nullptr;
}

FaceEntry* OpenFile(const char* path, int index, const char* family) {
  std::string key = std::string(path) + "#" + std::to_string(index);
  auto it = g_FacesByFile.find(key);
  if (it != g_FacesByFile.end()) return it->second.get();
  FT_Face face = nullptr;
  if (FT_New_Face(g_FtLibrary, path, index, &face) != 0 || !face) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto entry = std::make_unique<FaceEntry>(FaceEntry{face, family ? family : ""});
  FaceEntry* raw = entry.get();
  g_FacesByFile.emplace(key, std::move(entry));
  return raw;
}

// fontconfig's best match for a family with Japanese coverage. exact: the match carries
// the family itself (fontconfig always answers with something).
FaceEntry* MatchFamily(const std::string& familyUtf8, bool* exact) {
  *exact = false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return nullptr;
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)familyUtf8.c_str());
  FcPatternAddString(pat, FC_LANG, (const FcChar8*)"ja");
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  FaceEntry* entry = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcChar8* fam = nullptr;
    std::string first;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
      if (i == 0) first = (const char*)fam;
      if (SameName((const char*)fam, familyUtf8.c_str())) *exact = true;
    }
    entry = OpenFile((const char*)file, index, first.c_str());
  }
  FcPatternDestroy(match);
  return entry;
}

FaceEntry* ResolveFace(const char* faceSjis) {
  const std::string key = faceSjis ? faceSjis : "";
  auto it = g_FacesByName.find(key);
  if (it != g_FacesByName.end()) return it->second;
  FaceEntry* found = nullptr;
  if (FtReady()) {
    const std::string utf8 = Plat_SjisToUtf8(key);
    const char* alias = AliasOf(utf8);
    bool exact = false;
    if (!alias) {
      found = MatchFamily(utf8, &exact);
      if (!exact) found = nullptr;
    }
    if (!found) {
      // The alias, or the stand-in for a face nobody has; a near match beats no text.
      found = MatchFamily(alias ? alias : kGothic, &exact);
    }
  }
  g_FacesByName[key] = found;
  return found;
}

void ComputeMetrics(PlatFont* f) {
  const FT_Face face = f->face->face;
  i64 asc = face->ascender, desc = -(i64)face->descender;
  if (asc <= 0 || desc < 0 || asc + desc <= 0) {
    asc = (i64)face->units_per_EM * 88 / 100;
    desc = (i64)face->units_per_EM - asc;
  }
  const i64 h = f->height;
  const i64 ascent = (2 * h * asc + (asc + desc)) / (2 * (asc + desc));
  const i32 half = f->width > 0 ? f->width : (f->height + 1) / 2;
  f->metrics = PlatFontMetrics{f->height, (i32)ascent, (i32)(h - ascent), half, 2 * half};
}

// Grey 0..255 (or 1-bit) FreeType rows into levels 0..64 in rows padded to 4 bytes.
void ConvertBitmap(const FT_Bitmap& bm, int mono, std::vector<u8>* out) {
  const u32 w = bm.width, h = bm.rows;
  const size_t pitch = ((size_t)w + 3) & ~(size_t)3;
  out->assign(pitch * h, 0);
  // Levels by grey value, rounded to the nearest of 0..64.
  u8 level[256];
  const u32 grays = bm.num_grays > 1 && bm.num_grays <= 256 ? bm.num_grays - 1u : 255u;
  for (u32 v = 0; v < 256; ++v) {
    u32 l = (std::min(v, grays) * 64 + grays / 2) / grays;
    if (mono) l = l >= 32 ? 64 : 0;
    level[v] = (u8)l;
  }
  for (u32 y = 0; y < h; ++y) {
    const u8* src = bm.buffer + (ptrdiff_t)y * bm.pitch;
    u8* dst = out->data() + y * pitch;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (u32 x = 0; x < w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 64 : 0;
    } else {
      for (u32 x = 0; x < w; ++x) dst[x] = level[src[x]];
    }
  }
}

void RenderInto(PlatFont* f, u32 cp) {
  f->lastCodepoint = cp;
  f->lastBits.clear();
  f->lastMetrics = PlatGlyphMetrics{0, 0, 0, 0, 0, 0};
  const FT_Face face = f->face->face;
  if (FT_Activate_Size(f->size) != 0) {
    f->lastResult = -1;
    return;
  }
  const FT_UInt gi = cp ? FT_Get_Char_Index(face, cp) : 0;
  if (gi == 0) {
    // A character the face lacks draws nothing; its pen still moves by a cell.
    f->lastMetrics.advanceX =
        cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) ? f->metrics.aveCharWidth : f->metrics.maxCharWidth;
    f->lastResult = 0;
    return;
  }
  if (FT_Load_Glyph(face, gi, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) {
    f->lastResult = -1;
    return;
  }
  FT_GlyphSlot slot = face->glyph;
  f->lastMetrics.advanceX = (i32)((slot->advance.x + 32) >> 6);
  f->lastMetrics.advanceY = (i32)((slot->advance.y + 32) >> 6);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    f->lastResult = -1;
    return;
  }
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || !bm.buffer) {
    f->lastResult = 0;
    return;
  }
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) {
    f->lastResult = -1;
    return;
  }
  ConvertBitmap(bm, f->mono, &f->lastBits);
  f->lastMetrics.blackBoxX = bm.width;
  f->lastMetrics.blackBoxY = bm.rows;
  f->lastMetrics.originX = slot->bitmap_left;
  f->lastMetrics.originY = slot->bitmap_top;
  f->lastResult = (i32)f->lastBits.size();
}

// Rendered glyphs by face, size and code point, the least recently used given up first
// past a count and a byte total. Text at a size the engine's own glyph records do not
// hold (a zoomed message window) is drawn again and again; this keeps FreeType out of
// all but its first drawing. Every input of a rendering is in the key, so a glyph from
// here is the one FreeType would give.
class RenderedGlyphs {
 public:
  struct Glyph {
    i32 result;
    PlatGlyphMetrics metrics;
    std::vector<u8> bits;
  };
  const Glyph* Find(const PlatFont* f, u32 cp) {
    auto it = index_.find(KeyOf(f, cp));
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->glyph;
  }
  void Put(const PlatFont* f, u32 cp, const Glyph& g) {
    if (g.bits.size() > MAX_BYTES / 16) return;
    const Key key = KeyOf(f, cp);
    if (index_.count(key)) return;
    order_.push_front(Entry{key, g});
    index_.emplace(key, order_.begin());
    bytes_ += g.bits.size();
    while (order_.size() > MAX_GLYPHS || bytes_ > MAX_BYTES) {
      bytes_ -= order_.back().glyph.bits.size();
      index_.erase(order_.back().key);
      order_.pop_back();
    }
  }

 private:
  static constexpr size_t MAX_GLYPHS = 4096, MAX_BYTES = (size_t)8 << 20;
  struct Key {
    const FaceEntry* face;
    i32 width, height, mono;
    u32 cp;
    bool operator==(const Key&) const = default;
  };
  struct Hash {
    size_t operator()(const Key& k) const {
      size_t h = std::hash<const void*>()(k.face);
      for (u64 v : {(u64)(u32)k.width, (u64)(u32)k.height, (u64)k.mono, (u64)k.cp}) h = h * 1000003u ^ (size_t)v;
      return h;
    }
  };
  struct Entry {
    Key key;
    Glyph glyph;
  };
  static Key KeyOf(const PlatFont* f, u32 cp) { return Key{f->face, f->width, f->height, f->mono, cp}; }
  std::list<Entry> order_;
  std::unordered_map<Key, std::list<Entry>::iterator, Hash> index_;
  size_t bytes_ = 0;
};

RenderedGlyphs g_RenderedGlyphs;

// The glyph into the font's last-rendered record: from the store, else from FreeType
// (and into the store unless the rasteriser failed).
void RenderCached(PlatFont* f, u32 cp) {
  if (const RenderedGlyphs::Glyph* g = g_RenderedGlyphs.Find(f, cp)) {
    f->lastCodepoint = cp;
    f->lastResult = g->result;
    f->lastMetrics = g->metrics;
    f->lastBits = g->bits;
    return;
  }
  RenderInto(f, cp);
  if (f->lastResult >= 0) g_RenderedGlyphs.Put(f, cp, RenderedGlyphs::Glyph{f->lastResult, f->lastMetrics, f->lastBits});
}

// ---- Shift-JIS to Unicode -------------------------------------------------------------

std::once_flag g_SjisOnce;
u16 g_SjisToUnicode[65536];

// The code points of a UTF-8 string; false when it is not well formed.
bool DecodeUtf8(const std::string& s, std::vector<u32>* out) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    const u8 c = (u8)s[i];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!n || i + n > s.size()) return false;
    u32 cp = n == 1 ? c : (c & (0x7F >> n));
    for (int k = 1; k < n; ++k) {
      const u8 t = (u8)s[i + k];
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    out->push_back(cp);
    i += n;
  }
  return true;
}

void BuildSjisTable() {
  // Every candidate code, each followed by a line feed, through the one converter in a
  // single call. A code that does not convert comes back as '?' plus whatever its second
  // byte made, so anything but exactly one code point other than '?' is undefined.
  std::vector<u32> codes;
  std::string in;
  for (u32 b = 1; b < 0x100; ++b) {
    if (b == '\n' || Plat_IsSjisLead((u8)b)) continue;
    codes.push_back(b);
    in += (char)b;
    in += '\n';
  }
  for (u32 lead = 0x81; lead <= 0xFC; ++lead) {
    if (!Plat_IsSjisLead((u8)lead)) continue;
    for (u32 trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      codes.push_back(lead << 8 | trail);
      in += (char)lead;
      in += (char)trail;
      in += '\n';
    }
  }
  const std::string out = Plat_SjisToUtf8(in);
  g_SjisToUnicode['\n'] = '\n';
  size_t pos = 0;
  std::vector<u32> cps;
  for (u32 code : codes) {
    const size_t end = out.find('\n', pos);
    if (end == std::string::npos) break;
    if (DecodeUtf8(out.substr(pos, end - pos), &cps) && cps.size() == 1 && cps[0] <= 0xFFFF &&
        (cps[0] != '?' || code == '?'))
      g_SjisToUnicode[code] = (u16)cps[0];
    pos = end + 1;
  }
}

bool IsRegularStyle(const std::string& style) {
  for (const char* s : {"Regular", "Book", "Normal", "Medium", "Roman"})
    if (SameName(style, s)) return true;
  return false;
}

}  // namespace

PlatFont* Plat_FontOpen(const char* faceSjis, int width, int height, int mono) {
  if (height < 1 || height > PLAT_FONT_MAX_HEIGHT || width > PLAT_FONT_MAX_HEIGHT) return nullptr;
  FaceEntry* face = ResolveFace(faceSjis);
  if (!face) return nullptr;
  FT_Size size = nullptr;
  if (FT_New_Size(face->face, &size) != 0 || !size) return nullptr;
  if (FT_Activate_Size(size) != 0 ||
      FT_Set_Pixel_Sizes(face->face, (FT_UInt)(width > 0 ? 2 * width : height), (FT_UInt)height) != 0) {
    FT_Done_Size(size);
    return nullptr;
  }
  PlatFont* f = new PlatFont{};
  f->face = face;
  f->size = size;
  f->width = width > 0 ? width : 0;
  f->height = height;
  f->mono = mono ? 1 : 0;
  f->lastResult = -2;
  ComputeMetrics(f);
  return f;
}

void Plat_FontClose(PlatFont* font) {
  if (!font) return;
  FT_Done_Size(font->size);
  delete font;
}

int Plat_FontGetMetrics(const PlatFont* font, PlatFontMetrics* out) {
  if (!font || !out) return 0;
  *out = font->metrics;
  return 1;
}

std::string Plat_FontFamilyUtf8(const PlatFont* font) { return font ? font->face->familyUtf8 : std::string(); }

i32 Plat_FontRenderGlyph(PlatFont* font, u32 codepoint, PlatGlyphMetrics* metrics, u8* buffer, size_t bufferSize) {
  if (!font) return -1;
  if (font->lastResult == -2 || font->lastCodepoint != codepoint) RenderCached(font, codepoint);
  if (metrics) *metrics = font->lastMetrics;
  const i32 size = font->lastResult;
  if (size <= 0 || !buffer) return size;
  if (bufferSize < (size_t)size) return -1;
  std::memcpy(buffer, font->lastBits.data(), (size_t)size);
  return size;
}

u32 Plat_SjisCodeToUnicode(u32 code) {
  if (code > 0xFFFF) return 0;
  std::call_once(g_SjisOnce, BuildSjisTable);
  return g_SjisToUnicode[code];
}

std::vector<PlatFaceInfo> Plat_FontListFaces() {
  std::vector<PlatFaceInfo> faces;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_SPACING, FC_OUTLINE, nullptr);
  FcFontSet* fs =
      (pat && os) ? (FcPatternAddString(pat, FC_LANG, (const FcChar8*)"ja"), FcFontList(nullptr, pat, os)) : nullptr;
  std::map<std::string, size_t> seen;  // name -> index in faces
  for (int i = 0; fs && i < fs->nfont; ++i) {
    FcPattern* p = fs->fonts[i];
    FcChar8* s = nullptr;
    std::string family;
    for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k) {
      FcChar8* lang = nullptr;
      const bool ja = FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch && lang &&
                      std::strcmp((const char*)lang, "ja") == 0;
      if (k == 0 || ja) family = (const char*)s;
      if (ja) break;
    }
    if (family.empty()) continue;
    const std::string name = Plat_Utf8ToSjis(family);
    if (Plat_SjisToUtf8(name) != family) continue;
    std::string style = FcPatternGetString(p, FC_STYLE, 0, &s) == FcResultMatch ? (const char*)s : "";
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
    FcBool outline = FcFalse;
    FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
    PlatFaceInfo info{name, Plat_Utf8ToSjis(style), spacing == FC_MONO || spacing == FC_DUAL, outline ? 1 : 0};
    auto it = seen.find(name);
    if (it == seen.end()) {
      seen.emplace(name, faces.size());
      faces.push_back(info);
    } else if (IsRegularStyle(style) && !IsRegularStyle(Plat_SjisToUtf8(faces[it->second].styleSjis))) {
      faces[it->second] = info;
    }
  }
  if (fs) FcFontSetDestroy(fs);
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  std::sort(faces.begin(), faces.end(),
            [](const PlatFaceInfo& a, const PlatFaceInfo& b) { return a.nameSjis < b.nameSjis; });
  return faces;
}

int Plat_HasJapaneseFont() {
  if (!FcInit()) return 0;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = nullptr;
  if (pat && os) {
    FcPatternAddString(pat, FC_LANG, (const FcChar8*)"ja");
    FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
    set = FcFontList(nullptr, pat, os);
  }
  const int found = set && set->nfont > 0 ? 1 : 0;
  if (set) FcFontSetDestroy(set);
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  return found;
}
