/*
 * Turns slot numbers into file names, looks a whole range of them up in the save folder in one go
 * and picks the newest file by its last-write time. Empty slots keep their place in the list of
 * times, so entry i stands for slot first + i throughout. The serial inside a file is read only to
 * settle equal times. The position of the quick ring is not stored anywhere: it follows from
 * whichever quick slot is newest on disk. Thumbnails go through one header check before any size
 * in them is used.
 */
#include "script/save_slots.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/sys.h"
#include "data/kel.h"
#include "platform/plat.h"

namespace {

std::string SlotName(int number, int isAutoSave) {
  char name[300];
  if (isAutoSave)
    std::snprintf(name, sizeof name, "asave%1d.%s", number, g_SaveTag);
  else
    std::snprintf(name, sizeof name, "save%03d.%s", number, g_SaveTag);
  return name;
}

struct SlotTime {
  bool exists = false;
  i64 seconds = 0;  // last-write time
};

// The file names of slots first..last, kept between calls: the save screen and the reset
// ask for the same range every time.
const std::vector<std::string>& SlotNames(int first, int last, int isAutoSave) {
  struct Names {
    int first = 0, last = -1, isAutoSave = 0;
    std::string tag;
    std::vector<std::string> names;
  };
  // One list is shared by all callers. A call with other arguments replaces it, so the returned
  // reference must be used up before the next call.
  static Names kept;
  // The tag is part of every name, so a changed tag makes the kept list stale even when the range
  // is the same.
  if (kept.first != first || kept.last != last || kept.isAutoSave != isAutoSave || kept.tag != g_SaveTag) {
    std::vector<std::string> names;
    for (int number = first; number <= last; ++number) names.push_back(SlotName(number, isAutoSave));
    kept = Names{first, last, isAutoSave, g_SaveTag, std::move(names)};
  }
  return kept.names;
}

// The files of slots first..last, from one look at the save folder: most slots of a scan
// are empty.
std::vector<SlotTime> SlotTimes(int first, int last, int isAutoSave) {
  // The result must line up with the names, one path per slot and an empty one where no file was
  // found, because NewestIn reaches a slot by number - first.
  const std::vector<std::string> paths = Plat_FindPathsInFolderUtf8(g_SaveFolder, SlotNames(first, last, isAutoSave));
  std::vector<SlotTime> times(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    struct stat st;
    // A folder or other special file that happens to carry a save's name does not count as a save.
    if (!paths[i].empty() && stat(paths[i].c_str(), &st) == 0 && S_ISREG(st.st_mode))
      times[i] = {true, (i64)st.st_mtime};
  }
  return times;
}

}  // namespace

std::string Save_SlotPath(int number, int isAutoSave) {
  return Plat_JoinPath(g_SaveFolder, SlotName(number, isAutoSave));
}

int Save_SlotExists(int number, int isAutoSave) {
  return Plat_FileExists(Save_SlotPath(number, isAutoSave).c_str()) ? 1 : 0;
}

// On 0, *seconds is left as the caller had it.
int Save_SlotTime(int number, int isAutoSave, i64* seconds) {
  const std::string path = Plat_FindPathUtf8(Save_SlotPath(number, isAutoSave).c_str());
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  *seconds = (i64)st.st_mtime;
  return 1;
}

namespace {

constexpr size_t kThumbHeader = KEL_HEADER_SIZE + KEL_FRAME_RECORD_SIZE;

// The frame record of a thumbnail header, or false when the bytes hold none we accept.
bool ThumbnailRecord(const u8* data, size_t size, KelFrameRecord* frame) {
  // The size test comes first: the compare and the copies below read up to kThumbHeader bytes
  // without further checks.
  if (size < kThumbHeader || std::memcmp(data, "KELF", 4) != 0) return false;
  u16 frames = 0, depth = 0;
  std::memcpy(&frames, data + 4, 2);
  std::memcpy(&depth, data + 6, 2);
  std::memcpy(frame, data + KEL_HEADER_SIZE, sizeof *frame);
  // The upper limits bound what a damaged header can make the callers allocate: 320 x 180 x 3 is
  // 172800 bytes at most.
  return frames == 1 && depth == 24 && frame->width >= 1 && frame->height >= 1 &&
         frame->width <= SAVE_THUMB_MAX_WIDTH && frame->height <= SAVE_THUMB_MAX_HEIGHT;
}

}  // namespace

int Save_DecodeThumbnail(const u8* data, size_t size, std::vector<u8>* planes, u32* width, u32* height) {
  planes->clear();
  KelFrameRecord frame;
  // The subtraction cannot wrap below zero, since ThumbnailRecord has already refused anything
  // shorter than kThumbHeader; keep the tests in this order.
  if (!data || !ThumbnailRecord(data, size, &frame) || frame.packedSize > size - kThumbHeader) return 0;
  planes->assign((size_t)frame.width * frame.height * 3, 0);
  Kel_LzssDecode(data + kThumbHeader, frame.packedSize, planes->data(), planes->size());
  *width = frame.width;
  *height = frame.height;
  return 1;
}

int Save_ReadThumbnail(int number, std::vector<u8>* planes, u32* width, u32* height) {
  planes->clear();
  FILE* f = Plat_OpenFile(Save_SlotPath(number, 0).c_str(), "rb");
  if (!f) return 0;
  std::vector<u8> bytes(kThumbHeader);
  KelFrameRecord frame;
  bool ok = std::fread(bytes.data(), 1, kThumbHeader, f) == kThumbHeader &&
            ThumbnailRecord(bytes.data(), bytes.size(), &frame);
  // A thumbnail packs to less than its raw size plus the encoder's flag bytes.
  ok = ok && frame.packedSize <= (size_t)frame.width * frame.height * 3 * 9 / 8 + 16;
  // Only now is packedSize fit to size a buffer. A 168 x 94 picture has 47376 raw bytes, so the
  // limit is 47376 * 9 / 8 + 16 = 53314; the factor 9 / 8 allows one flag byte for every eight
  // literal bytes.
  if (ok) {
    bytes.resize(kThumbHeader + frame.packedSize);
    ok = std::fread(bytes.data() + kThumbHeader, 1, frame.packedSize, f) == frame.packedSize;
  }
  std::fclose(f);
  return ok && Save_DecodeThumbnail(bytes.data(), bytes.size(), planes, width, height);
}

int Save_ReadSerial(int number, int isAutoSave, u32* serial) {
  *serial = 0;
  FILE* f = Plat_OpenFile(Save_SlotPath(number, isAutoSave).c_str(), "rb");
  if (!f) return 0;
  u8 head[32];
  const size_t n = std::fread(head, 1, sizeof head, f);
  // Without a thumbnail the serial is the first word of the file. With one it follows the 32
  // header bytes and the packed picture: a packedSize of 5000 puts it at 5032.
  long at = 0;
  if (n >= 4 && std::memcmp(head, "KELF", 4) == 0) {
    if (n < sizeof head) {
      std::fclose(f);
      return 0;
    }
    KelFrameRecord frame;
    std::memcpy(&frame, head + 8, sizeof frame);
    at = 32 + (long)frame.packedSize;
  }
  u8 word[4];
  // Seeking past the end can succeed, so it is the short read that catches a truncated file.
  // Reading into word first keeps *serial at 0 in that case.
  const bool ok = std::fseek(f, at, SEEK_SET) == 0 && std::fread(word, 1, 4, f) == 4;
  std::fclose(f);
  if (!ok) return 0;
  std::memcpy(serial, word, 4);
  return 1;
}

namespace {

// The newest of slots from..to in times, which begin at slot `first`.
int NewestIn(const std::vector<SlotTime>& times, int first, int from, int to, int isAutoSave) {
  // best, not bestTime, tells whether anything was found, so a file whose time is 0 or earlier
  // still counts.
  int best = -1;
  i64 bestTime = 0;
  for (int number = from; number <= to; ++number) {
    const SlotTime& slot = times[(size_t)(number - first)];
    if (!slot.exists) continue;
    const i64 t = slot.seconds;
    if (best < 0 || t > bestTime) {
      best = number;
      bestTime = t;
    } else if (t == bestTime) {
      // Times are whole seconds, so two quick saves in a row can tie. If slots 110 and 111 share a
      // second and hold serials 5000 and 5400, 111 wins. An unreadable serial counts as 0, and
      // equal serials keep the lower slot.
      u32 a = 0, b = 0;
      Save_ReadSerial(best, isAutoSave, &a);
      Save_ReadSerial(number, isAutoSave, &b);
      if (b > a) best = number;
    }
  }
  return best;
}

}  // namespace

int Save_FindNewest(int quickOnly, int isAutoSave) {
  // The quick ring ends at 120: nothing writes slot 121, and a stray file there must not
  // count as a quick save or as the newest save.
  const int first = isAutoSave ? 1 : (quickOnly ? QUICK_SAVE_FIRST_SLOT : SAVE_SLOT_FIRST);
  const int last = isAutoSave ? 1 : QUICK_SAVE_LAST_SLOT;
  return NewestIn(SlotTimes(first, last, isAutoSave), first, first, last, isAutoSave);
}

NewestSaves Save_FindNewestSaves() {
  const std::vector<SlotTime> times = SlotTimes(SAVE_SLOT_FIRST, QUICK_SAVE_LAST_SLOT, 0);
  // Both searches use the same list, which begins at slot 1, so the quick search starts at entry
  // 109 - 1 = 108.
  return {NewestIn(times, SAVE_SLOT_FIRST, SAVE_SLOT_FIRST, QUICK_SAVE_LAST_SLOT, 0),
          NewestIn(times, SAVE_SLOT_FIRST, QUICK_SAVE_FIRST_SLOT, QUICK_SAVE_LAST_SLOT, 0)};
}

int Save_NewestQuickSlot() { return Save_FindNewest(1, 0); }

int Save_NextQuickSlot() {
  const int n = Save_NewestQuickSlot();
  // Both -1 (no quick save) and 120 (end of the ring) lead back to 109; a newest slot of 114 gives
  // 115. A file already in the returned slot makes no difference.
  if (n < QUICK_SAVE_FIRST_SLOT || n >= QUICK_SAVE_LAST_SLOT) return QUICK_SAVE_FIRST_SLOT;
  return n + 1;
}

int Save_AnyExists() {
  // A single scan covers the page slots and the quick ring only because the two ranges touch.
  static_assert(SAVE_SLOT_LAST + 1 == QUICK_SAVE_FIRST_SLOT);
  for (const SlotTime& slot : SlotTimes(SAVE_SLOT_FIRST, QUICK_SAVE_LAST_SLOT, 0))
    if (slot.exists) return 1;
  return Save_SlotExists(1, 1);
}
