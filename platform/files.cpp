// File layer: Shift-JIS engine paths meet a UTF-8, case-sensitive file system here.
// Windows found CHIP.ARC when asked for chip.arc; so do we, one component at a time,
// through a cached listing per folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/plat.h"

namespace {

std::mutex g_CacheLock;
// folder (UTF-8, as given to opendir) -> lower-cased name -> real name
std::unordered_map<std::string, std::unordered_map<std::string, std::string>> g_DirCache;

std::string LowerAscii(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return r;
}

// Shift-JIS trail bytes can be '\' (0x5C); split only on separators that are not trail bytes.
std::vector<std::string> SplitSjisPath(const std::string& p, bool* absolute) {
  std::vector<std::string> parts;
  std::string cur;
  *absolute = !p.empty() && (p[0] == '/' || p[0] == '\\');
  for (size_t i = 0; i < p.size(); ++i) {
    u8 c = (u8)p[i];
    if (Plat_IsSjisLead(c) && i + 1 < p.size()) {
      cur += p[i];
      cur += p[i + 1];
      ++i;
      continue;
    }
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += (char)c;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

const std::unordered_map<std::string, std::string>* Listing(const std::string& dir) {
  auto it = g_DirCache.find(dir);
  if (it != g_DirCache.end()) return &it->second;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return nullptr;
  std::unordered_map<std::string, std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string key = LowerAscii(n);
    // An exact-case twin keeps the first one seen; exact matches are tried first anyway.
    names.emplace(key, n);
  }
  closedir(d);
  return &g_DirCache.emplace(dir, std::move(names)).first->second;
}

bool Exists(const std::string& utf8) {
  struct stat st;
  return stat(utf8.c_str(), &st) == 0;
}

std::string JoinUtf8(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// Resolves every component; when lastMayBeNew, the final one is kept as given if absent.
std::string Resolve(const char* pathSjis, bool lastMayBeNew) {
  if (!pathSjis || !*pathSjis) return "";
  bool absolute = false;
  std::vector<std::string> parts = SplitSjisPath(pathSjis, &absolute);
  if (parts.empty()) return absolute ? "/" : "";
  std::lock_guard<std::mutex> lock(g_CacheLock);
  std::string cur = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name = Plat_SjisToUtf8(parts[i]);
    bool last = i + 1 == parts.size();
    if (name == "." ) continue;
    if (name == "..") {
      cur = cur.empty() ? ".." : JoinUtf8(cur, "..");
      continue;
    }
    std::string exact = JoinUtf8(cur, name);
    if (Exists(exact)) {
      cur = exact;
      continue;
    }
    const auto* list = Listing(cur);
    if (list) {
      auto it = list->find(LowerAscii(name));
      if (it != list->end() && Exists(JoinUtf8(cur, it->second))) {
        cur = JoinUtf8(cur, it->second);
        continue;
      }
    }
    // The listing may be stale (a file made since); look once more without the cache.
    g_DirCache.erase(cur);
    list = Listing(cur);
    if (list) {
      auto it = list->find(LowerAscii(name));
      if (it != list->end()) {
        cur = JoinUtf8(cur, it->second);
        continue;
      }
    }
    if (last && lastMayBeNew) return exact;
    return "";
  }
  return cur.empty() ? "." : cur;
}

void ForgetFolderOf(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(g_CacheLock);
  size_t slash = utf8.rfind('/');
  std::string dir = slash == std::string::npos ? "" : (slash == 0 ? "/" : utf8.substr(0, slash));
  g_DirCache.erase(dir);
}

}  // namespace

std::string Plat_JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  char last = a.back();
  bool lastIsSeparator = last == '/';
  if (last == '\\') {
    // A '\' that is the trail byte of a double-byte character is not a separator.
    bool trail = false;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
      if (Plat_IsSjisLead((u8)a[i])) {
        if (i + 2 == a.size()) trail = true;
        ++i;
      }
    }
    lastIsSeparator = !trail;
  }
  if (lastIsSeparator) return a + b;
  return a + "/" + b;
}

std::string Plat_FindPathUtf8(const char* pathSjis) { return Resolve(pathSjis, false); }

std::string Plat_NewPathUtf8(const char* pathSjis) { return Resolve(pathSjis, true); }

int Plat_FileExists(const char* pathSjis) {
  std::string p = Resolve(pathSjis, false);
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int Plat_DirectoryExists(const char* pathSjis) {
  std::string p = Resolve(pathSjis, false);
  struct stat st;
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* Plat_OpenFile(const char* pathSjis, const char* mode) {
  bool reading = mode && mode[0] == 'r';
  std::string p = Resolve(pathSjis, !reading);
  if (p.empty()) return nullptr;
  FILE* f = std::fopen(p.c_str(), mode);
  if (f && !reading) ForgetFolderOf(p);
  return f;
}

int Plat_MakeDirectory(const char* pathSjis) {
  std::string p = Resolve(pathSjis, true);
  if (p.empty()) return 0;
  if (mkdir(p.c_str(), 0755) == 0) {
    ForgetFolderOf(p);
    return 1;
  }
  struct stat st;
  return errno == EEXIST && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int Plat_RemoveFile(const char* pathSjis) {
  std::string p = Resolve(pathSjis, false);
  if (p.empty()) return 0;
  int ok = unlink(p.c_str()) == 0;
  ForgetFolderOf(p);
  return ok;
}

int Plat_WriteFileAtomic(const char* pathSjis, const void* data, size_t size) {
  std::string p = Resolve(pathSjis, true);
  if (p.empty()) return 0;
  std::string tmp = p + ".tmp" + std::to_string((long)getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 0;
  const u8* b = (const u8*)data;
  size_t done = 0;
  bool ok = true;
  while (done < size) {
    ssize_t n = write(fd, b + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += (size_t)n;
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), p.c_str()) != 0) ok = false;
  if (!ok) unlink(tmp.c_str());
  ForgetFolderOf(p);
  return ok ? 1 : 0;
}

int Plat_ReadWholeFile(const char* pathSjis, std::vector<u8>* out, size_t maxSize) {
  out->clear();
  FILE* f = Plat_OpenFile(pathSjis, "rb");
  if (!f) return 0;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long n = std::ftell(f);
    if (n >= 0 && (size_t)n <= maxSize && std::fseek(f, 0, SEEK_SET) == 0) {
      out->resize((size_t)n);
      ok = n == 0 || std::fread(out->data(), 1, (size_t)n, f) == (size_t)n;
    }
  }
  std::fclose(f);
  if (!ok) out->clear();
  return ok ? 1 : 0;
}

int Plat_SetWorkingDirectory(const char* pathSjis) {
  std::string p = Resolve(pathSjis, false);
  if (p.empty() || chdir(p.c_str()) != 0) return 0;
  Plat_InvalidateFileCache();
  return 1;
}

std::string Plat_GetWorkingDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "";
  return Plat_Utf8ToSjis(buf);
}

void Plat_InvalidateFileCache() {
  std::lock_guard<std::mutex> lock(g_CacheLock);
  g_DirCache.clear();
}

std::string Plat_GetEnvUtf8(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
