/*
 * Holds the pending thumbnail; dropping it twice is harmless.
 */
#include "script/save_thumbnail.h"

#include <cstdlib>

u32 g_ThumbCaptured;
u8* g_ThumbBuffer;

void Save_DropThumbnail() {
  g_ThumbCaptured = 0;
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
}
