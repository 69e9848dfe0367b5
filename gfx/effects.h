// Whole-picture effects on slots: stretch, rotation with zoom, blur, sharpen, colour
// tones, negative, gradients, translucent boxes and the save thumbnail. At 32 bits the
// heavy ones run in OpenCV; at 16 and 24 bits (and for software stretches) in our own
// fixed-point code.
//
// Alpha planes: optional 8-bit buffers beside a slot, one byte per pixel, rows of the
// surface's width (width x height bytes). An absent source plane reads as alpha 0.
#pragma once
#include <cstddef>
#include <vector>

#include "gfx/gfx_types.h"
#include "types.h"

struct GfxSurface;

// Scales srcRect of src into dstRect of dst. Pixels outside dst are not written; reads
// outside src take the nearest edge pixel. 1, or 0 for a missing surface or an empty or
// negative rectangle.
int Fx_StretchBlend(const GfxRect& srcRect, GfxSurface* dst, GfxSurface* src, const GfxRect& dstRect,
                    u8* dstAlpha, const u8* srcAlpha, int filter, int software);
int Fx_StretchSlot(int filter, const u8* srcAlpha, int dstSlot, int srcSlot, const GfxRect& dstRect,
                   const GfxRect& srcRect, u8* dstAlpha);

// Draws src rotated by angle degrees and zoomed into rect of dst, the source point
// (scx, scy) going to (dcx, dcy) of the rectangle. 1, or 0 for a missing slot, an empty
// rectangle or zoom <= 0.
int Fx_RotateZoom(const GfxRect& rect, int dst, int src, u8* dstAlpha, const u8* srcAlpha,
                  int filter, double zoom, double angle, double dcx, double dcy, double scx,
                  double scy);

// A rotation with zoom of Fx_RotateZoom made ready to be drawn in parts of rows, so that
// several can run side by side over the worker threads (each part writes only its own
// rows of the destination and its alpha plane). Filled by Fx_PrepareRotateZoom; the
// memory it holds is reused by the next preparation.
struct FxWarpPlan {
  double m[6];             // the inverse map
  std::vector<int> delta;  // each visible column's steps along the map, in 1/1024 pixels
  std::vector<u8> merged;  // the source with its alpha plane as the fourth byte
  const u8* pixels;        // what the warp reads: four bytes a pixel, rows pitch apart
  size_t pitch;
  i32 width, height;
  bool withAlpha;
  GfxSurface* dst;
  u8* dstAlpha;
  i64 left, top;       // the rectangle's corner on dst
  i64 x0, y0, x1, y1;  // its visible part, relative to the corner
  // With an alpha plane: the source and its plane, and the part of it the visible pixels
  // can read, which Fx_FillRotateZoomSource copies into merged.
  const GfxSurface* src;
  const u8* srcAlpha;
  i64 reachLeft, reachTop, reachRight, reachBottom;
};
// Prepares what Fx_RotateZoom would draw with the same arguments. 1 when prepared; 0
// when that call takes another route (not 32 bits, a zoom below 1, dst and src the same
// slot, nothing visible, a missing slot or a bad argument): Fx_RotateZoom itself then
// draws it. The source's pixels are not read here: Fx_FillRotateZoomSource reads them,
// for every source row, before any row is drawn.
int Fx_PrepareRotateZoom(FxWarpPlan* plan, const GfxRect& rect, int dst, int src, u8* dstAlpha, const u8* srcAlpha,
                         double zoom, double angle, double dcx, double dcy, double scx, double scy);
// Reads rows [first, end) of the prepared plan's source (counted from the source's top),
// as far as the warp needs them. Parts of rows may be read side by side; the source must
// hold its final bytes in those rows.
void Fx_FillRotateZoomSource(FxWarpPlan& plan, i64 first, i64 end);
// Draws rows [first, end) of the prepared rectangle (counted from its top); rows outside
// its visible part are skipped. All rows drawn give the bytes Fx_RotateZoom gives.
void Fx_RunRotateZoomRows(const FxWarpPlan& plan, i64 first, i64 end);
// The bilinear mix of four samples (a, its horizontal, vertical and diagonal neighbours).
i32 Fx_RotateZoomKernel(i32 a, i32 b, i32 c, i32 d, double fx, double fy);

// Blur and sharpen the whole slot with strength n (n <= 0 changes nothing and gives 1).
int Fx_Blur(int slot, u8* alpha, i32 n);
int Fx_Sharpen(int slot, u8* alpha, i32 n);
// One software 3x3 pass (weights in neighbour order, row by row); 1/0.
int Fx_Filter3x3(const i32 weights[9], int slot, i32 divisor, u8* alpha);

// The filters by kind: 0 sharpen, 1 blur.
typedef int (*FxFilterFunc)(int slot, u8* alpha, i32 n);
constexpr int FX_FILTER_KINDS = 2;
extern const FxFilterFunc g_FilterFuncs[FX_FILTER_KINDS];
// g_FilterFuncs[kind]; 0 for a kind outside the table.
int Fx_ApplyFilter(int kind, int slot, u8* alpha, i32 n);

extern const i32 g_BlurKernel3x3[9];     // divisor 9
extern const i32 g_SharpenKernel3x3[9];  // divisor 7

// Tones (0 grey, 1 sepia, 2 false colour; other modes grey) and negative over a rectangle,
// which is clamped to the slot in place. 1, or 0 for an empty slot or rectangle.
int Fx_ColourTone(int slot, GfxRect* rect, int mode);
int Fx_InvertRect(GfxRect* rect, int slot);
// Vertical two-colour gradient (colours 0x00RRGGBB) over rect, clipped to the slot.
int Fx_GradientFill(u32 top, const GfxRect& rect, int slot, u32 bottom);
// A box of colour levels 0..15 (x 17) blended at alpha level 0..15 (x 17) onto dst.
int Fx_TranslucentBox(const GfxRect& rect, i32 alphaLevel, int dst, i32 red, i32 green, i32 blue);

// Thumbnail of SLOT_SCREEN: 0.13125 of its size (168 x 94 for 1280 x 720), as three planes
// blue, green, red. *out gets a buffer the caller frees with std::free. useFilt is the
// UseFilt game setting. 1/0 (*out null on failure).
int Fx_MakeThumbnail(u8** out, u32 useFilt);
int Fx_ThumbnailSize(i32 width, i32 height, i32* tw, i32* th);
