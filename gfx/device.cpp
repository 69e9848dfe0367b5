#include "gfx/device.h"

#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/effect_layer.h"
#include "platform/plat.h"

u32 g_CpuHasMmx;
u32 g_CpuHasSse;
u32 g_CpuHasAvx2;
u32 g_HardwareBlt;
u32 g_FlipChain;
u32 g_DisplayWindowed;
u32 g_DisplayReady;
u32 g_VSyncWait;
u32 g_DisplayOpen;
GfxSurface* g_BackBuffer;
i32 g_ScreenBpp;
i32 g_DisplayWidth, g_DisplayHeight;

GfxDisplayConfig g_GfxDisplayConfig = {0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};

namespace {

void ReleaseSurfaces() {
  for (int n = 0; n < SURFACE_SLOT_COUNT; ++n) {
    Gfx_FreeSurface(g_SurfaceTable[n]);
    g_SurfaceTable[n] = nullptr;
  }
  Gfx_FreeSurface(g_BackBuffer);
  g_BackBuffer = nullptr;
}

// Clears the whole device block. Surfaces still held (an initialisation without a
// shutdown before it) are freed rather than forgotten.
void ClearDeviceState() {
  ReleaseSurfaces();
  g_CpuHasMmx = g_CpuHasSse = g_CpuHasAvx2 = 0;
  g_HardwareBlt = g_FlipChain = g_DisplayWindowed = g_DisplayReady = g_VSyncWait = 0;
  g_DisplayOpen = 0;
  g_ScreenBpp = 0;
  g_DisplayWidth = g_DisplayHeight = 0;
  g_PixelFormat = PixelFormatInfo{};
}

// The format of the display's primary surface at a depth.
int ScreenFormat(int bpp, PixelFormatInfo* out) {
  if (bpp == 16) {
    if (g_GfxDisplayConfig.desktop16Is555) return Gfx_PixelFormatFromMasks(out, 16, 0x7C00, 0x03E0, 0x001F);
    return Gfx_PixelFormatFromMasks(out, 16, 0xF800, 0x07E0, 0x001F);
  }
  if (bpp == 24 || bpp == 32) return Gfx_PixelFormatFromMasks(out, bpp, 0xFF0000, 0x00FF00, 0x0000FF);
  return 0;
}

void SetSimdFlags() {
  // SSE2 is the x86-64 baseline; the probe stays so that a scalar build can be forced.
  __builtin_cpu_init();
  g_CpuHasMmx = __builtin_cpu_supports("sse2") ? 1 : 0;
  g_CpuHasSse = __builtin_cpu_supports("sse") ? 1 : 0;
  g_CpuHasAvx2 = __builtin_cpu_supports("avx2") ? 1 : 0;
  if (g_CpuHasMmx) Blt_InitMmxMasks();
}

// Steps common to both modes once the device object exists and the size and depth are
// known: the back buffer, the screen format, the flags, and the slot records.
int FinishInit(i32 width, i32 height, int bpp, u32 windowed, int recreate) {
  PixelFormatInfo fmt{};
  if (!ScreenFormat(bpp, &fmt)) return 0;
  g_ScreenBpp = bpp;
  g_PixelFormat = fmt;
  g_DisplayWidth = width;
  g_DisplayHeight = height;
  g_FlipChain = 0;
  g_BackBuffer = Gfx_NewSurface(width, height);
  if (!g_BackBuffer) {
    ClearDeviceState();
    return 0;
  }
  g_DisplayWindowed = windowed;
  g_DisplayReady = 1;
  SetSimdFlags();
  if (!recreate) {
    std::memset(g_SurfaceSlotInfo, 0, sizeof g_SurfaceSlotInfo);
    std::memset(g_SurfaceSlotSource, 0, sizeof g_SurfaceSlotSource);
    return 1;
  }
  return Gfx_RecreateAllSurfaces();
}

}  // namespace

int Gfx_InitWindowed(u32 window, int recreate) {
  ClearDeviceState();
  g_VSyncWait = g_GfxDisplayConfig.vsync;
  if (!window || !Plat_WindowExists()) return 0;
  g_DisplayOpen = 1;
  int w = 0, h = 0;
  Plat_GetClientSize(&w, &h);
  int bpp = g_GfxDisplayConfig.desktopBpp;
  if (!FinishInit(w, h, bpp, 1, recreate)) {
    ClearDeviceState();
    return 0;
  }
  return 1;
}

int Gfx_InitFullScreen(u32 window, int bpp, int recreate) {
  ClearDeviceState();
  g_VSyncWait = g_GfxDisplayConfig.vsync;
  if (!window || !Plat_WindowExists()) return 0;
  g_DisplayOpen = 1;
  if (!FinishInit(g_GfxDisplayConfig.fullWidth, g_GfxDisplayConfig.fullHeight, bpp, 0, recreate)) {
    ClearDeviceState();
    return 0;
  }
  return 1;
}

void Gfx_Shutdown() {
  D3dFx_ReleaseDeviceTextures();
  ReleaseSurfaces();
  g_DisplayReady = 0;
  g_DisplayOpen = 0;
}
