// Scene composition: the background with its extras, the six character layers, their
// pictures, the inset panel and the whole-screen effects chosen by script variables,
// drawn into the target page of g_Transition. Main thread only.
#pragma once
#include "gfx/gfx_types.h"
#include "gfx/layers.h"
#include "gfx/mask_ops.h"
#include "gfx/motion_state.h"
#include "types.h"

constexpr int NAME_DISPLAY_WIDTH = 202;
constexpr int NAME_DISPLAY_HEIGHT = 45;
constexpr int NAME_DISPLAY_X = 442;
constexpr int NAME_DISPLAY_Y = 343;
// Bytes per row of the screen-sized weather mask (1280 bits).
constexpr int SCREEN_MASK_STRIDE = SCREEN_WIDTH / 8;
// The size of the screen-sized weather mask (a byte per pixel, allocated 8-aligned); its rows
// are SCREEN_MASK_STRIDE bytes apart.
constexpr size_t SCREEN_MASK_SIZE = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT;

// The alpha buffer of the player-name display (202 x 45).
extern u8 g_NameDisplayAlpha[NAME_DISPLAY_WIDTH * NAME_DISPLAY_HEIGHT];
// "chatwnd.msk", the frame picture's mask (the size of slot 1982); null when not loaded.
extern u8* g_ChatFrameMaskRaw;
extern u8* g_ChatFrameMask;

// Loads the noise and frame pictures (slots 1981, 1982) and the frame's mask. 1, or 0 when
// any is missing (effects 18 to 20 then draw without what is missing).
int Scene_LoadSystemImages();
void Scene_FreeSystemImages();

// Composes the whole scene into g_Transition's target page. withCompanion nonzero also
// blends the background's ".mos" companion and keeps a zoomed background marked for
// re-scaling. Never fails as a whole: a missing element is skipped for this frame.
void Scene_Compose(int withCompanion);
// Draws character layer layer + 1 (layer 0..5) into slot page at time now; inGroupFade
// nonzero leaves the layer's own fade to the group cross-fade.
void Scene_DrawLayer(int page, int layer, u32 now, int inGroupFade);
// The six character layers at time now, from layer 6 up to layer 1: one by one, as one
// group cross-fade, or, when they are zoomed, side by side over the worker threads. The
// bytes are those of Scene_DrawLayer for each layer in that order.
void Scene_DrawCharacterLayers(int page, u32 now);
// Classifies the character layers order[0..5] (layer numbers 1..6, in draw order) into
// out[]: 0 not fading, the fade kind for a fading layer that does not move, 2 for one that
// moves. 1 when they are to be composed as one group cross-fade.
int Scene_CheckGroupFade(u32 now, const int order[6], int out[6]);
// Rescales a 1-bit mask (rows of stride bytes, most significant bit first, sourceWidth x
// sourceHeight pixels) to the 1280 x 720 screen mask (160 bytes a row) through rect, the
// background zoom window. Source pixels outside the bitmap read as 0.
void Scene_ScaleMaskToScreen(const GfxRect& rect, const u8* sourceBits, u8* screenBits, u32 stride, u32 sourceWidth,
                             u32 sourceHeight);
// Puts back the mask rectangle of a record made with new and filled by
// Blt_SaveAndScaleMask, and deletes the record. Returns the (now deleted) record's address,
// for comparison only.
MaskSaveRecord* Scene_ReleaseMaskSave(MaskSaveRecord* record);
// Filters layer 0..6 with kind 0 sharpen or 1 blur. 1 on success; 0 when the layer already
// carries the other kind (unless reapply), a filter call fails, or the layer or kind is out
// of range. A strength <= 0 changes nothing and gives 1.
int Scene_ApplyLayerFilter(int layer, int kind, int strength, int reapply);
// Loads layer L's picture again from its record (its plane image, or "<name>.kel" with the
// record's frames and effect), with the mask and work surface of a character layer and the
// layer's filter; refilterPlane applies the filter to a plane's frames as well. 1 also for
// a layer that names nothing; 0 when a file is missing.
int Scene_ReloadLayer(int L, int refilterPlane);
// Exchanges character layers a + 1 and b + 1 (a, b 0..5) with their planes, and reloads
// both pictures into their new slots. Indices out of range do nothing.
void Scene_SwapLayers(int a, int b);
// Layer 0..6's sourceRect (layer 0: the scroll window into the background); null outside.
GfxRect* Scene_LayerSourceRect(int layer);
// Draws the inset panel into page when it is active (also ends its fade).
void Scene_DrawInsetPanel(int page, u32 now);
