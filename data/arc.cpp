// ARC lookups and archive selection. See arc.h for the format and what callers get.
#include "data/arc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "app/settings.h"
#include "platform/plat.h"

namespace {

// ---- process-lifetime state: set once from the game's content, never reset ----------
// The character codes whose .kel pictures lie in LCHIP3.ARC.
constexpr size_t kMaxCodeBytes = 8;
std::string g_CharacterCodes[2];

const char kPatchArchive[] = "CHIP+.ARC";

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// A fixed-size name field: up to its first NUL, or all of it when it has none.
std::string_view FieldText(const u8* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != 0) ++n;
  return std::string_view((const char*)field, n);
}

u32 ReadU32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// Exactly n bytes at off, or false (a table cut short is as bad as no table).
bool ReadAt(int fd, u64 off, void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd, (char*)buf + done, n - done, (off_t)(off + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += (size_t)r;
  }
  return true;
}

// ---- the member window: a FILE that sees only [base, base + size) of the archive ----
struct MemberWindow {
  FILE* archive;  // owned; closed with the window
  int fd;
  u64 base;
  u64 size;
  u64 pos;  // from the member's first byte
};

ssize_t WindowRead(void* cookie, char* buf, size_t n) {
  MemberWindow* w = (MemberWindow*)cookie;
  if (w->pos >= w->size) return 0;
  u64 left = w->size - w->pos;
  if (n > left) n = (size_t)left;
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(w->fd, buf + done, n - done, (off_t)(w->base + w->pos + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && done == 0) return -1;
    if (r <= 0) break;
    done += (size_t)r;
  }
  w->pos += done;
  return (ssize_t)done;
}

int WindowSeek(void* cookie, off64_t* offset, int whence) {
  MemberWindow* w = (MemberWindow*)cookie;
  i64 from;
  switch (whence) {
    case SEEK_SET: from = 0; break;
    case SEEK_CUR: from = (i64)w->pos; break;
    case SEEK_END: from = (i64)w->size; break;
    default: errno = EINVAL; return -1;
  }
  // Positions are at most 2^33 here, so only a hostile offset can overflow.
  i64 off = (i64)*offset;
  if ((off > 0 && from > INT64_MAX - off) || from + off < 0) {
    errno = EINVAL;
    return -1;
  }
  w->pos = (u64)(from + off);
  *offset = (off64_t)w->pos;
  return 0;
}

int WindowClose(void* cookie) {
  MemberWindow* w = (MemberWindow*)cookie;
  int r = std::fclose(w->archive);
  delete w;
  return r;
}

// Takes over archive: it is closed on failure or with the returned FILE.
FILE* OpenWindow(FILE* archive, u64 base, u64 size) {
  MemberWindow* w = new (std::nothrow) MemberWindow{archive, fileno(archive), base, size, 0};
  if (!w) {
    std::fclose(archive);
    return nullptr;
  }
  cookie_io_functions_t io = {};
  io.read = WindowRead;
  io.seek = WindowSeek;
  io.close = WindowClose;
  FILE* f = fopencookie(w, "rb", io);
  if (!f) {
    std::fclose(archive);
    delete w;
  }
  return f;
}

bool IsRegularFile(FILE* f, u64* length) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (length) *length = (u64)st.st_size;
  return true;
}

// The lookup proper. Takes over archive.
FILE* FindMember(FILE* archive, const char* name, u32* outSize) {
  u64 fileLength = 0;
  if (!name || !IsRegularFile(archive, &fileLength)) {
    std::fclose(archive);
    return nullptr;
  }
  int fd = fileno(archive);
  const char* dot = std::strchr(name, '.');
  std::string_view wantedExt = dot ? std::string_view(dot + 1) : std::string_view();

  u8 word[4];
  if (!ReadAt(fd, 0, word, 4)) {
    std::fclose(archive);
    return nullptr;
  }
  u32 typeCount = ReadU32(word);
  bool typeFound = false;
  std::string ext;
  u32 entryCount = 0, tableOffset = 0;
  for (u32 t = 0; t < typeCount; ++t) {
    u8 rec[ARC_TYPE_RECORD_SIZE];
    if (!ReadAt(fd, 4 + (u64)ARC_TYPE_RECORD_SIZE * t, rec, sizeof rec)) break;
    std::string_view recExt = FieldText(rec, ARC_EXT_FIELD);
    if (EqualsNoCase(recExt, wantedExt)) {
      ext.assign(recExt);
      entryCount = ReadU32(rec + 4);
      tableOffset = ReadU32(rec + 8);
      typeFound = true;
      break;
    }
  }
  if (!typeFound) {
    std::fclose(archive);
    return nullptr;
  }

  std::string_view wanted(name);
  i64 lo = 0, hi = (i64)entryCount - 1;
  std::string key;
  while (lo <= hi) {
    i64 mid = (lo + hi) >> 1;
    u8 entry[ARC_ENTRY_SIZE];
    if (!ReadAt(fd, (u64)tableOffset + (u64)ARC_ENTRY_SIZE * (u64)mid, entry, sizeof entry)) break;
    key.assign(FieldText(entry, ARC_NAME_FIELD));
    key += '.';
    key += ext;
    int c = Arc_CompareKeys(key, wanted);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      u32 size = ReadU32(entry + ARC_NAME_FIELD);
      u32 offset = ReadU32(entry + ARC_NAME_FIELD + 4);
      // Callers size buffers by this; a member the file does not hold is no member.
      if ((u64)offset + size > fileLength) break;
      FILE* f = OpenWindow(archive, offset, size);
      if (f && outSize) *outSize = size;
      return f;
    }
  }
  std::fclose(archive);
  return nullptr;
}

// A loose name is taken from the working directory; it may not leave it.
bool LooseNameStaysInside(const char* name) {
  if (!*name || name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0, i = 0;
  auto componentIsParent = [&](size_t end) { return end - start == 2 && name[start] == '.' && name[start + 1] == '.'; };
  for (; name[i]; ++i) {
    if (Plat_IsSjisLead((u8)name[i]) && name[i + 1]) {
      ++i;  // a trail byte may be 0x5C; it is no separator
      continue;
    }
    if (name[i] == '/' || name[i] == '\\') {
      if (componentIsParent(i)) return false;
      start = i + 1;
    }
  }
  return !componentIsParent(i);
}

bool PatchArchiveHolds(const char* name) {
  ArcEntryStream s;
  Arc_OpenEntryInDir(kPatchArchive, &s, name, nullptr);
  bool found = s.file != nullptr;
  Arc_CloseEntryStream(&s);
  return found;
}

// The first two rules of both selections: CHIP+.ARC overrides everything, and for a
// .kel a PNG replacement there counts as well.
bool PatchArchiveClaims(std::string_view name, bool* isKel) {
  size_t firstDot = name.find('.');
  std::string_view ext = firstDot == std::string_view::npos ? std::string_view() : name.substr(firstDot + 1);
  *isKel = EqualsNoCase(ext, "kel");
  if (*isKel) {
    std::string png(name.substr(0, name.rfind('.')));
    png += ".png";
    if (PatchArchiveHolds(png.c_str())) return true;
  }
  return PatchArchiveHolds(std::string(name).c_str());
}

bool StartsWithCharacterCode(std::string_view name) {
  for (const std::string& code : g_CharacterCodes)
    if (!code.empty() && name.size() >= code.size() && EqualsNoCase(name.substr(0, code.size()), code))
      return true;
  return false;
}

}  // namespace

int Arc_CompareKeys(std::string_view key, std::string_view wanted) {
  for (size_t i = 0;; ++i) {
    bool keyEnded = i >= key.size();
    bool wantedEnded = i >= wanted.size();
    if (keyEnded && wantedEnded) return 0;
    if (keyEnded) return -1;
    int k = (i8)UpperAscii(key[i]);
    int w = wantedEnded ? 0 : (i8)UpperAscii(wanted[i]);
    if (k != w) return k - w;
  }
}

FILE* Arc_OpenEntryAtPath(const char* archivePathSjis, const char* name, u32* outSize) {
  if (!archivePathSjis || !*archivePathSjis || !name) return nullptr;
  FILE* archive = Plat_OpenFile(archivePathSjis, "rb");
  if (!archive) return nullptr;
  return FindMember(archive, name, outSize);
}

FILE* Arc_OpenEntry(const char* archive, const char* name, u32* outSize, int useInstallDir) {
  if (!archive || !*archive) return nullptr;
  std::string path = Plat_JoinPath(Cfg_InstallFolder(useInstallDir), archive);
  return Arc_OpenEntryAtPath(path.c_str(), name, outSize);
}

ArcEntryStream* Arc_OpenEntryInDir(const char* archive, ArcEntryStream* outStream, const char* name,
                                   const char* dir) {
  if (!outStream) return nullptr;
  outStream->size = 0;
  outStream->file = nullptr;
  if (!name) return outStream;
  if (!archive) {
    if (!LooseNameStaysInside(name)) return outStream;
    FILE* f = Plat_OpenFile(name, "rb");
    if (f && !IsRegularFile(f, nullptr)) {
      std::fclose(f);
      f = nullptr;
    }
    outStream->file = f;
    return outStream;
  }
  std::string path = (dir && *dir) ? Plat_JoinPath(dir, archive) : std::string(archive);
  u32 size = 0;
  FILE* f = Arc_OpenEntryAtPath(path.c_str(), name, &size);
  if (f) {
    outStream->file = f;
    outStream->size = size;
  }
  return outStream;
}

void Arc_CloseEntryStream(ArcEntryStream* stream) {
  if (!stream) return;
  if (stream->file) std::fclose(stream->file);
  stream->file = nullptr;
  stream->size = 0;
}

const char* Arc_SelectImageArchive(const char* name) {
  std::string_view n = name ? std::string_view(name) : std::string_view();
  bool isKel = false;
  if (PatchArchiveClaims(n, &isKel)) return "CHIP+.ARC";
  if (!isKel) return "CHIP.ARC";
  // A .kel name has a dot, so the name has a first byte; the byte before the dot is
  // missing only for a name that starts with the dot.
  size_t firstDot = n.find('.');
  char first = n[0];
  char beforeDot = firstDot > 0 ? n[firstDot - 1] : '\0';
  if ((first == 'B' || first == 'b') && (beforeDot == 'b' || beforeDot == 'B')) return "LCHIP.ARC";
  if ((first != 'E' && first != 'e') || (beforeDot != 'l' && beforeDot != 'L')) return "CHIP.ARC";
  return StartsWithCharacterCode(n) ? "LCHIP3.ARC" : "LCHIP2.ARC";
}

void Arc_SelectPlaneArchive(const char* name, char* outArchive) {
  if (!outArchive) return;
  std::string_view n = name ? std::string_view(name) : std::string_view();
  bool isKel = false;
  if (PatchArchiveClaims(n, &isKel)) {
    std::snprintf(outArchive, ARC_PLANE_NAME_BUFFER, "%s", kPatchArchive);
    return;
  }
  // A name of three bytes has its NUL as the fourth; a shorter one counts the same.
  i8 fourth = n.size() >= 4 ? (i8)n[3] : 0;
  bool low = fourth <= 'G';
  if (n.size() >= 2 && n[0] == 'A' && n[1] == '2') {
    std::snprintf(outArchive, ARC_PLANE_NAME_BUFFER, "%s", low ? "Chip_A2.arc" : "Chip_A3.arc");
  } else if (n.size() >= 2 && n[0] == 'H' && n[1] == '2') {
    std::snprintf(outArchive, ARC_PLANE_NAME_BUFFER, "%s", low ? "Chip_H2.arc" : "Chip_H3.arc");
  } else {
    std::snprintf(outArchive, ARC_PLANE_NAME_BUFFER, "Chip_%c.arc", n.empty() ? '\0' : n[0]);
  }
}

void Arc_SetCharacterCodes(const char* first, const char* second) {
  const char* codes[2] = {first, second};
  for (int i = 0; i < 2; ++i)
    g_CharacterCodes[i] = codes[i] ? std::string(codes[i], strnlen(codes[i], kMaxCodeBytes)) : std::string();
}
