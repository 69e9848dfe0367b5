/*
 * Holds the shared motion, camera and inset panel state, and owns the panel mask's memory, which
 * lives outside the saved panel record.
 */
#include "gfx/motion_state.h"

#include <cstdlib>

#include "data/arc.h"
#include "data/img.h"

LayerMotionGroup g_LayerMotionGroup;
LayerMotionGroup g_LayerZoomGroup;
ScenePoint g_CameraCentre;
ScenePoint g_ZoomCentre;
ScenePoint g_ZoomCentreTarget;
u32 g_CameraMode;
InsetPanel g_InsetPanel;
u8* g_InsetPanelMaskRaw;
u8* g_InsetPanelMask;

void Scene_ResetZoomCentres() { g_CameraCentre = g_ZoomCentre = g_ZoomCentreTarget = {640, 360}; }

void Scene_ResetMotionState() {
  g_LayerMotionGroup = g_LayerZoomGroup = {};
  Scene_ResetZoomCentres();
  g_CameraMode = 0;
  Scene_FreeInsetPanelMask();
  g_InsetPanel = {};
}

void Scene_FreeInsetPanelMask() {
  // The raw pointer owns the block; clearing both afterwards makes a repeated call harmless.
  std::free(g_InsetPanelMaskRaw);
  g_InsetPanelMaskRaw = g_InsetPanelMask = nullptr;
}

void Scene_LoadInsetPanelMask(const char* mskName, u32 width, u32 height) {
  // The old block goes first, even if the load then fails, because the loader is handed the same
  // pointers to fill.
  Scene_FreeInsetPanelMask();
  u32 mw = 0, mh = 0;
  if (Img_LoadMask(Arc_SelectImageArchive(mskName), mskName, 1, &g_InsetPanelMaskRaw, &g_InsetPanelMask, &mw, &mh) &&
      (mw != width || mh != height))
    Scene_FreeInsetPanelMask();
}
