// The 32-bit paths of the effects, on OpenCV. Internal to the effects: callers have
// checked the surfaces and rectangles; these return 0 when OpenCV fails or would have
// moved a wrapped slot's pixels elsewhere.
#pragma once
#include "gfx/effects.h"
#include "gfx/gfx_types.h"
#include "types.h"

struct GfxSurface;

int FxCv_Stretch(const GfxRect& srcRect, GfxSurface* dst, const GfxSurface* src, const GfxRect& dstRect, u8* dstAlpha,
                 const u8* srcAlpha);
int FxCv_RotateZoom(const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha, const u8* srcAlpha,
                    double zoom, double angle, double dcx, double dcy, double scx, double scy);
// The cubic route of FxCv_RotateZoom prepared for drawing in parts (see
// Fx_PrepareRotateZoom); 0 when that call would take the library's route.
int FxCv_PrepareRotateZoom(FxWarpPlan* plan, const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha,
                           const u8* srcAlpha, double zoom, double angle, double dcx, double dcy, double scx,
                           double scy);
void FxCv_FillRotateZoomSource(FxWarpPlan& plan, i64 first, i64 end);
void FxCv_RunRotateZoomRows(const FxWarpPlan& plan, i64 first, i64 end);
// The same two pictures by the straightforward route: whole copies into fresh pictures
// on the calling thread. The yardstick against which the tests and benchmarks hold the
// work-saving route above.
int FxCv_StretchPlain(const GfxRect& srcRect, GfxSurface* dst, const GfxSurface* src, const GfxRect& dstRect,
                      u8* dstAlpha, const u8* srcAlpha);
int FxCv_RotateZoomPlain(const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha, const u8* srcAlpha,
                         double zoom, double angle, double dcx, double dcy, double scx, double scy);
// Normalised box of size k x k over the whole surface, edges replicated.
int FxCv_Box(GfxSurface* s, u8* alpha, int k);
// The 3x3 sharpening kernel of strength n over the whole surface, edges replicated.
int FxCv_Sharpen(GfxSurface* s, u8* alpha, i32 n);
