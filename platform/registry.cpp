// The registry store over one REGEDIT4 text file. See registry.h for the rules.
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/plat.h"

namespace {

constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kRoot = "HKEY_CURRENT_USER\\";
// A settings file is a few kilobytes; anything near this is not ours.
constexpr size_t kMaxFileSize = 16u << 20;
// regedit breaks hex data before this column.
constexpr size_t kHexLineWidth = 78;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses 1..maxDigits hex digits making up the whole of s.
bool ParseHexNumber(const std::string& s, size_t maxDigits, u32* out) {
  if (s.empty() || s.size() > maxDigits) return false;
  u32 v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v << 4 | (u32)d;
  }
  *out = v;
  return true;
}

// A quoted .reg text starting at s[*pos] == '"'; regedit escapes only '\' and '"'.
bool ParseQuoted(const std::string& s, size_t* pos, std::string* out) {
  size_t i = *pos;
  if (i >= s.size() || s[i] != '"') return false;
  out->clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
    *out += c;
  }
  return false;
}

std::string Quote(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') r += '\\';
    r += c;
  }
  return r + "\"";
}

bool ParseHexBytes(const std::string& s, std::vector<u8>* out) {
  out->clear();
  std::string t = Trim(s);
  if (t.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t comma = t.find(',', start);
    std::string tok = Trim(t.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (tok.empty() && comma == std::string::npos && start > 0) return true;  // "xx," at the end
    u32 v = 0;
    if (!ParseHexNumber(tok, 2, &v)) return false;
    out->push_back((u8)v);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// Tries to read the value that begins at lines[*i]; on success consumes its lines
// (hex data may continue over several, each but the last ending in '\').
bool ParseValue(const std::vector<std::string>& lines, size_t* i, PlatRegEntry* e) {
  const std::string& first = lines[*i];
  size_t pos = 0;
  while (pos < first.size() && IsSpace(first[pos])) ++pos;
  std::string name;
  if (pos < first.size() && first[pos] == '@') {
    ++pos;
  } else if (!ParseQuoted(first, &pos, &name)) {
    return false;
  }
  while (pos < first.size() && IsSpace(first[pos])) ++pos;
  if (pos >= first.size() || first[pos] != '=') return false;
  ++pos;
  while (pos < first.size() && IsSpace(first[pos])) ++pos;
  std::string rest = first.substr(pos);
  size_t used = 1;

  e->isValue = true;
  e->name = name;
  e->data.clear();
  if (!rest.empty() && rest[0] == '"') {
    size_t p = 0;
    std::string text;
    if (!ParseQuoted(rest, &p, &text) || !Trim(rest.substr(p)).empty()) return false;
    e->type = PLAT_REG_SZ;
    std::string sjis = Plat_NativeToSjis(text, true);
    e->data.assign(sjis.begin(), sjis.end());
    e->data.push_back(0);
  } else if (StartsWithNoCase(rest, "dword:")) {
    u32 v = 0;
    if (!ParseHexNumber(Trim(rest.substr(6)), 8, &v)) return false;
    e->type = PLAT_REG_DWORD;
    for (int b = 0; b < 4; ++b) e->data.push_back((u8)(v >> (8 * b)));
  } else if (StartsWithNoCase(rest, "hex")) {
    size_t colon = rest.find(':');
    if (colon == std::string::npos) return false;
    std::string kind = rest.substr(3, colon - 3);
    u32 type = PLAT_REG_BINARY;
    if (!kind.empty()) {
      if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
          !ParseHexNumber(kind.substr(1, kind.size() - 2), 8, &type))
        return false;
    }
    std::string data = rest.substr(colon + 1);
    while (true) {
      std::string t = Trim(data);
      // A blank line ends the value: the writer puts one after every section, so joining
      // it would turn a line cut short at the end of a section into a value once written.
      if (t.empty() || t.back() != '\\' || *i + used >= lines.size() || Trim(lines[*i + used]).empty()) break;
      t.pop_back();
      data = t + lines[*i + used];
      ++used;
    }
    if (!ParseHexBytes(data, &e->data)) return false;
    e->type = type;
  } else {
    return false;
  }
  e->text.clear();
  for (size_t k = 0; k < used; ++k) {
    if (k) e->text += '\n';
    e->text += lines[*i + k];
  }
  *i += used;
  return true;
}

// A REG_SZ that can be written as "text": one zero byte at the end, no control bytes,
// and Shift-JIS that survives the trip through UTF-8.
bool StringForm(const std::vector<u8>& data, std::string* utf8) {
  if (data.empty() || data.back() != 0) return false;
  std::string sjis(data.begin(), data.end() - 1);
  for (char c : sjis)
    if ((u8)c < 0x20 || (u8)c == 0x7F) return false;
  *utf8 = Plat_SjisToNative(sjis);
  return Plat_NativeToSjis(*utf8, true) == sjis;
}

std::string FormatEntry(const PlatRegEntry& e) {
  if (!e.text.empty() || !e.isValue) return e.text;
  std::string line = e.name.empty() ? "@" : Quote(e.name);
  line += '=';
  std::string utf8;
  if (e.type == PLAT_REG_SZ && StringForm(e.data, &utf8)) return line + Quote(utf8);
  char buf[32];
  if (e.type == PLAT_REG_DWORD && e.data.size() == 4) {
    u32 v = (u32)e.data[0] | (u32)e.data[1] << 8 | (u32)e.data[2] << 16 | (u32)e.data[3] << 24;
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    return line + buf;
  }
  if (e.type == PLAT_REG_BINARY) {
    line += "hex:";
  } else {
    std::snprintf(buf, sizeof buf, "hex(%x):", e.type);
    line += buf;
  }
  std::string out;
  for (size_t k = 0; k < e.data.size(); ++k) {
    if (line.size() + 3 > kHexLineWidth) {
      out += line + "\\\n";
      line = "  ";
    }
    std::snprintf(buf, sizeof buf, k + 1 < e.data.size() ? "%02x," : "%02x", e.data[k]);
    line += buf;
  }
  return out + line;
}

PlatRegSection* FindSection(PlatRegDocument& doc, const std::string& name) {
  for (PlatRegSection& s : doc.sections)
    if (EqualNoCase(s.name, name)) return &s;
  return nullptr;
}

PlatRegEntry* FindValue(PlatRegSection& s, const std::string& name) {
  for (PlatRegEntry& e : s.entries)
    if (e.isValue && EqualNoCase(e.name, name)) return &e;
  return nullptr;
}

// ---- the store ------------------------------------------------------------------------

// What identifies one version of the file: an atomic write always makes a new inode.
struct FileSig {
  bool exists = false;
  bool unreadable = false;  // something is there that is not a file we can read
  u64 dev = 0, ino = 0, size = 0;
  i64 mtimeSec = 0, mtimeNsec = 0;
  bool operator==(const FileSig&) const = default;
};

struct Store {
  std::mutex lock;
  std::string overridePath;
  int openCount = 0;
  int state = 0;  // 0 not read, 1 read, -1 unreadable or not ours
  bool dirty = false;
  std::string pathSjis;
  PlatRegDocument doc;
  std::map<PlatRegKey, std::string> keys;  // handle -> full key name (UTF-8)
  PlatRegKey nextHandle = 1;
  // The document stays in memory between sessions while the file is unchanged, so that
  // readers called every frame cost one stat.
  bool cached = false;
  std::string cachedPath;
  FileSig cachedSig;
};
Store g_Store;

FileSig SigOf(const std::string& pathSjis) {
  FileSig sig;
  std::string p = Plat_FindPathUtf8(pathSjis.c_str());
  struct stat st;
  if (p.empty()) {
    int why = PLAT_FILE_MISSING;
    if (FILE* f = Plat_OpenFile(pathSjis.c_str(), "rb", &why)) std::fclose(f);
    sig.unreadable = why == PLAT_FILE_UNREADABLE;
    return sig;
  }
  if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    sig.unreadable = true;
    return sig;
  }
  sig.exists = true;
  sig.dev = (u64)st.st_dev;
  sig.ino = (u64)st.st_ino;
  sig.size = (u64)st.st_size;
  sig.mtimeSec = (i64)st.st_mtim.tv_sec;
  sig.mtimeNsec = (i64)st.st_mtim.tv_nsec;
  return sig;
}

// Always absolute, fixed the first time it is asked for: the engine changes into the game
// folder, and a relative path would then name a file in there.
std::string DefaultPath() {
  static std::string givenFile, absoluteFile;
  std::string env = Plat_GetEnvUtf8("ENGINE_REGISTRY_FILE");
  if (!env.empty()) {
    if (env[0] == '/') return env;
    if (env != givenFile) {
      char cwd[4096];
      givenFile = env;
      absoluteFile = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + env : env;
    }
    return absoluteFile;
  }
  std::string base = Plat_GetEnvUtf8("XDG_CONFIG_HOME");
  if (base.empty() || base[0] != '/') {
    std::string home = Plat_GetHomeFolderUtf8();
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/" GAME_BRAND "/registry.reg";
}

// Reads the file when no key is open yet (unless the copy in memory is still current).
// Caller holds the lock.
void LoadStore() {
  Store& s = g_Store;
  if (s.openCount > 0) return;
  s.dirty = false;
  s.keys.clear();
  std::string utf8 = s.overridePath.empty() ? DefaultPath() : s.overridePath;
  if (utf8.empty()) {
    std::fprintf(stderr, "registry: no home folder is known for the settings file\n");
    s.state = -1;
    s.cached = false;
    return;
  }
  s.pathSjis = Plat_NativeToSjis(utf8);
  // What a write killed half-way left beside the file goes, once per process.
  static std::string cleanedFolder;
  size_t slash = utf8.rfind('/');
  std::string folder = slash == std::string::npos ? "." : utf8.substr(0, slash ? slash : 1);
  if (folder != cleanedFolder) {
    cleanedFolder = folder;
    Plat_RemoveStaleTemporaries(Plat_NativeToSjis(folder).c_str());
  }
  FileSig sig = SigOf(s.pathSjis);
  if (sig.unreadable) {
    std::fprintf(stderr, "registry: %s cannot be read; it is left alone\n", utf8.c_str());
    s.state = -1;
    s.cached = false;
    return;
  }
  if (s.cached && s.cachedPath == s.pathSjis && s.cachedSig == sig) {
    s.state = 1;
    return;
  }
  s.cached = false;
  s.doc = PlatRegDocument();
  s.state = -1;
  if (!sig.exists) {
    s.state = 1;  // a first start: an empty registry
  } else {
    std::vector<u8> bytes;
    bool read = Plat_ReadWholeFile(s.pathSjis.c_str(), &bytes, kMaxFileSize) != 0;
    if (read && std::string(bytes.begin(), bytes.end()).find_first_not_of(" \t\r\n") == std::string::npos) {
      s.state = 1;  // an empty file holds nothing to keep
    } else if (read && Plat_RegParse((const char*)bytes.data(), bytes.size(), &s.doc)) {
      s.state = 1;
    } else {
      std::fprintf(stderr, "registry: %s is not a readable REGEDIT4 file; it is left alone\n",
                   utf8.c_str());
      s.doc = PlatRegDocument();
      return;
    }
  }
  s.cached = true;
  s.cachedPath = s.pathSjis;
  s.cachedSig = sig;
}

// mkdir -p for the folder of a UTF-8 file path.
void MakeParentFolders(const std::string& fileUtf8) {
  for (size_t p = fileUtf8.find('/', 1); p != std::string::npos; p = fileUtf8.find('/', p + 1)) {
    std::string dir = fileUtf8.substr(0, p);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return;
  }
}

std::string FullKeyName(const char* subPathSjis) {
  return kRoot + Plat_SjisToUtf8(subPathSjis ? subPathSjis : "");
}

const std::string* KeyOf(PlatRegKey key) {
  auto it = g_Store.keys.find(key);
  return it == g_Store.keys.end() ? nullptr : &it->second;
}

PlatRegKey AddHandle(const std::string& name) {
  PlatRegKey h = g_Store.nextHandle++;
  if (g_Store.nextHandle == 0) g_Store.nextHandle = 1;
  g_Store.keys[h] = name;
  ++g_Store.openCount;
  return h;
}

}  // namespace

int Plat_RegParse(const char* text, size_t size, PlatRegDocument* out) {
  *out = PlatRegDocument();
  std::string all(text ? text : "", text ? size : 0);
  if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    size_t nl = all.find('\n', start);
    std::string line = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // CR CR LF (a CRLF file converted once more) ends a line too: a CR left on the line
    // would hide a key or value now and let it come to life once the file is written.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i >= lines.size() || !EqualNoCase(Trim(lines[i]), kHeader)) return 0;
  ++i;

  // Every line keeps its place and its neighbours, since a value whose line ends in a
  // backslash reads on into the next line: what follows it must be the same when the
  // file is read again. Blank lines inside a section are kept; those that end a section
  // are the writer's own.
  PlatRegSection* cur = nullptr;
  auto dropTrailingBlanks = [&] {
    while (cur && !cur->entries.empty() && !cur->entries.back().isValue && cur->entries.back().text.empty())
      cur->entries.pop_back();
  };
  while (i < lines.size()) {
    std::string t = Trim(lines[i]);
    if (t.empty()) {
      if (cur) cur->entries.push_back(PlatRegEntry());
      ++i;
      continue;
    }
    if (t.front() == '[' && t.back() == ']') {
      dropTrailingBlanks();
      std::string name = t.substr(1, t.size() - 2);
      cur = FindSection(*out, name);
      if (!cur) {
        out->sections.push_back(PlatRegSection{name, {}});
        cur = &out->sections.back();
      } else if (!cur->entries.empty()) {
        cur->entries.push_back(PlatRegEntry());  // keeps the two parts' lines apart
      }
      ++i;
      continue;
    }
    PlatRegEntry e;
    if (!cur) {
      out->preamble.push_back(lines[i++]);
      continue;
    }
    if (!ParseValue(lines, &i, &e)) {
      e = PlatRegEntry();
      e.text = lines[i++];
    } else if (PlatRegEntry* old = FindValue(*cur, e.name)) {
      // The later value wins and stays where it was read; the earlier one leaves a blank
      // line, so that its neighbours do not meet.
      *old = PlatRegEntry();
    }
    cur->entries.push_back(e);
  }
  dropTrailingBlanks();
  return 1;
}

std::string Plat_RegFormat(const PlatRegDocument& doc) {
  std::string out = std::string(kHeader) + "\n\n";
  for (const std::string& l : doc.preamble) out += l + "\n";
  if (!doc.preamble.empty()) out += "\n";
  for (const PlatRegSection& s : doc.sections) {
    out += "[" + s.name + "]\n";
    for (const PlatRegEntry& e : s.entries) out += FormatEntry(e) + "\n";
    out += "\n";
  }
  return out;
}

void Plat_RegSetFilePath(const std::string& pathUtf8) {
  std::lock_guard<std::mutex> guard(g_Store.lock);
  g_Store.overridePath = pathUtf8;
}

std::string Plat_RegFilePath() {
  std::lock_guard<std::mutex> guard(g_Store.lock);
  return g_Store.overridePath.empty() ? DefaultPath() : g_Store.overridePath;
}

int Plat_RegOpenKey(const char* subPathSjis, PlatRegKey* out) {
  *out = 0;
  std::lock_guard<std::mutex> guard(g_Store.lock);
  LoadStore();
  if (g_Store.state < 0) return -1;
  std::string name = FullKeyName(subPathSjis);
  bool found = false;
  for (const PlatRegSection& s : g_Store.doc.sections)
    if (EqualNoCase(s.name, name) || StartsWithNoCase(s.name, name + "\\")) found = true;
  if (!found) return 0;
  *out = AddHandle(name);
  return 1;
}

int Plat_RegCreateKey(const char* subPathSjis, PlatRegKey* out) {
  *out = 0;
  std::lock_guard<std::mutex> guard(g_Store.lock);
  LoadStore();
  if (g_Store.state < 0) return 0;
  std::string name = FullKeyName(subPathSjis);
  if (!FindSection(g_Store.doc, name)) {
    g_Store.doc.sections.push_back(PlatRegSection{name, {}});
    g_Store.dirty = true;
  }
  *out = AddHandle(name);
  return 1;
}

int Plat_RegQueryValue(PlatRegKey key, const char* nameSjis, u32* type, void* data, u32* size) {
  std::lock_guard<std::mutex> guard(g_Store.lock);
  const std::string* keyName = KeyOf(key);
  if (!keyName) return 0;
  PlatRegSection* s = FindSection(g_Store.doc, *keyName);
  PlatRegEntry* e = s ? FindValue(*s, Plat_SjisToUtf8(nameSjis ? nameSjis : "")) : nullptr;
  if (!e) return 0;
  u32 need = (u32)e->data.size();
  if (type) *type = e->type;
  if (data && *size < need) {
    *size = need;
    return -1;
  }
  if (data && need) std::memcpy(data, e->data.data(), need);
  *size = need;
  return 1;
}

int Plat_RegSetValue(PlatRegKey key, const char* nameSjis, u32 type, const void* data, u32 size) {
  std::lock_guard<std::mutex> guard(g_Store.lock);
  const std::string* keyName = KeyOf(key);
  if (!keyName) return 0;
  PlatRegSection* s = FindSection(g_Store.doc, *keyName);
  if (!s) {
    g_Store.doc.sections.push_back(PlatRegSection{*keyName, {}});
    s = &g_Store.doc.sections.back();
  }
  std::string name = Plat_SjisToUtf8(nameSjis ? nameSjis : "");
  std::vector<u8> bytes((const u8*)data, (const u8*)data + (data ? size : 0));
  PlatRegEntry* e = FindValue(*s, name);
  if (e && e->type == type && e->data == bytes) return 1;  // unchanged: keep its text
  if (!e) {
    s->entries.push_back(PlatRegEntry());
    e = &s->entries.back();
    e->isValue = true;
    e->name = name;
  }
  e->type = type;
  e->data = std::move(bytes);
  e->text.clear();
  g_Store.dirty = true;
  return 1;
}

int Plat_RegDeleteValue(PlatRegKey key, const char* nameSjis) {
  std::lock_guard<std::mutex> guard(g_Store.lock);
  const std::string* keyName = KeyOf(key);
  PlatRegSection* s = keyName ? FindSection(g_Store.doc, *keyName) : nullptr;
  if (!s) return 0;
  std::string name = Plat_SjisToUtf8(nameSjis ? nameSjis : "");
  for (size_t k = 0; k < s->entries.size(); ++k) {
    if (s->entries[k].isValue && EqualNoCase(s->entries[k].name, name)) {
      s->entries.erase(s->entries.begin() + (long)k);
      g_Store.dirty = true;
      return 1;
    }
  }
  return 0;
}

int Plat_RegCloseKey(PlatRegKey key) {
  std::lock_guard<std::mutex> guard(g_Store.lock);
  Store& s = g_Store;
  if (!s.keys.erase(key)) return 1;
  if (--s.openCount > 0) return 1;
  int ok = 1;
  if (s.dirty && s.state > 0) {
    std::string text = Plat_RegFormat(s.doc);
    std::string utf8 = Plat_SjisToNative(s.pathSjis);
    MakeParentFolders(utf8);
    ok = Plat_WriteFileAtomic(s.pathSjis.c_str(), text.data(), text.size());
    if (ok) {
      s.cachedSig = SigOf(s.pathSjis);
    } else {
      std::fprintf(stderr, "registry: could not write %s\n", utf8.c_str());
      s.cached = false;  // what was not written is forgotten
    }
  }
  s.dirty = false;
  s.state = 0;
  return ok;
}
