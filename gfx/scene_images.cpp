// The pictures the compositor keeps for the whole run: the noise picture and the chat frame
// with its mask.
#include "gfx/scene.h"

#include <cstdlib>

#include "data/arc.h"
#include "data/img.h"
#include "gfx/surface.h"

u8* g_ChatFrameMaskRaw;
u8* g_ChatFrameMask;

int Scene_LoadSystemImages() {
  int ok = 1;
  ok &= Img_LoadToSurface(SLOT_NOISE_PICTURE, 1, Arc_SelectImageArchive("chatns.kel"), "chatns.kel", 0);
  ok &= Img_LoadToSurface(SLOT_CHAT_FRAME, 1, Arc_SelectImageArchive("chatwnd.kel"), "chatwnd.kel", 0);
  std::free(g_ChatFrameMaskRaw);
  g_ChatFrameMaskRaw = g_ChatFrameMask = nullptr;
  i32 w = 0, h = 0;
  if (Gfx_GetSurfaceSize(SLOT_CHAT_FRAME, &w, &h))
    ok &= Img_LoadMaskOfSize(Arc_SelectImageArchive("chatwnd.msk"), "chatwnd.msk", 1, (u32)w, (u32)h, 0,
                             &g_ChatFrameMaskRaw, &g_ChatFrameMask);
  else
    ok = 0;
  return ok;
}

void Scene_FreeSystemImages() {
  std::free(g_ChatFrameMaskRaw);
  g_ChatFrameMaskRaw = g_ChatFrameMask = nullptr;
}
