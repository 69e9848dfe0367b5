// The drawing functions of the page transitions: the twenty wipes and dissolves of the
// effect table and the pieces the other types are made of (mosaic, zooms, rule cuts,
// rotations, pushes, ripples, the jitter dissolve). Each draws one step from two pages of
// 1280 x 720 into a destination slot; a missing or smaller surface draws nothing (0). The
// ripple and the jitter dissolve, which the screen effects draw too, take any size.
// Main thread only.
#pragma once
#include "types.h"

constexpr i32 TRANS_WIDTH = 1280;
constexpr i32 TRANS_HEIGHT = 720;

// ---- the effect table (types 1..20): f(dst, new page, old page, step) -----------------
// The old page is copied into dst first, then the new page revealed by the step (clamped
// to the type's count).
typedef int (*TransEffectFn)(int dst, int newPage, int oldPage, i32 step);
constexpr int TRANS_EFFECT_COUNT = 20;
extern const TransEffectFn TRANS_EFFECT_TABLE[TRANS_EFFECT_COUNT];  // entry type - 1
extern const u16 TRANS_EFFECT_STEPS[TRANS_EFFECT_COUNT + 2];        // types 0..21

int Trans_WipeBlindsDown(int dst, int newPage, int oldPage, i32 step);
int Trans_WipeBlindsUp(int dst, int newPage, int oldPage, i32 step);
int Trans_WipeColumnsRight(int dst, int newPage, int oldPage, i32 step);
int Trans_WipeColumnsLeft(int dst, int newPage, int oldPage, i32 step);
int Trans_ZoomInNewPage(int dst, int newPage, int oldPage, i32 step);
int Trans_TiledCrossFade(int dst, int newPage, int oldPage, i32 step);
int Trans_CombRows(int dst, int newPage, int oldPage, i32 step);
int Trans_PatternDissolve(int dst, int newPage, int oldPage, i32 step);
int Trans_DiagonalStripes(int dst, int newPage, int oldPage, i32 step);
int Trans_FourWaySplit(int dst, int newPage, int oldPage, i32 step);
int Trans_StaggeredRowsDown(int dst, int newPage, int oldPage, i32 step);
int Trans_StaggeredRowsUp(int dst, int newPage, int oldPage, i32 step);
int Trans_StaggeredColumnsRight(int dst, int newPage, int oldPage, i32 step);
int Trans_StaggeredColumnsLeft(int dst, int newPage, int oldPage, i32 step);
int Trans_Checkerboard(int dst, int newPage, int oldPage, i32 step);
int Trans_CombColumns(int dst, int newPage, int oldPage, i32 step);
int Trans_SoftWipeDown(int dst, int newPage, int oldPage, i32 step);
int Trans_SoftWipeUp(int dst, int newPage, int oldPage, i32 step);
int Trans_SoftWipeRight(int dst, int newPage, int oldPage, i32 step);
int Trans_SoftWipeLeft(int dst, int newPage, int oldPage, i32 step);

// ---- the pieces of the other types -----------------------------------------------------
// Blocks of src's top-left pixel, their size by the step (1..17); step 0 shows old, 18 src.
int Trans_Mosaic(int dst, int src, int oldPage, i32 step);
// A centred part of the new page, growing with the step, stretched over SLOT_TRANS_TEMP_B
// and faded in over the old page into SLOT_SCREEN.
int Trans_ZoomCrossFade(int newPage, int oldPage, i32 step);
// Per pixel the new page where the rule mask is below the threshold (direction 0) or above
// it (direction 1), else the old page. Nothing without a mask.
int Trans_RuleCut(int dst, const u8* mask, int newPage, int oldPage, i32 threshold, int direction);
// A zoom of page a cross-faded with page b in SLOT_TRANS_TEMP_B, then mixed with a through
// the rule mask into SLOT_SCREEN. Nothing without a mask.
int Trans_ZoomDoubleBlend(int a, int b, i32 step, const u8* mask, int direction);
// dst = old mixed with new at alpha over dst's size, every row then shifted sideways onto
// itself by Sys_Rand() % j - j / 2 (one draw a row, top down), j = alpha < 128 ? alpha :
// 256 - alpha. Alpha 0 draws nothing; above 255 counts as 255. The three slots may be one
// (the row jitter alone). 0 when one is missing or they differ in depth.
int Trans_JitterDissolve(i32 alpha, int newPage, int oldPage, int dst);
// dst = src rotated by angle degrees about its centre (1/1024 fixed point, nearest pixel).
// With wrap the source repeats; without it pixels from outside are black.
int Trans_RotateSurface(int dst, int src, i32 angle, int wrap);
// dst = mix(dst, src rotated as above, alpha): the rotation and the blend in one pass,
// with the bytes of Trans_RotateSurface followed by Blt_Blend.
int Trans_RotateBlend(int dst, int src, i32 angle, int wrap, i32 alpha);
// The same for count angles in turn, each copy blended over what the ones before left.
int Trans_RotateBlendSeries(int dst, int src, const i32* angles, int count, int wrap, i32 alpha);
// SLOT_SCREEN = outgoing moved left (up) by offset, incoming's first columns (rows) after it.
int Trans_PushHorizontal(i32 offset, int incoming, int outgoing);
int Trans_PushVertical(i32 offset, int incoming, int outgoing);
// Every row (or, vertical, column) i of src to dst displaced along it by
// trunc(sin((phase + i) x 4 pi / the number of lines) x amplitude), wrapping around, over
// the width and height the two share. 0 when one is missing, in place, or the depths differ.
int Trans_SineRipple(int dst, int src, int vertical, i32 amplitude, i32 phase);
// dst = mix(a turned by angleA, b turned by angleB, alpha): the bytes of
// Trans_RotateSurface followed by Trans_RotateBlend, in one pass.
int Trans_RotatedMix(int dst, int a, i32 angleA, int b, i32 angleB, i32 alpha, int wrap);
// dst = the horizontal ripple of mix(a turned by angleA, b turned by angleB, alpha), both
// turns wrapping: the bytes of Trans_RotateSurface, Trans_RotateBlend and
// Trans_SineRipple through a work surface, in one pass without it.
int Trans_RotatedMixRippled(int dst, int a, i32 angleA, int b, i32 angleB, i32 alpha, i32 amplitude, i32 phase);
