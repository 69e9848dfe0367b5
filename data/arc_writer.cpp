/*
 * Packs members into an ARC archive, in memory or on disk, and lists the members of an existing
 * one. Packing has two passes: MakePlan checks the names, sorts the entries and fixes every size
 * and offset in a finished head, then the member bytes follow in the plan's order. The offsets
 * hold only if that second pass writes exactly the planned sizes in the same order, so a source
 * file whose length has changed in between fails the build. Functions return 1 on success, or 0
 * with a message in *error.
 */
#include "data/arc_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/arc.h"
#include "platform/plat.h"

namespace {

// The indices in order point into the caller's member list, which must stay unchanged while the
// plan is in use.
struct PlannedType {
  std::string ext;           // spelling of the first member given with this extension
  std::vector<size_t> order; // member indices, sorted by key
};

// The result of MakePlan, used by both output functions. sizes is indexed like the caller's
// members, not in archive order; total counts the head and all member bytes.
struct Plan {
  std::vector<PlannedType> types;
  std::vector<u8> head;  // type count, type records and entry tables
  std::vector<u64> sizes;
  u64 total = 0;
};

// Ignores the case of a-z, so "kel" and "KEL" fall under one type.
bool SameExt(const std::string& a, const std::string& b) { return Arc_CompareKeys(a, b) == 0; }

// Least significant byte first: 91 becomes 5B 00 00 00.
void PutU32(std::vector<u8>* out, u32 v) {
  for (int i = 0; i < 4; ++i) out->push_back((u8)(v >> (8 * i)));
}

// Pads with NULs and cuts what does not fit. ArcWriter_CheckName limits both parts to one byte
// less than their field, so at least one NUL ends each.
void PutField(std::vector<u8>* out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out->push_back(i < s.size() ? (u8)s[i] : 0);
}

// Both split at the first dot, as the lookup does, and count on ArcWriter_CheckName having found
// one.
std::string StemOf(const std::string& name) { return name.substr(0, name.find('.')); }
std::string ExtOf(const std::string& name) { return name.substr(name.find('.') + 1); }

int MakePlan(const std::vector<ArcWriterMember>& members, Plan* plan, std::string* error) {
  plan->sizes.resize(members.size());
  for (size_t i = 0; i < members.size(); ++i) {
    const ArcWriterMember& m = members[i];
    if (!ArcWriter_CheckName(m.name, error)) return 0;
    if (m.sourcePath.empty()) {
      plan->sizes[i] = m.data.size();
    } else {
      struct stat st;
      if (stat(m.sourcePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = m.sourcePath + ": not a readable file";
        return 0;
      }
      // The length is fixed here, before the file is opened; CopySource and ReadSource later hold
      // the file to it.
      plan->sizes[i] = (u64)st.st_size;
    }
    std::string ext = ExtOf(m.name);
    auto t = std::find_if(plan->types.begin(), plan->types.end(),
                          [&](const PlannedType& p) { return SameExt(p.ext, ext); });
    if (t == plan->types.end()) {
      plan->types.push_back({ext, {}});
      t = plan->types.end() - 1;
    }
    t->order.push_back(i);
  }
  std::sort(plan->types.begin(), plan->types.end(),
            [](const PlannedType& a, const PlannedType& b) { return Arc_CompareKeys(a.ext, b.ext) < 0; });

  u64 entries = 0;
  for (PlannedType& t : plan->types) {
    // Keys are built with the type's stored spelling, as the reader builds them.
    auto key = [&](size_t i) { return StemOf(members[i].name) + "." + t.ext; };
    // The lookup's binary search needs this exact order. Whole keys are compared, not stems:
    // "A-.kel" comes before "A.kel" because '-' sorts below '.', although the stem "A" alone would
    // come before "A-".
    std::sort(t.order.begin(), t.order.end(),
              [&](size_t a, size_t b) { return Arc_CompareKeys(key(a), key(b)) < 0; });
    // Equal keys are neighbours after the sort, so comparing adjacent pairs finds every duplicate,
    // including names that differ only in case.
    for (size_t k = 1; k < t.order.size(); ++k) {
      if (Arc_CompareKeys(key(t.order[k - 1]), key(t.order[k])) == 0) {
        *error = "two members named " + Plat_SjisToUtf8(members[t.order[k - 1]].name) + " and " +
                 Plat_SjisToUtf8(members[t.order[k]].name);
        return 0;
      }
    }
    entries += t.order.size();
  }

  // With two types and three members the head takes 4 + 12 * 2 + 21 * 3 = 91 bytes, so the first
  // member starts at offset 91.
  u64 headSize = 4 + (u64)ARC_TYPE_RECORD_SIZE * plan->types.size() + (u64)ARC_ENTRY_SIZE * entries;
  u64 total = headSize;
  for (u64 s : plan->sizes) total += s;
  // Sizes and offsets are stored as 32-bit values. The sum is made in 64 bits and checked first,
  // so none of the casts below can cut a value.
  if (total > 0xFFFFFFFFull) {
    *error = "archive would exceed 4 GiB";
    return 0;
  }
  plan->total = total;

  std::vector<u8>& head = plan->head;
  head.clear();
  head.reserve((size_t)headSize);
  PutU32(&head, (u32)plan->types.size());
  // Entry tables follow the type records back to back. With two types the first lies at 28; if it
  // has two entries, the second lies at 28 + 42 = 70.
  u64 table = 4 + (u64)ARC_TYPE_RECORD_SIZE * plan->types.size();
  for (const PlannedType& t : plan->types) {
    PutField(&head, t.ext, ARC_EXT_FIELD);
    PutU32(&head, (u32)t.order.size());
    PutU32(&head, (u32)table);
    table += (u64)ARC_ENTRY_SIZE * t.order.size();
  }
  // This nested walk over types and order sets the member layout; both output functions must
  // repeat it exactly.
  u64 offset = headSize;
  for (const PlannedType& t : plan->types) {
    for (size_t i : t.order) {
      PutField(&head, StemOf(members[i].name), ARC_NAME_FIELD);
      PutU32(&head, (u32)plan->sizes[i]);
      PutU32(&head, (u32)offset);
      offset += plan->sizes[i];
    }
  }
  return 1;
}

// Copies exactly size bytes of a source file to out.
int CopySource(const std::string& path, u64 size, FILE* out, std::string* error) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    *error = path + ": " + std::strerror(errno);
    return 0;
  }
  std::vector<u8> buf(1 << 16);
  u64 left = size;
  int ok = 1;
  while (left > 0) {
    // Copies in pieces of up to 64 KiB: 150,000 bytes go as 65,536, 65,536 and 18,928.
    size_t want = (size_t)std::min<u64>(left, buf.size());
    size_t got = std::fread(buf.data(), 1, want, in);
    if (got != want) {
      *error = path + ": changed or unreadable while packing";
      ok = 0;
      break;
    }
    if (std::fwrite(buf.data(), 1, got, out) != got) {
      *error = std::string("write failed: ") + std::strerror(errno);
      ok = 0;
      break;
    }
    left -= got;
  }
  // A byte beyond the planned size means the file has grown, and the head already holds the old
  // size.
  if (ok && std::fgetc(in) != EOF) {
    *error = path + ": changed while packing";
    ok = 0;
  }
  std::fclose(in);
  return ok;
}

int ReadSource(const std::string& path, u64 size, std::vector<u8>* out, std::string* error) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    *error = path + ": " + std::strerror(errno);
    return 0;
  }
  // Appends after what out already holds. A failed read leaves the added bytes in place, and
  // ArcWriter_BuildBytes clears them.
  size_t at = out->size();
  out->resize(at + (size_t)size);
  bool ok = size == 0 || std::fread(out->data() + at, 1, (size_t)size, in) == size;
  ok = ok && std::fgetc(in) == EOF;
  std::fclose(in);
  if (!ok) *error = path + ": changed or unreadable while packing";
  return ok ? 1 : 0;
}

}  // namespace

int ArcWriter_CheckName(const std::string& name, std::string* error) {
  std::string shown = Plat_SjisToUtf8(name);
  size_t dot = name.find('.');
  if (dot == std::string::npos || dot + 1 == name.size()) {
    *error = shown + ": member name has no extension";
    return 0;
  }
  if (dot == 0) {
    *error = shown + ": member name is empty before the dot";
    return 0;
  }
  // The limit is in bytes, so a two-byte character counts twice.
  if (dot > (size_t)ARC_MAX_STEM) {
    *error = shown + ": member name longer than 12 characters (bytes in CP932) before the extension";
    return 0;
  }
  if (name.size() - dot - 1 > (size_t)ARC_MAX_EXT) {
    *error = shown + ": extension longer than 3 characters";
    return 0;
  }
  // Readers end a field at its first NUL, so such a name would come back shortened and could not
  // be found.
  if (name.find('\0') != std::string::npos) {
    *error = "member name holds a NUL byte";
    return 0;
  }
  return 1;
}

int ArcWriter_BuildBytes(const std::vector<ArcWriterMember>& members, std::vector<u8>* out,
                         std::string* error) {
  Plan plan;
  // Cleared before planning, so every failure leaves out empty.
  out->clear();
  if (!MakePlan(members, &plan, error)) return 0;
  *out = std::move(plan.head);
  out->reserve((size_t)plan.total);
  for (const PlannedType& t : plan.types) {
    for (size_t i : t.order) {
      const ArcWriterMember& m = members[i];
      if (m.sourcePath.empty()) {
        out->insert(out->end(), m.data.begin(), m.data.end());
      } else if (!ReadSource(m.sourcePath, plan.sizes[i], out, error)) {
        out->clear();
        return 0;
      }
    }
  }
  return 1;
}

int ArcWriter_WriteFile(const std::string& outPath, const std::vector<ArcWriterMember>& members,
                        std::string* error) {
  Plan plan;
  if (!MakePlan(members, &plan, error)) return 0;
  // The temporary file lies beside the target, so the rename stays within one folder and an
  // existing archive is replaced only by a complete one. The process id keeps two processes from
  // sharing the file.
  std::string tmp = outPath + ".tmp" + std::to_string((long)getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    *error = tmp + ": " + std::strerror(errno);
    return 0;
  }
  int ok = std::fwrite(plan.head.data(), 1, plan.head.size(), f) == plan.head.size();
  if (!ok) *error = std::string("write failed: ") + std::strerror(errno);
  for (const PlannedType& t : plan.types) {
    for (size_t i : t.order) {
      // Leaves only the inner loop; the remaining types are still visited, but each stops here at
      // once, so the first error message stays.
      if (!ok) break;
      const ArcWriterMember& m = members[i];
      if (m.sourcePath.empty()) {
        ok = m.data.empty() || std::fwrite(m.data.data(), 1, m.data.size(), f) == m.data.size();
        if (!ok) *error = std::string("write failed: ") + std::strerror(errno);
      } else {
        ok = CopySource(m.sourcePath, plan.sizes[i], f, error);
      }
    }
  }
  // The bytes are forced to disk before the rename, so that the final name does not come to stand
  // for data not yet stored.
  if (ok && (std::fflush(f) != 0 || fsync(fileno(f)) != 0)) {
    *error = std::string("write failed: ") + std::strerror(errno);
    ok = 0;
  }
  // The file is closed even after a failure, but a close error is reported only when nothing
  // failed earlier.
  if (std::fclose(f) != 0 && ok) {
    *error = std::string("write failed: ") + std::strerror(errno);
    ok = 0;
  }
  if (ok && std::rename(tmp.c_str(), outPath.c_str()) != 0) {
    *error = outPath + ": " + std::strerror(errno);
    ok = 0;
  }
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

// Lists the entries in table order and checks every range against the file's length. The caller
// keeps the FILE, whose position has moved. On failure out may still hold the entries read before
// the bad one.
int ArcWriter_ReadIndex(FILE* archive, std::vector<ArcIndexEntry>* out, std::string* error) {
  out->clear();
  struct stat st;
  if (!archive || fstat(fileno(archive), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return 0;
  }
  u64 length = (u64)st.st_size;
  auto readAt = [&](u64 off, void* buf, size_t n) {
    return off + n <= length && fseeko(archive, (off_t)off, SEEK_SET) == 0 &&
           std::fread(buf, 1, n, archive) == n;
  };
  auto u32At = [](const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); };
  // A field filled to its full width has no NUL and is taken whole.
  auto text = [](const u8* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string((const char*)p, n);
  };
  u8 word[4];
  if (!readAt(0, word, 4)) {
    *error = "too short for an archive";
    return 0;
  }
  u32 typeCount = u32At(word);
  if (4 + (u64)ARC_TYPE_RECORD_SIZE * typeCount > length) {
    *error = "type table runs past the end of the file";
    return 0;
  }
  for (u32 t = 0; t < typeCount; ++t) {
    u8 rec[ARC_TYPE_RECORD_SIZE];
    if (!readAt(4 + (u64)ARC_TYPE_RECORD_SIZE * t, rec, sizeof rec)) {
      *error = "cannot read the type table";
      return 0;
    }
    std::string ext = text(rec, ARC_EXT_FIELD);
    u32 count = u32At(rec + 4), table = u32At(rec + 8);
    // Checked before the loop, so a damaged count is refused at once instead of being walked entry
    // by entry.
    if ((u64)table + (u64)ARC_ENTRY_SIZE * count > length) {
      *error = "entry table of type '" + Plat_SjisToUtf8(ext) + "' runs past the end of the file";
      return 0;
    }
    for (u32 e = 0; e < count; ++e) {
      u8 entry[ARC_ENTRY_SIZE];
      if (!readAt((u64)table + (u64)ARC_ENTRY_SIZE * e, entry, sizeof entry)) {
        *error = "cannot read an entry table";
        return 0;
      }
      ArcIndexEntry ie{text(entry, ARC_NAME_FIELD) + "." + ext, u32At(entry + ARC_NAME_FIELD),
                       u32At(entry + ARC_NAME_FIELD + 4)};
      // Added in 64 bits, since two 32-bit values could wrap to a small sum and pass. A member may
      // end exactly at the end of the file.
      if ((u64)ie.offset + ie.size > length) {
        *error = Plat_SjisToUtf8(ie.name) + ": member runs past the end of the file";
        return 0;
      }
      out->push_back(std::move(ie));
    }
  }
  return 1;
}
