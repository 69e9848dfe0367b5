// The seven scene layers (0 the background, 1..6 the character layers) and the six
// pictures attached to character layers. g_Layers and g_LayerPictures are written raw into
// game saves, so their layouts are a file format: fixed-width fields, pointer words as
// 32-bit placeholders written as 0. The real buffers live beside them in LayerBuffers.
// Main thread only.
#pragma once
#include <cstddef>

#include "gfx/gfx_types.h"
#include "surface_slots.h"
#include "types.h"

constexpr int LAYER_COUNT = 7;
constexpr int CHARACTER_LAYER_COUNT = 6;
constexpr int LAYER_PICTURE_COUNT = 6;
constexpr int LAYER_NAME_SIZE = 16;  // 15 characters and the NUL
static_assert(LAYER_COUNT == SLOT_PLANE_PLANES && LAYER_PICTURE_COUNT == SLOT_LAYER_PICTURE_COUNT);

// Effect kinds a layer load may carry.
constexpr i32 LAYER_EFFECT_NOISE = 18;
constexpr i32 LAYER_EFFECT_FRAME_NOISE = 19;
constexpr i32 LAYER_EFFECT_FRAME = 20;

// The chat frame picture (SLOT_CHAT_FRAME).
constexpr int CHAT_FRAME_WIDTH = 272;
constexpr int CHAT_FRAME_HEIGHT = 288;

// Frame 0 of character layer p + 1 (p = 0..5).
extern const int PLANE_SLOT_BASE[CHARACTER_LAYER_COUNT];
// Frame 0 of layer 0..6.
constexpr int Scene_LayerImageSlot(int layer) { return SLOT_PLANE_FIRST + SLOT_PLANE_STRIDE * layer; }

struct LayerRecord {
  u32 changed;        // the image was (re)loaded
  u32 shown;
  u32 animated;       // shows its animation plane; name is then the plane's name
  u32 additive;       // character layers: final blend adds
  u32 frame;          // frame mask of the image that was loaded
  GfxRect sourceRect; // layer 0: scroll window into the background; else the part drawn
  GfxRect destRect;   // where it lands
  u32 maskBlock;      // placeholder (pointer)
  u32 mask;           // placeholder (pointer)
  u32 fillColour;     // COLORREF where layer 0 does not cover the page
  char name[LAYER_NAME_SIZE];
  i32 effect;         // 18 noise, 19 frame and noise patch, 20 frame
  i32 filterKind;     // 0 sharpen, 1 blur
  i32 filterStrength; // sum since the load
  i32 fadeKind;       // 0 none, > 0 in, < 0 out (-1 black, -2 white)
  u32 motionActive;
  u32 shake;
  i32 fadeDirection;
  i16 dx, dy;
  GfxRect startRect;
  u32 duration;
  u32 fadeDuration;
  u32 delay;
  u32 pad0;
  double zoomX, zoomY;
  double rotation;
  u32 zoomed;
  i32 zoomFadeKind;
  u32 rezoom;
  u32 zoomValid;
  GfxRect zoomSourceRect;
  GfxRect zoomDestRect;
  u32 zoomMaskBlock;  // placeholder (pointer)
  u32 zoomMask;       // placeholder (pointer)
  double pivotX, pivotY;
  double rotatedOffsetX, rotatedOffsetY;
  u32 zoomAnimActive;
  u32 pad1;
  double zoomAnimStartX, zoomAnimTargetX;
  double zoomAnimStartY, zoomAnimTargetY;
  i32 zoomAnimCentreStartX, zoomAnimCentreStartY;
  u32 zoomAnimDuration;
  u32 zoomFadeDuration;
  u32 zoomAnimDelay;
  i32 rotationDirection;
  double zoomAnimStartRotation;
  double rotationDelta;
};
static_assert(sizeof(LayerRecord) == 336);
static_assert(offsetof(LayerRecord, frame) == 16);
static_assert(offsetof(LayerRecord, sourceRect) == 20);
static_assert(offsetof(LayerRecord, destRect) == 36);
static_assert(offsetof(LayerRecord, maskBlock) == 52);
static_assert(offsetof(LayerRecord, fillColour) == 60);
static_assert(offsetof(LayerRecord, name) == 64);
static_assert(offsetof(LayerRecord, effect) == 80);
static_assert(offsetof(LayerRecord, fadeKind) == 92);
static_assert(offsetof(LayerRecord, dx) == 108);
static_assert(offsetof(LayerRecord, startRect) == 112);
static_assert(offsetof(LayerRecord, delay) == 136);
static_assert(offsetof(LayerRecord, zoomX) == 144);
static_assert(offsetof(LayerRecord, rotation) == 160);
static_assert(offsetof(LayerRecord, zoomed) == 168);
static_assert(offsetof(LayerRecord, zoomSourceRect) == 184);
static_assert(offsetof(LayerRecord, zoomDestRect) == 200);
static_assert(offsetof(LayerRecord, zoomMaskBlock) == 216);
static_assert(offsetof(LayerRecord, pivotX) == 224);
static_assert(offsetof(LayerRecord, rotatedOffsetY) == 248);
static_assert(offsetof(LayerRecord, zoomAnimActive) == 256);
static_assert(offsetof(LayerRecord, zoomAnimStartX) == 264);
static_assert(offsetof(LayerRecord, zoomAnimTargetY) == 288);
static_assert(offsetof(LayerRecord, zoomAnimCentreStartX) == 296);
static_assert(offsetof(LayerRecord, zoomAnimDuration) == 304);
static_assert(offsetof(LayerRecord, rotationDirection) == 316);
static_assert(offsetof(LayerRecord, zoomAnimStartRotation) == 320);
static_assert(offsetof(LayerRecord, rotationDelta) == 328);

struct LayerPicture {
  u32 shown;
  i32 width, height;  // of frame 1
  i32 x, y;           // offset from the layer's destRect top-left
  u32 maskBlock;      // placeholder (pointer; nonzero in memory is not used: see buffers)
  u32 mask;           // placeholder (pointer)
  char name[LAYER_NAME_SIZE];
};
static_assert(sizeof(LayerPicture) == 44);
static_assert(offsetof(LayerPicture, maskBlock) == 20);
static_assert(offsetof(LayerPicture, name) == 28);

// ---- game state (saved raw; zeroed at engine start-up and reset to title) -------------
extern LayerRecord g_Layers[LAYER_COUNT];
extern LayerPicture g_LayerPictures[LAYER_PICTURE_COUNT];
extern i32 g_LayerLoadEffect[CHARACTER_LAYER_COUNT];  // effect kind of a layer load
extern u32 g_LayerAnimated[LAYER_COUNT];

// ---- runtime beside the records (not saved) -------------------------------------------
// A layer's 8-bit mask is exactly maskWidth x maskHeight, the size of its image frame and
// of its work surface; the zoom mask is the size of its zoom surface.
struct LayerBuffers {
  u8* maskRaw;  // block to free
  u8* mask;     // its 8-aligned bytes
  u32 maskWidth, maskHeight;
  u8* zoomMaskRaw;
  u8* zoomMask;
  u32 zoomMaskWidth, zoomMaskHeight;
};
extern LayerBuffers g_LayerBuffers[LAYER_COUNT];

struct LayerPictureBuffers {
  u8* maskRaw;
  u8* mask;  // width x height of the picture
};
extern LayerPictureBuffers g_LayerPictureBuffers[LAYER_PICTURE_COUNT];

inline bool Scene_LayerInRange(int layer) { return layer >= 0 && layer < LAYER_COUNT; }

void Scene_FreeLayerMask(int layer);
void Scene_FreeZoomMask(int layer);
void Scene_FreePictureMask(int picture);
// Frees every buffer and zeroes the records; both zoom factors become 1.0.
void Scene_ResetLayers();
