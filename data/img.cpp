#include "data/img.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/png.h"
#include "gfx/surface.h"

namespace {

// "<stem>.png": the stem is the name up to its last dot.
std::string PngNameFor(const char* name) {
  std::string n(name);
  size_t dot = n.rfind('.');
  if (dot != std::string::npos) n.resize(dot);
  return n + ".png";
}

// The planes a frame is decoded into on its way to a surface: one full-screen block per
// thread, kept, since every picture load would otherwise take and give back megabytes that
// the system maps and clears anew each time. A larger frame (or one decoded while the block
// is in use) gets a block of its own. What the frame being loaded does not use is poisoned
// for the address sanitizer, and so is the whole block between loads.
struct PlaneScratch {
  u8* raw = nullptr;
  u8* planes = nullptr;  // kScratchKept bytes once made
  bool busy = false;     // a frame decoded into it is on its way
  ~PlaneScratch() { std::free(raw); }
};
thread_local PlaneScratch t_PlaneScratch;
constexpr size_t kScratchKept = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT * 3;

// A decoded frame as three planes, with the record and depth of the source it came from.
struct DecodedFrame {
  KelFrameRecord record{};
  u32 bitDepth = 0;
  u8* raw = nullptr;  // a block of its own, for a frame larger than the scratch keeps
  u8* planes = nullptr;
  size_t size = 0;

  DecodedFrame() = default;
  DecodedFrame(const DecodedFrame&) = delete;
  DecodedFrame& operator=(const DecodedFrame&) = delete;
  ~DecodedFrame() {
    if (raw) {
      std::free(raw);
    } else if (planes) {
      ASAN_POISON_MEMORY_REGION(planes, size);
      t_PlaneScratch.busy = false;
    }
  }

  // bytes of planes, which the decoders write whole; false without memory.
  bool Alloc(size_t bytes) {
    PlaneScratch& s = t_PlaneScratch;
    if (bytes > kScratchKept || s.busy) {
      planes = Img_AllocAligned(bytes, &raw);
    } else {
      if (!s.planes) {
        s.planes = Img_AllocAligned(kScratchKept, &s.raw);
        if (s.planes) ASAN_POISON_MEMORY_REGION(s.planes, kScratchKept);
      }
      planes = s.planes;
      if (planes) {
        ASAN_UNPOISON_MEMORY_REGION(planes, bytes);
        s.busy = true;
      }
    }
    size = planes ? bytes : 0;
    return planes != nullptr;
  }
};

// Decodes one frame into planes. For frame 1 of a picture in an archive the PNG
// replacement is tried first, decoded whole: only when it decodes is it the source, and
// then the KEL file is not read at all; otherwise the KEL frame is read with the PNG left
// out of both the size and the pixels.
bool DecodeFrame(int frame, const char* archive, const char* name, int loadOption, DecodedFrame* out) {
  if (!name || !*name || frame < 1) return false;
  if (frame == 1 && archive && *archive) {
    PngDecoder png;
    Png_Decode(&png, archive, PngNameFor(name).c_str(), 0);
    if (png.status == PNG_DECODED && Img_SizeOk(png.width, png.height)) {
      if (!out->Alloc((size_t)png.width * png.height * 3)) {
        Png_Close(&png);
        return false;
      }
      Png_SplitPlanes(&png, out->planes);
      out->record = KelFrameRecord{png.width, png.height, 0, 0, 0, 0};
      out->bitDepth = 24;
      Png_Close(&png);
      Kel_ApplyTone(out->planes, out->record.width, out->record.height, loadOption);
      return true;
    }
    Png_Close(&png);
  }
  KelFrameRecord info{};
  u32 depth = 0;
  if (!Kel_ReadFrameInfo(archive, name, &info, &depth, frame, 1)) return false;
  if (!Img_SizeOk(info.width, info.height)) return false;
  const size_t bytes = (size_t)info.width * info.height * 3;
  if (!out->Alloc(bytes)) return false;
  KelFrameRecord got{};
  if (!Kel_DecodeFrameRgb(archive, name, &got, out->planes, bytes, frame, loadOption, 1)) return false;
  // The frame decoded must be the one measured.
  if (got.width != info.width || got.height != info.height) return false;
  out->record = got;
  out->bitDepth = depth;
  return true;
}

int LoadOne(int slot, int frame, const char* archive, const char* name, int loadOption, bool refuseOddWidth,
            KelFrameRecord* outRecord, u32* outBitDepth) {
  if (!Gfx_SlotInRange(slot)) return 0;
  DecodedFrame f;
  if (!DecodeFrame(frame, archive, name, loadOption, &f)) return 0;
  const i32 w = (i32)f.record.width, h = (i32)f.record.height;
  if (!Gfx_CreateSurface(slot, w, h)) return 0;
  // The slot stays created (and empty) when an odd width is refused.
  if (refuseOddWidth && (w & 1)) return 0;
  if (!Gfx_UploadImage(f.planes, slot, w, h, (u32)frame, archive, name, (u32)loadOption)) return 0;
  if (outRecord) *outRecord = f.record;
  if (outBitDepth) *outBitDepth = f.bitDepth;
  return 1;
}

int ReloadOne(int slot, u32 frameIndex, const char* archive, const char* name, u32 loadOption) {
  if (frameIndex > (u32)INT32_MAX) return 0;
  return Img_LoadToSurface(slot, (int)frameIndex, archive, name, (int)loadOption);
}

int ReloadFrames(int slot, u32 frameMask, const char* archive, const char* name, u32 loadOption) {
  return Img_LoadFramesToSurface(slot, frameMask, archive, name, (int)loadOption);
}

}  // namespace

int Img_SizeOk(u32 width, u32 height) {
  return width >= 1 && height >= 1 && width <= IMG_MAX_SIDE && height <= IMG_MAX_SIDE &&
         (u64)width * height <= IMG_MAX_PIXELS;
}

u8* Img_AllocAligned(size_t size, u8** outRaw) {
  if (outRaw) *outRaw = nullptr;
  if (!outRaw || size == 0 || size > SIZE_MAX - 7) return nullptr;
  u8* raw = (u8*)std::calloc(size + 7, 1);
  if (!raw) return nullptr;
  *outRaw = raw;
  return (u8*)(((uintptr_t)raw + 7) & ~(uintptr_t)7);
}

int Img_LoadToSurface(int slot, int frame, const char* archive, const char* name, int loadOption) {
  return LoadOne(slot, frame, archive, name, loadOption, true, nullptr, nullptr);
}

int Img_LoadToSurfaceWithRect(int slot, int frame, const char* archive, const char* name,
                              KelFrameRecord* outRecord, u32* outBitDepth) {
  return LoadOne(slot, frame, archive, name, 0, false, outRecord, outBitDepth);
}

int Img_LoadFramesToSurface(int slot, u32 frameMask, const char* archive, const char* name, int loadOption) {
  if (!Img_LoadToSurface(slot, 1, archive, name, loadOption)) return 0;
  i32 slotW = 0, slotH = 0;
  if (!Gfx_GetSurfaceSize(slot, &slotW, &slotH)) return 0;
  for (int k = 0; k < 32 && (frameMask >> k) != 0; ++k) {
    if (!((frameMask >> k) & 1)) continue;
    const int frame = k + 2;
    KelFrameRecord info{};
    u32 depth = 0;
    if (!Kel_ReadFrameInfo(archive, name, &info, &depth, frame, 1)) return 0;
    // Placement comes from the file: a frame reaching outside the slot is refused before
    // anything is decoded for it.
    if (!Img_SizeOk(info.width, info.height) || (u64)info.x + info.width > (u64)slotW ||
        (u64)info.y + info.height > (u64)slotH) {
      return 0;
    }
    DecodedFrame f;
    if (!DecodeFrame(frame, archive, name, loadOption, &f)) return 0;
    if (!Gfx_UploadFrameAt(f.planes, slot, (i32)f.record.width, (i32)f.record.height, (i32)f.record.x,
                           (i32)f.record.y, frameMask, f.record.aux)) {
      return 0;
    }
  }
  return 1;
}

int Img_LoadMask(const char* archive, const char* name, int frame, u8** outRaw, u8** outPixels, u32* outWidth,
                 u32* outHeight) {
  if (!outRaw || !outPixels) return 0;
  KelFrameRecord info{};
  u32 depth = 0;
  if (!Kel_ReadFrameInfo(archive, name, &info, &depth, frame, 1) || depth != 8) return 0;
  u8* raw = nullptr;
  if (!Img_LoadMaskOfSize(archive, name, frame, info.width, info.height, 0, &raw, outPixels)) return 0;
  *outRaw = raw;
  if (outWidth) *outWidth = info.width;
  if (outHeight) *outHeight = info.height;
  return 1;
}

int Img_LoadMaskOfSize(const char* archive, const char* name, int frame, u32 width, u32 height, int loadOption,
                       u8** outRaw, u8** outPixels) {
  if (!outRaw || !outPixels || !Img_SizeOk(width, height)) return 0;
  const size_t size = (size_t)width * height;
  u8* raw = nullptr;
  u8* pixels = Img_AllocAligned(size, &raw);
  if (!pixels) return 0;
  KelFrameRecord rec{};
  if (!Kel_DecodeFrameToBuffer(archive, name, &rec, pixels, size, frame, loadOption) || rec.width != width ||
      rec.height != height) {
    std::free(raw);
    return 0;
  }
  *outRaw = raw;
  *outPixels = pixels;
  return 1;
}

void Img_InstallReloadHooks() {
  g_GfxReloadHooks.loadToSurface = ReloadOne;
  g_GfxReloadHooks.loadFramesToSurface = ReloadFrames;
}
