// The records that drive layer motions, zooms, the camera and the inset panel. The groups
// and the panel are written raw into game saves (fixed-width fields; pointer words are
// placeholders). The compositor reads them; their stepping lives with the motion code.
// Main thread only.
#pragma once
#include <cstddef>

#include "data/kel.h"
#include "gfx/gfx_types.h"
#include "types.h"

struct LayerMotionGroup {
  u32 easing;             // 0 linear, 1 ease-out, 2 ease-in
  u32 waiting;            // the group delay has not passed yet
  u32 running;
  u32 scriptMayContinue;  // the script is not held while the group runs
  u32 delay;              // ms
  u32 startTime;
};
static_assert(sizeof(LayerMotionGroup) == 24);

struct ScenePoint {
  i32 x, y;
};

struct InsetPanel {
  u32 active;
  u32 frame;
  GfxRect imageRect;    // (0, 0, width, height) of the loaded image
  GfxRect frameRect;    // where the panel is shown
  GfxRect contentRect;  // the part of slot 2034 shown; frameRect's size
  char name[16];
  KelFrameRecord info;  // its width is the mask's row length
  u32 maskBlock;        // placeholder (pointer; 0 = no mask)
  u32 mask;             // placeholder (pointer)
  u32 frameMoveActive;
  i32 frameMoveStartX, frameMoveStartY;
  i32 frameMoveDx, frameMoveDy;
  u32 frameMoveDuration;
  u32 frameMoveStartTime;
  u32 scrollActive;
  i32 scrollStartX, scrollStartY;
  i32 scrollDx, scrollDy;
  u32 scrollDuration;
  u32 scrollStartTime;
  i32 scrollEasing;
  i32 fadeKind;         // > 0 in, < 0 out; -1 also closes the panel at the end
  u32 fadeDuration;
};
static_assert(sizeof(InsetPanel) == 172);
static_assert(offsetof(InsetPanel, frameRect) == 24);
static_assert(offsetof(InsetPanel, name) == 56);
static_assert(offsetof(InsetPanel, info) == 72);
static_assert(offsetof(InsetPanel, maskBlock) == 96);
static_assert(offsetof(InsetPanel, frameMoveActive) == 104);
static_assert(offsetof(InsetPanel, scrollActive) == 132);
static_assert(offsetof(InsetPanel, scrollEasing) == 160);
static_assert(offsetof(InsetPanel, fadeDuration) == 168);

// ---- game state (saved raw; zeroed at engine start-up) --------------------------------
extern LayerMotionGroup g_LayerMotionGroup;
extern LayerMotionGroup g_LayerZoomGroup;
extern ScenePoint g_CameraCentre;       // character layers scale about it in camera mode 1
extern ScenePoint g_ZoomCentre;         // point of the scroll window the background zooms on
extern ScenePoint g_ZoomCentreTarget;
extern u32 g_CameraMode;
extern InsetPanel g_InsetPanel;

// ---- runtime beside the panel (not saved) ---------------------------------------------
// The panel's mask: info.width bytes per row, info.height rows.
extern u8* g_InsetPanelMaskRaw;
extern u8* g_InsetPanelMask;

// The three centres to (640, 360) (background loads, reset to title).
void Scene_ResetZoomCentres();
// Zeroes the groups, the camera and the panel, and frees the panel's mask.
void Scene_ResetMotionState();
// The inset panel's mask: freed (both pointers cleared); loaded from the image archive
// that names mskName, and kept only when it is width x height (a mask of another size
// would be read past its end), else the panel draws unmasked.
void Scene_FreeInsetPanelMask();
void Scene_LoadInsetPanelMask(const char* mskName, u32 width, u32 height);
