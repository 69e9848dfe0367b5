// The display device: the back buffer and the screen format over our display layer, and
// the life of the slot table's surfaces. Main thread only.
#pragma once
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "types.h"

// ---- display device state: cleared at the start of every initialisation --------------
extern u32 g_CpuHasMmx;       // the SIMD (SSE2) blend kernels may be used
extern u32 g_CpuHasSse;       // the single-precision path of the bilinear mix is used
extern u32 g_CpuHasAvx2;      // the AVX2 warp kernel may be used (same bytes as SSE2)
extern u32 g_HardwareBlt;     // 0: our copies are all in software
extern u32 g_FlipChain;       // 0: presenting always copies the back buffer
extern u32 g_DisplayWindowed;
extern u32 g_DisplayReady;    // 1 once initialisation succeeded
extern u32 g_VSyncWait;       // the VSync display setting
extern u32 g_DisplayOpen;     // the device object exists (from step 2 of initialisation)
extern GfxSurface* g_BackBuffer;  // slot -1 of the blit lists
extern i32 g_ScreenBpp;       // 16, 24 or 32
extern i32 g_DisplayWidth, g_DisplayHeight;  // back buffer size, the clip bounds of slot -1

// What the display initialisation reads of the display settings and the desktop. The
// start-up code fills it from DisplaySettings before initialising; tests set the desktop
// depth and the 16-bit layout to run everything at every depth.
struct GfxDisplayConfig {
  u32 vsync;                    // DisplaySettings.VSync
  i32 fullWidth, fullHeight;    // DisplaySettings.Size_Full
  i32 desktopBpp;               // depth of the desktop (16, 24 or 32)
  u32 desktop16Is555;           // 16-bit layout 5-5-5 instead of 5-6-5
};
extern GfxDisplayConfig g_GfxDisplayConfig;

// Windowed display of the window's client size at the desktop depth. recreate 0 clears
// every slot record; 1 rebuilds every used slot (Gfx_RecreateAllSurfaces). 1/0.
int Gfx_InitWindowed(u32 window, int recreate);
// Full-screen display of Size_Full at bpp bits (16, 24 or 32). 1/0.
int Gfx_InitFullScreen(u32 window, int bpp, int recreate);
// Releases every surface and the back buffer; slot records and reload records are kept.
void Gfx_Shutdown();

// Makes every used slot again at its recorded size and refills it from its reload record,
// then rebuilds the scene and the effect layer's textures (gfx/lost_surfaces.cpp). 1, or 0
// at the first slot that cannot be made or reloaded.
int Gfx_RecreateAllSurfaces();
