// File layer: Shift-JIS engine paths meet a UTF-8, case-sensitive file system here.
// Windows found CHIP.ARC when asked for chip.arc; so do we, one component at a time,
// through a cached listing per folder.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/plat.h"

namespace {

struct FolderListing {
  timespec mtime;
  // A folder changed in the same clock tick as it was read may change again unseen: such
  // a listing is read again whenever it misses, until the folder has been quiet a while.
  bool racy;
  // folded name -> real name
  std::unordered_map<std::string, std::string> names;
};

std::mutex g_CacheLock;
// folder (UTF-8, as given to opendir; "" is the working directory) -> its listing
std::unordered_map<std::string, FolderListing> g_DirCache;

void AppendUtf8(std::string* out, u32 cp) {
  if (cp < 0x80) {
    *out += (char)cp;
  } else if (cp < 0x800) {
    *out += (char)(0xC0 | (cp >> 6));
    *out += (char)(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += (char)(0xE0 | (cp >> 12));
    *out += (char)(0x80 | ((cp >> 6) & 0x3F));
    *out += (char)(0x80 | (cp & 0x3F));
  } else {
    *out += (char)(0xF0 | (cp >> 18));
    *out += (char)(0x80 | ((cp >> 12) & 0x3F));
    *out += (char)(0x80 | ((cp >> 6) & 0x3F));
    *out += (char)(0x80 | (cp & 0x3F));
  }
}

// Windows folds case for every letter that has one; of those, Shift-JIS names can hold
// ASCII and the full-width Latin, Greek and Cyrillic letters.
u32 FoldCodePoint(u32 cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  if (cp >= 0xFF21 && cp <= 0xFF3A) return cp + 0x20;                  // Ａ..Ｚ
  if (cp >= 0x0391 && cp <= 0x03A9 && cp != 0x03A2) return cp + 0x20;  // Α..Ω
  if (cp >= 0x0410 && cp <= 0x042F) return cp + 0x20;                  // А..Я
  if (cp == 0x0401) return 0x0451;                                      // Ё
  return cp;
}

std::string FoldName(const std::string& s) {
  std::string r;
  r.reserve(s.size());
  // Bytes that fold to themselves are copied a run at a time: most of a name does.
  size_t kept = 0;  // s[kept, i) goes into r as it is
  auto replace = [&](size_t i, size_t len, u32 cp) {
    r.append(s, kept, i - kept);
    AppendUtf8(&r, cp);
    kept = i + len;
  };
  for (size_t i = 0; i < s.size();) {
    u8 c = (u8)s[i];
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') replace(i, 1, c + 0x20u);
      ++i;
      continue;
    }
    size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) ok = ((u8)s[i + k] & 0xC0) == 0x80;
    if (!ok) {  // not UTF-8: compare the byte as it is
      ++i;
      continue;
    }
    u32 cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | ((u8)s[i + k] & 0x3Fu);
    // An over-long form is written again in its shortest one.
    const bool overLong = cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u);
    const u32 folded = FoldCodePoint(cp);
    if (folded != cp || overLong) replace(i, len, folded);
    i += len;
  }
  r.append(s, kept, s.size() - kept);
  return r;
}

// A legal double-byte character: its trail byte may be '\' (0x5C) and is no separator.
bool SjisPairAt(const std::string& p, size_t i) {
  if (!Plat_IsSjisLead((u8)p[i]) || i + 1 >= p.size()) return false;
  u8 t = (u8)p[i + 1];
  return t >= 0x40 && t <= 0xFC && t != 0x7F;
}

std::vector<std::string> SplitSjisPath(const std::string& p, bool* absolute) {
  std::vector<std::string> parts;
  std::string cur;
  *absolute = !p.empty() && (p[0] == '/' || p[0] == '\\');
  for (size_t i = 0; i < p.size(); ++i) {
    if (SjisPairAt(p, i)) {
      cur += p[i];
      cur += p[i + 1];
      ++i;
      continue;
    }
    char c = p[i];
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The components of an engine path as native names; false when one of them is "." or
// "..", which only the walk through the folders can follow.
bool NativeComponents(const std::string& pathSjis, bool* absolute, std::vector<std::string>* names) {
  std::vector<std::string> parts = SplitSjisPath(pathSjis, absolute);
  names->clear();
  names->reserve(parts.size());
  bool plain = true;
  for (const std::string& part : parts) {
    names->push_back(Plat_SjisToNative(part));
    if (names->back() == "." || names->back() == "..") plain = false;
  }
  return plain;
}

std::string JoinUtf8(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

// The first count names joined as they are spelt.
std::string JoinNames(bool absolute, const std::vector<std::string>& names, size_t count) {
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < count; ++i) out = JoinUtf8(out, names[i]);
  return out;
}

// A path as it is spelt, split into its folder and its last name, both native; false
// when it has no name or a component is "." or "..". Lookups come in runs within one
// folder (the save slots, the archives beside each other), and converting the folder's
// name costs more than the lookup: the last folder's conversion is kept.
bool ExactParts(const char* pathSjis, std::string* folder, std::string* leaf) {
  const std::string p = pathSjis ? pathSjis : "";
  size_t sep = std::string::npos;
  for (size_t i = 0; i < p.size(); ++i) {
    if (SjisPairAt(p, i)) {
      ++i;
      continue;
    }
    if (p[i] == '/' || p[i] == '\\') sep = i;
  }
  const size_t leafStart = sep == std::string::npos ? 0 : sep + 1;
  if (leafStart == p.size()) return false;
  *leaf = Plat_SjisToNative(p.substr(leafStart));
  if (*leaf == "." || *leaf == "..") return false;
  struct FolderMemo {
    bool valid = false;
    std::string sjis;
    std::string native;
    bool plain = false;
  };
  thread_local FolderMemo memo;
  if (!memo.valid || memo.sjis.compare(0, std::string::npos, p, 0, leafStart) != 0) {
    bool absolute = false;
    std::vector<std::string> names;
    memo.sjis.assign(p, 0, leafStart);
    memo.plain = NativeComponents(memo.sjis, &absolute, &names);
    memo.native = JoinNames(absolute, names, names.size());
    memo.valid = true;
  }
  *folder = memo.native;
  return memo.plain;
}

bool FolderTime(const std::string& dir, timespec* out) {
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return false;
  *out = st.st_mtim;
  return true;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

const FolderListing* ReadListing(const std::string& dir) {
  FolderListing listing;
  if (!FolderTime(dir, &listing.mtime)) return nullptr;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  listing.racy = now.tv_sec - listing.mtime.tv_sec < 2;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return nullptr;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // Of names that differ only in case the smallest wins, whatever order readdir gives;
    // an exact match is tried before the listing anyway.
    auto [it, added] = listing.names.emplace(FoldName(n), n);
    if (!added && n < it->second) it->second = n;
  }
  closedir(d);
  FolderListing& slot = g_DirCache[dir];
  slot = std::move(listing);
  return &slot;
}

// The cached listing, read again when the folder changed since (a file made by others).
const FolderListing* Listing(const std::string& dir, bool recheck) {
  auto it = g_DirCache.find(dir);
  if (it == g_DirCache.end()) return ReadListing(dir);
  if (recheck) {
    timespec now;
    if (!FolderTime(dir, &now)) {
      g_DirCache.erase(it);
      return nullptr;
    }
    if (it->second.racy || !SameTime(now, it->second.mtime)) return ReadListing(dir);
  }
  return &it->second;
}

bool Exists(const std::string& utf8) {
  struct stat st;
  return stat(utf8.c_str(), &st) == 0;
}

const std::string* FindInFolder(const std::string& dir, const std::string& folded) {
  for (int pass = 0; pass < 2; ++pass) {
    const FolderListing* list = Listing(dir, pass == 1);
    if (!list) return nullptr;
    auto it = list->names.find(folded);
    if (it != list->names.end() && Exists(JoinUtf8(dir, it->second))) return &it->second;
  }
  return nullptr;
}

bool IsFolder(const std::string& utf8) {
  struct stat st;
  return stat(utf8.empty() ? "." : utf8.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves every component; when lastMayBeNew, the final one is kept as given if absent.
// exactMissing: the caller has just found nothing at the path as it is spelt.
std::string Resolve(const char* pathSjis, bool lastMayBeNew, bool exactMissing = false) {
  if (!pathSjis || !*pathSjis) return "";
  std::string cur;
  std::vector<std::string> names;
  bool firstMissing = false;  // names[0] is known not to be in cur as it is spelt
  std::string folder, leaf;
  if (ExactParts(pathSjis, &folder, &leaf)) {
    // The usual case, a path spelt as it is on the disk, costs one stat instead of one for
    // every folder on the way.
    std::string exact = JoinUtf8(folder, leaf);
    if (!exactMissing && Exists(exact)) return exact;
    // So does the usual miss, a name that is not in a folder spelt as it is (a save slot
    // never written): only that folder's listing is looked at. A name without a folder is
    // in the working directory, which is always there.
    if (folder.empty() || IsFolder(folder)) {
      cur = std::move(folder);
      names.push_back(std::move(leaf));
      firstMissing = true;
    }
  }
  if (!firstMissing) {
    bool absolute = false;
    NativeComponents(pathSjis, &absolute, &names);
    if (names.empty()) return absolute ? "/" : "";
    cur = absolute ? "/" : "";
  }
  std::lock_guard<std::mutex> lock(g_CacheLock);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    bool last = i + 1 == names.size();
    if (name == ".") continue;
    if (name == "..") {
      cur = cur.empty() ? ".." : JoinUtf8(cur, "..");
      continue;
    }
    std::string exact = JoinUtf8(cur, name);
    if (!(i == 0 && firstMissing) && Exists(exact)) {
      cur = exact;
      continue;
    }
    if (const std::string* real = FindInFolder(cur, FoldName(name))) {
      cur = JoinUtf8(cur, *real);
      continue;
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
      if (SjisPairAt(a, i)) {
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

namespace {

// The names of one lookup in their native and folded forms.
struct ConvertedNames {
  std::vector<std::string> sjis, native, folded;
};
// The save-slot scans ask for the same hundred names again and again: the forms of the
// last few lists asked for are kept (they depend on the names alone, not on the disk).
constexpr size_t kNameListsKept = 4;
std::vector<ConvertedNames> g_NameLists;  // under g_CacheLock

const ConvertedNames& Converted(const std::vector<std::string>& namesSjis) {
  for (const ConvertedNames& c : g_NameLists)
    if (c.sjis == namesSjis) return c;
  if (g_NameLists.size() >= kNameListsKept) g_NameLists.erase(g_NameLists.begin());
  ConvertedNames c;
  c.sjis = namesSjis;
  for (const std::string& n : namesSjis) {
    c.native.push_back(Plat_SjisToNative(n));
    c.folded.push_back(FoldName(c.native.back()));
  }
  g_NameLists.push_back(std::move(c));
  return g_NameLists.back();
}

}  // namespace

std::vector<std::string> Plat_FindPathsInFolderUtf8(const char* folderSjis, const std::vector<std::string>& namesSjis) {
  std::vector<std::string> found(namesSjis.size());
  // No folder is the working directory, as for a name without one.
  const bool here = !folderSjis || !*folderSjis;
  const std::string folder = here ? "" : Resolve(folderSjis, false);
  if (!here && folder.empty()) return found;
  std::lock_guard<std::mutex> lock(g_CacheLock);
  // Checked against the folder's time once, for all the names: from here on the listing
  // says what is there.
  const FolderListing* list = Listing(folder, true);
  if (!list) return found;
  const ConvertedNames& names = Converted(namesSjis);
  for (size_t i = 0; i < namesSjis.size(); ++i) {
    const std::string& name = names.native[i];
    if (name.empty() || name == "." || name == "..") continue;
    auto it = list->names.find(names.folded[i]);
    if (it == list->names.end()) continue;
    // The name as it is spelt wins over another spelling, as in a lookup of its own.
    const std::string exact = JoinUtf8(folder, name);
    if (it->second != name && Exists(exact)) {
      found[i] = exact;
      continue;
    }
    const std::string real = JoinUtf8(folder, it->second);
    if (Exists(real)) found[i] = real;
  }
  return found;
}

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

namespace {

// Why a path that does not resolve cannot be read: nothing is there, or something is
// that we may not see (a folder without permission, an I/O error).
int MissingOrUnreadable(const char* pathSjis) {
  bool absolute = false;
  std::vector<std::string> names;
  NativeComponents(pathSjis ? pathSjis : "", &absolute, &names);
  const std::string native = JoinNames(absolute, names, names.size());
  struct stat st;
  if (native.empty() || stat(native.c_str(), &st) == 0) return PLAT_FILE_MISSING;
  return errno == ENOENT || errno == ENOTDIR ? PLAT_FILE_MISSING : PLAT_FILE_UNREADABLE;
}

// Opens for reading without ever waiting: a FIFO or a device in place of a data file
// would block in open() for ever. Anything but a regular file counts as unreadable.
int OpenNonBlocking(const std::string& p, int* whyNot) {
  int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) *whyNot = errno == ENOENT || errno == ENOTDIR ? PLAT_FILE_MISSING : PLAT_FILE_UNREADABLE;
  return fd;
}

// Takes over fd, opened by OpenNonBlocking.
FILE* AsRegularFile(int fd, const char* mode, int* whyNot) {
  struct stat st;
  // O_NONBLOCK is the only status flag the open set.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    *whyNot = PLAT_FILE_UNREADABLE;
    return nullptr;
  }
  FILE* f = fdopen(fd, mode);
  if (!f) {
    close(fd);
    *whyNot = PLAT_FILE_UNREADABLE;
  }
  return f;
}

// The path as the engine spells it, when it has a name and no component is "." or "..".
bool ExactPath(const char* pathSjis, std::string* out) {
  std::string folder, leaf;
  if (!ExactParts(pathSjis, &folder, &leaf)) return false;
  *out = JoinUtf8(folder, leaf);
  return true;
}

}  // namespace

FILE* Plat_OpenFile(const char* pathSjis, const char* mode, int* whyNot) {
  int ignored = 0;
  if (!whyNot) whyNot = &ignored;
  *whyNot = PLAT_FILE_MISSING;
  if (!mode) return nullptr;
  bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
  if (reading) {
    // A path spelt as it is on the disk opens at once; only a name that is not there is
    // looked up in the folders' listings.
    std::string p;
    const bool exact = ExactPath(pathSjis, &p);
    if (exact) {
      const int fd = OpenNonBlocking(p, whyNot);
      if (fd >= 0) return AsRegularFile(fd, mode, whyNot);
      if (*whyNot != PLAT_FILE_MISSING) return nullptr;
    }
    p = Resolve(pathSjis, false, exact);
    if (p.empty()) {
      // The open of the path as it is spelt has told already why it is not there.
      if (!exact) *whyNot = MissingOrUnreadable(pathSjis);
      return nullptr;
    }
    const int fd = OpenNonBlocking(p, whyNot);
    return fd >= 0 ? AsRegularFile(fd, mode, whyNot) : nullptr;
  }
  std::string p = Resolve(pathSjis, mode[0] != 'r');
  if (p.empty()) return nullptr;
  FILE* f = std::fopen(p.c_str(), mode);
  if (!f) {
    *whyNot = errno == ENOENT || errno == ENOTDIR ? PLAT_FILE_MISSING : PLAT_FILE_UNREADABLE;
    return nullptr;
  }
  // glibc opens a folder for reading; Windows does not, and a folder read as a file
  // would look like an empty one.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    *whyNot = PLAT_FILE_UNREADABLE;
    return nullptr;
  }
  ForgetFolderOf(p);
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

namespace {

// The temporary name of one atomic write: the target's name, ".tmp", the writer's process
// id, "-" and a counter.
std::string TemporaryName(const std::string& target, u32 count) {
  return target + ".tmp" + std::to_string((long)getpid()) + "-" + std::to_string(count);
}

// The process id of a name of that form, or 0.
long WriterOfTemporary(const std::string& name) {
  size_t at = name.rfind(".tmp");
  if (at == std::string::npos || at == 0) return 0;
  size_t i = at + 4, digits = 0;
  long pid = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 9)
    pid = pid * 10 + (name[i++] - '0'), ++digits;
  if (!digits || i >= name.size() || name[i] != '-' || i + 1 >= name.size()) return 0;
  for (size_t k = i + 1; k < name.size(); ++k)
    if (name[k] < '0' || name[k] > '9') return 0;
  return pid;
}

}  // namespace

int Plat_WriteFileAtomic(const char* pathSjis, const void* data, size_t size) {
  std::string p = Resolve(pathSjis, true);
  if (p.empty()) return 0;
  // Unique per process and call, so that two writers never share a temporary file.
  static std::atomic<u32> counter{0};
  std::string tmp = TemporaryName(p, counter++);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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
  if (ok) {
    // The rename itself reaches the disk only with its folder.
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  ForgetFolderOf(p);
  return ok ? 1 : 0;
}

int Plat_ReadWholeFile(const char* pathSjis, std::vector<u8>* out, size_t maxSize, int* whyNot) {
  out->clear();
  int ignored = 0;
  if (!whyNot) whyNot = &ignored;
  FILE* f = Plat_OpenFile(pathSjis, "rb", whyNot);
  if (!f) return 0;
  *whyNot = PLAT_FILE_UNREADABLE;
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

int Plat_RemoveStaleTemporaries(const char* folderSjis) {
  std::string dir = Resolve(folderSjis, false);
  if (dir.empty()) return 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    long pid = WriterOfTemporary(e->d_name);
    // A writer still running may be about to rename its file into place.
    if (pid <= 0 || pid == (long)getpid() || kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
    std::string path = JoinUtf8(dir, e->d_name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) ++removed;
  }
  closedir(d);
  if (removed) ForgetFolderOf(JoinUtf8(dir, "x"));
  return removed;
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
  return Plat_NativeToSjis(buf);
}

void Plat_InvalidateFileCache() {
  std::lock_guard<std::mutex> lock(g_CacheLock);
  g_DirCache.clear();
}

std::string Plat_GetEnvUtf8(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Plat_GetHomeFolderUtf8() {
  std::string home = Plat_GetEnvUtf8("HOME");
  if (!home.empty() && home[0] == '/') return home;
  // No usable $HOME (a service, "env -i"): the user database knows it.
  std::vector<char> buf(16384);
  passwd pw;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return "";
}
