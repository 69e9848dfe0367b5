// Loading pictures by name into surface slots, and 8-bit masks into memory buffers: the
// glue between the KEL/PNG readers and the slot table.
//
// Frame 1 of a picture in an archive comes from "<stem>.png" in the same archive when that
// decodes as a plain RGB image, else from the KEL frame; the choice is made once per load,
// and the buffer is sized for the source that was chosen. Sizes are held to IMG_MAX_SIDE
// on a side and IMG_MAX_PIXELS in all. Scratch planes and masks are zero-filled before a
// decode. Main thread only.
#pragma once
#include <cstddef>

#include "data/kel.h"
#include "types.h"

constexpr u32 IMG_MAX_SIDE = 8192;
constexpr u64 IMG_MAX_PIXELS = 32ull * 1024 * 1024;

// 1 when a picture of width x height may be loaded (both at least 1 and within the caps).
int Img_SizeOk(u32 width, u32 height);

// A zero-filled block of size bytes with 7 spare bytes, used from its first 8-byte
// boundary. Returns the aligned pointer and sets *outRaw to the block the caller frees
// with std::free; null (and *outRaw null) when out of memory or size is 0.
u8* Img_AllocAligned(size_t size, u8** outRaw);

// Frame `frame` (from 1) of the picture into slot, creating the slot at the frame's size.
// A frame of odd width is refused after the slot was created (the slot stays, empty).
// The upload records the slot's reload source. 1/0.
int Img_LoadToSurface(int slot, int frame, const char* archive, const char* name, int loadOption);
// The same with tone 0 and without the odd-width refusal; hands back the frame's record and
// the file's bit depth (24 for a PNG replacement). 1/0 (outputs untouched on failure).
int Img_LoadToSurfaceWithRect(int slot, int frame, const char* archive, const char* name,
                              KelFrameRecord* outRecord, u32* outBitDepth);
// Frame 1 into slot, then each frame k + 2 whose bit k of frameMask is set, at its own
// position (pure green left out where its record says so). An added frame that does not
// lie inside the slot fails the load (frames written before it stay). 1/0.
int Img_LoadFramesToSurface(int slot, u32 frameMask, const char* archive, const char* name, int loadOption);

// An 8-bit frame (never from a PNG) into a new mask buffer: *outRaw is the block to free,
// *outPixels its aligned bytes; outWidth and outHeight may be null. 1/0 (nothing allocated
// on failure).
int Img_LoadMask(const char* archive, const char* name, int frame, u8** outRaw, u8** outPixels,
                 u32* outWidth, u32* outHeight);
// The same for a mask that must be exactly width x height (a picture's own mask): a mask
// of any other size fails as a missing one does. loadOption scales it (Kel_ScaleMask).
int Img_LoadMaskOfSize(const char* archive, const char* name, int frame, u32 width, u32 height,
                       int loadOption, u8** outRaw, u8** outPixels);

// Points the slot table's reload hooks at the loaders above (engine start-up).
void Img_InstallReloadHooks();
