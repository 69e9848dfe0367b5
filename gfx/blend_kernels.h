// The blend kernels behind Blt_Blend: a scalar reference for every depth and SSE2 ones,
// all giving the same bytes. Blt_Blend clips before calling them.
#pragma once
#include "gfx/gfx_types.h"
#include "types.h"

// Channel masks of the screen format for the SIMD kernels: at 24 bits each mask repeated
// 24 bits higher, otherwise 32 bits higher (at 16 bits the masks are already doubled, so a
// word covers four pixels). Built at display initialisation.
extern u64 g_MmxChannelMasks[3];  // red, green, blue
void Blt_InitMmxMasks();

// The kernels: (dst, src1, src2 slots; points; size; clamped alpha 0..255; mask; mode).
// 1, or 0 when a slot is empty. Chosen by g_ScreenBpp and g_CpuHasMmx (SSE2 here).
int Blt_Blend32(int dst, int src1, int src2, GfxPoint dstPt, GfxPoint src1Pt, GfxPoint src2Pt,
                GfxSize size, u32 alpha, const u8* mask, u32 mode);
int Blt_BlendMmx32(int dst, int src1, int src2, GfxPoint dstPt, GfxPoint src1Pt,
                   GfxPoint src2Pt, GfxSize size, u32 alpha, const u8* mask, u32 mode);
int Blt_Blend16(int dst, int src1, int src2, GfxPoint dstPt, GfxPoint src1Pt, GfxPoint src2Pt,
                GfxSize size, u32 alpha, const u8* mask, u32 mode);
int Blt_BlendMmx16(int dst, int src1, int src2, GfxPoint dstPt, GfxPoint src1Pt,
                   GfxPoint src2Pt, GfxSize size, u32 alpha, const u8* mask, u32 mode);

// One blend over views already positioned at their first pixel.
struct BlendJob {
  u8* dst;
  const u8* src1;
  const u8* src2;
  const u8* mask;  // null unless BLEND_MASK_ALPHA
  i32 dstPitch, src1Pitch, src2Pitch, maskPitch;
  i32 w, h;
  u32 alpha;  // constant alpha 0..255
  u32 mode;
  u32 key;    // src2's colour key, colour bits only
  int bpp;
};
void Blt_BlendRowsScalar(const BlendJob& job);
void Blt_BlendRowsSimd(const BlendJob& job);
